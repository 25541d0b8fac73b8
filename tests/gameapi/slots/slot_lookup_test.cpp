// Slot lookup, movable counts, the move rules and the equipment checks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gameapi/slots/equip.h"
#include "gfx/avatar_sprite.h"
#include "gfx/path/path_finder.h"
#include "gameapi/slots/slot_lookup.h"
#include "tests/gameapi/slots/slots_fixture.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/item/item.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"

namespace apitest {
namespace {

// Puts items straight into the containers and checks what lookup, movable counts, move permission
// and the equipment checks make of them. The fake features and events supply the answers the rules
// ask for, such as points held, an open trade or a refusal. These and the item manager are shared
// state, so the table of move rules rebuilds them before each case. The equipment tests add a
// reader for refusal texts and a sword with chosen requirements, and the last one also needs a
// real map grid.
class SlotLookupTest : public SlotsTest {};

TEST_F(SlotLookupTest, FindSlotItemByKindAndSlot) {
    Give(3, 0, 1002);
    Give(1, 24, 3001);
    g_pSkillMgr->SetProfession(1);
    // Slots run from 0 to capacity - 1, so the capacity itself is the first index past the end and
    // must give null, as -1 does.
    const int capacity = g_pItemMgr->GetContainer(3)->GetCapacity();
    struct Case {
        int kind, slot;
        int id;  // 0: null
    } cases[] = {
        {3, 0, 1002}, {3, -1, 0}, {3, capacity, 0}, {3, 1, 0}, {1, 24, 3001}, {41, 7, 0}, {200, 0, 0}, {-3, 0, 0},
    };
    for (const Case& c : cases) {
        // Bad input is answered with null rather than a fault: an empty slot, a slot out of range,
        // and the kinds 200 and -3 all end there.
        const CItem* item = FindSlotItem(c.kind, c.slot);
        EXPECT_EQ(item ? item->id : 0, c.id) << c.kind << "/" << c.slot;
    }
    // Skills: list 100 by id, list 102 by index.
    const CItem* byId = FindSlotItem(100, 10002);
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(byId->id, 10002);
    EXPECT_EQ(FindSlotItem(100, 0), nullptr);
    const CItem* byIndex = FindSlotItem(102, 0);
    // The list may hold nothing, so the entry is compared only when there is one. Equal pointers
    // show that lookup returns the manager's own object, not a copy.
    if (g_pSkillMgr->GetSkillCount(102) > 0) {
        ASSERT_NE(byIndex, nullptr);
        EXPECT_EQ(byIndex, g_pSkillMgr->GetSkillAt(102, 0));
    }
    EXPECT_EQ(FindSlotItem(99, -1), nullptr);
    // 0 and 4 are the neighbours just outside the range of bag containers, 1 to 3.
    for (int k : {0, 4, 5}) EXPECT_FALSE(IsBagContainer(k)) << k;
    for (int k : {1, 2, 3}) EXPECT_TRUE(IsBagContainer(k)) << k;
    EXPECT_EQ(GetItemClass(1002), 1);
    EXPECT_EQ(GetItemClass(2001), 2);
    EXPECT_EQ(GetItemClass(3001), 3);
    EXPECT_EQ(GetItemClass(4001), 4);
}

TEST_F(SlotLookupTest, MovableCountsAreCappedAndHeldBack) {
    // The stack is larger than the limit of one move: of 500 pieces 299 may go.
    Give(2, 0, 4001, 500);
    EXPECT_EQ(GetMovableCount(2, 0), 299);
    EXPECT_EQ(GetMovableCount(2, 1), 0);
    EXPECT_EQ(GetMovableCount(100, 12345), 1);  // a skill moves as one
    g_pItemMgr->GetContainer(2)->AddReserved(0, 450);
    // The reserve comes off the full stack before the cap: 500 - 450 = 50. Capping first would
    // leave 299 - 450, which is nothing.
    EXPECT_EQ(GetMovableCount(2, 0), 50);
    features.soulRefineCount = 20;
    // The refine count comes off as well, on top of the reserve that still stands: 50 - 20 = 30.
    EXPECT_EQ(GetMovableCount(2, 0), 30);
    features.soulRefineCount = 80;  // more than is free: nothing, never negative
    EXPECT_EQ(GetMovableCount(2, 0), 0);
    features.soulRefineCount = 0;
    // Runs over the whole enum, so a check added before Count is covered here too. Each one alone
    // must block the move and bring the count to 0.
    for (int check = 0; check < static_cast<int>(MoveCheck::Count); ++check) {
        features.refusing = {check};
        EXPECT_EQ(GetMovableCount(2, 0), 0) << check;
        EXPECT_FALSE(CanMoveFromSlot(2, 0)) << check;
    }
    features.refusing.clear();
    EXPECT_TRUE(CanMoveFromSlot(2, 0));
}

TEST_F(SlotLookupTest, EachMoveRuleRefusesAndPasses) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas can capture nothing. They work through the
        // parameters and the global managers.
        void (*arrange)(SlotsTest&, SlotFeatures&, SlotEvents&);
        int kind, slot;
        bool allowed;
    };
    auto give = [](int c, int s, int id, int n) {
        return g_pItemMgr->GetContainer(c)->SetAt(s, id, c == 0 ? kItemShortcut : kItemBag, n);
    };
    (void)give;
    const Case cases[] = {
        {"empty slot", [](SlotsTest&, SlotFeatures&, SlotEvents&) {}, 3, 5, false},
        {"honour shop, points short",
         [](SlotsTest&, SlotFeatures& f, SlotEvents&) {
             // The item costs 120 here: 119 points are one short, and the next case shows that
             // exactly 120 is enough.
             g_pItemMgr->GetContainer(35)->SetAt(0, 1002, kItemBag, 1);
             f.honour = 119;
         },
         35, 0, false},
        {"honour shop, points enough",
         [](SlotsTest&, SlotFeatures& f, SlotEvents&) {
             g_pItemMgr->GetContainer(35)->SetAt(0, 1002, kItemBag, 1);
             f.honour = 120;
         },
         35, 0, true},
        {"the aroused pet's item",
         [](SlotsTest&, SlotFeatures&, SlotEvents&) {
             // The two items share only the id 3001 and no link is set, so the match goes by id,
             // not by slot.
             g_pItemMgr->GetContainer(42)->SetAt(0, 3001, kItemBag, 1);
             g_pItemMgr->GetContainer(1)->SetAt(0, 3001, kItemBag, 1);
         },
         1, 0, false},
        {"a pet offered in the trade",
         [](SlotsTest&, SlotFeatures&, SlotEvents& e) {
             g_pItemMgr->GetContainer(24)->SetAt(2, 3001, kItemBag, 1);
             // The link makes the trade entry point back at slot 2 of container 24, which is how
             // the offered pet is recognised.
             g_pItemMgr->GetContainer(12)->SetAt(0, 3001, kItemBag, 1)->LinkSource(24, 2);
             // Query 5 answers that a trade is open. The next case keeps the same link without
             // this answer, and the move is allowed.
             e.queries[5] = 1;
         },
         24, 2, false},
        {"a pet while no trade is open",
         [](SlotsTest&, SlotFeatures&, SlotEvents&) {
             g_pItemMgr->GetContainer(24)->SetAt(2, 3001, kItemBag, 1);
             g_pItemMgr->GetContainer(12)->SetAt(0, 3001, kItemBag, 1)->LinkSource(24, 2);
         },
         24, 2, true},
        {"family exchange list",
         [](SlotsTest&, SlotFeatures& f, SlotEvents& e) {
             g_pItemMgr->GetContainer(2)->SetAt(0, 4001, kItemBag, 3);
             // Being on the list refuses the move together with query 30; the case sets both.
             f.familyExchange.insert(4001);
             e.queries[30] = 1;
         },
         2, 0, false},
        {"held by the use dialog",
         [](SlotsTest&, SlotFeatures& f, SlotEvents&) {
             g_pItemMgr->GetContainer(2)->SetAt(4, 4001, kItemBag, 3);
             // Entry 1 holds the dialog's collectible as container and slot; the equipment case
             // below uses entry 0 the same way.
             f.useRef[1][0] = 2;
             f.useRef[1][1] = 4;
         },
         2, 4, false},
        {"equipment held by the use dialog",
         [](SlotsTest&, SlotFeatures& f, SlotEvents&) {
             g_pItemMgr->GetContainer(3)->SetAt(4, 1002, kItemBag, 1);
             f.useRef[0][0] = 3;
             f.useRef[0][1] = 4;
         },
         3, 4, false},
        {"equipment in an outfit",
         [](SlotsTest&, SlotFeatures&, SlotEvents&) {
             g_pItemMgr->GetContainer(3)->SetAt(4, 1002, kItemBag, 1);
             // The outfit entry in container 40 links back to bag slot 4, and that link holds the
             // piece in the bag.
             g_pItemMgr->GetContainer(40)->SetAt(3, 1002, kItemBag, 1)->LinkSource(3, 4);
         },
         3, 4, false},
        {"shop goods beyond the money",
         [](SlotsTest&, SlotFeatures&, SlotEvents&) {
             g_pItemMgr->GetContainer(8)->SetAt(0, 1002, kItemBag, 1);
             // One below the price of 120; the next case has exactly the price and passes.
             g_pItemMgr->SetMoney(119, 0, -1);
         },
         8, 0, false},
        {"shop goods within the money",
         [](SlotsTest&, SlotFeatures&, SlotEvents&) {
             g_pItemMgr->GetContainer(8)->SetAt(0, 1002, kItemBag, 1);
             g_pItemMgr->SetMoney(120, 0, -1);
         },
         8, 0, true},
        {"free shop",
         [](SlotsTest&, SlotFeatures&, SlotEvents&) {
             g_pItemMgr->GetContainer(8)->SetAt(0, 1002, kItemBag, 1);
             // The money was reset to 0 before the case, so only this parameter can let the goods
             // through.
             g_pGameData->npcInteract().param = 1;
         },
         8, 0, true},
        {"exchange shop, points short",
         [](SlotsTest&, SlotFeatures& f, SlotEvents& e) {
             g_pItemMgr->GetContainer(8)->SetAt(0, 1002, kItemBag, 1);
             // Money is plentiful on purpose: the refusal has to come from the exchange points,
             // 100 against a price of 120.
             g_pItemMgr->SetMoney(1000, 0, -1);
             e.queries[27] = 1;
             f.exchange = 100;
         },
         8, 0, false},
        {"no buying",
         [](SlotsTest&, SlotFeatures&, SlotEvents& e) {
             g_pItemMgr->GetContainer(8)->SetAt(0, 1002, kItemBag, 1);
             // Enough money for the goods, so query 29 is the only reason left to refuse.
             g_pItemMgr->SetMoney(1000, 0, -1);
             e.queries[29] = 1;
         },
         8, 0, false},
        {"wardrobe costume shown on a bar",
         [](SlotsTest&, SlotFeatures& f, SlotEvents&) {
             g_pItemMgr->GetContainer(45)->SetAt(6, 2002, kItemBag, 1);
             g_pItemMgr->GetContainer(47)->SetAt(1, 2002, kItemBag, 1)->LinkSource(45, 6);
             // Being linked from a bar is not enough to hold a costume; its id must also be
             // active. The next case leaves this line out and the move is allowed.
             f.activeCostumes.insert(2002);
         },
         45, 6, false},
        {"wardrobe costume on a bar without a property",
         [](SlotsTest&, SlotFeatures&, SlotEvents&) {
             g_pItemMgr->GetContainer(45)->SetAt(6, 2002, kItemBag, 1);
             g_pItemMgr->GetContainer(47)->SetAt(1, 2002, kItemBag, 1)->LinkSource(45, 6);
         },
         45, 6, true},
        {"mall goods 39", [](SlotsTest&, SlotFeatures&, SlotEvents&) {
             g_pItemMgr->GetContainer(39)->SetAt(0, 3001, kItemBag, 1);
         }, 39, 0, false},
        {"mall goods 33", [](SlotsTest&, SlotFeatures&, SlotEvents&) {
             g_pItemMgr->GetContainer(33)->SetAt(0, 3001, kItemBag, 1);
         }, 33, 0, true},
    };
    for (const Case& c : cases) {
        // Everything a case may have touched goes back to its start first, or a link, a query
        // answer or a refusal from one row would decide the next.
        g_pItemMgr->CreateContainers();
        g_pItemMgr->SetMoney(0, 0, -1);
        g_pGameData->npcInteract().param = 0;
        // Assigned in place, so the object keeps its address and pointers to it stay valid.
        features = SlotFeatures();
        events.queries.clear();
        c.arrange(*this, features, events);
        EXPECT_EQ(CanMoveFromSlot(c.kind, c.slot), c.allowed) << c.what;
    }
}

TEST_F(SlotLookupTest, ShopTotalsDoNotWrap) {
    // A basket worth nearly 2^31 and goods of 120: the sum is no negative number.
    g_pItemMgr->GetContainer(9)->SetAt(0, 1002, kItemShop, 1)->ownPrice = 0x7FFFFFF0;
    g_pItemMgr->GetContainer(8)->SetAt(0, 1002, kItemBag, 1);
    g_pItemMgr->SetMoney(0xFFFFFFFF, 0, -1);
    // The total is 2147483632 + 120 = 2147483752, which the 4294967295 held here covers.
    EXPECT_TRUE(CanMoveFromSlot(8, 0));
    g_pItemMgr->SetMoney(0x7FFFFFFF, 0, -1);
    // Now the money is 2147483647, 105 short. A total wrapped to 32 signed bits would be
    // -2147483544 and would pass as affordable.
    EXPECT_FALSE(CanMoveFromSlot(8, 0));
}

class EquipTest : public SlotsTest {
protected:
    void SetUp() override {
        SlotsTest::SetUp();
        // Each text repeats its own key, so the line said tells which requirement failed:
        // "equipagi:%s" turns into the key followed by the item's name.
        for (const char* k : {"equipagi", "equipdex", "equipint", "equipluk", "equipstr", "equipvit"})
            ClientInfos().AddText(k, (std::string(k) + ":%s").c_str());
        ClientInfos().AddText("equiplevel", "level %d for %s");
    }
    // Places the sword in bag slot 0 and writes eight 16-bit requirements into its attribute
    // bytes, low byte first, so 11 is stored as 0x0B, 0x00. The array must have all eight entries.
    CItem* Sword(int16_t req[8]) {
        CItem* sword = Give(3, 0, 1002);
        uint8_t* a = sword->MutableAttribs();
        for (int i = 0; i < 8; ++i) {
            a[itemattr::kRequirements + 2 * i] = static_cast<uint8_t>(req[i]);
            a[itemattr::kRequirements + 2 * i + 1] = static_cast<uint8_t>(req[i] >> 8);
        }
        return sword;
    }
};

// Only the first unmet requirement is said. Each of the first six rows removes the one reported
// before it, which lays the order bare: AGI, DEX, INT, LUK, STR, VIT. A level of 11 fails and 10
// passes, so the player's own level is enough. The 50 in the sixth field is ignored.
TEST_F(EquipTest, RequirementsAreCheckedInOrderWithTheirKeys) {
    struct Case {
        int16_t req[8];  // level, STR, AGI, DEX, INT, -, VIT, LUK
        const char* said;
    } cases[] = {
        {{1, 5, 5, 5, 5, 0, 5, 5}, "equipagi:青铜剑"},
        {{1, 5, 0, 5, 5, 0, 5, 5}, "equipdex:青铜剑"},
        {{1, 5, 0, 0, 5, 0, 5, 5}, "equipint:青铜剑"},
        {{1, 5, 0, 0, 0, 0, 5, 5}, "equipluk:青铜剑"},
        {{1, 5, 0, 0, 0, 0, 5, 0}, "equipstr:青铜剑"},
        {{1, 0, 0, 0, 0, 0, 5, 0}, "equipvit:青铜剑"},
        {{11, 0, 0, 0, 0, 0, 0, 0}, "level 11 for 青铜剑"},
        {{10, 0, 0, 0, 0, 50, 0, 0}, ""},
    };
    // Every attribute is 2 + its bonus 2 = 4, the level 10.
    for (int t = 1; t <= 12; ++t) me->Attrib().SetValue(t, 2);
    for (const Case& c : cases) {
        CItem* sword = Sword(const_cast<int16_t*>(c.req));
        events.lines.clear();
        // An empty expected text stands for a sword that may be worn, so the result and the
        // message are checked from one column.
        EXPECT_EQ(CheckEquipAttributes(*sword), *c.said == 0) << c.said;
        std::string said;
        for (const std::string& l : events.lines) said += l;
        EXPECT_EQ(said, c.said);
    }
    // With the bonus the pair reaches 5.
    me->Attrib().SetValue(8, 3);
    int16_t agi[8] = {1, 0, 5, 0, 0, 0, 0, 0};
    // AGI is now 2 + 3 = 5, which just meets the requirement that failed at 4 in the table.
    EXPECT_TRUE(CheckEquipAttributes(*Sword(agi)));
    CRPGAttrib values;
    values.SetValue(1, 7);
    values.SetValue(2, 8);
    // Stores a real value at the last type, so the 0 expected below comes from the range check and
    // not from an unset attribute.
    values.SetValue(511, 9);
    // A type and the one after it form the pair: 7 + 8 = 15.
    EXPECT_EQ(GetAttribWithBonus(values, 1), 15);
    EXPECT_EQ(GetAttribWithBonus(values, 511), 0);  // no bonus type after the last
    EXPECT_EQ(GetAttribWithBonus(values, -1), 0);
}

TEST_F(EquipTest, ASittingPlayerIsToldAndNothingIsSent) {
    // With all requirements at zero no attribute can refuse, which leaves the sitting action as
    // the only obstacle.
    int16_t none[8] = {};
    Sword(none);
    ASSERT_NE(me->GetSprite(), nullptr);
    me->GetSprite()->SetAction(2);
    events.lines.clear();
    EquipFromBag(0, 3);
    EXPECT_EQ(events.lines, std::vector<std::string>{"坐下状态不能换服装"});
    EXPECT_TRUE(requests.empty());
    me->GetSprite()->SetAction(0);
    events.lines.clear();
    // The same call as before, now standing: it says nothing and sends the wear request for bag
    // slot 0 into slot 3.
    EquipFromBag(0, 3);
    EXPECT_TRUE(events.lines.empty());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, 23);
    EXPECT_EQ(requests[0].U8(0), 3);
    EXPECT_EQ(requests[0].U8(1), 0);
    EXPECT_EQ(requests[0].U8(2), 3);
}

// The demo town's grid under the player: the fishing rod turns him toward
// the first point around him (80 pixels, 20-degree steps from the right,
// turning downward) whose cell is fishing water.
class FishingRodTest : public EquipTest {
protected:
    void SetUp() override {
        // The maps are copied before the base setup runs, so they are already in place by then.
        CopyDemoMaps();
        EquipTest::SetUp();
    }
};

TEST_F(FishingRodTest, TheRodTurnsThePlayerToTheWater) {
    ASSERT_TRUE(data->EnterMap("qw0001", "东门镇", 1, 1)) << Log();
    PathFinder* grid = data->mapGrid();
    ASSERT_NE(grid, nullptr);
    // Dry land around (1000, 300) but for water below it: the points at 80
    // and 100 degrees, (1013, 378) and (987, 378), lie over it; the one at
    // 60 degrees, (1040, 369), does not.
    const int x = 1000, y = 300;
    // Checks all 18 directions first. If the map had water at one of them, the turn could be right
    // by accident.
    for (int deg = 0; deg < 360; deg += 20)
        ASSERT_TRUE(grid->IsCellFree(x + static_cast<int>(80 * std::cos(deg * 3.14159265 / 180)),
                                     y + static_cast<int>(80 * std::sin(deg * 3.14159265 / 180)), 0x02))
            << deg;
    // Covers x from 980 to 1020 and y from 372 to 390, using the same 0x02 bit the loop tested.
    // The points at 80 and 100 degrees fall inside; 80 comes first in the turning order and must
    // win.
    grid->MarkRect(980, 372, 40, 18, 0x02, 0xFF);
    me->SetPosition(x, y);
    ASSERT_NE(me->GetSprite(), nullptr);
    // Starts him away from the water, so the expected direction can only come from the rod.
    me->FaceTo(x - 50, y);  // facing away, to the left
    Give(3, 0, 1902);
    requests.clear();
    EquipFromBag(0, 3);
    // Kept before the FaceTo calls below overwrite it. They turn him to known points, which gives
    // directions to compare with without relying on how a direction is encoded.
    const float turned = me->GetDirection();
    me->FaceTo(1013, 378);
    EXPECT_EQ(turned, me->GetDirection());
    me->FaceTo(x + 80, y);  // the first dry point: the shore
    EXPECT_NE(turned, me->GetDirection());
    // Turning does not replace wearing: the request for the rod still goes out.
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().id, 23);
    EXPECT_EQ(requests.back().U8(0), 3);
}

}  // namespace
}  // namespace apitest
