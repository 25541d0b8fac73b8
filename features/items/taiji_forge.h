#pragma once
// Taiji equipment (positions 14-19) carries up to seven holes of one
// attribute each. One dialog identifies (opens holes), washes (rerolls the
// attributes of chosen holes) and replaces (keeps a rerolled hole): the
// equipment goes into container 49, the material into container 50; the
// module checks what it can against ov_RebArmIdentify.bin and
// ov_RebArmAttrPurify.bin and sends message 90 sub 18, whose answers come
// back as message 90 sub 18 too (shared with the Taiji points).
#include <cstdint>
#include <memory>
#include <string>

#include "features/base/feature_module.h"
#include "world/item/item_mgr.h"

class CItem;
class CResTable;
struct SlotDrop;

namespace taiji {
inline constexpr int kEquip = 49, kMaterial = 50, kEquipBag = 3, kCollectBag = 2, kWorn = 5;
inline constexpr int kRequest = 90, kSub = 18;
inline constexpr int kOpIdentify = 1, kOpWash = 2, kOpReplace = 3, kOpHoles = 8, kOpDialog = 10;
inline constexpr int kModeIdentify = 1, kModeWash = 2, kModeReplace = 3;
inline constexpr int kHoles = 7, kWashBytes = 28;
inline constexpr int kUiEvent = 280;
inline constexpr int kIdentifyRecord = 38, kIdentifyGroups = 3, kIdentifyGroupAt = 5, kIdentifyGroupSize = 11;
inline constexpr int kPurifyRecord = 112, kPurifyEntries = 16, kPurifyEntriesAt = 16, kPurifyEntrySize = 6;
// The attribute card's divisor and maximum of the stored value.
inline constexpr int kCardName = cardrec::kFirstAttrib, kCardDivisor = cardrec::kFirstDivisor, kCardMax = cardrec::kFirstMax;
inline constexpr int kBoundFlagByte = 4, kBoundFlag = 0x20;
inline constexpr int32_t kNoIdentifyItem = 24536;
inline constexpr int32_t kIdentifyMaterials[] = {4093, 4094, 36164, 36165};
inline constexpr int32_t kFixedItems[] = {24652, 33374, 33455, 33456};
}  // namespace taiji

class TaijiForge final : public FeatureModule {
public:
    TaijiForge();
    ~TaijiForge() override;
    static TaijiForge* Instance();

    const char* Name() const override { return "IdentifyWash"; }
    void Register(ScriptHost& host) override;  // binds, loads both tables, mode 1
    void OnRunEnd() override { Reset(); }

    // Message 90 sub 18 from the byte after the sub-type.
    void OnMessage(const uint8_t* body, int length);
    // The cursor drop: true when taken (done or refused).
    bool OnItemDrop(int fromContainer, int fromSlot, int toContainer);

    // Script functions.
    void SetType(int mode) { mode_ = static_cast<int8_t>(mode); }
    void ClearNewEquip(int mode);
    void JianDing(int64_t money);
    void XiLian(const int flags[taiji::kHoles], int64_t money);
    void TiHuan(int hole);
    int64_t NeedMoney(const int flags[taiji::kHoles]) const;
    int XiLianItemNumber(int hole) const;
    int IsBindItem() const;
    // -1 stands for the script's false.
    int JianDingHoleNumber() const;
    std::string HoleAttr(int hole) const;
    // A hole's row {attr, value, max}; false for a card that is missing.
    bool HoleRow(int card, int value, std::string& attr, int& shown, int& max) const;

    void Reset();
    int mode() const { return mode_; }
    bool resultReady() const { return resultReady_; }
    const uint8_t* washResult() const { return wash_; }
    int equipSlot() const { return equipSlot_; }
    int materialSlot() const { return materialSlot_; }
    bool CanUseMaterial(int container, int slot) const;
    static int HoleCount(const CItem& item);  // clamped to 0..7

private:
    void SendOp(int op, const int flags[taiji::kHoles], bool withMaterial);
    const uint8_t* IdentifyRecord(int cls) const;
    // The piece at the remembered place when it is still the one dropped in
    // (logged when another lies there); null otherwise.
    const CItem* EquipSource(int container, const char* what) const;
    int OpensWith(int32_t material) const;
    template <class F>
    void EachPurify(F f) const;

    int8_t mode_ = taiji::kModeIdentify;
    uint8_t wash_[taiji::kWashBytes] = {};
    bool resultReady_ = false;
    int equipSlot_ = -1, equipContainer_ = 1;
    // The piece dropped in: a result copies from its place only while that
    // place still holds it.
    int32_t equipId_ = 0;
    int materialSlot_ = -1, materialContainer_ = -1;
    std::unique_ptr<CResTable> purify_, identify_;
    bool dropAdded_ = false;
};
