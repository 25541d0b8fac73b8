#pragma once
// One feature module of the social and item features: made once by the
// program, it claims the seam calls it answers (Install), binds its script
// names after the game-API table (Register), and takes its share of the
// frame and of the player's road through the hub. Every call has a "nothing
// to do" default, so a module overrides only what it owns.
#include <cstdint>

#include "world/world_modules.h"

class FeatureModules;
class ScriptHost;
struct QueuedMsg;

class FeatureModule {
public:
    virtual ~FeatureModule() = default;
    // The module's name in log lines.
    virtual const char* Name() const = 0;
    // Claims the module's call groups, messages and rows from the hub.
    virtual void Install(FeatureModules& /*hub*/) {}
    // Binds the module's script names (a later module's binding of the same
    // name replaces this one).
    virtual void Register(ScriptHost& /*host*/) {}
    // Every running frame, and frames in the world (WorldModules).
    virtual void Tick(uint32_t /*ms*/) {}
    virtual void TickWorld(uint32_t /*ms*/) {}
    virtual void Draw(WorldDrawStage /*stage*/) {}
    virtual void OnEnterWorld() {}
    virtual void OnLeaveWorld() {}
    virtual void OnCharacterChosen() {}
    virtual void OnReturnToLogin() {}
    // The run ends (the hub is uninstalled before the display goes): drop
    // what was made on this run's display; the module lives on for the next
    // run (a replay plays again in the same process).
    virtual void OnRunEnd() {}
    // The player answered a general-queue request whose event the module
    // claimed (FeatureModules::ClaimQuestion), or any of them for the family.
    virtual void AnswerQuestion(const QueuedMsg& /*current*/, bool /*yes*/) {}
    // World input, asked in module order until one takes it (WorldModules).
    virtual bool OnRightPress() { return false; }
    virtual void OnLeftButton(bool /*down*/) {}
    virtual bool ItemUsePending() { return false; }
    virtual bool OnDoubleClickActor(int32_t /*actorId*/) { return false; }
};
