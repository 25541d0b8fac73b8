#pragma once
// Taiji points: from level 30 the character earns Taiji levels, each giving
// points that the player spends on six attributes in the Taiji window. The
// client keeps a pending amount per attribute (moved from the free pool by
// the player, or spread by profession), the server applies them on confirm
// (message 90 sub 18 op 7) and sends the state (op 12); the same message
// then goes to the Taiji forge.
#include <cstdint>
#include <memory>

#include "features/base/feature_module.h"

class CResTable;

namespace taijipoints {
inline constexpr int kSlots = 6;
// Pending slots in order, and TaijiState's order of the same attributes.
inline constexpr int kSlotAttribs[kSlots] = {1, 7, 9, 5, 3, 61};
inline constexpr int kStateAttribs[kSlots] = {1, 3, 5, 7, 9, 61};
inline constexpr int kOpConfirm = 7, kOpInfuse = 11, kOpQuery = 12;
inline constexpr int kUiState = 278, kUiConfirmed = 279;
inline constexpr int kAttribExp = 132, kAttribLevel = 133, kAttribCharLevel = 42;
inline constexpr int kLevelMax = 60, kOpenLevel = 30;
inline constexpr int kLevelRecord = 10, kLevelExpAt = 6;
inline constexpr int kProfessions = 10;
struct SpreadRow {
    int attribs[3];  // -1: none
    int weights[3];
};
inline constexpr SpreadRow kSpread[kProfessions] = {
    {{1, 5, -1}, {2, 2, 0}}, {{7, 5, -1}, {2, 2, 0}}, {{9, 5, -1}, {2, 2, 0}},  {{5, 61, -1}, {2, 2, 0}},
    {{3, 61, -1}, {2, 2, 0}}, {{1, 5, -1}, {1, 3, 0}}, {{1, 7, 5}, {1, 1, 2}},   {{7, 9, -1}, {2, 2, 0}},
    {{5, 3, 61}, {1, 1, 2}},  {{3, 61, -1}, {2, 2, 0}},
};
}  // namespace taijipoints

class TaijiPoints final : public FeatureModule {
public:
    TaijiPoints();
    ~TaijiPoints() override;

    const char* Name() const override { return "TaijiPoints"; }
    void Install(FeatureModules& hub) override;  // message 90 sub 18 (points, then the forge)
    void Register(ScriptHost& host) override;    // binds, loads ov_taijilevel.bin, clears

    // Message 90 sub 18 from the byte after the sub-type.
    void OnMessage(const uint8_t* body, int length);

    int GetPoint(int slot) const;  // 0 outside 0..5
    int freePoints() const { return free_; }
    int freeTimes() const { return freeTimes_; }
    int paidTimes() const { return paidTimes_; }
    int pending(int slot) const { return slot >= 0 && slot < taijipoints::kSlots ? pending_[slot] : 0; }
    int NeedExp() const;
    void RestorePoints();
    void AssignPoints();
    void ConfirmPoints();
    void DecPoint(int slot);
    void IncPoint(int slot);
    void Clear();

private:
    void StoreState(const uint8_t* state);

    std::unique_ptr<CResTable> levels_;
    int free_ = 0, freeTimes_ = 0, paidTimes_ = 0, received_ = 0;
    int state_[1 + taijipoints::kSlots] = {};  // free points, then attributes 1, 3, 5, 7, 9, 61
    int pending_[taijipoints::kSlots] = {};
};
