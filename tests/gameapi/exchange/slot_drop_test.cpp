// The general drop rules, group by group: what each pair of containers
// sends, asks or refuses, the amount prompt and its pending drop, and the
// discard question's re-check.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "gameapi/exchange/slot_drop.h"
#include "gameapi/item_placement.h"
#include "gameapi/slots/slot_lookup.h"
#include "core/byte_reader.h"
#include "net/secu_lock.h"
#include "net/world/pet_records.h"
#include "net/world/timed_lock_msgs.h"
#include "tests/gameapi/exchange/drop_fixture.h"
#include "world/game_data.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/map/map_state.h"
#include "world/player/main_player.h"

namespace apitest {
namespace {

using Strings = std::vector<std::string>;

class SlotDropTest : public DropTest {};

// A plain drag of a stack asks; Shift moves one; a single item moves at once.
TEST_F(SlotDropTest, AmountOfAMoveWithinABag) {
    struct Case {
        int count, amount;
        bool asks;
        int sentAmount;  // -1: nothing sent
    } cases[] = {
        {5, -1, true, -1}, {5, 1, false, 1}, {1, -1, false, 1}, {5, 3, false, 3}, {5, 9, false, 5}, {5, 0, false, 1},
    };
    for (const Case& c : cases) {
        Give(1, 0, 3001, c.count);
        requests.clear();
        EXPECT_EQ(Drop(1, 0, 1, 4, c.amount), c.asks) << c.count << " " << c.amount;
        if (c.sentAmount < 0) {
            EXPECT_TRUE(requests.empty());
            continue;
        }
        ASSERT_EQ(requests.size(), 1u) << c.count << " " << c.amount;
        EXPECT_EQ(requests[0].id, 23);
        EXPECT_EQ(requests[0].U8(0), 7);
        EXPECT_EQ(requests[0].U8(2), 0);
        EXPECT_EQ(requests[0].U8(3), 4);
        EXPECT_EQ(requests[0].I32(4), c.sentAmount);
    }
}

// The hook keeps the drop and opens the count prompt; the typed amount
// completes it once, clamped; 0 cancels.
TEST_F(SlotDropTest, PendingDropIsUsedOnce) {
    Give(1, 0, 3001, 5);
    DropRequest r;
    r.drag.type = 1;
    r.drag.index = 0;
    r.drag.count = -1;
    r.target = {1, 3, -1, -1};
    EXPECT_EQ(HookSlotDrop(r), 1);
    EXPECT_TRUE(HasPendingDrop());
    ASSERT_FALSE(dropEvents.raised.empty());
    EXPECT_EQ(dropEvents.raised.back(), "1230(" + std::to_string(0x10000 | 5) + ",小还丹)");
    SetInputNumber(2);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].I32(4), 2);
    EXPECT_FALSE(HasPendingDrop());
    SetInputNumber(2);
    EXPECT_EQ(requests.size(), 1u) << "a second answer sends nothing";

    requests.clear();
    HookSlotDrop(r);
    SetInputNumber(0);
    EXPECT_TRUE(requests.empty());
    EXPECT_FALSE(HasPendingDrop());
    HookSlotDrop(r);
    SetInputNumber(-4);
    EXPECT_TRUE(requests.empty());
    HookSlotDrop(r);
    SetInputNumber(99);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].I32(4), 5) << "clamped to what the slot holds";
}

TEST_F(SlotDropTest, MoveItemRunsTheRules) {
    Give(1, 0, 3001, 5);
    MoveItem(1, 0, 1, 2, 5);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].I32(4), 5);
    requests.clear();
    MoveItem(1, 0, 1, 2, -1);
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(HasPendingDrop());
}

// Group 1: nothing from beyond the item containers, an empty slot, or while
// a soul item waits for its target.
TEST_F(SlotDropTest, NothingToDo) {
    Give(1, 0, 3001, 1);
    EXPECT_FALSE(Drop(103, 0, 1, 1, 1));
    EXPECT_FALSE(Drop(1, 5, 1, 1, 1));
    drop.soulPending.insert(static_cast<int>(SoulItemKind::WingSoul));
    EXPECT_FALSE(Drop(1, 0, 1, 1, 1));
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(Said(), "");
}

// Group 2: the wardrobe.
TEST_F(SlotDropTest, Wardrobe) {
    struct Case {
        std::function<void(DropFeatures&)> setup;
        int fc, fs, tc, ts;
        const char* said;
        const char* call;
    } cases[] = {
        {[](DropFeatures& f) { f.barA = 2; }, 45, 0, 46, 1, "请拖入与激活类型相符的变装!", ""},
        {[](DropFeatures&) {}, 45, 0, 46, 1, "", "Wardrobe 2 10141 0 1"},
        {[](DropFeatures& f) { f.slotPart = 18; }, 45, 0, 46, 1, "", "Wardrobe 2 10141 0 1"},
        {[](DropFeatures& f) { f.barLevel = 0; }, 45, 0, 47, 2, "相应属性激活栏并没开启!", ""},
        {[](DropFeatures&) {}, 45, 0, 47, 2, "", "Wardrobe 6 10141 0 2"},
        {[](DropFeatures& f) { f.capacity = 3; }, 45, 0, 45, 3, "此位置未被开启!", ""},
        {[](DropFeatures&) {}, 45, 0, 45, 3, "", "Wardrobe 4 10141 0 3"},
        {[](DropFeatures&) {}, 46, 0, 113, 0, "", "Wardrobe 5 10141 0 0"},
        {[](DropFeatures&) {}, 47, 0, 113, 0, "", "Wardrobe 7 10141 0 0"},
        {[](DropFeatures&) {}, 1, 0, 45, 0, "此位置已被放置变装，请将变装存入衣橱其它位置!", ""},
        {[](DropFeatures& f) { f.capacity = 2; }, 1, 0, 45, 2, "此位置未被开启!", ""},
        {[](DropFeatures&) {}, 1, 1, 45, 2, "目前魔法衣橱只支持面饰、衣服、帽子、背包、变装武器五种类型变装!", ""},
    };
    for (const Case& c : cases) {
        drop = DropFeatures();
        c.setup(drop);
        Give(45, 0, 10141);
        Give(46, 0, 10141);
        Give(47, 0, 10141);
        Give(1, 0, 10141);
        Give(1, 1, 3001);
        Drop(c.fc, c.fs, c.tc, c.ts, 1);
        EXPECT_EQ(Said(), c.said) << c.fc << "->" << c.tc;
        EXPECT_EQ(drop.calls.empty() ? "" : drop.calls.back(), c.call) << c.fc << "->" << c.tc;
        EXPECT_TRUE(requests.empty());
    }
}

// A wardrobe item put from the bag asks box 2/18; the answer sends the put.
TEST_F(SlotDropTest, WardrobePutAsksFirst) {
    Give(1, 0, 3001);
    ASSERT_TRUE(IsItemType(kItemTypeWardrobe, 10141)) << "the demo's cloak must be a wardrobe item";
    Give(1, 1, 10141);
    Drop(1, 1, 45, 4, 1);
    EXPECT_EQ(drop.calls.back(), "PendingPut 1 4 10141");
    EXPECT_EQ(data->messageBoxCode(), 2);
    EXPECT_EQ(data->messageBoxSubKind(), 18);
    data->OnMessageBoxAnswer(1);
    EXPECT_EQ(drop.calls.back(), "SendPut");
}

// Groups 3 and 9: the feature handlers in their order; the first that takes
// the drop ends the rules.
std::vector<std::string> g_order;
TEST_F(SlotDropTest, FeatureHandlersInOrder) {
    g_order.clear();
    AddSlotDropHandler(SlotDropStage::IdentifyWash, [](const SlotDrop&) {
        g_order.push_back("wash");
        return false;
    });
    AddSlotDropHandler(SlotDropStage::RingSoul, [](const SlotDrop& d) {
        g_order.push_back("ring " + std::to_string(d.fromContainer) + std::to_string(d.toContainer));
        return false;
    });
    AddSlotDropHandler(SlotDropStage::CapSoul, [](const SlotDrop&) {
        g_order.push_back("cap");
        return false;
    });
    Give(1, 0, 3001, 1);
    Drop(1, 0, 1, 1, 1);
    EXPECT_EQ(g_order, (Strings{"ring 11", "cap", "wash"}));
    EXPECT_EQ(requests.size(), 1u);

    g_order.clear();
    requests.clear();
    AddSlotDropHandler(SlotDropStage::SoulRefineCheck, [](const SlotDrop&) {
        g_order.push_back("check");
        return true;
    });
    Drop(1, 0, 1, 1, 1);
    EXPECT_EQ(g_order, (Strings{"check"}));
    EXPECT_TRUE(requests.empty());
}

// Group 5: time-limited fashion and back.
TEST_F(SlotDropTest, TimeLimitedFashion) {
    Give(1, 0, 3001);
    drop.canWear = false;
    Drop(1, 0, 56, 0, 1);
    EXPECT_TRUE(drop.calls.empty());
    drop.canWear = true;
    Drop(1, 0, 56, 3, 1);
    EXPECT_EQ(drop.calls.back(), "RememberWear 0 3");
    EXPECT_TRUE(requests.empty());
    Give(56, 0, 3001);
    Drop(56, 0, 1, 4, 1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, 90);
    EXPECT_EQ(requests[0].U8(0), 24);
    EXPECT_EQ(requests[0].U8(1), 2);
    EXPECT_EQ(requests[0].U8(2), 2);  // slot kind 2 for slot 0
    EXPECT_EQ(requests[0].U8(4), 4);
    requests.clear();
    Drop(56, 0, 1, -1, 1);
    EXPECT_TRUE(requests.empty());
}

// Groups 8 and 10: the flying-equipment dialog's result slot.
TEST_F(SlotDropTest, FlyingEquipment) {
    Give(3, 2, 1001);
    Drop(3, 2, 30, 0, 1);
    EXPECT_EQ(FindSlotItem(30, 0), nullptr) << "the dialog is not open";
    dropEvents.queries[22] = 1;
    Drop(3, 2, 30, 1, 1);
    EXPECT_EQ(FindSlotItem(30, 0), nullptr) << "only slot 0";
    Drop(3, 2, 30, 0, 1);
    const CItem* put = FindSlotItem(30, 0);
    ASSERT_NE(put, nullptr);
    EXPECT_EQ(put->id, 1001);
    EXPECT_EQ(put->kind, kItemDialog8);
    EXPECT_TRUE(put->IsLinkedTo(3, 2));
    Drop(30, 0, 3, 5, 1);
    EXPECT_EQ(FindSlotItem(30, 0), nullptr);
    EXPECT_TRUE(requests.empty());
}

// Group 11: a bound item stays out of trades, mail, the stall and the
// family stash; the rule the drop hook says is CanMoveBoundItem's.
TEST_F(SlotDropTest, BoundItemTargets) {
    struct Case {
        int tc;
        int storageParam;  // NPC storage open with this parameter (0: none; 10: the family stash)
        bool refused;
    } cases[] = {{12, 0, true},  {26, 0, true},  {28, 0, true}, {23, 0, true}, {1, 0, false},
                 {113, 0, false}, {0, 0, false}, {10, 0, false}, {7, 1, false}, {7, 10, true}};
    for (const Case& c : cases) {
        data->npcInteract().state = c.storageParam ? 2 : 0;
        data->npcInteract().param = c.storageParam;
        Bind(*Give(2, 0, 2863));
        requests.clear();
        EXPECT_EQ(CanMoveBoundItem(*FindSlotItem(2, 0), c.tc), !c.refused) << c.tc;
        EXPECT_FALSE(Drop(2, 0, c.tc, 1, 1)) << c.tc << ": no amount is asked";
        if (c.refused) {
            EXPECT_EQ(Said(), "此物品已经绑定，不能执行此操作！") << c.tc;
        } else {
            EXPECT_NE(Said(), "此物品已经绑定，不能执行此操作！") << c.tc;
        }
    }
    data->npcInteract().state = 0;
    // The stall while it buys takes it.
    data->npcInteract().param = 1;
    Drop(2, 0, 23, 1, 1);
    EXPECT_NE(Said(), "此物品已经绑定，不能执行此操作！");
}

// Group 6: a locked item (the lock word's 0x8000) goes only to the bags,
// the equipment, the storage and the pets; one locked until a time stays
// out of the trade too. A refusal asks for no amount, however many the
// stack holds: a prompt would open over the page for a drop already refused.
TEST_F(SlotDropTest, LockedItemTargets) {
    struct LockGuard {
        ~LockGuard() {
            ClearSecuLockState();
            SetSecuLockWorld(SecuLockWorld{});
        }
    } guard;
    int word = 0x8000;
    SecuLockWorld world;
    world.itemLockWord = [&word](int kind, int slot) { return kind == 2 && slot == 0 ? word : -1; };
    SetSecuLockWorld(world);
    SecuLock().hasLock = true;
    struct Case {
        int tc;
        bool refused;
    } cases[] = {{12, true}, {26, true}, {113, true}, {23, true}, {1, false}, {2, false}, {7, false}, {24, false}};
    for (const Case& c : cases) {
        Give(2, 0, 4001, 5);
        EXPECT_FALSE(c.refused && Drop(2, 0, c.tc, 1, -1)) << c.tc << ": a refused drop asks for no amount";
        EXPECT_EQ(Said(), c.refused ? "此物品被锁定，不能执行这个操作！" : "") << c.tc;
    }
    // A lock word of -1 is no lock.
    word = -1;
    Give(2, 0, 4001, 5);
    EXPECT_TRUE(Drop(2, 0, 113, 0, -1)) << "a stack on the ground asks how many";
    EXPECT_EQ(Said(), "");
    // Equipment locked until a time: the trade refuses it, the refine takes it.
    CItem* sword = Give(3, 0, 1002);
    bytes::StoreLe32(sword->MutableAttribs() + kEquipTimedLockAt, 1999999999u);
    EXPECT_FALSE(Drop(3, 0, 12, 0, -1));
    EXPECT_EQ(Said(), "此物品被按时锁定，不能执行这个操作！");
    Drop(3, 0, 10, 0, 1);
    EXPECT_NE(Said(), "此物品被按时锁定，不能执行这个操作！");
}

// Group 6's two target lists are the property lock's predicates: the family
// stash is read from the open storage dialog, the stall from the NPC
// parameter, with nothing installed beside the game data.
TEST_F(SlotDropTest, LockPredicatesReadTheOpenStorageAndTheStall) {
    const std::set<int> locked = {0, 1, 2, 3, 4, 5, 7, 23, 24, 40};
    const std::set<int> timed = {0, 1, 2, 3, 4, 5, 7, 10, 11, 15, 20, 23, 24, 30, 36, 37, 38, 40, 49, 139};
    const struct {
        int state, param;
        bool stash, stall;
    } cases[] = {{0, 0, false, false}, {2, 10, true, false}, {2, 2, false, false}, {5, 1, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << "/" << c.param);
        data->npcInteract().state = c.state;
        data->npcInteract().param = c.param;
        for (int kind = 0; kind < 256; ++kind) {
            const bool open = (kind != 7 || !c.stash) && (kind != 23 || c.stall);
            EXPECT_EQ(IsLockableContainerEx(kind), locked.count(kind) && open) << kind;
            EXPECT_EQ(IsSecuMarkContainer(kind), timed.count(kind) && open) << kind;
        }
    }
    data->npcInteract().state = 0;
    data->npcInteract().param = 0;
}

// Groups 12 and 13: shortcuts.
TEST_F(SlotDropTest, Shortcuts) {
    Give(1, 0, 3001, 3);
    Drop(1, 0, 0, 4, 1);
    EXPECT_EQ(Sent(), (Strings{"23/5"}));
    CItem* cut = Give(0, 4, 3001);
    cut->sourceContainer = 1;
    Drop(0, 4, 0, 6, 1);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].U8(1), 6);
    EXPECT_EQ(Sent(), (Strings{"23/6", "23/5"}));
    Drop(0, 4, 1, 6, 1);
    EXPECT_EQ(Sent(), (Strings{"23/6"}));
    Give(7, 0, 3001);
    Drop(7, 0, 0, 1, 1);
    EXPECT_EQ(Sent(), Strings{}) << "only bags, skills and the worn slot 10 make shortcuts";
}

// Group 14.1: equip and unequip.
TEST_F(SlotDropTest, EquipAndTakeOff) {
    Give(5, 3, 1002);
    Drop(5, 3, 3, 7, 1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, 23);
    EXPECT_EQ(requests[0].U8(0), 4);
    EXPECT_EQ(requests[0].U8(1), 7);
    EXPECT_EQ(requests[0].U8(2), 3);
}

// Group 14.2: the active pet egg does not move; others ask or move.
TEST_F(SlotDropTest, PetMoves) {
    Give(24, 0, 3385);
    Give(24, 1, 3385);
    g_pItemMgr->SelectPet(0);
    Drop(24, 1, 24, 0, 1);
    EXPECT_EQ(Said(), "不能移动激活的宠物蛋");
    Drop(24, 0, 24, 3, 1);
    EXPECT_EQ(Said(), "不能移动激活的宠物蛋");
    EXPECT_TRUE(requests.empty());
    Drop(24, 1, 24, 3, -1);
    EXPECT_EQ(Sent(), (Strings{"23/7"}));
}

// Group 14.3: discards, refusal by refusal.
TEST_F(SlotDropTest, DiscardRefusals) {
    struct Case {
        std::function<void()> setup;
        int fc, id;
        std::string said;
    } cases[] = {
        {[] {}, 1, 3329, "您的等级不到25级，不能丢弃付费道具"},
        {[this] { me->Attrib().SetValue(42, 25); }, 1, 3329, ""},
        {[] {}, 2, 13717, Key("itemcantdrop")},
        {[] { g_pItemMgr->SelectPet(0); }, 24, 3385, "不能丢弃激活的宠物蛋"},
        {[this] { drop.onCircle = true; }, 24, 3385, "已装载在宠物法阵上的宠物蛋不能丢弃"},
        {[this] { data->SetCursorName("Forbid"); }, 1, 3001, Key("itemdroppos")},
    };
    for (const Case& c : cases) {
        Give(c.fc, 0, c.id);
        c.setup();
        requests.clear();
        Drop(c.fc, 0, 113, 0, 1);
        EXPECT_EQ(Said(), c.said) << c.id;
        EXPECT_EQ(requests.size(), c.said.empty() ? 1u : 0u) << c.id;
        me->Attrib().SetValue(42, 10);
        drop.onCircle = false;
        g_pItemMgr->SelectPet(-1);
        data->SetCursorName("Normal");
    }
}

// The ground point lies half an icon below the pointer, on the map.
TEST_F(SlotDropTest, DiscardPointAndQuestions) {
    Give(1, 0, 3001, 5);
    EXPECT_TRUE(Drop(1, 0, 113, 0, -1)) << "a stack asks first";
    Drop(1, 0, 113, 0, 1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].U8(0), 1);
    EXPECT_EQ(requests[0].I32(3), 1);
    EXPECT_EQ(requests[0].I32(7), 100 + 16 + data->viewRect().x);
    EXPECT_EQ(requests[0].I32(11) - data->viewRect().y, 200 + 32) << "half an icon below the pointer";
    requests.clear();

    // Precious, and an arena fight: both ask with box 112.
    for (int which = 0; which < 2; ++which) {
        const int id = which == 0 ? 3500 : 3001;
        drop.inArena = which == 1;
        Give(2, 1, id, 3);
        data->ForgetMessageBox();
        Drop(2, 1, 113, 0, 2);
        EXPECT_TRUE(requests.empty());
        EXPECT_EQ(data->messageBoxCode(), 112) << id;
        data->OnMessageBoxAnswer(1);
        ASSERT_EQ(requests.size(), 1u) << id;
        EXPECT_EQ(requests[0].I32(3), 2);
        requests.clear();
    }
}

// The discard question re-checks the slot: a changed slot sends nothing.
TEST_F(SlotDropTest, DiscardOfAChangedSlotSendsNothing) {
    struct Case {
        std::function<void()> change;
        bool sends;
    } cases[] = {
        {[] {}, true},
        {[] { g_pItemMgr->GetContainer(2)->RemoveAt(1); }, false},
        {[] { g_pItemMgr->GetContainer(2)->SetAt(1, 3001, kItemBag, 3); }, false},
        {[] { g_pItemMgr->GetContainer(2)->GetAt(1)->count = 1; }, false},
    };
    for (const Case& c : cases) {
        Give(2, 1, 3500, 3);
        requests.clear();
        Drop(2, 1, 113, 0, 2);
        c.change();
        data->OnMessageBoxAnswer(1);
        EXPECT_EQ(requests.size(), c.sends ? 1u : 0u);
    }
}

TEST(SlotDropPredicates, AmountPromptAndExtraAttributes) {
    CItem item(3001, kItemBag);
    item.count = 5;
    int amount = -1;
    EXPECT_TRUE(NeedsAmountPrompt(item, amount));
    item.count = 1;
    EXPECT_FALSE(NeedsAmountPrompt(item, amount));
    EXPECT_EQ(amount, 1);
    amount = 3;
    EXPECT_FALSE(NeedsAmountPrompt(item, amount));
    EXPECT_EQ(amount, 3);
    EXPECT_TRUE(IsBagCode(1) && IsBagCode(3) && !IsBagCode(4) && !IsBagCode(0));
    EXPECT_TRUE(IsBagOrPetCode(24) && !IsBagOrPetCode(5));
    EXPECT_TRUE(IsWornEquipmentCode(5) && !IsWornEquipmentCode(6));

    CItem equip(1001, kItemBag);
    uint8_t* a = equip.MutableAttribs();
    EXPECT_FALSE(HasExtraAttributes(equip));
    a[3] = 0x20;  // the state word's low byte
    a[14] = 2;    // two holes
    EXPECT_FALSE(HasExtraAttributes(equip));
    a[15 + 3] = 6001 & 0xFF;  // entry 1: a card without its flag
    a[15 + 4] = 6001 >> 8;
    EXPECT_FALSE(HasExtraAttributes(equip));
    a[15 + 5] = 1;
    EXPECT_TRUE(HasExtraAttributes(equip));
    a[14] = 1;  // entry 1 is past the holes
    EXPECT_FALSE(HasExtraAttributes(equip));
}

}  // namespace
}  // namespace apitest
