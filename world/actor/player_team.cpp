#include "world/actor/player_team.h"

#include <algorithm>
#include <cstring>

#include "core/byte_reader.h"

namespace {
bool SameName(const char* a, const char* b) { return strncmp(a, b, sizeof PlayerTeamMember::name) == 0; }

// The name field of a record: at most 31 bytes, up to its first zero.
void ReadName(ByteReader& r, char (&out)[32]) {
    std::string s;
    r.FixedText(32, s);
    const size_t n = std::min(s.size(), sizeof out - 1);
    std::memcpy(out, s.data(), n);
    out[n] = 0;
}
}  // namespace

void CopyTeamListRecord(std::span<const uint8_t> record, PlayerTeamMember& m) {
    if (record.size() < static_cast<size_t>(PlayerTeam::kMemberRecordSize)) return;
    ByteReader r(record.first(static_cast<size_t>(PlayerTeam::kMemberRecordSize)));
    ReadName(r, m.name);
    uint16_t flags = 0;
    int8_t gender = 0;
    int32_t head = 0, figure = 0;
    int16_t tj = 0;
    std::string family;
    r.Seek(48);
    r.U16(flags);
    r.I8(gender);
    r.Skip(1);
    r.I32(head);
    r.I32(figure);
    r.I32(m.id);
    r.I32(m.covenantMemberId);
    r.FixedText(16, family);
    r.Skip(3);
    r.I16(tj);
    m.flag = flags;
    m.gender = gender == 0 || gender == 1 ? gender : 0;
    m.headStyle = head >= 1 && head <= 8 ? head : 1;
    m.figure = figure >= 1 && figure <= 8 ? figure : 1;
    m.value = 0;
    m.tjLevel = tj;
    std::memset(m.familyName, 0, sizeof m.familyName);
    std::memcpy(m.familyName, family.data(), std::min(family.size(), sizeof m.familyName - 1));
}

bool PlayerTeam::AddMember(const char* memberName, int32_t role) {
    if (!memberName || !*memberName || HasMember(memberName) || Count() >= kCapacity) return false;
    PlayerTeamMember m;
    std::memcpy(m.name, memberName, std::min(std::strlen(memberName), sizeof m.name - 1));
    m.flag = role;
    members_.push_back(m);
    return true;
}

bool PlayerTeam::AddMember(std::span<const uint8_t> record) {
    if (record.size() < static_cast<size_t>(kMemberRecordSize)) return false;
    PlayerTeamMember m;
    CopyTeamListRecord(record, m);
    if (!m.name[0] || HasMember(m.name) || Count() >= kCapacity) return false;
    members_.push_back(m);
    return true;
}

bool PlayerTeam::RemoveMember(const char* memberName) {
    const int i = FindMember(memberName);
    if (i < 0) return false;
    members_.erase(members_.begin() + i);
    return true;
}

int PlayerTeam::UpdateMember(std::span<const uint8_t> status) {
    if (status.size() < static_cast<size_t>(kStatusRecordSize)) return -1;
    ByteReader r(status.first(static_cast<size_t>(kStatusRecordSize)));
    char memberName[32];
    r.Seek(5);
    ReadName(r, memberName);
    const int i = FindMember(memberName);
    if (i < 0) return -1;
    PlayerTeamMember& m = At(i);
    int16_t level = 0;
    int8_t profession = 0;
    r.Seek(37);
    r.I32(m.statusA);
    r.I32(m.statusB);
    r.I32(m.statusC);
    r.I32(m.maxHp);
    r.I32(m.hp);
    r.I16(level);
    r.I8(profession);
    m.level = level;
    m.profession = profession;
    return i;
}

int PlayerTeam::SetFromBlock(std::span<const uint8_t> block) {
    ByteReader r(block);
    ReadName(r, name);
    uint8_t announced = 0;
    r.Seek(kBlockCountAt);
    r.U8(announced);
    const size_t present =
        block.size() > static_cast<size_t>(kBlockMembersAt) ? (block.size() - kBlockMembersAt) / kMemberRecordSize : 0;
    const int n = std::min({static_cast<int>(static_cast<int8_t>(announced)), kCapacity, static_cast<int>(present)});
    for (int i = 0; i < n; ++i) {
        const auto record = block.subspan(static_cast<size_t>(kBlockMembersAt + i * kMemberRecordSize),
                                          static_cast<size_t>(kMemberRecordSize));
        char memberName[32];
        ByteReader nr(record);
        ReadName(nr, memberName);
        const int at = FindMember(memberName);
        if (at >= 0) CopyTeamListRecord(record, At(at));
        else AddMember(record);
    }
    return std::max(n, 0);
}

void PlayerTeam::SortMembers(const char* ownName) {
    std::stable_sort(members_.begin(), members_.end(), [ownName](const PlayerTeamMember& a, const PlayerTeamMember& b) {
        const bool aLead = a.flag & kLeaderFlag, bLead = b.flag & kLeaderFlag;
        if (aLead != bLead) return aLead;
        const bool aOn = !(a.flag & kOfflineFlag), bOn = !(b.flag & kOfflineFlag);
        if (aOn != bOn) return aOn;
        if (ownName) {
            const bool aOwn = SameName(a.name, ownName), bOwn = SameName(b.name, ownName);
            if (aOwn != bOwn) return aOwn;
        }
        return strncmp(a.name, b.name, sizeof a.name) < 0;
    });
}

int PlayerTeam::FindMember(const char* memberName) const {
    if (!memberName) return -1;
    for (size_t i = 0; i < members_.size(); ++i)
        if (SameName(members_[i].name, memberName)) return static_cast<int>(i);
    return -1;
}

bool PlayerTeam::IsLeader(const char* memberName) const {
    const int i = FindMember(memberName);
    return i >= 0 && (members_[static_cast<size_t>(i)].flag & kLeaderFlag);
}

int PlayerTeam::GetLeaderIndex() const {
    for (size_t i = 0; i < members_.size(); ++i)
        if (members_[i].flag & kLeaderFlag) return static_cast<int>(i);
    return -1;
}

void PlayerTeam::AppendMember(const PlayerTeamMember& member) {
    if (Count() < kCapacity) members_.push_back(member);
}

bool PlayerTeam::SetMemberValue(const char* memberName, int32_t value) {
    const int i = FindMember(memberName);
    if (i < 0) return false;
    members_[static_cast<size_t>(i)].value = value;
    return true;
}
