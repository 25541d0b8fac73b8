// Effects that come and go as an actor fights: attached effects (at a point,
// following an actor, or flying to a target), delayed sounds, title effects,
// and the skill, cast, attack and hit effects that create them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/byte_reader.h"
#include "gfx/avatar_sprite.h"
#include "world/actor/actor.h"
#include "world/actor/actor_effects.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/effect/effect_mgr.h"
#include "world/effect/timed_objects.h"
#include "world/skill/skill_mgr.h"
#include "world/world_context.h"
#include "world/world_sound.h"

namespace {

// Runs the short-lived visuals and sounds of an actor. The Play methods read a skill's show table
// or the weapon, build effect objects and pass them to AttachEffect, which keeps them in reusable
// slots of attached_; sounds wait in sounds_ in the same way. UpdateAttachedEffects counts delays
// down, places or flies each effect, ticks it and frees finished slots. Title effects live in a
// map with an update of their own. Bits in frameWork_ say which update has work, so code that
// fills a list must set its bit.
constexpr float kMaxFlightSeconds = 5.0f;
constexpr float kProjectileSpeed = 1000.0f;  // px per second
constexpr int kPhaseProjectile = 1, kPhaseHit = 2, kPhaseRelease = 3;
constexpr int kModeFree = 4;
constexpr int kModeTarget = 10;
constexpr int kHitFlagsAnyTarget = 0x04 | 0x40 | 0x80;

// One phase block of a show entry: {count; four {number, sub, delay, mode};
// sound id; sound delay}.
struct ShowPhase {
    int count = 0;
    int entries[4][4] = {};
    int soundId = 0, soundDelay = 0;
};

bool ReadShowPhase(const SkillShowEntry& show, int phase, ShowPhase& out) {
    if (phase < 0 || phase > 3) return false;
    // A block is 19 numbers long: 1 count, 4 * 4 entry fields and 2 for the sound, starting at
    // index 6. Phase 2 thus begins at v[44], with its sound id at v[61] and its delay at v[62].
    const int32_t* p = &show.v[6 + 19 * phase];
    // A damaged entry count never reads past the block.
    out.count = p[0] < 0 ? 0 : p[0] > 4 ? 4 : p[0];
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) out.entries[i][k] = p[1 + 4 * i + k];
    out.soundId = p[17];
    out.soundDelay = p[18];
    return true;
}

// Tests one byte, not a whole number: byte 16 is the first byte in memory of v[4]. On a
// little-endian machine a v[4] of 256 reads as unset and 1 as set.
bool ShowAttackFlag(const SkillShowEntry& show) {
    uint8_t bytes[sizeof show.v];
    std::memcpy(bytes, show.v, sizeof bytes);
    return bytes[16] != 0;
}

const SkillShowEntry* FindShow(int skillId, CSkill** skillOut = nullptr) {
    CSkill* skill = g_pSkillMgr ? g_pSkillMgr->FindSkill(skillId) : nullptr;
    if (skillOut) *skillOut = skill;
    return skill ? skill->show : nullptr;
}

// Where an anchor of an actor stands, or the fixed point when id <= 0; false
// when the actor is gone.
bool AnchorPoint(int actorId, const int32_t anchor[2], PointXY& out) {
    // The anchor pair has two meanings: without an actor id it is a world x and y; with one, its
    // first number is a sprite anchor and the second is not read.
    if (actorId <= 0) {
        out.x = anchor[0];
        out.y = anchor[1];
        return true;
    }
    Actor* a = ActorMgr::Instance() ? ActorMgr::Instance()->FindActor(actorId) : nullptr;
    if (!a) return false;
    out = a->GetPosition();
    if (AvatarSprite* s = a->GetSprite()) {
        const AvatarPoint p = s->GetAnchor(anchor[0]);
        out.x += p.x;
        out.y += p.y;
    }
    return true;
}

float Distance(const PointXY& a, const PointXY& b) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    return float(std::sqrt(dx * dx + dy * dy));
}

// Null without an effect manager. Nothing here keeps the result, so the caller must hand it on to
// AttachEffect or to the manager.
EffectObject* NewEffect(const Actor& a, const char* file, int ownerId, int loop = -1) {
    EffectMgr* mgr = EffectMgr::Instance();
    if (!mgr) return nullptr;
    return mgr->CreateEffectObject(file, a.X(), a.Y(), loop, a.GetDirection(), ownerId);
}

// Makes an entry fly from where it stands to a target's anchor 3 or a point.
void MakeFlying(AttachedEffect& e, const PointXY& from, Actor* target, const PointXY& point) {
    // Needed beside flightTime: a flight of no distance has a time of 0, and this flag lets
    // UpdateAttachedEffects tell it from an effect that does not fly.
    e.flying = true;
    PointXY to = point;
    if (target) {
        // Kept by id rather than pointer, so each update looks the target up afresh and ends the
        // flight once it is gone.
        e.targetId = target->GetId();
        e.targetAnchor[0] = 3;
        e.targetAnchor[1] = 0;
        const int32_t anchor[2] = {3, 0};
        AnchorPoint(e.targetId, anchor, to);
    } else {
        e.targetId = 0;
        e.targetAnchor[0] = point.x;
        e.targetAnchor[1] = point.y;
    }
    // Fixed at launch: 500 px gives 0.5 seconds, and a target that moves away is still reached in
    // that time.
    e.flightTime = Distance(from, to) / kProjectileSpeed;
}

}  // namespace

// ---- attached effects ----

AttachedEffect* Actor::AttachEffect(EffectObject* effect, int delayMs, int anchor, bool follow) {
    if (!effect) return nullptr;
    AttachedEffect* e = nullptr;
    // Finished effects leave empty slots behind, which are refilled before the list grows.
    for (AttachedEffect& slot : attached_)
        if (!slot.effect) {
            e = &slot;
            break;
        }
    if (!e) e = &attached_.emplace_back();
    frameWork_ |= kWorkAttached;
    *e = AttachedEffect{};
    e->effect.reset(effect);
    if (follow) {
        e->sourceId = id_;
        e->sourceAnchor[0] = anchor;
    } else {
        // Without follow the anchor becomes a world point now, so the effect stays there when the
        // actor walks on.
        AvatarPoint p;
        if (sprite_) p = sprite_->GetAnchor(anchor);
        e->sourceAnchor[0] = pos_.x + p.x;
        e->sourceAnchor[1] = pos_.y + p.y;
    }
    e->delay = float(delayMs) * 0.001f;
    return e;
}

// A sound id of -1 marks a free slot, so it cannot be used for a real sound.
void Actor::AddSoundTimer(int soundId, int delayMs, int loud) {
    SoundTimer* t = nullptr;
    for (SoundTimer& s : sounds_)
        if (s.soundId == -1) {
            t = &s;
            break;
        }
    if (!t) t = &sounds_.emplace_back();
    frameWork_ |= kWorkAttached;
    t->soundId = soundId;
    t->delay = float(delayMs) * 0.001f;
    t->loud = loud;
}

AttachedEffect* Actor::GetAttachedEffect(int index) {
    if (index < 0 || index >= GetAttachedEffectCount()) return nullptr;
    frameWork_ |= kWorkAttached;  // the caller may fill the entry
    return &attached_[size_t(index)];
}

bool Actor::HasAttachedEffect(const char* file) const {
    if (!file) return false;
    for (const AttachedEffect& e : attached_)
        if (e.effect && e.effect->name == file) return true;
    return false;
}

void Actor::ClearEffects() {
    attached_.clear();
    sounds_.clear();
}

void Actor::UpdateAttachedEffects(int ms) {
    const float dt = float(ms) * 0.001f;
    for (AttachedEffect& e : attached_) {
        if (!e.effect) continue;
        // The frame that uses up the delay also starts the effect, with its whole dt: a delay of
        // 0.02 in a 50 ms frame gives an elapsed time of 0.05.
        if (e.delay > 0.0f) {
            e.delay -= dt;
            if (e.delay > 0.0f) continue;
        }
        e.elapsed += dt;
        // The 5 second cap needs a flight time, so a following effect without one may loop on. It
        // also bounds the charge effect of PlayCastEffects, which borrows flightTime as a
        // lifetime.
        bool ended = e.elapsed > kMaxFlightSeconds && e.flightTime > 0.0f;
        if (e.flightTime > 0.0f && e.elapsed > e.flightTime) {
            e.elapsed = e.flightTime;
            ended = true;
        }
        // A flight of no distance has arrived the moment it starts.
        if (e.flying && e.flightTime <= 0.0f) ended = true;
        PointXY from, to;
        if (!AnchorPoint(e.sourceId, e.sourceAnchor, from)) ended = true;
        if (!ended && e.flying) {
            if (!AnchorPoint(e.targetId, e.targetAnchor, to)) {
                ended = true;
            } else {
                // The target is looked up each frame, so the path bends toward a moving one. From
                // x 100 to 500, with 0.1 of 0.4 seconds gone, f is 0.25 and x is 200. A flight
                // time of 0 has ended above and does not reach this division.
                const float f = e.elapsed / e.flightTime;
                e.effect->x = from.x + int(float(to.x - from.x) * f);
                e.effect->y = from.y + int(float(to.y - from.y) * f);
            }
        } else if (!ended) {
            e.effect->x = from.x;
            e.effect->y = from.y;
        }
        if (!ended) {
            e.effect->Tick(ms);
            if (e.effect->alive) continue;
        }
        // Empties the slot but leaves it in the list, so the loop is not disturbed and
        // AttachEffect can reuse it.
        e.effect.reset();
    }
    for (SoundTimer& s : sounds_) {
        if (s.soundId == -1) continue;
        s.delay -= dt;
        if (s.delay > 0.0f) continue;
        WorldPlaySound(s.soundId, s.loud ? 10 : 1, 1.0f);
        s.soundId = -1;
    }
    // Nothing left to move, tick or sound: later frames skip this step.
    const bool live = std::any_of(attached_.begin(), attached_.end(), [](const AttachedEffect& e) { return e.effect != nullptr; }) ||
                      std::any_of(sounds_.begin(), sounds_.end(), [](const SoundTimer& s) { return s.soundId != -1; });
    if (!live) frameWork_ &= ~kWorkAttached;
}

// ---- title effects ----

void Actor::SetTitleEffect(int effectId, bool on, int startDelayMs) {
    auto it = titleEffects_.find(effectId);
    if (!on) {
        if (it != titleEffects_.end()) titleEffects_.erase(it);
        return;
    }
    // Switching on twice keeps the running effect and its delay; an unknown id adds nothing.
    if (it != titleEffects_.end()) return;
    TitleEffectRecord r;
    if (!ActorMgr::Instance() || !ActorMgr::Instance()->FindTitleEffect(effectId, r)) return;
    PointXY head;
    GetHeadPoint(head, r.height);
    EffectMgr* mgr = EffectMgr::Instance();
    EffectObject* e = mgr ? mgr->CreateEffectObject(r.effectFile, head.x, head.y, r.loopMode, GetDirection(), id_)
                          : nullptr;
    TitleEffect& t = titleEffects_[effectId];
    frameWork_ |= kWorkTitles;
    t.effect.reset(e);
    t.startDelay = startDelayMs;
    t.height = r.height;
}

void Actor::UpdateTitleEffects(int ms) {
    for (auto& [id, t] : titleEffects_) {
        if (t.startDelay >= 1) {
            t.startDelay -= ms;
            if (t.startDelay >= 1) continue;
        }
        // Set to exactly 0 because DrawBody draws only at that value. A delay of 100 in 40 ms
        // frames goes 60, 20, -20, then 0, and the effect ticks in that third frame.
        t.startDelay = 0;
        if (!t.effect) continue;
        PointXY head;
        GetHeadPoint(head, t.height);
        t.effect->x = head.x;
        t.effect->y = head.y;
        t.effect->Tick(ms);
    }
    if (titleEffects_.empty()) frameWork_ &= ~kWorkTitles;
}

// ---- skills, casts, attacks and hits ----

bool Actor::AreEffectsSuppressed() const {
    if (kind_ != kActorPlayer || IsMainPlayer()) return false;
    const int mode = ActorDisplay().mode;
    if (mode == 2 || mode == 4) return true;
    if (mode == 3) {
        // Mode 3 spares team members, matched by name; with no main player the effects are hidden.
        const PlayerActor* me = World().mainPlayer;
        return !(me && me->IsTeamMember(name_));
    }
    return false;
}

// Plays one phase of a skill's show: its sound, then its entries. Outside the projectile phase,
// mode 4 means the given point, other modes below 10 an anchor of this actor, and 10 and up the
// targets. Flag 1 leaves out mode 4 entries and flag 2 the others, so both together give just the
// sound.
void Actor::PlaySkillEffects(int skillId, int phase, Actor** targets, int count, const PointXY& point, int flags) {
    const SkillShowEntry* show = FindShow(skillId);
    ShowPhase p;
    if (!show || !ReadShowPhase(*show, phase, p)) return;
    if (p.soundId > 0) AddSoundTimer(p.soundId, p.soundDelay, 0);
    castHoldTime_ = 0;
    if (count < 0 || !targets) count = 0;
    const int ownEffect = show->v[2];
    for (int i = 0; i < p.count; ++i) {
        const int number = p.entries[i][0], sub = p.entries[i][1], delay = p.entries[i][2], mode = p.entries[i][3];
        if ((flags & 1) && mode == kModeFree) continue;
        if ((flags & 2) && mode != kModeFree) continue;
        char file[64];
        // Number 45 with sub 2 gives TFX045_2.eff. A positive v[2] replaces the number of each
        // entry, but not its sub.
        std::snprintf(file, sizeof file, "TFX%.3d_%d.eff", ownEffect > 0 ? ownEffect : number, sub);
        Actor* first = count > 0 ? targets[0] : nullptr;
        // Tested before the modes, since here mode is just the anchor to launch from. Each entry
        // makes one projectile, toward the first target, or toward the point when that is null.
        if (phase == kPhaseProjectile) {
            AttachedEffect* e = AttachEffect(NewEffect(*this, file, id_), delay, mode, false);
            if (!e) continue;
            const PointXY from{e->sourceAnchor[0], e->sourceAnchor[1]};
            MakeFlying(*e, from, first, point);
        } else if (mode == kModeFree) {
            EffectObject* o = NewEffect(*this, file, id_);
            if (!o) continue;
            o->x = point.x;
            o->y = point.y;
            EffectMgr::Instance()->AddObject(o);
        } else if (mode < kModeTarget) {
            EffectObject* o = NewEffect(*this, file, id_);
            if (!o) continue;
            const int param = o->GetEffectParam();
            AttachEffect(o, delay, mode, true);
            if (phase == kPhaseRelease && param > castHoldTime_) castHoldTime_ = param;
        } else {
            for (int t = 0; t < count; ++t) {
                Actor* target = targets[t];
                if (!target) continue;
                // Mode 10 follows the target at anchor 0; mode 12 takes anchor 2 and stays where
                // that was. Each target needs an effect object of its own, as a slot owns what it
                // holds.
                target->AttachEffect(NewEffect(*target, file, target->GetId()), delay, mode - kModeTarget,
                                     mode == kModeTarget);
            }
        }
    }
}

void Actor::PlayCastEffects(int skillId, int castTimeMs) {
    // Set before the suppression test, so a player whose effects are hidden still changes action.
    if (sprite_) sprite_->SetAction(8);
    if (AreEffectsSuppressed()) return;
    const SkillShowEntry* show = FindShow(skillId);
    if (!show) return;
    const int element = show->v[3];
    if (element == -1) return;
    EffectMgr* mgr = EffectMgr::Instance();
    if (mgr && castTimeMs >= 500) {
        EffectObject* charge = mgr->CreateEffectByKind(5, element, X(), Y(), -1, GetDirection(), id_);
        // Without the flying flag, flightTime acts as a lifetime: a 1200 ms cast keeps the charge
        // for 1.2 seconds, following the actor.
        if (AttachedEffect* e = AttachEffect(charge, 0, 0, true)) e->flightTime = float(castTimeMs) * 0.001f;
    }
    // Delayed by the cast time, so it starts about when the charge ends.
    if (mgr) AttachEffect(mgr->CreateEffectByKind(6, element, X(), Y(), -1, GetDirection(), id_), castTimeMs, 0, true);
    ShowPhase cast;
    if (ReadShowPhase(*show, 0, cast) && cast.soundId > 0) AddSoundTimer(cast.soundId, cast.soundDelay, 0);
}

void Actor::PlayAttackAction(Actor* target, const PointXY& point, int skillId, int mode) {
    int action = 4;
    if (skillId > 0) {
        const SkillShowEntry* show = FindShow(skillId);
        // A skill without a show takes action 7, the same as one whose flag is unset.
        action = show && ShowAttackFlag(*show) ? 4 : 7;
    }
    const PlayerActor* player = kind_ == kActorPlayer ? static_cast<const PlayerActor*>(this) : nullptr;
    if (skillId <= 0 && player && player->weaponId == 8810) action = 7;
    castHoldTime_ = 0;
    if (sprite_) {
        sprite_->baseAction = 8;
        sprite_->SetTempAction(action);
    }
    if (AreEffectsSuppressed()) return;
    Actor* targets[1] = {target};
    if (skillId > 0) {
        PlaySkillEffects(skillId, kPhaseRelease, targets, 1, point, 0);
        PlaySkillEffects(skillId, kPhaseProjectile, targets, 1, point, 0);
        return;
    }
    if (!player) return;
    EffectMgr* mgr = EffectMgr::Instance();
    if (!mgr) return;
    if (mode == 2) {
        const char* file = player->weaponId == 8901 ? "TFX320_20.eff" : "TFX302.eff";
        AttachedEffect* e = AttachEffect(NewEffect(*this, file, id_), 300, 2, false);
        // The 300 ms delay runs out before the flight time starts to count.
        if (e) MakeFlying(*e, PointXY{e->sourceAnchor[0], e->sourceAnchor[1]}, target, point);
    } else {
        const int weapon = sprite_ ? sprite_->weaponKind : 0;
        AttachEffect(mgr->CreateEffectByKind(0, weapon, X(), Y(), -1, GetDirection(), id_), 0, 0, true);
    }
}

// Suppression drops the skill effects, but hurt events are still sent. Flag 2 stops after the
// effects; flag 4 withholds the event and keeps the berserk effect.
void Actor::PlayHitEffects(Actor** targets, int count, const PointXY& point, int skillId, int flags) {
    if (skillId > 0 && !AreEffectsSuppressed()) PlaySkillEffects(skillId, kPhaseHit, targets, count, point, 0);
    if (flags & 2) return;
    CSkill* skill = nullptr;
    if (skillId > 0) FindShow(skillId, &skill);
    // The mask is 0xC4: flags of 0x41 share 0x40 with it and go on, while 0x03 shares nothing and
    // stops. A skill that is not found goes on like a plain attack.
    if (skill && (skill->s.targetFlags & kHitFlagsAnyTarget) == 0) return;
    if (!targets || count <= 0) return;
    const bool berserk = states_.HasState(18);
    for (int i = 0; i < count; ++i) {
        Actor* t = targets[i];
        if (!t) continue;
        if (!(flags & 4)) t->HandleEvent(kEventHurt, 0, 0);
        if (berserk) t->AttachEffect(NewEffect(*t, "TFX045_30.eff", t->GetId()), 0, 0, false);
    }
}
