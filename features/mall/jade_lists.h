#pragma once
// The jade consignment market's data: the market and the player's own
// consignments as item views (containers 18 and 19) and as two plain lists,
// filled whole from the server's message 36 answers. The market panels read
// them through the jade sources and the consignment price.
#include <cstdint>
#include <vector>

#include "features/base/feature_module.h"
#include "gameapi/exchange/jade.h"
#include "net/world/world_message_features.h"

namespace mall {

inline constexpr int kJadeMarketContainer = 18, kMyJadeContainer = 19;
inline constexpr int kJadeKinds = 20;
inline constexpr int32_t kJadePriceFactor = 20000;

struct JadeKind {
    int32_t itemId, value;
};
// The built-in jade kinds: five used, the rest empty.
const JadeKind* JadeKindTable();

// The item id of a jade value (-1 when no pair holds it; 0 matches the empty pairs).
int32_t FindJadeItemByValue(int32_t value);

class JadeLists final : public FeatureModule, public WorldMessageFeatures, public JadeSources {
public:
    // Where a consignment keeps the values the panels do not show.
    static constexpr int kFurtherValueAt = 0;

    JadeLists();
    ~JadeLists() override;

    const char* Name() const override { return "JadeLists"; }
    void Install(FeatureModules& hub) override;

    // Message 36's lists (the handler passes the bytes after the sub-type,
    // after the status for sub 5).
    void OnConsignList(int operation, const uint8_t* body, int length) override;

    // Filled and total slots of the view, as CountUsed gives them.
    int64_t FillJadeMarketItems(const uint8_t* block, int length);
    int64_t FillMyJadeItems(const uint8_t* block, int length);
    void RemoveMyJadeItem(int32_t status, int32_t seqno);
    void FillBowlderMarketList(const uint8_t* block, int length);
    void FillMyBowlderList(const uint8_t* block, int length);

    // JadeSources: the market page's lists.
    const std::vector<JadeMarketEntry>& GetBowlderMarketList() override { return market_; }
    const std::vector<MyJadeEntry>& GetMyBowlderList() override { return mine_; }
    // The system mails the mail module holds (an exchange waits while there
    // are too many).
    int CountFlaggedMails() override;

private:
    std::vector<JadeMarketEntry> market_;
    std::vector<MyJadeEntry> mine_;
};

}  // namespace mall
