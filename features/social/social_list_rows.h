#pragma once
// The rows of the buddy, messenger, mail and master lists as the owner-drawn
// lists draw them: each row's texts, numbers and flags, read from the
// modules that keep the lists.
#include "features/base/feature_module.h"
#include "world/world_features.h"

class SocialListRows final : public FeatureModule, public WorldFeatures {
public:
    // What the flags of a row say (the list drawing reads the same bits).
    static constexpr uint32_t kOnline = 1u << 0, kMaster = 1u << 1, kSecond = 1u << 2, kRejected = 1u << 3;
    static constexpr uint32_t kBuddy = 1u << 4, kAttachment = 1u << 5, kMoney = 1u << 6;
    // Messenger rows from this index on name a contact by number.
    static constexpr int kFirstContactRow = 1024;

    const char* Name() const override { return "SocialListRows"; }
    void Install(FeatureModules& hub) override;
    bool GetListRow(int kind, int index, ListRow& row) override;
};
