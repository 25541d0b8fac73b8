#pragma once
// A player's team as the server lists it, and the team covenant that gives
// the leader its flag image.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct PlayerTeamMember {
    char name[32] = {};
    int32_t level = 0;
    int32_t id = 0;  // the member's actor id
    int32_t profession = 0;
    int32_t hp = 0;
    int32_t maxHp = 0;
    int32_t flag = 0;  // bit 0: off line, bit 1: the leader
    char familyName[16] = {};
    int32_t covenantMemberId = 0;
    int32_t tjLevel = 0;
    int32_t gender = 0;
    int32_t headStyle = 1;
    int32_t figure = 1;
    int32_t statusA = 0, statusB = 0, statusC = 0;
    int32_t value = 0;  // the number the server last sent for this member
};

class PlayerTeam {
public:
    static constexpr int32_t kOfflineFlag = 1;
    static constexpr int32_t kLeaderFlag = 2;
    static constexpr int kCapacity = 5;
    static constexpr int kCovenantBlockSize = 11;
    // The server's records: a member of a team list, a member's status, and
    // the team block {name, owner value at 32, covenant at 33, count at 44,
    // members from 45}.
    static constexpr int kMemberRecordSize = 89;
    static constexpr int kStatusRecordSize = 62;
    static constexpr int kBlockCountAt = 44;
    static constexpr int kBlockMembersAt = 45;

    char name[32] = {};
    bool valid = false;
    bool changed = false;  // the team window redraws it
    int32_t expMode = 0;  // 1: experience shared by cooperation, else by strength
    uint8_t covenantBlock[kCovenantBlockSize] = {};

    // A member by name and role; false when the name is already listed, the
    // team is full or the name is empty.
    bool AddMember(const char* memberName, int32_t role);
    // A member from a team-list record (89 bytes); false as above.
    bool AddMember(std::span<const uint8_t> record);
    // Closes the gap; false when the name is not a member.
    bool RemoveMember(const char* memberName);
    // The member the status record (62 bytes) names takes its values; the
    // member's index, -1 when none has that name.
    int UpdateMember(std::span<const uint8_t> status);
    // The team block's name and members: listed names are updated, the others
    // added. The count is clamped to the records present and the capacity.
    // Returns how many member records were read.
    int SetFromBlock(std::span<const uint8_t> block);
    // The leader first, then those on line, then the owner (`ownName`),
    // then by name.
    void SortMembers(const char* ownName = nullptr);
    int FindMember(const char* memberName) const;
    bool HasMember(const char* memberName) const { return FindMember(memberName) >= 0; }
    bool IsLeader(const char* memberName) const;
    int GetLeaderIndex() const;
    // A ready-made entry, without a duplicate test (within the capacity).
    void AppendMember(const PlayerTeamMember& member);
    void Clear() { members_.clear(); }
    // The member of that name takes the value; false when there is none.
    bool SetMemberValue(const char* memberName, int32_t value);
    int Count() const { return static_cast<int>(members_.size()); }
    const PlayerTeamMember& At(int i) const { return members_[static_cast<size_t>(i)]; }
    PlayerTeamMember& At(int i) { return members_[static_cast<size_t>(i)]; }

private:
    std::vector<PlayerTeamMember> members_;
};

// The team-list record's values a member takes (its level, life and status
// stay as the status records left them).
void CopyTeamListRecord(std::span<const uint8_t> record, PlayerTeamMember& m);

class TeamCovenant {
public:
    virtual ~TeamCovenant() = default;
    // A covenant the server names by its id (the bargain follows later).
    void InitById(int32_t covenantId) { id = covenantId; }
    int32_t id = 0;
    // The leader flag image ("" for the default flag).
    std::string flagImage;
};
