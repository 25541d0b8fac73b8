/*
 * Adapts the actor manager to the effect code's IEffectActors interface, so that actors can be
 * asked about by id; it holds only a reference, so the ActorMgr must outlive it.
 */
#pragma once
// The actor manager's answer to the effect manager's questions about actors.
#include "world/effect/effect_seams.h"

class ActorMgr;

class ActorEffectView final : public IEffectActors {
public:
    explicit ActorEffectView(ActorMgr& mgr) : mgr_(mgr) {}
    int CountAttachedEffects() override;
    int GetAttachedEffectCount(int actorId) override;
    bool HasAttachedEffect(int actorId, const char* file) override;
    int GetMainPlayerId() override;
    int GetMainPlayerTargetId() override;
    int GetMainPlayerPetId() override;
    bool FindActor(int id, EffectActorView& out) override;

private:
    ActorMgr& mgr_;
};
