// The staging rules: shop basket, mall cart, trade offer, stall goods, mail
// attachments, card inlay and pet arousal, with their limits and refusals.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "gameapi/exchange/staging.h"
#include "gameapi/item_placement.h"
#include "net/world/pet_records.h"
#include "tests/gameapi/exchange/drop_fixture.h"
#include "world/game_data.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"

namespace apitest {
namespace {

class StagingTest : public DropTest {
protected:
    CItem* Goods(int container, int slot, int id, int count, int price) {
        CItem* g = Give(container, slot, id, count);
        g->kind = kItemShop;
        g->ownPrice = price;
        g->sourceContainer = container;  // the goods' own source words, as the shop list gives them
        g->sourceSlot = slot;
        return g;
    }
    void Money(int64_t m) { g_pItemMgr->SetMoney(static_cast<uint32_t>(m), static_cast<uint32_t>(m >> 32), -1); }
    const CItem* At(int c, int s) { return g_pItemMgr->GetItem(c, s); }
    int Filled(int c) { return g_pItemMgr->GetContainer(c)->CountFilled(); }
};

TEST(StagingArithmetic, FitAmount) {
    struct Case {
        int64_t amount, money, price, load, weight, fit;
    } cases[] = {
        {10, 100, 10, 100, 10, 10},        // both allow it
        {10, 55, 10, 1000, 1, 5},          // money decides
        {10, 1000, 1, 35, 7, 5},           // load decides
        {10, 0, 0, 1000, 1, 10},           // price 0: money is no limit
        {10, 1000, 1, 0, 0, 10},           // weight 0: load is no limit
        {10, 0, 0, 0, 0, 10},              // both free
        {10, -5, 3, 100, 1, 0},            // spent beyond the money
        {999, INT32_MAX, 1000000, 1000000, 1, 999},
        {0, 100, 1, 100, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitAmount(c.amount, c.money, c.price, c.load, c.weight), c.fit)
            << c.amount << " " << c.money << " " << c.price << " " << c.load << " " << c.weight;
}

// Shop basket: amounts, the 999 cap, money in 64 bits, entry limits.
TEST_F(StagingTest, ShopBasket) {
    data->npcInteract().state = 3;
    Money(1000000);
    CItem* goods = Goods(8, 0, 3001, 5000, 10);
    EXPECT_TRUE(Drop(8, 0, 9, 4, -1)) << "a plain drag asks";
    Drop(8, 0, 9, 4, 1500);
    ASSERT_NE(At(9, 0), nullptr) << "the next free entry, not the target";
    EXPECT_EQ(At(9, 0)->count, 999);
    EXPECT_EQ(At(9, 0)->GetPrice(), 10);
    EXPECT_EQ(goods->count, 5000 - 999);
    EXPECT_EQ(dropEvents.raised.back(), "1124(2,1)");
    Drop(8, 0, 9, 0, 5);
    EXPECT_EQ(At(9, 0)->count, 999);
    EXPECT_EQ(Said(), "超过栏位最大允许数量！");

    // The unlimited mark stays.
    Goods(8, 1, 3003, kGoodsUnlimited, 1);
    Drop(8, 1, 9, 0, 3);
    EXPECT_EQ(At(8, 1)->count, kGoodsUnlimited);
    EXPECT_EQ(At(9, 1)->count, 3);

    // Back to the list.
    Drop(9, 1, 8, 0, 1);
    EXPECT_EQ(Filled(9), 1);
}

TEST_F(StagingTest, BasketMoneyAndLoad) {
    data->npcInteract().state = 3;
    struct Case {
        int64_t money;
        int price, amount, added;
        const char* said;
    } cases[] = {
        {55, 10, 20, 5, ""},
        {5, 10, 20, 0, "超过可以购买的最大物品数量"},
        {0, 0, 20, 20, ""},  // a free goods needs no money
    };
    for (const Case& c : cases) {
        g_pItemMgr->GetContainer(9)->ClearRange(0, g_pItemMgr->GetContainer(9)->GetCapacity());
        Money(c.money);
        Goods(8, 0, 3001, 100, c.price);
        Drop(8, 0, 9, 0, c.amount);
        EXPECT_EQ(Said(), c.said) << c.money;
        EXPECT_EQ(At(9, 0) ? At(9, 0)->count : 0, c.added) << c.money;
    }
}

// Money at 2^31 - 1 with a basket worth nearly as much: no wrap.
TEST_F(StagingTest, BasketNearTheIntegerLimit) {
    data->npcInteract().state = 3;
    Money(INT32_MAX);
    me->Attrib().SetValue(40, 1000000000);
    Goods(8, 0, 3001, 5000, 3000000);
    Drop(8, 0, 9, 0, 700);
    ASSERT_NE(At(9, 0), nullptr);
    EXPECT_EQ(At(9, 0)->count, 700);
    Goods(8, 1, 3003, 5000, 3000000);
    Drop(8, 1, 9, 0, 100);
    ASSERT_NE(At(9, 1), nullptr);
    EXPECT_EQ(At(9, 1)->count, (INT32_MAX - int64_t{700} * 3000000) / 3000000);
}

TEST_F(StagingTest, BasketEntryLimits) {
    struct Case {
        int param, query;
        int limit;
    } cases[] = {{2 << 5, 0, kLimitedShopEntries}, {0, 30, kExchangeShopEntries}};
    for (const Case& c : cases) {
        g_pItemMgr->GetContainer(9)->ClearRange(0, g_pItemMgr->GetContainer(9)->GetCapacity());
        data->npcInteract().state = 3;
        data->npcInteract().param = c.param;
        dropEvents.queries[30] = c.query;
        Money(1000000);
        for (int i = 0; i <= c.limit; ++i) Goods(8, i, 3001, 10, 1);
        for (int i = 0; i <= c.limit; ++i) Drop(8, i, 9, 0, 1);
        EXPECT_EQ(Filled(9), c.limit);
        EXPECT_EQ(Said(), Key("shopfull")) << c.param;
    }
}

// Mall cart: the 299 cap, ten entries and the price ceiling.
TEST_F(StagingTest, MallCart) {
    Goods(33, 0, 3001, 5000, 10);
    Drop(33, 0, 34, 0, 400);
    ASSERT_NE(At(34, 0), nullptr);
    EXPECT_EQ(At(34, 0)->count, kCartEntryMax);
    EXPECT_EQ(Said(), "超过最大允许购买数量！");
    EXPECT_EQ(dropEvents.raised.back(), "1124(7,1)");

    Goods(33, 1, 3003, 5000, 1000000);
    Drop(33, 1, 34, 0, 20);
    ASSERT_NE(At(34, 0), nullptr);
    EXPECT_EQ(At(34, 0)->id, 3003) << "a new entry goes first";
    EXPECT_EQ(At(34, 0)->count, (kCartPriceMax - 299 * 10) / 1000000);

    for (int i = 2; i < 11; ++i) Goods(33, i, 4001, 10, 0);
    for (int i = 2; i < 11; ++i) Give(34, i, 1000 + i)->kind = kItemShop;
    Drop(33, 2, 34, 0, 1);
    EXPECT_EQ(Said(), Key("shopfull"));

    Drop(34, 0, 33, 0, 1);
    EXPECT_EQ(dropEvents.raised.back(), "1124(7," + std::to_string(Filled(34)) + ")");
}

// Mall cart: a limited good's shown count is what is left of it; more than
// that is refused, as is anything of a good sold out.
TEST_F(StagingTest, MallCartLimitedGoods) {
    RackGoods limited;
    limited.limited = true;
    limited.price = limited.listPrice = 10;
    drop.rack[3001] = limited;
    Goods(33, 0, 3001, 2, 10);
    Drop(33, 0, 34, 0, 3);
    EXPECT_EQ(Said(), "该物品限量出售!");
    EXPECT_EQ(Filled(34), 0);
    Drop(33, 0, 34, 0, 2);
    ASSERT_NE(At(34, 0), nullptr);
    EXPECT_EQ(At(34, 0)->count, 2);
    Goods(33, 1, 3003, 1, 10)->count = 0;
    drop.rack[3003] = limited;
    Drop(33, 1, 34, 0, 1);
    EXPECT_EQ(Said(), "该物品限量出售!");
    EXPECT_EQ(Filled(34), 1);
}

// Trade offer: every refusal, the prompt and the placement.
TEST_F(StagingTest, TradeOffer) {
    me->Attrib().SetValue(42, 30);
    Give(1, 0, 3001, 5);
    Give(1, 1, 3002, 1);
    Give(2, 0, 3329, 1);
    Give(24, 0, 3385);
    CItem* pet = Give(24, 1, 3385);
    pet->MutableAttribs()[petrec::kTrust] = 29;
    g_pItemMgr->SelectPet(0);
    struct Case {
        int param, fc, fs, amount;
        std::string said;
        bool asks;
    } cases[] = {
        {1, 1, 1, 1, Key("lockdeal"), false},     {0, 2, 0, 1, Key("itemcantdeal"), false},
        {0, 24, 0, 1, "不能移动激活的宠物蛋", false}, {0, 24, 1, 1, "信任低于30的宠物不能交易", false},
        {0, 1, 0, -1, "", true},                  {0, 1, 1, -1, "", false},
    };
    for (const Case& c : cases) {
        data->npcInteract().param = c.param;
        EXPECT_EQ(Drop(c.fc, c.fs, 12, 0, c.amount), c.asks) << c.fc << "/" << c.fs;
        EXPECT_EQ(Said(), c.said) << c.fc << "/" << c.fs;
    }
    ASSERT_NE(At(12, 0), nullptr);
    EXPECT_EQ(At(12, 0)->id, 3002);
    EXPECT_TRUE(At(12, 0)->IsLinkedTo(1, 1));

    pet->MutableAttribs()[petrec::kTradeExempt] = 1;
    Drop(24, 1, 12, 0, 1);
    ASSERT_NE(At(12, 1), nullptr) << "a taken slot sends it to the first free one";
    EXPECT_EQ(At(12, 1)->id, 3385);

    me->Attrib().SetValue(42, 24);
    Give(1, 2, 3329);
    Drop(1, 2, 12, 5, 1);
    EXPECT_EQ(Said(), "您的等级不到25级，不能交易付费道具");

    // Taking part of a stack back; the last unit empties the slot.
    Drop(1, 0, 12, 4, 3);
    EXPECT_EQ(At(12, 4)->count, 3);
    EXPECT_TRUE(Drop(12, 4, 1, 0, -1));
    Drop(12, 4, 1, 0, 2);
    EXPECT_EQ(At(12, 4)->count, 1);
    Drop(12, 4, 1, 0, 5);
    EXPECT_EQ(At(12, 4), nullptr);

    for (int i = 0; i < 21; ++i)
        if (!At(12, i)) Give(12, i, 3003);
    Drop(1, 0, 12, 0, 1);
    EXPECT_EQ(Said(), Key("dealfull"));
}

// Stall goods: the price prompt, the buying stall's most, the eleventh entry.
TEST_F(StagingTest, StallGoods) {
    Give(1, 0, 3001, 7);
    Drop(1, 0, 23, 0, -1);
    ASSERT_FALSE(fired.Of(76).empty());
    EXPECT_EQ(fired.Of(76).back(), std::to_string(At(1, 0)->GetPrice()) + ",7,'小还丹'");
    EXPECT_EQ(PendingStallItem().container, 1);

    data->npcInteract().param = 1;  // buying
    Money(1000);
    Goods(23, 0, 3003, 1, 0)->ownPrice = 400;
    Goods(1, 1, 3002, 1, 200);
    Drop(1, 1, 23, 1, -1);
    EXPECT_EQ(fired.Of(76).back(), "200,3,'大还丹'");
    Money(500);
    Drop(1, 1, 23, 1, -1);
    EXPECT_EQ(Said(), "金钱不够， 不能再添加收购物品");
    Goods(1, 2, 3003, 1, 0);
    Drop(1, 2, 23, 1, -1);
    EXPECT_EQ(fired.Of(76).back(), "0,299,'回神丹'");

    for (int i = 1; i < 10; ++i) Give(23, i, 3003);
    Drop(1, 0, 23, 11, -1);
    EXPECT_EQ(Said(), Key("shopfull"));

    me->SetStallState(kStallOpen, "");
    Drop(1, 0, 23, 11, -1);
    EXPECT_EQ(Said(), "您已经开店！请结束营业后再添加商品！");
}

// Mail: the same source counted across both attachment containers.
TEST_F(StagingTest, MailAttachments) {
    Give(1, 0, 3001, 2);
    Drop(1, 0, 26, 0, 1);
    Drop(1, 0, 28, 0, 1);
    EXPECT_EQ(Said(), "");
    Drop(1, 0, 28, 1, 1);
    EXPECT_EQ(Said(), Key("cantintomail"));
    Drop(26, 0, 1, 3, 1);
    EXPECT_EQ(At(26, 0), nullptr);
    Drop(1, 0, 28, 1, 1);
    EXPECT_EQ(Said(), "");
}

// Card inlay: the holes listed, a set card stays, taking the equipment
// back empties the holes.
TEST_F(StagingTest, CardInlay) {
    data->npcInteract().state = 5;
    data->npcInteract().param = 2;
    CItem* equip = Give(3, 0, 1002);
    uint8_t* a = equip->MutableAttribs();
    a[14] = 3;  // three holes, the second holds a card
    a[15 + 3] = 6001 & 0xFF;
    a[15 + 4] = 6001 >> 8;
    Drop(3, 0, 15, 0, 1);
    ASSERT_NE(At(15, 0), nullptr);
    EXPECT_EQ(GetInlayState().count, 3);
    ASSERT_NE(At(14, 1), nullptr);
    EXPECT_EQ(At(14, 1)->id, 6001);
    EXPECT_EQ(dropEvents.raised.back().rfind("1243(3,", 0), 0u);

    Drop(14, 1, 1, 0, 1);
    EXPECT_EQ(Said(), "已经镶嵌的卡片不能拖动");
    Give(1, 0, 6001);
    Drop(1, 0, 14, 1, 1);
    EXPECT_EQ(Said(), "这个洞已经镶嵌了卡片");
    Drop(1, 0, 14, 0, 1);
    ASSERT_NE(At(14, 0), nullptr);
    Drop(1, 0, 14, 3, 1);
    EXPECT_EQ(At(14, 3), nullptr) << "beyond the listed holes";
    Drop(14, 0, 1, 0, 1);
    EXPECT_EQ(At(14, 0), nullptr);

    // Whatever lies in the last slots goes too.
    const int lastHole = g_pItemMgr->GetContainer(14)->GetCapacity() - 1;
    const int lastEquip = g_pItemMgr->GetContainer(15)->GetCapacity() - 1;
    Give(14, lastHole, 6001);
    Give(15, lastEquip, 1002);
    Drop(15, 0, 3, 0, 1);
    EXPECT_EQ(At(15, 0), nullptr);
    EXPECT_EQ(At(14, 1), nullptr);
    EXPECT_EQ(At(14, lastHole), nullptr);
    EXPECT_EQ(At(15, lastEquip), nullptr);
    EXPECT_EQ(dropEvents.raised.back(), "1243(0,0)");

    data->npcInteract().param = 0;
    Drop(3, 0, 15, 0, 1);
    EXPECT_EQ(At(15, 0), nullptr) << "only while the inlay service is open";
}

// A hole holding something other than a card is not offered: the empty and
// card holes around it take the dialog's places in order.
TEST_F(StagingTest, CardInlayOffersEmptyAndCardHolesOnly) {
    data->npcInteract().state = 5;
    data->npcInteract().param = 2;
    ASSERT_TRUE(IsCardItem(6001));
    ASSERT_FALSE(IsCardItem(3001));
    CItem* equip = Give(3, 0, 1002);
    uint8_t* a = equip->MutableAttribs();
    a[14] = 4;  // holes: empty, other, card, empty
    a[15 + 3] = 3001 & 0xFF;
    a[15 + 4] = 3001 >> 8;
    a[15 + 6] = 6001 & 0xFF;
    a[15 + 7] = 6001 >> 8;
    Drop(3, 0, 15, 0, 1);
    const InlayState& inlay = GetInlayState();
    ASSERT_EQ(inlay.count, 3);
    EXPECT_EQ(inlay.holes[0], 0);
    EXPECT_EQ(inlay.holes[1], 2);
    EXPECT_EQ(inlay.holes[2], 3);
    ASSERT_NE(At(14, 1), nullptr);
    EXPECT_EQ(At(14, 1)->id, 6001);
    EXPECT_TRUE(inlay.set[1]);
    EXPECT_EQ(At(14, 0), nullptr);
    EXPECT_EQ(dropEvents.raised.back().rfind("1243(3,", 0), 0u);
}

int g_placed = 0, g_refreshed = 0;
TEST_F(StagingTest, PetArousal) {
    g_placed = g_refreshed = 0;
    Give(1, 0, 3001, 4);
    Drop(1, 0, 42, 0, -1);
    EXPECT_EQ(At(42, 0), nullptr) << "no module takes it";
    AddItemPlacement(42, {[](int, int, int, int) { return ++g_placed > 0; }, [] { ++g_refreshed; }});
    Drop(1, 0, 42, 0, -1);
    ASSERT_NE(At(42, 0), nullptr);
    EXPECT_EQ(At(42, 0)->count, 1);
    EXPECT_EQ(g_refreshed, 1);
    EXPECT_EQ(fired.Of(251), std::vector<std::string>{"1,1"});
    Drop(42, 0, 1, 0, 1);
    EXPECT_EQ(At(42, 0), nullptr);
    EXPECT_EQ(fired.Of(251), (std::vector<std::string>{"1,1", "1,0"}));
    EXPECT_EQ(fired.Of(252), std::vector<std::string>{"0,0"});
}

// The one-key outfit list takes a piece only into the slot it is worn in:
// the boots stay out of the glove slot and go into the shoe slot.
TEST_F(StagingTest, OutfitTakesBootsInTheShoeSlotOnly) {
    Give(3, 4, 2004);
    Drop(3, 4, 40, 5, 1);
    EXPECT_EQ(At(40, 5), nullptr);
    Drop(3, 4, 40, 8, 1);
    ASSERT_NE(At(40, 8), nullptr);
    EXPECT_EQ(At(40, 8)->id, 2004);
}

TEST_F(StagingTest, DepositNeedsADroppableItem) {
    Give(2, 0, 13717);
    Drop(2, 0, 7, 0, 1);
    EXPECT_EQ(Said(), Key("itemcantdrop"));
}

}  // namespace
}  // namespace apitest
