#pragma once
// The master and apprentice panel's hook on the game events: event 1332
// (the server's registered-master page, a master result, the panel's own
// sorting and searching) becomes the panel's UI event with its value.
#include <cstdint>

#include "world/game_event.h"

void OnMasterUiEvent(uint32_t id, const GameEventArgs& args);
// Puts OnMasterUiEvent in the dispatcher's master slot.
void InstallMasterUiHook();
