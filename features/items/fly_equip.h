#pragma once
// The flying equipment: at an NPC a piece of equipment (container 30 slot 0)
// becomes one of up to three flying versions (offered in container 31, the
// chosen one shown in container 30 slot 1). The offers come from
// ov_armfly.bin by the player's profession; the change is request 30 sub 13.
#include <cstdint>
#include <string>
#include <vector>

#include "features/base/feature_module.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"

class CItem;

namespace flyequip {
inline constexpr int kDialog = 30, kOffers = 31;
inline constexpr int kSource = 0, kChosen = 1, kOfferCount = 3;
inline constexpr int kQuery = 22;
inline constexpr int kService = 8, kResult = 8;
inline constexpr int kUiOpen = 120, kUiSlots = 121;
inline constexpr int kSubFly = 13, kChoiceAt = 62;
inline constexpr int kRecordSize = 23;
inline constexpr int kFlownBit = 0x20, kStateByte = 3, kFirstMinByte = 9, kSecondMinByte = 14;
inline constexpr int kInfoBody = 4 + 180;
}  // namespace flyequip

// One record of ov_armfly.bin, its key rebuilt from the item and profession.
struct FlyRecord {
    int32_t key = 0, itemId = 0;
    int profession = 0;
    int32_t results[flyequip::kOfferCount] = {};
    int firstMin = 0, secondMin = 0;
    static int32_t KeyOf(int32_t itemId, int profession) { return itemId | (profession << 16); }
};

class FlyEquip final : public FeatureModule, public WorldFeatures, public WorldMessageFeatures {
public:
    FlyEquip();
    ~FlyEquip() override;

    const char* Name() const override { return "FlyEquip"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // RegisterFlyEquipFuncs: the names and the table
    void OnRunEnd() override { ReleaseFlyEquipTable(); }

    // Reads the table's records (23 bytes each), refuses those whose key
    // cannot hold the item id, and sorts them by key.
    void LoadTable(const uint8_t* records, int length);
    bool LoadTableFile();
    void ReleaseFlyEquipTable() { table_.clear(), loaded_ = false; }
    const FlyRecord* Find(int32_t key) const;
    int RecordCount() const { return static_cast<int>(table_.size()); }

    void ClearFlyEquip();
    void SendFlyEquip();  // FlyEquip
    void SelectFlyEquip(int index);
    void CancelFlyEquip();
    void OpenFlyEquipDlg();
    void CloseFlyEquipDlg();
    void UpdateFlyEquipDlg(bool force);
    void OnFlyEquipItemInfo(const uint8_t* body, int length);
    bool CanPutFlyEquip(const CItem& item, int container) const;
    int selection() const { return selection_; }
    int32_t sourceId() const { return sourceId_; }

    // WorldFeatures
    bool AllowsMove(MoveCheck check, int container, int slot, const CItem& item) override;
    // WorldMessageFeatures
    bool OpenServiceDialog(int kind) override;
    void OnServiceResult(int operation, const uint8_t* body, int length) override;

private:
    void EmptyResults();
    std::vector<FlyRecord> table_;
    bool loaded_ = false;
    int32_t sourceId_ = 0;
    int selection_ = -1;
};
