#pragma once
// The holy-war vote: before the family war tournament the server lists the
// candidate families (message 90 sub-type 1), the client shows them in a
// random order, or ranked by votes once the vote is decided, and the player
// spends vote items (12119 or 12120) on a family; each vote's result comes
// back as sub-type 0 and is told as a notice.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "features/base/feature_module.h"
#include "net/world/world_message_features.h"

struct VoteFamily {
    std::string name;
    int32_t first = 0, second = 0;
    int32_t votes = 0;
};

// The vote's script names in binding order.
int WarVoteScriptNameCount();
const char* WarVoteScriptName(int i);

class WarVote final : public FeatureModule, public WorldMessageFeatures {
public:
    static constexpr int kSlots = 25, kSlotSize = 28, kModeAt = 702, kStartVotes = 120;
    static constexpr int kItems[2] = {12119, 12120};
    static constexpr int kVoteAction = 30;

    WarVote();
    ~WarVote() override;

    const char* Name() const override { return "FamilyVote"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // RegisterVoteFuncs

    // Message 90 sub-types 0 and 1: the body after the sub-type byte.
    void OnFamilyVote(int sub, const uint8_t* body, int length) override;

    const std::vector<VoteFamily>& list() const { return list_; }
    int32_t votesLeft() const { return votesLeft_; }
    int32_t mode() const { return mode_; }
    // The most votes the player may cast now: votes left, capped by the
    // larger count of the two vote items.
    int VoteChoices() const;
    // (1 when no votes are left else 0, the cap) when refused; (2, 0) when
    // the vote went out or the index named nobody.
    std::pair<int, int> Vote(int kind, int index, int count);

private:
    static int ItemCount(int id);
    std::vector<VoteFamily> list_;
    int32_t votesLeft_ = kStartVotes;
    int32_t mode_ = 0;
};
