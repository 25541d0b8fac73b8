/*
 * Holds what the world's actors share: attributes, states, sprite, overlay, path, timed effects
 * and names. Both constructors build a sprite, from a template or from an avatar id, and end in
 * ResetCommonFields, which sets the starting values and a fresh serial. BuildSprite can run again
 * later to change the look and hands riders over to the new sprite. Speeds are worked out on
 * request from attributes and timed bonuses. Effect pointers handed to an actor become its
 * property.
 */
#include "world/actor/actor.h"

#include <cmath>
#include <cstring>

#include "core/text_util.h"
#include "gfx/avatar_sprite.h"
#include "gfx/path/path_finder.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/actor_overlay.h"
#include "world/actor/actor_template.h"
#include "world/actor/actor_template_view.h"
#include "world/actor/player_actor.h"
#include "world/effect/timed_objects.h"
#include "world/item/item_mgr.h"
#include "world/world_context.h"
#include "world/world_features.h"

namespace {

// Raised before use, so the first serial is 1 and 0 is never given out. Unlike id_, which the
// creator supplies, it tells apart two actors that use the same id in turn.
uint64_t g_nextSerial = 0;

// Load limit attribute and the bags that count towards it.
constexpr int kAttribLoadLimit = 40;
constexpr int kAttribMoveSpeed = 28, kAttribMoveSpeedBonus = 27;
constexpr int kAttribAttackSpeed = 26, kAttribAttackSpeedBonus = 25;
constexpr int kHitNumberSpacingMs = 300;
constexpr int kRaisedHeadPx = 70;

}  // namespace

// Rounds down and clamps: (3, 4) gives 5, while (INT32_MIN, 0) has length 2147483648 and gives
// INT32_MAX. Widening before the negation matters, as -INT32_MIN does not fit 32 bits.
int32_t PointXY::Length(const PointXY& v) {
    // Each square is below 2^62, so the sum fits an unsigned 64-bit value.
    const uint64_t ax = uint64_t(v.x < 0 ? -int64_t(v.x) : int64_t(v.x));
    const uint64_t ay = uint64_t(v.y < 0 ? -int64_t(v.y) : int64_t(v.y));
    double r = std::sqrt(double(ax * ax + ay * ay));
    return r >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(r);
}

// The table is made on the first non-const access, so actors that are only read never allocate
// one.
CRPGStateTable& ActorStates::Table() {
    if (!table_) {
        table_ = std::make_unique<CRPGStateTable>();
        table_->Reset();
        if (!mayRun_) table_->MarkNoneRunning();
    }
    return *table_;
}

const CRPGStateTable& ActorStates::Table() const {
    if (table_) return *table_;
    // What a table made now would answer.
    struct Empty {
        CRPGStateTable table;
        Empty() { table.Reset(); }
    };
    // One empty table shared by all actors without their own. A caller should not keep the
    // reference, because it goes on showing the empty table after this actor gets a real one.
    static const Empty empty;
    return empty.table;
}

Actor::Actor(int32_t id, CActorTemplate* tmpl, uint32_t kind) : kind_(kind), id_(id), template_(tmpl) {
    attrib_.Clear();
    states_.Reset();
    // sprite_ is still null here, so BuildSprite skips the handover from an old sprite.
    BuildSprite(tmpl);
    overlay_ = std::make_unique<ActorOverlay>(*this);
    ResetCommonFields();
}

// The unused bool only sets this overload apart from the template one. Here just drops get a
// shadow, while BuildSprite always turns it on.
Actor::Actor(int32_t id, int32_t avatarId, uint32_t kind, bool /*byAvatar*/)
    : kind_(kind), typeId_(avatarId), id_(id) {
    attrib_.Clear();
    states_.Reset();
    sprite_ = std::make_unique<AvatarSprite>();
    sprite_->SetAvatar(avatarId);
    sprite_->SetShadow(kind == kActorDrop);
    sprite_->SetEventCallback(&Actor::OnSpriteFrameEvent, this);
    overlay_ = std::make_unique<ActorOverlay>(*this);
    ResetCommonFields();
}

void Actor::BuildSprite(CActorTemplate* tmpl) {
    // Moved out, not destroyed: the old sprite must live until the function returns, because the
    // carriers, children and link are read from it below.
    std::unique_ptr<AvatarSprite> old = std::move(sprite_);
    sprite_ = std::make_unique<AvatarSprite>();
    if (old) {
        // The old sprite goes: whoever carried it lets go (the actor walks
        // on its own again), and the riders this one carries sit on the new one.
        if (g_pActorMgr && g_pActorMgr->ReleaseFromRides(*this, old.get())) shown_ = true;
        for (const auto& [key, child] : old->GetChildren()) sprite_->AttachChild(child, key);
        sprite_->linked = old->linked;
    }
    sprite_->ApplyAppearance(ActorTemplateView(tmpl), true);
    sprite_->SetShadow(true);
    // Each new sprite needs the callback again, or its frame events would no longer reach this
    // actor.
    sprite_->SetEventCallback(&Actor::OnSpriteFrameEvent, this);
}

void Actor::ResetCommonFields() {
    for (auto& slot : effectSlots_) slot.reset();
    // filledSlots_ mirrors which effect slots are occupied, so it is cleared together with them.
    filledSlots_ = 0;
    for (auto& soul : souls_) soul = SoulEffectState{};
    lookSoulItem_ = 0;
    quizFlag_ = 0;
    pendingHits_ = 0;
    hitElapsed_ = 0;
    // -1 means no path is being walked; StartPath sets 1 and StopPath returns to -1.
    pathIndex_ = -1;
    shown_ = true;
    speedCap_ = false;
    familyKey_[0] = familyKey_[1] = 0;
    pos_ = PointXY{};
    name_[0] = 0;
    pairCaption_[0] = 0;
    pairName_[0] = 0;
    raisedHead_ = false;
    bigAvatarShown_ = false;
    deathPlayed_ = false;
    deathTick_ = 0;
    inView_ = true;
    attached_.reserve(4);
    path_ = std::make_unique<MovePath>();
    segment_ = WalkSegment{};
    lifeState_ = kLifeAlive;
    lifeSetTick_ = World().Now();
    serial_ = ++g_nextSerial;
}

Actor::~Actor() {
    // The overlay holds a reference to this actor, so it goes first, while the other members still
    // exist.
    overlay_.reset();
    path_.reset();
    sprite_.reset();
    for (auto& slot : effectSlots_) slot.reset();
    titleEffects_.clear();
    attached_.clear();
    sounds_.clear();
    formEffect_.reset();
    states_.Release();
}

// Static because the sprite takes a plain function pointer; user is the this pointer given with
// SetEventCallback. Only event 0 with a hold time set has an effect.
void Actor::OnSpriteFrameEvent(int /*action*/, int event, void* user) {
    Actor* self = static_cast<Actor*>(user);
    if (self && event == 0 && self->castHoldTime_ != 0 && self->sprite_) self->sprite_->SetHoldTimer(self->castHoldTime_);
}

bool Actor::IsMainPlayer() const {
    return kind_ == kActorPlayer && World().mainPlayer && static_cast<const Actor*>(World().mainPlayer) == this;
}

// The time restarts even when the state is set to its current value.
void Actor::SetLifeState(int32_t state) {
    lifeState_ = state;
    lifeSetTick_ = World().Now();
}

// The result is unsigned 32-bit, so elapsed time survives a wrap of the clock: set at 4294967290
// and read at 10 gives 16.
uint32_t Actor::SinceLifeSet() const { return World().Now() - lifeSetTick_; }

void Actor::SetName(const char* text) {
    CopyBoundedText(name_, sizeof name_, text);
    // The main player's first name is kept as ownName and later names do not replace it. Names set
    // in an arena room are not recorded there.
    if (IsMainPlayer() && World().ownName[0] == 0 && !Features().IsInArenaRoom())
        CopyBoundedText(World().ownName, sizeof World().ownName, name_);
}

void Actor::SetPosition(int x, int y) {
    pos_.x = x;
    pos_.y = y;
}

// Smaller y is higher up, so offsets are subtracted: y 500, top 90 and extra 10 give 400, or 330
// with a raised head.
void Actor::GetHeadPoint(PointXY& out, int extra) const {
    int top = sprite_ ? sprite_->GetTopOffset() : 0;
    out.x = pos_.x;
    out.y = pos_.y - extra - top;
    if (raisedHead_) out.y -= kRaisedHeadPx;
}

void Actor::StartPath() {
    pathIndex_ = 1;
    pathStartTick_ = World().Now();
    if (sprite_) sprite_->SetAction(kActionWalk);
}

// The sprite's action is left alone, so a caller that wants the walk animation to end must set
// another action.
void Actor::StopPath() {
    pathIndex_ = -1;
    path_->points.clear();
}

void Actor::SetControlState(int32_t flags, int32_t durationMs) {
    controlFlags_ = flags;
    controlTime_ = durationMs;
    // Bit 0 with a positive duration roots the actor: its path is dropped and the main player is
    // told. With a duration of 0 the values are only stored.
    if (durationMs > 0 && (flags & 1)) {
        StopPath();
        if (IsMainPlayer()) World().mainPlayer->OnRooted();
    }
}

int32_t Actor::GetAttackSpeed() const {
    int64_t sum = int64_t(attrib_.GetValue(kAttribAttackSpeed)) + attrib_.GetValue(kAttribAttackSpeedBonus);
    // The percentage applies to the sum of base and bonus: 100 + 20 with 25 percent gives 150. The
    // 64-bit sum is clamped afterwards.
    if (attackBonusTime_ > 0) sum += sum * attackBonusPercent_ / 100;
    if (sum > INT32_MAX) return INT32_MAX;
    if (sum < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(sum);
}

// Three zeros clear every modifier. A known key gets the new value and time in place of the old,
// so repeating an effect refreshes it without stacking.
void Actor::SetTimedModifier(int32_t key, int32_t value, int32_t durationMs) {
    if (key == 0 && value == 0 && durationMs == 0) {
        modifiers_.clear();
        return;
    }
    for (TimedModifier& m : modifiers_)
        if (m.key == key) {
            m.value = value;
            m.timeLeft = durationMs;
            return;
        }
    modifiers_.push_back(TimedModifier{key, value, durationMs});
    // GetMoveSpeed reads the list only while this bit is set.
    frameWork_ |= kWorkModifiers;
}

// Percentages are added up before use, not multiplied: base 200 with +30 and -50 gives 200 - 40 =
// 160. Modifiers whose time has run out are skipped even if still listed, results below 1 become
// 0, and the cap applies only with speedCap_.
int32_t Actor::GetMoveSpeed() {
    int64_t base = int64_t(attrib_.GetValue(kAttribMoveSpeed)) + attrib_.GetValue(kAttribMoveSpeedBonus);
    int64_t percent = 0;
    if (frameWork_ & kWorkModifiers)
        for (const TimedModifier& m : modifiers_)
            if (m.timeLeft > 0) percent += m.value;
    int64_t speed = base + base * percent / 100;
    if (speed < 1) return 0;
    if (speedCap_ && speed > kMaxSpeedCapped) return kMaxSpeedCapped;
    return speed > INT32_MAX ? INT32_MAX : static_cast<int32_t>(speed);
}

void Actor::FaceTo(int x, int y) {
    // The actor's own position gives no direction, so the present angle is kept.
    if (x == pos_.x && y == pos_.y) return;
    if (!sprite_) return;
    // Server coordinates may be anywhere: the difference is taken in 64 bits.
    const float dx = float(int64_t{x} - pos_.x), dy = float(int64_t{y} - pos_.y);
    sprite_->SetAngleFromVector(dx, dy);
    // Linked sprites and riders turn along; SetDirection turns only the actor's own sprite.
    sprite_->TurnLinkedToward(dx, dy);
    sprite_->TurnChildrenToward(dx, dy);
}

void Actor::FaceToActor(const Actor& other) { FaceTo(other.pos_.x, other.pos_.y); }

void Actor::SetDirection(float angle) {
    if (sprite_) sprite_->SetAngle(angle);
}

float Actor::GetDirection() const { return sprite_ ? sprite_->angle : 0.0f; }

void Actor::SetInView(bool flag) {
    inView_ = flag;
    if (!sprite_) return;
    // Its part sets learn whether one who wears them is near the view; the
    // sprite loads its parts once it is in view (its own tick does that too).
    sprite_->MarkPartSets(flag);
    if (flag) sprite_->LoadParts();
}

bool Actor::HasAvatarPart(int part) const { return sprite_ && sprite_->HasPart(part); }

// Reaching the limit already counts: weight 100 at limit 100 is overweight. The weight comes from
// the global item manager and the limit from this actor.
bool Actor::IsOverweight() const {
    if (!g_pItemMgr) return false;
    return g_pItemMgr->GetPackWeight() >= attrib_.GetValue(kAttribLoadLimit);
}

void Actor::AddHitNumber() {
    ++pendingHits_;
}

int32_t Actor::NextHitNumberDelay() const {
    if (pendingHits_ <= 0) return 0;
    // Pending numbers are spaced 300 ms apart, less the time already passed: 3 pending and 120 ms
    // elapsed give 780.
    return pendingHits_ * kHitNumberSpacingMs - hitElapsed_;
}

void Actor::SetWardrobeItem(int slot, int32_t itemId) {
    if (slot >= 0 && slot < 5) wardrobeItems_[slot] = itemId;
}

// -1 stands for a slot outside 0 to 4, and GetWardrobeLook passes it on without looking up an
// item.
int32_t Actor::GetWardrobeItem(int slot) const { return slot >= 0 && slot < 5 ? wardrobeItems_[slot] : -1; }

int Actor::GetWardrobeLook(int slot) const {
    int32_t item = GetWardrobeItem(slot);
    if (item == -1) return -1;
    return Features().GetAvatarArmValue(item);
}

void Actor::SetFormEffect(EffectObject* effect) { formEffect_.reset(effect); }

void Actor::SetPairActionCaption(const char* text) { CopyBoundedText(pairCaption_, sizeof pairCaption_, text); }
void Actor::SetPairActionName(const char* text) { CopyBoundedText(pairName_, sizeof pairName_, text); }

TimedSceneObject* Actor::GetEffectSlot(int slot) const {
    return slot >= 0 && slot < kEffectSlotCount ? effectSlots_[slot].get() : nullptr;
}

// Takes ownership in every case: an object for an invalid slot is deleted, so the caller must not
// use it afterwards. The bit mask follows the slot, so filling slot 3 sets bit value 8. Do not
// pass the object the slot already holds, since reset would delete it.
void Actor::SetEffectSlot(int slot, TimedSceneObject* object) {
    if (slot >= 0 && slot < kEffectSlotCount) {
        effectSlots_[slot].reset(object);
        if (object)
            filledSlots_ |= 1u << slot;
        else
            filledSlots_ &= ~(1u << slot);
    } else
        delete object;
}

void Actor::ClearEffectSlot(int slot) { SetEffectSlot(slot, nullptr); }

// A plain actor has no extra bodies, so the callback is never called.
void Actor::ForEachExtraBody(void (*)(AvatarSprite&, void*), void*) {}
