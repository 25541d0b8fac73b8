// The family activities: the rankings and their places, the registration
// lists and what a confirmation sends, the offers shown in container 8 with
// their detail bytes, the exchange results, the PK vote goods and the
// exchange requests.
#include "tests/features/social/family_war_fixture.h"
#include "world/item/item.h"
#include "world/item/item_container.h"

namespace famwar {
namespace {

// Message 100 sub 0: n entries of 28 bytes named R1, R2, ... with 100 - i votes.
Body VoteRanking(int n, int announced = -1, int myPlace = 3) {
    // The 595 bytes are the sub byte, a count at 1, 20 slots of 28 bytes from 5, the player's own
    // family in a slot of the same shape at 565, and its place as a word at 593.
    Body b(595);
    // A count passed as announced goes out as it is, so the message can claim more entries than it
    // has slots.
    b.U8(0, 0).I32(1, announced < 0 ? n : announced);
    for (int i = 0; i < std::min(n, 20); ++i) b.Text(5 + 28 * i + 8, "R" + std::to_string(i + 1)).I32(5 + 28 * i + 24, 100 - i);
    b.Text(565 + 8, "青龙").I32(565 + 24, 77).U16(593, myPlace);
    return b;
}

// One offer record of 77 bytes: three 32-bit numbers, the kind at 12, then 64 detail bytes from
// 13.
struct Offer {
    int32_t id, price, stock;
    int kind;
    std::vector<uint8_t> detail;
};

// The size fits 128 offers: 37 + 77 * 128 = 9893, which is where the dialog byte sits. The count
// at 33 is the real number of offers, so a test that wants a false count overwrites it afterwards.
Body Offers(int sub, int dialog, int total, int used, const std::vector<Offer>& offers) {
    Body b(9894);
    b.U8(0, sub).I32(25, total).I32(29, used).I32(33, static_cast<int>(offers.size())).U8(9893, dialog);
    for (size_t i = 0; i < offers.size(); ++i) {
        const int at = 37 + 77 * static_cast<int>(i);
        b.I32(at, offers[i].id).I32(at + 4, offers[i].price).I32(at + 8, offers[i].stock).U8(at + 12, offers[i].kind);
        for (size_t k = 0; k < offers[i].detail.size() && k < 64; ++k) b.U8(at + 13 + static_cast<int>(k), offers[i].detail[k]);
    }
    return b;
}

// Byte k holds 0x40 + k, so a value found in an item tells which detail byte it came from: 0x5E is
// byte 30, and the little-endian word 0x4140 is bytes 0 and 1.
std::vector<uint8_t> Ramp() {
    std::vector<uint8_t> d(64);
    for (int i = 0; i < 64; ++i) d[static_cast<size_t>(i)] = static_cast<uint8_t>(0x40 + i);
    return d;
}

int A16(const CItem& it, int at) { return bytes::LoadLe16(it.Attribs() + at); }

class FmActivityTest : public FamilyWarTest {
protected:
    void Fm(const Body& b) { Send(100, b); }
    void Fp(const Body& b) { Send(106, b); }
    // Message 45 sub 19: the family's members and the registered names.
    void Registration(const std::vector<family::Member>& members, const std::vector<std::string>& names, int limit = 10) {
        // There is room for 300 members of 70 bytes from 3, then the name count at 21003 and 40
        // names of 32 bytes from 21005, which end at the limit word at 22285. A caller must stay
        // within both, as a 41st name would land on the limit.
        Body b(22287);
        b.U8(0, 19).U16(1, static_cast<int>(members.size()));
        for (size_t i = 0; i < members.size(); ++i) family::PutMember(b, 3 + 70 * static_cast<int>(i), members[i]);
        b.U16(21003, static_cast<int>(names.size()));
        for (size_t i = 0; i < names.size(); ++i) b.Text(21005 + 32 * static_cast<int>(i), names[i]);
        b.U16(22285, limit);
        Msg(b);
    }
    std::vector<std::string> EditNames(const std::vector<FamilyMember>& list) const {
        std::vector<std::string> out;
        for (const FamilyMember& m : list) out.push_back(m.name);
        return out;
    }
    // Makes container 9 hold exactly these pairs of item id and count, packed from slot 0. It
    // clears first so that nothing from an earlier step in the same test stays in the cart.
    void CartHolds(const std::vector<std::pair<int, int>>& items) {
        C(9).ClearRange(0, C(9).GetCapacity());
        for (size_t i = 0; i < items.size(); ++i) C(9).SetAt(static_cast<int>(i), items[i].first, kItemShop, items[i].second);
    }
};

TEST_F(FmActivityTest, VotePlacesReachEveryEntryOfTheRanking) {
    struct Case {
        int entries, place;
        std::string rank, name;
    };
    // Places 1 to 10 read the entry of that place, 50 reads the eleventh entry, and 0 reads the
    // player's own family with its place of 3. Other places come back blank, as does 50 when only
    // ten entries came.
    const Case cases[] = {
        {11, 10, "10", "R10"}, {11, 50, "50", "R11"}, {10, 10, "10", "R10"}, {10, 50, "", ""},
        {10, 11, "", ""},      {11, 0, "3", "青龙"},  {11, -2, "", ""},     {11, 1, "1", "R1"},
    };
    for (const Case& c : cases) {
        // The ranking is sent anew for each case, so ten entries after eleven also show that the
        // old eleventh entry does not linger.
        Fm(VoteRanking(c.entries));
        const std::string call = "GetFmVoteRankInfo(" + std::to_string(c.place) + ")";
        EXPECT_EQ(Str("tostring(" + call + ".rank)"), c.rank) << c.entries << " " << c.place;
        EXPECT_EQ(Str(call + ".name"), c.name) << c.entries << " " << c.place;
    }
    EXPECT_EQ(Num("GetFmVoteRankInfo(1).num"), 100);
    // An announced count beyond the 20 slots keeps 20.
    Fm(VoteRanking(20, 5000));
    EXPECT_EQ(activity->voteRanking().size(), 20u);
    ListRow row;
    // Rows count from 0, so row 19 is the twentieth entry, R20, with 100 - 19 = 81 votes.
    ASSERT_TRUE(hub.GetListRow(FmActivity::kRowVoteRank, 19, row));
    EXPECT_STREQ(row.text[0], "R20");
    // The count goes in the number the ranking rows draw (the place is the
    // row's own index).
    EXPECT_EQ(row.number[0], 81);
    EXPECT_FALSE(hub.GetListRow(FmActivity::kRowVoteRank, 20, row));
    // One event per ranking message: eight cases and the one with the false count.
    EXPECT_EQ(FiredArgs(kUiOnFamilyVoteRanking).size(), 9u);
}

TEST_F(FmActivityTest, ConfirmedRegistrationSendsWhoLeftAndWhoJoined) {
    JoinThree();
    // Gone is registered but no longer among the members. The name still enters the edit list, so
    // confirming straight away finds both lists equal and sends nothing.
    Registration({{"Hero", 1}, {"Ann", 2}, {"Bob", 10}}, {"Ann", "Gone"}, 12);
    EXPECT_EQ(FiredArgs(kUiOnFamilyActivityMembers).size(), 1u);
    EXPECT_EQ(fam->regLimit(), 12);
    EXPECT_EQ(EditNames(activity->fmEditList()), (std::vector<std::string>{"Ann", "Gone"}));
    Run("AffirmActivityMemList()");
    EXPECT_TRUE(Reqs(45, 47).empty());  // nothing changed
    // Ann leaves, Hero and Bob join (Hero twice is one entry).
    EXPECT_EQ(Num("ActivityMemListOperate(1, 0)"), 1);
    // First argument 1 removes by index in the edit list and 0 adds by index in the member list.
    // The list goes from Ann, Gone to Gone, Hero, Bob; a duplicate or an index past the end
    // returns 0 and changes nothing.
    EXPECT_EQ(Num("ActivityMemListOperate(0, 0)"), 1);
    EXPECT_EQ(Num("ActivityMemListOperate(0, 0)"), 0);
    EXPECT_EQ(Num("ActivityMemListOperate(0, 2)"), 1);
    EXPECT_EQ(Num("ActivityMemListOperate(0, 3)"), 0);
    EXPECT_EQ(Num("ActivityMemListOperate(1, 9)"), 0);
    EXPECT_EQ(Num("GetActivityStandbyMemNum()"), 3);
    Run("AffirmActivityMemList()");
    ASSERT_EQ(Reqs(45, 47).size(), 1u);
    // The record has a word count at 1 and names of 32 bytes from 3 for those who leave, then the
    // same pair at 1283 and 1285 for those who join. 3 + 40 * 32 = 1283, so each half has 40
    // slots. Gone stands in both the held and the edited list and is therefore in neither half.
    const Req r = Reqs(45, 47)[0];
    EXPECT_EQ(r.U16(1), 1);
    EXPECT_EQ(r.Text(3), "Ann");
    EXPECT_EQ(r.U16(1283), 2);
    EXPECT_EQ(r.Text(1285), "Hero");
    EXPECT_EQ(r.Text(1317), "Bob");
    // The registration dialog of query 28 keeps the list it edits.
    events.queries[28] = 1;
    // This message carries no registered names, so taking it over would empty the list; the three
    // entries that remain are the player's unsaved edit.
    Registration({{"Hero", 1}}, {});
    EXPECT_EQ(activity->fmEditList().size(), 3u);
    // 45/21 with the family dialog open replaces the registered names.
    Body names(3 + 32 * 2);
    names.U8(0, 21).U16(1, 2).Text(3, "Bob").Text(35, "Nobody");
    Msg(names);
    EXPECT_EQ(fam->activityRegistered(), (std::vector<std::string>{"Bob", "Nobody"}));
    EXPECT_EQ(FiredArgs(kUiOnFamilyActivityRegistered).size(), 1u);
    // ... and with the PK dialog open, the PK registration.
    events.queries[31] = 1;
    // The same bytes are sent again with only a query answer changed, so it is the open dialog and
    // not the message that decides where the names go.
    Msg(names);
    EXPECT_EQ(activity->fpRegistered().size(), 2u);
    EXPECT_EQ(FiredArgs(kUiOnFamilyPkEditList).size(), 1u);
}

// Those who leave are held but not edited; those who join are edited, not held, and still members.
// The member check is why JoinThree must run first, as the arguments themselves carry no member
// list.
TEST_F(FmActivityTest, RegistrationListsTable) {
    JoinThree();
    struct Case {
        std::vector<std::string> held, edit, leave, join;
    };
    const Case cases[] = {
        {{}, {}, {}, {}},
        {{"Ann"}, {"Ann"}, {}, {}},
        {{"Ann", "Bob"}, {}, {"Ann", "Bob"}, {}},
        {{}, {"Hero", "Stranger"}, {}, {"Hero"}},  // no longer a member: not sent
        {{"Ann"}, {"Bob", "Hero"}, {"Ann"}, {"Bob", "Hero"}},
    };
    for (const Case& c : cases) {
        std::vector<FamilyMember> edit;
        for (const std::string& n : c.edit) {
            FamilyMember m;
            m.name = n;
            edit.push_back(m);
        }
        std::vector<std::string> leave, join;
        // The return value says whether there is anything to send, that is, whether either list
        // has an entry.
        EXPECT_EQ(FmActivity::RegistrationLists(c.held, edit, leave, join), !c.leave.empty() || !c.join.empty());
        EXPECT_EQ(leave, c.leave);
        EXPECT_EQ(join, c.join);
    }
    // At most 40 names a list.
    std::vector<std::string> many(60, "Ann");
    std::vector<std::string> leave, join;
    // Sixty equal names against an empty edit list would all leave. Duplicates are not merged, so
    // the cut at 40, the number of slots in each half of the request, is what shows.
    FmActivity::RegistrationLists(many, {}, leave, join);
    EXPECT_EQ(leave.size(), 40u);
}

TEST_F(FmActivityTest, OffersAreShownWithTheirDetailBytes) {
    const std::vector<uint8_t> d = Ramp();
    CartHolds({{1001, 1}});
    // All three offers carry the same detail bytes, so the differences between the items below
    // come from the kind: 1 is equipment, 3 a pet, 7 a plain item. The points left are 500 - 120 =
    // 380.
    Fm(Offers(2, 1, 500, 120, {{1002, 30, 0, 1, d}, {90001, 40, 5, 3, d}, {1002, 50, -1, 7, d}}));
    EXPECT_EQ(C(9).CountFilled(), 0);  // the cart starts empty
    EXPECT_EQ(Num("GetBonus(0)"), 380);
    EXPECT_EQ(Num("GetBonus(1)"), 500);
    EXPECT_EQ(Num("GetExchangeItems()"), 3);
    EXPECT_EQ(FiredArgs(kUiOnFamilyPointsExchange), (std::vector<std::string>{"1,1"}));
    EXPECT_EQ(data_->npcInteract().state, 3);
    EXPECT_EQ(hub.GetExchangePoints(), 380);

    const CItem* eq = C(8).GetAt(0);
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(eq->kind, kItemShop);
    EXPECT_EQ(eq->stock, 65535);  // stock 0: unlimited
    EXPECT_EQ(eq->ownPrice, 30);
    EXPECT_EQ(A16(*eq, 1), 1002);
    EXPECT_EQ(A16(*eq, 3), 0x4140);
    EXPECT_EQ(A16(*eq, 5), 30);  // the description's word at 78
    EXPECT_EQ(A16(*eq, 7), 0x4342);
    // Detail bytes 4 and 5 are written twice, at 10 and at 12.
    EXPECT_EQ(A16(*eq, 10), 0x4544);
    EXPECT_EQ(A16(*eq, 12), 0x4544);
    // From here the item's bytes sit 27 past their detail bytes: 33 takes byte 6, 57 takes 30, 58
    // takes 31 and 79 takes 52. Byte 80 stays 0.
    EXPECT_EQ(eq->Attribs()[33], 0x46);
    EXPECT_EQ(eq->Attribs()[57], 0x5E);
    EXPECT_EQ(eq->Attribs()[58], 0x5F);
    EXPECT_EQ(eq->Attribs()[79], 0x74);
    EXPECT_EQ(eq->Attribs()[80], 0);

    const CItem* pet = C(8).GetAt(1);
    ASSERT_NE(pet, nullptr);
    // A pet is shown as item 3385 and its own id goes into the block as 32 bits, since 90001 does
    // not fit the 16-bit id word the other kinds use.
    EXPECT_EQ(pet->id, 3385);
    EXPECT_EQ(pet->stock, 5);
    EXPECT_EQ(pet->AttribI32(0), 90001);
    EXPECT_EQ(pet->Attribs()[17], 0x49);
    // Bytes 21 to 23 take detail bytes 1, 3 and 5, while 36 to 39 take the run from 11 to 14.
    EXPECT_EQ(pet->Attribs()[21], 0x41);
    EXPECT_EQ(pet->Attribs()[22], 0x43);
    EXPECT_EQ(pet->Attribs()[23], 0x45);
    EXPECT_EQ(pet->AttribI32(36), static_cast<int32_t>(0x4E4D4C4B));
    EXPECT_EQ(pet->Attribs()[77], 0x40);
    EXPECT_EQ(pet->Attribs()[78], 0x47);
    EXPECT_EQ(pet->Attribs()[5], 0);  // no description word in a pet block

    const CItem* plain = C(8).GetAt(2);
    ASSERT_NE(plain, nullptr);
    // A stock of -1 becomes 65535 just as 0 does; the pet's 5 was kept as sent.
    EXPECT_EQ(plain->stock, 65535);
    EXPECT_EQ(A16(*plain, 1), 1002);
    EXPECT_EQ(A16(*plain, 3), 0x4140);
    EXPECT_EQ(A16(*plain, 5), 30);
    EXPECT_EQ(A16(*plain, 11), 5);  // the description's word at 82
    EXPECT_EQ(A16(*plain, 7), 0);
    EXPECT_EQ(C(8).GetAt(3), nullptr);

    // The PK exchange sets only the points left; dialog 0 is the other box, 2 none.
    Fp(Offers(10, 0, 70, 999, {{1002, 1, 1, 0, {}}}));
    // The 999 used points in this message are not subtracted, and the total of 500 is still the
    // one from the earlier message 100.
    EXPECT_EQ(Num("GetBonus(0)"), 70);
    EXPECT_EQ(Num("GetBonus(1)"), 500);
    EXPECT_EQ(FiredArgs(kUiOnFamilyPointsExchangeB), (std::vector<std::string>{"1,0"}));
    // A new offer list replaces the old one whole, so the second slot is empty again.
    EXPECT_EQ(C(8).GetAt(1), nullptr);
    Fp(Offers(10, 2, 70, 0, {}));
    EXPECT_EQ(FiredArgs(kUiOnFamilyPointsExchangeB).size(), 1u);
    // Offers beyond the 128 the list holds are not read.
    Body big = Offers(2, 1, 1, 0, {});
    big.I32(33, 100000);
    Fm(big);
    EXPECT_EQ(Num("GetExchangeItems()"), 128);
}

TEST_F(FmActivityTest, TheWorstResultCodeDecidesTheBox) {
    Fm(Offers(2, 1, 500, 0, {{1002, 30, 0, 7, {}}}));
    CartHolds({{1001, 2}, {1002, 1}});
    // After the sub byte come 16 bytes of header, with the record count at 9 and the points used
    // at 13, then records of 12 bytes that start with the result code and the item id.
    Body r(1 + 16 + 12 * 3);
    r.U8(0, 4).I32(9, 3).I32(13, 60);
    r.I32(17, 0).I32(21, 1002).I32(29, -1).I32(33, 5).I32(41, -2).I32(45, 6);
    Fm(r);
    EXPECT_EQ(events.boxes, (std::vector<std::string>{"1|Message|积分不足，无法兑换所有物品！"}));
    // The record with code 0 names 1002, which leaves the cart. 1001 has no record and stays.
    EXPECT_EQ(C(9).FindItem(1002), -1);
    EXPECT_EQ(C(9).FindItem(1001), 0);
    // The total of 500 from the offers less the 60 used in this answer.
    EXPECT_EQ(Num("GetBonus(0)"), 440);
    // The last number matches the one item still in the cart.
    EXPECT_TRUE(events.HasEvent(1124, 2, 1));
    // Nothing exchanged at all.
    Fm(Body(17).U8(0, 4).I32(9, 0));
    EXPECT_EQ(events.boxes.back(), "1|Message|条件不满足，兑换操作失败！");
    // A record count beyond the bytes reads what is there.
    Fm(Body(1 + 16 + 12).U8(0, 4).I32(9, 1000).I32(17, -3));
    EXPECT_EQ(events.boxes.back(), "1|Message|达到兑换上限,无法兑换所有物品！");
}

TEST_F(FmActivityTest, ExchangeRequestsCarryTheCart) {
    JoinThree();
    Run("ConfirmExchange(0) ConfirmExchange(1) AffirmFPExchange() FPVoteForFm()");
    EXPECT_TRUE(reqs.empty());  // an empty cart sends nothing
    CartHolds({{1001, 2}, {1002, 1}});
    Run("ConfirmExchange(0)");
    // The recorded requests are never cleared within the test, so a size of 1 here and below also
    // proves that no other call so far has sent this sub.
    ASSERT_EQ(Reqs(106, 9).size(), 1u);
    Run("ConfirmExchange(1)");
    ASSERT_EQ(Reqs(100, 3).size(), 1u);
    const Req c = Reqs(100, 3)[0];
    EXPECT_EQ(c.I32(1), 1000);  // the family's creation time
    EXPECT_EQ(c.I32(5), 77);    // and id
    // The count at 9 is followed by pairs of id and amount, 8 bytes each from 13.
    EXPECT_EQ(c.I32(9), 2);
    EXPECT_EQ(c.I32(13), 1001);
    EXPECT_EQ(c.I32(17), 2);
    EXPECT_EQ(c.I32(21), 1002);
    Run("FPVoteForFm() AffirmFPExchange()");
    ASSERT_EQ(Reqs(106, 2).size(), 1u);
    // The PK request names no family, so its count is already at 1 and the pairs start at 5.
    EXPECT_EQ(Reqs(106, 2)[0].I32(1), 2);
    EXPECT_EQ(Reqs(106, 2)[0].I32(5), 1001);
    ASSERT_EQ(Reqs(106, 1).size(), 1u);
    // The argument runs opposite to ConfirmExchange: there 0 sends message 106 and 1 sends 100,
    // while here 0 sends 100 and 1 sends 106.
    Run("CancelExchange(0)");
    ASSERT_EQ(Reqs(100, 5).size(), 1u);
    EXPECT_EQ(Reqs(100, 5)[0].U8(1), 1);
    // No offers have arrived in this test, so the state they would leave is set by hand to show
    // that cancelling returns it to 0.
    data_->npcInteract().state = 3;
    Run("CancelExchange(1)");
    ASSERT_EQ(Reqs(106, 3).size(), 1u);
    EXPECT_EQ(data_->npcInteract().state, 0);
    Run("FPAddRegMemLimite()");
    ASSERT_EQ(Reqs(106, 4).size(), 1u);
    EXPECT_EQ(Reqs(106, 4)[0].I32(1), 1);
    // A cart item given back adds to its offer's stock.
    Fm(Offers(2, 1, 500, 0, {{1002, 30, 4, 7, {}}}));
    CartHolds({{1001, 2}, {1002, 3}});
    Run("CancelExchangeItem(1)");
    // The offer came with 4 and the cart slot held 3 of the same id, so 4 + 3 = 7.
    EXPECT_EQ(C(8).GetAt(0)->stock, 7);
    EXPECT_EQ(C(9).CountFilled(), 1);
    EXPECT_TRUE(events.HasEvent(1124, 2, 1));
    EXPECT_EQ(Num("ClearExchangeList()"), 1);
    EXPECT_EQ(C(9).CountFilled(), 0);
}

TEST_F(FmActivityTest, PkVoteGoodsComeFromTheCollectibles) {
    C(2).SetAt(0, 1001, kItemBag, 4);
    C(2).SetAt(1, 1002, kItemBag, 2);
    C(2).SetAt(3, 1001, kItemBag, 1);
    Body b(25);
    // The message lists the wanted ids from 5. Of these the player holds only 1001, in two stacks.
    b.U8(0, 0).I32(5, 1001).I32(9, 7777);
    Fp(b);
    EXPECT_TRUE(hub.IsOnFamilyExchangeList(1001));
    EXPECT_FALSE(hub.IsOnFamilyExchangeList(1002));
    EXPECT_FALSE(hub.IsOnFamilyExchangeList(0));
    // Each matching stack becomes its own entry instead of being merged: bag slots 0 and 3 fill
    // offer slots 0 and 1 with stocks of 4 and 1.
    EXPECT_EQ(Num("GetExchangeItems()"), 2);
    ASSERT_NE(C(8).GetAt(1), nullptr);
    EXPECT_EQ(C(8).GetAt(0)->stock, 4);
    EXPECT_EQ(C(8).GetAt(1)->stock, 1);
    EXPECT_EQ(C(8).GetAt(2), nullptr);
    EXPECT_EQ(FiredArgs(kUiOnFamilyPkGoods), (std::vector<std::string>{"1"}));
    // The vote's answers.
    const std::pair<int, const char*> codes[] = {{-1, "对不起，投票失败！"}, {-5, "对不起，投票有效物品不足！"},
                                                 {-8, "对不起，背包中扣除物品失败！"}, {-9, "出现不明错误！"},
                                                 {3, "出现不明错误！"}};
    for (const auto& [code, text] : codes) {
        // The code travels as one byte and must be read back signed: -5 goes out as 0xFB.
        Fp(Body(2).U8(0, 2).U8(1, code & 0xFF));
        EXPECT_EQ(events.boxes.back(), std::string("1|Message|") + text) << code;
    }
    CartHolds({{1001, 1}});
    Fp(Body(2).U8(0, 1).U8(1, 0));
    EXPECT_EQ(C(9).CountFilled(), 0);
    EXPECT_TRUE(events.HasEvent(1124, 2, 0));
}

TEST_F(FmActivityTest, PkRegistrationAndItsRaisedLimit) {
    JoinThree();
    Body b(22293);
    b.U8(0, 5).U16(1, 3);
    // The last field is the online flag, which the online filter below goes by: Ann is the one
    // offline.
    const family::Member ms[] = {{"Hero", 1, 1, true}, {"Ann", 2, 2, false}, {"Bob", 10, 4, true}};
    for (int i = 0; i < 3; ++i) family::PutMember(b, 3 + 70 * i, ms[i]);
    b.U16(21003, 2).Text(21005, "Bob").Text(21037, "Gone").U16(22285, 8).I32(22289, 300);
    Fp(b);
    EXPECT_EQ(Num("GetFPMemNum()"), 3);
    EXPECT_EQ(Num("FPGetRegLimit()"), 8);
    EXPECT_EQ(Num("FPGetRegMemBonus()"), 300);
    EXPECT_EQ(EditNames(activity->fpEditList()), (std::vector<std::string>{"Bob"}));  // members only
    EXPECT_EQ(FiredArgs(kUiOnFamilyPkRegistered), (std::vector<std::string>{"1"}));
    Run("SetFPMemOnline(1)");
    EXPECT_EQ(Num("GetFPMemNum()"), 2);  // Hero and Bob
    // Index 0 is Hero in the filtered list. The reply that raises the limit is what settles the
    // request: Hero is then in the edit list and the pending index is back to -1.
    Run("FPReqAddLimitMem(0)");
    Fp(Body(7).U8(0, 4).U16(1, 9).I32(3, 350));
    EXPECT_EQ(EditNames(activity->fpEditList()), (std::vector<std::string>{"Bob", "Hero"}));
    EXPECT_EQ(activity->fpPendingAdd, -1);
    EXPECT_EQ(Num("FPGetRegLimit()"), 9);
    EXPECT_EQ(Num("FPGetActivityStandbyMemNum()"), 2);
    // Removes Bob and leaves only Hero to join. Gone was dropped from the edit list but still
    // counts as registered, so it is sent among those who leave.
    EXPECT_EQ(Num("FPActivityMemListOperate(1, 0)"), 1);
    Run("AffirmFPRegList()");
    ASSERT_EQ(Reqs(106, 5).size(), 1u);
    EXPECT_EQ(Reqs(106, 5)[0].U16(1), 2);  // Bob and Gone leave
    EXPECT_EQ(Reqs(106, 5)[0].U16(1283), 1);
    EXPECT_EQ(Reqs(106, 5)[0].Text(1285), "Hero");
    // PK rankings and votes.
    Body bonus(22 + 20 * 2);
    // Byte 21 announces 50 entries while the body has bytes for two records of 20, so only indexes
    // 0 and 1 can be read.
    bonus.U8(0, 7).Text(1, "青龙").I32(17, 66).U8(21, 50).Text(22, "甲").I32(38, 5).Text(42, "乙").I32(58, 4);
    Fp(bonus);
    EXPECT_EQ(Str("GetFPBonusRankInfo().name"), "青龙");
    EXPECT_EQ(Num("GetFPBonusRankInfo().num"), 66);
    EXPECT_EQ(Str("GetFPBonusRankInfo().rank"), "");
    EXPECT_NE(activity->GetFPBonusRankAt(1), nullptr);
    EXPECT_EQ(activity->GetFPBonusRankAt(2), nullptr);
    Body votes(21 + 34);
    votes.U8(0, 8).Text(1, "青龙").I32(17, 9).Text(21, "朱雀").U16(53, 12);
    Fp(votes);
    EXPECT_EQ(FiredArgs(kUiOnFamilyPkVotes), (std::vector<std::string>{"1,1"}));
    ASSERT_NE(activity->GetFPVoteAt(0), nullptr);
    EXPECT_EQ(activity->GetFPVoteAt(0)->value, 12);
    Body entry(25);
    // The event gives the two words in swapped order: the one at 23 comes before the one at 21.
    entry.U8(0, 6).Text(1, "白虎").I32(17, 5).U16(21, 6).U16(23, 7);
    Fp(entry);
    EXPECT_EQ(FiredArgs(kUiOnFamilyPkEntry), (std::vector<std::string>{"'白虎',5,7,6"}));
}

TEST_F(FmActivityTest, AlliesAndHostilesComeFromSub20) {
    JoinThree();
    // Each side has a 32-bit count and 50 names of 24 bytes: 5 + 50 * 24 = 1205 starts the hostile
    // half, and 1209 + 1200 = 2409 ends the message.
    Body b(2409);
    b.U8(0, 20).I32(1, 2).Text(5, "甲").Text(29, "乙").I32(1205, 999).Text(1209, "丙");
    Msg(b);
    ASSERT_EQ(fam->allies().size(), 2u);
    EXPECT_EQ(fam->hostiles().size(), 50u);  // 999 announced, 50 slots
    // The relation is 0 for an ally and 1 for a hostile family.
    EXPECT_EQ(fam->GetRelationByName("乙"), 0);
    EXPECT_EQ(fam->GetRelationByName("丙"), 1);
}

}  // namespace
}  // namespace famwar
