#pragma once
// Fight teams for the PK tournament (message 1112): the player's own team
// and its state, the tournament list as received and a sorted working list
// that a search narrows, the member details of a listed team and the final
// bracket. Invitations and applications wait in the general queue (1453,
// 1454) until the player answers them.
#include <cstdint>
#include <string>
#include <vector>

#include "features/base/feature_module.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"

class FightTeamMgr final : public FeatureModule, public WorldFeatures, public WorldMessageFeatures {
public:
    static constexpr int kMessage = 1112;
    static constexpr int kOwnTeamSize = 264, kMaxMembers = 5, kMemberSize = 42, kMembersAt = 33;
    static constexpr int kRowSize = 61, kMaxRows = 1000, kListSize = 2 + kRowSize * kMaxRows;
    static constexpr int kDetailSize = 232, kFinalSize = 1020, kMatches = 15, kMatchSize = 68;
    static constexpr int kNameBytes = 32;
    // Queue-2 questions: an invitation into a team, an application to mine.
    static constexpr uint32_t kInviteQuestion = 1453, kApplyQuestion = 1454;
    // List kinds: the own team's members, the tournament list.
    static constexpr int kMemberRows = 182, kListRows = 183;

    struct Member {
        std::string name;
        int job = 0;  // 1: the leader
        int level = 0;
        int profession = 0;
    };
    struct OwnTeam {
        std::string name;
        std::vector<Member> members;
        int wins = 0, losses = 0;
        int32_t points = 0;
        int stage = 0;
    };
    struct Row {
        int32_t id = 0;
        std::string name;
        int32_t points = 0, wins = 0, losses = 0;
        int32_t key2 = 0, key3 = 0;  // the second and third sort keys
    };
    struct Side {
        bool present = false;
        std::string name;
        int score = 0;
    };
    struct Match {
        Side a, b;
    };

    FightTeamMgr();
    ~FightTeamMgr() override;

    const char* Name() const override { return "FightTeams"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;
    void AnswerQuestion(const QueuedMsg& current, bool yes) override;

    // Message 1112 (the body from the sub-type byte).
    void HandleFightTeamMessage(const uint8_t* body, int length);
    void SetOwnFightTeam(const uint8_t* block, int length);
    void SetFightTeamState(int32_t state) { teamState_ = state; }

    // The working list.
    void SearchTeam(const char* pattern);
    int RowCount() const { return static_cast<int>(rows_.size()); }
    const Row* RowAt(int index) const;
    int ReceivedCount() const { return static_cast<int>(received_.size()); }
    // Requests; false when the index names nothing (nothing is sent).
    bool SendTeamDetail(int index) const;
    bool SendDelPlayer(int index) const;

    const OwnTeam& ownTeam() const { return own_; }
    int32_t teamState() const { return teamState_; }
    const Member* MemberAt(int index) const;
    bool CanInvite() const;
    // Whether the member's row shows its button (himself, or I lead).
    bool ShowsButton(int index) const;
    int DetailCount() const { return static_cast<int>(detail_.size()); }
    const Member* DetailAt(int index) const;
    // A match of the bracket; an absent side reads as an empty name and 0.
    const Match* MatchAt(int index) const;
    std::string Champion() const;

    // WorldFeatures: the member rows and the owner-drawn tournament rows.
    bool GetListRow(int kind, int index, ListRow& row) override;
    // WorldMessageFeatures: a first map entry brings the character's own team
    // and fight-team state.
    void LoadEntryModule(EntryModule module, const uint8_t* body, int length) override;

private:
    void ReadList(const uint8_t* data, int length);
    void ReadDetail(const uint8_t* data, int length);
    void ReadFinal(const uint8_t* data, int length);
    void Sort();

    OwnTeam own_;
    int32_t teamState_ = 0;
    std::vector<Row> received_, rows_;
    std::vector<Member> detail_;
    std::vector<Match> final_;
};

// The stage text of a team's stage number ("" outside 0..5).
const char* FightTeamStageText(int stage);
