// The NPC equipment services on a game data over the demo tables: gem
// replenish and beat-away, the refine furnace, repair, upgrade and the
// named-item soul dialogs, from the dialog's slots to the request bytes and
// from hostile result bodies to what the player is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "features/base/feature_modules.h"
#include "features/items/pvp_refine.h"
#include "features/items/refine_furnace.h"
#include "features/items/repair.h"
#include "features/items/replenish.h"
#include "features/items/upgrade.h"
#include "gameapi/describe/describe_slot.h"
#include "gameapi/exchange/slot_drop.h"
#include "gameapi/game_api.h"
#include "gameapi/item_placement.h"
#include "gameapi/slots/slot_lookup.h"
#include "gameapi/tag_hooks.h"
#include "gameapi/ui_event_fire.h"
#include "net/net_client.h"
#include "net/proto/codec.h"
#include "net/requests/request_writer.h"
#include "net/world/service_msgs.h"
#include "platform/clock.h"
#include "tests/features/feature_msg_fixture.h"
#include "tests/features/social/social_test_support.h"
#include "ui/script/script_host.h"
#include "world/item/item_attr_layout.h"
#include "world/skill/skill_mgr.h"

namespace equipsvc_test {

using worldmsg::Body;

using featuretest::Sent;

// Drives five equipment service modules through the path a player's actions take: a test fills bag
// slots, puts linked display items in a dialog's container, marks the dialog open and calls the
// module. Requests are then checked byte by byte, and server bodies are sent in to see which UI
// events, text lines and state follow. The fixture holds the modules, a manual clock and the
// open-dialog flags, which the steps of one test share. The order matters: the bag item must exist
// before it is shown, and most dialogs are refreshed before their state is read.
constexpr int kBag1 = 1, kBag3 = 3;
constexpr int32_t kSword = 1010, kPlainSword = 1012, kUnrefinable = 1013, kAxe = 24002, kSpecialCap = 2011;
constexpr int32_t kRuby = 4003, kSapphire = 4004, kAgate = 4006;
constexpr int32_t kSoil = 14492, kSevenStar = 14493, kWingStone = 14499, kWeakStar = 14494;
constexpr int32_t kSoul3 = 14495, kSoul4 = 14496, kRefineGem = 14497, kFuseGem = 14498, kFuseStone = 25232;

// Requests name a container by its pack type, so expected positions pass the container number
// through here first.
int Code(int container) { return ContainerToPackType(container); }

// Fixture shared by the service tests. The modules are its members and are installed on the hub in
// SetUp, so a test can call a module directly or reach it through messages, widgets and text
// hooks.
class EquipServices : public featuretest::FeatureMsgTest {
protected:
    void SetUp() override {
        FeatureMsgTest::SetUp();
        platform::SetClock(&clock);
        // Time starts at 100000 ms, not at 0; the test that needs tick 0 has to wrap the clock
        // round to it.
        clock.AdvanceMs(100000);
        ClearItemPlacements();
        ClearSlotDropHandlersForTest();
        InstallModules({&repair, &furnace, &upgrade, &replenish, &pvp});
        // The first two arguments are the low and high halves of a 64-bit amount of copper, so
        // this is 1000000 copper.
        g_pItemMgr->SetMoney(1000000, 0, -1);
    }
    void TearDown() override {
        FeatureMsgTest::TearDown();
        ClearItemPlacements();
        // The platform holds a pointer to a clock that is a member of this fixture, so the pointer
        // has to go before the fixture is destroyed.
        platform::SetClock(nullptr);
    }
    static void ClearSlotDropHandlersForTest();
    CItem* Put(int container, int slot, int id, int count = 1) { return C(container).SetAt(slot, id, kItemBag, count); }
    // A flown-up equipment in the bag with a socket count and gems in its holes.
    CItem* Equip(int slot, int id, int sockets, std::vector<int> gems = {}, bool flownUp = true) {
        CItem* e = Put(kBag3, slot, id);
        uint8_t* a = e->MutableAttribs();
        bytes::StoreLe16(a + itemattr::kStateWord, flownUp ? itemattr::kStateFlownUp : 0);
        a[itemattr::kSocketCount] = static_cast<uint8_t>(sockets);
        // Socket entries are three bytes apart and the dialogs' holes begin at the fourth socket.
        // The gem of hole 0 is therefore written at offset 9 of the entries, and that of hole 1 at
        // offset 12.
        for (size_t h = 0; h < gems.size(); ++h)
            bytes::StoreLe16(a + itemattr::kSocketEntries + 3 * (3 + static_cast<int>(h)), static_cast<uint16_t>(gems[h]));
        // Full durability and a requirement of 10 are the starting point; tests that need a worn
        // piece or another requirement overwrite these words afterwards.
        bytes::StoreLe16(a + itemattr::kDurability, 100);
        bytes::StoreLe16(a + itemattr::kDurabilityMax, 100);
        bytes::StoreLe16(a + itemattr::kRequirements, 10);
        return e;
    }
    // The dialog's display of a bag item.
    CItem* Show(int container, int slot, int fromContainer, int fromSlot) {
        // The bag item must already be there, since its id is read without a check.
        const CItem* from = C(fromContainer).GetAt(fromSlot);
        CItem* shown = C(container).SetAt(slot, from->id, kItemDialog8, 1);
        // The link back to the bag place is what lets a request name the real container and slot,
        // and what makes a stack count as partly lent while it is displayed.
        shown->LinkSource(fromContainer, fromSlot);
        return shown;
    }
    // Marks the dialog as open by letting its query answer 1. Nothing is refreshed by this, so a
    // test calls the module's update itself when it needs one.
    void Open(int query) { events.queries[query] = 1; }
    // The operation number is unused here because ServiceBody has already put it in byte 0 of the
    // body.
    void Service(int /*op*/, const Body& b) { Send(30, b); }

    platform::ManualClock clock;
    EquipRepair repair;
    RefineFurnace furnace;
    EquipUpgrade upgrade;
    GemReplenish replenish;
    PvpRefineMgr pvp;
};

void EquipServices::ClearSlotDropHandlersForTest() {}

// A service result of 188 bytes with its operation in byte 0; tests add the fields that their
// operation reads.
Body ServiceBody(int op) { return Body(188).U8(0, op); }

// ---- gem replenish -------------------------------------------------------------------------------

TEST_F(EquipServices, HoleCountIsTheSocketsBeyondThreeCappedAtTheDialogsThreeSlots) {
    struct Case {
        int sockets, holes;
    } cases[] = {{2, 0}, {3, 0}, {5, 2}, {6, 3}, {127, 3}, {-1, 0}};
    // The count is one signed byte in the item's attributes. Five sockets give 5 - 3 = 2 holes,
    // 127 gives 124 capped to 3, and -1 is stored as 255 but must be read as -1 and give 0 holes.
    Open(replenish::kQuery);
    for (const Case& c : cases) {
        Equip(0, kSword, c.sockets);
        Show(20, 0, kBag3, 0);
        replenish.UpdateReplenishDlg(false);
        EXPECT_EQ(replenish.holeCount(), c.holes) << c.sockets;
        EXPECT_EQ(LastUi(118), "1,0,0,'玄铁剑',0," + std::to_string(c.holes)) << c.sockets;
    }
}

// The third field of event 118 carries the offer. With a ruby in hole 0 and a new sapphire on hole
// 1, the last hole is not inlaid and the field is 0; with the two swapped, hole 1 is inlaid and it
// is 1.
TEST_F(EquipServices, BeatAwayIsOfferedOnlyWhenTheLastHoleLookedAtIsInlaid) {
    Open(replenish::kQuery);
    struct Case {
        std::vector<int> gems;
        const char* shown;
    } cases[] = {{{kRuby, 0}, "1,1,0,'玄铁剑',0,2"}, {{0, kRuby}, "1,1,1,'玄铁剑',0,2"}};
    for (const Case& c : cases) {
        // Removes the gem shown by the case before, which would otherwise still stand on the hole
        // that is inlaid in this case.
        for (int i = 0; i < 3; ++i) C(21).RemoveAt(i);
        Equip(0, kSword, 5, c.gems);
        Show(20, 0, kBag3, 0);
        Put(kBag1, 5, kSapphire);
        // Index of the hole without a gem, where the sapphire is shown; 1 - empty is then the
        // inlaid one.
        const int empty = c.gems[0] == 0 ? 0 : 1;
        Show(21, empty, kBag1, 5);
        replenish.UpdateReplenishDlg(false);
        EXPECT_EQ(LastUi(118), c.shown);
        EXPECT_EQ(replenish.hole(1 - empty), replenish::kInlaid);
        EXPECT_EQ(replenish.hole(empty), replenish::kNewGem);
    }
}

// Gems are compared by kind and not by id: the agate has another id than the ruby on hole 0 and is
// refused all the same. The rule holds while the dialog is open, so the last check closes it and
// expects the same agate to pass.
TEST_F(EquipServices, AGemOfAKindAlreadyPlacedIsRefused) {
    Open(replenish::kQuery);
    Equip(0, kSword, 6);
    Show(20, 0, kBag3, 0);
    Put(kBag1, 0, kRuby);
    Put(kBag1, 1, kAgate);     // the ruby's kind
    Put(kBag1, 2, kSapphire);  // another kind
    Show(21, 0, kBag1, 0);
    replenish.UpdateReplenishDlg(false);
    EXPECT_FALSE(replenish.CanPlaceReplenishItem(*C(kBag1).GetAt(1), kBag1, 1));
    EXPECT_TRUE(replenish.CanPlaceReplenishItem(*C(kBag1).GetAt(2), kBag1, 2));
    // The ruby on its hole cannot go again; an equipment without the flown-up mark never.
    EXPECT_FALSE(replenish.CanPlaceReplenishItem(*C(kBag1).GetAt(0), kBag1, 0));
    Equip(4, kPlainSword, 6, {}, false);
    EXPECT_FALSE(replenish.CanPlaceReplenishItem(*C(kBag3).GetAt(4), kBag3, 4));
    // Closed, everything may move.
    events.queries[replenish::kQuery] = 0;
    EXPECT_TRUE(replenish.CanPlaceReplenishItem(*C(kBag1).GetAt(1), kBag1, 1));
}

// The request holds the equipment's position at byte 5, a count at byte 13 and 8-byte positions
// from byte 14. The list goes by hole and is not packed: the sapphire on hole 2 lands at 14 + 16,
// the count is 3, and the place of the inlaid hole 0 stays zero.
TEST_F(EquipServices, ReplenishSendsTheNewGemsAndIsReadyAgainAfterFiveSecondsOfFrames) {
    Open(replenish::kQuery);
    Equip(2, kSword, 6, {kRuby, 0, 0});
    Show(20, 0, kBag3, 2);
    Put(kBag1, 7, kSapphire, 4);
    Show(21, 2, kBag1, 7);
    replenish.UpdateReplenishDlg(false);
    replenish.ReplenishItem(true);
    const auto out = SentOf(30);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].U8(0), 11);
    EXPECT_EQ(out[0].Pos(5), (std::vector<int>{Code(kBag3), 2, kSword, 1}));
    EXPECT_EQ(out[0].U8(13), 3);
    EXPECT_EQ(out[0].Pos(14 + 16), (std::vector<int>{Code(kBag1), 7, kSapphire, 1}));
    EXPECT_EQ(out[0].Pos(14), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_FALSE(replenish.ready());
    replenish.ReplenishItem(true);  // refused while busy
    EXPECT_EQ(SentOf(30).size(), 1u);
    // Tick takes the time passed since the last frame, so 4999 and then 1 add up to the 5000 ms
    // after which the dialog is ready.
    replenish.Tick(4999);
    EXPECT_FALSE(replenish.ready());
    replenish.Tick(1);
    EXPECT_TRUE(replenish.ready());
}

TEST_F(EquipServices, BeatAwayResultFindsTheEmptiedHoleAndSurvivesHostileCounts) {
    Open(replenish::kQuery);
    Equip(0, kSword, 6, {kRuby, kSapphire, 0});
    Show(20, 0, kBag3, 0);
    replenish.UpdateReplenishDlg(false);
    replenish.BeatAwayItem(1);
    auto out = SentOf(30);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].U8(0), 12);
    // The request names the socket and not the hole: hole 1 is socket 3 + 1 = 4.
    EXPECT_EQ(out[0].I32(58), 4);
    EXPECT_FALSE(replenish.beatAwayAllowed());
    // Hole 1 (socket 4) emptied: its gem leaves the dialog and the effect plays.
    Service(7, ServiceBody(7).U8(19, 6).U16(21 + 3 * 3, kRuby).U16(21 + 3 * 4, 0));
    // Event 119 starts the effect, and beat-away stays blocked until the effect's end is reported
    // by the call below.
    EXPECT_EQ(LastUi(119), "1");
    EXPECT_EQ(C(21).GetAt(1), nullptr);
    replenish.EndPlayBeatAwayEffect();
    EXPECT_TRUE(replenish.beatAwayAllowed());
    // No inlaid hole emptied (and a hostile count): allowed again at once.
    replenish.UpdateReplenishDlg(false);
    // Hole 0 is asked for, but the result still lists a gem in sockets 3 and 4. With nothing
    // emptied there is no effect whose end could release the dialog, so the result itself has to
    // do it.
    replenish.BeatAwayItem(0);
    Service(7, ServiceBody(7).U8(19, 127).U16(21 + 9, kRuby).U16(21 + 12, kSapphire));
    EXPECT_TRUE(replenish.beatAwayAllowed());
    // A body cut before the sockets reads nothing as an emptied hole.
    replenish.BeatAwayItem(0);
    // Socket entries begin at byte 21, so a body of 22 bytes ends inside the first one. Taking the
    // missing bytes as zero would look like an emptied hole and leave the dialog waiting for an
    // effect.
    Send(30, ServiceBody(7).U8(19, 6).Resize(22).data(), 22);
    EXPECT_TRUE(replenish.beatAwayAllowed());
}

// The text names the first thing missing: with nothing placed it asks for the equipment, and once
// a piece without gems lies in the dialog it says that no gem was put on it.
TEST_F(EquipServices, ReplenishTooltipSaysWhatIsMissing) {
    Open(replenish::kQuery);
    std::string text;
    ASSERT_TRUE(hub.GetTypeText(142, 0, text));
    EXPECT_EQ(text, "请放置要炼化的装备");
    Equip(0, kSword, 5);
    Show(20, 0, kBag3, 0);
    replenish.UpdateReplenishDlg(false);
    hub.GetTypeText(142, 0, text);
    EXPECT_EQ(text, "你没有在装备上放置宝石");
}

// ---- refine furnace ------------------------------------------------------------------------------

TEST_F(EquipServices, RefineStateShowsTheSoilInRedWhenThereIsNone) {
    Open(refine::kQueryOpen);
    furnace.UpdateRefineEquipDlg(false);
    // The last text is the colour code /C20 followed by 1/0, one soil needed and none carried.
    // With two in the bag the code goes and the text reads 1/2.
    EXPECT_EQ(LastUi(110), "0,0,50000,'/C201/0'");
    Put(kBag1, 3, kSoil, 2);
    Equip(0, kSword, 5);
    Equip(1, kPlainSword, 5);
    Show(10, 0, kBag3, 0);
    Show(10, 1, kBag3, 1);
    furnace.UpdateRefineEquipDlg(false);
    EXPECT_EQ(LastUi(110), "1,1,50000,'1/2'");
    furnace.SendRefine();
    const auto out = SentOf(30);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].U8(0), 8);
    EXPECT_EQ(out[0].Pos(5), (std::vector<int>{Code(kBag3), 0, kSword, 1}));
    // The second sword and the soil are the two counted materials. They follow in 8-byte steps, at
    // bytes 14 and 22.
    EXPECT_EQ(out[0].U8(13), 2);
    EXPECT_EQ(out[0].Pos(14), (std::vector<int>{Code(kBag3), 1, kPlainSword, 1}));
    EXPECT_EQ(out[0].Pos(22), (std::vector<int>{Code(kBag1), 3, kSoil, 1}));
    EXPECT_EQ(out[0].I32(58), 0);  // the body is zeroed, not left over
}

// The sword in slot 0 sets the class that a second piece has to match. The cases change one thing
// at a time: another weapon type, another class, a missing flown-up mark and an item marked in its
// table.
TEST_F(EquipServices, RefinePlacementRules) {
    Open(refine::kQueryOpen);
    Equip(0, kSword, 5);
    Show(10, 0, kBag3, 0);
    struct Case {
        int32_t id;
        bool flownUp;
        bool allowed;
    } cases[] = {{kAxe, true, true},            // two-handed counts as a weapon
                 {kSpecialCap, true, false},    // another class
                 {kPlainSword, false, false},   // not flown up
                 {kUnrefinable, true, false}};  // marked not refinable
    int slot = 1;
    for (const Case& c : cases) {
        CItem* item = Equip(slot, c.id, 5, {}, c.flownUp);
        // Every candidate gets a requirement of 1 against the 10 of the sword in the dialog, and
        // the axe is accepted in spite of it.
        bytes::StoreLe16(item->MutableAttribs() + itemattr::kRequirements, 1);
        EXPECT_EQ(furnace.CanPlaceRefineItem(*item, kBag3, slot), c.allowed) << c.id;
        ++slot;
    }
    EXPECT_FALSE(furnace.CanPlaceRefineItem(*C(kBag3).GetAt(0), kBag3, 0));  // already in the dialog
}

TEST_F(EquipServices, RefineResultShowsAtMostThreeLabelledLinesOnTheHeldClock) {
    // Five entries announced, two without a label: three labelled lines at most.
    Body b = ServiceBody(4).U8(4, 1).U16(7, kSword).U8(9, 5);
    // Types 200 and 199 have no label. The first labelled entry is the second one, type 47 with
    // value 10 + 1, which is why the first line must end in ": +11".
    const int types[] = {200, 47, 34, 199, 36};
    for (int i = 0; i < 5; ++i) b.U8(10 + 3 * i, types[i]).U16(11 + 3 * i, 10 + i);
    Service(4, b);
    EXPECT_EQ(LastUi(109), "0");  // the service closed first
    ASSERT_GE(furnace.lines().size(), 1u);
    EXPECT_LE(furnace.lines().size(), 3u);
    EXPECT_EQ(furnace.lines()[0].find(": +11"), furnace.lines()[0].size() - 5);
    // The second field of event 111 is 0 when the animation starts and 1 when it has ended.
    EXPECT_EQ(LastUi(111), "'玄铁剑',0");
    // Labels only: an all-unlabelled result is a failure box and no animation.
    events.uiEvents.clear();
    Service(4, ServiceBody(4).U8(4, 1).U16(7, kSword).U8(9, 2).U8(10, 200).U8(13, 199));
    EXPECT_TRUE(furnace.lines().empty());
    ASSERT_FALSE(events.boxes.empty());
    EXPECT_EQ(events.boxes.back(), "0||炼化失败!");
    EXPECT_EQ(Ui(111).size(), 0u);
}

// The record is a count byte followed by three entries of a type byte and a 16-bit value. The
// steps sit on both sides of the expected changes: the animation is still pending at 8499 ms and
// has ended at 8501.
TEST_F(EquipServices, FurnaceLinesAppearOneByOneAndTheEndEventFollowsTheLast) {
    const uint8_t record[] = {3, 47, 5, 0, 34, 6, 0, 36, 7, 0};
    furnace.OnRefineResult(kSword, record, sizeof record);
    ASSERT_EQ(furnace.lines().size(), 3u);
    Open(refine::kQueryResult);
    struct Step {
        uint32_t t;
        int shownLine;
        bool ended;
    } steps[] = {{1000, -1, false}, {2001, 0, false}, {3500, 0, false}, {4501, 1, false},
                 {7001, 2, false},  {8499, 2, false}, {8501, 2, true}};
    uint32_t at = 0;
    for (const Step& s : steps) {
        // The table holds times since the result and the clock takes differences, so the step from
        // 1000 to 2001 advances it by 1001.
        clock.AdvanceMs(s.t - at);
        at = s.t;
        // The three widgets of the panel are drawn at every step, as a frame would do, before the
        // shown line and the pending flag are read.
        for (int kind : {26, 27, 28}) hub.DrawFeatureWidget(kind, Rect{100, 100, 200, 120}, 0);
        EXPECT_EQ(furnace.shownLine(), s.shownLine) << s.t;
        EXPECT_EQ(!furnace.pending(), s.ended) << s.t;
    }
    EXPECT_EQ(LastUi(111), "'玄铁剑',1");
}

// ---- repair --------------------------------------------------------------------------------------

Body RepairList(int kind, int count, std::vector<std::vector<int>> entries) {
    // Builds the shop's price list: shop id, list kind, count, then entries 81 bytes apart from
    // byte 6. An entry holds the container code, the slot, the item id, a 1 and the cost at its
    // byte 10. The count is passed apart from the entries so that a test can announce more than it
    // supplies.
    Body b(repair::kListBody);
    b.I32(0, 77).U8(4, kind).U8(5, count);
    for (size_t i = 0; i < entries.size(); ++i) {
        const int e = 6 + 81 * static_cast<int>(i);
        b.U8(e, entries[i][0]).U8(e + 1, entries[i][1]).I32(e + 2, entries[i][2]).I32(e + 6, 1).I32(e + 10, entries[i][3]);
    }
    return b;
}

// A silver is 1000 copper and a gold 1000 silver. A unit whose amount is zero is left out, also in
// the middle: 1000001 has a gold and a copper part but no silver, and a cost of 0 gives an empty
// text.
TEST_F(EquipServices, RepairCostTexts) {
    EXPECT_EQ(FormatRepairCost(1234567), "1金币234银币567铜币");
    EXPECT_EQ(FormatRepairCost(5000), "5银币");
    EXPECT_EQ(FormatRepairCost(1000001), "1金币1铜币");
    EXPECT_EQ(FormatRepairCost(0), "");
}

// One shop message of kind 2 is answered by two requests to the same NPC, first for list 4 and
// then for list 5.
TEST_F(EquipServices, AShopOfKindTwoAsksForBothListsWithItsNpc) {
    Send(25, Body(10376).I32(0, 4242).U8(4, 2).U8(5, 0));
    const auto out = SentOf(25);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].I32(0), 4242);
    EXPECT_EQ(out[0].U8(4), 4);
    EXPECT_EQ(out[1].I32(0), 4242);
    EXPECT_EQ(out[1].U8(4), 5);
    EXPECT_EQ(out[1].U8(5), 0);
}

TEST_F(EquipServices, RepairPickShowsTheCostOrWhyNot) {
    data_->npcInteract() = {3, 4242, 0};
    // Container codes in repair lists are the pack type plus 64, and the repair request sends the
    // same code back.
    const int code = Code(kBag3) + 64;
    Equip(2, kSword, 5);
    // Worn to 40 of 100, so this piece can be repaired; the other one stays full to reach the
    // refusal.
    bytes::StoreLe16(C(kBag3).GetAt(2)->MutableAttribs() + itemattr::kDurability, 40);
    Equip(3, kPlainSword, 5);  // full durability, priced all the same
    Send(25, RepairList(4, 2, {{code, 2, kSword, 1234567}, {code, 3, kPlainSword, 99}}));
    g_pItemMgr->SetMoney(2000000, 0, -1);
    repair.RepairItem(0);
    EXPECT_TRUE(events.HasEvent(1239, 0, 0));
    EXPECT_TRUE(repair.RepairPick());
    struct Case {
        int container, slot;
        std::string line;
        std::string ui;
    } cases[] = {{kBag3, 2, "", "0,1010,1234567,'修理物品'"},
                 {kBag3, 3, "此物品不需要修理", ""},
                 {kBag1, 0, "此物品不能修理", ""}};
    // A pick can end in a prompt or in a line that says why not. Both records are emptied for each
    // case, so an empty string in the table means that this kind of answer must not appear.
    for (const Case& c : cases) {
        events.lines.clear();
        events.uiEvents.clear();
        if (repair.PickRepairItem(c.container, c.slot)) repair.ShowRepairPrompt();
        EXPECT_EQ(LastLine(), c.line);
        EXPECT_EQ(Ui(91).empty() ? "" : Ui(91).back(), c.ui);
    }
    // Not enough money: the full cost in the line, nothing asked.
    g_pItemMgr->SetMoney(1000, 0, -1);
    // With 1000 copper against a cost of 1234567 the pick itself goes through and the prompt is
    // where the money is checked.
    repair.PickRepairItem(kBag3, 2);
    repair.ShowRepairPrompt();
    EXPECT_EQ(LastLine(), "金钱不够，不能修理，需要修理费1金币234银币567铜币");
    // The picked item sends its own entry with quantity 1.
    g_pItemMgr->SetMoney(9000000, 0, -1);
    repair.SendRepair();
    auto out = SentOf(25);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().I32(0), 77);  // the shop the lists came from
    EXPECT_EQ(out.back().U8(4), 6);
    EXPECT_EQ(out.back().U8(5), 1);
    EXPECT_EQ(out.back().Pos(6), (std::vector<int>{code, 2, kSword, 1}));
    // A stale pick (its entry is gone) sends nothing, never another item.
    Send(25, RepairList(4, 1, {{code, 3, kPlainSword, 99}}));
    // Requests of the earlier steps are still recorded, so the check compares counts and not an
    // empty list.
    const size_t before = SentOf(25).size();
    repair.SendRepair();
    EXPECT_EQ(SentOf(25).size(), before);
    EXPECT_EQ(LastLine(), "此物品不需要修理");
    // A right press ends the pick.
    EXPECT_TRUE(hub.OnRightPress());
    EXPECT_FALSE(repair.RepairPick());
}

// The shop's NPC leaving view ends the repair pick its repair service
// started, as the shop's own buttons end it.
TEST_F(EquipServices, TheShopsNpcLeavingEndsTheRepairPick) {
    // State 3 together with the NPC's id marks the shop as open; the pick started below belongs to
    // it.
    data_->npcInteract() = {3, 4242, 0};
    const int code = Code(kBag3) + 64;
    Equip(2, kSword, 5);
    Send(25, RepairList(4, 1, {{code, 2, kSword, 99}}));
    repair.RepairItem(0);
    ASSERT_TRUE(repair.RepairPick());
    // A copy, because the message below resets the live record and the id is needed to build that
    // message.
    const NpcInteract shop = data_->npcInteract();
    ASSERT_EQ(shop.state, 3);
    Send(7, Body(16).I32(0, shop.npcId));
    EXPECT_FALSE(repair.RepairPick());
    EXPECT_EQ(data_->npcInteract().state, 0);
}

TEST_F(EquipServices, RepairAllSumsTheSecondListAndEmptiesItAfterSending) {
    data_->npcInteract() = {3, 4242, 0};
    const int code = Code(5) + 64;
    repair.RepairItem(2);
    auto out = SentOf(25);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].U8(4), 5);
    // Asking for everything has to wait for a fresh list, and pending marks that wait. The list's
    // arrival fires event 1340 and clears it.
    EXPECT_EQ(repair.pending(), 1);
    Send(25, RepairList(5, 3, {{code, 0, kSword, 2000000000}, {code, 1, kPlainSword, 2000000000}, {code, 2, kAxe, 7}}));
    EXPECT_TRUE(events.HasEvent(1340, 0, 0));
    EXPECT_EQ(repair.pending(), 0);
    // Two costs of 2000000000 and one of 7 pass what a signed 32-bit number can hold. The money
    // set below, 4294967296 copper, just covers them.
    EXPECT_EQ(repair.GetRepairCost(0, 0), 4000000007LL);  // summed in 64 bits
    g_pItemMgr->SetMoney(0, 1, -1);                        // 2^32 copper
    repair.ShowRepairPrompt();
    EXPECT_EQ(LastUi(91), "2,0,4000000007,'修理物品'");
    repair.SendRepair();
    out = SentOf(25);
    EXPECT_EQ(out.back().U8(4), 7);
    EXPECT_EQ(out.back().U8(5), 3);
    // Positions in a repair request are 10 bytes apart from byte 6, unlike the 8-byte steps of the
    // service requests, so the third begins at byte 26.
    EXPECT_EQ(out.back().Pos(6 + 20), (std::vector<int>{code, 2, kAxe, 1}));
    // Sending used the list up. A second send still goes out but counts 0 items, which keeps the
    // same repair from being asked for twice.
    repair.SendRepair();  // no new list: nothing to repair
    EXPECT_EQ(SentOf(25).back().U8(5), 0);
    events.lines.clear();
    repair.ShowRepairPrompt();
    EXPECT_EQ(LastLine(), "没有需要修理的物品");
}

TEST_F(EquipServices, HostileRepairListsKeepOnlyTheEntriesTheyHold) {
    // A count is a signed byte; a body too short for its kind byte is no list at all.
    struct Case {
        int count, length;
        size_t kept;
    } cases[] = {{-1, 10376, 0}, {127, 10376, 127}, {200, 10376, 0}, {127, 6 + 81 * 3 + 40, 3}, {5, 3, 3}};
    for (const Case& c : cases) {
        Body b = RepairList(4, c.count, {});
        // The byte 200 reads as -56 and keeps nothing. A body of 6 + 81 * 3 + 40 bytes holds three
        // whole entries and part of a fourth, so three stay. The last case ends before the kind
        // byte at 4 and must leave those three untouched, which makes the order of the cases
        // matter.
        Send(25, b.data(), std::min(c.length, b.size()));
        EXPECT_EQ(repair.list(0).size(), c.kept) << c.count;
    }
}

// ---- upgrade -------------------------------------------------------------------------------------

TEST_F(EquipServices, UpgradeRateIsTheStonesSumUnlessTheSocketsAreFull) {
    // The sums show that a seven-star stone adds 25 and the weak one 10: 25 + 25 + 10 = 60. The
    // same stones on a piece with six sockets give 0, since no socket can be added there.
    Open(upgrade::kQuery);
    struct Case {
        int sockets;
        std::vector<int32_t> stones;
        const char* rate;
    } cases[] = {{5, {kSevenStar, kSevenStar, kWeakStar}, "   60.00%"},
                 {6, {kSevenStar, kSevenStar, kWeakStar}, "    0.00%"},
                 {3, {kWeakStar, 0, 0}, "   10.00%"}};
    for (const Case& c : cases) {
        // Empties the three stone slots, because the last case fills one of them and would
        // otherwise count the stones of the case before.
        for (int i = 0; i < 3; ++i) C(17).RemoveAt(i);
        Equip(0, kSword, c.sockets);
        Show(11, 0, kBag3, 0);
        for (size_t i = 0; i < c.stones.size(); ++i)
            if (c.stones[i]) {
                Put(kBag1, static_cast<int>(10 + i), c.stones[i], 5);
                Show(17, static_cast<int>(i), kBag1, static_cast<int>(10 + i));
            }
        upgrade.RefreshEquipUpgradeDlg(false);
        const std::string last = LastUi(113);
        // The rate is padded on the left to nine characters, so the spaces inside the quotes are
        // part of what is compared.
        EXPECT_NE(last.find(std::string("'") + c.rate + "'"), std::string::npos) << last;
    }
    // The preview is the description's result, a display item asked about by request 60.
    ASSERT_NE(C(11).GetAt(1), nullptr);
    // Sword 1010 upgrades into 1011. The dialog puts that result in slot 1 itself and asks the
    // server for its details by id.
    EXPECT_EQ(C(11).GetAt(1)->id, 1011);
    EXPECT_EQ(C(11).GetAt(1)->kind, kItemDialog8);
    ASSERT_FALSE(SentOf(60).empty());
    EXPECT_EQ(SentOf(60).back().I32(0), 1011);
}

// Each display linked to the stack uses up one of its stones. With a stack of two the check passes
// with none and with one shown, and fails once both are lent.
TEST_F(EquipServices, AStackOfTwoStonesFillsTwoSlotsNotThree) {
    Open(upgrade::kQuery);
    Equip(0, kSword, 5);
    Show(11, 0, kBag3, 0);
    CItem* stones = Put(kBag1, 4, kSevenStar, 2);
    EXPECT_TRUE(upgrade.CheckUpgradeMaterial(*stones, kBag1, 4, false, true));
    Show(17, 0, kBag1, 4);
    EXPECT_TRUE(upgrade.CheckUpgradeMaterial(*stones, kBag1, 4, false, true));
    Show(17, 1, kBag1, 4);
    EXPECT_FALSE(upgrade.CheckUpgradeMaterial(*stones, kBag1, 4, false, true));
    // The special cap takes only its own stones.
    Equip(1, kSpecialCap, 5);
    // Replaces the sword in the dialog, and from here on the cap decides which stones fit; the
    // seven-star stone that passed above is now refused.
    Show(11, 0, kBag3, 1);
    CItem* wing = Put(kBag1, 5, kWingStone, 3);
    EXPECT_TRUE(upgrade.CheckUpgradeMaterial(*wing, kBag1, 5, false, true));
    EXPECT_FALSE(upgrade.CheckUpgradeMaterial(*Put(kBag1, 6, kSevenStar, 3), kBag1, 6, false, true));
    std::string text;
    hub.GetTypeText(17, 0, text);
    EXPECT_EQ(text, "此位置放置神翼璇玑石");
}

// The first request is sent at tick 0 on purpose: if a stored time of 0 meant that nothing was
// sent yet, the second click would get through.
TEST_F(EquipServices, UpgradeRequestsAreAtMostOnePerTenSecondsEvenFromTickZero) {
    Open(upgrade::kQuery);
    Equip(0, kSword, 5);
    Show(11, 0, kBag3, 0);
    for (int i = 0; i < 3; ++i) {
        Put(kBag1, 10 + i, kSevenStar, 1);
        Show(17, i, kBag1, 10 + i);
    }
    clock.AdvanceMs(static_cast<uint32_t>(-static_cast<int64_t>(platform::NowMs())));  // the tick wraps to 0
    ASSERT_EQ(platform::NowMs(), 0u);
    upgrade.EvolveEquiptment();
    ASSERT_EQ(SentOf(30).size(), 1u);
    const Sent s = SentOf(30)[0];
    EXPECT_EQ(s.U8(0), 10);
    EXPECT_EQ(s.U8(13), 3);
    EXPECT_EQ(s.Pos(14 + 16), (std::vector<int>{Code(kBag1), 12, kSevenStar, 1}));
    // Exactly 10000 ms later is still too early, and 10001 is enough. The refused click in between
    // does not start the wait again, or the last one would fail as well.
    clock.AdvanceMs(10000);
    upgrade.EvolveEquiptment();
    EXPECT_EQ(LastLine(), "操作太频繁，请稍候重试！");
    EXPECT_EQ(SentOf(30).size(), 1u);
    clock.AdvanceMs(1);
    upgrade.EvolveEquiptment();
    EXPECT_EQ(SentOf(30).size(), 2u);
}

TEST_F(EquipServices, ItemInfoFillsThePreviewAndKeepsTheEquipmentsSockets) {
    Open(upgrade::kQuery);
    Equip(0, kSword, 5, {kRuby, kSapphire});
    Show(11, 0, kBag3, 0);
    upgrade.RefreshEquipUpgradeDlg(false);
    Body info(184);
    // The answer carries the item id and then the attributes from byte 4. It says two sockets,
    // while the equipment in the dialog has five and carries gems.
    info.I32(0, 1011).U8(4 + itemattr::kSocketCount, 2).U16(4 + itemattr::kDurabilityMax, 321);
    Send(60, info);
    const CItem* preview = C(11).GetAt(1);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(RecU16(preview->Attribs(), itemattr::kDurabilityMax), 321);
    // Durability comes from the server's answer, but the socket count and the gems are carried
    // over from the equipment being upgraded: 5 and not 2, with the ruby in the fourth socket at
    // offset 9.
    EXPECT_EQ(static_cast<int8_t>(preview->Attribs()[itemattr::kSocketCount]), 5);
    EXPECT_EQ(RecI16(preview->Attribs(), itemattr::kSocketEntries + 9), kRuby);
    // Another id, or a short body, changes nothing.
    Send(60, Body(184).I32(0, 999).U16(4 + itemattr::kDurabilityMax, 1));
    // Three bytes cannot even hold the item id, so nothing may be applied to the preview.
    Send(60, Body(3));
    EXPECT_EQ(RecU16(C(11).GetAt(1)->Attribs(), itemattr::kDurabilityMax), 321);
}

// ---- named-item souls ----------------------------------------------------------------------------

TEST_F(EquipServices, SynergyAndStarGradeOverLevelAndSynergy) {
    // The cases fit two sums. The effective level is the level less what the synergy lacks of 4:
    // level 4 with synergy 3 gives 3, and level 2 with synergy 0 gives -2. The star grade adds the
    // same gap instead, so those two give 5 and 6.
    struct Case {
        int level, synergy, effective, star;
    } cases[] = {{3, 4, 3, 3}, {3, 1, 0, 6}, {1, 4, 1, 1}, {6, 4, 6, 6}, {4, 3, 3, 5}, {2, 0, -2, 6}};
    for (const Case& c : cases) {
        EXPECT_EQ(PvpRefineMgr::EffectiveLevel(c.level, c.synergy), c.effective);
        EXPECT_EQ(PvpRefineMgr::StarGrade(c.level, c.synergy), c.star);
    }
    // Category 34 lists class 4 as perfect, 2 excellent, 8 and 9 normal, 6 secondary.
    struct Sy {
        int cls, s;
    } synergies[] = {{4, 4}, {13, 4}, {2, 3}, {8, 2}, {9, 2}, {6, 1}, {1, 0}};
    // A class that the category does not list, like 1 here, has synergy 0, and so has a category
    // that does not exist.
    for (const Sy& s : synergies) EXPECT_EQ(pvp.Synergy(34, s.cls), s.s) << s.cls;
    EXPECT_EQ(pvp.Synergy(999, 4), 0);
    // A level without a fuse record, such as 7, needs 0 stones, so a 0 does not mean that the fuse
    // is free.
    EXPECT_EQ(FuseStonesFor(5), 8);
    EXPECT_EQ(FuseStonesFor(7), 0);
}

TEST_F(EquipServices, RefineDialogTakesEquipmentThenASoulAndLendsTheirPlaces) {
    Open(pvprefine::kDialogTable[pvprefine::kRefine].query);
    Equip(0, kAxe, 5);
    Put(kBag1, 2, kSoul3, 3);
    EXPECT_TRUE(pvp.IsItemEligible(*C(kBag3).GetAt(0)));
    // A true return says that the drop was dealt with, not that the item was placed. The soul is
    // refused here because slot 0 is still empty, and the line is how the test can tell.
    EXPECT_TRUE(pvp.HandleItemDrop(*C(kBag1).GetAt(2), kBag1, 2, 36, 1));
    EXPECT_EQ(LastLine(), "请先放置需炼器的装备！");
    EXPECT_TRUE(pvp.HandleItemDrop(*C(kBag3).GetAt(0), kBag3, 0, 36, 0));
    EXPECT_TRUE(pvp.HandleItemDrop(*C(kBag1).GetAt(2), kBag1, 2, 36, 1));
    ASSERT_NE(C(36).GetAt(1), nullptr);
    // One of the three souls is lent to the dialog; the other two stay in the stack but cannot be
    // moved in while slot 1 is taken.
    EXPECT_EQ(pvp.CountPlacedInSoulDialog(kBag1, 2), 1);
    EXPECT_EQ(GetMovableCount(kBag1, 2), 0);  // a soul is ineligible with slot 1 taken
    EXPECT_TRUE(pvp.IsPRMaterialFit());       // the axe counts as a weapon: perfect
    EXPECT_EQ(LastUi(202), "1,'开山斧 双手武器 完美协同','生命之魂 提高生命最大值110-200','生命之魂之开山斧','20000铜',1");
    // Taking the equipment back empties the soul slot too; nothing stays lent.
    EXPECT_TRUE(pvp.HandleItemDrop(*C(36).GetAt(0), 36, 0, kBag3, 5));
    EXPECT_EQ(C(36).GetAt(1), nullptr);
    EXPECT_EQ(pvp.CountPlacedInSoulDialog(kBag1, 2), 0);
}

// A soul shown in a dialog counts as lent from its bag place. A count that stayed behind would
// keep the stack from being used, so removal, closing and a result are each tried in every dialog.
TEST_F(EquipServices, LentCountsReturnToZeroInEveryDialog) {
    for (int d = 0; d < pvprefine::kDialogs; ++d) {
        events.queries.clear();
        const auto& dialog = pvprefine::kDialogTable[d];
        Open(dialog.query);
        Put(kBag1, 20, kSoul3, 3);
        // The fuse dialog is first tried through its slot 0, while the others take their soul in
        // slot 1.
        Show(dialog.container, d == pvprefine::kFuse ? 0 : 1, kBag1, 20);
        EXPECT_EQ(pvp.CountPlacedInSoulDialog(kBag1, 20), 1) << d;
        // Removed.
        C(dialog.container).RemoveAt(d == pvprefine::kFuse ? 0 : 1);
        // Taking the display item out is enough to bring the count back to zero; the module is not
        // told about it.
        EXPECT_EQ(pvp.CountPlacedInSoulDialog(kBag1, 20), 0) << d;
        // Closed.
        Show(dialog.container, 1, kBag1, 20);
        // Closing has to give back what the dialog still holds, so the soul is put in again first
        // and left there.
        pvp.CloseSoulService();
        EXPECT_EQ(pvp.CountPlacedInSoulDialog(kBag1, 20), 0) << d;
        // A result.
        Show(dialog.container, 1, kBag1, 20);
        Service(dialog.result, ServiceBody(dialog.result).U8(5, 1).U16(7, kSword).I32(88, kSoul3));
        EXPECT_EQ(pvp.CountPlacedInSoulDialog(kBag1, 20), 0) << d;
    }
}

TEST_F(EquipServices, FuseMergesOnePlaceAndKeepsTwoBagsApart) {
    Open(pvprefine::kDialogTable[pvprefine::kFuse].query);
    pvp.Open(pvprefine::kFuse);
    Put(kBag1, 3, kSoul4, 2);
    Put(kBag1, 9, kFuseStone, 20);
    C(2).SetAt(3, kSoul4, kItemBag, 1);
    Show(38, 0, kBag1, 3);
    Show(38, 1, kBag1, 3);
    // Same slot number and same soul as the two above but another container. Merging by slot alone
    // would turn these into one position of three.
    Show(38, 2, 2, 3);  // the other bag's slot 3
    pvp.Refresh();
    EXPECT_EQ(pvp.stonesNeeded(), 8);
    pvp.SendFuse();
    const auto out = SentOf(30);
    ASSERT_FALSE(out.empty());
    const Sent s = out.back();
    EXPECT_EQ(s.U8(0), 15);
    // Three positions for three souls and a stack of stones: the two souls from one place become a
    // single position with count 2, the soul of the other bag is the second, and the stones are
    // the third.
    EXPECT_EQ(s.U8(13), 3);
    EXPECT_EQ(s.Pos(14), (std::vector<int>{Code(kBag1), 3, kSoul4, 2}));
    EXPECT_EQ(s.Pos(22), (std::vector<int>{Code(2), 3, kSoul4, 1}));
    // The stones were not placed by the test. The module finds them in the bag and sends the 8
    // needed out of the 20 in the stack.
    EXPECT_EQ(s.Pos(30), (std::vector<int>{Code(kBag1), 9, kFuseStone, 8}));
    // Fusing has no main equipment, so the position at byte 5 stays zero.
    EXPECT_EQ(s.Pos(5), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(EquipServices, FuseWithTooFewStonesSaysSoAndSendsNothing) {
    Open(pvprefine::kDialogTable[pvprefine::kFuse].query);
    pvp.Open(pvprefine::kFuse);
    Put(kBag1, 3, kSoul4, 2);
    Put(kBag1, 9, kFuseStone, 5);
    Show(38, 0, kBag1, 3);
    Show(38, 1, kBag1, 3);
    Put(kBag1, 11, kFuseGem, 1);
    Show(38, 4, kBag1, 11);
    pvp.Refresh();
    // The shown 65% already includes the gem's 20, which leaves 45 for two souls. The last field
    // is 0 because the fuse cannot go ahead with 5 of 8 stones.
    EXPECT_EQ(LastUi(204), "1,'生命之魄×2 -> 生命之灵','共需要8个/目前你只有5个','融合宝石 加成功率20%',"
                           "'65%  耗费金钱：80000铜',0");
    // The stone cell shows the five carried against the eight needed.
    EXPECT_EQ(C(38).GetAt(3)->count, 5);
    // The same cell carries two numbers: its count is what the player has and its word is what the
    // fuse needs.
    EXPECT_EQ(C(38).GetAt(3)->word, 8);
    EXPECT_FALSE(pvp.HasFuseStones());
    pvp.SendFuse();
    EXPECT_TRUE(SentOf(30).empty());
    // The next click within ten seconds is refused although nothing was sent.
    pvp.SendFuse();
    EXPECT_EQ(LastLine(), "操作太频繁，请稍候重试！");
}

// Three souls start at 60 %; each of the three crafting skills whose points
// (its proficiency, not its level) reach the cap of its record adds 3, the
// fuse gem its 20.
TEST_F(EquipServices, FuseRateCountsTheCraftingSkillsAtTheirPointsCap) {
    // The cap is 1000 points. With 999 in one skill two bonuses are left, 60 + 6 + 20 = 86. The
    // last case has 1001 in one skill and expects 80, so points beyond the cap earn nothing.
    struct Case {
        int points[3];
        int8_t level;
        const char* rate;
    } cases[] = {
        {{1000, 1000, 1000}, 1, "89%"},  // 60 + 9 + 20
        {{1000, 999, 1000}, 1, "86%"},
        {{1000, 1000, 1000}, 3, "89%"},  // the level's own record keeps the cap
        {{0, 0, 0}, 3, "80%"},           // a high level is not the points
        {{1001, 0, 0}, 1, "80%"},
    };
    Put(kBag1, 3, kSoul4, 3);
    Put(kBag1, 9, kFuseStone, 20);
    Put(kBag1, 11, kFuseGem, 1);
    for (const Case& c : cases) {
        const int ids[3] = {11002, 11003, 11004};
        for (int i = 0; i < 3; ++i) {
            SkillEntry e;
            e.id = static_cast<uint16_t>(ids[i]);
            e.level = c.level;
            e.extraValue = static_cast<int16_t>(c.points[i]);
            g_pSkillMgr->ApplySkillEntry(e, false);
            // Checks that the entry really arrived; otherwise a skill that was never added would
            // look like one without enough points.
            ASSERT_NE(g_pSkillMgr->FindSkill(ids[i]), nullptr) << ids[i];
        }
        Open(pvprefine::kDialogTable[pvprefine::kFuse].query);
        pvp.Open(pvprefine::kFuse);
        for (int slot = 0; slot < 3; ++slot) Show(38, slot, kBag1, 3);
        Show(38, 4, kBag1, 11);
        pvp.Refresh();
        EXPECT_NE(LastUi(204).find(std::string("'") + c.rate + "  耗费金钱："), std::string::npos)
            << c.points[0] << "," << c.points[1] << "," << c.points[2] << " level " << int{c.level} << ": " << LastUi(204);
        // Closes the dialogs so that the next case starts without the souls and the gem shown
        // here.
        pvp.CloseSoulDialogs();
    }
}

// Which result value means success depends on the operation: 1 for 9 and 11, but 0 for 10. A value
// that is not a success, like 7, says nothing, yet the three dialogs must still be closed.
TEST_F(EquipServices, SoulResultsAnnounceAndCloseEveryDialog) {
    struct Case {
        int sub, result;
        std::string line;
    } cases[] = {{9, 1, "恭喜，您获得了 生命之魂之玄铁剑！"},
                 {10, 0, "恭喜，您获得了 玄铁剑 名器之魂！"},
                 {11, 1, "恭喜，您的生命之魂之玄铁剑上的名器之魂的属性已提升！"},
                 {9, 7, ""}};
    for (const Case& c : cases) {
        events.lines.clear();
        // Cleared so that the closing events and the line are known to come from this result.
        events.uiEvents.clear();
        Service(c.sub, ServiceBody(c.sub).U8(5, c.result).U16(7, kSword).I32(88, kSoul3));
        EXPECT_EQ(LastLine(), c.line);
        for (int ui : {202, 203, 204}) EXPECT_EQ(LastUi(ui), "0,'','','','',0");
        // After a result the module sends operation 6, also when the result was not a success.
        EXPECT_EQ(SentOf(30).back().U8(0), 6);
    }
}

TEST_F(EquipServices, SoulTooltipTexts) {
    CItem* sword = Equip(0, kSword, 5);
    sword->MutableAttribs()[itemattr::kNamedSoulId] = 0;
    bytes::StoreLe32(sword->MutableAttribs() + itemattr::kNamedSoulId, kSoul3);
    // A soul on an equipment is two 32-bit attributes, its item id and its rolled value. The id
    // gives the name and the effect text, the value the number 200 at its end.
    bytes::StoreLe32(sword->MutableAttribs() + itemattr::kNamedSoulValue, 200);
    std::string name;
    EXPECT_TRUE(hub.FormatSoulItemName(*sword, name));
    EXPECT_EQ(name, "生命之魂之玄铁剑");
    // The piece's link and its tooltip go by that one name.
    UiItemLinkRecord link;
    // The tag names container 3 and slot 0, where the sword was put.
    std::strcpy(link.tagText, "/[3,0]");
    HookItemLinkText(link);
    EXPECT_STREQ(link.displayText, "[生命之魂之玄铁剑]");
    char nameLine[256] = "";
    DescribeRequest described;
    described.name = nameLine;
    described.nameSize = sizeof nameLine;
    described.container = kBag3;
    ASSERT_NE(DescribeSlotThing(described), nullptr);
    EXPECT_NE(std::string(nameLine).find("生命之魂之玄铁剑"), std::string::npos) << nameLine;
    std::string attrib;
    hub.BuildSoulAttribText(*sword, attrib);
    EXPECT_EQ(attrib, std::string("\n\n/C01名器之魂属性:\n  提高生命最大值200\n") + StarText(3));
    // The colour code is for soul items; an equipment that carries a soul gets none.
    EXPECT_STREQ(hub.GetSoulColorCode(*C(kBag3).GetAt(0)), nullptr);
    CItem* soul = Put(kBag1, 0, kSoul3);
    EXPECT_STREQ(hub.GetSoulColorCode(*soul), "/C15");
    std::string lines;
    hub.BuildSoulItemTooltip(*soul, lines);
    // Compares the first 30 bytes and not characters. The rest of the text depends on more of the
    // table and is searched for a part instead.
    EXPECT_EQ(lines.substr(0, 30), std::string("\n\n/C23提高生命最大值110-200\n/C19").substr(0, 30));
    EXPECT_NE(lines.find("完美材质协同：\n  武器\n"), std::string::npos);
    // A material equipment at full durability shows its grade.
    CItem* material = Equip(1, kPlainSword, 4);
    material->MutableAttribs()[itemattr::kPlusLevel] = 3;
    hub.BuildSoulAttribText(*material, attrib);
    // Reads as the colour code /C23 followed by a grade of 2 stars, not as a number 232.
    EXPECT_EQ(attrib, "\n\n/C232星祭炼材料");
}

// Souls of each level in a soul table of the case's own: levels 0, 3 and
// 6 as the first, a middle and the last colour, and a level past the table.
class SoulColours : public EquipServices {
protected:
    void PrepareGameFolder(const std::filesystem::path& dir) override {
        // Replaces the soul table in this test's game folder, so the levels are known here and do
        // not hang on the demo data.
        ReplaceDemoTable(dir, "ov_soulitem",
                         "id\tcategory\tlevel\tfee\tfusable\n"
                         "14495\t34\t0\t100\t0\n14496\t34\t3\t100\t1\n14499\t34\t7\t100\t0\n14500\t34\t6\t100\t1\n");
    }
};

// The hover tooltip's name line of a soul item in the bag starts with the
// colour of its level; any other consumable or collectible has none.
TEST_F(SoulColours, TheTooltipNamesASoulInTheColourOfItsLevel) {
    // Gives the script host the game functions; the loop below reads the name through a script
    // call, as the hover window does.
    RegisterGameApiTable(*data_->scriptHost());
    struct Case {
        int32_t id;
        const char* name;
    } const cases[] = {
        {14495, "/C12生命之魂"}, {14496, "/C15生命之魄"}, {14500, "/C28生命之灵"}, {14499, "/C12神翼璇玑石"},
        {3001, "小还丹"}, {4001, "铁矿石"},
    };
    // By the table above, levels 0, 3 and 6 give /C12, /C15 and /C28. Level 7 lies past the
    // colours and falls back to the first, so 14499 also shows /C12. The last two ids have no row
    // in the table and keep their plain name.
    for (const Case& c : cases) {
        Put(kBag1, 0, c.id);
        EXPECT_EQ(socialtest::ScriptText(*data_->scriptHost(), "GetTooltip(1, 0, 0, 0).name"), c.name) << c.id;
    }
}

}  // namespace equipsvc_test

namespace equipsvc_test {

// The drop rules place the items the dialogs take, as the player's drags do.
TEST_F(EquipServices, DropsFillTheReplenishAndUpgradeDialogs) {
    Open(replenish::kQuery);
    Equip(0, kSword, 5, {kRuby});
    Put(kBag1, 10, kSapphire, 2);
    // Uses the general move call and not a display item set by hand, so the drop rules themselves
    // have to accept the sword and link it.
    MoveItem(kBag3, 0, 20, 0, 1);
    ASSERT_NE(C(20).GetAt(0), nullptr) << LastLine();
    MoveItem(kBag1, 10, 21, 1, 1);
    ASSERT_NE(C(21).GetAt(1), nullptr) << LastLine();
    // No refresh is called in this test, so the drops must have updated the dialog. Beat-away is 0
    // because hole 1 holds the new sapphire and not an inlaid gem.
    EXPECT_EQ(LastUi(118), "1,1,0,'玄铁剑',0,2");
}

}  // namespace equipsvc_test

namespace equipsvc_test {

// Refine and ex-refine send the equipment as the main item, the soul or the
// material and the special material after it; a second click within ten
// seconds is refused.
TEST_F(EquipServices, SoulRefineAndExRefineRequests) {
    struct Case {
        int dialog, sub;
        int32_t second, special;
    } cases[] = {{pvprefine::kRefine, 14, kSoul3, kRefineGem}, {pvprefine::kExRefine, 16, kPlainSword, 14501}};
    for (const Case& c : cases) {
        events.queries.clear();
        // Sent requests are kept between cases, so they are cleared to let the size of 1 below
        // count this case alone.
        sent.clear();
        const auto& d = pvprefine::kDialogTable[c.dialog];
        Open(d.query);
        pvp.Open(c.dialog);
        Equip(0, kSword, 5);
        Put(kBag1, 1, c.second, 1);
        Put(kBag1, 2, c.special, 1);
        Show(d.container, 0, kBag3, 0);
        Show(d.container, 1, kBag1, 1);
        Show(d.container, 2, kBag1, 2);
        if (c.dialog == pvprefine::kRefine) pvp.SendRefine();
        else pvp.SendExRefine();
        ASSERT_EQ(SentOf(30).size(), 1u) << c.sub;
        const Sent s = SentOf(30)[0];
        EXPECT_EQ(s.U8(0), c.sub);
        EXPECT_EQ(s.Pos(5), (std::vector<int>{Code(kBag3), 0, kSword, 1}));
        EXPECT_EQ(s.U8(13), 2);
        EXPECT_EQ(s.Pos(14), (std::vector<int>{Code(kBag1), 1, c.second, 1}));
        EXPECT_EQ(s.Pos(22), (std::vector<int>{Code(kBag1), 2, c.special, 1}));
        EXPECT_EQ(s.I32(54), 0);
        // The clock has not moved since the first click, so this one must be refused and the
        // number of requests must stay at 1.
        if (c.dialog == pvprefine::kRefine) pvp.SendRefine();
        else pvp.SendExRefine();
        EXPECT_EQ(SentOf(30).size(), 1u);
        EXPECT_EQ(LastLine(), "操作太频繁，请稍候重试！");
        // One millisecond more than the ten seconds, so that the next case does not run into the
        // wait this one started.
        clock.AdvanceMs(10001);
    }
}

// The ex-refine dialog's placement refusals, each said and nothing placed.
TEST_F(EquipServices, ExRefineDropsSayWhyTheyAreRefused) {
    Open(pvprefine::kDialogTable[pvprefine::kExRefine].query);
    // Its plain state matters twice: without a soul it is refused at slot 0 below, and once it is
    // given one the same drop is accepted.
    CItem* plain = Equip(0, kSword, 5);  // carries no soul
    CItem* worn = Equip(1, kPlainSword, 4, {}, false);
    // Half worn, but the first refusal of this piece is about the empty slot 0; its durability is
    // not named until an equipment lies there.
    bytes::StoreLe16(worn->MutableAttribs() + itemattr::kDurability, 50);
    struct Case {
        CItem* item;
        int fromSlot, toSlot;
        const char* line;
    } cases[] = {{plain, 0, 0, ""},  // not eligible: its movable count is 0, the drop ends unsaid
                 {worn, 1, 1, "请先放置需祭炼的装备！"}};
    for (const Case& c : cases) {
        events.lines.clear();
        // Refused drops return true as well, so the line and the empty slot are what prove that
        // nothing was placed.
        EXPECT_TRUE(pvp.HandleItemDrop(*c.item, kBag3, c.fromSlot, 37, c.toSlot));
        EXPECT_EQ(LastLine(), c.line);
        EXPECT_EQ(C(37).GetAt(c.toSlot), nullptr);
    }
    // With a soul-carrying equipment in slot 0 the worn material is refused for its durability.
    bytes::StoreLe32(plain->MutableAttribs() + itemattr::kNamedSoulId, kSoul3);
    bytes::StoreLe32(plain->MutableAttribs() + itemattr::kNamedSoulValue, 120);
    // The same item and the same drop as in the first case; the soul written above is what now
    // makes it eligible.
    EXPECT_TRUE(pvp.HandleItemDrop(*plain, kBag3, 0, 37, 0));
    ASSERT_NE(C(37).GetAt(0), nullptr) << LastLine();
    EXPECT_TRUE(pvp.HandleItemDrop(*worn, kBag3, 1, 37, 1));
    EXPECT_EQ(LastLine(), "祭炼的装备材料必须是满耐久度的！");
    // The fields show the piece with its value of 120, the range of its soul and the value of 140
    // it would reach. The last field is 0 because the refused material left its slot empty.
    EXPECT_EQ(LastUi(203), "1,'生命之魂之玄铁剑 提高生命最大值120','生命之魂 提高生命最大值110-200',"
                           "'生命之魂之玄铁剑 提高生命最大值140','20000铜',0");
}

}  // namespace equipsvc_test
