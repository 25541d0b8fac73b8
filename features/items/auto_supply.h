#pragma once
// Auto-supply: once a second, drinks the first chosen HP and SP potion whose
// threshold the player's percentage has reached. The candidates come from
// ov_supply.bin by level; the choices live in the role's settings, which
// the settings dialog writes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "features/base/feature_module.h"
#include "net/world/world_message_features.h"

class CResTable;
struct RoleRecord;

struct SupplyCandidate {
    int32_t itemId = 0;
    std::string name;
};
struct SupplyEntry {
    int32_t itemId = 0;   // 0: none chosen
    int32_t percent = 0;
};

// The nine role settings, in the role record's order.
namespace autosupply {
inline constexpr int kEnabled = 332;
inline constexpr int kHpItem1 = 336, kHpPercent1 = 340, kHpItem2 = 344, kHpPercent2 = 348;
inline constexpr int kSpItem1 = 352, kSpPercent1 = 356, kSpItem2 = 360, kSpPercent2 = 364;
inline constexpr int kRecordSize = 44;  // {id, kind, name[32], min level, 3 bytes}
inline constexpr uint32_t kCheckMs = 1000;
inline constexpr uint32_t kNoticeMs = 10000;
}  // namespace autosupply

class AutoItemMgr final : public FeatureModule, public WorldMessageFeatures {
public:
    AutoItemMgr();
    ~AutoItemMgr() override;

    const char* Name() const override { return "AutoItemMgr"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // the names, then ov_supply.bin
    void TickWorld(uint32_t ms) override;

    // Map entry: candidates for the player's level, thresholds 40, 30, 20.
    void LoadEntryModule(EntryModule module, const uint8_t* body, int length) override;
    void ReloadForPlayer();
    // Rebuilds the candidates for a level and corrects the role's stored
    // choices in place (nothing without a role record).
    void Reload(int level, bool resetThresholds);
    // The once-a-second check (the tick is the device's).
    void Update(uint32_t now);
    void LoadTable();

    int GetHpCandidateCount() const { return static_cast<int>(hp_.size()); }
    int GetSpCandidateCount() const { return static_cast<int>(sp_.size()); }
    const SupplyCandidate* GetHpCandidate(int index) const;
    const SupplyCandidate* GetSpCandidate(int index) const;
    // The rows of GetAutoItemListItem for a kind (current: the chosen value's text).
    std::vector<std::string> ListRows(int kind, const char* current) const;

private:
    // One pass over a list; true when it ended the pass (used or blocked).
    void Pass(const std::vector<SupplyEntry>& entries, int64_t value, int64_t max, uint32_t now, uint32_t& noticeTick);

    std::vector<int32_t> thresholds_{40, 30, 20};
    std::vector<SupplyCandidate> hp_, sp_;
    std::vector<SupplyEntry> hpEntries_, spEntries_;
    uint32_t lastCheck_ = 0, lastHpNotice_ = 0, lastSpNotice_ = 0;
    std::unique_ptr<CResTable> table_;
};

// HP × 100 / max in 64 bits; 0 when max is not above 0.
int64_t SupplyPercent(int64_t value, int64_t max);
