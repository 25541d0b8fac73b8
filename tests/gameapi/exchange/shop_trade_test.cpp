// The exchange windows' script functions: storage money, the stall list and
// its opening, trade money and the consignment answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameapi/exchange/shop_trade.h"
#include "gameapi/exchange/staging.h"
#include "tests/gameapi/exchange/drop_fixture.h"
#include "world/game_data.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

namespace apitest {
namespace {

using Strings = std::vector<std::string>;

class ShopTradeTest : public DropTest {
protected:
    void Money(int64_t m) { g_pItemMgr->SetMoney(static_cast<uint32_t>(m), static_cast<uint32_t>(m >> 32), -1); }
    const CItem* At(int c, int s) { return g_pItemMgr->GetItem(c, s); }
    // Picks a bag item for the price dialog as the drop rules do.
    void Pick(int c, int s) { PendingStallItem() = {c, s}; }
};

TEST_F(ShopTradeTest, SaveMoneySendsOnlyAPositiveAmount) {
    Run("SaveMoney(0, 0) SaveMoney(1, -5) SaveMoney(2, -1) SaveMoney(2)");
    EXPECT_EQ(Sent(), Strings{});
    Run("SaveMoney(2, 100)");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, 45);
}

// A buying stall with 1,000 money, 400 listed and a price of 200 takes 3.
TEST_F(ShopTradeTest, BuyingStallTakesWhatTheMoneyPays) {
    data->npcInteract().param = 1;
    Money(1000);
    CItem* listed = g_pItemMgr->GetContainer(23)->SetAt(0, 3003, kItemShop, 1);
    listed->ownPrice = 400;
    Give(1, 0, 3001, 9);
    Pick(1, 0);
    Run("AddShopItem(200, 5)");
    EXPECT_EQ(Said(), "金钱不够，最多只能收购此物品3件");
    ASSERT_NE(At(23, 1), nullptr);
    EXPECT_EQ(At(23, 1)->count, 3);
    EXPECT_EQ(At(23, 1)->GetPrice(), 200);
    EXPECT_EQ(dropEvents.raised.back(), "1306(1,2)");
    Money(500);
    Run("AddShopItem(200, 1)");
    EXPECT_EQ(Said(), "金钱不够，不能收购此物品");
}

TEST_F(ShopTradeTest, SellingStallList) {
    Give(1, 0, 3001, 9);
    Give(1, 1, 3003, 2);
    Run("AddShopItem(10, 0)");
    EXPECT_EQ(Said(), Key("zeroitemnum"));
    Pick(1, 0);
    Run("AddShopItem(-1, 2)");
    EXPECT_EQ(At(23, 0), nullptr) << "a negative price is refused";
    Run("AddShopItem(10, 2)");
    Run("AddShopItem(12, 4)");
    EXPECT_EQ(g_pItemMgr->GetContainer(23)->CountFilled(), 1) << "the same bag slot replaces its entry";
    Pick(1, 1);
    Run("AddShopItem(7, 1)");
    Run("n = GetNumShopItem() name, price = ShopItemInfo(1) name2, price2 = GetShopItemInfo(1, 2)");
    EXPECT_EQ(Global("n"), "2");
    EXPECT_EQ(Global("name"), "小还丹");
    EXPECT_EQ(Global("price"), "12");
    EXPECT_EQ(Global("name2"), "回神丹");
    Run("DelShopItem(1) n = GetNumShopItem() name = ShopItemInfo(1) gone = ShopItemInfo(5)");
    EXPECT_EQ(Global("n"), "1");
    EXPECT_EQ(Global("name"), "回神丹");
    EXPECT_EQ(Global("gone"), "nil");
    EXPECT_EQ(dropEvents.raised.back(), "1306(0,1)");
}

TEST_F(ShopTradeTest, CreateShop) {
    Run("CreateShop('a b', 0)");
    EXPECT_EQ(Said(), "无效的商店名称!");
    EXPECT_EQ(Sent(), Strings{});
    Run("CreateShop('小店', 1)");
    EXPECT_EQ(Sent(), (Strings{"38/8"}));
    Run("CreateShop('小店', 0)");
    EXPECT_EQ(Sent(), (Strings{"38/3"}));
    EXPECT_EQ(dropEvents.raised.back(), "1304(0,0)");
}

TEST_F(ShopTradeTest, InputDealMoneyPrintsAndSends) {
    Run("InputDealMoney(250)");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, 23);
    EXPECT_EQ(requests[0].U8(0), 10);
    EXPECT_EQ(requests[0].I32(1), 250);
}

TEST_F(ShopTradeTest, EndConsign) {
    CItem* jade = g_pItemMgr->GetContainer(19)->SetAt(0, 3001, kItemShop, 1);
    jade->ownPrice = 77;
    g_pItemMgr->GetContainer(18)->SetAt(0, 3003, kItemShop, 1)->ownPrice = 5;
    Run("EndConsign(2, 1, 0, 0, '')");
    EXPECT_EQ(Sent(), Strings{}) << "only in the consignment window";
    data->npcInteract().state = 8;
    data->npcInteract().param = 2;
    Run("EndConsign(1, 1, 0, 0, '')");
    EXPECT_EQ(Sent(), Strings{}) << "the kind must be the window's";
    Run("EndConsign(2, 1, 0, 0, '')");
    EXPECT_EQ(Sent(), (Strings{"36/2"}));
    EXPECT_EQ(data->npcInteract().state, 8) << "kind 2 keeps the window";
    data->npcInteract().param = 1;
    Run("EndConsign(1, 1, 4, 0, '')");
    EXPECT_EQ(Sent(), (Strings{"36/6"}));
    EXPECT_EQ(data->npcInteract().state, 0);
    Run("p1 = GetConsignPrice(1, 0) p2 = GetConsignPrice(2, 0) p3 = GetConsignPrice(3, 0) p4 = GetConsignPrice(2, 9)");
    EXPECT_EQ(Global("p1"), "5");
    EXPECT_EQ(Global("p2"), "77");
    EXPECT_EQ(Global("p3"), "0");
    EXPECT_EQ(Global("p4"), "0");
}

}  // namespace
}  // namespace apitest
