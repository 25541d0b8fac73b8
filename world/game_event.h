#pragma once
// Upward calls of the world model. The game-API layer installs a sink for the
// game events and the UI; the message layer installs one for chat notices and
// action hints. Until a sink is installed each call logs "... not available"
// once and returns 0, the answer every caller already handles.
#include <cstdint>

#include "world/game_event_args.h"

class GameEventSink {
public:
    virtual ~GameEventSink() = default;
    // A numbered game event (1124..1450) with its two numbers. Window input
    // travels this way too. Events that carry texts or actors are refused
    // here (logged once): they take the typed form below.
    virtual intptr_t DispatchGameEvent(uint32_t id, intptr_t a, intptr_t b);
    // A game event with typed arguments (texts, an actor id, a line block).
    virtual intptr_t DispatchGameEvent(uint32_t id, const GameEventArgs& args);
    // UI event `index` of the current screen with one argument text. The text
    // is raw: the installing layer escapes it before it reaches a script.
    virtual void RaiseUiEvent(int index, const char* argText);
    // The UI's one message box (kind 1 is a plain notice).
    virtual void UiMessageBox(int kind, const char* title, const char* text);
    // Tells the UI that one slot of a container changed (code 255: redraw).
    virtual void RefreshItemSlot(int container, int slot, int code);
    // A global query value of the UI script (0 when unknown).
    virtual int GetGlobalQuery(int index);
    // A global query asked about a text (15: is a private-chat window open
    // for this name). A sink whose UI answers no query by name gives the
    // plain value.
    virtual int GetGlobalQueryFor(int index, const char*) { return GetGlobalQuery(index); }
    // One line for the chat output (channel 1 with flags 16: a system line).
    virtual void AddChatLine(int channel, int flags, const char* text, const char* sender, const char* receiver);
    // Removes the running cooldown of a skill's group.
    virtual void ClearCoolDown(int skillId);
    // One care step of the pet butler while its service runs.
    virtual void PetButlerStep();
    // Stops the gathering panel of the UI (the player's gathering ended).
    virtual void StopGatheringUi();
    // Shows or hides the suit-change button of the game screen.
    virtual void ShowSuitChangeButton(bool shown);
    // The world was entered and the character's role record is the current
    // one: the UI layer reads back what it keeps there. Nothing by default.
    virtual void RoleRecordArrived() {}
};

class WorldNoticeSink {
public:
    virtual ~WorldNoticeSink() = default;
    // A queued chat or system notice of a kind (1307: item expiry warning).
    virtual void PostChatMsg(int kind, const char* text);
    // A numbered hint on the player's actions.
    virtual void ShowActionHint(int hint);
    // Server time in seconds (0 until the clock is known).
    virtual int32_t GetServerSeconds();
};

// Installs a sink (null restores the default); the caller keeps ownership.
void SetGameEventSink(GameEventSink* sink);
GameEventSink& GameEvents();
void SetWorldNoticeSink(WorldNoticeSink* sink);
WorldNoticeSink& WorldNotices();

// A system line in the chat output, formatted into 2048 bytes (flags 16);
// the Alt form goes to the chat output's other window (flags 1). ShowSysMsgText
// shows its text as it is, never formatting it a second time.
void ShowSysMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ShowSysMsgAlt(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ShowSysMsgText(const char* text);

// Set by the game device when OpenGL would not start and the 2D display took
// the window; the first map entry tells the player once and clears it.
extern bool g_bDisplayFallback;

// Shorthands of the calls above.
inline intptr_t DispatchGameEvent(uint32_t id, intptr_t a, intptr_t b) {
    return GameEvents().DispatchGameEvent(id, a, b);
}
inline intptr_t DispatchGameEvent(uint32_t id, const GameEventArgs& args) {
    return GameEvents().DispatchGameEvent(id, args);
}
