#pragma once
// The gem replenish dialog: an equipment with holes is placed (container 20
// slot 0), gems go onto its empty holes (container 21 slots 0-2) and the
// server sets them in; with the hammer cursor an inlaid gem is knocked out
// (beat-away) and its effect plays. Two busy flags stop double requests and
// come back after 5000 ms of frames even when the server does not answer.
#include <cstdint>
#include <string>

#include "features/base/feature_module.h"
#include "gameapi/tooltip_sources.h"
#include "gameapi/widget_hooks.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"

class CItem;

namespace replenish {
inline constexpr int kEquip = 20, kGems = 21, kHoles = 3;
inline constexpr int kQuery = 20;
inline constexpr int kService = 7;
inline constexpr int kResultReplenish = 6, kResultBeatAway = 7;
inline constexpr int kSubReplenish = 11, kSubBeatAway = 12;
inline constexpr int kBusyMs = 5000;
inline constexpr int kUiOpen = 117, kUiState = 118, kUiBeaten = 119;
inline constexpr int kTooltipKind = 142;
// The beat-away result's equipment record in the message body.
inline constexpr int kRecordSocketCount = 19, kRecordSockets = 21;
enum Hole : int { kEmpty = 0, kInlaid = 1, kNewGem = 2 };
}  // namespace replenish

// The gem's kind (byte 5 of its card record); -1 without one.
int GemKindOf(int32_t gemId);
// Whether the gem may sit in an equipment: a gem whose description names
// the slots it fits (a bit per equipment class) fits only those.
bool GemFitsEquipment(int32_t gemId, const CItem& equipment);

class GemReplenish final : public FeatureModule,
                           public WorldFeatures,
                           public WorldMessageFeatures,
                           public CursorModes,
                           public TooltipSources {
public:
    struct Shown {
        int hasEquip = 0, canReplenish = 0, canBeatAway = 0;
        std::string name;
        int fee = 0, holes = 0;
    };

    GemReplenish();
    ~GemReplenish() override;

    const char* Name() const override { return "Replenish"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;
    void Tick(uint32_t ms) override { TickReplenish(static_cast<int>(ms)); }
    void OnLeftButton(bool down) override {
        if (down) StartBeatAwayPress();
        else EndBeatAwayPress();
    }

    // Script functions.
    void ReplenishItem(bool flag);
    void BeatAwayItem(int hole);
    void EndPlayBeatAwayEffect();
    void ToggleBeatAway(bool on) { hammer_ = on; }
    void ClearReplenishEquiptment();

    void OpenReplenishDlg();
    void UpdateReplenishDlg(bool force);
    void RefreshReplenishDlg();
    void OnReplenishResult();
    void OnBeatAwayResult(const uint8_t* body, int length);
    void TickReplenish(int ms);
    bool CanPlaceReplenishItem(const CItem& item, int container, int slot);
    bool CanPutGemInHole(int hole);
    bool IsHoleOpenForGem(int hole) const;
    bool IsBeatAwayCursorOn() const;
    void StartBeatAwayPress() { pressMs_ = replenish::kBusyMs; }
    void EndBeatAwayPress() { pressMs_ = 0; }
    bool IsBeatAwayPressed() const { return pressMs_ > 0; }
    std::string GetReplenishTooltip() const;
    void ResetReplenishDisplay();
    void ClearReplenishSlots();
    void SendReplenish();
    void SendBeatAway(int hole);
    void CancelReplenishService();

    int hole(int h) const { return h >= 0 && h < replenish::kHoles ? holes_[h] : 0; }
    int holeCount() const { return holeCount_; }
    bool beatAwayAllowed() const { return beatAllowed_; }
    bool ready() const { return ready_; }
    const Shown& shown() const { return shown_; }

    // WorldFeatures
    bool AllowsMove(MoveCheck check, int container, int slot, const CItem& item) override;
    bool IsReplenishGemSlotOpen(int slot) override { return IsHoleOpenForGem(slot); }
    // WorldMessageFeatures
    void RefreshItemDialogs() override { UpdateReplenishDlg(false); }
    bool OpenServiceDialog(int kind) override;
    void OnServiceResult(int operation, const uint8_t* body, int length) override;
    // CursorModes
    bool BeatAway(bool& picked) override;
    // TooltipSources
    bool GetTypeText(int type, int index, std::string& out) override;

private:
    bool Open() const;
    void RaiseState(const Shown& s);

    int holes_[replenish::kHoles] = {};
    int holeCount_ = 0;
    bool beatAllowed_ = true, ready_ = true, hammer_ = false;
    int pressMs_ = 0, replenishMs_ = 0, beatMs_ = 0;
    int fee_ = 0;
    Shown shown_;
};
