// The exchange windows' script functions: storage money, the stall list and
// its opening, trade money and the consignment answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameapi/exchange/shop_trade.h"
#include "gameapi/exchange/staging.h"
#include "net/net_client.h"
#include "net/world/service_msgs.h"
#include "net/requests/request_writer.h"
#include "tests/gameapi/exchange/drop_fixture.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/game_data.h"
#include "world/item/item.h"
#include "world/msg_queue.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"

namespace apitest {
namespace {

using Strings = std::vector<std::string>;
constexpr uint32_t kNoticeEvent = 1307;  // the notice lines' queue

class ShopTradeTest : public DropTest {
protected:
    void Money(int64_t m) { g_pItemMgr->SetMoney(static_cast<uint32_t>(m), static_cast<uint32_t>(m >> 32), -1); }
    const CItem* At(int c, int s) { return g_pItemMgr->GetItem(c, s); }
    // Picks a bag item for the price dialog as the drop rules do.
    void Pick(int c, int s) { PendingStallItem() = {c, s}; }
    // The stall requests (38) whole: their entries lie past what the fixture keeps.
    std::vector<std::vector<uint8_t>> stallRecords;
    void KeepStallRecords() {
        SetRequestObserver([this](int id, const uint8_t* record) {
            if (id == 38) stallRecords.emplace_back(record, record + 112);
        });
    }
    static int32_t I32(const std::vector<uint8_t>& r, int at) {
        return r[at] | r[at + 1] << 8 | r[at + 2] << 16 | r[at + 3] << 24;
    }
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

// Another player's stall (its goods for a buyer, 38 op 4): the goods and the
// basket show the owner's price, the basket's total is what the buyer pays,
// and what the money does not pay stays out of the basket.
TEST_F(ShopTradeTest, AStallsGoodsShowAndChargeTheOwnersPrice) {
    std::vector<uint8_t> body(1860, 0);
    body[0] = 4;
    body[1] = 0x32, body[2] = 0x75;  // the owner 30002
    body[5] = 1;
    uint8_t* e = body.data() + 6;  // a short record: 3001, three of them, 150 each
    e[2] = 3001 & 0xFF, e[3] = 3001 >> 8, e[8] = 3, e[181] = 150;
    body[1856] = 0x34, body[1857] = 0x12;  // the stall's serial
    OnStallMsg(body.data(), static_cast<int>(body.size()));
    ASSERT_NE(At(8, 0), nullptr);
    Run("name, price = GetShopItemInfo(8, 1)");
    EXPECT_EQ(Global("name"), "小还丹");
    EXPECT_EQ(Global("price"), "150");

    Money(400);
    Drop(8, 0, 9, 0, 3);
    ASSERT_NE(At(9, 0), nullptr);
    EXPECT_EQ(At(9, 0)->count, 2) << "400 pays for two at 150";
    Run("_, bprice = GetShopItemInfo(9, 1) total = GetTotalPrice()");
    EXPECT_EQ(Global("bprice"), "150");
    EXPECT_EQ(Global("total"), "300");

    KeepStallRecords();
    Run("ConfirmShopSale()");
    ASSERT_EQ(stallRecords.size(), 1u);
    const std::vector<uint8_t>& r = stallRecords[0];
    EXPECT_EQ(r[0], 6);
    EXPECT_EQ(I32(r, 1), 30002);
    EXPECT_EQ(r[6], 1);
    EXPECT_EQ(I32(r, 9), 3001);
    EXPECT_EQ(I32(r, 13), 2);
    EXPECT_EQ(I32(r, 107), 0x1234);
}

// The player's own stall read back from the server keeps its prices: the
// list shows them and sends them again.
TEST_F(ShopTradeTest, TheOwnStallReadBackKeepsItsPrices) {
    Give(1, 0, 3001, 9);
    std::vector<uint8_t> body(1860, 0);
    body[0] = 3;
    body[6] = 1;
    uint8_t* e = body.data() + 8;  // id, count, price, the bag's wire code
    e[0] = 3001 & 0xFF, e[1] = 3001 >> 8, e[4] = 4, e[8] = 75;
    e[12] = static_cast<uint8_t>(ContainerToPackType(1));
    OnStallMsg(body.data(), static_cast<int>(body.size()));
    Run("name, price = ShopItemInfo(1)");
    EXPECT_EQ(Global("price"), "75");
    KeepStallRecords();
    Run("CreateShop('小店', 0)");
    ASSERT_EQ(stallRecords.size(), 1u);
    // Read back, the stall is the one being changed (sub 4, price at +9).
    EXPECT_EQ(stallRecords[0][0], 4);
    EXPECT_EQ(I32(stallRecords[0], 34 + 9), 75) << "the entry's price";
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

// Kind 0 sends the name typed in the window's box, at most 20 bytes of it,
// and leaves the box empty; without the box nothing goes, and both end the
// consignment window.
TEST_F(ShopTradeTest, EndConsignKindZeroSendsTheTypedNameAndWipesTheBox) {
    std::vector<std::vector<uint8_t>> bodies;
    SetRequestObserver([&](int id, const uint8_t* record) {
        if (id == 36) bodies.emplace_back(record, record + 73);
    });
    const char* const box = "UI.entry.btnpanel.account";
    data->npcInteract().state = 8;
    data->npcInteract().param = 0;
    Run(std::string("Win_SetText('") + box + "', 'abcdefghijklmnopqrstuvwxyz')");
    Run(std::string("EndConsign(0, 1, 7, 800, '") + box + "') left = Win_GetText('" + box + "')");
    ASSERT_EQ(bodies.size(), 1u);
    const std::vector<uint8_t>& b = bodies[0];
    EXPECT_EQ(b[0], 6);
    EXPECT_EQ(b[1], 1) << "the priced variant";
    EXPECT_EQ(b[38] | b[39] << 8, 7);
    EXPECT_EQ(b[42] | b[43] << 8, 800);
    EXPECT_EQ(std::string(b.begin() + 46, b.begin() + 66), "abcdefghijklmnopqrst");
    EXPECT_EQ(b[66], 0) << "nothing past the 20 bytes";
    EXPECT_EQ(Global("left"), "");
    EXPECT_EQ(data->npcInteract().state, 0);

    // A character across the 20th byte is left out whole.
    data->npcInteract().state = 8;
    Run(std::string("Win_SetText('") + box + "', 'a一二三四五六七八九十')");
    Run(std::string("EndConsign(0, 1, 7, 800, '") + box + "')");
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bodies[1].data() + 46)), "a一二三四五六七八九");
    EXPECT_EQ(bodies[1][65], 0);

    data->npcInteract().state = 8;
    Run("EndConsign(0, 1, 7, 800, 'UI.entry.nosuchbox')");
    EXPECT_EQ(bodies.size(), 2u) << "no box, nothing sent";
    EXPECT_EQ(data->npcInteract().state, 0);
    SetRequestObserver(nullptr);
}

// A trade request to a player in view goes even while overweight; the
// player is told the weight first. A name not in view asks nobody.
TEST_F(ShopTradeTest, DealRequestWhileOverweightSaysSoAndStillAsks) {
    auto other = RefPtr<PlayerActor>::Adopt(new PlayerActor(30007, nullptr));
    other->SetName("张三");
    other->SetPosition(1010, 1000);
    data->actorMgr()->AddActor(other.get());
    MsgQueue& notices = data->GetMsgQueue(kNoticeEvent);
    notices.Clear();
    Run("DealRequest('张三')");
    EXPECT_EQ(notices.Size(), 0);
    EXPECT_EQ(Sent(), (Strings{"26/0"}));
    me->Attrib().SetValue(40, 0);  // a load limit of 0: the bags weigh it down
    ASSERT_TRUE(me->IsOverweight());
    Run("DealRequest('张三')");
    ASSERT_EQ(notices.Size(), 1);
    EXPECT_STREQ(notices.Front()->text, "对不起，您由于超重而无法正常行动，请尽快减轻背包的重量!");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, 26);
    EXPECT_EQ(requests[0].U8(0), 0);
    EXPECT_EQ(requests[0].I32(1), 30007);
    requests.clear();
    Run("DealRequest('李四')");
    EXPECT_EQ(Sent(), Strings{});
    data->actorMgr()->DeleteActor(30007);
}

}  // namespace
}  // namespace apitest
