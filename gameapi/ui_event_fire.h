#pragma once
// The game-API layer fires every UI event it builds through this one call,
// so a tap can see the exact typed arguments (tests and fuzz targets check
// that each text reaches the script as the value it was, never as script).
#include "ui/widget/ui_event_args.h"

int FireGameUiEvent(int index, const UiEventArgs& args);

using GameUiEventTap = void (*)(int index, const UiEventArgs& args);
// Installs a tap (null removes it); it sees each event before it fires.
void SetGameUiEventTap(GameUiEventTap tap);
