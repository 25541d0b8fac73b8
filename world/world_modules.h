#pragma once
// The game data's calls into the feature modules: their share of the frame
// update and draw, and the points of the player's road where they start
// over. The feature layer installs the real object; without it every call
// does nothing (there is nothing to advance, draw or reset).
#include <cstdint>

struct QueuedMsg;

// Where in the world draw a module draws. Each stage is drawn only while a
// map is loaded and the player placed, except BeforeUi and AfterUi, drawn
// every frame.
enum class WorldDrawStage : int {
    AfterTicker = 0,        // over the scene, after the broadcast ticker
    AfterWearWarnings = 1,  // after the equipment wear warnings
    BeforeUi = 2,           // after the map picture, just before the UI
    AfterUi = 3,            // over the UI (the live-video picture)
};
inline constexpr int kWorldDrawStages = 4;

class WorldModules {
public:
    virtual ~WorldModules() = default;
    // Every frame the game runs (state above 0), before the leaving step.
    virtual void Tick(uint32_t /*ms*/) {}
    // Frames in the world (a map loaded, state 14), after the world input.
    virtual void TickWorld(uint32_t /*ms*/) {}
    virtual void Draw(WorldDrawStage /*stage*/) {}
    // The player entered the world (the role record is there) or left it.
    virtual void OnEnterWorld() {}
    virtual void OnLeaveWorld() {}
    // A character was picked on the character page.
    virtual void OnCharacterChosen() {}
    // The client went back to the log-in or zone pages (leaving finished).
    virtual void OnReturnToLogin() {}
    // The player answered the request box (code 3) of the general queue's
    // current request. Without the feature layer nothing is sent.
    virtual void AnswerQuestion(const QueuedMsg& /*current*/, bool /*yes*/) {}

    // World input the UI did not take. A right press leaves the first pick
    // mode that is on (true: one was, the player selects nothing). While an
    // item waits for an actor, a double click uses it on that actor (0: none
    // under the mouse) and a left click does nothing.
    virtual bool OnRightPress() { return false; }
    // The left button went down or up, before the UI takes it (every module
    // hears it; the beat-away hammer shows its pressed frame).
    virtual void OnLeftButton(bool /*down*/) {}
    virtual bool ItemUsePending() { return false; }
    virtual bool OnDoubleClickActor(int32_t /*actorId*/) { return false; }
};

// The caller keeps ownership; null restores the default.
void SetWorldModules(WorldModules* modules);
WorldModules& Modules();
