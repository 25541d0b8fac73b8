#pragma once
// The refine furnace: the equipment to keep (container 10 slot 0) and an
// equipment whose random attributes it takes (slot 1, consumed) are refined
// with one five-colour soil and a fee; the server's up to three attribute
// gains appear one by one in the furnace animation of the result panel.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "features/base/feature_module.h"
#include "gameapi/tooltip_sources.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"

class CItem;
class Effect;
class IDisplay;

namespace refine {
inline constexpr int kSlots = 10;
inline constexpr int kQueryOpen = 17, kQueryResult = 18;
inline constexpr int kService = 5, kResult = 4;
inline constexpr int kSubRefine = 8;
inline constexpr int kSoilContainer = 1, kSoilItem = 14492, kSoilNeeded = 1;
inline constexpr int kFee = 50000;
inline constexpr int kLineMs = 1500, kLineGapMs = 1000, kStartMs = 2000;
inline constexpr int kFadeMs = kLineMs + kLineGapMs;  // 2500: a line's fade and its step
inline constexpr int kLinesMax = 3;
inline constexpr int kUiOpen = 109, kUiState = 110, kUiResult = 111;
inline constexpr int kTooltipConfirm = 140, kTooltipSlots = 10;
inline constexpr int kDrawFurnace = 26, kDrawItem = 27, kDrawLines = 28, kDrawSoil = 25;
inline constexpr int kNotRefinable = 655;
// Message 30 sub 4: the result flag, the refined item and its record.
inline constexpr int kHasResultAt = 4, kItemIdAt = 7, kRecordAt = 9;
inline constexpr uint32_t kLineColour = 0xFFEA35FFu;
}  // namespace refine

class RefineFurnace final : public FeatureModule,
                            public WorldFeatures,
                            public WorldMessageFeatures,
                            public TooltipSources {
public:
    RefineFurnace();
    ~RefineFurnace() override;

    const char* Name() const override { return "Refine"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;
    void Tick(uint32_t ms) override { TickRefineEffects(static_cast<int>(ms)); }
    void OnRunEnd() override { ReleaseRefine(); }

    void ClearRefineEquiptment();
    int QueryRefineFatherSlot() const;
    void OpenRefineDlg();
    void UpdateRefineEquipDlg(bool force);
    void SendRefine();
    void CancelRefineService();
    void OnRefineClosed();
    // Message 30 sub 4's result record (count, then {type, int16 value}).
    void OnRefineResult(int32_t itemId, const uint8_t* record, int length);
    std::string GetRefineTooltip(int kind, bool materialSlot) const;
    bool CanPlaceRefineItem(const CItem& item, int container, int slot) const;
    void DrawRefineSoil(int x, int y, int width, int height);
    // The result panel's pictures at the frame clock's now on a display.
    void DrawRefineResult(int kind, int x, int y, int width, int height, IDisplay* display, uint32_t now);
    void TickRefineEffects(int ms);
    void ReleaseRefine();

    const std::vector<std::string>& lines() const { return lines_; }
    int shownLine() const { return shownLine_; }
    bool pending() const { return pending_; }

    // WorldFeatures
    bool AllowsMove(MoveCheck check, int container, int slot, const CItem& item) override;
    void DrawFeatureWidget(int kind, const Rect& rect, uint32_t colour) override;
    // WorldMessageFeatures
    void RefreshItemDialogs() override { UpdateRefineEquipDlg(false); }
    bool OpenServiceDialog(int kind) override;
    void OnServiceResult(int operation, const uint8_t* body, int length) override;
    // TooltipSources
    bool GetTypeText(int type, int index, std::string& out) override;

private:
    Effect* EffectAt(int i);

    std::vector<std::string> lines_;
    uint32_t start_ = 0;
    int shownLine_ = -1;
    int32_t itemId_ = 0;
    std::string name_;
    bool pending_ = false;
    Effect* effects_[3] = {};
    std::unique_ptr<CItem> soil_;
};
