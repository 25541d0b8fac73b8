// Storage (24), the family stash (45 sub 18), shops (25), consignment (36)
// and stalls (38).
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "net/world/item_records.h"
#include "net/world/service_msgs.h"
#include "ov_cs_layout.h"
#include "net/world/actor_npc_interact.h"
#include "tests/net/world/world_msg_fixture.h"
#include "world/item/item.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_container.h"

using worldmsg::Body;

namespace {
class ServiceMsgs : public worldmsg::WorldMsgTest {
protected:
    void SetUp() override {
        WorldMsgTest::SetUp();
        ResetServicePanels();
    }
    // A tagged short entry at `at`.
    static void Tagged(Body& b, int at, int slot, int id, int count) {
        b.U8(at, 0).U8(at + 1, slot).U16(at + 2, id).I32(at + 8, count);
    }
    static Body Storage(int op, int pageMode, int kind, int entries) {
        Body b(ov_cs::SvrStorage::kSize);
        b.U8(4, op).I32(5, 900).U8(9, kind).I32(10, 5000).U8(14, entries).U8(97435, pageMode);
        for (int i = 0; i < entries; ++i) Tagged(b, 15 + i * 181, 0, 1500 + i, 1);
        return b;
    }
};
}  // namespace

TEST_F(ServiceMsgs, StorageOpensFirstPage) {
    Send(24, Storage(0, 0, 1, 3));
    EXPECT_EQ(data_->npcInteract().state, 2);
    EXPECT_EQ(data_->npcInteract().npcId, 900);
    EXPECT_EQ(C(7).CountFilled(), 3);
    EXPECT_EQ(C(7).GetAt(2)->id, 1502);
    EXPECT_TRUE(GetServicePanels().storageOpen);
    EXPECT_TRUE(events.HasEvent(1231, 0, 1));
    EXPECT_EQ(notices.hints.front(), 16);
}

TEST_F(ServiceMsgs, PageModeTwoFillsTheSecondPageAndKeepsTheFirst) {
    Send(24, Storage(0, 0, 2, 2));
    Send(24, Storage(0, 2, 2, 2));
    EXPECT_EQ(C(7).CountFilled(), 4);
    ASSERT_NE(C(7).GetAt(25), nullptr);
    EXPECT_EQ(C(7).GetAt(25)->id, 1500);
    EXPECT_NE(C(7).GetAt(0), nullptr);
    EXPECT_TRUE(GetServicePanels().storageTwoPages);
}

TEST_F(ServiceMsgs, StorageCountsAreClamped) {
    Body b = Storage(0, 0, 1, 0);
    b.U8(14, 255);
    for (int i = 0; i < 255; ++i) Tagged(b, 15 + i * 181, 0, 1500, 1);
    Send(24, b);
    EXPECT_EQ(C(7).CountFilled(), C(7).GetCapacity());
    Body cut = Storage(0, 0, 1, 0);
    cut.U8(14, 200);
    Tagged(cut, 15, 0, 1600, 1);
    cut.Resize(15 + 181 + 100);
    Send(24, cut);
    EXPECT_EQ(C(7).CountFilled(), 1);
}

TEST_F(ServiceMsgs, AShopOfNoEntriesEmptiesTheGoods) {
    C(8).SetAt(0, 1001, kItemShop, 1);
    Body b(ov_cs::SvrShopList::kSize);
    b.I32(0, 33).U8(4, 2).U8(5, 0);
    Send(25, b);
    EXPECT_EQ(C(8).CountFilled(), 0);
    EXPECT_TRUE(events.HasEvent(1227, 0, 0));
    EXPECT_EQ(data_->npcInteract().state, 3);
    EXPECT_EQ(data_->npcInteract().param, 34);
}

TEST_F(ServiceMsgs, ShopCountsAreClampedToEntriesAndCapacity) {
    Body b(ov_cs::SvrShopList::kSize);
    b.I32(0, 33).U8(4, 2).U8(5, 127).U16(10374, 5);
    for (int i = 0; i < 127; ++i) b.I32(8 + i * 81, 1001).I32(8 + i * 81 + 4, 10 + i);
    Send(25, b);
    EXPECT_EQ(C(8).CountFilled(), C(8).GetCapacity() < 127 ? C(8).GetCapacity() : 127);
    EXPECT_EQ(GetServicePanels().taxRate, 5);
    Body neg(ov_cs::SvrShopList::kSize);
    neg.I32(0, 33).U8(4, 2).U8(5, 0x80);  // -128
    Send(25, neg);
    EXPECT_EQ(C(8).CountFilled(), 0);
    EXPECT_TRUE(events.HasEvent(1227, 0, 0));
}

TEST_F(ServiceMsgs, ShopGoodsTakeTheirEntrysRecordFields) {
    // Three goods, one of each record kind; the detail bytes from entry +15
    // count 1, 2, 3 ... so each field shows where it came from.
    Body b(ov_cs::SvrShopList::kSize);
    b.I32(0, 33).U8(4, 2).U8(5, 3);
    const int kinds[] = {1, 3, 0}, ids[] = {1002, 55, 1002};
    for (int i = 0; i < 3; ++i) {
        const int at = 8 + i * 81;
        b.I32(at, ids[i]).I32(at + 4, 100 + i).I32(at + 8, 200 + i).U8(at + 14, kinds[i]);
        for (int k = 0; k < 66; ++k) b.U8(at + 15 + k, k + 1);
    }
    Send(25, b);
    ASSERT_NE(C(8).GetAt(0), nullptr);
    ASSERT_NE(C(8).GetAt(1), nullptr);
    ASSERT_NE(C(8).GetAt(2), nullptr);
    const CItem& weapon = *C(8).GetAt(0);
    const int weight = RecU16(weapon.Record(), itemdesc::kWeight), need = RecI16(weapon.Record(), itemdesc::kUseRequirement);
    ASSERT_EQ(weight, 30);  // the demo's bronze sword
    ASSERT_EQ(need, 5);
    struct Case {
        int slot, at, width;
        int32_t value;
    } const cases[] = {
        // Full record: id, detail 0-5 as words (the last twice), desc weight,
        // detail 6-30 and 31-52 as blocks; nothing after them.
        {0, 1, 2, 1002}, {0, 3, 2, 0x0201}, {0, 5, 2, weight}, {0, 7, 2, 0x0403}, {0, 9, 1, 0},
        {0, 10, 2, 0x0605}, {0, 12, 2, 0x0605}, {0, 14, 1, 0}, {0, 32, 1, 0}, {0, 33, 1, 7}, {0, 57, 1, 31},
        {0, 58, 1, 32}, {0, 79, 1, 53}, {0, 80, 1, 0},
        // Pet record: the entry's id, then single detail bytes and an int.
        {1, 0, 4, 55}, {1, 17, 1, 10}, {1, 21, 1, 2}, {1, 22, 1, 4}, {1, 23, 1, 6},
        {1, 36, 4, 0x0F0E0D0C}, {1, 77, 1, 1}, {1, 78, 1, 8}, {1, 18, 1, 0}, {1, 40, 1, 0},
        // Short record: id, detail 0-1, the desc's weight and requirement.
        {2, 1, 2, 1002}, {2, 3, 2, 0x0201}, {2, 5, 2, weight}, {2, 7, 2, 0}, {2, 11, 2, need}, {2, 13, 1, 0},
    };
    for (const Case& c : cases) {
        const uint8_t* a = C(8).GetAt(c.slot)->Attribs() + c.at;
        const int32_t got = c.width == 4 ? RecI32(a, 0) : c.width == 2 ? RecU16(a, 0) : a[0];
        EXPECT_EQ(got, c.value) << "slot " << c.slot << " at " << c.at;
    }
    for (int i = 0; i < 3; ++i) {
        const CItem& item = *C(8).GetAt(i);
        EXPECT_EQ(item.id, i == 1 ? itemrec::kPetItem : 1002) << i;
        EXPECT_EQ(item.kind, kItemShop) << i;
        EXPECT_EQ(item.sourceContainer, kinds[i]) << i;
        EXPECT_EQ(item.ownPrice, 100 + i) << i;
        EXPECT_EQ(item.extraWord, 200 + i) << i;
    }
    EXPECT_EQ(C(8).GetAt(1)->GetPetUid(), 55);
}

TEST_F(ServiceMsgs, ConsignmentResults) {
    struct Case {
        int op;
        int32_t value;
        const char* line;
    };
    const Case cases[] = {{31, 0, "寄售彩玉成功"},     {31, -8, "寄售彩玉失败: 您已经寄售了5笔彩玉"},
                          {31, 3, "寄售彩玉失败: 系统繁忙"}, {32, 0, "撤消寄售彩玉成功"},
                          {32, 1, "撤消寄售彩玉失败"}, {33, 0, "购买彩玉成功"},
                          {33, 2, "购买彩玉失败"}};
    for (const Case& c : cases) {
        events.lines.clear();
        Send(36, Body(16).U8(0, c.op).I32(1, c.value));
        EXPECT_TRUE(events.HasLine(c.line)) << c.line;
    }
}

TEST_F(ServiceMsgs, StallResizeBySignedByte) {
    Send(38, Body(ov_cs::SvrStall::kSize).U8(0, 0).U8(2, 6));
    EXPECT_EQ(C(23).GetCapacity(), 6);
    EXPECT_EQ(data_->npcInteract().state, 7);
    Send(38, Body(ov_cs::SvrStall::kSize).U8(0, 1).U8(2, 0xFB));  // -5
    EXPECT_EQ(C(23).GetCapacity(), 0);
    Send(38, Body(ov_cs::SvrStall::kSize).U8(0, 0).U8(2, 0x7F));
    EXPECT_EQ(C(23).GetCapacity(), 127);
}

TEST_F(ServiceMsgs, StallGoodsCountsAreClamped) {
    Send(38, Body(ov_cs::SvrStall::kSize).U8(0, 0).U8(2, 20));
    Body b(ov_cs::SvrStall::kSize);
    b.U8(0, 2).U8(6, 127);
    for (int i = 0; i < 10; ++i) b.U8(7 + i * 185, 0).U16(7 + i * 185 + 2, 1001).I32(7 + i * 185 + 8, 3).I32(7 + i * 185 + 181, 50);
    Send(38, b);
    EXPECT_EQ(C(23).CountFilled(), 10);
    EXPECT_EQ(C(23).GetAt(0)->extraWord, 50);
    Body neg(ov_cs::SvrStall::kSize);
    neg.U8(0, 2).U8(6, 0x90);
    Send(38, neg);
    EXPECT_EQ(C(23).CountFilled(), 0);
}

// A stacking item: one row of what the player has, at most what is wanted.
TEST_F(ServiceMsgs, StallWantedListCountsWhatThePlayerHas) {
    for (int i = 0; i < 3; ++i) C(1).SetAt(i, 3001, kItemBag, 1);
    auto wanted = [&](int want) {
        Body b(ov_cs::SvrStall::kSize);
        b.U8(0, 5).I32(1, 44).U8(5, 1).I32(6 + 1, 3001).I32(6 + 5, want).I32(6 + 9, 8).U8(6 + 13, ContainerToPackType(1));
        Send(38, b);
    };
    wanted(5);
    ASSERT_NE(C(8).GetAt(0), nullptr);
    EXPECT_EQ(C(8).GetAt(0)->count, 3);
    EXPECT_TRUE(events.HasEvent(1227, 1, 1));
    for (int i = 3; i < 7; ++i) C(1).SetAt(i, 3001, kItemBag, 1);
    wanted(5);
    EXPECT_EQ(C(8).GetAt(0)->count, 5);
    EXPECT_EQ(data_->npcInteract().param, 69);
}

TEST_F(ServiceMsgs, FamilyStashIsSubEighteen) {
    Body b(ov_cs::SvrMessage45::kSize);
    b.U8(0, 18).U8(1, 0).I32(2, 55).I32(7, 100).I32(11, 0).U8(15, 1);
    Tagged(b, 16, 0, 1700, 2);
    Send(45, b);
    EXPECT_EQ(data_->npcInteract().param, 10);
    ASSERT_NE(C(7).GetAt(0), nullptr);
    EXPECT_EQ(C(7).GetAt(0)->id, 1700);
    // Other sub-types belong to the feature modules.
    Send(45, Body(8).U8(0, 3));
    EXPECT_EQ(CountInLog("Unknown cmd type_45"), 1);
}

TEST_F(ServiceMsgs, TransportEntriesAreTerminatedWithinTheList) {
    Body b(ov_cs::SvrTransport::kSize);
    b.I32(0, 70).U8(4, 0).U16(5, 500);  // more entries than the list holds
    for (int i = 0; i < 128; ++i) b.U8(7 + i * 44, i).I32(7 + i * 44 + 1, 1000 + i);
    for (int i = 7 + 127 * 44 + 5; i < 7 + 128 * 44; ++i) b.U8(i, 'x');  // the last name runs to the end
    Send(34, b);
    EXPECT_TRUE(events.HasEvent(1284, 128, 0));
    int32_t v1 = 0, v2 = 0;
    const char* name = nullptr;
    ASSERT_TRUE(GetTransportEntry(127, v1, v2, &name));
    EXPECT_EQ(v1, 1127);
    EXPECT_LT(std::strlen(name), 44u);
    EXPECT_FALSE(GetTransportEntry(128, v1, v2, &name));
}

// ---- service panels (30 op 0) and their recipe lists -----------------------------

namespace {
// The demo's tables but for a small combining table: group 1 holds a
// recipe the bags below can make (5 ore, 2 small potions, class 11004)
// and one a material short (a snake skin), group 2 one of its own.
class ServicePanelLists : public ServiceMsgs {
protected:
    void PrepareGameFolder(const std::filesystem::path& dir) override {
        ReplaceDemoTable(dir, "ov_combine",
                         "level\tkind\tvalue\tresult\tclass\tkey\tmat_id.1\tmat_num.1\tmat_id.2\tmat_num.2\tgroup\tcost\n"
                         "0\t0\t0\t1005\t11004\t1\t4001\t5\t3001\t2\t1\t100\n"
                         "0\t0\t0\t3002\t11005\t1\t4001\t1\t4002\t1\t1\t100\n"
                         "0\t0\t0\t3810\t11005\t2\t4001\t1\t\t\t2\t100\n");
    }
    void OpenPanel(int kind, int a, int value) {
        Body b(ov_cs::SvrNpcService::kSize);
        b.U8(0, 0).U8(1, kind).U8(2, a).U8(3, value);
        Send(30, b);
    }
    std::vector<int> Listed() {
        std::vector<int> ids;
        for (int i = 0; i < C(15).GetCapacity(); ++i)
            if (const CItem* it = C(15).GetAt(i)) ids.push_back(it->id);
        return ids;
    }
    // Message 23 with one record of bag 1: a short record for a slot.
    void BagChange(int slot, int id, int count) {
        Body b(ov_cs::SvrItemChanges::kSize);
        const int at = ov_cs::SvrItemChanges::records;
        b.U8(1, 1).U8(at, 1).U8(at + 1, 1).U8(at + 2, slot).U16(at + 3, id).I32(at + 9, count);
        Send(23, b);
    }
};
}  // namespace

// Each panel the server opens lists its recipes in container 15 and tells
// the window its kind and how many it listed: the combining panel what the
// bags can make of its group, the refining panel the equipment a recipe
// fits, the inlay nothing, the compose window's kinds by its selections.
TEST_F(ServicePanelLists, EachPanelListsItsRecipesAndTellsTheWindowHowMany) {
    C(2).SetAt(0, 4001, kItemBag, 5);
    C(1).SetAt(3, 3001, kItemBag, 2);
    C(3).SetAt(0, 1002, kItemBag, 1);  // the bronze sword the demo's first refine recipe fits
    struct Case {
        int kind, a, value;
        std::vector<int> ids;
    } const cases[] = {
        {0, 0, 1, {1005}},  // the snake-skin recipe is a material short
        {0, 7, 2, {3810}},  // the group is the panel's value; the key byte is not asked
        {0, 0, 3, {}},
        {1, 0, 0, {1002}},
        {2, 0, 0, {}},      // the list before it goes
        {3, 0, 0, {1005}},  // the window's selections start at the first class
        {4, 0, 0, {}},
    };
    for (const Case& c : cases) {
        events.dispatched.clear();
        OpenPanel(c.kind, c.a, c.value);
        EXPECT_EQ(Listed(), c.ids) << "kind " << c.kind << " value " << c.value;
        EXPECT_TRUE(events.HasEvent(1242, c.kind, static_cast<intptr_t>(c.ids.size()))) << "kind " << c.kind;
        EXPECT_EQ(data_->npcInteract().state, 5);
        EXPECT_EQ(data_->npcInteract().param, c.kind);
    }
}

// While a combining panel is open, every item change rebuilds its list for
// the panel's group: a potion used up takes the recipe away, one more
// brings it back.
TEST_F(ServicePanelLists, AnItemChangeRebuildsTheOpenCombiningList) {
    C(2).SetAt(0, 4001, kItemBag, 5);
    C(1).SetAt(3, 3001, kItemBag, 2);
    OpenPanel(0, 0, 1);
    ASSERT_EQ(Listed(), std::vector<int>{1005});
    events.dispatched.clear();
    BagChange(3, 3001, 1);
    EXPECT_EQ(Listed(), std::vector<int>{});
    EXPECT_TRUE(events.HasEvent(1242, 0, 0));
    BagChange(3, 3001, 2);
    EXPECT_EQ(Listed(), std::vector<int>{1005});
    EXPECT_TRUE(events.HasEvent(1242, 0, 1));
    // Once the panel closes, item changes leave the list alone.
    CloseNpcInteract();
    events.dispatched.clear();
    BagChange(3, 3001, 1);
    EXPECT_EQ(events.CountEvent(1242), 0);
}

// ---- the stall owner's wanted list (38 op 5) -------------------------------------

namespace {
struct WantedRow {
    int container, slot, count;
    bool operator==(const WantedRow&) const = default;
};
std::ostream& operator<<(std::ostream& o, const WantedRow& r) {
    return o << "{" << r.container << ", " << r.slot << ", " << r.count << "}";
}
}  // namespace

// What the player may sell to another's buying stall: one row per item for
// equipment, pets and what does not stack, one summed row (at most what is
// wanted) for a stack, an empty row when nothing fits. Locked items, bound
// items of a kind that binds and the pet out are not offered.
TEST_F(ServiceMsgs, TheWantedListOffersOnlyWhatMayBeSold) {
    enum Setup { kBoundBindable, kBoundPlain, kLocked, kSelectedPet, kOtherPet, kTwoPotions, kStack, kNothing };
    struct Case {
        const char* what;
        Setup setup;
        int id, container, wanted;
        std::vector<WantedRow> rows;
    } const cases[] = {
        {"bound amulet (binds)", kBoundBindable, 2863, 3, 1, {{3, -1, 0}}},
        {"bound sword (does not bind)", kBoundPlain, 1002, 3, 1, {{3, 0, 1}}},
        {"locked sword", kLocked, 1002, 3, 1, {{3, -1, 0}}},
        {"the pet out", kSelectedPet, itemrec::kPetItem, 24, 1, {{24, -1, 0}}},
        {"another pet", kOtherPet, itemrec::kPetItem, 24, 1, {{24, 1, 1}}},
        {"two single potions", kTwoPotions, 3002, 1, 5, {{1, 2, 1}, {1, 5, 1}}},
        {"a stack summed and capped", kStack, 3001, 1, 5, {{1, 0, 5}}},
        {"nothing held", kNothing, 3001, 1, 5, {{-1, -1, 0}}},
    };
    for (const Case& c : cases) {
        for (int k : {1, 3, 24}) C(k).ClearRange(0, C(k).GetCapacity());
        g_pItemMgr->SelectPet(-1);
        auto state = [](CItem* it, int word) { bytes::StoreLe16(it->MutableAttribs() + itemattr::kStateWord, word); };
        switch (c.setup) {
        case kBoundBindable: state(C(3).SetAt(0, 2863, kItemBag, 1), itemattr::kStateBound); break;
        case kBoundPlain: state(C(3).SetAt(0, 1002, kItemBag, 1), itemattr::kStateBound); break;
        case kLocked: state(C(3).SetAt(0, 1002, kItemBag, 1), 0x8000); break;
        case kSelectedPet:
            C(24).SetAt(0, itemrec::kPetItem, kItemBag, 1);
            g_pItemMgr->SelectPet(0);
            break;
        case kOtherPet:
            C(24).SetAt(0, itemrec::kPetItem, kItemBag, 1);
            C(24).SetAt(1, itemrec::kPetItem, kItemBag, 1);
            g_pItemMgr->SelectPet(0);
            break;
        case kTwoPotions:
            C(1).SetAt(2, 3002, kItemBag, 1);
            C(1).SetAt(5, 3002, kItemBag, 1);
            break;
        case kStack:
            C(1).SetAt(0, 3001, kItemBag, 4);
            C(1).SetAt(1, 3001, kItemBag, 3);
            state(C(1).SetAt(2, 3001, kItemBag, 9), 0x8000);  // a locked stack counts nothing
            break;
        case kNothing: break;
        }
        Body b(ov_cs::SvrStall::kSize);
        b.U8(0, 5).I32(1, 44).U8(5, 1).I32(6 + 1, c.id).I32(6 + 5, c.wanted).I32(6 + 9, 8).U8(6 + 13, ContainerToPackType(c.container));
        Send(38, b);
        std::vector<WantedRow> rows;
        for (int i = 0; i < C(8).GetCapacity(); ++i)
            if (const CItem* r = C(8).GetAt(i)) rows.push_back({r->sourceContainer, r->sourceSlot, r->count});
        EXPECT_EQ(rows, c.rows) << c.what;
    }
}

// The bags lend counts to the player's own stall list while it is set up to
// sell; a buying stall's list stands for nothing in the bags.
TEST_F(ServiceMsgs, OnlyASellingStallTakesFromTheBags) {
    C(1).SetAt(4, 3001, kItemBag, 10);
    events.queries[7] = 1;
    for (int op : {0, 1}) {
        Send(38, Body(ov_cs::SvrStall::kSize).U8(0, op).U8(2, 6));
        ASSERT_EQ(data_->npcInteract().state, 7);
        ASSERT_EQ(data_->npcInteract().param, op);
        CItem* entry = C(23).SetAt(0, 3001, kItemShop, 10);
        entry->sourceContainer = 1;
        entry->sourceSlot = 4;
        g_pItemMgr->RefreshBags();
        EXPECT_EQ(C(1).GetAvailable(4), op == 0 ? 0 : 10) << (op == 0 ? "selling" : "buying");
    }
}
