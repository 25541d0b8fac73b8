// What the effect manager sees of the actors: counts of attached effects
// for its throttle, the main player's ids and a plain view of one actor.
#include "world/actor/actor_effect_view.h"

#include <cstring>

#include "gfx/avatar_sprite.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/effect/timed_objects.h"
#include "world/world_context.h"

namespace {

constexpr int kAttribHp = 33, kAttribMaxHp = 34;

// Entries whose effect pointer is null are skipped, so they do not weigh on the count.
int LiveEffects(Actor& a) {
    int n = 0;
    for (const AttachedEffect& e : a.AttachedEffects())
        if (e.effect) ++n;
    return n;
}

}  // namespace

int ActorEffectView::CountAttachedEffects() { return mgr_.CountAttachedEffects(); }

// An id that finds no actor gives 0, the same answer as an actor without effects.
int ActorEffectView::GetAttachedEffectCount(int actorId) {
    Actor* a = mgr_.FindActor(actorId);
    return a ? LiveEffects(*a) : 0;
}

bool ActorEffectView::HasAttachedEffect(int actorId, const char* file) {
    const Actor* a = mgr_.FindActor(actorId);
    return a && a->HasAttachedEffect(file);
}

// Reads the world's main player afresh on each call. A result of 0 stands for no main player, here
// and in the target and pet getters below.
int ActorEffectView::GetMainPlayerId() {
    PlayerActor* mp = World().mainPlayer;
    return mp ? mp->GetId() : 0;
}

int ActorEffectView::GetMainPlayerTargetId() {
    PlayerActor* mp = World().mainPlayer;
    return mp ? mp->GetTargetId() : 0;
}

int ActorEffectView::GetMainPlayerPetId() {
    PlayerActor* mp = World().mainPlayer;
    return mp ? mp->GetPetId() : 0;
}

// On false, out is left exactly as the caller passed it; it is filled only when the actor is
// found.
bool ActorEffectView::FindActor(int id, EffectActorView& out) {
    Actor* a = mgr_.FindActor(id);
    if (!a) return false;
    out.id = a->GetId();
    out.kind = static_cast<int>(a->GetKind());
    out.lifeState = a->GetLifeState();
    out.gender = a->GetGender();
    out.x = a->X();
    out.y = a->Y();
    AvatarSprite* s = a->GetSprite();
    out.topOffset = s ? s->GetTopOffset() : 0;
    // Reset first, so an actor without a sprite does not keep bounds from an earlier use of out.
    out.avatarBounds = Rect{};
    if (s) s->GetBounds(out.avatarBounds, 0);
    out.hp = a->Attrib().GetValue(kAttribHp);
    out.maxHp = a->Attrib().GetValue(kAttribMaxHp);
    return true;
}
