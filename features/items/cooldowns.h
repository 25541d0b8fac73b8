#pragma once
// Item and skill cooldowns: the item-to-group table of ov_itemcool.bin and
// the running cooldowns by group. An id without a group (a skill id) is its
// own group. Free functions over the unit's state; the module object below
// answers the world's cooldown calls and reloads the table on world entry.
#include <cstdint>

#include "features/base/feature_module.h"
#include "gfx/rect.h"
#include "world/world_features.h"

struct CoolDownState {
    int32_t total = 0;    // ms
    int32_t elapsed = 0;  // ms; the entry stays until total + 500
};

inline constexpr int kCoolDownEntryMax = 400;
inline constexpr int kCoolDownFlashMs = 500;
inline constexpr int kCoolDownFrames = 36;
inline constexpr const char* kCoolDownImage = "res/effect/cooldown.gsa";

// Loads the table, forgets every running cooldown and rebuilds the groups.
void ReloadCoolDownTable();
// Copies the table's records (at most 400; more are logged once and left
// out); returns the number kept.
int LoadCoolDownTable();
bool HasCoolDownGroup(int id);
int32_t GetCoolDownGroup(int id);
int32_t GetCoolDownTime(int id, int32_t defaultMs);
void StartCoolDown(int id);
void SetCoolDownRemaining(int id, int32_t remainingMs);
bool IsCoolingDown(int id);
void TickCoolDowns(int32_t ms);
// Draws the clock (or the flash after the end) centred in the rectangle;
// false when the id's group has no running entry.
bool DrawCoolDownMask(int id, const Rect& rect);
void ClearCoolDowns();
void StopCoolDown(int id);
// The running entry of the id's group (null: none).
const CoolDownState* FindCoolDown(int id);
// The clock frame of a running entry (0..35).
int CoolDownFrame(const CoolDownState& state);

class ItemCoolDowns final : public FeatureModule, public WorldFeatures {
public:
    const char* Name() const override { return "ItemCoolDowns"; }
    void Install(FeatureModules& hub) override;
    void Tick(uint32_t ms) override;
    void OnEnterWorld() override;

    bool IsCoolingDown(int id) override;
    void SetCoolDownRemaining(int id, int ms) override;
    bool HasCoolDownGroup(int id) override;
    void StartCoolDown(int id) override;
    void StopCoolDown(int id) override;
    bool ClearCoolCommand() override;
    void DrawCoolDownMask(int id, const Rect& rect) override;
};
