#pragma once
// Mountain instance teams (instances of ov_YHFPworld.bin): the team list of
// an instance category, the player's own team and its instance state, kept
// from message 90 sub 14; teams are created (with a password), joined, left,
// disbanded and started through the same message.
#include <cstdint>
#include <string>
#include <vector>

#include "features/base/feature_module.h"
#include "world/world_features.h"

class MtTeams final : public FeatureModule, public WorldFeatures {
public:
    static constexpr int kListSize = 37605, kMaxTeams = 800, kEntrySize = 47, kEntriesAt = 5;
    static constexpr int kOwnSize = 448, kMemberCountAt = 46, kMembersAt = 48, kMemberSize = 40, kMaxMembers = 10;
    static constexpr int kRecordSize = 630;
    static constexpr int kPasswordField = 10;
    // The own team's members as list rows (the page draws their heads), and
    // the team list as the window shows it (one row a shown team).
    static constexpr int kMemberRows = 186, kListRows = 197;

    struct Entry {
        int32_t ctime = 0, id = 0, instance = 0;
        std::string name;
        int cur = 0, max = 0, pwd = 0;
    };
    struct Member {
        int32_t actorId = 0;
        std::string name;
        int gender = 0, profession = 0, level = 0;
    };
    struct YhfRecord {
        int32_t id = 0, category = 0;
        std::string name, difficulty, description;
    };

    MtTeams();
    ~MtTeams() override;

    const char* Name() const override { return "MountainTeams"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;

    void HandleMtTeamMessage(const uint8_t* body, int length);
    // The instance table (tests hand in their own records).
    void LoadTable();
    void UseRecords(std::vector<YhfRecord> records) { table_ = std::move(records); }

    // Requests.
    void RefreshMtTeamList() const;
    bool SendCreateMtTeam(const char* passwordPath, const char* confirmPath);
    void SendJoinMtTeam(int32_t a, int32_t b, const char* passwordPath) const;
    void SendSimple(int op) const;
    bool SendDeleteMtMem(int index) const;
    // Queries.
    int ShownCount() const { return static_cast<int>(shown_.size()); }
    const Entry* ShownAt(int index) const;
    int DifNum() const;
    const YhfRecord* DifAt(int index) const;
    std::string FbName() const;
    std::string FbDesc() const;
    void SetMtTeamType(int mode, const char* difficulty);
    int MemberCount() const { return static_cast<int>(members_.size()); }
    const Member* MemberAt(int index) const;
    // Row kMemberRows: number 0 the member's actor id, text 0 the name.
    // Row kListRows: texts the team name, the difficulty, "cur/max" and
    // "密码" when the team has one; numbers the team id and creation time.
    bool GetListRow(int kind, int index, ListRow& row) override;
    bool AmITeamLeader() const;
    int32_t FbState() const { return fbState_; }
    int Category() const { return category_; }
    std::string DifficultyOf(int32_t instance) const;

private:
    void ReadList(const uint8_t* data, int length);
    void ReadOwnTeam(const uint8_t* data, int length);
    void ReadMembers(const uint8_t* data, int length, int countAt, int membersAt);
    const YhfRecord* FindInstance(int32_t id) const;

    std::vector<Entry> teams_, shown_;
    std::vector<Member> members_;
    std::vector<YhfRecord> table_;
    int category_ = 0;
    int32_t selected_ = 0;
    int32_t fbState_ = 0;
};
