#pragma once
// Equipment repair at a shop: when a shop opens the client asks for two price
// lists of the player's damaged equipment (message 25 kinds 4 and 5); the
// player picks one item with the repair cursor or repairs everything, sees
// the cost, confirms through the UI script and the repair request goes out.
#include <cstdint>
#include <string>
#include <vector>

#include "features/base/feature_module.h"
#include "gameapi/widget_hooks.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"

namespace repair {
inline constexpr int kRequestShop = 25;
inline constexpr int kListFirst = 4, kListSecond = 5, kListOther = 8;
inline constexpr int kSubRepairFirst = 6, kSubRepairSecond = 7;
inline constexpr int kEntriesAt = 6, kEntrySize = 81, kEntryMax = 128;  // the price lists of the shop message
inline constexpr int kListBody = 10376, kTaxRateAt = kListBody - 2;
inline constexpr int kRequestEntrySize = 10;
inline constexpr int kCodeOffset = 64;
inline constexpr int kUiConfirm = 91;
inline constexpr uint32_t kEventCheckCost = 1340, kEventCursor = 1239, kEventCursorKind = 1240;
inline constexpr int kEquipBag = 3, kWorn = 5;
enum Mode : int { kNone = -1, kPickFirst = 0, kPickSecond = 1, kAll = 2 };
}  // namespace repair

struct RepairEntry {
    uint8_t code = 0, slot = 0;
    int32_t itemId = 0, quantity = 0, cost = 0;
};

// The repair cost as the money line shows it ("1金币234银币567铜币").
std::string FormatRepairCost(int64_t cost);

class EquipRepair final : public FeatureModule, public WorldFeatures, public WorldMessageFeatures, public CursorModes {
public:
    EquipRepair();
    ~EquipRepair() override;

    const char* Name() const override { return "Repair"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;
    bool OnRightPress() override;
    void OnEnterWorld() override { ResetRepairMode(); }
    void OnLeaveWorld() override { ResetRepairMode(); }
    void OnReturnToLogin() override { ResetRepairMode(); }

    // Script: RepairItem (mode), EndRepair.
    void RepairItem(int mode);
    void RequestRepairLists();
    // Message 25 kinds 4, 5 and 8.
    void StoreRepairList(const uint8_t* body, int length);
    bool IsRepairPickMode() const { return mode_ == repair::kPickFirst || mode_ == repair::kPickSecond; }
    bool PickRepairItem(int container, int slot);
    int64_t GetRepairCost(int container, int slot) const;
    void SendRepair();

    int mode() const { return mode_; }
    int pending() const { return pending_; }
    const std::vector<RepairEntry>& list(int which) const { return which == 0 ? first_ : second_; }

    // CursorModes
    bool RepairPick() override { return IsRepairPickMode(); }
    void ResetRepairMode() override { mode_ = repair::kNone; }
    void ShowRepairPrompt() override;
    // WorldFeatures
    bool RepairPickSlot(int container, int slot) override { return PickRepairItem(container, slot); }
    // WorldMessageFeatures
    void OnShopExtraList(const uint8_t* body, int length) override { StoreRepairList(body, length); }
    void OnShopOpened() override { RequestRepairLists(); }

private:
    const RepairEntry* FindEntry(const std::vector<RepairEntry>& list, int container, int slot) const;

    int mode_ = repair::kNone;
    int pending_ = 0;
    std::vector<RepairEntry> first_, second_;
    int pickedContainer_ = 0, pickedSlot_ = 0;
};
