#pragma once
// The test agent's sixteen script functions, which let a controller's
// snippets ask about the game state, and the agent's way into the game's
// script host and input. The game answers through IAtpGame, installed by the
// game data once its managers exist; until then every question answers 0.
#include <cstdint>
#include <functional>
#include <string>

#include "core/atp_agent.h"

class ScriptHost;

class IAtpGame {
public:
    virtual ~IAtpGame() = default;
    virtual bool GetDiagram() = 0;  // map-diagram flag set and the sketch map found
    // The focused widget's dotted path; false when no widget has the focus.
    virtual bool GetFocusedWidgetPath(std::string* path) = 0;
    virtual int GetOtherPlayerMode() = 0;  // 0..5
    virtual bool HasMainPlayer() = 0;
    virtual bool IsMainPlayerLive() = 0;
    virtual int GetMainPlayerGender() = 0;
    virtual int GetMainPlayerProfession() = 0;
    // First avatar id of the body template the item gives this profession and gender.
    virtual bool GetBodyTemplateAvatar(int profession, int gender, int itemId, unsigned* number) = 0;
    // The item description's avatar text; false when there is no description.
    virtual bool GetItemAvatarText(int itemId, std::string* text) = 0;
    // The avatar id in the main player's sprite part slot; false without sprite or part.
    virtual bool GetAvatarPart(int slot, int* avatarId) = 0;
    // The main player's state slot by index: active, and its seventh integer.
    virtual bool GetStateSlot(int index, bool* active, int32_t* seventh) = 0;
    virtual bool GetMainPlayerTitle(std::string* title) = 0;
    virtual bool PackHasItem(int container, int itemId) = 0;
    virtual bool HasOpenTaskById(int taskId) = 0;
    virtual bool HasOpenTaskByName(const char* text) = 0;
    // The nearest live monster relative to the view's top-left corner.
    virtual bool GetNearestMonsterOffset(int* dx, int* dy) = 0;
    virtual int GetMainPlayerAttribute(int type) = 0;  // 0..511
    virtual void StartServerClock() = 0;
    virtual int64_t GetMoney() = 0;
    virtual int GetMapId() = 0;
};

// null: the neutral default (logs once that the game is not available).
void SetAtpGame(IAtpGame* game);

// Registers the sixteen functions as globals of the host (ATPTest runs its
// text in that host).
void RegisterAtpFunctions(ScriptHost& host);

// The avatar key JudgeAvatar compares for an item and part kind; false for a
// part kind without a slot or an item without what the kind needs.
bool AtpAvatarKey(IAtpGame& game, int itemId, int partKind, int* slot, int* key);

// The agent's host in the game: snippets run in the script host, input events
// go to the sink (the input manager's PushEvent).
class AtpGameHost final : public IAtpHost {
public:
    AtpGameHost(ScriptHost& script, std::function<void(int, int, int)> inputSink);
    void PushInputEvent(int code, int first, int second) override;
    double RunScript(const char* text) override;

private:
    ScriptHost& script_;
    std::function<void(int, int, int)> inputSink_;
};
