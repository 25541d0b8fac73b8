// The ring-soul dialog and the Taiji forge and points over the demo tables:
// the server's messages as they arrive (message 90 subs 5 and 18), the
// drops, the script answers and the request bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "core/byte_reader.h"
#include "features/base/feature_modules.h"
#include "features/items/ring_soul.h"
#include "features/items/taiji_forge.h"
#include "features/items/taiji_points.h"
#include "gameapi/exchange/slot_drop.h"
#include "gameapi/ui_event_fire.h"
#include "net/proto/codec.h"
#include "net/requests/request_writer.h"
#include "tests/features/feature_msg_fixture.h"
#include "ui/script/script_host.h"
#include "world/item/item_attr_layout.h"
#include "world/npc_interact.h"
#include "world/player/state_actions.h"
#include "world/skill/rpg_attrib.h"

namespace ringtaiji_test {

using worldmsg::Body;

constexpr int32_t kRing = 3810, kRingAlt = 3814, kEssence = 3811, kPartA = 3812, kPartB = 3813;
constexpr int32_t kTaijiPiece = 2120, kIdentifyStone = 4093, kWashStone = 4095;

class RingTaiji : public featuretest::FeatureMsgTest {
protected:
    void SetUp() override {
        FeatureMsgTest::SetUp();
        ClearSlotDropHandlers();
        InstallModules({&ring, &points, &forge});
        g_pItemMgr->SetMoney(100000, 0, -1);
    }
    void TearDown() override {
        FeatureMsgTest::TearDown();
        ClearSlotDropHandlers();
    }
    void Sub90(int sub, std::vector<int> bytes) {
        Body b(1 + 1024);
        b.U8(0, sub);
        for (size_t i = 0; i < bytes.size(); ++i) b.U8(1 + static_cast<int>(i), bytes[i]);
        Send(90, b);
    }
    // The request-90 records, cut to n bytes.
    std::vector<std::vector<uint8_t>> Sent90(size_t n) const {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& s : sent)
            if (s.id == 90) out.push_back(s.Head(static_cast<int>(n)));
        return out;
    }
    CItem* Taiji(int slot, std::vector<std::pair<int, int>> holes) {
        CItem* p = C(3).SetAt(slot, kTaijiPiece, kItemBag, 1);
        p->MutableAttribs()[itemattr::kTaijiHoleCount] = static_cast<uint8_t>(holes.size());
        for (size_t i = 0; i < holes.size(); ++i) {
            bytes::StoreLe16(p->MutableAttribs() + itemattr::kTaijiHoles + 4 * static_cast<int>(i), static_cast<uint16_t>(holes[i].first));
            bytes::StoreLe16(p->MutableAttribs() + itemattr::kTaijiHoles + 4 * static_cast<int>(i) + 2,
                             static_cast<uint16_t>(holes[i].second));
        }
        return p;
    }

    RingSoulModule ring;
    TaijiPoints points;
    TaijiForge forge;
};

// ---- the ring soul ----------------------------------------------------------------------------

TEST_F(RingTaiji, RingSoulOpensPlacesAndSendsItsRequests) {
    C(1).SetAt(2, kRing, kItemBag, 1)->MutableAttribs()[0] = 9;
    C(1).SetAt(5, kEssence, kItemBag, 1);
    Sub90(5, {1, 1});
    EXPECT_EQ(Ui(261), std::vector<std::string>{"4"});
    EXPECT_EQ(g_pGameData->npcInteract().state, ringsoul::kNpcState);
    EXPECT_EQ(me->GetActionState(), StateActionTable::StateOfKind(12));
    EXPECT_EQ(Lua("GetSynItemsCount()"), "0");
    // Dropped from slot 2: unseal needs two essences, the player has one.
    EXPECT_TRUE(ring.OnItemDrop(1, 2, ringsoul::kTarget));
    EXPECT_EQ(Ui(261), (std::vector<std::string>{"4", "1", "3"}));
    EXPECT_EQ(LastLine(), "戒魂解封需要2个戒灵元神,现在您的戒灵元神数量不足!");
    ASSERT_NE(C(43).GetAt(0), nullptr);
    EXPECT_EQ(C(43).GetAt(0)->count, 1);
    EXPECT_EQ(Lua("GetSynItemsCount()"), "1");
    ring.Handle(1);
    ring.Handle(3);  // no such request
    // The server places the same item: its first attribute byte is the slot sent.
    Sub90(5, {2, 2});
    ring.Handle(1);
    EXPECT_EQ(Sent90(7), (std::vector<std::vector<uint8_t>>{{5, 2, 2, 0xE2, 0x0E, 0, 0}, {5, 2, 9, 0xE2, 0x0E, 0, 0}}));
    sent.clear();
    // Split: the two parts of the combine record.
    Sub90(5, {1, 2});
    EXPECT_EQ(C(ringsoul::kTarget).CountFilled(), 0);
    EXPECT_TRUE(ring.OnItemDrop(1, 2, ringsoul::kTarget));
    ASSERT_NE(C(44).GetAt(0), nullptr);
    EXPECT_EQ(C(44).GetAt(0)->id, kPartA);
    EXPECT_EQ(C(44).GetAt(1)->id, kPartB);
    ring.Handle(2);
    ring.Release();
    EXPECT_EQ(Sent90(7), (std::vector<std::vector<uint8_t>>{{5, 3, 2, 0xE2, 0x0E, 0, 0}, {5, 4, 0, 0, 0, 0, 0}}));
    EXPECT_FALSE(ring.HasContext());
    EXPECT_EQ(g_pGameData->npcInteract().state, 0);
}

// "清空" empties the ring, the essence (a one-slot container) and the parts.
TEST_F(RingTaiji, RingSoulClearEmptiesEverySlot) {
    C(1).SetAt(2, kRing, kItemBag, 1);
    C(1).SetAt(5, kEssence, kItemBag, 3);
    Sub90(5, {1, 1});
    ASSERT_TRUE(ring.OnItemDrop(1, 2, ringsoul::kTarget));
    ASSERT_EQ(C(43).CountFilled(), 1);
    ASSERT_EQ(data_->scriptHost()->DoString("ClearRingSoulUI()"), 0);
    EXPECT_EQ(C(ringsoul::kTarget).CountFilled(), 0);
    EXPECT_EQ(C(43).CountFilled(), 0);
    EXPECT_EQ(Lua("GetSynItemsCount()"), "0");
}

TEST_F(RingTaiji, RingSoulEdgeCases) {
    C(1).SetAt(3, kRingAlt, kItemBag, 1);
    C(1).SetAt(4, kEssence, kItemBag, 5);
    // Mode 3: context reset, NPC state and action, nothing else.
    C(ringsoul::kTarget).SetAt(0, 1001, kItemBag, 1);
    Sub90(5, {1, 3});
    EXPECT_TRUE(Ui(261).empty());
    EXPECT_EQ(ring.mode(), 0);
    EXPECT_EQ(C(ringsoul::kTarget).CountFilled(), 1);
    EXPECT_EQ(g_pGameData->npcInteract().state, ringsoul::kNpcState);
    // Opening unseal raises "4" before the slots empty; a further id of a lift
    // record is accepted and its copy keeps its own id.
    Sub90(5, {1, 1});
    ASSERT_TRUE(ring.OnItemDrop(1, 3, ringsoul::kTarget));
    ASSERT_NE(C(ringsoul::kTarget).GetAt(0), nullptr);
    EXPECT_EQ(C(ringsoul::kTarget).GetAt(0)->id, kRingAlt);
    EXPECT_EQ(Ui(261), (std::vector<std::string>{"4", "3"}));
    // A split item without a combine record leaves the parts empty (the
    // alternative id has no split record at all: nothing changes).
    Sub90(5, {1, 2});
    ASSERT_TRUE(ring.OnItemDrop(1, 3, ringsoul::kTarget));
    EXPECT_EQ(C(44).CountFilled(), 0);
    // Every other drop is swallowed while open.
    EXPECT_TRUE(ring.OnItemDrop(3, 0, ringsoul::kTarget));
    EXPECT_TRUE(ring.OnItemDrop(1, 3, 5));
    ring.ClearUi();
    EXPECT_EQ(Lua("GetSynItemsCount()"), "0");
    EXPECT_EQ(Ui(261).back(), "6");
    // Without a context a drop is not the ring soul's; a place changes nothing.
    ring.ReleaseContext();
    EXPECT_FALSE(ring.OnItemDrop(1, 3, ringsoul::kTarget));
    Sub90(5, {2, 3});
    EXPECT_FALSE(ring.HasContext());
    EXPECT_EQ(Lua("GetRingSoulPropertys()"), "");
}

// The ring soul's arm record is keyed 3830, reached only through its
// avatar-arm link: none is keyed by the item's own id.
TEST_F(RingTaiji, RingSoulPropertyTextAndAGoneItem) {
    ASSERT_EQ(g_pItemMgr->FindArmRecord(kRing), nullptr);
    ASSERT_EQ(g_pItemMgr->FindAvatarArmLook(kRing), 3830);
    C(1).SetAt(2, kRing, kItemBag, 1);
    Sub90(5, {1, 1});
    ASSERT_TRUE(ring.OnItemDrop(1, 2, ringsoul::kTarget));
    std::string expected;
    WriteCardAttribs(expected, g_pItemMgr->FindCardDesc(4003));
    WriteCardAttribs(expected, g_pItemMgr->FindCardDesc(6002));
    EXPECT_EQ(ring.GetPropertyText(), expected);
    EXPECT_FALSE(expected.empty());
    // An item message replaces the ring soul: nothing is sent for another item.
    C(1).SetAt(2, 3001, kItemBag, 1);
    sent.clear();
    ring.Handle(1);
    EXPECT_TRUE(Sent90(3).empty());
    EXPECT_EQ(ring.GetPropertyText(), "");
}

// ---- the Taiji forge ------------------------------------------------------------------------

TEST_F(RingTaiji, ForgeDropRules) {
    Taiji(0, {});
    Taiji(1, {{7001, 50}});
    C(3).SetAt(2, 1001, kItemBag, 1);
    C(2).SetAt(0, kIdentifyStone, kItemBag, 3);
    C(2).SetAt(1, 4001, kItemBag, 3);
    C(2).SetAt(2, kWashStone, kItemBag, 4);
    C(1).SetAt(0, 3001, kItemBag, 1);
    struct Case {
        const char* name;
        int mode, fc, fs, tc;
        bool handled;
        int32_t equip, material;  // what the slots hold after (0 none)
        const char* line;
    } cases[] = {
        {"not a forge target", 1, 3, 0, 5, false, 0, 0, ""},
        {"a plain sword", 1, 3, 2, taiji::kEquip, true, 0, 0, ""},
        {"identify: a material before the equipment", 1, 2, 0, taiji::kMaterial, true, 0, 0, ""},
        {"identify: the Taiji piece", 1, 3, 0, taiji::kEquip, true, kTaijiPiece, 0, ""},
        {"identify: another material", 1, 2, 1, taiji::kMaterial, true, kTaijiPiece, 0, ""},
        {"identify: the stone", 1, 2, 0, taiji::kMaterial, true, kTaijiPiece, kIdentifyStone, ""},
        {"wash: a piece without holes", 2, 3, 0, taiji::kEquip, true, kTaijiPiece, kIdentifyStone, "洗炼装备之前请先鉴定!"},
        {"wash: a piece with holes", 2, 3, 1, taiji::kEquip, true, kTaijiPiece, 0, ""},
        {"wash: the identify stone", 2, 2, 0, taiji::kMaterial, true, kTaijiPiece, 0, ""},
        {"wash: the wash stone", 2, 2, 2, taiji::kMaterial, true, kTaijiPiece, kWashStone, ""},
        {"replace: the piece is remembered, not shown", 3, 3, 1, taiji::kEquip, true, 0, kWashStone, ""},
        {"replace: from the collectibles, refused", 3, 2, 2, taiji::kMaterial, true, 0, kWashStone, ""},
        {"from the consumables onto the forge", 3, 1, 0, taiji::kEquip, true, 0, kWashStone, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forge.SetType(c.mode);
        events.lines.clear();
        EXPECT_EQ(forge.OnItemDrop(c.fc, c.fs, c.tc), c.handled);
        const CItem* e = C(taiji::kEquip).GetAt(0);
        const CItem* m = C(taiji::kMaterial).GetAt(0);
        EXPECT_EQ(e ? e->id : 0, c.equip);
        EXPECT_EQ(m ? m->id : 0, c.material);
        EXPECT_EQ(LastLine(), c.line);
    }
    // The fixed Taiji pieces go nowhere but onto the body.
    C(3).SetAt(5, 24652, kItemBag, 1);
    EXPECT_TRUE(forge.OnItemDrop(3, 5, 1));
    EXPECT_EQ(LastLine(), "此太极装备不可进行洗炼鉴定等操作。");
    EXPECT_FALSE(forge.OnItemDrop(3, 5, 5));
}

TEST_F(RingTaiji, ForgeRequestsAndResults) {
    Taiji(4, {{7001, 500}, {7002, 37}, {0, 0}});
    C(2).SetAt(6, kWashStone, kItemBag, 2);
    C(2).SetAt(7, kIdentifyStone, kItemBag, 2);
    forge.SetType(1);
    ASSERT_TRUE(forge.OnItemDrop(3, 4, taiji::kEquip));
    EXPECT_EQ(events.uiEvents.back().text, "7,0,5000,0");
    ASSERT_TRUE(forge.OnItemDrop(2, 7, taiji::kMaterial));
    EXPECT_EQ(Lua("GetJianDingHoleNumber()"), "2");
    EXPECT_EQ(Lua("GetItemHoleNumber()"), "3");
    forge.JianDing(5000);
    forge.JianDing(100001);
    EXPECT_EQ(LastLine(), "金钱不够!");
    // The hole rows: divisor 10, divisor 0 shows the stored value, the empty hole.
    EXPECT_EQ(Lua("GetItemHoleInfo().num"), "3");
    EXPECT_EQ(Lua("GetItemHoleInfo()[0].value .. ',' .. GetItemHoleInfo()[0].max"), "50,1");
    EXPECT_EQ(Lua("GetItemHoleInfo()[1].value .. ',' .. GetItemHoleInfo()[1].max"), "37,0");
    EXPECT_EQ(Lua("GetItemHoleInfo()[2].attr .. GetItemHoleInfo()[2].Category"), "0");
    // Identify result: the piece's new block is copied; three events.
    C(3).GetAt(4)->MutableAttribs()[itemattr::kTaijiHoleCount] = 5;
    events.uiEvents.clear();
    Sub90(18, {1, 2});
    EXPECT_EQ(Lua("GetItemHoleNumber()"), "5");
    EXPECT_EQ(C(taiji::kMaterial).CountFilled(), 0);
    EXPECT_EQ(Ui(280), (std::vector<std::string>{"3,0,2,0", "9,0,2,0", "1,0,0,0"}));

    // Wash: the hole query goes out at once; XiLian waits for a result.
    forge.SetType(2);
    ASSERT_TRUE(forge.OnItemDrop(3, 4, taiji::kEquip));
    ASSERT_TRUE(forge.OnItemDrop(2, 6, taiji::kMaterial));
    EXPECT_EQ(Lua("GetNeedMoney(1, 0, 1, 0, 0, 0, 0)"), "4000");
    EXPECT_EQ(Lua("GetXiLianItemNumber(0) .. ',' .. GetXiLianItemNumber(9)"), "1,-1");
    EXPECT_EQ(Lua("IsBindItem()"), "1");
    EXPECT_EQ(Lua("GetHoleAttr(0)"), "可能随出的属性:" + std::string(GetAttribName(1)) + " " + GetAttribName(5) + " ");
    const int flags[7] = {1, 0, 0, 0, 0, 0, 1};
    forge.XiLian(flags, 10);  // no result yet: nothing
    Body wash(1 + 1 + 28);
    wash.U8(0, 18).U8(1, 2).U16(2, 7003).U16(4, 100);
    Send(90, wash);
    EXPECT_TRUE(forge.resultReady());
    EXPECT_EQ(Ui(280).back(), "4,1,0,2");
    EXPECT_EQ(Lua("GetXieLianResult().num"), "7");
    EXPECT_EQ(Lua("GetXieLianResult()[0].max .. GetXieLianResult()[1].attr"), "1");
    forge.XiLian(flags, 10);
    forge.TiHuan(7);
    forge.TiHuan(-1);
    forge.TiHuan(2);
    Sub90(18, {3});
    const std::vector<std::vector<uint8_t>> expected = {
        {18, 1, 4, 0x48, 0x08, 0, 0, 0xFD, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {18, 8, 4, 0x48, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {18, 2, 4, 0x48, 0x08, 0, 0, 0xFF, 0x0F, 0, 0, 1, 0, 0, 0, 0, 0, 1},
        {18, 3, 4, 0x48, 0x08, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    EXPECT_EQ(Sent90(18), expected);
    // A wash result with the material's stack gone empties the slot.
    C(2).RemoveAt(6);
    Send(90, wash);
    EXPECT_EQ(Ui(280).back(), "4,0,0,0");
    EXPECT_EQ(C(taiji::kMaterial).CountFilled(), 0);
    // An identify result with nothing placed copies nothing.
    forge.Reset();
    Sub90(18, {1, 1});
    EXPECT_EQ(C(taiji::kEquip).CountFilled(), 0);
}

// A result copies the piece's new block only from the place it was dropped
// from while that place still holds it: another item there is skipped.
TEST_F(RingTaiji, ForgeResultsSkipAPlaceThatHoldsAnotherItem) {
    Taiji(4, {{7001, 500}, {7002, 37}, {0, 0}});
    forge.SetType(1);
    ASSERT_TRUE(forge.OnItemDrop(3, 4, taiji::kEquip));
    CItem* other = C(3).SetAt(4, 1002, kItemBag, 1);  // message 23 put a sword there
    other->MutableAttribs()[itemattr::kTaijiHoleCount] = 6;
    Sub90(18, {1, 2});
    EXPECT_EQ(Lua("GetItemHoleNumber()"), "3");
    EXPECT_EQ(CountInLog("no longer holds piece"), 1);
    // The piece back in its place: the result is copied.
    Taiji(4, {{7001, 500}, {7002, 37}, {0, 0}})->MutableAttribs()[itemattr::kTaijiHoleCount] = 5;
    Sub90(18, {1, 2});
    EXPECT_EQ(Lua("GetItemHoleNumber()"), "5");
}

// ---- the Taiji points ---------------------------------------------------------------------------

TEST_F(RingTaiji, PointsStateSpreadAndConfirm) {
    // State: exp 1234, level 3, infusions 2 and 1, free 7, attributes 1,3,5,7,9,61.
    Body state(1 + 1 + 23);
    state.U8(0, 18).U8(1, 12).I32(2, 1234).U16(6, 3).U8(8, 2).U8(9, 1);
    const int values[7] = {7, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 7; ++i) state.U16(10 + 2 * i, values[i]);
    Send(90, state);
    EXPECT_EQ(Ui(278), std::vector<std::string>{""});
    EXPECT_EQ(Lua("Taiji_getTotalPoint()"), "7");
    EXPECT_EQ(Lua("Taiji_getTaiJiLevel() .. ',' .. Taiji_getTaiJiExp()"), "3,1234");
    EXPECT_EQ(Lua("Taiji_getFreeTimes() .. ',' .. Taiji_getNoFreeTimes()"), "2,1");
    EXPECT_EQ(Lua("Taiji_getNeedExp()"), "4000");
    // Slot 1 is attribute 7 (12 points), slot 4 attribute 3 (10).
    EXPECT_EQ(Lua("Taiji_getPoint(1) .. ',' .. Taiji_getPoint(4) .. ',' .. Taiji_getPoint(6)"), "13,11,0");
    me->SetProfession(1);
    points.AssignPoints();
    EXPECT_EQ(points.pending(0), 4);
    EXPECT_EQ(points.pending(3), 3);
    EXPECT_EQ(points.freePoints(), 0);
    points.IncPoint(2);  // none free
    EXPECT_EQ(points.pending(2), 0);
    points.DecPoint(0);
    points.DecPoint(9);
    EXPECT_EQ(points.freePoints(), 1);
    points.ConfirmPoints();
    points.RestorePoints();
    points.ConfirmPoints();
    // A profession without a row leaves everything as it is.
    me->SetProfession(0);
    me->SetBaseProfession(12);
    points.IncPoint(5);
    points.AssignPoints();
    EXPECT_EQ(points.pending(5), 1);
    Lua("(Taiji_GuanZhuFree())");
    Lua("(Taiji_NoGuanZhuFree())");
    Lua("(Taiji_GetTaiJiInfo())");
    const std::vector<std::vector<uint8_t>> expected = {
        {18, 7, 2, 0, 1, 0, 3, 0, 5, 0, 3, 0},
        {18, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {18, 11, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {18, 11, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {18, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    EXPECT_EQ(Sent90(12), expected);
    // The confirm result sets the state and clears the pending points; a
    // quiet state raises nothing.
    Body confirmed(1 + 1 + 14);
    confirmed.U8(0, 18).U8(1, 7).U16(2, 2);
    Send(90, confirmed);
    EXPECT_EQ(Ui(279), std::vector<std::string>{""});
    EXPECT_EQ(points.pending(5), 0);
    EXPECT_EQ(points.freePoints(), 2);
    state.U8(24, 1);
    Send(90, state);
    EXPECT_EQ(Ui(278).size(), 1u);
    EXPECT_EQ(Lua("Taiji_CanOpen()"), me->Attrib().GetValue(42) >= 30 ? "1" : "0");
}

}  // namespace ringtaiji_test
