// The land war: the land list and its script table, the war's side pair and
// the name colours' question, the alliance entries the requests name, the
// result texts, the history text, the wage book and its file.
#include <filesystem>

#include "tests/features/social/family_war_fixture.h"
#include "world/map/map_state.h"
#include "world/msg_queue.h"

namespace famwar {
namespace {

namespace fs = std::filesystem;

// One land as the tests describe it. LandList turns it into a 77-byte record; a lord left empty
// stands for a land without an owner, and city1 and city2 are map ids to be looked up among the
// map definitions.
struct Land {
    int id;
    std::string lord, leader;
    int32_t city1 = 0, city2 = 0;
    int32_t tax = 0;
};

// Builds the sub 31 body: a 3-byte header (sub, 16-bit count), then 77 bytes per land, so land i
// starts at 3 + 77 * i. With `announced` left at -1 the header carries the real count; another
// value makes the header disagree with the bytes that follow.
Body LandList(const std::vector<Land>& lands, int announced = -1) {
    Body b(3 + 77 * static_cast<int>(lands.size()));
    b.U8(0, 31).U16(1, announced < 0 ? static_cast<int>(lands.size()) : announced);
    for (size_t i = 0; i < lands.size(); ++i) {
        const int at = 3 + 77 * static_cast<int>(i);
        const Land& l = lands[i];
        // The fixed 3 and 9 are the same for every land; the 9 at offset 62 is what the tests read
        // back as memtotal.
        b.I32(at + 4, l.tax).Text(at + 12, l.lord).Text(at + 28, l.leader).U16(at + 60, 3).U16(at + 62, 9);
        b.U16(at + 64, l.id).U8(at + 67, 4).U8(at + 68, 2).I32(at + 69, l.city1).I32(at + 73, l.city2);
    }
    return b;
}

// Sub 36: the lord alliance of `lord` families, then attacker alliances of
// the given sizes; family k of alliance a is named "A<a>F<k>" with the pair
// (a * 100 + k, 7).
Body WarInfo(int land, int lord, const std::vector<int>& alliances, int lordAnnounced = -1, int allianceAnnounced = -1) {
    Body b(1 + FmLandWar::kWarInfoSize);
    b.U8(0, 36).U16(1, land).U16(3, lordAnnounced < 0 ? lord : lordAnnounced);
    // 32 slots of 24 bytes start at 5 and end at 773, exactly where the alliance count sits. The
    // loop stops at 32 so that a larger `lord` cannot write over that count.
    for (int k = 0; k < std::min(lord, 32); ++k)
        b.I32(5 + 24 * k, 9000 + k).I32(9 + 24 * k, 7).Text(13 + 24 * k, "L" + std::to_string(k));
    b.U8(773, allianceAnnounced < 0 ? static_cast<int>(alliances.size()) : allianceAnnounced);
    for (size_t a = 0; a < alliances.size() && a < 64; ++a) {
        // An alliance block is 770 bytes: a 16-bit family count plus 32 slots of 24. Alliance 1
        // therefore starts at 1544, and its family 2 at 1594.
        const int at = 774 + 770 * static_cast<int>(a);
        // The size is written unclamped, so an alliance of 50 announces 50 families while the loop
        // below fills 32 slots.
        b.U16(at, alliances[a]);
        for (int k = 0; k < std::min(alliances[a], 32); ++k)
            b.I32(at + 2 + 24 * k, static_cast<int>(a) * 100 + k).I32(at + 6 + 24 * k, 7)
                .Text(at + 10 + 24 * k, "A" + std::to_string(a) + "F" + std::to_string(k));
    }
    return b;
}

class LandWarTest : public FamilyWarTest {
protected:
    void SetUp() override {
        FamilyWarTest::SetUp();
        // The city ids used in the land records must have names here. Id 999 is left undefined,
        // which is how a lookup without a match gets tested.
        data_->mapState().defs[801] = MapDef{"", "", "龙城"};
        data_->mapState().defs[802] = MapDef{"", "", "青城"};
        data_->mapState().defs[803] = MapDef{"", "", "白城"};
    }
    fs::path WageFile() const { return dir_.path() / "accounts" / "memrate.dat"; }
    // Sends sub 45, which opens or resets the wage book with the family's money. The 64-bit amount
    // travels as two 32-bit halves, low half first: 3123456789 does not fit a signed 32-bit value,
    // yet its bits survive in the low half and the high half is 0.
    void Wages(int64_t copper = 0) {
        Body b(11);
        b.U8(0, 45).I32(3, static_cast<int32_t>(copper)).I32(7, static_cast<int32_t>(copper >> 32));
        Msg(b);
    }
    // Sends a bare result code. The mask keeps the low byte, so -6 travels as 250 and has to be
    // read back as a signed byte to find its text.
    void Code(int sub, int code) { Msg(Body(2).U8(0, sub).U8(1, code & 0xFF)); }
    std::string LastLine() const { return events.lines.empty() ? std::string() : events.lines.back().text; }
};

TEST_F(LandWarTest, LandTableNamesTheLordOrNobodyAndTheDragonCitysSecondCity) {
    Msg(LandList({{1, "青龙", "Hero", 801, 803, 500}, {2, "", "", 802, 803}, {3, "白虎", "Ann", 802, 999}}));
    EXPECT_EQ(FiredArgs(kUiOnLandList).size(), 1u);
    EXPECT_EQ(Num("GetLandWarInfoNum()"), 3);
    EXPECT_EQ(Str("GetLandWarInfo(0).fmname"), "青龙");
    EXPECT_EQ(Num("GetLandWarInfo(0).status"), 1);
    EXPECT_EQ(Num("GetLandWarInfo(0).totaltax"), 500);
    EXPECT_EQ(Str("GetLandWarInfo(0).city1"), "龙城");
    EXPECT_EQ(Str("GetLandWarInfo(0).city2"), "新手村");  // whatever the second id says
    EXPECT_EQ(Str("GetLandWarInfo(1).fmname"), "暂无领主");
    EXPECT_EQ(Num("GetLandWarInfo(1).status"), 0);
    EXPECT_EQ(Str("GetLandWarInfo(1).city2"), "白城");
    EXPECT_EQ(Str("GetLandWarInfo(2).city2"), "");  // not on the map list
    EXPECT_EQ(Num("GetLandWarInfo(2).memtotal"), 9);
    // Land 4 did not come; an index outside 0..3 is refused.
    EXPECT_EQ(Str("GetLandWarInfo(3).fmname"), "");
    // Index 3 is still a valid slot, so it answers with an empty record and id 0 instead of
    // failing.
    EXPECT_EQ(Num("GetLandWarInfo(3).landid"), 0);
    EXPECT_EQ(Str("GetLandWarInfo(7).fmname"), "");
    // The land rows read the same records: city, lord, tax, members.
    ListRow row;
    ASSERT_TRUE(hub.GetListRow(FmLandWar::kRowLands, 0, row));
    EXPECT_STREQ(row.text[0], "龙城");
    EXPECT_STREQ(row.text[1], "青龙");
    EXPECT_EQ(row.number[0], 500);
    ASSERT_TRUE(hub.GetListRow(FmLandWar::kRowLands, 1, row));
    EXPECT_STREQ(row.text[1], "暂无领主");
    ASSERT_TRUE(hub.GetListRow(FmLandWar::kRowLands, 2, row));
    EXPECT_EQ(row.number[2], 9);
    EXPECT_FALSE(hub.GetListRow(FmLandWar::kRowLands, 3, row));
    EXPECT_FALSE(hub.GetListRow(FmLandWar::kRowLands, 7, row));
    // Of the three calls, the last one alone may send. Script indexes start at 0 and land ids at
    // 1, so index 2 asks for land 3.
    Run("StartLandWar(7) StartLandWar(-1) StartLandWar(2)");
    ASSERT_EQ(Reqs(45, 57).size(), 1u);
    EXPECT_EQ(Reqs(45, 57)[0].U16(1), 3);
    EXPECT_NE(Log().find("land index 7 refused"), std::string::npos);
    // A count beyond the bytes keeps the records present.
    Msg(LandList({{1, "甲", "乙"}}, 300));
    EXPECT_EQ(Num("GetLandWarInfoNum()"), 1);
}

TEST_F(LandWarTest, TheWarSetsTheSidesAndCountsOnlyOnAWarMap) {
    Body b(21);
    // Byte 1 is the result code, 0 for success. The first pair (11, 12) is the attacker's, the
    // second (21, 22) is the side the own player is put on.
    b.U8(0, 33).U8(1, 0).U8(4, 1).I32(5, 11).I32(9, 12).I32(13, 21).I32(17, 22);
    Msg(b);
    EXPECT_EQ(me->GetFamilyKey()[0], 21);
    EXPECT_EQ(me->GetFamilyKey()[1], 22);
    int32_t a = 0, c = 0;
    ASSERT_TRUE(hub.GetLandWarAttacker(a, c));
    EXPECT_EQ(a, 11);
    EXPECT_EQ(c, 12);
    EXPECT_FALSE(hub.IsLandWarActiveHere());
    // The running war alone is not enough: the same question turns true once the current map has
    // the war type 99.
    zone.type = 99;
    EXPECT_TRUE(hub.IsLandWarActiveHere());
    // Sub 43 ends it; sub 44 moves the players of one side to another.
    Msg(Body(12).U8(0, 43).U16(1, 2).U8(3, 0).I32(4, 31).I32(8, 32));
    // The map type is still 99 here, so the answer turns false because of sub 43 and not because
    // of the map.
    EXPECT_FALSE(hub.IsLandWarActiveHere());
    EXPECT_EQ(war->warLand(), 2);
    EXPECT_EQ(war->sidePair()[0], 31);
    PlayerActor* p = AddPlayer(40, "Bob", "青龙");
    // Bob's key equals the first pair of sub 44, (5, 6), so he is moved to the second, (8, 9).
    p->SetFamilyKey(5, 6);
    Msg(Body(19).U8(0, 44).I32(3, 5).I32(7, 6).I32(11, 8).I32(15, 9));
    EXPECT_EQ(p->GetFamilyKey()[0], 8);
    EXPECT_EQ(p->GetFamilyKey()[1], 9);
}

TEST_F(LandWarTest, EveryResultCodeShowsItsText) {
    struct Case {
        int sub, code;
        const char* text;  // null: silent
    };
    // The same code means different things per sub: 9 is a data error for 32 but a wrong leader
    // family for 34. Codes without an entry also differ: 32 and 33 stay silent, while 46 and 47
    // fall back to a general error text.
    const Case cases[] = {
        {32, 0, nullptr},
        {32, 1, "对不起,您当前没有家族!"},
        {32, 8, nullptr},
        {32, 9, "对不起, 数据错误"},
        {32, 12, "对不起, 领主家族被打败后7天内不能参加任何领地的领地战"},
        {32, 13, nullptr},
        {34, 8, "对不起, 联盟首领家族拒绝您加入"},
        {34, 9, "对不起, 该家族不是首领家族"},
        {34, 11, "对不起, 您的家族已参加其它领地战争"},
        {34, 7, "对不起, 总参战家族已达到上限"},
        {33, 2, "对不起,战场地图人数已满!"},
        {33, 6, "对不起, 后续战争，该领地不是宣战的领地!"},
        {33, 7, nullptr},
        {46, 1, "对不起, 您不属于领主家族!"},
        {46, 5, "工资发放错误!"},
        {46, 6, "对不起, 提现和发放工资当日总额超过5000金的上限!"},
        {46, 9, "工资发放错误!"},
        {47, 0, "豁免红色玩家成功!"},
        {47, -6, "对方不是红名!"},
        {47, -7, "豁免红名是不知名错误!"},
        {47, 3, "豁免红名是不知名错误!"},
    };
    for (const Case& c : cases) {
        // Silence is checked by the number of lines, because the last line still holds the text of
        // an earlier case.
        const size_t before = events.lines.size();
        Code(c.sub, c.code);
        if (!c.text) {
            EXPECT_EQ(events.lines.size(), before) << c.sub << "/" << c.code;
        } else {
            EXPECT_EQ(LastLine(), c.text) << c.sub << "/" << c.code;
        }
    }
}

TEST_F(LandWarTest, AllianceRequestsNameTheChosenEntry) {
    // Land 3, two lord families and attacker alliances of 3 and 4, so attacker indexes run from 0
    // to 6 and lord indexes from 0 to 1.
    Msg(WarInfo(3, 2, {3, 4}));
    EXPECT_EQ(FiredArgs(kUiOnLandWarInfo).size(), 1u);
    EXPECT_EQ(Num("select(1, GetLandFamilyCount())"), 7);
    EXPECT_EQ(Num("select(2, GetLandFamilyCount())"), 2);
    // (0, 5) over alliances of 3 and 4 is the third family of the second.
    Run("FamilyJoinLandWarReq(0, 5)");
    ASSERT_EQ(Reqs(45, 59).size(), 1u);
    EXPECT_EQ(Reqs(45, 59)[0].U16(1), 3);
    EXPECT_EQ(Reqs(45, 59)[0].I32(3), 102);
    EXPECT_EQ(Reqs(45, 59)[0].I32(7), 7);
    // Index 6 skips the 3 families of the first alliance and lands on family 3 of the second, pair
    // (103, 7). The call also remembers that alliance's leader, checked below.
    Run("FamilyLandMenuFMReq(0, 6)");
    ASSERT_EQ(Reqs(45, 62).size(), 1u);
    EXPECT_EQ(Reqs(45, 62)[0].I32(3), 103);
    EXPECT_EQ(war->chosenAlliance()[0], 100);  // the second alliance's leader
    // A first argument of 1 picks from the lord alliance instead, so index 1 is the pair (9001,
    // 7).
    Run("FamilyKickFMReq(1, 1)");
    ASSERT_EQ(Reqs(45, 63).size(), 1u);
    EXPECT_EQ(Reqs(45, 63)[0].I32(3), 9001);
    // Each index lies just outside its list: 2 of two lords, 7 of seven attackers, and -1. The
    // request counts below must stay at one.
    Run("FamilyKickFMReq(1, 2) FamilyJoinLandWarReq(0, 7) FamilyJoinLandWarReq(0, -1)");
    EXPECT_EQ(Reqs(45, 63).size(), 1u);
    EXPECT_EQ(Reqs(45, 59).size(), 1u);
    // Starts as true so that the false expected for a leader family has to be written by the call.
    bool notFirst = true;
    EXPECT_EQ(war->GetAttackerFamilyName(3, notFirst), "A1F0");
    EXPECT_FALSE(notFirst);
    EXPECT_EQ(war->GetAttackerFamilyName(4, notFirst), "A1F1");
    EXPECT_TRUE(notFirst);
    ListRow row;
    ASSERT_TRUE(hub.GetListRow(FmLandWar::kRowAttackers, 4, row));
    EXPECT_STREQ(row.text[0], "A1F1");
    EXPECT_EQ(row.flags, 1u);
    EXPECT_FALSE(hub.GetListRow(FmLandWar::kRowAttackers, 7, row));
    // The exit request takes its land id from the last war info, not from the arguments.
    Run("FamilyLandWarExitReq(0, 0)");
    ASSERT_EQ(Reqs(45, 64).size(), 1u);
    EXPECT_EQ(Reqs(45, 64)[0].U16(1), 3);
}

TEST_F(LandWarTest, CountsBeyondTheBlocksAreClamped) {
    // Lord alliance 40 (of 32), 100 attacker alliances (of 64), one with 50 families (of 32).
    std::vector<int> alliances(64, 1);
    alliances[0] = 50;
    Msg(WarInfo(1, 32, alliances, 40, 100));
    EXPECT_EQ(war->LordCount(), 32);
    EXPECT_EQ(war->AllianceCount(), 64);
    EXPECT_EQ(war->AllianceFamilies(0), 32);
    // The total must use the clamped sizes: 32 for the first alliance plus one for each of the
    // other 63, 95 in all.
    EXPECT_EQ(war->AttackerFamilyTotal(), 32 + 63);
    bool notFirst = false;
    // Index 32 shows the clamp at work in the lookup: with the announced 50 it would still fall
    // inside the first alliance, with 32 it is the first family of the second.
    EXPECT_EQ(war->GetAttackerFamilyName(32, notFirst), "A1F0");
    EXPECT_EQ(war->GetLordAllyFamilyName(32, notFirst), "");
    // A short body leaves the rest zero.
    Msg(Body(3).U8(0, 36).U16(1, 2));
    EXPECT_EQ(war->LandWarLandId(), 2);
    EXPECT_EQ(war->AllianceCount(), 0);
    // History: at most 200 entries, and no more than the bytes hold.
    Body h(5 + 88 * 3);
    // Three 88-byte entries with their ids at 5, 93 and 181, under an announced count of 5000.
    h.U8(0, 40).I32(1, 5000).I32(5, 41).I32(93, 42).I32(181, 43);
    Msg(h);
    EXPECT_EQ(war->HistoryCount(), 3);
    EXPECT_EQ(FiredArgs(kUiOnLandHistory).back(), "3");
    // The detail request sends the entry's id, not its index: index 1 gives 42. Index 3 is past
    // the three entries and sends nothing.
    Run("FamilyLandHistDetailReq(1) FamilyLandHistDetailReq(3)");
    ASSERT_EQ(Reqs(45, 66).size(), 1u);
    EXPECT_EQ(Reqs(45, 66)[0].I32(1), 42);
}

// Builds the sub 41 body. The 64 attacker slots of 48 bytes run from 113 to 3185, where the two
// counts follow; `attackers` is announced as given, but at most 64 slots are filled.
Body Detail(const std::string& lord, const std::string& winner, int attackers) {
    Body b(1 + FmLandWar::kDetailSize);
    std::tm t{};
    // Years count from 1900 and months from 0, so 126, 4, 9 is 9 May 2026. mktime reads the fields
    // as local time, and -1 lets it work out daylight saving itself.
    t.tm_year = 126;
    t.tm_mon = 4;
    t.tm_mday = 9;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    b.U8(0, 41).I32(5, static_cast<int32_t>(mktime(&t))).Text(13, "青州").Text(45, winner).Text(61, lord);
    b.Text(77, lord.empty() ? "" : "老大").I32(109, attackers);
    for (int i = 0; i < std::min(attackers, 64); ++i) b.Text(113 + 48 * i, "攻" + std::to_string(i)).Text(129 + 48 * i, "长" + std::to_string(i));
    b.I32(3185, 120).I32(3189, 7);
    return b;
}

TEST_F(LandWarTest, HistoryTextWithAndWithoutALord) {
    Msg(Detail("青龙", "攻0", 2));
    EXPECT_EQ(FiredArgs(kUiOnLandHistoryDetail).size(), 1u);
    EXPECT_EQ(Str("GetFMLandHistDetail()"),
              "2026年5月9日\n青州领地战暴发\n\n领地领主家族\n青龙, 族长老大\n领主联盟家族\n青龙家族, 族长老大\n"
              "攻方联盟家族\n攻0家族, 族长长0\n攻1家族, 族长长1\n参战人次: 120\n死亡人次: 7\n\n领主联盟战败\n"
              "攻0家族成为青州城新领主\n");
    // The winner is the lord itself, so the attackers are the ones reported beaten; in the case
    // above the winner was an attacker.
    Msg(Detail("青龙", "青龙", 0));
    EXPECT_NE(war->HistoryText().find("攻方联盟战败\n"), std::string::npos);
    // No lord: only the land, the counts and the new lord; an attacker count
    // beyond the block is clamped.
    Msg(Detail("", "白虎", 500));
    EXPECT_EQ(war->HistoryText(), "2026年5月9日\n青州领地战暴发\n\n参战人次: 120\n死亡人次: 7\n\n白虎家族成为青州城新领主\n");
}

TEST_F(LandWarTest, AllianceQuestionsAreAnsweredOnlyFromTheirOwnRecord) {
    Run("FamilyLandNoticeRes(1)");  // nothing queued
    EXPECT_TRUE(Reqs(45, 60).empty());
    // Another question at the head: its sender is never taken for a card.
    data_->PostChatMsg(1246, "屋主", "", 0, 0);
    data_->GetMsgQueue(1441).PopFront();
    Run("FamilyLandNoticeRes(1)");
    EXPECT_TRUE(Reqs(45, 60).empty());
    Body card(64);
    // The card names the land (2), the asking family's pair (55, 66), its name and its leader.
    // Land and pair have to come back in the answer.
    card.U8(0, 35).U16(1, 2).I32(3, 55).I32(7, 66).Text(11, "朱雀").Text(27, "族长丙");
    Msg(card);
    const QueuedMsg* q = data_->GetMsgQueue(1441).PopFront();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->eventId, 1441u);
    EXPECT_STREQ(q->sender, "朱雀");
    // The question has already been popped when the script answers, so the reply must still find
    // the land and pair that belong to it.
    Run("FamilyLandNoticeRes(1)");
    ASSERT_EQ(Reqs(45, 60).size(), 1u);
    const Req r = Reqs(45, 60)[0];
    EXPECT_EQ(r.U16(1), 2);
    EXPECT_EQ(r.I32(3), 55);
    EXPECT_EQ(r.I32(7), 66);
    EXPECT_EQ(r.U8(11), 1);
    // Sub 37 shows a card in the land box.
    card.U8(0, 37).U8(59, 5).U16(60, 4).U16(62, 12);
    Msg(card);
    EXPECT_EQ(Str("GetFMLandFamily().fmname"), "朱雀");
    EXPECT_EQ(Num("GetFMLandFamily().fmlevel"), 5);
    EXPECT_EQ(Num("GetFMLandFamily().online"), 4);
    EXPECT_EQ(Num("GetFMLandFamily().total"), 12);
}

TEST_F(LandWarTest, EnteringTheWarIsAskedAndAYesSendsTheValue) {
    Msg(Body(3).U8(0, 42).U16(1, 4));
    const QueuedMsg* q = data_->GetMsgQueue(1442).PopFront();
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(q->eventId, 1442u);
    // A no sends nothing. The same record is then answered with yes, which returns the value 4
    // from sub 42.
    hub.AnswerQuestion(*q, false);
    EXPECT_TRUE(Reqs(45, 58).empty());
    hub.AnswerQuestion(*q, true);
    ASSERT_EQ(Reqs(45, 58).size(), 1u);
    EXPECT_EQ(Reqs(45, 58)[0].U16(1), 4);
}

TEST_F(LandWarTest, WageBookRoundTripsThroughItsFile) {
    JoinThree();
    Wages(3123456789LL);
    ASSERT_EQ(FiredArgs(kUiOnWageBook).size(), 1u);
    // One gold is 1000000 copper, so 3123456789 copper is shown as 3123, 456 and 789.
    EXPECT_EQ(FiredArgs(kUiOnWageBook)[0], "1,3,3123,456,789,0");
    // Members by contribution: Hero 50, Ann 30, Bob 10.
    EXPECT_EQ(MemberNames(), (std::vector<std::string>{"Hero", "Ann", "Bob"}));
    // Index -1 sets the default wage, which leaves the present members alone: Ann stays at 0. The
    // limit of 2147 comes from the amount in copper: 2147000000 fits a signed 32-bit field,
    // 2148000000 does not.
    Run("SetFMLandPlayerWage(-1, 5) SetFMLandPlayerWage(0, 2147) SetFMLandPlayerWage(2, 20) SetFMLandPlayerWage(1, 2148)");
    EXPECT_EQ(LastLine(), "对不起, 工资只能在0到2147金之间!");
    EXPECT_EQ(Num("GetFMLandPlayerWage(0).money"), 2147);
    EXPECT_EQ(Num("GetFMLandPlayerWage(1).money"), 0);
    EXPECT_EQ(Str("GetFMLandPlayerWage(1).position"), "长老");
    EXPECT_EQ(Str("GetFMLandPlayerWage(3).name"), "数据出错");
    EXPECT_EQ(Num("GetFMLandPlayerWage(3).position"), 3);
    EXPECT_EQ(Num("GetFMLandPlayerWage(3).money"), 3);
    // 2147 for Hero, 20 for Bob and 0 for Ann, whose 2148 was refused.
    EXPECT_EQ(Num("FamilyLandGetAllWage()"), 2167);
    // The wage book's rows: member, position, wage; none past the members.
    struct WageRow {
        int index;
        const char* name;
        const char* position;
        int64_t wage;
    };
    for (const WageRow& w : {WageRow{0, "Hero", nullptr, 2147}, WageRow{1, "Ann", "长老", 0}, WageRow{2, "Bob", nullptr, 20}}) {
        ListRow row;
        ASSERT_TRUE(hub.GetListRow(FmLandWar::kRowWages, w.index, row)) << w.index;
        EXPECT_STREQ(row.text[0], w.name);
        if (w.position) {
            EXPECT_STREQ(row.text[1], w.position);
        }
        EXPECT_EQ(row.number[0], w.wage) << w.index;
    }
    ListRow none;
    EXPECT_FALSE(hub.GetListRow(FmLandWar::kRowWages, 3, none));
    EXPECT_FALSE(hub.GetListRow(FmLandWar::kRowWages, -1, none));
    Run("FamilyLandSalaryReq()");
    ASSERT_EQ(Reqs(45, 67).size(), 1u);
    // The request has a 3-byte header, then 36 bytes per member: the amount first, the name 4
    // bytes later. Ann's record starts at 3, Bob's at 39, Hero's at 75.
    const Req s = Reqs(45, 67)[0];
    // Map order: "Ann", "Bob", "Hero"; amounts in copper.
    EXPECT_EQ(s.U16(1), 3);
    EXPECT_EQ(s.Text(7), "Ann");
    EXPECT_EQ(s.I32(3), 0);
    EXPECT_EQ(s.Text(43), "Bob");
    EXPECT_EQ(s.I32(39), 20000000);
    EXPECT_EQ(s.Text(79), "Hero");
    EXPECT_EQ(s.I32(75), 2147000000);
    // Sending the request does not save anything; the file is written once the success code
    // arrives.
    EXPECT_FALSE(fs::exists(WageFile()));
    Code(46, 0);
    EXPECT_EQ(LastLine(), "工资发放成功!");
    EXPECT_EQ(FiredArgs(kUiOnWageBook).back(), "0");
    ASSERT_TRUE(fs::exists(WageFile()));
    // A 44-byte header and 36 bytes for each of the three members, 152 in all.
    EXPECT_EQ(fs::file_size(WageFile()), 44u + 3 * 36);
    // A reset reads the wages back; the working file is gone.
    Wages();
    EXPECT_EQ(Num("GetFMLandPlayerWage(0).money"), 2147);
    EXPECT_EQ(Num("GetFMLandPlayerWage(2).money"), 20);
    EXPECT_EQ(war->wageBook().defaultWage, 5);
    for (const auto& e : fs::directory_iterator(dir_.path() / "accounts"))
        EXPECT_EQ(e.path().filename(), "memrate.dat");
}

TEST_F(LandWarTest, WageFileOfAnotherFamilyOrCutShortIsReadSafely) {
    LandWageBook book;
    book.family = "白虎";
    book.defaultWage = 9;
    // Ann and Bob are also members of the player's family, so a total of 0 below shows that the
    // family name in the header decides, not the member names.
    book.wages = {{"Ann", 7}, {"Bob", 8}};
    std::vector<uint8_t> file = memrate::Encode(book);
    fs::create_directories(dir_.path() / "accounts");
    yxtest::WriteFile(WageFile(), std::string(file.begin(), file.end()));
    JoinThree();
    Wages();
    EXPECT_EQ(war->wageBook().defaultWage, 0);  // written for 白虎, not 青龙
    EXPECT_EQ(Num("FamilyLandGetAllWage()"), 0);

    LandWageBook mine;
    mine.family = "青龙";
    // "Gone" is in the file but not in the family, so a whole file adds up to 7 + 8 = 15 and not
    // 24.
    mine.wages = {{"Ann", 7}, {"Bob", 8}, {"Gone", 9}};
    struct Case {
        const char* what;
        int32_t announced;
        size_t keepBytes;
        int64_t total;
    };
    // The records used are limited by the announced count and by the complete records present.
    // With 100 bytes kept, Ann's record is whole and Bob's is cut, which leaves 7. A negative
    // count, or fewer bytes than the header needs, gives none.
    const Case cases[] = {
        {"whole", 3, 44 + 3 * 36, 15},
        {"short of the last record", 3, 44 + 36 + 20, 7},
        {"a thousand announced", 1000, 44 + 3 * 36, 15},
        {"negative", -5, 44 + 3 * 36, 0},
        {"header only", 3, 44, 0},
        {"cut header", 3, 30, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = memrate::Encode(mine);
        // The record count sits in the last four bytes of the 44-byte header.
        bytes::StoreLe32(bytes.data() + 40, static_cast<uint32_t>(c.announced));
        bytes.resize(std::min(bytes.size(), c.keepBytes));
        yxtest::WriteFile(WageFile(), std::string(bytes.begin(), bytes.end()));
        // Each pass resets the book from the new file, so wages loaded by the pass before must not
        // linger: the negative case follows one that totals 15.
        Wages();
        EXPECT_EQ(war->TotalWages(), c.total) << c.what;
        EXPECT_EQ(war->wageBook().wages.count("Gone"), 0u) << c.what;
    }
    // Another version is ignored.
    std::vector<uint8_t> v2 = memrate::Encode(mine);
    // The version is the first field. Family and member match, so the version is the one reason
    // for Apply to refuse, and it must leave Ann's wage at 0.
    bytes::StoreLe32(v2.data(), 2);
    LandWageBook check;
    check.family = "青龙";
    check.wages = {{"Ann", 0}};
    EXPECT_FALSE(memrate::Apply(v2.data(), v2.size(), check));
    EXPECT_EQ(check.wages["Ann"], 0);
}

TEST_F(LandWarTest, NoFamilyNoWageBook) {
    // Without a family the money message opens no book and fires no event, and the script calls
    // answer with the error name and 0.
    Wages(5);
    EXPECT_TRUE(FiredArgs(kUiOnWageBook).empty());
    EXPECT_EQ(Str("GetFMLandPlayerWage(0).name"), "数据出错");
    EXPECT_EQ(Num("FamilyLandIsLandLeader()"), 0);
}

}  // namespace
}  // namespace famwar
