#pragma once
// The magic wardrobe: up to 200 slots of costumes (container 45) and two
// bars of five property slots (containers 46 and 47) whose costumes set the
// player's look by part (cap, face, clothes, wings, hair). The server owns
// the contents; this is the client's mirror, filled from the store block of
// the character record and kept by item codes 33-35 and message 90 sub 9,
// and the requests of 90 sub 9 that open the store, buy slots, upgrade the
// bar slots and move costumes.
#include <array>
#include <cstdint>
#include <memory>

#include "features/base/feature_module.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"

class CItem;
class CResTable;

namespace magicstore {
inline constexpr int kStore = 45, kBarA = 46, kBarB = 47;
inline constexpr int kSlots = 200, kBarSlots = 5;
inline constexpr int kResetCapacity = 5, kMinCapacity = 10;
inline constexpr int kItemTypeCostume = 0x10018;
inline constexpr int kCrystal = 27119;  // the wardrobe upgrade crystal
inline constexpr int kPartHairAs = 12, kPartHair = 18;
// The part type each bar slot activates.
inline constexpr int kBarPartTypes[kBarSlots] = {1, 0, 7, 9, 3};
// The store block of the character record.
inline constexpr int kCapacityAt = 0, kCountAt = 1, kItemsAt = 2, kItemSize = 34;
inline constexpr int kBarAAt = 6803, kOpenedAt = 6819, kBarBAt = 6820, kBlockSize = 6830;
inline constexpr int kRequest = 90, kSub = 9;
inline constexpr int kUiStore = 270;
inline constexpr int kListStore = 45;
// ov_avatararm.bin: {i32 item id, u8 part (1-based), i32 look at 5}, 11 bytes.
inline constexpr int kArmRecord = 11, kArmPartAt = 4, kArmLookAt = 5;
inline constexpr int kWardrobeRecord = 8, kMapingRecord = 16;
}  // namespace magicstore

class MagicStore final : public FeatureModule, public WorldFeatures, public WorldMessageFeatures {
public:
    struct BarEntry {
        int32_t part = 0, look = -1;
    };
    // Actions of request 90 sub 9.
    enum Action : int { kOpen = 0, kBuy = 1, kPutBarA = 2, kPutStore = 3, kMove = 4, kTakeBarA = 5, kPutBarB = 6,
                        kTakeBarB = 7, kUpgrade = 8 };

    MagicStore();
    ~MagicStore() override;
    static MagicStore* Instance();

    const char* Name() const override { return "MagicStore"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // Init: the names and the three tables
    void OnRunEnd() override { ReleaseTables(); }
    void LoadTables();
    void ReleaseTables();
    void Reset();

    void OnStoreInfo(const uint8_t* block, int length);
    // Message 90 sub 9 from its sub-type byte: {9, action, result, data}.
    void OnStoreMsg(const uint8_t* body, int length);

    int IsOpened() const { return opened_; }
    void SetOpened(int opened) { opened_ = opened; }
    int GetCapacity() const { return capacity_; }
    void SetCapacity(int n);
    int GetBarLevel(int i) const;
    void SetBarLevel(int i, int level);
    int GetSlotPart(int slot) const;
    void SetSlotPart(int slot, int part);
    void SetBarAItem(int i, int look);
    void SetBarBItem(int i, int look);
    void SetBarASource(int i, int slot);
    void SetBarBSource(int i, int slot);
    int GetBarASource(int i) const;
    int GetBarBSource(int i) const;
    bool IsSlotOpen(int slot) const { return slot >= 0 && slot < capacity_; }
    bool IsCapacity(int n) const { return n == capacity_; }

    // The costume part (ov_avatararm part - 1) and look of an item; -1 when
    // it is no costume, a special one or has no record.
    int GetAvatarArmPart(int itemId) const;
    int GetAvatarArmValueOf(int itemId) const;
    bool IsWardrobeItem(int itemId) override;
    // The part a wardrobe slot records for an item (hair 12 as 18).
    int SlotPartOf(int itemId) const;
    // Whether the item may leave (container 45: any; a costume active in a
    // bar stays, said to the player).
    bool CanTakeOut(const CItem* item, int container) const;
    // The same rule unsaid: the costume's look is shown by a bar slot.
    bool IsWardrobeCostumeActive(int itemId) override;
    // A bar slot shows a look (A or B).
    bool IsWardrobeBarSet(int bar) const;

    // The script functions.
    void SendOpenMsg() const;
    int GetOpenItemNumber() const;
    void BuyItemQuad() const;
    void UpgradeProperty(int slot, int need) const;
    void PutInPropertyGrid(int slot) const;

    // WorldFeatures
    int GetAvatarArmValue(int itemId) override { return GetAvatarArmValueOf(itemId); }
    int GetPropertyBarA(int slot, int what) override;
    int GetPropertyBarB(int slot, int what) override;
    int GetWardrobeCapacity() override { return capacity_; }
    int GetWardrobeSlotPart(int slot) override { return GetSlotPart(slot); }
    int GetWardrobeBarLevel(int slot) override { return GetBarLevel(slot); }
    void SendWardrobeOp(int op, int itemId, int fromSlot, int toSlot) override;
    void SetPendingWardrobePut(int fromSlot, int toSlot, int itemId) override;
    void SendPendingWardrobePut() override;
    bool GetListRow(int kind, int index, ListRow& row) override;
    // WorldMessageFeatures
    void OnMagicStoreInfo(const uint8_t* block, int length) override { OnStoreInfo(block, length); }
    void OnWardrobeSlot(int slot, int32_t itemId) override;
    void OnWardrobeBarSlot(int bar, int barSlot, int source) override;

    // MagicStore::SetPendingPut / SendPutInStore.
    void SetPendingPut(int32_t first, int32_t second, int32_t third) { pending_ = {first, second, third}; }
    void SendPutInStore();

private:
    const uint8_t* FindArm(int itemId) const;
    bool IsLookActive(int look) const;
    void FillBar(int container, std::array<BarEntry, magicstore::kBarSlots>& bar,
                 std::array<int32_t, magicstore::kBarSlots>& sources, const uint8_t* entries);

    int opened_ = 0;
    int capacity_ = magicstore::kResetCapacity;
    std::array<int32_t, magicstore::kSlots> parts_{};
    std::array<BarEntry, magicstore::kBarSlots> barA_{}, barB_{};
    std::array<int32_t, magicstore::kBarSlots> sourcesA_{}, sourcesB_{}, levels_{};
    std::array<int32_t, 3> pending_{};
    std::unique_ptr<CResTable> arm_, wardrobe_, maping_;
};
