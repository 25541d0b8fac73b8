#pragma once
// PlayerActor: every player character on the map, the user's own included
// (the main player derives from it). Adds the social and look state the
// server reports for players: team, family, titles, stall, gathering, mount
// and riders, saved equipment ids, and footmarks.
#include <cstdint>
#include <map>
#include <memory>
#include <span>

#include "world/actor/actor.h"
#include "world/actor/player_team.h"

class PlayerOverlay;

// Gathering kinds.
enum GatherKind : int32_t { kGatherNone = -1, kGatherMine = 10, kGatherFish = 11, kGatherLumber = 12, kGatherHerb = 13 };
constexpr int32_t kStallOpen = 0xFFFF;

class PlayerActor : public Actor {
public:
    PlayerActor(int32_t id, CActorTemplate* tmpl);

    void Update(int ms) override;
    void HandleEvent(int event, int32_t value, int flag) override;
    uint32_t GetNameColor() override;
    bool HitTest(int px, int py) override;
    int64_t DistanceSqTo(int px, int py) override;
    void GetDisplayName(char* buffer, int size) override;
    void GetSubTitle(char* buffer, int size) override;

    // ---- what the main player adds (it overrides these) ----
    // The actor the main player aims at (0 none), and clearing it.
    virtual int32_t GetTargetId() const { return 0; }
    virtual void ClearTarget() {}
    // The main player's own pet (0 none).
    virtual int32_t GetPetId() const { return 0; }
    virtual bool CanWalk() const { return true; }
    // Rooted: the task queue is emptied and the action reset.
    virtual void OnRooted() {}
    // Gathering started: the auto-action stops and the action state is 0.
    virtual void OnGatherStarted() {}
    // Gathering ended: the action is reset.
    virtual void OnGatherEnded() {}
    // The worn item of a slot of container 5 (0 none) and its look-change id.
    virtual int32_t GetWornItem(int slot) const;
    virtual int32_t GetWornLookChange(int slot) const;

    void ResetPlayerFields();

    // ---- names ----
    void SetMasterName(const char* text);
    void SetClanName(const char* text);
    void SetShopName(const char* text);
    void SetPreName(const char* text);
    void SetTitleName(const char* text);
    void SetTitleItemName(const char* text);
    const char* GetMasterName() const { return masterName_; }
    const char* GetClanName() const { return clanName_; }
    const char* GetTitleName() const { return title_; }
    const char* GetTitleItemName() const { return titleItemName_; }
    const char* GetShopName() const { return shopName_; }
    const char* GetPreName() const { return namePrefix_; }
    const char* GetStallName() const { return stallName_; }
    const char* GetSpouseName() const { return spouseName_; }
    void SetMarriageInfo(int32_t spouseId, int16_t value, const char* name);
    int32_t GetSpouseId() const { return spouseId_; }
    int16_t GetSpouseValue() const { return spouseValue_; }
    void SetTitleKind(int32_t kind) { titleKind_ = kind; }
    int32_t GetTitleKind() const { return titleKind_; }
    void SetTitleId(int16_t id) { titleId_ = id; }
    int16_t GetTitleId() const { return titleId_; }
    void SetTitleItemFlag(bool on) { titleItemFlag_ = on; }
    void SetDisplayFlags(const uint8_t* buffer) { displayFlags_ = buffer ? buffer[0] : 0; }
    void GetDisplayFlags(uint8_t* out) const {
        if (out) *out = displayFlags_;
    }
    uint8_t DisplayFlags() const { return displayFlags_; }
    void SetPkValue(int32_t v) { pkValue_ = v; }
    int32_t GetPkValue() const { return pkValue_; }
    void SetFamilyIds(int32_t a, int32_t b, int32_t flag) {
        familyIds_[0] = a;
        familyIds_[1] = b;
        familyFlag_ = flag;
    }
    const int32_t* GetFamilyIds() const { return familyIds_; }
    int32_t GetFamilyFlag() const { return familyFlag_; }

    // ---- stall ----
    void SetStallState(int32_t state, const char* name);
    int32_t GetStallState() const { return stallState_; }
    int32_t GetStallTime() const { return stallTime_; }
    void SetStallKind(int32_t kind) { stallKind_ = kind; }
    int32_t GetStallKind() const { return stallKind_; }

    // ---- team ----
    void SetTeamFromList(const PlayerTeamMember* members, int count);
    void UpdateTeamFromList(const PlayerTeamMember* members, int count);
    // An arena team block {int16 count, 78-byte member records}: Set makes a
    // new team of it (game event 1236 with 1, 1), Update refills the team
    // (0, 0) or makes one. The count is held to the records present and the
    // team's capacity; returns how many members were read.
    int SetArenaTeam(std::span<const uint8_t> block);
    int UpdateArenaTeam(std::span<const uint8_t> block);
    void ClearTeam();
    void ReleaseTeam();
    bool IsInTeam() const { return team_ != nullptr; }
    bool IsTeamLeader() const;
    bool IsTeamMember(const char* name) const;
    PlayerTeam* GetTeam() const { return team_.get(); }
    // Replaces the team (null: none) without telling the team window.
    void SetTeam(std::unique_ptr<PlayerTeam> team) { team_ = std::move(team); }
    TeamCovenant* GetCovenant() const { return covenant_.get(); }
    void SetCovenant(std::unique_ptr<TeamCovenant> covenant) { covenant_ = std::move(covenant); }

    // ---- riding ----
    int32_t GetCoRiderId() const { return coRiderId_; }
    void SetCoRiderId(int32_t id) { coRiderId_ = id; }
    int32_t GetMountId() const { return mountId_; }
    void SetMountId(int32_t id) { mountId_ = id; }
    void AddRider(int32_t id, int32_t seat) { riders_[id] = seat; }
    bool IsRider(int32_t id) const { return riders_.count(id) != 0; }
    void RemoveRider(int32_t id) { riders_.erase(id); }
    void ClearRiders() { riders_.clear(); }
    // Nobody rides with this player any more: no riders on its seats, no
    // co-rider, no sprite of another drawn with its own.
    void EndSharedRides();
    int32_t GetRiderSeat(int32_t id) const;
    const std::map<int32_t, int32_t>& Riders() const { return riders_; }
    // The driver of another's multi-rider mount this player boarded (0:
    // none) while the main player takes no part in that ride: nothing is
    // drawn differently, the item uses that refuse riders read it.
    int32_t GetPassengerOf() const { return passengerOf_; }
    void SetPassengerOf(int32_t driverId) { passengerOf_ = driverId; }

    // ---- gathering ----
    // The server's gathering message: {type, kind or -, progress, int32 target}.
    void OnGatherMessage(const uint8_t* bytes, size_t length);
    bool IsGathering() const { return gatherKind_ != kGatherNone; }
    int32_t GetGatherKind() const { return gatherKind_; }
    int32_t GetGatherProgress() const { return gatherProgress_; }
    void ResetGathering(bool started);
    void CancelGatheringUi();
    bool IsWearingWorkSuit() const;

    // ---- saved equipment and disguises ----
    // The first two lines of the player's own fields hold what its frame
    // reads (the hat effect's items here, the stall, gathering, footmark and
    // rider fields below).
    int32_t savedHat = 0, headCostumeItem = 0;
    int32_t lastCostumeEffectItem = 0, lastHatEffectItem = 0;

protected:
    int32_t stallState_ = 0;
    int32_t stallTime_ = 0;
    int32_t gatherKind_ = kGatherNone;
    int32_t footmarkExpiry_ = 0;
    int32_t footmarkId_ = 0;
    int32_t footmarkCountdown_ = 0;
    std::map<int32_t, int32_t> riders_;

public:
    int32_t savedClothes = 0, savedFace = 0;
    int32_t savedWeapon = 0, savedSlot4 = 0, savedBack = 0;
    // Beside the shown looks: per look slot the look the server sent with
    // the worn item and the item itself (slots 0, 1, 3, 7 and 9 are used),
    // which a wardrobe look does not overwrite.
    int32_t equipLookIds[10] = {};
    int32_t equipItemIds[10] = {};
    int32_t disguiseClothes = 0, disguiseHat = 0, disguiseBack = 0;
    bool disguiseFlag = false;
    int32_t transformTemplate = 0;
    int32_t storedBodyItem = 0;
    int32_t weaponId = 0;
    int32_t savedWingPart = 0;
    int32_t leaderFlagHalfWidth = 0;
    int32_t familyColourIndex = -1, familyColourTick = 0;
    std::map<int32_t, int32_t>& EquipEffects() { return equipEffects_; }
    // Packed 15-byte server entries {int8 slot, int16 effect id, ...}.
    void SetEquipEffects(int count, const uint8_t* entries, size_t length);

    // ---- footmarks ----
    void SetFootmark(int32_t id) { footmarkId_ = id; }
    int32_t GetFootmark() const { return footmarkId_; }
    void SetFootmarkEffectShown(bool flag) { footmarkEffectShown_ = flag; }
    bool IsFootmarkEffectShown() const { return footmarkEffectShown_; }
    // Copies the effect file name (never used as a format).
    void SetFootmarkEffect(const char* file);
    const char* GetFootmarkEffect() const { return footmarkEffect_; }
    // Both the interval and the countdown. A walking player drops a footmark
    // each time the countdown runs out, so an interval below 100 ms (one a
    // frame) is raised to 100 ms and logged.
    void SetFootmarkInterval(int32_t ms);
    void SetFootmarkExpiry(int32_t serverSeconds) { footmarkExpiry_ = serverSeconds; }
    // Whose footmarks these are. The label of a footmark record is the
    // effect laid on each footmark, and its label flag whether it is shown:
    // the label setters fill the effect's fields.
    void SetFootmarkOwner(int32_t actorId) { footmarkOwner_ = actorId; }
    int32_t GetFootmarkOwner() const { return footmarkOwner_; }
    void SetFootmarkLabelShown(bool flag) { SetFootmarkEffectShown(flag); }
    bool IsFootmarkLabelShown() const { return footmarkEffectShown_; }
    void SetFootmarkLabel(const char* text) { SetFootmarkEffect(text); }
    const char* GetFootmarkLabel() const { return footmarkEffect_; }
    int32_t GetFootmarkCountdown() const { return footmarkCountdown_; }
    void DropFootmark();

    PlayerOverlay* GetPlayerOverlay() const { return playerOverlay_.get(); }

protected:
    ~PlayerActor() override;
    void UpdateFlyingWing();
    void UpdateHatEffect(int ms);
    void UpdateFootmarks(int ms);

    std::unique_ptr<PlayerTeam> team_;
    std::unique_ptr<TeamCovenant> covenant_;
    std::unique_ptr<PlayerOverlay> playerOverlay_;
    int32_t stallKind_ = 1;
    int32_t coRiderId_ = 0;
    int32_t mountId_ = 0;
    int32_t passengerOf_ = 0;
    int32_t spouseId_ = 0;
    int16_t spouseValue_ = 0;
    char spouseName_[kNameSize] = {};
    char masterName_[kNameSize] = {};
    char clanName_[kNameSize] = {};
    char title_[kNameSize] = {};
    char shopName_[kNameSize] = {};
    char namePrefix_[kNameSize] = {};
    char stallName_[kNameSize] = {};
    int32_t titleKind_ = 2;
    int16_t titleId_ = 0;
    int32_t familyIds_[2] = {-1, -1};
    int32_t familyFlag_ = -1;
    int32_t pkValue_ = 0;
    int32_t gatherProgress_ = 0;
    std::map<int32_t, int32_t> equipEffects_;
    bool titleItemFlag_ = false;
    char titleItemName_[kNameSize] = {};
    int32_t footmarkInterval_ = 0;
    bool footmarkEffectShown_ = false;
    char footmarkEffect_[kNameSize] = {};
    int32_t footmarkOwner_ = 0;
    uint8_t displayFlags_ = 0;
};

const char* GetGatherVerb(int kind);
const char* GetGatherCursorName(int kind);
