// The effects of an actor's 240 status slots: made when a slot first runs,
// placed every frame (over the head, at the feet, beneath the body or on one
// of three orbits), and dropped with their looks restored when a slot ends.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/file_mgr.h"
#include "gfx/avatar_sprite.h"
#include "world/actor/actor.h"
#include "world/actor/actor_effects.h"
#include "world/actor/player_actor.h"
#include "world/effect/effect_mgr.h"
#include "world/effect/timed_objects.h"
#include "world/game_event.h"
#include "world/skill/rpg_attrib.h"
#include "world/skill/skill_mgr.h"

namespace {

constexpr int kStateIdBase = 1000;
constexpr int kSlotUntint = 32, kSlotStun = 2, kSlotDisguise = 39, kSlotTransformA = 56, kSlotTransformB = 57;
constexpr int kOrbitFirst = 4, kOrbitLast = 6;
constexpr float kOrbitPi = 3.1415925f;

bool IsOrbit(int kind) { return kind >= kOrbitFirst && kind <= kOrbitLast; }

// The status event that tells the UI a slot ended.
constexpr uint32_t kEventStatusChanged = 1124;

void MakeSlotEffect(Actor& a, int index, RPGStateSlot& slot, int orbitCounts[3]) {
    auto holder = std::make_unique<ActorStateEffect>();
    const int stateId = kStateIdBase + index;
    const int kind = GetStateLevelMode(stateId, slot.level);
    if (kind < 0) {
        slot.effect = std::move(holder);
        return;
    }
    const char* name = GetStateLevelEffect(stateId, slot.level);
    char path[96], file[96];
    std::snprintf(path, sizeof path, "effect/%s.eff", name);
    std::snprintf(file, sizeof file, "%s.eff", name);
    EffectMgr* mgr = EffectMgr::Instance();
    if (name[0] && mgr && GameFileExists(path)) {
        const bool holdsEnd = std::strcmp(name, "冰冻") == 0 || std::strcmp(name, "石化") == 0;
        holder->effect.reset(mgr->CreateEffectObject(file, 0, 0, holdsEnd ? 2 : 1, 0.0f, 0));
    }
    if (std::strcmp(name, "昏迷") == 0 || GetStateFreezes(stateId))
        if (AvatarSprite* s = a.GetSprite()) s->HoldFrame(0, -1);
    slot.effectKind = kind;
    if (kind == 2 && holder->effect) holder->effect->layer = -1;
    if (kind == 1) {
        int best = 0;
        for (int k = 1; k < 3; ++k)
            if (orbitCounts[k] < orbitCounts[best]) best = k;
        ++orbitCounts[best];
        slot.effectKind = kOrbitFirst + best;
    }
    slot.effect = std::move(holder);
}

// A player's looks come back when a disguise or a transformation ends.
void RestoreAfterDisguise(PlayerActor& p) {
    p.disguiseClothes = p.disguiseHat = p.disguiseBack = 0;
    p.disguiseFlag = false;
    p.AvatarChange(1, p.savedHat, 0);
    p.AvatarChange(7, p.savedClothes, 0);
    p.AvatarChange(9, p.savedBack, 0);
    p.RestoreLooks();
}

void RestoreAfterTransform(PlayerActor& p) {
    p.transformTemplate = 0;
    p.AvatarChange(7, p.savedClothes, 0);
    p.AvatarChange(4, p.savedSlot4, 0);
    p.AvatarChange(1, p.savedHat, 0);
    p.AvatarChange(3, p.savedWeapon, 0);
    p.AvatarChange(9, p.savedBack, 0);
    p.AvatarChange(0, p.savedFace, 0);
    p.RefreshHairLayer(false);
}

}  // namespace

EffectObject* StateSlotEffect(const RPGStateSlot& slot) {
    const auto* holder = dynamic_cast<const ActorStateEffect*>(slot.effect.get());
    return holder ? holder->effect.get() : nullptr;
}

void Actor::UpdateStateEffects(int ms) {
    // The 240 slots lie in one array; most actors have none running, and the
    // table knows when none can be, so their frames skip the slots.
    if (!states_.MayRun()) {
        statesRunning_ = false;
        return;
    }
    const RPGStateSlot* const view = std::as_const(states_).GetSlot(0);
    // Orbits fill evenly: count what each already holds, then place new ones.
    int orbitCounts[3] = {0, 0, 0};
    bool any = false;
    for (int i = 0; i < kStateCount; ++i) {
        const RPGStateSlot& s = view[i];
        if (s.duration <= 0) continue;
        any = true;
        if (s.effect && IsOrbit(s.effectKind)) ++orbitCounts[s.effectKind - kOrbitFirst];
    }
    statesRunning_ = any;
    if (!any) {
        states_.MarkNoneRunning();
        return;
    }
    RPGStateSlot* const slots = states_.GetSlot(0);
    for (int i = 0; i < kStateCount; ++i) {
        RPGStateSlot& slot = slots[i];
        if (slot.duration <= 0) continue;
        slot.elapsed += ms;
        if (slot.elapsed >= slot.duration) {
            slot.duration = 0;
            slot.effect.reset();
            const bool playerOnly = i == kSlotDisguise || i == kSlotTransformA || i == kSlotTransformB;
            if (playerOnly && kind_ != kActorPlayer) continue;
            if (i == kSlotUntint) HandleEvent(kEventTint, 0, 0);
            if (i == kSlotStun && sprite_) sprite_->SetAction(0);
            auto* player = kind_ == kActorPlayer ? static_cast<PlayerActor*>(this) : nullptr;
            if (player && i == kSlotDisguise) RestoreAfterDisguise(*player);
            const bool otherTransform = states_.HasState(i == kSlotTransformA ? kSlotTransformB : kSlotTransformA);
            if (player && (i == kSlotTransformA || i == kSlotTransformB) && !otherTransform)
                RestoreAfterTransform(*player);
            if (IsMainPlayer() && g_pSkillMgr) g_pSkillMgr->UpdateAllDisabled();
            DispatchGameEvent(kEventStatusChanged, 0, 0);
            continue;
        }
        if (i == kSlotDisguise || i == kSlotTransformA || i == kSlotTransformB) continue;
        if (!slot.effect) MakeSlotEffect(*this, i, slot, orbitCounts);
        EffectObject* e = StateSlotEffect(slot);
        slot.front = 1;
        if (!e) continue;
        if (IsOrbit(slot.effectKind)) {
            float a = float(slot.elapsed) * 0.001f * kOrbitPi;
            if (slot.effectKind == 5) a = -a;
            e->x = pos_.x + int(30.0f * std::cos(a));
            e->y = pos_.y + int(10.0f * std::sin(a)) + 30 * slot.effectKind - 180;
            if (std::sin(a) < 0.0f) slot.front = 0;
        } else if (slot.effectKind == 0) {
            PointXY head;
            GetHeadPoint(head, 12);
            e->x = head.x;
            e->y = head.y - 30;
        } else {
            e->x = pos_.x;
            e->y = pos_.y;
        }
        e->Tick(ms);
    }
    // An effect laid beneath the body hides its shadow.
}
