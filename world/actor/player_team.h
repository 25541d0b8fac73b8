#pragma once
// A player's team as the server lists it, and the team covenant that gives
// the leader its flag image.
#include <cstdint>
#include <string>
#include <vector>

struct PlayerTeamMember {
    char name[32] = {};
    int32_t id = 0;
    int32_t flag = 0;  // 2: the leader
    int32_t value = 0;  // the number the server last sent for this member
};

class PlayerTeam {
public:
    static constexpr int32_t kLeaderFlag = 2;
    static constexpr int kCovenantBlockSize = 11;
    char name[32] = {};
    bool valid = false;
    int32_t expMode = 0;  // 1: experience shared by cooperation, else by strength
    uint8_t covenantBlock[kCovenantBlockSize] = {};

    void AppendMember(const PlayerTeamMember& member) { members_.push_back(member); }
    void Clear() { members_.clear(); }
    // The leader first, then the others in their listed order.
    void SortMembers();
    bool HasMember(const char* memberName) const;
    bool IsLeader(const char* memberName) const;
    int GetLeaderIndex() const;
    // The member of that name takes the value; false when there is none.
    bool SetMemberValue(const char* memberName, int32_t value);
    int Count() const { return static_cast<int>(members_.size()); }
    const PlayerTeamMember& At(int i) const { return members_[static_cast<size_t>(i)]; }

private:
    std::vector<PlayerTeamMember> members_;
};

class TeamCovenant {
public:
    virtual ~TeamCovenant() = default;
    // A covenant the server names by its id (the bargain follows later).
    void InitById(int32_t covenantId) { id = covenantId; }
    int32_t id = 0;
    // The leader flag image ("" for the default flag).
    std::string flagImage;
};
