// The rack shop: the catalogue rows and their versions, sub-menus, pages,
// the hot goods, the cart's limits and the purchase bytes and results.
#include "tests/features/mall/mall_fixture.h"
#include "tests/support/ui_event_record.h"

#include <vector>

#include "gameapi/exchange/slot_drop.h"
#include "net/map_enter.h"
#include "net/world/chat_msgs.h"
#include "net/world/map_entry_player.h"

namespace malltest {

using RackShopTest = MallTest;

TEST_F(RackShopTest, OneVersionTwiceExtendsTheRowANewOneEmptiesIt) {
    SendCatalogue(5, {G(1, 1001)});
    SendCatalogue(5, {G(1, 1002)});
    EXPECT_EQ(shop->Row(0)->subs[0].goods.size(), 2u) << "the second message of a version appends";
    SendCatalogue(6, {G(1, 1003)});
    ASSERT_EQ(shop->Row(0)->subs[0].goods.size(), 1u) << "a new version starts the row again";
    EXPECT_EQ(shop->Row(0)->subs[0].goods[0].goodsId, 1003);
    // Versions are asked for by the row number of the message, while Row() counts from 0, so row 1
    // is Row(0). A row without a catalogue and a number out of range both give 0.
    EXPECT_EQ(shop->GetRackRowVersion(1), 6);
    EXPECT_EQ(shop->GetRackRowVersion(2), 0);
    EXPECT_EQ(shop->GetRackRowVersion(320), 0);
}

// A version repeated without end extends a row only to what one message
// carries (512 goods); the rest is dropped and logged.
TEST_F(RackShopTest, RepeatedVersionsStopAtAFullRow) {
    std::vector<Good> goods;
    // Even indices go to the hot list and odd ones to row 1, so each message brings 150 goods to
    // either.
    for (int i = 0; i < 300; ++i) goods.push_back(G(i % 2, 1001 + i / 2));
    for (int i = 0; i < 4; ++i) SendCatalogue(1, goods);
    EXPECT_EQ(shop->hot().size(), 512u);
    EXPECT_EQ(shop->Row(0)->subs[0].goods.size(), 512u);
    EXPECT_EQ(shop->Row(0)->subs[1].goods.size(), 512u);
    // Four messages bring 4 * 150 = 600 goods to each of the two rows. 600 - 512 = 88 do not fit,
    // and 2 * 88 = 176 is the logged number.
    EXPECT_NE(Log().find("rack catalogue: 176 goods past a full row dropped (version 1)"), std::string::npos);
    SendCatalogue(2, goods);
    EXPECT_EQ(shop->hot().size(), 150u) << "a new version empties the rows";
    EXPECT_EQ(shop->Row(0)->subs[0].goods.size(), 150u);
}

TEST_F(RackShopTest, GoodsLookupFollowsEachVersionHotListFirst) {
    // Good 1002 is both hot and in row 2; 1001 in rows 1 and 3.
    SendCatalogue(1, {G(0, 1002), G(1, 1001, 10, 0, 0, 1), G(2, 1002, 20, 0, 0, 9), G(3, 1001, 30)});
    ASSERT_NE(shop->FindRackGoods(-1, 1002), nullptr);
    // With -1 the search takes the hot list first and then the rows in ascending order, so 1002 is
    // found in row 0 and not in row 2, and 1001 in row 1 and not in row 3.
    EXPECT_EQ(shop->FindRackGoods(-1, 1002)->row, 0);
    EXPECT_EQ(shop->FindRackGoods(-1, 1001)->row, 1);
    EXPECT_EQ(shop->FindRackGoods(-1, 999), nullptr);
    // A new version of rows 1 and 2 (their lists reused): 1001 now only in
    // row 3, 1004 new in row 1's second sub-menu; the hot list stays.
    SendCatalogue(2, {G(1, 1004, 40, 0, 0, 9), G(2, 1005, 50)});
    // Row 1 was started again without 1001, so the lookup must drop its old place and move on to
    // row 3. An index still pointing into the reused list would give a wrong good.
    EXPECT_EQ(shop->FindRackGoods(-1, 1001)->row, 3);
    ASSERT_NE(shop->FindRackGoods(-1, 1004), nullptr);
    EXPECT_EQ(shop->FindRackGoods(-1, 1004)->price, 40);
    // Version 2 brought nothing for row 0, and a row that a message does not mention keeps its
    // goods.
    EXPECT_EQ(shop->FindRackGoods(-1, 1002)->row, 0);
    ASSERT_EQ(shop->Row(0)->subs.size(), 2u);
    EXPECT_EQ(shop->Row(0)->subs[1].goods.size(), 1u);
    EXPECT_EQ(shop->Row(1)->subs[0].goods[0].goodsId, 1005);
    // A message of many goods: every one is found where it stands.
    std::vector<Good> many;
    // The goods are spread over rows 4 to 10: for i = 8, good 5008 goes to row 4 + 8 % 7 = 5.
    // Lists grow while they are filled, so the lookup must still be right after the last good.
    for (int i = 0; i < 500; ++i) many.push_back(G(4 + i % 7, 5000 + i));
    SendCatalogue(3, many);
    for (int i = 0; i < 500; ++i) {
        const mall::RackGoods* g = shop->FindRackGoods(-1, 5000 + i);
        ASSERT_NE(g, nullptr) << i;
        EXPECT_EQ(g->row, 4 + i % 7) << i;
    }
}

TEST_F(RackShopTest, SubMenusByKeyWithOtherForUnnamedKeys) {
    // The sixth value is the sub-menu key. Key 1 has a name, key 9 has none and falls under the
    // last entry, and the first entry holds all goods of the row.
    SendCatalogue(1, {G(2, 1001, 10, 0, 0, 1), G(2, 1002, 10, 0, 0, 9), G(2, 1003, 10, 0, 0, 1)});
    EXPECT_EQ(Run("t, n = GetSubMenu(1) r = n .. t[1] .. t[2] .. t[3]"), "3全部武器其他");
    EXPECT_EQ(Run("t, n = GetSubMenu(-1) r = tostring(t) .. n"), "nil0");
    // Sub-menu indices count from 0 here, although the Lua table of names starts at 1. Indices 0
    // to 2 have one page each, and index 3 does not exist and gives 0.
    EXPECT_EQ(Run("r = GetPageNum(1, 0) .. GetPageNum(1, 1) .. GetPageNum(1, 2) .. GetPageNum(1, 3)"), "1110");
    EXPECT_STREQ(shop->Row(1)->name, "实用");
}

TEST_F(RackShopTest, TabNamesStopAfterEight) {
    const struct {
        // A tab out of range gives an empty string and not a null pointer; EXPECT_STREQ tells the
        // two apart.
        int tab;
        const char* name;
    } cases[] = {{0, "首页"}, {7, "其他"}, {8, ""}, {318, ""}, {-1, ""}};
    for (const auto& c : cases) EXPECT_STREQ(mall::RackTabName(c.tab), c.name) << c.tab;
}

TEST_F(RackShopTest, PageItemCountNeverNegative) {
    const struct {
        // A page holds 12 goods. Of 13, page 1 keeps 13 - 12 = 1, and page 2 would come to 13 - 24
        // = -11, which has to become 0.
        int goods, page, count;
    } cases[] = {{13, 0, 12}, {13, 1, 1}, {13, 2, 0}, {13, 12, 0}, {13, 13, 0}, {13, -1, 0}, {0, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(mall::PageItemCount(c.goods, c.page), c.count) << c.goods << "/" << c.page;
    std::vector<Good> goods;
    for (int i = 0; i < 13; ++i) goods.push_back(G(1, 1001 + i));
    SendCatalogue(1, goods);
    // The three results are joined without a separator: 12, 1 and 0 read as 1210.
    EXPECT_EQ(Run("r = GetPageItemNum(0, 0, 0) .. GetPageItemNum(0, 0, 1) .. GetPageItemNum(0, 0, 2)"), "1210");
}

TEST_F(RackShopTest, FirstCatalogueShowsTheHotGoodsAndPagesLoad) {
    SendCatalogue(1, {G(0, 1001, 30), G(0, 2001), G(1, 1002, 7, 5, 1)});
    EXPECT_TRUE(shop->hotLoaded());
    // Container 39 holds the hot goods and is filled by the arrival of the catalogue itself, while
    // container 33 waits for LoadShopPage.
    EXPECT_EQ(Count(39), 2);
    EXPECT_EQ(Run("r = GetHotGoodsNum() .. '|' .. GetHotGoodsInfo(0)"), "2|木剑\n价格 30 彩玉");
    EXPECT_EQ(Run("LoadShopPage(0, 0, 0) r = GetShopCarItemNum()"), "0");
    ASSERT_EQ(Count(33), 1);
    const CItem* item = g_pItemMgr->GetItem(33, 0);
    EXPECT_EQ(item->id, 1002);
    // A good without a stock limit shows the count 0xFFFF.
    EXPECT_EQ(item->count, 0xFFFF);
    // The joined fields are id 1002, the name, the discount flag 1, the list price 7 and the
    // discounted price 5.
    EXPECT_EQ(Run("t = GetRackItemInfo(0, 0, 0, 0) r = t.ID .. t.Name .. t.IsCut .. t.Price .. t.CutPrice"), "1002青铜剑175");
    // Index 5 holds no good, yet the script still gets a table, with id 0, an empty name and price
    // 0, so it can read the fields without a nil check.
    EXPECT_EQ(Run("t = GetRackItemInfo(0, 0, 0, 5) r = t.ID .. t.Name .. t.Price"), "00");
    RackGoods seen;
    // For an item on show, price is what the buyer pays, here the discounted 5, and listPrice
    // keeps the 7.
    ASSERT_TRUE(Features().FindRackGoods(*item, seen));
    EXPECT_EQ(seen.price, 5);
    EXPECT_EQ(seen.listPrice, 7);
    Run("ClearRack()");
    EXPECT_EQ(Count(33), 0);
}

// A whole entry into the world makes the item containers anew: the hot
// goods, loaded once for the character, are back in theirs after it, and the
// single buy of one goes out.
TEST_F(RackShopTest, TheHotGoodsShowAgainAfterAMapEntry) {
    SendCatalogue(1, {G(0, 1001, 30), G(0, 2001)});
    ASSERT_EQ(Count(39), 2);
    // New containers start empty, while the shop still has its catalogue. Entering the map must
    // fill container 39 from it, since no catalogue message comes again here.
    g_pItemMgr->CreateContainers();
    ASSERT_EQ(Count(39), 0);
    const std::vector<uint8_t> entry(map_enter::kBodySize, 0);
    LoadEntryModules(*me, entry.data());
    EXPECT_EQ(Count(39), 2);
    Run("BuyOneHotGoods(1)");
    const auto buys = SentWith(99);
    ASSERT_EQ(buys.size(), 1u);
    EXPECT_EQ(buys[0].I32(13), 2001);
    EXPECT_EQ(buys[0].U8(1541), 1);
}

// A good is hot where the hot list holds it, whichever page shows it.
TEST_F(RackShopTest, GoodsOfTheHotListAreHot) {
    // 1001 is listed both as hot and in row 1, so its copy on the row page counts as hot too; 1002
    // is in row 1 alone.
    SendCatalogue(1, {G(0, 1001), G(0, 2001), G(1, 1001), G(1, 1002)});
    Run("LoadShopPage(0, 0, 0)");
    struct Case {
        int container, slot, id;
        bool hot;
    } cases[] = {{33, 0, 1001, true}, {33, 1, 1002, false}, {39, 1, 2001, true}};
    for (const Case& c : cases) {
        const CItem* item = g_pItemMgr->GetItem(c.container, c.slot);
        ASSERT_NE(item, nullptr) << c.id;
        ASSERT_EQ(item->id, c.id);
        RackGoods seen;
        ASSERT_TRUE(Features().FindRackGoods(*item, seen)) << c.id;
        EXPECT_EQ(seen.hot, c.hot) << c.id;
        EXPECT_FALSE(seen.isNew) << c.id;
    }
}

TEST_F(RackShopTest, KindThreeGoodsShowAsTheSoulItem) {
    // The last value is the kind. For kind 3 the goods id 777 is not the id of the item shown: the
    // slot gets item 3385, and 777 is kept in its first attribute word.
    SendCatalogue(1, {G(1, 777, 3, 0, 0, 0, 3)});
    Run("LoadShopPage(0, 0, 0)");
    const CItem* item = g_pItemMgr->GetItem(33, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->id, 3385);
    EXPECT_EQ(item->AttribI32(0), 777);
    EXPECT_EQ(item->Attribs()[26], 5);
    EXPECT_EQ(Run("t = GetRackItemInfo(0, 0, 0, 0) r = t.ID .. t.Name"), "3385魂之精");
}

TEST_F(RackShopTest, CartLimits) {
    SendCatalogue(1, {G(1, 3001, 1)});
    Run("LoadShopPage(0, 0, 0)");
    // The first 299 calls raise one entry to its maximum, and the 300th is refused with a line and
    // event 1124 while the count stays at 299.
    for (int i = 0; i < 300; ++i) shop->AddRackGoodsToCart(33, 0);
    ASSERT_EQ(Count(34), 1);
    EXPECT_EQ(g_pItemMgr->GetItem(34, 0)->count, 299);
    EXPECT_TRUE(events.HasLine("超过最大允许购买数量！"));
    EXPECT_TRUE(events.HasEvent(1124, 7, 1));
}

TEST_F(RackShopTest, FullCartRefusesEvenAGoodItHolds) {
    std::vector<Good> goods;
    // Eleven goods fit on one page of 12, so slots 0 to 10 are all filled and one good is left
    // over for a cart of ten entries.
    const int ids[] = {1001, 1002, 1003, 1004, 1005, 1008, 1010, 1011, 1012, 1013, 2001};
    for (int id : ids) goods.push_back(G(1, id, 1));
    SendCatalogue(1, goods);
    Run("LoadShopPage(0, 0, 0)");
    for (int s = 0; s < 10; ++s) shop->AddRackGoodsToCart(33, s);
    ASSERT_EQ(Count(34), 10);
    events.lines.clear();
    // Slot 0 is already in the cart and slot 10 is not; both are refused, because the test for a
    // full cart comes before the search for an entry to raise.
    shop->AddRackGoodsToCart(33, 0);
    shop->AddRackGoodsToCart(33, 10);
    EXPECT_EQ(events.lines.size(), 2u);
    EXPECT_EQ(Count(34), 10);
    // New entries go to the front, so the good added first has moved to slot 9.
    EXPECT_EQ(g_pItemMgr->GetItem(34, 9)->count, 1) << "the held good did not grow";
}

TEST_F(RackShopTest, CartPriceCapRefusesThePassingGood) {
    SendCatalogue(1, {G(1, 3001, 30000), G(1, 3002, 20)});
    Run("LoadShopPage(0, 0, 0)");
    for (int i = 0; i < 333; ++i) shop->AddRackGoodsToCart(33, 0);  // 299 cap: add a second entry below
    CItem* e = g_pItemMgr->GetItem(34, 0);
    ASSERT_NE(e, nullptr);
    e->count = 333;  // 9,990,000 jade
    // The cast changes the good the shop itself holds. One piece at 20 would then bring the total
    // to 9999990 + 20 = 10000010, past the cap.
    const_cast<mall::RackGoods*>(shop->FindRackGoods(-1, 3001))->price = 30030;  // 333 × 30030 = 9,999,990
    events.lines.clear();
    shop->AddRackGoodsToCart(33, 1);
    EXPECT_TRUE(events.HasLine("超过可以购买的最大物品数量"));
    EXPECT_EQ(Count(34), 1);
}

TEST_F(RackShopTest, ZeroWeightAndZeroPriceGoodsPassTheLimits) {
    SendCatalogue(1, {G(1, 3334, 0), G(1, 1001, 0)});
    // Both goods cost nothing, so the price limit lets both pass and the load alone decides: 3334
    // gets in and 1001, which has weight, does not.
    me->Attrib().SetValue(40, 0);  // no load left: only a weightless good fits
    Run("LoadShopPage(0, 0, 0) AddGoodsToCar(1, 0) AddGoodsToCar(1, 1)");
    ASSERT_EQ(Count(34), 1);
    EXPECT_EQ(g_pItemMgr->GetItem(34, 0)->id, 3334);
}

TEST_F(RackShopTest, CartBuyAndOneHotGoodBytes) {
    SendCatalogue(1, {G(0, 2001, 4), G(3, 1001, 9), G(3, 1002, 9)});
    Run("RackBuy()");
    EXPECT_TRUE(SentWith(99).empty()) << "an empty cart sends nothing";
    // The first argument of AddGoodsToCar picks the source, 1 for the loaded page and 0 for the
    // hot list. Page index 2 is row 3, because the script counts rows from 0.
    Run("LoadShopPage(2, 0, 0) AddGoodsToCar(1, 0) AddGoodsToCar(1, 1) AddGoodsToCar(1, 1) RackBuy()");
    auto buys = SentWith(99);
    ASSERT_EQ(buys.size(), 1u);
    const SentRec& b = buys[0];
    EXPECT_EQ(b.U8(0), 2);
    // The entry count is at 1 and the entries start at 5, 12 bytes apart: the row at +0, the
    // amount at +6 and the goods id at +8. Room for 128 entries ends at 5 + 128 * 12 = 1541, where
    // the flag for a single hot good stands.
    EXPECT_EQ(b.I32(1), 2);
    // Newest entry first: 1002 × 2 then 1001 × 1, both from row 3.
    EXPECT_EQ(b.I32(5), 3);
    EXPECT_EQ(b.U16(9), 3);
    EXPECT_EQ(b.U16(11), 2);
    EXPECT_EQ(b.I32(13), 1002);
    EXPECT_EQ(b.I32(17), 3);
    EXPECT_EQ(b.U16(23), 1);
    EXPECT_EQ(b.I32(25), 1001);
    EXPECT_EQ(b.U8(1541), 0);
    sent.clear();
    // The single buy bypasses the cart: one entry of row 0 with amount 1, and the flag byte set.
    Run("BuyOneHotGoods(0)");
    buys = SentWith(99);
    ASSERT_EQ(buys.size(), 1u);
    EXPECT_EQ(buys[0].I32(1), 1);
    EXPECT_EQ(buys[0].I32(5), 0);
    EXPECT_EQ(buys[0].U16(11), 1);
    EXPECT_EQ(buys[0].I32(13), 2001);
    EXPECT_EQ(buys[0].U8(1541), 1);
}

TEST_F(RackShopTest, ABuyNamesTheRowTheGoodWasShownFrom) {
    // 1001 is a hot good and a good of row 3: the cart keeps where each entry came from.
    SendCatalogue(1, {G(0, 1001, 4), G(3, 1001, 9, 6, 1, 0, 1)});
    // The page shows the row 3 copy, whose kind, list price and discount differ from those of the
    // hot copy with the same id.
    Run("LoadShopPage(2, 0, 0)");
    const CItem* shown = g_pItemMgr->GetItem(33, 0);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->goodsKind, 1);
    EXPECT_EQ(shown->goodsWord, 0);
    EXPECT_EQ(shown->stock, 0xFFFF);
    EXPECT_EQ(shown->ownPrice, 9) << "the list price, not the discount";
    Run("AddGoodsToCar(1, 0) RackBuy()");
    auto buys = SentWith(99);
    ASSERT_EQ(buys.size(), 1u);
    EXPECT_EQ(buys[0].I32(5), 3);
    EXPECT_EQ(buys[0].U16(9), 3);
    // A lookup by id alone would meet the hot good first and show its price of 4, so the entry has
    // to remember its row.
    EXPECT_EQ(Run("t = GetShopBuyItemInfo(0) r = t.Price .. '|' .. t.CutPrice"), "9|6") << "the row-3 good, not the hot one";
    sent.clear();
    // The same good taken from the hot list is sent with row 0, so the row in the message follows
    // the place it was added from.
    Run("RackBuyGoodsClear() AddGoodsToCar(0, 0) RackBuy()");
    buys = SentWith(99);
    ASSERT_EQ(buys.size(), 1u);
    EXPECT_EQ(buys[0].I32(5), 0);
}

TEST_F(RackShopTest, BuyResults) {
    SendCatalogue(1, {G(1, 1001, 1), G(1, 1002, 1)});
    Run("LoadShopPage(0, 0, 0) AddGoodsToCar(1, 0) AddGoodsToCar(1, 1) AddGoodsToCar(1, 1)");
    ASSERT_EQ(Count(34), 2);
    worldmsg::Body r(773);
    // Byte 1 is the signed result, here the failure -4, which chooses the text shown. The sold
    // goods follow from offset 4, each as a goods id and an amount.
    r.U8(0, 3).U8(1, static_cast<uint8_t>(-4)).U16(2, 1).I32(4, 1002).U16(8, 1);
    Send(99, r);
    // Even a failed purchase can have sold a part: one of the two pieces of 1002 is taken off, and
    // the entry stays with count 1.
    EXPECT_EQ(Count(34), 2);
    EXPECT_EQ(Run("t = GetShopBuyItemInfo(0) r = t.ID .. t.Name .. t.Price"), "1002青铜剑1");
    EXPECT_EQ(g_pItemMgr->GetItem(34, 0)->count, 1) << "one of the two sold";
    ASSERT_GE(events.CountEvent(1125), 1);
    EXPECT_EQ(events.dispatched.back().text1, "彩玉值不够！");
    r.U16(2, 1).I32(4, 1001).U16(8, 1);
    Send(99, r);
    EXPECT_EQ(Count(34), 1) << "an entry sold whole leaves the cart";
    worldmsg::Body single(773);
    // Result byte 1 stays 0, which is success. The last byte, 772, tells a single hot buy from a
    // cart buy, and success empties the cart for the latter alone.
    single.U8(0, 3).U8(772, 1);
    Send(99, single);
    EXPECT_EQ(Count(34), 1) << "a hot good's success leaves the cart";
    single.U8(772, 0);
    Send(99, single);
    EXPECT_EQ(Count(34), 0);
    EXPECT_EQ(Run("CancelShopCarItem(-1) r = GetShopCarItemNum()"), "0");
}

// A failed buy's sold counts as the server sends them, against a cart of
// two of 1001 (plain) and two of the kind-3 good 777 (shown as item 3385).
TEST_F(RackShopTest, SoldCountsAreCheckedAgainstTheCart) {
    // Amounts above the cart's are cut to what it holds, and those of zero or less are ignored;
    // both cases are logged.
    struct Case {
        int32_t goods;
        int sold;
        int left1001, left777;  // 0: the entry left the cart
        const char* logged;
    };
    const Case cases[] = {
        {1001, 1, 1, 2, nullptr},
        {1001, 2, 0, 2, nullptr},
        {1001, 5, 0, 2, "sells 5 of goods 1001, the cart holds 2"},
        {1001, 0, 2, 2, "sells 0 of goods 1001, ignored"},
        {1001, -3, 2, 2, "sells -3 of goods 1001, ignored"},
        {777, 1, 2, 1, nullptr},
        {777, 2, 2, 0, nullptr},
        {3385, 1, 2, 2, nullptr},  // the shown item id is not a goods id
    };
    SendCatalogue(1, {G(1, 1001, 1), G(1, 777, 1, 0, 0, 0, 3)});
    Run("LoadShopPage(0, 0, 0)");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.goods << " sold " << c.sold);
        // Each case starts from a fresh cart, because the one before may have lowered or removed
        // an entry.
        Run("RackBuyGoodsClear() AddGoodsToCar(1, 0) AddGoodsToCar(1, 0) AddGoodsToCar(1, 1) AddGoodsToCar(1, 1)");
        ASSERT_EQ(Count(34), 2);
        worldmsg::Body r(773);
        // The amount travels as 16 bits: -3 goes out as 65533 and must be read as signed, or it
        // would count as a huge sale and remove the entry.
        r.U8(0, 3).U8(1, static_cast<uint8_t>(-4)).U16(2, 1).I32(4, c.goods).U16(8, static_cast<uint16_t>(c.sold));
        Send(99, r);
        CItemContainer* cart = g_pItemMgr->GetContainer(34);
        // The search goes by goods id and gives a negative index when the entry is gone, which the
        // checks below turn into 0.
        const int at1001 = mall::FindCartGoods(*cart, 1001), at777 = mall::FindCartGoods(*cart, 777);
        EXPECT_EQ(at1001 < 0 ? 0 : cart->GetAt(at1001)->count, c.left1001);
        EXPECT_EQ(at777 < 0 ? 0 : cart->GetAt(at777)->count, c.left777);
        if (c.logged) {
            EXPECT_NE(Log().find(c.logged), std::string::npos);
        }
        // What is left goes out as it stands: never a count past the cart's.
        sent.clear();
        Run("RackBuy()");
        for (const SentRec& b : SentWith(99))
            for (int i = 0; i < b.I32(1); ++i) EXPECT_LE(b.U16(5 + 12 * i + 6), 2);
    }
}

// The drop rules ask the mall about what they drag: a sold-out kind-3 good
// (shown as item 3385) is known by its goods id, so it is refused.
TEST_F(RackShopTest, DraggedKindThreeGoodsAreFoundByTheirGoodsId) {
    SendCatalogue(1, {G(1, 777, 40, 0, 0, 0, 3)});
    Run("LoadShopPage(0, 0, 0)");
    worldmsg::Body st(4 + 24);
    // A state record is 24 bytes from offset 4, with the limit at +12, the number sold at +16 and
    // the next listing time at +20. Here 3 of 3 are sold, so the slot shows count 0.
    st.I32(0, 1).I32(4, 777).I32(8, 1).I32(12, 0).I32(16, 3).I32(20, 3);
    Send(112, st);
    ASSERT_EQ(g_pItemMgr->GetItem(33, 0)->id, 3385);
    ASSERT_EQ(g_pItemMgr->GetItem(33, 0)->count, 0);
    DropRequest drag;
    // The drag goes from the shown page, container 33, to the cart, container 34.
    drag.drag.type = 33, drag.drag.index = 0, drag.drag.count = 1;
    drag.target.dragtype = 34, drag.target.index = 0;
    events.lines.clear();
    CheckSlotDrop(&drag, 1);
    EXPECT_TRUE(events.HasLine("该物品限量出售!"));
    EXPECT_EQ(Count(34), 0);
}

TEST_F(RackShopTest, OpenAtAnUnloadedRowQueriesTwiceAndOpensAfterTheRow) {
    UiEventRecord fired;
    worldmsg::Body open(2);
    // The message names row 4 and sub-menu 2. Row 4 is not loaded, so the opening has to wait for
    // its goods.
    open.U8(0, 4).U8(1, 2);
    Send(1123, open);
    auto q = SentWith(99);
    // Byte 6 is the row asked for, and byte 5 asks for the hot list as well. The first query
    // fetches row 1 with the hot goods, the second row 4 alone.
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].U8(6), 1);
    EXPECT_EQ(q[0].U8(5), 1);
    EXPECT_EQ(q[1].U8(6), 4);
    EXPECT_EQ(q[1].U8(5), 0);
    EXPECT_TRUE(fired.Of(222).empty());
    SendCatalogue(3, {G(0, 2001), G(1, 1001)});
    EXPECT_TRUE(fired.Of(222).empty()) << "row 4 has not arrived";
    // Keys 1 and 2 make sub-menus 1 and 2 after the one for all goods, so the requested index 2
    // exists. The event counts rows from 0: row 4 gives 3, then sub-menu 2 and page 0.
    SendCatalogue(3, {G(4, 1001, 10, 0, 0, 1), G(4, 1002, 10, 0, 0, 2)});
    EXPECT_EQ(fired.Of(222), std::vector<std::string>{"3,2,0"});  // three numbers
}

TEST_F(RackShopTest, GoodsStatesLimitTheStockInPlace) {
    SendCatalogue(1, {G(0, 2001), G(1, 1001, 2)});
    Run("LoadShopPage(0, 0, 0)");
    worldmsg::Body st(4 + 48);
    st.I32(0, 2).I32(4, 1001).I32(8, 1).I32(12, 0).I32(16, 3).I32(20, 3).I32(24, 0);
    st.I32(28, 2001).I32(32, 0).I32(40, 5).I32(44, 1);
    Send(112, st);
    // Slots already on show are updated in place, with no new LoadShopPage: 3 - 3 = 0 on the page
    // and 5 - 1 = 4 among the hot goods.
    EXPECT_EQ(g_pItemMgr->GetItem(33, 0)->count, 0);
    EXPECT_EQ(g_pItemMgr->GetItem(39, 0)->count, 4);
    std::string text;
    ASSERT_TRUE(hub.GetLimitedGoodsText(*g_pItemMgr->GetItem(33, 0), text));
    // The next listing time is part of the text when nothing is left. A time of 0 gives 0/0/0, and
    // the hot good with 4 left has no such part.
    EXPECT_EQ(text, "\n/C20限量: 限量出售3个, 下次上架时间为0/0/0, 道具剩余0个/C00");
    ASSERT_TRUE(hub.GetLimitedGoodsText(*g_pItemMgr->GetItem(39, 0), text));
    EXPECT_EQ(text, "\n/C20限量: 限量出售5个,道具剩余4个/C00");
    // The next listing at 23:58 (UTC) shows as hour 0 of the next day, not "24时".
    worldmsg::Body next(4 + 24);
    next.I32(0, 1).I32(4, 1001).I32(8, 1).I32(12, 0).I32(16, 3).I32(20, 3).I32(24, 1893542280);
    Send(112, next);
    ASSERT_TRUE(hub.GetLimitedGoodsText(*g_pItemMgr->GetItem(33, 0), text));
    EXPECT_EQ(text, "\n/C20限量: 限量出售3个, 下次上架时间为2030年01月02日00时, 道具剩余0个/C00");
    // The hot good still has stock, so its buy is sent; the sold-out good is refused before it
    // reaches the cart.
    Run("BuyOneHotGoods(0)");
    EXPECT_EQ(SentWith(99).size(), 1u);
    events.lines.clear();
    Run("AddGoodsToCar(1, 0)");
    EXPECT_TRUE(events.HasLine("该物品限量出售!"));
    EXPECT_EQ(Count(34), 0);
}

// What is left never wraps, whatever pair of counts a good holds.
TEST(RackGoodsLeft, StaysWithinZeroAndTheLimit) {
    // A plain limit - sold would overflow for INT32_MAX and INT32_MIN. A negative sold count must
    // not raise the rest above the limit either: 5 - (-3) = 8 gives 5.
    struct Case {
        int32_t limit, sold, left;
    } cases[] = {
        {3, 1, 2},
        {3, 5, 0},
        {0, INT32_MIN, 0},
        {INT32_MAX, INT32_MIN, INT32_MAX},
        {INT32_MAX, 0, INT32_MAX},
        {INT32_MIN, INT32_MAX, 0},
        {INT32_MIN, INT32_MIN, 0},
        {5, -3, 5},
    };
    for (const Case& c : cases) {
        mall::RackGoods g;
        g.limitTotal = c.limit;
        g.soldCount = c.sold;
        EXPECT_EQ(g.Left(), c.left) << c.limit << " " << c.sold;
    }
}

// A goods state with a negative count is refused: the good keeps its stock.
TEST_F(RackShopTest, GoodsStateWithANegativeCountIsRefused) {
    SendCatalogue(1, {G(1, 1001, 2)});
    Run("LoadShopPage(0, 0, 0)");
    // One negative number is enough to refuse a state: the first pair has a bad sold count, the
    // second a bad limit.
    for (const auto& [limit, sold] : {std::pair{3, INT32_MIN}, std::pair{-1, 0}}) {
        worldmsg::Body st(4 + 24);
        st.I32(0, 1).I32(4, 1001).I32(8, 1).I32(12, 0).I32(16, limit).I32(20, sold);
        Send(112, st);
        const mall::RackGoods* g = shop->FindRackGoods(-1, 1001);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->limited, 0) << limit << " " << sold;
        EXPECT_EQ(g->Left(), 0);
        char line[96];
        // The longest line, with -2147483648 as the sold count, has 71 characters and fits the
        // buffer of 96.
        std::snprintf(line, sizeof line, "rack: goods state of goods 1001 limits %d and sells %d, ignored", limit, sold);
        EXPECT_NE(Log().find(line), std::string::npos) << line;
    }
}

// A good of a named sub-menu is stored in "全部" and in its own sub-menu:
// a goods state reaches both copies, whichever page shows it.
TEST_F(RackShopTest, GoodsStatesReachTheSubMenuCopy) {
    SendCatalogue(1, {G(1, 1001, 2, 0, 0, 1), G(1, 1002, 2, 0, 0, 1)});
    worldmsg::Body st(4 + 24);
    st.I32(0, 1).I32(4, 1001).I32(8, 1).I32(12, 0).I32(16, 3).I32(20, 2).I32(24, 0);
    Send(112, st);
    const mall::RackRow* row = shop->Row(0);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->subs.size(), 2u);
    // The two copies are separate objects, so a state applied to the first match alone would leave
    // the named sub-menu without a limit.
    for (const mall::RackSubMenu& sub : row->subs) {
        ASSERT_EQ(sub.goods.size(), 2u) << sub.name;
        EXPECT_EQ(sub.goods[0].limited, 1) << sub.name;
        EXPECT_EQ(sub.goods[0].limitTotal, 3) << sub.name;
        EXPECT_EQ(sub.goods[0].soldCount, 2) << sub.name;
        EXPECT_EQ(sub.goods[1].limited, 0) << sub.name << ": another good keeps its own";
    }
    // Sub-menu 1 is loaded to show the second copy on the page: 3 - 2 = 1 piece is left.
    Run("LoadShopPage(0, 1, 0)");
    std::string text;
    ASSERT_TRUE(hub.GetLimitedGoodsText(*g_pItemMgr->GetItem(33, 0), text));
    EXPECT_EQ(text, "\n/C20限量: 限量出售3个,道具剩余1个/C00");
}

TEST_F(RackShopTest, CharacterChoiceEmptiesTheCatalogueKeepsTheIndices) {
    SendCatalogue(1, {G(0, 2001), G(1, 1001)});
    Run("SetRackIndex(0, 3) SetRackIndex(2, 11) SetRackIndex(1, 8)");
    hub.OnCharacterChosen();
    EXPECT_FALSE(shop->hotLoaded());
    EXPECT_EQ(shop->GetRackRowVersion(1), 0);
    EXPECT_EQ(shop->FindRackGoods(-1, 1001), nullptr);
    // The result splits into 3, 0, 11 and none: index 0 and index 2 outlive the change of
    // character, index 1 reads 0, and index 3 does not exist and gives nil.
    EXPECT_EQ(Run("r = GetRackIndex(0) .. GetRackIndex(1) .. GetRackIndex(2) .. (GetRackIndex(3) == nil and 'none' or 'some')"), "3011none");
    Run("UpdateRackInfo()");
    auto q = SentWith(99);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].U8(5), 1) << "the hot list is asked for again";
    // Index 0 is still 3 and counts from 0, so the query names row 3 + 1 = 4.
    EXPECT_EQ(q[0].U8(6), 4);
}

TEST_F(RackShopTest, RowFormSkipsRow319) {
    SendCatalogue(1, {G(319, 1001), G(318, 1002)});
    // A lookup by row number ends at row 318, while the search with -1 also reaches row 319, so
    // the same good is missing in one form and found in the other.
    EXPECT_EQ(shop->FindRackGoods(319, 1001), nullptr);
    EXPECT_NE(shop->FindRackGoods(-1, 1001), nullptr);
    EXPECT_NE(shop->FindRackGoods(318, 1002), nullptr);
}

TEST_F(RackShopTest, CountsClampedToTheBody) {
    worldmsg::Body b = Catalogue(1, {G(1, 1001)});
    // The goods count at offset 5 claims 30000 while the body carries one good, so the loader must
    // stop at what the bytes hold.
    b.U16(5, 30000);
    Send(99, b);
    EXPECT_EQ(shop->Row(0)->subs[0].goods.size(), 1u);
    // The cut result has 20 - 4 = 16 bytes after its head for the claimed 30000 entries. Its
    // single-buy flag at 772 lies outside the body too, so that read needs a bound as well.
    worldmsg::Body r(20);
    r.U8(0, 3).U8(1, 1).U16(2, 30000);
    Send(99, r);  // a cut result body reads no entry past its end
    SUCCEED();
}

}  // namespace malltest
