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
    // The zero fill ends the short strings and gives fields the caller leaves out a value of 0.
    std::vector<uint8_t> r(PlayerTeam::kMemberRecordSize, 0);
    // The copy has no bound of its own. A 40-character name writes bytes 0 to 39 and the next loop
    // overwrites 32 to 39, so the 32-byte name field is left full with no terminator, which the
    // long-name check below relies on.
    std::memcpy(r.data(), name, std::strlen(name));
    for (int i = 32; i < 48; ++i) r[size_t(i)] = 0x7F;  // values the list leaves alone
    bytes::StoreLe16(&r[48], flags);
    r[50] = static_cast<uint8_t>(gender);
    bytes::StoreLe32(&r[52], static_cast<uint32_t>(head));
    bytes::StoreLe32(&r[56], static_cast<uint32_t>(figure));
    bytes::StoreLe32(&r[60], static_cast<uint32_t>(id));
    bytes::StoreLe32(&r[64], static_cast<uint32_t>(covenantMember));
    std::memcpy(&r[68], family, std::strlen(family));
    // The record is packed: this 16-bit value starts at the odd offset 87 and fills the last two
    // of the 89 bytes, so the family name has bytes 68 to 86.
    bytes::StoreLe16(&r[87], static_cast<uint16_t>(tj));
    return r;
}

// A member status record (62 bytes).
std::vector<uint8_t> StatusRecord(const char* name, int32_t actorId, int32_t hp, int32_t maxHp, int16_t level,
                                  int8_t profession) {
    std::vector<uint8_t> r(PlayerTeam::kStatusRecordSize, 0);
    bytes::StoreLe32(&r[0], static_cast<uint32_t>(actorId));
    std::memcpy(&r[5], name, std::strlen(name));
    // Three different values for statusA, statusB and statusC. The list test checks them by their
    // sum, 11 + 12 + 13 = 36.
    bytes::StoreLe32(&r[37], 11);
    bytes::StoreLe32(&r[41], 12);
    bytes::StoreLe32(&r[45], 13);
    // The maximum goes before the current life in the record, the reverse of this helper's
    // argument order.
    bytes::StoreLe32(&r[49], static_cast<uint32_t>(maxHp));
    bytes::StoreLe32(&r[53], static_cast<uint32_t>(hp));
    bytes::StoreLe16(&r[57], static_cast<uint16_t>(level));
    r[59] = static_cast<uint8_t>(profession);
    return r;
}

// A team block: name, owner value, covenant, count at 44, records from 45.
std::vector<uint8_t> TeamBlockOf(const char* name, int8_t count, const std::vector<std::vector<uint8_t>>& records) {
    // The block starts as the bare header, and the records are appended behind it. The count byte
    // comes from the caller and is not taken from the number of records, so a test can declare
    // more or fewer members than the block holds.
    std::vector<uint8_t> b(PlayerTeam::kBlockMembersAt, 0);
    std::memcpy(b.data(), name, std::strlen(name));
    b[PlayerTeam::kBlockCountAt] = static_cast<uint8_t>(count);
    for (const auto& r : records) b.insert(b.end(), r.begin(), r.end());
    return b;
}

// Copies the names in list order, so one comparison checks who is listed, how many there are and
// in what order.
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
    // The cast picks the name overload, as AddMember also takes record bytes.
    EXPECT_FALSE(t.AddMember(static_cast<const char*>(nullptr), 0));
    for (const char* n : {"乙", "丙", "丁", "戊"}) EXPECT_TRUE(t.AddMember(n, 0));
    EXPECT_FALSE(t.AddMember("己", 0));  // five is a full team
    EXPECT_EQ(t.Count(), PlayerTeam::kCapacity);
    // Indexes follow the order of adding: 甲 is 0, 乙 is 1, 丙 is 2. A name that is not listed, or a
    // null one, gives -1.
    EXPECT_EQ(t.FindMember("丙"), 2);
    EXPECT_EQ(t.FindMember("己"), -1);
    EXPECT_EQ(t.FindMember(nullptr), -1);
    EXPECT_TRUE(t.IsLeader("甲"));
    EXPECT_FALSE(t.IsLeader("乙"));
    EXPECT_TRUE(t.RemoveMember("乙"));
    EXPECT_FALSE(t.RemoveMember("乙"));
    // Removal closes the gap and keeps the order of the rest, so an index taken before a removal
    // may name another member afterwards: 丙 moves from 2 to 1.
    EXPECT_EQ(Names(t), (std::vector<std::string>{"甲", "丙", "丁", "戊"}));
    EXPECT_FALSE(t.HasMember("乙"));
    EXPECT_EQ(t.GetLeaderIndex(), 0);
}

TEST(PlayerTeamModel, ListRecordsAddOrUpdateAndKeepTheStatus) {
    PlayerTeam t;
    ASSERT_TRUE(t.AddMember(TeamListRecord("甲", 7, PlayerTeam::kLeaderFlag, 1, 5, 6, 31, "青龙", 9)));
    // The reads through m all come before the next AddMember, so nothing here depends on the
    // reference outliving a change of the list.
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
    // The record carried gender 5, head 9 and figure 0. Each falls back by itself, to 0, 1 and 1,
    // and the member is still added.
    EXPECT_EQ(t.At(1).gender, 0);
    EXPECT_EQ(t.At(1).headStyle, 1);
    EXPECT_EQ(t.At(1).figure, 1);
    // A name filling its field keeps 31 bytes, as every lookup does.
    PlayerTeam wide;
    ASSERT_TRUE(wide.AddMember(TeamListRecord("0123456789012345678901234567890123456789", 1, 0)));
    // 40 characters went in and 31 come out, which leaves room for the terminator in a 32-byte
    // name. The removal below then finds the member by exactly those 31.
    EXPECT_STREQ(wide.At(0).name, "0123456789012345678901234567890");
    EXPECT_TRUE(wide.RemoveMember("0123456789012345678901234567890"));
    // A short record adds nothing.
    EXPECT_FALSE(t.AddMember(std::span<const uint8_t>(TeamListRecord("丙", 9, 0)).first(60)));

    // Status records fill life, level and profession of the named member.
    auto update = [&t](const std::vector<uint8_t>& r) {
        // Looks the member up by the name inside the record, then hands the index on. An unknown
        // name gives -1, which UpdateMemberStatus refuses, so the lambda returns -1 for it as
        // well.
        const int i = t.FindMember(PlayerTeam::StatusRecordName(r).c_str());
        return t.UpdateMemberStatus(i, r) ? i : -1;
    };
    EXPECT_EQ(update(StatusRecord("乙", 8, 40, 90, 33, 4)), 1);
    EXPECT_EQ(t.At(1).hp, 40);
    EXPECT_EQ(t.At(1).maxHp, 90);
    EXPECT_EQ(t.At(1).level, 33);
    EXPECT_EQ(t.At(1).profession, 4);
    EXPECT_EQ(t.At(1).statusA + t.At(1).statusB + t.At(1).statusC, 36);
    // Id 8 belongs to 乙, but the lookup goes by name, so a known id under an unknown name reaches
    // nobody.
    EXPECT_EQ(update(StatusRecord("无名", 8, 1, 1, 1, 1)), -1);
    // Only 40 of the 62 bytes are passed. The next call has a whole record but index 5, while the
    // team holds two members. Both must be refused.
    EXPECT_FALSE(t.UpdateMemberStatus(1, std::span<const uint8_t>(StatusRecord("乙", 8, 1, 1, 1, 1)).first(40)));
    EXPECT_FALSE(t.UpdateMemberStatus(5, StatusRecord("乙", 8, 1, 1, 1, 1)));
    // The refused records carried life 1, so 40 shows that neither wrote anything to the member
    // before it was turned down.
    EXPECT_EQ(t.At(1).hp, 40);

    // The block updates 乙 (its status stays), adds 丙 and drops nobody.
    const auto block = TeamBlockOf("队", 2, {TeamListRecord("乙", 80, 0), TeamListRecord("丙", 9, 0)});
    // The result counts the records taken from the block, not the team's size: two are read, one
    // an update and one an addition, while the team ends with three members.
    EXPECT_EQ(t.UpdateFromServer(block), 2);
    EXPECT_STREQ(t.name, "队");
    EXPECT_EQ(Names(t), (std::vector<std::string>{"甲", "乙", "丙"}));
    // The list's own fields are replaced, id 8 by 80 and flag 1 by 0, while the life set by the
    // earlier status record stays at 40.
    EXPECT_EQ(t.At(1).id, 80);
    EXPECT_EQ(t.At(1).flag, 0);
    EXPECT_EQ(t.At(1).hp, 40);
}

TEST(PlayerTeamModel, BlockCountsAreClamped) {
    std::vector<std::vector<uint8_t>> six;
    // The six names differ, so no record merges with another and the team's size equals the number
    // of records accepted.
    for (int i = 0; i < 6; ++i) six.push_back(TeamListRecord(("M" + std::to_string(i)).c_str(), i + 1, 0));
    struct Case {
        // Signed, as the block's count byte is read: -1 and -128 mean no members, not 255 and 128.
        int8_t count;
        size_t records;
        int cut;  // bytes taken off the block's end
        int expected;
    } const cases[] = {
        {3, 6, 0, 3},  {127, 6, 0, 5},  {-1, 6, 0, 0}, {-128, 6, 0, 0},
        {5, 2, 0, 2},  {5, 3, 1, 2},    {0, 6, 0, 0},
    };
    // The smallest limit wins. Count 127 with six records stops at the five places of a team;
    // count 5 with two records gives 2; count 5 with three records, the last one byte short, also
    // gives 2, because a partial record is not read.
    for (const Case& c : cases) {
        PlayerTeam t;
        auto block = TeamBlockOf("T", c.count, {six.begin(), six.begin() + static_cast<long>(c.records)});
        block.resize(block.size() - static_cast<size_t>(c.cut));
        EXPECT_EQ(t.UpdateFromServer(block), c.expected) << int(c.count) << " " << c.records;
        EXPECT_EQ(t.Count(), c.expected) << int(c.count) << " " << c.records;
    }
    PlayerTeam empty;
    // A block with no bytes at all has no header to read. It gives 0 and leaves the name empty.
    EXPECT_EQ(empty.UpdateFromServer({}), 0);
    EXPECT_STREQ(empty.name, "");
}

TEST(PlayerTeamModel, SortPutsTheLeaderThenOnlineThenOwnerThenNames) {
    PlayerTeam t;
    t.AddMember("b", 0);
    t.AddMember("z", PlayerTeam::kOfflineFlag);
    t.AddMember("me", 0);
    t.AddMember("a", 0);
    t.AddMember("lead", PlayerTeam::kLeaderFlag | PlayerTeam::kOfflineFlag);
    // With "me" as owner the order is lead, though off line, then me ahead of a and b, and z last
    // because it is off line.
    t.SortMembers("me");
    EXPECT_EQ(Names(t), (std::vector<std::string>{"lead", "me", "a", "b", "z"}));
    t.SortMembers();
    // Without an owner "me" gets no preference and falls into name order between b and the offline
    // z.
    EXPECT_EQ(Names(t), (std::vector<std::string>{"lead", "a", "b", "me", "z"}));
    // The member has both flags set, so the leader test must look at its own bit and not compare
    // the whole flag value.
    EXPECT_TRUE(t.IsLeader("lead"));  // off line, still the leader
}

// ---- the list's rules with actors, covenants and the settings filter ----

#include "tests/world/actor/actor_query_fixture.h"
#include "world/skill/rpg_attrib.h"

namespace {
using querytest::QueryTest;

// A battle-list record (78 bytes).
std::vector<uint8_t> BattleRecord(const char* name, int32_t id, int8_t head, int8_t figure, int8_t profession,
                                  int8_t gender) {
    std::vector<uint8_t> r(PlayerTeam::kBattleRecordSize, 0);
    bytes::StoreLe32(&r[0], static_cast<uint32_t>(id));
    // Maximum life first, then current life, as in the status record.
    bytes::StoreLe32(&r[4], 200);
    bytes::StoreLe32(&r[8], 150);
    // Head and figure are single bytes here, where the team-list record uses 32 bits for each.
    r[12] = static_cast<uint8_t>(head);
    r[13] = static_cast<uint8_t>(figure);
    r[14] = static_cast<uint8_t>(profession);
    r[15] = static_cast<uint8_t>(gender);
    std::memcpy(&r[16], name, std::strlen(name));
    // The values 1, 2 and 3 can be read back as the digits of 123, which also shows a swapped
    // pair; a plain sum would not.
    bytes::StoreLe32(&r[48], 1);
    bytes::StoreLe32(&r[52], 2);
    bytes::StoreLe32(&r[56], 3);
    bytes::StoreLe16(&r[60], 45);
    std::memcpy(&r[62], "白虎堂", std::strlen("白虎堂"));
    return r;
}

// Adds the covenant table and a cleared search filter to the query fixture. The filter is shared
// by the whole process, so it is cleared on the way in and on the way out, and no test sees the
// settings of another.
class TeamRules : public QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function. Without this check
        // the steps below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        UseGameFiles({"resbin/ov_teamcovdesc.bin"});
        LoadTeamCovenantTable();
        ClearTeamSearchFilter();
    }
    void TearDown() override {
        ClearTeamSearchFilter();
        QueryTest::TearDown();
    }
    // Candidates all get the same 520, 520, so the filter tests tell them apart by gender,
    // profession and clan alone. An empty clan means no family.
    PlayerActor* Candidate(int id, const char* name, int gender, int profession, const char* clan = "") {
        PlayerActor* p = Player(id, 520, 520, name);
        p->SetGender(gender);
        p->SetProfession(profession);
        p->SetClanName(clan);
        return p;
    }
};
}  // namespace

TEST(PlayerTeamOrder, LeaderThenOnlineThenOwnThenName) {
    PlayerTeam t;
    t.AddMember("C", PlayerTeam::kOfflineFlag);
    t.AddMember("D", 0);
    t.AddMember("B", 0);
    t.AddMember("A", PlayerTeam::kLeaderFlag | PlayerTeam::kOfflineFlag);
    t.SortMembers("C");
    // C is the owner but off line, and being on line is compared first, so C still comes last. A
    // is off line too, yet leads the list as leader.
    EXPECT_EQ(Names(t), (std::vector<std::string>{"A", "B", "D", "C"}));
    PlayerTeamMember a, b;
    // A null member sorts before a real one, and the reverse call gives false, so the two answers
    // agree.
    EXPECT_TRUE(CompareTeamMembers(nullptr, &a, nullptr));
    EXPECT_FALSE(CompareTeamMembers(&a, nullptr, nullptr));
    // Two leaders go on to the names, so the order stays strict.
    a.flag = b.flag = PlayerTeam::kLeaderFlag;
    std::strcpy(a.name, "x");
    std::strcpy(b.name, "y");
    // If a leader simply won, both calls would return true and the comparison would contradict
    // itself, which a sort does not allow. With equal flags "x" comes before "y" in one direction
    // only.
    EXPECT_TRUE(CompareTeamMembers(&a, &b, nullptr));
    EXPECT_FALSE(CompareTeamMembers(&b, &a, nullptr));
}

TEST(PlayerTeamRecords, LooksOutsideTheirRangeReadTheDefaults) {
    struct Case {
        int32_t head, figure;
        int8_t gender;
        int32_t wantHead, wantFigure, wantGender;
    } const cases[] = {
        {0, 9, -1, 1, 1, 0}, {9, 0, 2, 1, 1, 0}, {8, 1, 1, 8, 1, 1}, {1, 8, 0, 1, 8, 0}, {-5, 100, 127, 1, 1, 0},
    };
    // The same looks go through both record kinds, which must agree. Heads and figures are good
    // from 1 to 8 and otherwise read as 1; genders other than 0 and 1 read as 0. The test values
    // fit in 8 bits, so the casts for the battle record do not change them.
    for (const Case& c : cases) {
        PlayerTeam list, battle;
        ASSERT_TRUE(list.AddMember(TeamListRecord("甲", 1, 0, c.gender, c.head, c.figure)));
        ASSERT_TRUE(battle.AppendMember(BattleRecord("甲", 1, static_cast<int8_t>(c.head), static_cast<int8_t>(c.figure), 3, c.gender)));
        for (const PlayerTeam* t : {&list, &battle}) {
            EXPECT_EQ(t->At(0).headStyle, c.wantHead) << c.head;
            EXPECT_EQ(t->At(0).figure, c.wantFigure) << c.figure;
            EXPECT_EQ(t->At(0).gender, c.wantGender) << int(c.gender);
        }
    }
}

TEST(PlayerTeamRecords, BattleListMembersCarryTheirValues) {
    PlayerTeam t;
    ASSERT_TRUE(t.AppendMember(BattleRecord("乙", 42, 2, 3, 4, 1)));
    ASSERT_TRUE(t.AppendMember(BattleRecord("乙", 43, 2, 3, 4, 1)));  // no duplicate test
    const PlayerTeamMember& m = t.At(0);
    EXPECT_EQ(m.id, 42);
    EXPECT_EQ(m.maxHp, 200);
    EXPECT_EQ(m.hp, 150);
    EXPECT_EQ(m.profession, 4);
    EXPECT_EQ(m.level, 45);
    EXPECT_STREQ(m.familyName, "白虎堂");
    EXPECT_EQ(m.statusA * 100 + m.statusB * 10 + m.statusC, 123);
    EXPECT_EQ(m.flag, 0);
    for (int i = 0; i < 5; ++i) t.AppendMember(BattleRecord("丙", i, 1, 1, 1, 1));
    // Two appended above and five in the loop make seven, of which the first five are kept.
    EXPECT_EQ(t.Count(), PlayerTeam::kCapacity);  // the extra members are dropped
    EXPECT_FALSE(t.AppendMember(std::span<const uint8_t>(BattleRecord("丁", 1, 1, 1, 1, 1)).first(70)));
}

TEST_F(TeamRules, ADuplicateIsRefusedWithItsLineAndASixthMemberDropped) {
    PlayerTeam t;
    ASSERT_TRUE(t.AddMember(TeamListRecord("甲", 1, 0)));
    EXPECT_FALSE(t.AddMember(TeamListRecord("甲", 2, 0)));
    ASSERT_EQ(ui.lines.size(), 1u);
    EXPECT_EQ(ui.lines[0], "甲已经在队伍中！");
    // The refused record had id 2. The stored id is still 1, so AddMember does not update a listed
    // member; UpdateFromServer does that.
    EXPECT_EQ(t.At(0).id, 1);
    for (const char* n : {"乙", "丙", "丁", "戊"}) EXPECT_TRUE(t.AddMember(TeamListRecord(n, 3, 0)));
    EXPECT_FALSE(t.AddMember(TeamListRecord("己", 9, 0)));
    EXPECT_EQ(t.Count(), PlayerTeam::kCapacity);
    // Still the one line from the duplicate: a sixth member is refused without telling the player.
    EXPECT_EQ(ui.lines.size(), 1u);
}

TEST_F(TeamRules, AStatusRecordShowsTheLifeAndTellsAboutTheTarget) {
    PlayerActor* ann = Candidate(60001, "Ann", 0, 1);
    PlayerActor* bob = Candidate(60002, "Bob", 0, 1);
    PlayerTeam t;
    t.AddMember("Ann", 0);
    t.AddMember("Bob", 0);
    me->target = 60001;
    ASSERT_TRUE(t.UpdateMemberStatus(0, StatusRecord("Ann", 60001, 70, 140, 30, 2)));
    ASSERT_TRUE(t.UpdateMemberStatus(1, StatusRecord("Bob", 60002, 10, 20, 31, 3)));
    // With actor id 0 the team entry is still updated, but there is no actor to pass the life to.
    // That is why Bob's actor keeps 10 below while the team shows 11.
    ASSERT_TRUE(t.UpdateMemberStatus(1, StatusRecord("Bob", 0, 11, 20, 31, 3)));  // no actor named
    EXPECT_EQ(ann->Attrib().GetValue(33), 70);
    EXPECT_EQ(ann->Attrib().GetValue(34), 140);
    EXPECT_EQ(bob->Attrib().GetValue(33), 10);
    EXPECT_EQ(t.At(1).hp, 11);
    int raised = 0;
    // Three records were applied, but only Ann is the main player's target. Event 1314 must
    // therefore be raised once, with her id, and not for Bob.
    for (const auto& d : ui.dispatched)
        if (d.id == 1314) {
            ++raised;
            EXPECT_EQ(d.actor, 60001u);
        }
    EXPECT_EQ(raised, 1);
}

TEST_F(TeamRules, TheCovenantCountsDownOnTheFrameClock) {
    const uint8_t state[11] = {0x4D, 0x0E, 0, 0, 1, 0, 0, 0x4D, 0x0E, 0, 0};  // id 3661, running, 3661 s
    struct Case {
        uint8_t running, timeOver;
        uint32_t elapsedMs;
        const char* text;
    } const cases[] = {
        {1, 0, 2500, "01:00:59"}, {1, 1, 2500, "00:00:00"}, {0, 0, 2500, "01:01:01"},
        {1, 0, 0, "01:01:01"},    {1, 0, 4000000, "00:00:00"},
    };
    for (const Case& c : cases) {
        TeamCovenant cov;
        cov.Copy(state);
        // Set after the copy, so one state array serves all the cases.
        cov.running = c.running;
        cov.timeOver = c.timeOver;
        // The clock moves on only after Copy has taken the state, so the whole step counts as
        // elapsed time. It is not set back between cases; each new covenant starts from the
        // current value.
        now += c.elapsedMs;
        // 2500 ms count as 2 whole seconds: 3661 - 2 = 3659, or 01:00:59. A covenant that is not
        // running keeps 01:01:01, one marked time over shows zero, and 4000 s against 3661 stops
        // at zero and does not wrap.
        EXPECT_EQ(cov.FormatRemainingTime(), c.text) << int(c.running) << int(c.timeOver) << " " << c.elapsedMs;
    }
}

TEST_F(TeamRules, EachStateFormReadsItsFields) {
    // 11 bytes {id, running, bargain, time over, seconds}.
    const uint8_t mid[11] = {1, 0, 0, 0, 1, 1, 0, 0x8D, 0x0E, 0, 0};
    // 12 bytes {-, id, time over, seconds, bargain, running}.
    const uint8_t longForm[12] = {3, 2, 0, 0, 0, 1, 0x10, 0, 0, 0, 1, 1};
    // 10 bytes {id, time over, seconds, bargain}.
    const uint8_t shortForm[10] = {1, 0, 0, 0, 0, 0x20, 0, 0, 0, 1};
    TeamCovenant a, b, c, d;
    a.Copy(mid);
    b.InitFromState(longForm);
    c.InitFromShortState(shortForm);
    d.InitById(2);
    EXPECT_EQ(a.GetId(), 1);
    EXPECT_TRUE(a.IsRunning());
    EXPECT_TRUE(a.IsBargainEnabled());
    // The bytes 8D 0E read low byte first give 0x0E8D = 3725 seconds, which is 1 h 2 min 5 s. The
    // clock has not moved since the copy, so the full time is shown.
    EXPECT_EQ(a.seconds, 3725u);
    EXPECT_EQ(a.FormatRemainingTime(), "01:02:05");
    EXPECT_EQ(b.GetId(), 2);
    EXPECT_EQ(b.timeOver, 1);
    EXPECT_EQ(b.seconds, 16u);
    EXPECT_TRUE(b.IsBargainEnabled() && b.IsRunning());
    EXPECT_EQ(c.GetId(), 1);
    EXPECT_EQ(c.seconds, 32u);
    // The short form has no running byte, so the covenant stays stopped, whatever its other fields
    // say.
    EXPECT_FALSE(c.IsRunning());
    EXPECT_TRUE(c.IsBargainEnabled());
    EXPECT_FALSE(d.IsRunning() || d.IsBargainEnabled());
    // Even a covenant built from a bare id notes the frame clock as its arrival time.
    EXPECT_EQ(d.arrivalTick, now);
    // The records bind the names, texts and effects of the demo table.
    ASSERT_NE(a.GetRecord(), nullptr);
    EXPECT_EQ(a.GetRecord()->name, "同心契约");
    EXPECT_FALSE(a.GetRecord()->text1.empty());
    EXPECT_EQ(a.GetEffectPath(), "res/effect/9301.gsa");
    EXPECT_NE(a.GetEffect(), nullptr);
    EXPECT_EQ(a.GetEffect(), a.GetEffect());  // made once
    TeamCovenant copy;
    copy.Copy(a);
    EXPECT_EQ(copy.GetEffectPath(), "res/effect/9301.gsa");
    EXPECT_EQ(copy.seconds, 3725u);
    // An id without a record: no effect, no texts, no path.
    TeamCovenant none;
    none.InitById(777);
    EXPECT_EQ(none.GetRecord(), nullptr);
    EXPECT_EQ(none.GetEffect(), nullptr);
    EXPECT_EQ(none.GetEffectPath(), "");
    // Short states read zeros past their end.
    TeamCovenant cut;
    cut.InitFromState(std::span<const uint8_t>(longForm, 3));
    // The three bytes are the skipped first one and the low half of the id. The missing upper half
    // reads as zero, so the id is still 2.
    EXPECT_EQ(cut.GetId(), 2);
    EXPECT_EQ(cut.seconds, 0u);
}

TEST_F(TeamRules, TheTeamsCovenantComesAndGoesWithItsState) {
    PlayerTeam t;
    const uint8_t on[11] = {2, 0, 0, 0, 1, 0, 0, 10, 0, 0, 0};
    const uint8_t off[11] = {};
    // A state with id 0 means no covenant, so no object is made. The same state later removes the
    // one that exists, and the id then reads 0.
    t.SetCovenant(off);
    EXPECT_EQ(t.GetCovenant(), nullptr);
    t.SetCovenant(on);
    ASSERT_NE(t.GetCovenant(), nullptr);
    EXPECT_EQ(t.GetCovenantId(), 2);
    // The team keeps the raw state bytes next to the covenant it builds from them.
    EXPECT_EQ(t.covenantBlock[0], 2);
    t.SetCovenant(off);
    EXPECT_EQ(t.GetCovenantId(), 0);
}

// This test runs without the TeamRules fixture, so it clears the shared filter itself at both
// ends.
TEST(TeamSearchFilterBytes, BuildReadAndRoundTrip) {
    ClearTeamSearchFilter();
    const int32_t allowed[11] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    BuildTeamSearchFilter(1, allowed, 11, 1, 1);
    const TeamSearchFilter& f = GetTeamSearchFilter();
    EXPECT_EQ(f.bytes[0], 0x40 | 0x20 | 0x10 | 0x08);
    EXPECT_EQ(f.bytes[1], 0);  // gender code 1 stores gender 0
    // Each allowed entry becomes the bit of its index: entries 1, 4 and 10 give 2 + 16 + 1024 =
    // 1042.
    EXPECT_EQ(f.ProfessionMask(), (1u << 1) | (1u << 4) | (1u << 10));
    TeamSearchSettings s = ReadTeamSearchFilter();
    EXPECT_EQ(s.firstSwitch, 1);
    EXPECT_EQ(s.professionOn, 1);
    EXPECT_EQ(s.sameFamily, 1);
    EXPECT_EQ(s.genderCode, 1);
    EXPECT_EQ(std::vector<int32_t>(s.allowed, s.allowed + 11), std::vector<int32_t>(allowed, allowed + 11));
    // The six bytes copy whole, in and out.
    const uint8_t raw[6] = {0x28, 1, 0x12, 0, 0, 0};
    SetTeamSearchFilter(raw);
    EXPECT_EQ(std::memcmp(GetTeamSearchFilter().bytes, raw, 6), 0);
    s = ReadTeamSearchFilter();
    // The gender code is the stored gender plus one, so a stored 1 reads as 2; code 0 is left for
    // no gender filter. The third raw byte, 0x12, is bits 1 and 4, the two professions checked
    // below.
    EXPECT_EQ(s.genderCode, 2);
    EXPECT_EQ(s.firstSwitch + s.sameFamily, 0);
    EXPECT_EQ(s.allowed[1] + s.allowed[4], 2);
    // No flags: the profession filter is off.
    BuildTeamSearchFilter(0, allowed, 0, 0, 0);
    // A count of 0 switches the profession filter off, although the array passed in still has
    // entries set.
    EXPECT_EQ(GetTeamSearchFilter().bytes[0], 0);
    EXPECT_EQ(ReadTeamSearchFilter().professionOn, 0);
    SetTeamSearchFilter(std::span<const uint8_t>(raw, 1));  // short: zeros after
    EXPECT_EQ(GetTeamSearchFilter().bytes[1], 0);
    ClearTeamSearchFilter();
}

TEST_F(TeamRules, TheFilterDecidesWhoPasses) {
    Candidate(60001, "战士男", 0, 1, "青龙");
    Candidate(60002, "药师女", 1, 4, "白虎");
    Candidate(60003, "怪职业", 0, 11, "青龙");
    Candidate(60004, "负职业", 0, -1, "青龙");
    me->SetClanName("青龙");
    // Entries without a value are zero. The array needs its full 11 places because some cases pass
    // a count of 11.
    const int32_t warriorAndHealer[11] = {0, 1, 0, 0, 1};
    // The same zeros serve two meanings: with count 0 there is no profession filter, with count 11
    // there is one that allows nobody.
    const int32_t none[11] = {};
    struct Case {
        const char* what;
        const int32_t* allowed;
        int count, sameFamily, genderCode;
        std::vector<bool> pass;  // 战士男, 药师女, 怪职业, 负职业, someone not in view
    } const cases[] = {
        {"no filter", none, 0, 0, 0, {true, true, true, true, false}},
        {"professions 1 and 4", warriorAndHealer, 11, 0, 0, {true, true, false, false, false}},
        {"an empty mask", none, 11, 0, 0, {false, false, false, false, false}},
        {"same family", none, 0, 1, 0, {true, false, true, true, false}},
        {"women", none, 0, 0, 2, {false, true, false, false, false}},
        {"men of the family, 1 or 4", warriorAndHealer, 11, 1, 1, {true, false, false, false, false}},
    };
    for (const Case& c : cases) {
        BuildTeamSearchFilter(0, c.allowed, c.count, c.sameFamily, c.genderCode);
        std::vector<bool> got;
        // 路人 has no actor in view, so the name fails in every row, even with no filter set.
        // Professions 11 and -1 lie outside the 11 entries and fail once the profession filter is
        // on, but pass the other filters.
        for (const char* n : {"战士男", "药师女", "怪职业", "负职业", "路人"}) got.push_back(PassesTeamSearchFilter(n));
        EXPECT_EQ(got, c.pass) << c.what;
    }
    // Without a family of its own the main player's same-family switch lets everyone by.
    me->SetClanName("");
    BuildTeamSearchFilter(0, none, 0, 1, 0);
    EXPECT_TRUE(PassesTeamSearchFilter("药师女"));
}

TEST(TeamCreateTexts, KeptWithinTheirFields) {
    const std::string longName(40, 'n'), longNote(300, 'x');
    SetTeamCreateTexts(longName.c_str(), longNote.c_str());
    // Like a member name, the team name keeps 31 bytes; the note keeps 255.
    EXPECT_EQ(std::string(GetTeamCreateName()), longName.substr(0, 31));
    EXPECT_EQ(std::string(GetTeamCreateNote()), longNote.substr(0, 255));
    SetTeamCreateTexts("甲乙", std::string(254, 'x').append("甲").c_str());  // the last character does not fit
    EXPECT_STREQ(GetTeamCreateName(), "甲乙");
    // After 254 bytes one byte of room is left, too little for 甲. The whole character is dropped,
    // so the note does not end in half of one.
    EXPECT_EQ(std::string(GetTeamCreateNote()), std::string(254, 'x'));
    SetTeamCreateTexts(nullptr, "note");
    // A null text empties its field and does not stop the other from being set.
    EXPECT_STREQ(GetTeamCreateName(), "");
    EXPECT_STREQ(GetTeamCreateNote(), "note");
}
