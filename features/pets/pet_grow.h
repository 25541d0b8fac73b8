#pragma once
// The pet growth tables (ov_petgrow.bin, ov_petppoint.bin) and the pet
// butler: while the butler service has time, once a second the selected
// pet is fed from the bag when hungry, given life or mana medicine below
// half, and the player is reminded of low loyalty.
#include <cstdint>
#include <memory>
#include <string>

#include "features/base/feature_module.h"
#include "gameapi/tooltip_sources.h"
#include "world/world_features.h"

class CResTable;

namespace petgrow {
// ov_petgrow.bin: the furthest field read is the divine card at 249.
inline constexpr int kFoods = 139, kFoodCount = 6, kFoodEntry = 4;
inline constexpr int kRideLooks = 218, kKind = 230, kSeat = 231, kSpriteFlag = 232, kReplacement = 236,
                     kTransformItem = 240, kClass = 245, kDivineCard = 249;
inline constexpr int kGrowRecordMin = kDivineCard + 4;
// ov_petppoint.bin: the fruit's point cap.
inline constexpr int kPointCap = 13, kPointRecordMin = kPointCap + 4;
inline constexpr int kLoveFruit = 35680, kHolyFruit = 35681;
inline constexpr int kMultiRiderKind = 5;
// The description byte whose bits name the hunger grades a food serves.
inline constexpr int kFoodGradeByte = 65;
inline constexpr int kLifeMedicine = 3023, kManaMedicine = 3024;
inline constexpr uint32_t kPassMs = 1000, kCareMs = 10000, kNoticeMs = 180000, kLoyaltyNoticeMs = 600000;
inline constexpr int kLowLoyalty = 30, kLeastHunger = 3, kTooltipType = 175;
inline constexpr const char* kNoFood = "宠物管家提醒您: 背包中没有合适的道具自动补给宠物!";
inline constexpr const char* kLowTrust = "宠物管家提醒您: 宠物的信赖度已经低于30!";
}  // namespace petgrow

class PetGrowMgr final : public FeatureModule, public WorldFeatures, public TooltipSources {
public:
    PetGrowMgr();
    ~PetGrowMgr() override;
    static PetGrowMgr* Instance();

    const char* Name() const override { return "PetGrowMgr"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // loads the tables; binds no names

    void Load();
    const CResTable* GetGrowTable() const { return grow_.get(); }
    const CResTable* GetPointTable() const { return point_.get(); }
    const uint8_t* FindGrow(int monsterId) const;
    const uint8_t* FindPoint(int itemId) const;
    int32_t GetLovePPMaxPoints() const;
    int32_t GetHolyPPMaxPoints() const;
    static uint8_t FoodGrade(uint8_t hunger);
    bool IsMultiRiderMount(int monsterId) const;
    bool CanChangeSprite(int monsterId) const;

    // The care pass at the device tick; CarePass takes the time (tests).
    void Tick();
    void CarePass(uint32_t now);
    // "宠物管家剩余时间: %d天%d小时" of the butler's time ("" without a player).
    std::string FormatButlerTime() const;

    // WorldFeatures (pet growth).
    bool FindPetGrow(int monsterId, PetGrowLooks& out) override;
    int32_t GetPetFruitMaxPoints(bool holy) override;
    void PetButlerCare() override { Tick(); }
    // TooltipSources: the butler's time (type 175).
    bool GetTypeText(int type, int index, std::string& out) override;

private:
    void Feed(int hunger, const uint8_t* grow, int32_t petActor, uint32_t now);
    // Life or mana care: medicine below half of a positive maximum.
    void Care(int32_t cur, int32_t max, int medicine, int32_t petActor, uint32_t now, uint32_t& last,
              uint32_t& notice);

    std::unique_ptr<CResTable> grow_, point_;
    uint32_t lastFeed_ = 0, lastLife_ = 0, lastMana_ = 0, lastLoyalty_ = 0;
    uint32_t noticeFeed_ = 0, noticeLife_ = 0, noticeMana_ = 0, noticeLoyalty_ = 0;
    uint32_t lastPass_ = 0;
};
