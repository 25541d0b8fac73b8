// The team model: members by name and role, the server's list and status
// records, the order the team window shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "world/actor/player_team.h"

namespace {
// A team-list record (89 bytes).
std::vector<uint8_t> TeamListRecord(const char* name, int32_t id, uint16_t flags, int8_t gender = 0, int32_t head = 3,
                                    int32_t figure = 4, int32_t covenantMember = 0, const char* family = "",
                                    int16_t tj = 0) {
    std::vector<uint8_t> r(PlayerTeam::kMemberRecordSize, 0);
    std::memcpy(r.data(), name, std::strlen(name));
    for (int i = 32; i < 48; ++i) r[size_t(i)] = 0x7F;  // values the list leaves alone
    bytes::StoreLe16(&r[48], flags);
    r[50] = static_cast<uint8_t>(gender);
    bytes::StoreLe32(&r[52], static_cast<uint32_t>(head));
    bytes::StoreLe32(&r[56], static_cast<uint32_t>(figure));
    bytes::StoreLe32(&r[60], static_cast<uint32_t>(id));
    bytes::StoreLe32(&r[64], static_cast<uint32_t>(covenantMember));
    std::memcpy(&r[68], family, std::strlen(family));
    bytes::StoreLe16(&r[87], static_cast<uint16_t>(tj));
    return r;
}

// A member status record (62 bytes).
std::vector<uint8_t> StatusRecord(const char* name, int32_t actorId, int32_t hp, int32_t maxHp, int16_t level,
                                  int8_t profession) {
    std::vector<uint8_t> r(PlayerTeam::kStatusRecordSize, 0);
    bytes::StoreLe32(&r[0], static_cast<uint32_t>(actorId));
    std::memcpy(&r[5], name, std::strlen(name));
    bytes::StoreLe32(&r[37], 11);
    bytes::StoreLe32(&r[41], 12);
    bytes::StoreLe32(&r[45], 13);
    bytes::StoreLe32(&r[49], static_cast<uint32_t>(maxHp));
    bytes::StoreLe32(&r[53], static_cast<uint32_t>(hp));
    bytes::StoreLe16(&r[57], static_cast<uint16_t>(level));
    r[59] = static_cast<uint8_t>(profession);
    return r;
}

// A team block: name, owner value, covenant, count at 44, records from 45.
std::vector<uint8_t> TeamBlockOf(const char* name, int8_t count, const std::vector<std::vector<uint8_t>>& records) {
    std::vector<uint8_t> b(PlayerTeam::kBlockMembersAt, 0);
    std::memcpy(b.data(), name, std::strlen(name));
    b[PlayerTeam::kBlockCountAt] = static_cast<uint8_t>(count);
    for (const auto& r : records) b.insert(b.end(), r.begin(), r.end());
    return b;
}

std::vector<std::string> Names(const PlayerTeam& t) {
    std::vector<std::string> out;
    for (int i = 0; i < t.Count(); ++i) out.emplace_back(t.At(i).name);
    return out;
}
}  // namespace

TEST(PlayerTeamModel, MembersByNameAndRole) {
    PlayerTeam t;
    EXPECT_TRUE(t.AddMember("甲", PlayerTeam::kLeaderFlag));
    EXPECT_FALSE(t.AddMember("甲", 0));  // already listed
    EXPECT_FALSE(t.AddMember("", 0));
    EXPECT_FALSE(t.AddMember(static_cast<const char*>(nullptr), 0));
    for (const char* n : {"乙", "丙", "丁", "戊"}) EXPECT_TRUE(t.AddMember(n, 0));
    EXPECT_FALSE(t.AddMember("己", 0));  // five is a full team
    EXPECT_EQ(t.Count(), PlayerTeam::kCapacity);
    EXPECT_EQ(t.FindMember("丙"), 2);
    EXPECT_EQ(t.FindMember("己"), -1);
    EXPECT_EQ(t.FindMember(nullptr), -1);
    EXPECT_TRUE(t.IsLeader("甲"));
    EXPECT_FALSE(t.IsLeader("乙"));
    EXPECT_TRUE(t.RemoveMember("乙"));
    EXPECT_FALSE(t.RemoveMember("乙"));
    EXPECT_EQ(Names(t), (std::vector<std::string>{"甲", "丙", "丁", "戊"}));
    EXPECT_FALSE(t.HasMember("乙"));
    EXPECT_EQ(t.GetLeaderIndex(), 0);
}

TEST(PlayerTeamModel, ListRecordsAddOrUpdateAndKeepTheStatus) {
    PlayerTeam t;
    ASSERT_TRUE(t.AddMember(TeamListRecord("甲", 7, PlayerTeam::kLeaderFlag, 1, 5, 6, 31, "青龙", 9)));
    const PlayerTeamMember& m = t.At(0);
    EXPECT_STREQ(m.name, "甲");
    EXPECT_EQ(m.id, 7);
    EXPECT_EQ(m.flag, PlayerTeam::kLeaderFlag);
    EXPECT_EQ(m.gender, 1);
    EXPECT_EQ(m.headStyle, 5);
    EXPECT_EQ(m.figure, 6);
    EXPECT_EQ(m.covenantMemberId, 31);
    EXPECT_STREQ(m.familyName, "青龙");
    EXPECT_EQ(m.tjLevel, 9);
    EXPECT_EQ(m.level, 0);  // the list does not carry it
    // Out-of-range looks read as the defaults.
    ASSERT_TRUE(t.AddMember(TeamListRecord("乙", 8, 1, 5, 9, 0)));
    EXPECT_EQ(t.At(1).gender, 0);
    EXPECT_EQ(t.At(1).headStyle, 1);
    EXPECT_EQ(t.At(1).figure, 1);
    // A name filling its field keeps 31 bytes, as every lookup does.
    PlayerTeam wide;
    ASSERT_TRUE(wide.AddMember(TeamListRecord("0123456789012345678901234567890123456789", 1, 0)));
    EXPECT_STREQ(wide.At(0).name, "0123456789012345678901234567890");
    EXPECT_TRUE(wide.RemoveMember("0123456789012345678901234567890"));
    // A short record adds nothing.
    EXPECT_FALSE(t.AddMember(std::span<const uint8_t>(TeamListRecord("丙", 9, 0)).first(60)));

    // Status records fill life, level and profession of the named member.
    EXPECT_EQ(t.UpdateMember(StatusRecord("乙", 8, 40, 90, 33, 4)), 1);
    EXPECT_EQ(t.At(1).hp, 40);
    EXPECT_EQ(t.At(1).maxHp, 90);
    EXPECT_EQ(t.At(1).level, 33);
    EXPECT_EQ(t.At(1).profession, 4);
    EXPECT_EQ(t.At(1).statusA + t.At(1).statusB + t.At(1).statusC, 36);
    EXPECT_EQ(t.UpdateMember(StatusRecord("无名", 8, 1, 1, 1, 1)), -1);
    EXPECT_EQ(t.UpdateMember(std::span<const uint8_t>(StatusRecord("乙", 8, 1, 1, 1, 1)).first(40)), -1);
    EXPECT_EQ(t.At(1).hp, 40);

    // The block updates 乙 (its status stays), adds 丙 and drops nobody.
    const auto block = TeamBlockOf("队", 2, {TeamListRecord("乙", 80, 0), TeamListRecord("丙", 9, 0)});
    EXPECT_EQ(t.SetFromBlock(block), 2);
    EXPECT_STREQ(t.name, "队");
    EXPECT_EQ(Names(t), (std::vector<std::string>{"甲", "乙", "丙"}));
    EXPECT_EQ(t.At(1).id, 80);
    EXPECT_EQ(t.At(1).flag, 0);
    EXPECT_EQ(t.At(1).hp, 40);
}

TEST(PlayerTeamModel, BlockCountsAreClamped) {
    std::vector<std::vector<uint8_t>> six;
    for (int i = 0; i < 6; ++i) six.push_back(TeamListRecord(("M" + std::to_string(i)).c_str(), i + 1, 0));
    struct Case {
        int8_t count;
        size_t records;
        int cut;  // bytes taken off the block's end
        int expected;
    } const cases[] = {
        {3, 6, 0, 3},  {127, 6, 0, 5},  {-1, 6, 0, 0}, {-128, 6, 0, 0},
        {5, 2, 0, 2},  {5, 3, 1, 2},    {0, 6, 0, 0},
    };
    for (const Case& c : cases) {
        PlayerTeam t;
        auto block = TeamBlockOf("T", c.count, {six.begin(), six.begin() + static_cast<long>(c.records)});
        block.resize(block.size() - static_cast<size_t>(c.cut));
        EXPECT_EQ(t.SetFromBlock(block), c.expected) << int(c.count) << " " << c.records;
        EXPECT_EQ(t.Count(), c.expected) << int(c.count) << " " << c.records;
    }
    PlayerTeam empty;
    EXPECT_EQ(empty.SetFromBlock({}), 0);
    EXPECT_STREQ(empty.name, "");
}

TEST(PlayerTeamModel, SortPutsTheLeaderThenOnlineThenOwnerThenNames) {
    PlayerTeam t;
    t.AddMember("b", 0);
    t.AddMember("z", PlayerTeam::kOfflineFlag);
    t.AddMember("me", 0);
    t.AddMember("a", 0);
    t.AddMember("lead", PlayerTeam::kLeaderFlag | PlayerTeam::kOfflineFlag);
    t.SortMembers("me");
    EXPECT_EQ(Names(t), (std::vector<std::string>{"lead", "me", "a", "b", "z"}));
    t.SortMembers();
    EXPECT_EQ(Names(t), (std::vector<std::string>{"lead", "a", "b", "me", "z"}));
    EXPECT_TRUE(t.IsLeader("lead"));  // off line, still the leader
}
