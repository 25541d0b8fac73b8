#pragma once
// Suits and equip checks: the suit lines of an equipment tooltip (pieces,
// which are worn, the suit attributes reached), the quality colour code,
// the requirements before the player wears an item (with the bind-on-equip
// question, box 111). Where a bound piece may go is the drop rules'
// CanMoveBoundItem.
#include <cstdint>
#include <memory>
#include <string>

#include "features/base/feature_module.h"
#include "gameapi/tooltip_sources.h"
#include "world/world_features.h"

class CItem;
class CResTable;
struct BoxContext;

namespace suit {
inline constexpr int kNameAt = 4, kNameBytes = 32;
inline constexpr int kPiecesAt = 36, kPieceCount = 24;
inline constexpr int kAttribsAt = 132, kAttribCount = 12, kAttribSize = 5;
inline constexpr int kRecordSize = kAttribsAt + kAttribCount * kAttribSize;
inline constexpr int kSpringCard = 13956;
inline constexpr int kOwnEquip = 5, kViewedEquip = 6, kContainerLimit = 59;
inline constexpr int kBindBoxCode = 111;
}  // namespace suit

// Description fields the suit lines and equip checks read.
namespace suitdesc {
inline constexpr int kSuitId = 68;        // int32
inline constexpr int kBindOnEquip = 76;   // byte
inline constexpr int kProfessions = 604;  // 11 flags
inline constexpr int kProfessionCount = 11;
inline constexpr int kGender = 616;       // 0 any, 1, 2
}  // namespace suitdesc

// The suit table (ov_excesuit.bin) is loaded by the module; a missing or
// short one gives no suit lines.
const uint8_t* FindSuitRecord(int32_t suitId);

// The suit lines of an item shown from a container kind (5 own equipment,
// 6 a viewed player's, anything else the item alone); viewedGender is the
// viewed player's gender value (-1: unknown, the own player's is used).
std::string BuildSuitTooltip(int container, const CItem& item, int viewedGender = -1);
std::string GetItemQualityColorText(const CItem& item);
// 1 when the item in bag 3's slot may not be worn now (its refusal shown, or
// the bind question asked), 0 when it may.
int CheckEquipRequirements(int slot, int value);
// The gender code an item's gender byte is compared with in the tooltip
// (value 1 gives 1, anything else 2).
int SuitGenderCode(int genderValue);

class SuitTips final : public FeatureModule, public WorldFeatures, public TooltipSources {
public:
    SuitTips();
    ~SuitTips() override;
    const char* Name() const override { return "Tooltips"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // loads the suit table
    void LoadTable();
    const CResTable* table() const { return table_.get(); }

    void BuildSuitTooltip(const CItem& item, std::string& out) override;
    // The item slots' check before a work tool is worn (false: refused).
    bool CheckEquipRequirements(int slot, int position) override { return ::CheckEquipRequirements(slot, position) == 0; }

private:
    std::unique_ptr<CResTable> table_;
};
