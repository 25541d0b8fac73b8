/*
 * Adds to the common actor what players have: names and titles, teams, stalls, gathering, wings,
 * hat effects and footmarks. Setters and message handlers store the state, and some dispatch a
 * game event so the interface follows; Update then turns that state into sprite parts, effects and
 * dropped marks before it runs the common actor frame. ResetPlayerFields serves both construction
 * and the show-up event, so a field that must start afresh on that event belongs there. The
 * worn-item getters give real values for the main player alone.
 */
#include "world/actor/player_actor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/byte_reader.h"
#include "core/log.h"
#include "gfx/avatar_sprite.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_overlay.h"
#include "world/client_info.h"
#include "world/effect/effect_mgr.h"
#include "world/effect/timed_objects.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/world_context.h"
#include "world/world_features.h"

namespace {

constexpr int kAttribLevel = 42;
constexpr int kStateTransformA = 56, kStateTransformB = 57;
constexpr int kWingPart = 4;
constexpr int kWingPlain = 12;
constexpr int kWornContainer = 5;
constexpr int kFootmarkLookKind = 202;
constexpr int kFootmarkDropBelow = 10;
constexpr int kGatherEffectBelow = 15;
constexpr uint32_t kTeamEvent = 1236;
constexpr uint32_t kStallEvent = 1124;
const char kGatherEffect[] = "大地女神.eff";

// Copies at most 31 bytes and says so (once per text) when the text was longer.
void CopyLogged(char (&dest)[Actor::kNameSize], const char* src, const char* message) {
    if (!src) src = "";
    // The scan stops at kNameSize, so a result equal to it means there is no room left for the
    // terminator.
    size_t n = strnlen(src, Actor::kNameSize);
    if (n >= Actor::kNameSize) {
        LogError("%s", message);
        n = Actor::kNameSize - 1;
    }
    memcpy(dest, src, n);
    dest[n] = 0;
}

// Cuts at the same length as CopyLogged but writes no log line.
void CopyQuiet(char (&dest)[Actor::kNameSize], const char* src) {
    if (!src) src = "";
    size_t n = strnlen(src, Actor::kNameSize - 1);
    memcpy(dest, src, n);
    dest[n] = 0;
}

// An entry of 0 in `hats` is unused and never matches, so an empty hat slot selects no row.
struct HatEffectRow {
    int hats[2];
    int costume;  // 0: the row does not look at the costume item
    const char* file;
    int below;    // px below the feet
};
// First matching row wins.
const HatEffectRow kHatEffects[] = {
    {{9386, 0}, 0, "lizi.eff", 15},
    {{40004, 0}, 0, "TFX9190.eff", 0},
    {{32025, 0}, 0, "TFX9641.eff", 0},
    {{32026, 0}, 0, "TFX9642.eff", 0},
    {{32027, 32209}, 32209, "TFX9643.eff", 0},
    {{32028, 29876}, 29876, "TFX9644.eff", 0},
    {{32240, 0}, 32240, "TFX8066.eff", 0},
    {{32241, 0}, 32241, "TFX8068.eff", 0},
    {{32242, 0}, 32242, "TFX8140.eff", 0},
    {{32243, 0}, 32243, "TFX8065.eff", 0},
    {{32029, 0}, 0, "TFX9645.eff", 0},
    {{32030, 0}, 0, "TFX9646.eff", 0},
    {{32031, 32780}, 32780, "TFX9647.eff", 0},
    {{32032, 32211}, 32211, "TFX9648.eff", 0},
};

const HatEffectRow* FindHatEffect(int hat, int costume) {
    if (hat == 0 && costume == 0) return nullptr;  // every row names a hat or a costume
    // Hat and costume are tested together row by row, so an earlier row's costume beats a later
    // row's hat: hat 32029 with costume 32209 gives TFX9643.eff, not TFX9645.eff.
    for (const HatEffectRow& r : kHatEffects) {
        if ((r.hats[0] && hat == r.hats[0]) || (r.hats[1] && hat == r.hats[1])) return &r;
        if (r.costume && costume == r.costume) return &r;
    }
    return nullptr;
}

struct AdvancedTitle {
    const char* base;
    const char* advanced;
};
// The order matters: SetTitleName indexes the rows with profession 6 to 10 minus 6.
const AdvancedTitle kAdvancedTitles[] = {
    {"飞天武者", "天武战神"}, {"御剑圣者", "轩辕剑神"}, {"无双影者", "秘影邪神"},
    {"圣光使者", "妙法灵仙"}, {"冰火行者", "诛魔法仙"},
};

EffectObject* NewEffect(const char* file, int x, int y, int loop, float facing, int owner) {
    EffectMgr* fx = EffectMgr::Instance();
    return fx ? fx->CreateEffectObject(file, x, y, loop, facing, owner) : nullptr;
}

}  // namespace

const char* GetGatherVerb(int kind) {
    switch (kind) {
    case kGatherMine: return "挖矿";
    case kGatherFish: return "捕鱼";
    case kGatherLumber: return "伐木";
    // Herbs and unknown kinds share this verb, while GetGatherCursorName gives unknown kinds an
    // empty name.
    default: return "采集";
    }
}

const char* GetGatherCursorName(int kind) {
    switch (kind) {
    case kGatherMine: return "CollectMine";
    case kGatherFish: return "CollectFish";
    case kGatherLumber: return "CollectLumber";
    case kGatherHerb: return "CollectHerb";
    default: return "";
    }
}

PlayerActor::PlayerActor(int32_t id, CActorTemplate* tmpl) : Actor(id, tmpl, kActorPlayer) {
    ResetPlayerFields();
    playerOverlay_ = std::make_unique<PlayerOverlay>(*this);
    ResetGathering(false);
    // ResetPlayerFields does not touch the costume, colour and display fields set from here on, so
    // they need their own start values.
    familyColourIndex = -1;
    headCostumeItem = 0;
    storedBodyItem = 0;
    lastCostumeEffectItem = 0;
    lastHatEffectItem = 0;
    footmarkExpiry_ = footmarkId_ = footmarkInterval_ = footmarkCountdown_ = 0;
    displayFlags_ = 0;
}

PlayerActor::~PlayerActor() {
    // The overlay was built on a reference to this actor, so it goes while the actor's members
    // still exist.
    playerOverlay_.reset();
    ReleaseTeam();
}

// Sends no game event, so a caller that needs the interface to follow must dispatch one itself.
void PlayerActor::ResetPlayerFields() {
    familyIds_[0] = familyIds_[1] = -1;
    familyFlag_ = -1;
    profession_ = 0;
    gender_ = 0;
    masterName_[0] = clanName_[0] = title_[0] = shopName_[0] = namePrefix_[0] = titleItemName_[0] = 0;
    titleKind_ = 2;
    // Event 3 releases them first; freeing here keeps any other caller from leaking them.
    team_.reset();
    covenant_.reset();
    stallState_ = 0;
    savedClothes = savedHat = savedFace = savedWeapon = savedSlot4 = savedBack = 0;
    disguiseClothes = disguiseHat = disguiseBack = 0;
    transformTemplate = 0;
    weaponId = 0;
    savedWingPart = 0;
    footmarkExpiry_ = footmarkId_ = footmarkInterval_ = footmarkCountdown_ = 0;
    footmarkEffectShown_ = false;
    footmarkOwner_ = 0;
    mountId_ = 0;
    familyKey_[0] = familyKey_[1] = 0;
    titleItemFlag_ = false;
}

// An empty slot, another player and a missing item manager all give 0, so 0 does not prove that
// nothing is worn.
int32_t PlayerActor::GetWornItem(int slot) const {
    if (!IsMainPlayer() || !g_pItemMgr) return 0;
    const CItem* item = g_pItemMgr->GetItem(kWornContainer, slot);
    return item ? item->id : 0;
}

int32_t PlayerActor::GetWornLookChange(int slot) const {
    if (!IsMainPlayer() || !g_pItemMgr) return 0;
    const CItem* item = g_pItemMgr->GetItem(kWornContainer, slot);
    return item ? item->AttribI32(itemattr::kLookId) : 0;
}

void PlayerActor::SetMasterName(const char* text) {
    CopyLogged(masterName_, text, "SetMasterName: strlen(pname) >= MAX_NAME");
}
void PlayerActor::SetClanName(const char* text) { CopyLogged(clanName_, text, "SetClanName: pname is too long"); }
void PlayerActor::SetShopName(const char* text) { CopyLogged(shopName_, text, "SetShopName: pname is too long"); }
void PlayerActor::SetPreName(const char* text) { CopyLogged(namePrefix_, text, "SetPreName: pname is too long"); }
void PlayerActor::SetTitleItemName(const char* text) { CopyQuiet(titleItemName_, text); }

void PlayerActor::SetMarriageInfo(int32_t spouseId, int16_t value, const char* name) {
    spouseId_ = spouseId;
    spouseValue_ = value;
    CopyQuiet(spouseName_, name);
}

// Stops the old title effects, stores the text, swaps in the advanced title where it applies, and
// starts the effect that belongs to the result. It reads profession, level, title kind and title
// id as they are now, so set those before calling.
void PlayerActor::SetTitleName(const char* text) {
    ActorMgr* mgr = g_pActorMgr;
    // Every title effect of the title records goes off first.
    if (mgr) {
        TitleEffectRecord rec;
        for (int i = 0; mgr->TitleEffectAt(i, rec); ++i)
            if (rec.id > 0 && rec.title[0]) SetTitleEffect(rec.id, false, 0);
    }
    CopyLogged(title_, text, "SetTitleName: pname is too long");
    // The bounds 6 and 10 also keep the index inside the five rows of kAdvancedTitles.
    if (profession_ >= 6 && profession_ <= 10 && attrib_.GetValue(kAttribLevel) > 100) {
        const AdvancedTitle& t = kAdvancedTitles[profession_ - 6];
        if (char* at = strstr(title_, t.base)) {
            // Built in a separate buffer because the pieces being joined point into title_ itself.
            // Text around the base title is kept, and a result that is too long is cut to fit.
            char out[kNameSize];
            size_t head = size_t(at - title_);
            snprintf(out, sizeof out, "%.*s%s%s", int(head), title_, t.advanced, at + strlen(t.base));
            CopyQuiet(title_, out);
        }
    }
    int effectId = 0;
    // Kind 5 takes its effect from the id, so a titleId_ of 3 gives 6000010. Other titles are
    // looked up by name after the advanced replacement, so the records must carry the advanced
    // name.
    if (titleKind_ == 5 && titleId_ != 0) {
        effectId = 6000007 + titleId_;
    } else if (title_[0] && mgr) {
        TitleEffectRecord rec;
        if (mgr->FindTitleEffectByName(title_, rec)) effectId = rec.id;
    }
    if (effectId > 0) SetTitleEffect(effectId, true, 0);
}

void PlayerActor::SetStallState(int32_t state, const char* name) {
    stallState_ = state;
    // The time restarts on each call, even when the state stays the same.
    stallTime_ = 0;
    if (state == 0) namePrefix_[0] = 0;
    // States 10 and 11 show the stall action; every other state, 0 included, makes the player
    // stand.
    if (sprite_) sprite_->SetAction(state == 10 || state == 11 ? kActionStall : kActionStand);
    CopyQuiet(stallName_, name);
    if (IsMainPlayer()) DispatchGameEvent(kStallEvent, 0, 0);
}

namespace {

// The main player's own entry goes before the other members on line.
const char* OwnNameForTeams() {
    const PlayerActor* me = World().mainPlayer;
    return me ? me->GetName() : nullptr;
}

}  // namespace

// Replaces the team with a new one; a null list gives an empty team that still counts as valid.
// The event arguments tell listeners what happened: 1, 1 for a new team, 0, 0 for an update and 0,
// 1 for a cleared one.
void PlayerActor::SetTeamFromList(const PlayerTeamMember* members, int count) {
    team_ = std::make_unique<PlayerTeam>();
    for (int i = 0; members && i < count; ++i) team_->AppendMember(members[i]);
    team_->SortMembers(OwnNameForTeams());
    team_->valid = true;
    DispatchGameEvent(kTeamEvent, 1, 1);
}

void PlayerActor::UpdateTeamFromList(const PlayerTeamMember* members, int count) {
    if (!team_) {
        SetTeamFromList(members, count);
        return;
    }
    // The existing team object is refilled in place; only a player without a team takes the path
    // that builds one.
    team_->Clear();
    for (int i = 0; members && i < count; ++i) team_->AppendMember(members[i]);
    team_->SortMembers(OwnNameForTeams());
    team_->valid = true;
    DispatchGameEvent(kTeamEvent, 0, 0);
}

namespace {

// The members of an arena team block, appended in order (the team holds
// five at most; the records the block lacks are not read).
int FillArenaTeam(PlayerTeam& team, std::span<const uint8_t> block) {
    // This guard also keeps the size minus 2 below from wrapping around. It returns before the
    // team is sorted or marked valid.
    if (block.size() < 2) return 0;
    const int announced = static_cast<int16_t>(bytes::LoadLe16(block.data()));
    const int present = static_cast<int>((block.size() - 2) / PlayerTeam::kBattleRecordSize);
    // The smallest of the three limits wins: 5 announced with bytes for 3 whole records appends 3,
    // and a negative count appends none.
    const int n = std::min({announced < 0 ? 0 : announced, present, PlayerTeam::kCapacity});
    for (int i = 0; i < n; ++i)
        team.AppendMember(block.subspan(2 + static_cast<size_t>(i) * PlayerTeam::kBattleRecordSize,
                                        PlayerTeam::kBattleRecordSize));
    team.SortMembers(OwnNameForTeams());
    team.valid = true;
    return n;
}

}  // namespace

int PlayerActor::SetArenaTeam(std::span<const uint8_t> block) {
    team_ = std::make_unique<PlayerTeam>();
    const int n = FillArenaTeam(*team_, block);
    DispatchGameEvent(kTeamEvent, 1, 1);
    return n;
}

int PlayerActor::UpdateArenaTeam(std::span<const uint8_t> block) {
    if (!team_) return SetArenaTeam(block);
    team_->Clear();
    const int n = FillArenaTeam(*team_, block);
    DispatchGameEvent(kTeamEvent, 0, 0);
    return n;
}

// Drops the team and tells the interface but keeps the covenant; ReleaseTeam drops both and sends
// no event.
void PlayerActor::ClearTeam() {
    team_.reset();
    DispatchGameEvent(kTeamEvent, 0, 1);
}

void PlayerActor::ReleaseTeam() {
    team_.reset();
    covenant_.reset();
}

bool PlayerActor::IsTeamLeader() const { return team_ && team_->IsLeader(name_); }

bool PlayerActor::IsTeamMember(const char* memberName) const { return team_ && team_->HasMember(memberName); }

void PlayerActor::EndSharedRides() {
    // The rider bookkeeping is cleared even without a sprite; the sprite links are undone only
    // when there is one.
    riders_.clear();
    coRiderId_ = 0;
    if (!sprite_) return;
    sprite_->linked = nullptr;
    // The children are copied first so that detaching them cannot disturb the loop.
    const std::map<int, AvatarSprite*> children = sprite_->GetChildren();
    for (const auto& entry : children) sprite_->DetachChild(entry.first);
}

int32_t PlayerActor::GetRiderSeat(int32_t id) const {
    auto it = riders_.find(id);
    // 0 is the answer for someone who is not among the riders.
    return it == riders_.end() ? 0 : it->second;
}

void PlayerActor::ResetGathering(bool started) {
    // Starting leaves kind 0, which is not kGatherNone; the real kind arrives with a type 1
    // message.
    gatherKind_ = started ? 0 : kGatherNone;
    gatherProgress_ = 0;
}

// Only asks the interface to stop; the kind and progress stay until ResetGathering or a type 2
// message changes them.
void PlayerActor::CancelGatheringUi() {
    if (IsGathering()) GameEvents().StopGatheringUi();
}

bool PlayerActor::IsWearingWorkSuit() const {
    // GetWornItem gives 0 for anyone but the main player, so the answer for other players is
    // false.
    int32_t worn = GetWornItem(7);
    return worn >= 2863 && worn <= 2866;
}

// Byte 0 is the type: 1 starts, 2 ends and 3 reports progress. Byte 1 holds the kind, byte 2 the
// progress and bytes 3 to 6 the target's id. Each case checks the length it needs, and a message
// too short for its type changes nothing.
void PlayerActor::OnGatherMessage(const uint8_t* bytes, size_t length) {
    if (!bytes || length < 1) return;
    uint8_t type = bytes[0];
    PlayerActor* mp = World().mainPlayer;
    auto faceTarget = [&]() {
        // The target is optional: a message under 7 bytes still starts gathering or sets the
        // progress, just without turning the player.
        if (length < 7 || !g_pActorMgr) return;
        int32_t target = bytes::LoadLeI32(bytes + 3);
        Actor* a = g_pActorMgr->FindActor(target);
        if (a && a != this) FaceToActor(*a);
    };
    switch (type) {
    case 1:
        if (length < 2) return;
        gatherKind_ = bytes[1];
        gatherProgress_ = 100;
        if (mp == this) OnGatherStarted();
        faceTarget();
        if (sprite_) sprite_->SetAction(kActionStand);
        // Placed 15 px below the feet, the same offset that Actor::Update keeps while the effect
        // follows the player.
        SetEffectSlot(kSlotGathering, NewEffect(kGatherEffect, pos_.x, pos_.y + kGatherEffectBelow, 1, 0.0f, id_));
        break;
    case 2:
        gatherKind_ = kGatherNone;
        gatherProgress_ = 0;
        if (mp == this) OnGatherEnded();
        ClearEffectSlot(kSlotGathering);
        break;
    case 3:
        if (length < 3) return;
        // The byte is read as signed before clamping, so 0xFF is -1 and becomes 0, while 120
        // becomes 100.
        gatherProgress_ = std::clamp<int>(static_cast<int8_t>(bytes[2]), 0, 100);
        faceTarget();
        if (sprite_) sprite_->SetAction(kActionStand);
        break;
    default:
        LogError("gathering message of unknown type %d", type);
        break;
    }
}

void PlayerActor::SetFootmarkEffect(const char* file) { CopyQuiet(footmarkEffect_, file); }

void PlayerActor::SetFootmarkInterval(int32_t ms) {
    constexpr int32_t kFloorMs = 100;
    // An interval of 0 would leave the countdown at 0 and drop a mark on every frame while
    // walking.
    if (ms < kFloorMs) {
        LogError("footmark interval of %d ms raised to %d ms", ms, kFloorMs);
        ms = kFloorMs;
    }
    // The countdown starts full, so the first mark comes one whole interval later.
    footmarkInterval_ = footmarkCountdown_ = ms;
}

// Each entry takes 15 bytes, of which the signed slot at 0 and the 16-bit effect id at 1 are read.
// Slots that the list does not name keep their effect.
void PlayerActor::SetEquipEffects(int count, const uint8_t* entries, size_t length) {
    constexpr size_t kEntry = 15;
    if (!entries || count <= 0) return;
    // Only whole entries count: 40 bytes hold 2, whatever `count` says.
    size_t n = std::min(static_cast<size_t>(count), length / kEntry);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* e = entries + i * kEntry;
        int32_t slot = static_cast<int8_t>(e[0]);
        int32_t effect = static_cast<int16_t>(bytes::LoadLe16(e + 1));
        auto it = equipEffects_.find(slot);
        if (it != equipEffects_.end()) {
            // An unchanged effect is skipped so that a repeated list does not switch it off and on
            // again.
            if (it->second == effect) continue;
            SetTitleEffect(it->second, false, 0);
        }
        equipEffects_[slot] = effect;
        SetTitleEffect(effect, true, 0);
    }
}

// The walk happens inside Actor::Update, so the hat effect and footmarks use the position from
// before this frame's step.
void PlayerActor::Update(int ms) {
    // 1. Stall time; the UI shows it by the second.
    if (stallState_ != 0) {
        int before = stallTime_ / 1000;
        stallTime_ += ms;
        // Comparing whole seconds limits the event to frames that cross one: going from 1990 to
        // 2010 ms sends it, 2010 to 2030 does not.
        if (stallTime_ / 1000 != before && IsMainPlayer()) DispatchGameEvent(kStallEvent, 0, 0);
    }
    UpdateFlyingWing();
    UpdateHatEffect(ms);
    UpdateFootmarks(ms);
    Actor::Update(ms);
}

// While bit 0 of displayFlags_ is clear, this puts the profession's wing on and remembers the part
// it replaces; once the bit is set, it restores that part. It runs every frame, so another part
// set meanwhile is remembered and replaced too. A transformed player is left alone.
void PlayerActor::UpdateFlyingWing() {
    if (!sprite_ || !IsAdvancedProfession(profession_)) return;
    int level = attrib_.GetValue(kAttribLevel);
    // Levels 101 to 2000 get 268 for gender 0 and 267 otherwise; every other level gets the plain
    // wing, 12.
    int w = (level <= 100 || level > 2000) ? kWingPlain : (gender_ == 0 ? 268 : 267);
    bool transformed = states_.HasState(kStateTransformA) || states_.HasState(kStateTransformB);
    if (transformed) return;
    int current = sprite_->GetPartId(kWingPart);
    if ((displayFlags_ & 1) == 0) {
        if (current != w) {
            savedWingPart = current;
            sprite_->SetPart(kWingPart, w);
        }
    } else if (current == w) {
        // The remembered part may itself be one of these wings, as when the level passes 100 and
        // 12 gives way to 268. Then there is nothing to go back to and the slot is emptied.
        if (savedWingPart == 0 || savedWingPart == kWingPlain || savedWingPart == 267 || savedWingPart == 268)
            sprite_->ClearPart(kWingPart);
        else
            sprite_->SetPart(kWingPart, savedWingPart);
    }
}

void PlayerActor::UpdateHatEffect(int ms) {
    const HatEffectRow* row = FindHatEffect(savedHat, headCostumeItem);
    if (!row) {
        if (filledSlots_ & 1u << kSlotHead) ClearEffectSlot(kSlotHead);
        // Remembering the items here keeps the change test below true to what was last seen.
        lastHatEffectItem = savedHat;
        lastCostumeEffectItem = headCostumeItem;
        return;
    }
    TimedSceneObject* slot = effectSlots_[kSlotHead].get();
    // A costume change counts only for a row that looks at the costume, so other rows keep their
    // running effect.
    bool changed = lastHatEffectItem != savedHat || (row->costume && lastCostumeEffectItem != headCostumeItem);
    // The TFX9190 glow is made once and then only moved.
    if (row->hats[0] == 40004 && slot) changed = false;
    int y = pos_.y + row->below;
    if (!slot || changed) {
        SetEffectSlot(kSlotHead, NewEffect(row->file, pos_.x, y, 1, GetDirection(), id_));
        lastHatEffectItem = savedHat;
        lastCostumeEffectItem = headCostumeItem;
    } else {
        slot->x = pos_.x;
        slot->y = y;
        slot->Tick(ms);
    }
}

void PlayerActor::UpdateFootmarks(int ms) {
    if (footmarkId_ != 0) {
        footmarkCountdown_ = std::max(0, footmarkCountdown_ - ms);
        // When DropFootmark turns back early the countdown stays at 0, so it tries again each
        // frame and a player who waited long enough leaves a mark as soon as walking begins.
        if (footmarkCountdown_ == 0) DropFootmark();
    }
    // An expiry of 0 means no time limit; otherwise it is compared with the server's clock in
    // seconds.
    if (footmarkExpiry_ != 0 && WorldNotices().GetServerSeconds() >= footmarkExpiry_) {
        footmarkExpiry_ = footmarkId_ = footmarkInterval_ = footmarkCountdown_ = 0;
        footmarkEffectShown_ = false;
    }
}

void PlayerActor::DropFootmark() {
    // Marks come only from a player walking on foot, with a footmark chosen and a sprite to take
    // the direction from.
    if (footmarkId_ == 0 || mountId_ != 0 || !sprite_ || sprite_->baseAction != kActionWalk) return;
    ActorMgr* mgr = g_pActorMgr;
    if (!mgr) return;
    // Turns the angle into one of eight 45-degree sectors, each centred on its direction: 0 gives
    // 5.5 and so 5, 90 gives 7, and 135 gives 8.5, which wraps to 0.
    int dir = static_cast<int>((sprite_->angle + 247.5) / 45) % 8;
    // The remainder keeps the sign of a negative angle, so it is brought back into 0 to 7.
    if (dir < 0) dir += 8;
    const uint8_t* icon = mgr->FindFootmarkIcon(footmarkId_);
    // Without an icon a mark is still made when the effect is shown; its look is then 0.
    if (!icon && !footmarkEffectShown_) return;
    int look = icon ? ActorMgr::FootmarkIconLook(icon, dir) : 0;
    int id = g_pItemMgr ? g_pItemMgr->NextSerial() : 0;
    Actor* a = mgr->CreateFootmark(id, kActorFootmark, look);
    if (a) {
        // The cast relies on CreateFootmark returning a FootmarkActor for kActorFootmark.
        auto* mark = static_cast<FootmarkActor*>(a);
        mark->SetPosition(pos_.x, pos_.y + kFootmarkDropBelow);
        if (footmarkEffectShown_ && footmarkEffect_[0]) mark->SetEffect(footmarkEffect_);
        mark->SetCode(footmarkId_);
        if (const uint8_t* rec = mgr->FindFootmark(footmarkId_)) {
            // A life under a second counts as one: a whole-second life of 0
            // would keep the mark for good.
            const int32_t life = std::max(ActorMgr::FootmarkLifeMs(rec), 1000);
            // The life is passed in whole seconds and in ms: 2500 ms becomes 2 and 2500.
            mark->SetLife(life / 1000, life);
        }
    }
    // The wait restarts even when no mark could be created, so the next attempt comes one interval
    // later.
    footmarkCountdown_ = footmarkInterval_;
}

void PlayerActor::HandleEvent(int event, int32_t value, int flag) {
    // The common handling runs first, and without a sprite it is all that happens, even for the
    // show-up event.
    Actor::HandleEvent(event, value, flag);
    constexpr uint32_t kDeadGrey = 0xFF808080u;
    constexpr int kStateUntint = 32;
    if (!sprite_) return;
    switch (event) {
    case kEventDie:
        sprite_->SetDrawStyle(1, kDeadGrey);
        break;
    case kEventShowUp:
        // The team goes before the fields are reset, as ResetPlayerFields expects.
        ReleaseTeam();
        ResetPlayerFields();
        if (flag != 0 && !states_.HasState(kStateUntint)) sprite_->SetDrawStyle(1, kDeadGrey);
        break;
    case kEventHighlight:
        // Value 0 on a dead player applies the grey again, unless state 32 is active.
        if (value == 0 && lifeState_ == kLifeDead && !states_.HasState(kStateUntint))
            sprite_->SetDrawStyle(1, kDeadGrey);
        break;
    default:
        break;
    }
}

// An open stall can also be picked by its bubble. stallBubble_ holds x and y offsets from the
// sprite's bounds, then width and height; its edges count as hits, unlike those of the body test.
bool PlayerActor::HitTest(int px, int py) {
    if (stallState_ == kStallOpen && sprite_) {
        Rect r;
        sprite_->GetBounds(r, 0);
        int x = r.x + stallBubble_[0], y = r.y + stallBubble_[1];
        if (px >= x && px <= x + stallBubble_[2] && py >= y && py <= y + stallBubble_[3]) return true;
    }
    return Actor::HitTest(px, py);
}

// Gives the squared distance to the nearer of the body's centre and the open stall's bubble
// centre. With bounds at 100, 200 and a bubble of 10, -40, 80, 20, the point 150, 170 is the
// bubble's centre and gives 0.
int64_t PlayerActor::DistanceSqTo(int px, int py) {
    int64_t d = Actor::DistanceSqTo(px, py);
    if (stallState_ == kStallOpen && sprite_) {
        Rect r;
        sprite_->GetBounds(r, 0);
        // The sums are in 64 bits so that squaring large offsets does not overflow.
        int64_t cx = int64_t(r.x) + stallBubble_[0] + stallBubble_[2] / 2 - px;
        int64_t cy = int64_t(r.y) + stallBubble_[1] + stallBubble_[3] / 2 - py;
        d = std::min(d, cx * cx + cy * cy);
    }
    return d;
}
