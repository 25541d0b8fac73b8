#pragma once
// The equipment upgrade: an equipment (container 11 slot 0) becomes the item
// its description names (previewed in slot 1 with the details the server
// sends for it) with three seven-star stones (container 17; some equipment
// takes its own special stones) and a fee. The success rate is the sum of
// the stones' rates of ov_armupd.bin.
#include <cstdint>
#include <memory>
#include <string>

#include "features/base/feature_module.h"
#include "gameapi/tooltip_sources.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"

class CItem;
class CResTable;

namespace upgrade {
inline constexpr int kEquip = 11, kStones = 17, kStoneCount = 3;
inline constexpr int kQuery = 19;
inline constexpr int kService = 6, kResult = 5;
inline constexpr int kSubUpgrade = 10;
inline constexpr int kFee = 50000;
inline constexpr int kRefuseMs = 10000;
inline constexpr int kUiOpen = 112, kUiState = 113;
inline constexpr int kTooltipConfirm = 141, kTooltipEquip = 11, kTooltipStones = 17;
inline constexpr int kResultIdAt = 649;
inline constexpr int kSevenStar = 0x10016;
inline constexpr int kRateRecord = 8;
inline constexpr int kSpecialStonesAt = 5, kSpecialStoneSize = 9, kSpecialRecord = kSpecialStonesAt + 3 * kSpecialStoneSize;
inline constexpr int kInfoBody = 4 + 180;
}  // namespace upgrade

class EquipUpgrade final : public FeatureModule,
                           public WorldFeatures,
                           public WorldMessageFeatures,
                           public TooltipSources {
public:
    EquipUpgrade();
    ~EquipUpgrade() override;

    const char* Name() const override { return "Evolve"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // also loads the two tables
    void OnRunEnd() override { ReleaseUpgrade(); }
    void LoadTables();

    void ClearEvolveEquiptment();
    void EvolveEquiptment();
    void OpenUpgradeDlg();
    void RefreshEquipUpgradeDlg(bool force);
    void SendEvolveEquip();
    void CancelEquipOperation();
    void OnUpgradeResult();
    // Message 60: {int32 item id, 180 attribute bytes}.
    void OnUpgradeItemInfo(const uint8_t* body, int length);
    std::string GetUpgradeTooltip(int kind, int slot) const;
    bool CheckUpgradeMaterial(const CItem& item, int container, int slot, bool onePiece, bool asStone) const;
    bool IsSevenStarStone(int32_t itemId) const;
    // The rate of the placed stones in hundredths of a percent.
    int StoneRate() const;
    // The special-stone record of an equipment (null: it takes seven-star stones).
    const uint8_t* SpecialRecord(int32_t equipId) const;
    void ReleaseUpgrade();

    // WorldFeatures
    bool AllowsMove(MoveCheck check, int container, int slot, const CItem& item) override;
    // WorldMessageFeatures
    void RefreshItemDialogs() override { RefreshEquipUpgradeDlg(false); }
    bool OpenServiceDialog(int kind) override;
    void OnServiceResult(int operation, const uint8_t* body, int length) override;
    // TooltipSources
    bool GetTypeText(int type, int index, std::string& out) override;

private:
    std::unique_ptr<CResTable> rates_, special_;
    uint32_t lastTick_ = 0;
    bool sent_ = false;  // a request went out (its tick may be 0)
};
