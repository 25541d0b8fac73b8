#pragma once
// The one road from game code into the user interface: numbered game events
// become UI events of the current screen, and every call, known or not, then
// goes to the UI root's input handling, whose answer is returned. Window
// input travels the same road as Windows message numbers, which no row
// names, so it passes straight to the root.
#include <cstdint>

#include "world/game_event.h"

// Game events with rows of their own.
enum GameEventId : uint32_t {
    kEventPanelRefresh = 1124,
    kEventMessageBox = 1125,
    kEventMessengerQueue = 1274,
    kEventHintQueue = 1307,
    kEventOtherQueue = 1308,
};

// The id argument of 1125 that hides the box.
constexpr intptr_t kHideBox = -1;

intptr_t DispatchGameEventToUi(uint32_t id, intptr_t a, intptr_t b);

// The game-API layer's answers to the world model's upward calls.
class GameApiEvents final : public GameEventSink {
public:
    intptr_t DispatchGameEvent(uint32_t id, intptr_t a, intptr_t b) override;
    void RaiseUiEvent(int index, const char* argText) override;
    void UiMessageBox(int kind, const char* title, const char* text) override;
    int GetGlobalQuery(int index) override;
    void AddChatLine(int channel, int flags, const char* text, const char* sender, const char* receiver) override;
};

// Installs the layer's sink (once; the sink lives for the program).
void InstallGameApiEvents();
