#pragma once
// Time-limited items: items and fashion that expire some days after their
// first use. Once a second the bag and the fashion slots are checked against
// the server clock: an item 30 seconds from its end is announced once, an
// ended one is reported to the server every 5 seconds until it is gone. The
// module also confirms the wear of a time-limited fashion, switches the
// fashion display and shows the list another player's server sends (57).
#include <cstdint>
#include <string>

#include "features/base/feature_module.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"

class CResTable;

namespace mall {

inline constexpr int kBagContainer = 1, kFashionContainer = 56, kTimedListContainer = 57;
inline constexpr int kTimedSlots = 7;

class TimeLimitMgr final : public FeatureModule, public WorldFeatures, public WorldMessageFeatures {
public:
    static constexpr int kFlagAt = 214, kAppearanceAt = 215, kLifetimeAt = 219, kRecordBytes = 221;
    static constexpr int kFirstUseAt = 26;
    static constexpr int kCheckMs = 1000, kExpiredQuietMs = 5000, kWarnQuietMs = 3000;

    TimeLimitMgr();
    ~TimeLimitMgr() override;

    const char* Name() const override { return "TimeLimited"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // RegisterTimeLimitFuncs
    void TickWorld(uint32_t ms) override;
    // The fashion flag is the character's: another character starts without it.
    void OnCharacterChosen() override { fashionShow_ = 0; }

    // WorldMessageFeatures: the character's first map entry. The fashion
    // rule of the entry's map id follows on the next world tick: the entry
    // resets the modules before it enters the map, when the map word still
    // names the map the player came from.
    void ResetTimedItems() override;
    bool FindItemAppearance(int itemId, int32_t& appearance) override;
    // WorldFeatures: a fashion dropped on a time-limited slot.
    bool CanWearTimeLimited(int itemId, int targetSlot) override;
    void RememberTimeLimitedWear(int fromSlot, int toSlot) override { SetPendingWear(fromSlot, toSlot); }

    void UpdateTimeLimit(uint32_t elapsed);
    void ResetTimeLimit();
    void ApplyFashionRule(int32_t id);
    void OnTimeLimitMessage(const uint8_t* body, int length);  // 90 sub 24, from the op byte
    void SetPendingWear(int slot, int value) {
        pendingSlot_ = slot;
        pendingValue_ = value;
    }
    void ConfirmWear();
    int GetFashionShowFlag() const { return fashionShow_; }
    void SetFashionShowFlag(int flag);
    // Asks for another player's list and makes that player the viewed one.
    void ShowTimelimitedOther(const char* name);

    // The item's ov_item.bin record, null without one or without the table.
    const uint8_t* ItemRecord(int itemId) const;
    int32_t GetItemAppearance(int itemId) const;
    // The item's end in server seconds (0: not time-limited).
    int64_t ExpiryOf(int itemId, int32_t firstUse) const;
    int32_t quietMs() const { return quietMs_; }

private:
    uint32_t accumulated_ = 0;
    int32_t quietMs_ = 0;
    int pendingSlot_ = 0, pendingValue_ = 0;
    int fashionShow_ = 0;
    bool ruleDue_ = false;
};

}  // namespace mall
