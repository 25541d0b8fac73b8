// The actor's frame: timers, path walking, the corpse fade, idle gestures,
// the death action and the in-view test; and the hit tests of picking.
#include <algorithm>
#include <utility>

#include "gfx/avatar_sprite.h"
#include "gfx/path/path_finder.h"
#include "world/actor/actor.h"
#include "world/actor/player_actor.h"
#include "world/effect/timed_objects.h"
#include "world/world_context.h"
#include "world/world_features.h"

namespace {

constexpr int kViewMargin = 100;
constexpr int kSpectatorMarginX = 400, kSpectatorMarginY = 300;
constexpr uint32_t kIdleGestureMs = 500;
constexpr int kPickMinSize = 100;
constexpr int kTradeMarkHeadExtra = 20;
constexpr int kTradeMarkQuizShift = 20;
constexpr int kGatherEffectBelowFeet = 15;

void StandBody(AvatarSprite& s, void*) { s.SetAction(kActionStand); }
void HandBody(AvatarSprite& s, void*) { s.SetTempAction(kActionHand); }
struct Turn {
    float dx, dy;
};
void TurnBody(AvatarSprite& s, void* user) {
    const Turn* t = static_cast<const Turn*>(user);
    s.SetAngleFromVector(t->dx, t->dy);
    s.TurnLinkedToward(t->dx, t->dy);
    s.TurnChildrenToward(t->dx, t->dy);
}

}  // namespace

void Actor::Update(int ms) {
    // 1. Effect slots follow the actor.
    UpdateEffectSlots(ms);

    // 2. Flying damage numbers leave 300 ms apart.
    if (pendingHits_ > 0) {
        hitElapsed_ += ms;
        if (hitElapsed_ >= 300) pendingHits_ = hitElapsed_ = 0;
    }

    // 3. Timed modifiers; one added with duration 0 goes at once.
    if (frameWork_ & kWorkModifiers) {
        for (TimedModifier& m : modifiers_)
            if (m.timeLeft > 0) m.timeLeft -= ms;
        modifiers_.erase(std::remove_if(modifiers_.begin(), modifiers_.end(),
                                        [](const TimedModifier& m) { return m.timeLeft <= 0; }),
                         modifiers_.end());
        if (modifiers_.empty()) frameWork_ &= ~kWorkModifiers;
    }

    // 4. Bonus and control timers.
    if (attackBonusTime_ > 0) attackBonusTime_ -= ms;
    if (castBonusTime_ > 0) castBonusTime_ -= ms;
    if (controlTime_ > 0) controlTime_ = std::max(0, controlTime_ - ms);
    if (controlTime_ == 0) controlFlags_ = 0;

    // 5. Walk.
    WalkPath();

    // 6. The sprite stands where the actor stands.
    if (sprite_) {
        sprite_->x = pos_.x;
        sprite_->y = pos_.y;
        sprite_->Tick(ms);
    }

    // 7. Monster corpses fade between 4 and 6 s, then go.
    if (kind_ == kActorMonster && lifeState_ == kLifeDead) {
        uint32_t t = SinceLifeSet();
        if (t > kCorpseRemoveMs) {
            lifeState_ = kLifeRemoved;
        } else if (t > kCorpseFadeStartMs && sprite_) {
            uint32_t alpha = 255u - (t * 255u - 1020000u) / 2000u;
            sprite_->SetDrawStyle(1, (alpha << 24) | 0x00FFFFFFu);
        }
    }

    // 8. Attached effects and sounds.
    if (frameWork_ & kWorkAttached) UpdateAttachedEffects(ms);

    // 9. Idle gesture of everything but players.
    if (sprite_ && sprite_->GetCurrentAction() == kActionStand && kind_ != kActorPlayer) {
        idleTimer_ += static_cast<uint32_t>(ms);
        if (idleTimer_ > kIdleGestureMs) {
            idleTimer_ = 0;
            if (World().Rand() % 5 == 0) {
                sprite_->SetTempAction(kActionHand);
                ForEachExtraBody(&HandBody, nullptr);
            }
        }
    } else {
        idleTimer_ = 0;
    }

    // 10. Status-slot effects, and the shadow they hide.
    UpdateStateEffects(ms);
    if (sprite_) {
        bool flatEffect = false;
        if (statesRunning_) {
            const RPGStateSlot* const slots = std::as_const(states_).GetSlot(0);
            for (int i = 0; i < kStateCount && !flatEffect; ++i) {
                const RPGStateSlot& s = slots[i];
                flatEffect = s.duration > 0 && s.effect && s.effectKind == 2;
            }
        }
        if (flatEffect)
            sprite_->SetShadow(false);
        else if (sprite_->layer != -1)
            sprite_->SetShadow(true);
    }

    // 11. The trade mark over the head, the gathering effect under the feet.
    if (filledSlots_ & (1u << kSlotTradeMark | 1u << kSlotGathering)) {
        if (TimedSceneObject* mark = effectSlots_[kSlotTradeMark].get()) {
            PointXY head;
            GetHeadPoint(head, kTradeMarkHeadExtra);
            Rect b;
            mark->GetBounds(b, 0);
            int left = head.x - b.w / 2 - (quizFlag_ > 0 ? kTradeMarkQuizShift : 0);
            mark->x = left - (b.x - mark->x);
            mark->y = head.y - (b.y + b.h - mark->y);
        }
        if (TimedSceneObject* gather = effectSlots_[kSlotGathering].get()) {
            gather->x = pos_.x;
            gather->y = pos_.y + kGatherEffectBelowFeet;
        }
    }

    // 12. The die action plays once per death.
    if (lifeState_ != kLifeDead) {
        deathPlayed_ = false;
    } else if (!deathPlayed_ && World().Now() != deathTick_ && sprite_) {
        sprite_->SetAction(kActionDie);
        if (kind_ != kActorPlayer) {
            sprite_->layer = -1;
            sprite_->SetShadow(false);
        }
        sprite_->SetDrawStyle(0, sprite_->styleColour);
        deathPlayed_ = true;
    }

    // 13. In view (never cleared here). A spectator's margins are the wider:
    // only an actor beyond the usual ones needs to know which apply.
    const Rect& v = World().view;
    auto within = [&](int mx, int my) {
        return pos_.x >= v.x - mx && pos_.x < v.x + v.w + mx && pos_.y >= v.y - my && pos_.y < v.y + v.h + my;
    };
    static_assert(kSpectatorMarginX >= kViewMargin && kSpectatorMarginY >= kViewMargin);
    if (within(kViewMargin, kViewMargin) ||
        (Features().IsArenaWatching() && within(kSpectatorMarginX, kSpectatorMarginY)))
        SetInView(true);

    // 14. Title effects.
    if (frameWork_ & kWorkTitles) UpdateTitleEffects(ms);
}

void Actor::WalkPath() {
    int32_t speed = GetMoveSpeed();
    if (speed == 0) pathIndex_ = -1;
    if (pathIndex_ < 0) return;
    uint32_t now = World().Now();
    int64_t elapsed = static_cast<int32_t>(now - pathStartTick_);
    while (pathIndex_ >= 0) {
        int i = pathIndex_;
        if (i <= 0 || static_cast<size_t>(i) >= path_->points.size()) {
            // A path that lost its points ends where the actor stands.
            StopPath();
            return;
        }
        const PathPoint& a = path_->points[size_t(i - 1)];
        const PathPoint& b = path_->points[size_t(i)];
        // The duration is worked out once per segment: the same end points
        // at the same speed give the same value.
        if (segment_.index != i || segment_.speed != speed || segment_.from.x != a.x || segment_.from.y != a.y ||
            segment_.to.x != b.x || segment_.to.y != b.y) {
            segment_.index = i;
            segment_.speed = speed;
            segment_.from = PointXY{a.x, a.y};
            segment_.to = PointXY{b.x, b.y};
            segment_.ms = int64_t(PointXY::Length(PointXY{b.x - a.x, b.y - a.y})) * 1000 / speed;
            segment_.turned = false;
        }
        if (elapsed < segment_.ms) break;
        // A segment of length 0 takes no time: the actor is there at once.
        pathStartTick_ += static_cast<uint32_t>(segment_.ms);
        elapsed -= segment_.ms;
        if (StepPath(i)) {
            if (sprite_) sprite_->SetAction(kActionStand);
            ForEachExtraBody(&StandBody, nullptr);
            return;
        }
    }
    const int64_t segmentMs = segment_.ms;
    if (elapsed > 0 && segmentMs > 0) {
        const PointXY from = segment_.from;
        const PointXY delta{segment_.to.x - from.x, segment_.to.y - from.y};
        pos_.x = static_cast<int32_t>((int64_t(from.x) * segmentMs + int64_t(delta.x) * elapsed) / segmentMs);
        pos_.y = static_cast<int32_t>((int64_t(from.y) * segmentMs + int64_t(delta.y) * elapsed) / segmentMs);
        Turn t{float(delta.x), float(delta.y)};
        if (sprite_) {
            // The facing depends on the segment alone (its length is at least
            // one pixel here): found once, then set as found.
            if (segment_.turned) {
                sprite_->SetAngle(segment_.angle);
            } else {
                sprite_->SetAngleFromVector(t.dx, t.dy);
                segment_.angle = sprite_->angle;
                segment_.turned = true;
            }
            sprite_->TurnLinkedToward(t.dx, t.dy);
            sprite_->TurnChildrenToward(t.dx, t.dy);
        }
        ForEachExtraBody(&TurnBody, &t);
    }
}

bool Actor::StepPath(int index) {
    if (index < 0 || static_cast<size_t>(index) >= path_->points.size()) {
        StopPath();
        return true;
    }
    const PathPoint& p = path_->points[size_t(index)];
    pos_.x = p.x;
    pos_.y = p.y;
    if (static_cast<size_t>(index) + 1 == path_->points.size()) {
        StopPath();
        return true;
    }
    pathIndex_ = index + 1;
    return false;
}

bool Actor::HitTest(int px, int py) {
    if (!sprite_) return false;
    Rect r;
    if (kind_ == kActorNpc || kind_ == kActorMonster || kind_ == kActorPet)
        sprite_->GetFacingBounds(r, 0);
    else
        sprite_->GetBounds(r, 0);
    if ((kind_ == kActorPlayer || kind_ == kActorPet) && r.w > kPickMinSize) {
        r.x = pos_.x - kPickMinSize / 2;
        r.w = kPickMinSize;
    }
    if (kind_ == kActorDrop) {
        if (r.w < kPickMinSize) {
            r.x = r.x + r.w / 2 - kPickMinSize / 2;
            r.w = kPickMinSize;
        }
        if (r.h < kPickMinSize) {
            r.y = r.y + r.h / 2 - kPickMinSize / 2;
            r.h = kPickMinSize;
        }
    }
    return r.x < px && px < r.x + r.w && r.y < py && py < r.y + r.h;
}

int64_t Actor::DistanceSqTo(int px, int py) {
    if (!sprite_) return INT64_MAX;
    Rect r;
    sprite_->GetBounds(r, 0);
    int64_t dx = int64_t(r.x) + r.w / 2 - px, dy = int64_t(r.y) + r.h / 2 - py;
    return dx * dx + dy * dy;
}

void Actor::Draw() {
    if (!shown_) return;
    DrawBody();
    DrawHeadTexts();
}
