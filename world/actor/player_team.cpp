#include "world/actor/player_team.h"

#include <algorithm>
#include <cstring>

void PlayerTeam::SortMembers() {
    std::stable_sort(members_.begin(), members_.end(), [](const PlayerTeamMember& a, const PlayerTeamMember& b) {
        return (a.flag == kLeaderFlag) > (b.flag == kLeaderFlag);
    });
}

bool PlayerTeam::HasMember(const char* memberName) const {
    if (!memberName) return false;
    for (const auto& m : members_)
        if (strncmp(m.name, memberName, sizeof m.name) == 0) return true;
    return false;
}

bool PlayerTeam::IsLeader(const char* memberName) const {
    if (!memberName) return false;
    for (const auto& m : members_)
        if (m.flag == kLeaderFlag && strncmp(m.name, memberName, sizeof m.name) == 0) return true;
    return false;
}

bool PlayerTeam::SetMemberValue(const char* memberName, int32_t value) {
    if (!memberName) return false;
    for (auto& m : members_)
        if (strncmp(m.name, memberName, sizeof m.name) == 0) {
            m.value = value;
            return true;
        }
    return false;
}

int PlayerTeam::GetLeaderIndex() const {
    for (size_t i = 0; i < members_.size(); ++i)
        if (members_[i].flag == kLeaderFlag) return static_cast<int>(i);
    return -1;
}
