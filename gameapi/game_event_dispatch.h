#pragma once
// The one road from game code into the user interface: numbered game events
// become UI events of the current screen, and every call, known or not, then
// goes to the UI root's input handling, whose answer is returned. Window
// input travels the same road as Windows message numbers, which no row
// names, so it passes straight to the root.
//
// Every argument reaches the script as a typed value (UiEventArgs); no row
// pastes a text into script source, so nothing a server or a player says
// can run as script.
#include <cstdint>
#include <string>
#include <vector>

#include "world/game_event.h"

// Game events with rows of their own.
enum GameEventId : uint32_t {
    kEventPanelRefresh = 1124,
    kEventMessageBox = 1125,
    kEventMessengerQueue = 1274,
    kEventHintQueue = 1307,
    kEventOtherQueue = 1308,
};

// The a of 1125 that hides the box.
constexpr int32_t kHideBox = -1;

// The integer form: ids that carry texts or actors are refused (logged once).
intptr_t DispatchGameEventToUi(uint32_t id, intptr_t a, intptr_t b);
intptr_t DispatchGameEventToUi(uint32_t id, const GameEventArgs& args);

// The feature modules' hooks, offered every event before the rows, in this
// order whatever order they were added in.
enum class GameEventHookSlot : int { kFamily = 0, kMaster = 1, kOtherPlayer = 2, kTitle = 3 };
using GameEventHook = void (*)(uint32_t id, const GameEventArgs& args);
void AddGameEventHook(GameEventHookSlot slot, GameEventHook hook);
void ClearGameEventHooks();

// The five most recent private-chat partners, most recent first. Refilled
// from the role record on world entry; written back whenever it changes.
class RecentChatPartners {
public:
    static constexpr int kMax = 5;
    static constexpr int kRecordOffset = 168;  // in the role's settings block
    static constexpr int kNameBytes = 32;

    // Puts name first; false when it already was (nothing rewritten then).
    bool Touch(const char* name);
    // Rebuilds the list from the role record's five names (empty ones skipped).
    void LoadFromRole();
    void Clear() { names_.clear(); }
    int Count() const { return static_cast<int>(names_.size()); }
    const char* Name(int index) const;  // "" outside the list

private:
    void StoreToRole() const;
    std::vector<std::string> names_;
};
RecentChatPartners& GetRecentChatPartners();

// State the rows keep for the functions that read it.
int32_t GetSelectedRecipe();
void SetSelectedRecipe(int32_t index);
int32_t GetHairChangeMode();
// Forgets the rows' state (tests; a new run).
void ResetGameEventState();

// The game-API layer's answers to the world model's upward calls.
class GameApiEvents final : public GameEventSink {
public:
    intptr_t DispatchGameEvent(uint32_t id, intptr_t a, intptr_t b) override;
    intptr_t DispatchGameEvent(uint32_t id, const GameEventArgs& args) override;
    void RaiseUiEvent(int index, const char* argText) override;
    void UiMessageBox(int kind, const char* title, const char* text) override;
    int GetGlobalQuery(int index) override;
    int GetGlobalQueryFor(int index, const char* text) override;
    void AddChatLine(int channel, int flags, const char* text, const char* sender, const char* receiver) override;
    // The butler's care step belongs to the pet growth module.
    void PetButlerStep() override;
    // World entry refills the recent chat partners from the role record.
    void RoleRecordArrived() override;
    // The worn suit offers its switch: the main player has the switch
    // (CanArmorTransform) and the page shows its button, or neither.
    void ShowSuitChangeButton(bool shown) override;
    // A slot whose timed lock ran out: the bag panels redraw (1124 with 1).
    void RefreshItemSlot(int container, int slot, int code) override;
};

// Installs the layer's sink (once; the sink lives for the program).
void InstallGameApiEvents();
