#pragma once
// Pet wake, sprite change and arousal. Wake: message 56 offers the pets
// that can be woken for money (container 29, each offer a copy of its pet
// in container 24); the player wakes one with request 43 sub 4. Sprite: the
// selected pet's look changes with request 90 sub 17 when its growth record
// allows. Arousal: one item in container 42 is upgraded with request 43
// sub 6; the dialog shows the chances of ov_petspecial.bin.
#include <cstdint>
#include <memory>
#include <string>

#include "features/base/feature_module.h"
#include "net/world/world_message_features.h"

class CItem;
class CResTable;

namespace petwake {
inline constexpr int kWakeMessage = 56, kPetMessage = 43, kFeatureMessage = 90;
inline constexpr int kSubWake = 4, kSubArousalOpen = 5, kSubArousal = 6, kSubSprite = 17;
inline constexpr int kOfferSize = 5, kWakeListSlots = 10;
inline constexpr int kUiWakeList = 100, kUiArousal = 251, kUiArousalChances = 252;
// ov_petspecial.bin, 23-byte records walked in file order.
inline constexpr int kSpecialItem = 2, kSpecialChance = 6, kSpecialThird = 18, kSpecialUpgradable = 19,
                     kSpecialRecord = 23;
inline constexpr int kEmptySlot = 0xFE, kLockBit = 0x8000;
inline constexpr const char* kNoMoney = "您的金钱不足，无法唤醒宠物！";
inline constexpr const char* kNotUpgradable = "当前物品不可升级。";
inline constexpr const char* kNoItem = "请放入要升级的物品。";
inline constexpr const char* kBagFull = "背包已满, 请清理后再进行升级操作。";
}  // namespace petwake

// The sprite and wake unit ("PetSprite"): its four names, message 56 and
// message 43 sub 4.
class PetSprite final : public FeatureModule {
public:
    PetSprite();
    ~PetSprite() override;
    const char* Name() const override { return "PetSprite"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;

    void PetChangeSprite();
    bool CanPetSpriteBeChanged() const;
    void WakePet(int slot);
    // The offer's pet name and price; false (and "", 0) without one.
    bool GetPetItemInfo(int slot, std::string& name, int32_t& price) const;
    void ApplyWakeList(const uint8_t* body, int length);
    void ApplyPetData(const uint8_t* body, int length);
};

// The arousal unit ("PetArousal"): its two names, message 43 subs 5 and 6.
class PetArousal final : public FeatureModule {
public:
    PetArousal();
    ~PetArousal() override;
    const char* Name() const override { return "PetArousal"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;

    void SendArousalPkg();
    void ClearArousalPack();
    void OpenArousalDialog();
    void ApplyArousalSlot(const uint8_t* record, int length);
    bool IsUpgradable(const CItem& item);
    void RefreshArousalChances();
    int successChance() const { return successChance_; }
    int failChance() const { return failChance_; }

private:
    void LoadTable();
    std::unique_ptr<CResTable> special_;
    int32_t successChance_ = 0, failChance_ = 0;
};

// Message 43 subs 4..6 through the pet group of the world's message seam.
class PetModuleMessages final : public WorldMessageFeatures {
public:
    void OnPetModuleMsg(int operation, const uint8_t* body, int length) override;
};
