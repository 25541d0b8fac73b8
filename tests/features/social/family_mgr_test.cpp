// The family manager behind the real dispatcher, script host and game data:
// message 45 in, the lists and my family as the scripts read them, and the
// requests that leave.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/bmp_file.h"
#include "net/net_client.h"
#include "tests/features/social/family_fixture.h"
#include "tests/support/ui_event_record.h"
#include "ui/widget/prop_value.h"
#include "ui/widget/ui_glue.h"
#include "ui/classes/ui_classes.h"
#include "ui/widget/ui_loader.h"
#include "ui/widget/widget.h"
#include "world/map/map_state.h"
#include "world/msg_queue.h"
#include "uires/ui_event_ids.h"

namespace family {

// ---- my family ----------------------------------------------------------------------

TEST_F(FamilyTest, MyFamilyArrivesWholeAndTheScriptsReadIt) {
    Msg(Sub0(Three()));
    // The player's clan name is taken from the family name in the message; nothing else in this
    // test sets it.
    EXPECT_STREQ(me->GetClanName(), "青龙");
    EXPECT_TRUE(events.HasEvent(1330, 0, 0));
    EXPECT_EQ(Num("GetFamilyDetialInfo().memcount"), 3);
    EXPECT_EQ(Num("GetFamilyDetialInfo().allycount"), 1);
    EXPECT_EQ(Num("GetFamilyDetialInfo().hoscount"), 1);
    EXPECT_EQ(Str("GetFamilyDetialInfo().name"), "青龙");
    EXPECT_EQ(Str("GetFamilyDetialInfo().logo"), "家族宣言");
    // A gold is 1,000,000 copper and a silver 1,000. The 3000000 sent gives gold 3, and the
    // 2500000 gives mgold 2 with msilver 500 left over.
    EXPECT_EQ(Num("GetFamilyDetialInfo().gold"), 3);
    EXPECT_EQ(Num("GetFamilyDetialInfo().mgold"), 2);
    EXPECT_EQ(Num("GetFamilyDetialInfo().msilver"), 500);
    EXPECT_EQ(Num("GetFmlOnlineCount()"), 2);
    EXPECT_EQ(Num("GetOnlineMemNum()"), 2);
    EXPECT_EQ(Num("GetMyFamilyMemNum()"), 3);
    EXPECT_EQ(Num("GetMyRightInFamily()"), 1);
    EXPECT_EQ(fam->shownEmblem(), 0) << "the stock emblem";
    // Drawing the stock emblem reaches the sink once, as a 30 x 30 image.
    EXPECT_EQ(shown, std::vector<std::string>{"30x30"});
    // The members sorted by level ascending, then the direction flipped.
    EXPECT_EQ(MemberNames(), (std::vector<std::string>{"Hero", "Ann", "Bob"}));
    // The flag holds the direction of the next sort, not of the one just done, so it reads false
    // after an ascending sort.
    EXPECT_FALSE(fam->memberAscending);
    EXPECT_TRUE(events.HasEvent(135, 1, 0));
    // Script indices start at 0: Bob is 2, and 3 is past the end and gives nil. The level comes
    // back as text, not as a number.
    EXPECT_EQ(Str("GetFamilyMemInfo(0, 2).level"), "见习成员");
    EXPECT_EQ(Str("tostring(GetFamilyMemInfo(0, 0).bonline)"), "true");
    EXPECT_EQ(Str("tostring(GetFamilyMemInfo(0, 3))"), "nil");
    // The lookup by name returns a record without a bonline field, so the script reads nil there
    // even though Bob exists.
    EXPECT_EQ(Str("tostring(GetFamilyMemInfoEx(0, 'Bob').bonline)"), "nil");
    EXPECT_EQ(Num("GetFamilyMemInfoEx(0, 'Bob').right"), 10);
    // A status other than 0 changes nothing.
    MyFamily other = Three();
    other.name = "别家";
    // The status is the 32-bit value at offset 1. With 1 there, the new name in the same body must
    // not replace the stored one.
    Msg(Sub0(other, 1));
    EXPECT_EQ(fam->FamilyName(), "青龙");
}

// Sub 4 removes members by name. When the name is the player's own, the whole family goes:
// members, links and clan name.
TEST_F(FamilyTest, LeavingMyFamilyClearsItAndTheClanName) {
    Msg(Sub0(Three()));
    // The events of the sub 0 are dropped so that the count of exactly two below covers the
    // departure alone.
    events.dispatched.clear();
    Body b(27 + 70);
    b.U8(0, 4).U16(25, 1);
    PutMember(b, 27, {"Hero"});
    Msg(b);
    EXPECT_TRUE(fam->members().empty());
    EXPECT_STREQ(me->GetClanName(), "");
    ASSERT_EQ(events.dispatched.size(), 2u);
    EXPECT_TRUE(events.HasEvent(1330, 4, 0));
    EXPECT_TRUE(events.HasEvent(1331, 0, 0));
    // The ally list went with the family, so a former ally now has no relation at all.
    EXPECT_EQ(fam->GetFamilyRelation("白虎"), -1);
}

// Subs 3, 5 and 4 add, update and remove members. They share one layout, a 16-bit count at 25 and
// 70-byte records from 27, and the member count the scripts read must follow each change.
TEST_F(FamilyTest, MembersComeGoAndChange) {
    Msg(Sub0(Three()));
    Body add(27 + 70);
    add.U8(0, 3).U16(25, 1);
    PutMember(add, 27, {"Cid", 10, 3});
    Msg(add);
    EXPECT_EQ(fam->members().size(), 4u);
    EXPECT_EQ(Num("GetFamilyDetialInfo().memnum"), 4);
    Body change(27 + 70);
    change.U8(0, 5).U16(25, 1);
    PutMember(change, 27, {"Cid", 10, 3, true, 99});
    Msg(change);
    EXPECT_EQ(fam->FindMember("Cid")->contribution, 99);
    Body gone(27 + 70);
    gone.U8(0, 4).U16(25, 1);
    PutMember(gone, 27, {"Bob"});
    Msg(gone);
    EXPECT_EQ(fam->FindMember("Bob"), nullptr);
    EXPECT_EQ(Num("GetFamilyDetialInfo().memnum"), 3);
}

// Each count of the family messages against its capacity and the bytes that came.
TEST_F(FamilyTest, CountsAreClampedToCapacityAndBytes) {
    // The body and the reading are callables because each case is built and measured inside the
    // loop, after the previous family has been cleared. A null cut means no log line is checked
    // for that case.
    struct Case {
        const char* what;
        std::function<Body()> body;
        std::function<size_t()> got;
        size_t want;
        const char* cut = nullptr;  // the log's word on places exceeded
    };
    // Builds a consistent family, then overwrites only the four counts, so that they disagree with
    // the records. A positive cut also shortens the body to that many bytes.
    auto sub0 = [](int members, int allies, int hostiles, int positions, int cut) {
        MyFamily f;
        for (int i = 0; i < 3; ++i) f.members.push_back({"m" + std::to_string(i)});
        f.allies = {{"a", 1}};
        f.hostiles = {{"h", 2}};
        f.positions = {{3, "p", 3}};
        Body b = Sub0(f);
        b.U16(4565, members & 0xFFFF).I32(25567, allies).I32(26771, hostiles).U8(27975, positions & 0xFF);
        if (cut > 0) b.Resize(cut);
        return b;
    };
    auto members = [this] { return fam->members().size(); };
    auto allies = [this] { return fam->allies().size(); };
    auto hostiles = [this] { return fam->hostiles().size(); };
    auto positions = [this] { return fam->positions().size(); };
    auto memberMsg = [](int sub, int count, int records) {
        Body b(27 + 70 * records);
        b.U8(0, sub).U16(25, count & 0xFFFF);
        for (int i = 0; i < records; ++i) PutMember(b, 27 + 70 * i, {"n" + std::to_string(i)});
        return b;
    };
    // Two limits apply, and the smaller wins. A body of 4567 + 70 * 2 + 10 bytes holds two whole
    // records and a piece of a third, so 2 members remain of 3 announced. A count of -1 must give
    // 0; read as unsigned, the byte 0xFF for positions would give 12 instead.
    const Case cases[] = {
        {"members -1", [&] { return sub0(-1, 1, 1, 1, 0); }, members, 0},
        {"members 301", [&] { return sub0(301, 1, 1, 1, 0); }, members, 300, "a member list of 301 sent; the first 300 kept"},
        {"members past the bytes", [&] { return sub0(3, 1, 1, 1, 4567 + 70 * 2 + 10); }, members, 2},
        {"allies -1", [&] { return sub0(3, -1, 1, 1, 0); }, allies, 0},
        {"allies 51", [&] { return sub0(3, 51, 1, 1, 0); }, allies, 50, "a family link list of 51 sent; the first 50 kept"},
        {"allies past the bytes", [&] { return sub0(3, 40, 1, 1, 25571 + 24 * 3); }, allies, 3},
        {"hostiles -1", [&] { return sub0(3, 1, -1, 1, 0); }, hostiles, 0},
        {"hostiles 51", [&] { return sub0(3, 1, 51, 1, 0); }, hostiles, 50, "a family link list of 51 sent; the first 50 kept"},
        {"positions -1", [&] { return sub0(3, 1, 1, -1, 0); }, positions, 0},
        {"positions 13", [&] { return sub0(3, 1, 1, 13, 0); }, positions, 12, "a position list of 13 sent; the first 12 kept"},
        {"positions past the bytes", [&] { return sub0(3, 1, 1, 12, 27976 + 14 * 5); }, positions, 5},
        {"sub 3 -1", [&] { return memberMsg(3, -1, 2); }, members, 0},
        {"sub 3 past the bytes", [&] { return memberMsg(3, 9, 2); }, members, 2},
        {"sub 3 301", [&] { return memberMsg(3, 301, 301); }, members, 300, "a member list of 301 sent; the first 300 kept"},
    };
    for (const Case& c : cases) {
        // Sub 3 adds to the members already there, so without this the sizes of earlier cases
        // would leak into later ones.
        fam->ClearMyFamily();
        // The log grows over the whole test and two cases share the same words, so only the
        // increase over this count says anything.
        const int logged = c.cut ? CountInLog(c.cut) : 0;
        Msg(c.body());
        EXPECT_EQ(c.got(), c.want) << c.what;
        // A list past its places says it was cut; one past the bytes is short.
        if (c.cut) {
            EXPECT_EQ(CountInLog(c.cut), logged + 1) << c.what;
        }
    }
    // Five cases exceed a capacity: members, allies, hostiles, positions and the sub 3 list.
    // Negative and short lists must not add a line.
    EXPECT_EQ(CountInLog("sent; the first"), 5);
    // Sub 7's kinds: positions (count byte at 2), links (int16 at 2).
    fam->ClearMyFamily();
    // All 13 records are present in the bytes, so the limit of 12 places does the cutting here,
    // not the length.
    Body pos(3 + 14 * 13);
    pos.U8(0, 7).U8(1, 1).U8(2, 13);
    for (int i = 0; i < 13; ++i) pos.U8(3 + 14 * i, 3 + i);
    Msg(pos);
    EXPECT_EQ(fam->positions().size(), 12u);
    EXPECT_EQ(CountInLog("FamilyMgr: a position change of 13 sent; the first 12 kept"), 1);
    Body links(4 + 24 * 2);
    // Kind 4 adds allies. The count claims 32767 links, but 4 + 24 * 2 bytes hold only two.
    links.U8(0, 7).U8(1, 4).U16(2, 0x7FFF);
    PutLink(links, 4, "x", 1, 1);
    PutLink(links, 28, "y", 2, 2);
    Msg(links);
    EXPECT_EQ(fam->allies().size(), 2u);
    Body negative(4);
    // Kind 6 addresses the hostiles. 0xFFFF reads as -1 and adds nothing.
    negative.U8(0, 7).U8(1, 6).U16(2, 0xFFFF);
    Msg(negative);
    EXPECT_TRUE(fam->hostiles().empty());
    // Sub 10 past the bytes, sub 12 past the bytes, sub 26 past its 20 slots.
    Msg(Page(900, {{"a"}, {"b"}}, 500));
    EXPECT_EQ(fam->GetFamilyCount(), 2);
    Body remove(3 + 24);
    // 40 removals announced and one record present: "a" goes and "b" stays.
    remove.U8(0, 12).U16(1, 40);
    PutLink(remove, 3, "a", 0, 0);
    Msg(remove);
    EXPECT_EQ(ListNames(), std::vector<std::string>{"b"});
    // Slots of 20 bytes start at 3, so 20 of them end at 403, where a last 32-bit value stands.
    // The announced 25 is cut to 20, and a count of -1 leaves the list empty.
    Body votes(407);
    votes.U8(0, 26).U16(1, 25).I32(403, 7);
    Msg(votes);
    EXPECT_EQ(fam->landVotes().size(), 20u);
    votes.U16(1, 0xFFFF);
    Msg(votes);
    EXPECT_TRUE(fam->landVotes().empty());
}

// ---- the family list ------------------------------------------------------------------

TEST_F(FamilyTest, PagingCompletesWhenTheListReachesItsTotal) {
    // A page carries the total of the whole list. The list is complete once the entries held reach
    // or pass it: with a total of 3, two entries are too few and five are enough.
    struct Case {
        const char* what;
        int total;
        std::vector<int> pages;  // entries per page
        std::vector<bool> complete;
    };
    const Case cases[] = {
        {"equal", 5, {2, 3}, {false, true}},
        {"total below the pages", 3, {2, 3}, {false, true}},
        {"total above the pages", 9, {2, 3}, {false, false}},
    };
    for (const Case& c : cases) {
        // Entries add up from page to page, so each case must start from an empty list.
        fam->ClearFamilyList();
        int n = 0;
        for (size_t p = 0; p < c.pages.size(); ++p) {
            std::vector<ListFamily> entries;
            for (int i = 0; i < c.pages[p]; ++i) entries.push_back({"f" + std::to_string(n++), 1, 1, 0, n, n});
            Msg(Page(c.total, entries));
            EXPECT_EQ(fam->listComplete(), c.complete[p]) << c.what << " page " << p;
        }
        EXPECT_EQ(fam->GetFamilyCount(), n) << c.what;
    }
    // A page after a whole list starts a new one (the old code grew it for ever).
    fam->ClearFamilyList();
    // Three entries against a total of 2 complete the list, so the next page has to replace them
    // rather than follow them.
    Msg(Page(2, {{"a"}, {"b"}, {"c"}}));
    ASSERT_TRUE(fam->listComplete());
    Msg(Page(2, {{"d"}}));
    EXPECT_EQ(ListNames(), std::vector<std::string>{"d"});
}

TEST_F(FamilyTest, SortKeysFlipTheirDirectionEachCall) {
    // The fields after the name are level, members, prestige, creation time and id. The creation
    // times 3, 2 and 1 already give the descending order expected first.
    Msg(Page(3, {{"乙", 2, 5, 10, 3, 1}, {"甲", 5, 1, 30, 2, 2}, {"丙", 1, 9, 20, 1, 3}}));
    // Sorted once by creation time (key 6), descending.
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"乙", "甲", "丙"}));
    // The expected directions alternate from call to call, also when the key changes: level
    // ascending, level descending, members ascending, prestige descending. An added or removed
    // call therefore reverses the expectations after it.
    Run("SetFamilySortType(2)");
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"丙", "乙", "甲"})) << "level ascending";
    Run("SetFamilySortType(2)");
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"甲", "乙", "丙"})) << "then descending";
    Run("SetFamilySortType(3)");
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"甲", "乙", "丙"})) << "members ascending";
    Run("SetFamilySortType(4)");
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"甲", "丙", "乙"})) << "prestige descending";
    // The list event: 1330 (1) while query 12 reads 0, else 1324 (0).
    EXPECT_TRUE(events.HasEvent(1330, 1, 0));
    // Sets the value query 12 answers, which sends the next list event down the other branch.
    events.queries[12] = 1;
    Run("SetFamilySortType(1)");
    EXPECT_TRUE(events.HasEvent(1324, 0, 0));
    EXPECT_EQ(Num("GetNumFamily()"), 3);
    EXPECT_EQ(Str("GetFamilyInfo(0).name"), fam->GetFamilyAt(0)->name());
    // Index 7 is past the three families. The scripts still get a record, with level 1, status 2
    // and an empty creation time, not nil.
    EXPECT_EQ(Num("GetFamilyInfo(7).level"), 1);
    EXPECT_EQ(Num("GetFamilyInfo(7).status"), 2);
    EXPECT_EQ(Str("GetFamilyInfo(7).createtime"), "");
    // FamilyFindByName moves the family it finds to the top.
    // (the buddy window's script names reach these through the hub)
    const int before = fam->FindFamilyIndex("丙");
    // The returned index is where the family stood before it was moved; after the call it is at
    // index 0. An unknown name gives -1.
    EXPECT_EQ(hub.FamilyFindByName("丙"), before);
    EXPECT_EQ(hub.GetFamilyListItemName(0), "丙");
    EXPECT_EQ(hub.FamilyFindByName("无"), -1);
}

TEST_F(FamilyTest, RelationsOfTheListAndTheNameColours) {
    Msg(Sub0(Three()));
    Msg(Page(3, {{"白虎", 1, 1, 0, 50, 5}, {"玄武", 1, 1, 0, 60, 6}, {"朱雀", 1, 1, 0, 70, 7}}));
    // The sort may move the entries, so the checks below look each index up by name.
    Run("SetFamilySortType(0)");
    // Relations by list index use 0 for an ally, 1 for a hostile, 2 for neither and -1 for an
    // index outside the list.
    EXPECT_EQ(fam->GetFamilyRelationAt(fam->FindFamilyIndex("白虎")), 0);
    EXPECT_EQ(fam->GetFamilyRelationAt(fam->FindFamilyIndex("玄武")), 1);
    EXPECT_EQ(fam->GetFamilyRelationAt(fam->FindFamilyIndex("朱雀")), 2);
    EXPECT_EQ(fam->GetFamilyRelationAt(9), -1);
    // Relations by name use another scale: 0 for the own family, 1 for an ally, 2 for a hostile
    // and -1 for a stranger, an empty name or null. The two must not be mixed: 1 is a hostile in
    // one and an ally in the other.
    EXPECT_EQ(fam->GetFamilyRelation("青龙"), 0);
    EXPECT_EQ(fam->GetFamilyRelation("白虎"), 1);
    EXPECT_EQ(fam->GetFamilyRelation("玄武"), 2);
    EXPECT_EQ(fam->GetFamilyRelation("朱雀"), -1);
    EXPECT_EQ(fam->GetFamilyRelation(""), -1);
    EXPECT_EQ(fam->GetFamilyRelation(nullptr), -1);
    EXPECT_EQ(Str("GetFaminlyRelation(0, 0).name"), "白虎");
    EXPECT_EQ(Str("GetFaminlyRelation(2, 0).name"), "");
    // Sub 7 kind 5 removes the ally: the name map follows.
    Body b(4 + 24);
    // The kind at offset 1 picks the change, and the 16-bit count at 2 is followed by links from
    // 4.
    b.U8(0, 7).U8(1, 5).U16(2, 1);
    PutLink(b, 4, "白虎", 50, 5);
    Msg(b);
    EXPECT_EQ(fam->GetFamilyRelation("白虎"), -1);
    EXPECT_TRUE(events.HasEvent(1330, 1, 0));
}

TEST_F(FamilyTest, TheConsoleDescribesAListedFamilyAndMoreOfTheOwnOne) {
    const char* oldTz = std::getenv("TZ");
    // The value is copied at once, because setenv may invalidate the pointer getenv returned.
    // Afterwards oldTz only tells whether the variable was set.
    const std::string kept = oldTz ? oldTz : "";
    setenv("TZ", "UTC0", 1);
    // Makes the C library read the new zone, so that the dates expected below do not depend on the
    // machine.
    tzset();
    MyFamily mine = Three();
    mine.members[0].charLevel = 45;
    // 300 does not fit in a byte, so the expected text shows that the member's level is read as 16
    // bits.
    mine.members[1].charLevel = 300;
    Msg(Sub0(mine));
    // 1970 has 365 days, so 366 days after the epoch is 2 January 1971. The time -1 is one second
    // before the epoch, still in 1969.
    Body page = Page(2, {{"青龙", 3, 3, 500, 86400 * 366, 77}, {"白虎", 2, 1, 40, -1, 5}});
    // Money (64-bit at 72) and popularity (at 88) of each entry.
    page.I32(7 + 72, 1234567).I32(7 + 76, 1).I32(7 + 88, 88);
    page.I32(7 + 92 + 72, 5).I32(7 + 92 + 88, 7);
    Msg(page);
    std::string out;
    ASSERT_TRUE(hub.DescribeFamily("白虎", out));
    EXPECT_EQ(out, "家族 白虎\n等级 2\n声望 40\n人气 7\n金钱 0金0银5铜\n创建时间 1969 / 12 / 31");
    ASSERT_TRUE(hub.DescribeFamily("青龙", out));
    // 2^32 + 1234567 copper.
    EXPECT_EQ(out, "家族 青龙\n等级 3\n声望 500\n人气 88\n金钱 4296金201银863铜\n创建时间 1971 / 01 / 02\n\n"
                   "宣言 家族宣言\n盟友家族个数 1\n敌对家族个数 1\n成员列表 \n    成员1 Hero    Hero    45\n"
                   "    成员2 Ann    Ann    300\n    成员3 Bob    Bob    0");
    // A family that is not in the list, or a null name, is answered with false.
    EXPECT_FALSE(hub.DescribeFamily("朱雀", out));
    EXPECT_FALSE(hub.DescribeFamily(nullptr, out));
    // An unset variable and an empty one differ, so the old state is restored by unsetting when
    // there was none.
    if (oldTz) setenv("TZ", kept.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST_F(FamilyTest, RelationChangesTakeTwoStepsBetweenAllyAndHostile) {
    Msg(Sub0(Three()));
    Msg(Page(3, {{"白虎", 1, 1, 0, 50, 5}, {"玄武", 1, 1, 0, 60, 6}, {"朱雀", 1, 1, 0, 70, 7}}));
    struct Case {
        const char* name;
        int wanted;
        int sub;  // -1: nothing sent
    };
    // Wanted is 0 for ally, 1 for hostile and 2 for neither. From neither, 18 asks for an ally and
    // 20 for a hostile; 19 and 21 end the two relations. Moving straight from ally to hostile or
    // back sends nothing, nor does asking for the present relation or naming an unlisted family.
    // The cases share one setup because a request alone leaves the stored relation as it was.
    const Case cases[] = {
        {"白虎", 1, -1}, {"白虎", 0, -1}, {"白虎", 2, 19}, {"玄武", 0, -1}, {"玄武", 2, 21},
        {"朱雀", 0, 18}, {"朱雀", 1, 20}, {"不在", 0, -1},
    };
    for (const Case& c : cases) {
        sent.clear();
        Run(std::string("ChangeFamilyFlag('") + c.name + "', " + std::to_string(c.wanted) + ")");
        if (c.sub < 0) {
            EXPECT_TRUE(sent.empty()) << c.name << " " << c.wanted;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(sent[0].sub(), c.sub);
        EXPECT_EQ(sent[0].Text(1), c.name);
        const FamilyListEntry* e = fam->FindFamily(c.name);
        EXPECT_EQ(sent[0].I32(17), e->createTime()) << "the creation time at 17";
        EXPECT_EQ(sent[0].I32(21), e->familyId()) << "the id at 21";
    }
    // ModifyFamilyFlag goes by the actor's clan.
    AddPlayer(900, "路人", "朱雀");
    sent.clear();
    Run("ModifyFamilyFlag('路人', 0)");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sub(), 18);
}

// ---- ranks, menus, positions --------------------------------------------------------------

TEST_F(FamilyTest, MemberRankFollowsPositionAndLevelCap) {
    MyFamily f = Three();
    // Only position 3 is defined, so Dan's position 7 below refers to nothing.
    f.positions = {{3, "护法", 3}};
    f.members.push_back({"Cid", 3, 3});   // custom 3 capped by level 3 (cap 5): 3
    f.members.push_back({"Dan", 7, 1});   // position 7 deleted: 10
    f.members.push_back({"Eve", 2, 3});   // elder at level 3: 2
    f.members.push_back({"Fay", 10, 3});  // member at level 3 (cap 5): 5
    f.members.push_back({"Gus", 10, -1}); // no right level
    Msg(Sub0(f));
    struct Case {
        const char* name;
        int rank;
    };
    // A smaller rank carries more rights. At level 3 the rank is the smaller of the position's
    // right level and 5: Fay has min(10, 5) = 5, while Eve has min(2, 5) = 2 and keeps hers. A
    // level of -1 and an unknown name both give -1.
    const Case cases[] = {{"Hero", 1}, {"Ann", 2}, {"Bob", 10}, {"Cid", 3}, {"Dan", 10},
                          {"Eve", 2},  {"Fay", 5}, {"Gus", -1}, {"nobody", -1}};
    for (const Case& c : cases) EXPECT_EQ(fam->GetMemberRank(c.name), c.rank) << c.name;
    // The members are sorted on arrival, so Dan's index is computed from where FindMember points
    // inside the member array.
    EXPECT_EQ(Num("GetFamilyMemInfo(0, " + std::to_string(fam->FindMember("Dan") - fam->members().data()) + ").right"), 10);
    EXPECT_TRUE(fam->HasPermission(5));
    EXPECT_FALSE(fam->HasPermission(7));
}

// The family box offers its invitation by permission 5 of the player's
// right level (the demo table grants it to right levels 1 to 5); a
// permission other than 5 and 6, or no family, answers false.
TEST_F(FamilyTest, ThePagesAskForAPermissionOfThePlayersRightLevel) {
    // The columns five and six are the expected answers to those permissions. Permission 6 stops
    // earlier than 5: right level 2 has it, while 3 and 5 do not.
    const struct {
        int position, level;
        bool five, six;
    } cases[] = {{1, 1, true, true}, {2, 1, true, true}, {3, 1, true, false}, {6, 1, false, false}, {10, 1, false, false},
                 {10, 3, true, false}};  // a member at level 3 takes its cap, right level 5
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + " at level " + std::to_string(c.level));
        MyFamily f = Three();
        f.positions = {{3, "护法", 3}, {6, "巡查", 6}};
        // Entry 0 is Hero, the player, and the permission is answered for the player's own record.
        f.members[0].position = c.position;
        f.members[0].level = c.level;
        Msg(Sub0(f));
        // Num reads a number, so the script's boolean is turned into 1 or 0 first.
        EXPECT_EQ(Num("GetFamilyPermission(5) and 1 or 0"), c.five ? 1 : 0);
        EXPECT_EQ(Num("GetFamilyPermission(6) and 1 or 0"), c.six ? 1 : 0);
        EXPECT_EQ(Num("GetFamilyPermission(7) and 1 or 0"), 0);
    }
    // Sub 14 is a single byte and leaves the player without a family, after which permission 5 is
    // refused too.
    Msg(Body(1).U8(0, 14));
    EXPECT_EQ(Num("GetFamilyPermission(5) and 1 or 0"), 0);
}

TEST_F(FamilyTest, MenuKinds) {
    Msg(Sub0(Three()));
    AddPlayer(901, "无族", "");
    // The last argument is the position, and 1 marks a family's leader. The two players of 朱雀
    // differ only in that, and only the leader gets a menu.
    AddPlayer(902, "盟主", "白虎", 1);
    AddPlayer(903, "敌主", "玄武", 1);
    AddPlayer(904, "他主", "朱雀", 1);
    AddPlayer(905, "他人", "朱雀", 10);
    struct Case {
        const char* name;
        int kind;
    };
    // With the player in a family, a clanless target gives 1. A leader gives 3 from an allied
    // family, 4 from a hostile one and 5 from another; an absent player or an ordinary member of
    // another family gives 0.
    const Case cases[] = {{"不在", 0}, {"无族", 1}, {"盟主", 3}, {"敌主", 4}, {"他主", 5}, {"他人", 0}};
    for (const Case& c : cases) EXPECT_EQ(Num(std::string("GetFamilyMenuType('") + c.name + "')"), c.kind) << c.name;
    // Outside a family, a player with a clan gives 2.
    fam->ClearMyFamily();
    EXPECT_EQ(Num("GetFamilyMenuType('他人')"), 2);
}

TEST_F(FamilyTest, CustomPositionIdsAndTheirScripts) {
    MyFamily f = Three();
    // Ids 3 to 9 and 11 are taken. The next free one is 12, because 10 is the plain member's
    // position and is passed over.
    for (int id : {3, 4, 5, 6, 7, 8, 9, 11}) f.positions.push_back({id, "职" + std::to_string(id), 4});
    Msg(Sub0(f));
    EXPECT_EQ(fam->NextPositionId(false), 12);
    Run("DefinePosFamily('新职', 5)");
    ASSERT_EQ(Subs(11).size(), 1u);
    // The new id goes at offset 1 and the right level at 14.
    EXPECT_EQ(Subs(11)[0].U8(1), 12);
    EXPECT_EQ(Subs(11)[0].U8(14), 5);
    sent.clear();
    Run("DefinePosFamily('新职', 2)");
    Run("DefinePosFamily('新职', 10)");
    EXPECT_TRUE(sent.empty()) << "right levels 3..9 only";
    // Four more positions on top of the eight make 12, the capacity, so the next definition is
    // refused with a line instead of a request.
    for (int id : {12, 13, 14, 15}) f.positions.push_back({id, "职" + std::to_string(id), 4});
    Msg(Sub0(f));
    EXPECT_EQ(fam->positions().size(), 12u);
    Run("DefinePosFamily('再职', 5)");
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(events.HasLine("自定义职位已达到最大值，不能继续增加．"));
    // A position is found by its name: 长老 is built in with id 2, 职4 has id 4, and an unknown name
    // sends nothing. That makes two requests from three calls.
    Run("ConferPosFamily('Bob', '长老')");
    Run("ConferPosFamily('Bob', '职4')");
    Run("ConferPosFamily('Bob', '没有')");
    ASSERT_EQ(Subs(12).size(), 2u);
    EXPECT_EQ(Subs(12)[0].U8(37), 2);
    EXPECT_EQ(Subs(12)[1].U8(37), 4);
    Run("UpdatePosFamily('职4', 6)");
    Run("DelPosFamily('职5')");
    EXPECT_EQ(Subs(16).size(), 1u);
    EXPECT_EQ(Subs(28).size(), 1u);
    // Deleting sends the id of the named position, not its name.
    EXPECT_EQ(Subs(28)[0].U8(1), 5);
}

TEST_F(FamilyTest, PositionCountsAndInfoByRightLevel) {
    MyFamily f = Three();
    f.positions = {{3, "护法", 3}, {4, "执事", 4}, {5, "堂主", 5}};
    f.members[0].position = 2;  // Hero is an elder
    Msg(Sub0(f));
    // The three results go into script globals, which the following lines read one at a time.
    Run("a, b, c = GetPosNumFamily()");
    EXPECT_EQ(Num("a"), 5);
    EXPECT_EQ(Num("b"), 3);
    EXPECT_EQ(Num("c"), 3);
    Run("a, b, c = GetPosInfoFamily(2, 1)");
    EXPECT_EQ(Str("a"), "执事");
    EXPECT_EQ(Num("b"), 4);
    EXPECT_EQ(Str("c"), "四级职位");
    Run("a, b, c = GetPosInfoFamily(0, 1)");
    EXPECT_EQ(Str("a"), "长老");
    Run("a, b = GetRightNumFamily()");
    EXPECT_EQ(Num("a"), 9);
    // The seven fit right levels 3 to 9; index 0 of kind 1 is level 3, as the entry read below
    // shows.
    EXPECT_EQ(Num("b"), 7);
    Run("a, b, c = GetRightInfoFamily(1, 0)");
    EXPECT_EQ(Str("a"), "三级职位");
    EXPECT_EQ(Num("c"), 3);
    // Without a record, and kind 2 for a plain member: empty values pushed.
    Run("a, b, c = GetRightInfoFamily(1, 40)");
    EXPECT_EQ(Str("a"), "");
    EXPECT_EQ(Num("c"), 0);
    // As a plain member the player has nothing to list under kind 2.
    f.members[0].position = 10;
    Msg(Sub0(f));
    // select('#') counts the values pushed. There must be three even when they are empty, or the
    // script's later variables would become nil.
    EXPECT_EQ(Num("select('#', GetPosInfoFamily(2, 0))"), 3);
    Run("a, b, c = GetPosInfoFamily(2, 0)");
    EXPECT_EQ(Str("a"), "");
    EXPECT_EQ(Num("b"), 0);
    EXPECT_EQ(Str("c"), "");
}

TEST_F(FamilyTest, MemberSortPutsOnlineFirstOrLeaderAndSuccessorAtTheHead) {
    MyFamily f;
    f.leader = "Zed";
    f.successor = "Yan";
    f.exState = 2;
    // By level alone the order would be Ann, Bob, Zed, Yan. The leader Zed and, in transfer state
    // 2, the successor Yan are taken out to the head, and the others follow in level order.
    f.members = {{"Ann", 10, 1, false}, {"Zed", 1, 3, false}, {"Bob", 10, 2, true}, {"Yan", 10, 4, true}};
    Msg(Sub0(f));
    EXPECT_EQ(MemberNames(), (std::vector<std::string>{"Zed", "Yan", "Ann", "Bob"}));
    // Showing online members first replaces the fixed heads: Yan (4) and Bob (2) are online, then
    // come Zed (3) and Ann (1), each group by descending level.
    Run("SetFamilyDetailOnline(1)");
    // Online first; the direction is descending now (sub 0 flipped it).
    EXPECT_EQ(MemberNames(), (std::vector<std::string>{"Yan", "Bob", "Zed", "Ann"}));
    EXPECT_TRUE(Num("IsFmlShowOnline() and 1 or 0") == 1);
    EXPECT_FALSE(fam->memberAscending) << "SetFamilyDetailOnline does not flip";
    // Key 0 sorts by name. With the online grouping off, leader and successor are back at the
    // head.
    Run("SetFamilyDetailOnline(0) SetFamilyDetailSortType(0)");
    EXPECT_EQ(MemberNames(), (std::vector<std::string>{"Zed", "Yan", "Bob", "Ann"})) << "names descending, heads kept";
    EXPECT_TRUE(fam->memberAscending);
    // With query 135 answering 1, event 135 carries 0 as its first value, where it carried 1 while
    // the query was unset.
    events.queries[135] = 1;
    events.dispatched.clear();
    Run("SetFamilyDetailSortType(0)");
    EXPECT_TRUE(events.HasEvent(135, 0, 0));
}

// ---- refresh and relation query ----------------------------------------------------------

TEST_F(FamilyTest, RefreshThrottleAcrossTickZeroAndAWrap) {
    // Without a family the refresh is refused with a line of its own, before any timing matters.
    Run("UpdateMyFamilyInfo(true)");
    EXPECT_TRUE(events.HasLine("你不在家族中!"));
    Msg(Sub0(Three()));
    struct Case {
        uint32_t tick;
        bool sent;
        const char* line;
    };
    // The cases run in order, because each accepted refresh sets the time the next is measured
    // from, and a refused one does not. At 9000 only 4000 ms have passed since 5000, so 6 seconds
    // remain; 15000 is exactly ten seconds after 5000 and passes. 0xFFFFF000 lies 4096 ms before
    // the wrap, so 2000 is 6096 ms later, and the 3904 ms left are announced as 4 seconds.
    const Case cases[] = {
        {0, true, "家族刷新成功!"},        // tick 0: never refreshed
        {5000, true, "家族刷新成功!"},     // last tick still 0 counts as never
        {9000, false, "家族刷新不能太频繁!请6秒后再试!"},
        {15000, true, "家族刷新成功!"},
        {26000, true, "家族刷新成功!"},    // past ten seconds: allowed (the unsigned remainder refused for ever)
        {0xFFFFF000u, true, "家族刷新成功!"},
        {2000, false, "家族刷新不能太频繁!请4秒后再试!"},  // 6.1 s across the wrap
        {7000, true, "家族刷新成功!"},     // 11.1 s across the wrap
    };
    for (const Case& c : cases) {
        tick = c.tick;
        sent.clear();
        events.lines.clear();
        Run("UpdateMyFamilyInfo(true)");
        EXPECT_EQ(Subs(15).size(), c.sent ? 1u : 0u) << c.tick;
        EXPECT_TRUE(events.HasLine(c.line)) << c.tick;
    }
    // Without announce nothing is said.
    tick = 7001;
    events.lines.clear();
    Run("UpdateMyFamilyInfo()");
    EXPECT_TRUE(events.lines.empty());
}

TEST_F(FamilyTest, RelationQueryAtMostEveryFifteenSecondsAndCloseSendsTwice) {
    Run("OpenFmRelationPanel()");
    EXPECT_EQ(Subs(26).size(), 1u);
    // 14 seconds after the first query is too early, and the one added next makes exactly 15,
    // which is enough. The refused attempt in between does not restart the interval.
    calendar += 14;
    Run("OpenFmRelationPanel()");
    EXPECT_EQ(Subs(26).size(), 1u);
    calendar += 1;
    Run("OpenFmRelationPanel()");
    EXPECT_EQ(Subs(26).size(), 2u);
    EXPECT_TRUE(fam->relationPanelOpen());
    sent.clear();
    Run("CloseFmRelationPanel()");
    EXPECT_EQ(Subs(27).size(), 2u);
    EXPECT_FALSE(fam->relationPanelOpen());
}

// ---- questions, results -------------------------------------------------------------------

// The family's answers of the request box (code 3), against the recorded requests.
TEST_F(FamilyTest, RequestBoxAnswersByQuestion) {
    struct Case {
        uint32_t event;
        bool yes;
        int sub;  // -1: no request
        uint32_t gameEvent;
    };
    // Yes and no answers map to neighbouring sub numbers except for 1333: its yes sends no request
    // and fires event 1334 with 4, the stash box's mode, while its no sends sub 43.
    const Case cases[] = {
        {1246, true, 51, 0}, {1246, false, 52, 0}, {1325, true, 7, 0},  {1325, false, 8, 0},
        {1326, true, 2, 0},  {1326, false, 3, 0},  {1327, true, 22, 0}, {1327, false, 23, 0},
        {1328, true, 24, 0}, {1328, false, 25, 0}, {1333, true, -1, 1334}, {1333, false, 43, 0},
    };
    for (const Case& c : cases) {
        sent.clear();
        events.dispatched.clear();
        QueuedMsg q;
        q.eventId = c.event;
        std::strcpy(q.sender, "来者");
        std::strcpy(q.text, "白虎");
        // The data and value of the question return as the family's creation time and id in subs
        // 22 to 25, at offsets 17 and 21.
        q.data = 50;
        q.value = 5;
        std::vector<uint8_t> record(397, 0);
        std::memcpy(record.data(), "来者", std::strlen("来者"));
        // 69 is the last of the 70 bytes an accepted invitation sends back. In the request it
        // stands at 70, because byte 0 holds the sub number.
        record[69] = 0x5A;
        q.payload = std::make_unique<RecordPayload>(record.data(), record.size());
        hub.AnswerQuestion(q, c.yes);
        if (c.sub < 0) {
            EXPECT_TRUE(sent.empty()) << c.event;
            EXPECT_TRUE(events.HasEvent(c.gameEvent, 4, 0)) << c.event;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.event << " " << c.yes;
        EXPECT_EQ(sent[0].sub(), c.sub) << c.event;
        if (c.sub == 7) EXPECT_EQ(sent[0].U8(70), 0x5A) << "the invitation's 70 bytes";
        else if (c.sub >= 22 && c.sub <= 25) {
            EXPECT_EQ(sent[0].Text(1), "白虎");
            EXPECT_EQ(sent[0].I32(17), 50);
            EXPECT_EQ(sent[0].I32(21), 5);
        } else {
            EXPECT_EQ(sent[0].Text(1), "来者");
        }
    }
}

TEST_F(FamilyTest, QuestionsArePostedFromTheMessages) {
    Body invite(1 + 397);
    invite.U8(0, 1).Text(1, "族长");
    Msg(invite);
    Body house(33);
    house.U8(0, 23).Text(1, "屋主");
    Msg(house);
    // The envoy's 70-byte member record comes first, so the link to the proposing family starts at
    // 1 + 70 = 71.
    Body ally(1 + 70 + 24);
    ally.U8(0, 8).Text(1, "盟使");
    PutLink(ally, 71, "白虎", 50, 5);
    Msg(ally);
    std::vector<uint32_t> ids;
    std::vector<std::string> senders;
    MsgQueue& queue = data_->GetMsgQueue(1308);
    // PopFront returns null once the queue is empty, which ends the loop. The sender is copied at
    // once, so nothing is read through m after the next pop.
    while (const QueuedMsg* m = queue.PopFront()) {
        ids.push_back(m->eventId);
        senders.push_back(m->sender);
    }
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], 1325u);
    EXPECT_EQ(senders[0], "族长");
    // Only the invitation's place at the front is fixed; the other two questions may come in
    // either order.
    EXPECT_NE(std::find(ids.begin(), ids.end(), 1246u), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), 1327u), ids.end());
}

TEST_F(FamilyTest, ResultCodesAndTheirEvents) {
    Msg(Sub0(Three()));
    struct Case {
        int code;
        uint32_t event;
        int a, b;
    };
    // Code 40 is the one that also sends a request, the relation query of sub 26; the other codes
    // only fire their event.
    const Case cases[] = {{20, 1329, 0, 0}, {40, 1324, 0, 0}, {60, 1334, 3, 3}, {70, 1334, 2, 0}, {90, 1341, 2, 0}};
    for (const Case& c : cases) {
        events.dispatched.clear();
        sent.clear();
        hub.OnFamilyResult(c.code);
        EXPECT_TRUE(events.HasEvent(c.event, c.a, c.b)) << c.code;
        EXPECT_EQ(Subs(26).size(), c.code == 40 ? 1u : 0u) << c.code;
    }
    // The hook keeps the stash dialog's mode from 1334.
    FamilyMgr::OnFamilyUiEvent(1334, GameEventArgs::Ints(4, 0));
    EXPECT_EQ(fam->stashMode, 4);
}

TEST_F(FamilyTest, TreasuryAndResultTexts) {
    struct Case {
        int sub, code;
        const char* line;  // null: silent
    };
    // A null line means the code must pass in silence. The same code can mean different things by
    // sub: 1 names the land war for 28 and a lack of rights for 30.
    const Case cases[] = {
        {28, 1, "对不起,领地战时不允许这个操作!"}, {28, 3, "对不起,当天已设置过税率，不能再设!"}, {28, 5, nullptr},
        {29, 0, "转入金库成功!"}, {29, 6, "对不起, 提现和发放工资当日总额超过5000金的上限!"}, {29, 5, nullptr},
        {30, 1, "对不起,用户权限不足!"}, {30, 9, "对不起,系统错误!"}, {30, 3, nullptr}, {25, 1, "回家族屋失败！"},
        {25, 0, nullptr},
    };
    for (const Case& c : cases) {
        events.lines.clear();
        Body b(2);
        b.U8(0, c.sub).U8(1, c.code);
        Msg(b);
        if (c.line) EXPECT_TRUE(events.HasLine(c.line)) << c.sub << "/" << c.code;
        else EXPECT_TRUE(events.lines.empty()) << c.sub << "/" << c.code;
    }
    Body rev(54);
    // 3000500 copper is 3 gold and 500 copper. The words -7 at 37 and -1 at 41 form one 64-bit -7,
    // low word first, so a negative amount keeps its sign.
    rev.U8(0, 27).U8(1, 3).U16(3, 5).I32(29, 3000500).I32(37, -7).I32(41, -1);
    Msg(rev);
    EXPECT_EQ(Num("GetRevenueValue().taxinhandgold"), 3);
    EXPECT_EQ(Num("GetRevenueValue().taxinhandcopper"), 500);
    EXPECT_EQ(Num("GetRevenueValue().taxrate"), 5);
    EXPECT_EQ(Str("GetRevenueValue().fmprivatemoney"), "-7");
    Body house(2);
    house.U8(0, 24).U8(1, 1);
    Msg(house);
    EXPECT_TRUE(hub.HasFamilyHouseRevive());
}

// The family hook turns the game's family events into the page's events
// (85, 86, 87, 89 and 92), and the treasury result fires 230 whatever its code.
TEST_F(FamilyTest, FamilyEventsReachThePageAndTheTreasuryResultAlwaysFires) {
    UiEventRecord ui;
    struct Case {
        uint32_t event;
        int a, b;
        int uiEvent;
        const char* args;
    };
    // Event 1334 with 4 reaches the page as 0,0, so the page does not learn that the password box
    // is answering a question. kUiOnFamilyD carries no arguments.
    const Case cases[] = {
        {FamilyMgr::kEventList, 2, 0, kUiOnFamilyA, "2"},   {FamilyMgr::kEventB, 1, 0, kUiOnFamilyB, "1"},
        {FamilyMgr::kEventDetail, 3, 0, kUiOnFamilyC, "3"}, {1334, 3, 3, kUiOnFamilyResult, "3,3"},
        {1334, 4, 0, kUiOnFamilyResult, "0,0"},             {1341, 2, 0, kUiOnFamilyD, ""},
    };
    for (const Case& c : cases) {
        ui.Clear();
        FamilyMgr::OnFamilyUiEvent(c.event, GameEventArgs::Ints(c.a, c.b));
        EXPECT_EQ(ui.Of(c.uiEvent), (std::vector<std::string>{c.args})) << c.event << " " << c.a;
    }
    ui.Clear();
    FamilyMgr::OnFamilyUiEvent(1307, GameEventArgs::Ints(1, 0));  // not a family event
    EXPECT_TRUE(ui.Of(kUiOnFamilyA).empty() && ui.Of(kUiOnFamilyD).empty());
    // Code 5 prints no line for sub 29, yet the page is told all the same. The argument is 0 for
    // each of these codes, so it does not carry the result.
    for (int code : {0, 6, 5, -1}) {
        ui.Clear();
        Body b(2);
        b.U8(0, 29).U8(1, code & 0xFF);
        Msg(b);
        EXPECT_EQ(ui.Of(kUiOnTreasuryResult), (std::vector<std::string>{"0"})) << code;
    }
}

TEST_F(FamilyTest, RevenueMapTextRules) {
    auto& defs = data_->mapState().defs;
    defs[11].name = "青州";
    defs[12].name = "徐州";
    struct Case {
        int type, extra;
        int32_t map1, map2;
        const char* text;
        int a, b;
    };
    // Type 3 joins both map names, while types 1 and 2 take the first map alone. Map 99 has no
    // entry and becomes 未知地图. In these cases b is 1 for types 2 and 3, and a is 1 only for type 3
    // with extra 1.
    const Case cases[] = {
        {3, 1, 11, 12, "青州、徐州", 1, 1}, {2, 1, 11, 99, "青州", 0, 1}, {1, 0, 99, 12, "未知地图", 0, 0},
        {3, 0, 11, 12, "青州、徐州", 0, 1},
    };
    for (const Case& c : cases) {
        RevenueInfo r;
        r.playerType = c.type;
        // Both start at -1, which no case expects, so an output left unwritten would show.
        int a = -1, b = -1;
        EXPECT_EQ(FamilyMgr::RevenueMapText(r, c.extra, c.map1, c.map2, a, b), c.text);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
    }
}

TEST_F(FamilyTest, RevenueGetTaxTakesOnlyWholeAmountsThatFit) {
    struct Case {
        const char* text;
        bool sent;
        int32_t amount;
    };
    // The amount travels as a 32-bit value: 2147483647 is the largest that fits, and one more is
    // refused rather than wrapped. Trailing letters refuse the whole text.
    const Case cases[] = {{"3", true, 3}, {"-1", false, 0}, {"2147483648", false, 0}, {"12abc", false, 0},
                          {"5000000000", false, 0}, {"2147483647", true, 2147483647}};
    for (const Case& c : cases) {
        sent.clear();
        events.lines.clear();
        Run(std::string("RevenueGetTax('") + c.text + "')");
        ASSERT_EQ(Subs(56).size(), c.sent ? 1u : 0u) << c.text;
        if (c.sent) EXPECT_EQ(Subs(56)[0].I32(1), c.amount);
        else EXPECT_FALSE(events.lines.empty()) << "a system line for " << c.text;
    }
    // No revenue message has come, so the rate held is 0, and setting the same rate again sends
    // nothing.
    Run("RevenueSetRate(0)");
    EXPECT_TRUE(Subs(54).empty()) << "the rate held";
    Run("RevenueSetRate(8)");
    EXPECT_EQ(Subs(54).size(), 1u);
}

// The treasury box passes tonumber(text): hostile numbers are refused with a
// system line, never turned into a 64-bit amount unchecked.
TEST_F(FamilyTest, RevenuePutTaxTakesOnlyWholeAmountsInRange) {
    struct Case {
        const char* argument;  // script text
        bool sent;
        int64_t amount;
    };
    // The arguments are pasted into the script unquoted, so numbers, strings and nil each arrive
    // as their own type. 2^53 is exactly representable in a double and passes; 2^63 is one past
    // the largest signed 64-bit value and is refused, as are fractions, infinities and 0/0.
    const Case cases[] = {{"5000000000", true, 5000000000LL},
                          {"0", true, 0},
                          {"'42'", true, 42},
                          {"2^53", true, 9007199254740992LL},
                          {"1e30", false, 0},
                          {"tonumber('1e30')", false, 0},
                          {"math.huge", false, 0},
                          {"-math.huge", false, 0},
                          {"0/0", false, 0},
                          {"-1", false, 0},
                          {"'-1'", false, 0},
                          {"1.5", false, 0},
                          {"2^63", false, 0},
                          {"'9223372036854775808'", false, 0},
                          {"'12abc'", false, 0},
                          {"nil", false, 0}};
    for (const Case& c : cases) {
        sent.clear();
        events.lines.clear();
        Run(std::string("RevenuePutTax(") + c.argument + ")");
        ASSERT_EQ(Subs(55).size(), c.sent ? 1u : 0u) << c.argument;
        // The 64-bit amount starts right after the sub byte, so 5000000000 must arrive whole
        // although it exceeds 32 bits.
        if (c.sent) EXPECT_EQ(static_cast<int64_t>(bytes::LoadLe64(Subs(55)[0].rec.data() + 1)), c.amount) << c.argument;
        else EXPECT_FALSE(events.lines.empty()) << "a system line for " << c.argument;
    }
}

TEST_F(FamilyTest, LandVotesAndTheFallback) {
    Msg(Sub0(Three()));
    Body b(407);
    // Each slot is a 16-byte name and a vote count, so the two counts sit at 19 and 39. The
    // player's family 青龙 is in the second slot, and its 4 is what the script reads.
    b.U8(0, 26).U16(1, 2).Text(3, "白虎").I32(19, 9).Text(23, "青龙").I32(39, 4).I32(403, -1);
    Msg(b);
    EXPECT_EQ(Num("GetLandVoteInfo().num"), 4);
    EXPECT_EQ(Num("GetLandVoteInfo().listnum"), 2);
    // Now the own family is in no slot, and the value at 403 is -1, so number and rank are empty
    // texts.
    b.Text(23, "朱雀");
    Msg(b);
    EXPECT_EQ(Str("GetLandVoteInfo().num"), "");
    EXPECT_EQ(Str("GetLandVoteInfo().rank"), "");
}

TEST_F(FamilyTest, HouseAndStopTransferAndJoinSet) {
    Msg(Sub0(Three()));
    // 白虎 is an ally and 玄武 a hostile: the house request answers 1 for the first and 0 for the
    // second.
    EXPECT_EQ(Num("ReqFmHouse('白虎')"), 1);
    EXPECT_EQ(Num("ReqFmHouse('玄武')"), 0);
    Run("InviteJoinFmHouse('Bob')");
    ASSERT_EQ(Subs(50).size(), 1u);
    EXPECT_EQ(Subs(50)[0].Text(1), "Bob");
    Run("FamStopTransfer()");
    EXPECT_TRUE(events.HasLine("家族不处于族长转让状态，无法执行该操作！"));
    MyFamily f = Three();
    // State 2 marks a transfer of leadership in progress. In state 0 stopping it gives a line, and
    // in state 2 it sends sub 48.
    f.exState = 2;
    Msg(Sub0(f));
    Run("FamStopTransfer()");
    EXPECT_EQ(Subs(48).size(), 1u);
    Run("FamMemJoinSet(0)");
    EXPECT_TRUE(events.HasLine("对不起，您当前无法执行该操作！")) << "already 0";
    Run("FamMemJoinSet(1)");
    EXPECT_EQ(Subs(49).size(), 1u);
    Body deny(2);
    // The stored setting changes when the server says so in sub 22; the request above was only the
    // question.
    deny.U8(0, 22).U8(1, 1);
    Msg(deny);
    EXPECT_EQ(Num("IsJoinDeny()"), 1);
    // The 2 is the state from the last sub 0, which this query passes on.
    EXPECT_EQ(Num("IsJobSeling()"), 2);
    Run("QuitFamily()");
    ASSERT_EQ(Subs(6).size(), 1u);
    // Leaving names the family by the creation time 1000 and the id 77 that sub 0 delivered.
    EXPECT_EQ(Subs(6)[0].I32(17), 1000);
    EXPECT_EQ(Subs(6)[0].I32(21), 77);
}

// ---- emblem ---------------------------------------------------------------------------------

// A 24-bit BMP of w x h written where the test runs.
std::string WriteBmp(const std::string& name, int w, int h) {
    // Three bytes of the same grey for each pixel.
    std::vector<uint8_t> rgb(static_cast<size_t>(w * h * 3), 0x80);
    EXPECT_EQ(WriteBmp24(name, w, h, rgb.data()), 0);
    return name;
}

TEST_F(FamilyTest, EmblemPicturesAndTheirRefusals) {
    WriteBmp("emblem30.bmp", 30, 30);
    WriteBmp("emblem32.bmp", 32, 30);
    struct Case {
        const char* file;
        int length;
        const char* line;
    };
    // An accepted picture becomes a block of 28 header bytes and 30 rows of 60 bytes, two per
    // pixel: 1828 in all. For a refused one the line appears, but the family request is still
    // sent, with length 0. The name "ab" is too short to hold an extension.
    const Case cases[] = {
        {"emblem30.bmp", 30 * 2 * 30 + 28, nullptr},
        {"emblem32.bmp", 0, "家族徽章的上传图像只支持30*30像素大小。"},
        {"ab", 0, "家族徽章的上传图像只支持30*30像素的BMP或TGA格式。"},
        {"picture.png", 0, "家族徽章的上传图像只支持30*30像素的BMP或TGA格式。"},
        {"missing.tga", 0, "装载图像missing.tga失败！"},
    };
    for (const Case& c : cases) {
        sent.clear();
        events.lines.clear();
        // The stock number -1 makes the call take the picture file instead.
        Run(std::string("FamilyCreate('新族', '宣言', -1, '") + c.file + "')");
        ASSERT_EQ(Subs(0).size(), 1u) << c.file;
        const Sent s = Subs(0)[0];
        // The emblem length is a 16-bit value at 289, low byte first, and the block follows from
        // 291.
        EXPECT_EQ(s.rec[289] | (s.rec[290] << 8), c.length) << c.file;
        if (c.line) {
            EXPECT_TRUE(events.HasLine(c.line)) << c.file;
        }
    }
    // A stock number at or past the stock count is stock emblem 0.
    sent.clear();
    Run("FamilyCreate('新族', '宣言', 7)");
    const Sent s = Subs(0).at(0);
    EXPECT_EQ(s.rec[289], 8);
    EXPECT_EQ(s.I32(291), 0x10000);
    EXPECT_EQ(s.I32(295), 7) << "the request keeps the number asked for";
    EXPECT_EQ(fam->shownEmblem(), 0);
    // The same 8-byte stock block, low byte first: 0x10000, then number 7. ShowEmblem corrects the
    // number in the caller's own buffer, so that buffer must be writable.
    uint8_t block[8] = {0, 0, 1, 0, 7, 0, 0, 0};
    fam->ShowEmblem(8, block);
    EXPECT_EQ(block[4], 0) << "the block's number becomes 0";
}

// Emblem blocks from the network: their header is checked before any pixel is read.
TEST_F(FamilyTest, NetworkEmblemHeadersAreChecked) {
    struct Case {
        const char* what;
        int32_t w, h, pitch, format;
        int length;
        bool shown;
    };
    // The pixels begin at 28, so the length needed is 28 + pitch * height: 1828 for a pitch of 60.
    // A pitch of 30 cannot hold 30 pixels of two bytes. The 32 x 30 block is consistent in itself
    // and is refused for its size.
    const Case cases[] = {
        {"30 x 30", 30, 30, 60, 0, 1828, true},
        {"32 x 30", 32, 30, 64, 0, 1948, false},
        {"pitch too small", 30, 30, 30, 0, 928, false},
        {"pixels past the length", 30, 30, 60, 0, 1000, false},
        {"length 5000", 30, 30, 60, 0, 5000, false},
        {"unknown format", 30, 30, 60, 9, 1828, false},
    };
    for (const Case& c : cases) {
        // The buffer has 5000 bytes in each case, so even the largest length claimed stays inside
        // it.
        std::vector<uint8_t> block(5000, 0);
        bytes::StoreLe32(block.data(), 0x10000);
        // The number -1 marks a block that carries its own pixels rather than a stock emblem.
        bytes::StoreLe32(block.data() + 4, 0xFFFFFFFFu);
        bytes::StoreLe32(block.data() + 8, static_cast<uint32_t>(c.w));
        bytes::StoreLe32(block.data() + 12, static_cast<uint32_t>(c.h));
        bytes::StoreLe32(block.data() + 16, static_cast<uint32_t>(c.pitch));
        bytes::StoreLe32(block.data() + 20, static_cast<uint32_t>(c.format));
        shown.clear();
        fam->ShowEmblem(c.length, block.data());
        EXPECT_EQ(shown.size(), c.shown ? 1u : 0u) << c.what;
    }
    // Field update 4 keeps the length the record had: a stock length of 8
    // with a picture block after it shows nothing.
    Msg(Sub0(Three()));
    // The sub 0 has just shown its stock emblem, which must not count towards the update.
    shown.clear();
    Body b(5 + 4100);
    b.U8(0, 7).U8(1, 0).U8(2, 4).I32(5, 0x10000).I32(9, -1).I32(13, 30).I32(17, 30).I32(21, 60);
    Msg(b);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(events.HasEvent(1330, 0, 0));
}

// ---- stash password ----------------------------------------------------------------------------

class FamilyPasswordTest : public FamilyTest {
protected:
    void SetUp() override {
        // The base comes first because the files go into its directory and the page runs on its
        // script host.
        FamilyTest::SetUp();
        // A page of two edit boxes over the case's script host.
        Put("famui.lua", "UI_CONFIG_FILE = 'famconfig.lua'\nUI_ROOT_FILE = 'famroot.lua'\nUI_ROOT_NAME = 'UI'\n");
        Put("famconfig.lua", "UI_CONFIG_LOADED = 1\n");
        Put("famroot.lua", R"lua(
UI = { AllScript = {}, children = {} }
UI.children.entry = { type = "SCREEN", rect = {0, 0, 1024, 768}, children = {
  btnpanel = { type = "WIDGET", rect = {0, 0, 400, 300}, children = {
    pwdedit = { type = "EDIT", rect = {10, 10, 200, 20} },
    accedit = { type = "EDIT", rect = {10, 40, 200, 20} } } } } }
)lua");
        // The classes are registered before loading, since the page names its widgets by type,
        // such as EDIT.
        RegisterUiClasses();
        ASSERT_TRUE(LoadUi("famui.lua", 1024, 768, data_->scriptHost(), nullptr));
        ShowScreen("entry");
        a = FindUiWidget("UI.entry.btnpanel.accedit");
        b = FindUiWidget("UI.entry.btnpanel.pwdedit");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
    }
    void Put(const std::string& name, const std::string& text) {
        std::ofstream(dir_.path() / name, std::ios::binary) << text;
    }
    // Property 400 is the edit box's text; Type writes it and Text reads it back through the same
    // number.
    static void Type(WIDGET* w, const char* text) { w->SetProperty(PropValue(400, 0, 0, text)); }
    static std::string Text(WIDGET* w) {
        PropValue v(400, 0, 0, nullptr);
        w->GetProperty(v);
        return v.text;
    }
    void TearDown() override {
        // The page runs over the script host of the game data, so it is destroyed before the base
        // tears that down.
        DestroyUi();
        FamilyTest::TearDown();
    }
    WIDGET* a = nullptr;
    WIDGET* b = nullptr;
};

TEST_F(FamilyPasswordTest, SetGaragePwdWipesWidgetsAndTheRequestAfterSending) {
    // The stash is chosen here by a number counted from 0; the later request carries it as 3.
    Run("FamStashNew(2)");
    EXPECT_TRUE(events.HasEvent(1334, 1, 0));
    Type(a, "secret-password-longer");
    Type(b, "secret-password-longer");
    EXPECT_EQ(Str("tostring(SetGaragePwd('UI.entry.btnpanel.accedit', 'UI.entry.btnpanel.pwdedit'))"), "true");
    EXPECT_EQ(Text(a), "");
    EXPECT_EQ(Text(b), "");
    const std::vector<Sent> s = Subs(30);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].U8(1), 3) << "stash number n + 1";
    // The digest of the first 15 characters left; the buffer holds none of it now.
    bool digest = false;
    // The digest is the 16 bytes from 2 to 17. It is looked for in rec, the copy made while
    // sending, since the buffer itself has been cleared by now.
    for (int i = 2; i < 18; ++i) digest = digest || s[0].rec[static_cast<size_t>(i)] != 0;
    EXPECT_TRUE(digest);
    // Reads the request's own buffer through live. It must be zero from byte 0 on, so that nothing
    // of the password or its digest stays in memory after the call.
    for (int i = 0; i < 49; ++i) EXPECT_EQ(s[0].live[i], 0) << i;
    // A mismatch: the box, nothing sent, both widgets still wiped.
    sent.clear();
    Type(a, "one");
    Type(b, "two");
    EXPECT_EQ(Str("tostring(SetGaragePwd('UI.entry.btnpanel.accedit', 'UI.entry.btnpanel.pwdedit'))"), "false");
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(Text(a), "");
    EXPECT_EQ(Text(b), "");
    ASSERT_FALSE(events.boxes.empty());
    EXPECT_EQ(events.boxes.back(), "1|Message|两次密码输入不一致，请重新输入！");
    // A missing widget reads as empty: the other entry is still wiped.
    Type(a, "abc");
    Run("SetGaragePwd('UI.entry.btnpanel.accedit', 'UI.none')");
    EXPECT_EQ(Text(a), "");
}

TEST_F(FamilyPasswordTest, InputGaragePwdByMode) {
    Type(b, "pw");
    // Mode 4 answers a queued question. With none waiting the call returns before reading the
    // widget, which therefore keeps its text.
    fam->stashMode = 4;
    Run("InputGaragePwd('UI.entry.btnpanel.pwdedit')");
    EXPECT_TRUE(sent.empty()) << "no question queued";
    EXPECT_EQ(Text(b), "pw") << "the widget untouched";
    // Mode 0 sends the password as sub 40 and wipes the box; cancelling in the same mode sends sub
    // 46.
    fam->stashMode = 0;
    Run("InputGaragePwd('UI.entry.btnpanel.pwdedit')");
    EXPECT_EQ(Subs(40).size(), 1u);
    EXPECT_EQ(Text(b), "");
    Run("CancelInputGaragePwd()");
    EXPECT_EQ(Subs(46).size(), 1u);
    // In mode 1 neither cancelling nor entering a password sends anything.
    fam->stashMode = 1;
    sent.clear();
    Run("CancelInputGaragePwd()");
    Type(b, "pw");
    Run("InputGaragePwd('UI.entry.btnpanel.pwdedit')");
    EXPECT_TRUE(sent.empty());
    Type(a, "old");
    Type(b, "new");
    // The same box is named for the new password and for its repeat. Reading a box wipes it, so
    // the repeat reads as empty, differs from "new", and the change is refused.
    EXPECT_EQ(Str("tostring(ModifyGaragePwd('UI.entry.btnpanel.accedit', 'UI.entry.btnpanel.pwdedit', 'UI.entry.btnpanel.pwdedit'))"),
              "false") << "the repeat was wiped by the first read";
}

// ---- the script table ---------------------------------------------------------------------------

TEST_F(FamilyTest, EveryFamilyNameIsBound) {
    // The count is fixed so that a name added to or dropped from the table shows up here, besides
    // the check that each name is bound.
    ASSERT_EQ(FamilyScriptNameCount(), 66);
    for (int i = 0; i < FamilyScriptNameCount(); ++i)
        EXPECT_TRUE(data_->scriptHost()->IsGlobalFunction(FamilyScriptName(i))) << FamilyScriptName(i);
    // The current map's name comes from the map list, as the game table's
    // own binding gives it: "" for a map the list lacks.
    data_->mapState().defs[0x1234].name = "青州";
    // Only the low 16 bits of the map word choose the map: 0x71234 finds the entry 0x1234, and
    // 0x1235 finds none.
    for (auto [word, name] : {std::pair{0x71234, "青州"}, std::pair{0x1235, ""}}) {
        data_->mapState().mapWord = word;
        EXPECT_EQ(Str("GetCurMapName()"), name) << word;
    }
    // Character selection empties the list and my family.
    Msg(Sub0(Three()));
    Msg(Page(1, {{"a"}}));
    hub.OnCharacterChosen();
    EXPECT_EQ(fam->GetFamilyCount(), 0);
    EXPECT_TRUE(fam->members().empty());
}

TEST_F(FamilyTest, StashTableAndListRows) {
    // The stash table is filled without any message. An index outside it gives a null name and the
    // value 0.
    EXPECT_STREQ(fam->GetStashLevelName(0), "一级仓库");
    EXPECT_EQ(fam->GetStashValue(2), 60);
    EXPECT_EQ(fam->GetStashLevelName(9), nullptr);
    EXPECT_EQ(fam->GetStashValue(-1), 0);
    Msg(Sub0(Three()));
    ListRow row;
    // Rows follow the sorted member list, so index 1 is Ann.
    EXPECT_TRUE(hub.GetListRow(FamilyMgr::kRowMembers, 1, row));
    EXPECT_STREQ(row.text[0], "Ann");
    EXPECT_EQ(row.number[1], 2) << "the elder's rank";
    EXPECT_TRUE(hub.GetListRow(FamilyMgr::kRowMemberNames, 2, row));
    EXPECT_STREQ(row.text[0], "Bob");
    EXPECT_EQ(row.flags, 0u) << "offline";
    // Three members end at index 2. The family rows are empty too, because no list page has come,
    // while the stash rows need none.
    EXPECT_FALSE(hub.GetListRow(FamilyMgr::kRowMemberNames2, 3, row));
    EXPECT_FALSE(hub.GetListRow(FamilyMgr::kRowFamilies, 0, row));
    EXPECT_TRUE(hub.GetListRow(FamilyMgr::kRowStash, 0, row));
    EXPECT_EQ(hub.GetFamilyMemberListItemName(2), "Bob");
}

}  // namespace family
