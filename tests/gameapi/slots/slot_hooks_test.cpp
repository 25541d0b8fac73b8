// The slot hooks: what a slot offers per container family, what a click,
// a Ctrl click and a double click do, and the drag highlight and sounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameapi/slots/slot_hooks.h"
#include "platform/winmsg.h"
#include "tests/gameapi/slots/slots_fixture.h"
#include "ui/widget/ui_hooks.h"
#include "world/game_data.h"
#include "world/item/item.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"

namespace apitest {
namespace {

class CtrlHeld : public UiKeyState {
public:
    int16_t GetKeyState(int vk) override { return held && vk == static_cast<int>(VK_CONTROL) ? int16_t(0x8000) : 0; }
    int16_t GetAsyncKeyState(int vk) override { return GetKeyState(vk); }
    bool held = false;
};

class SlotHooksTest : public SlotsTest {
protected:
    // The Ctrl test installs a key state that lives on its own stack. Dropping the pointer here
    // keeps it from reaching the next test, even when a failed ASSERT leaves the body early.
    void TearDown() override {
        SetUiKeyState(nullptr);
        SlotsTest::TearDown();
    }
    // Each query starts from a fresh record, so nothing carries over from the slot asked before.
    // The ids are container, slot and two unused -1 values.
    UiItemQueryRecord State(int c, int s) {
        UiItemQueryRecord r;
        r.ids = {c, s, -1, -1};
        HookSlotState(r);
        return r;
    }
    // Only the said lines are cleared here. Requests and feature calls keep adding up, so a test
    // must clear them itself before counting again.
    void DoubleClick(int c, int s) {
        events.lines.clear();
        HookSlotDoubleClick(UiItemIds{c, s, -1, -1});
    }
    std::string Said() {
        std::string s;
        for (const std::string& l : events.lines) s += l;
        return s;
    }
};

// "count class info tooltip drag clickdrop adjust"
std::string Text(const UiItemQueryRecord& r) {
    // The flags print as 0 or 1, so a whole state fits in one string and a failure shows every
    // field at once.
    return std::to_string(r.maxCount) + " " + std::to_string(r.itemType) + " " + std::to_string(r.hasInfo) + " " +
           std::to_string(r.hasTooltip) + " " + std::to_string(r.dragAllowed) + " " + std::to_string(r.dropOnClick) +
           " " + std::to_string(r.countAdjustable);
}

// For example, 12 pieces of 3001 in container 1 give "12 3 1 1 1 1 0": count 12, class 3,
// everything on but adjusting. Empty slots differ by family: 1/1 offers nothing, while 5/4 still
// reports a count of 1 and a tooltip. Negative containers or slots answer like an empty bag slot.
TEST_F(SlotHooksTest, SlotStatePerContainerFamily) {
    Give(1, 0, 3001, 12);
    Give(5, 3, 1002);
    Give(10, 1, 4001, 3);
    Give(38, 0, 25232, 1);
    Give(18, 0, 3001, 2);
    struct Case {
        int c, s;
        const char* state;
    } cases[] = {
        {1, 0, "12 3 1 1 1 1 0"},   {1, 1, "0 -1 0 0 0 0 0"},   {5, 3, "1 1 1 1 1 1 0"},
        {5, 4, "1 -1 0 1 0 0 0"},   {35, 0, "1 -1 1 1 0 0 0"},  {42, 0, "0 0 0 1 1 1 0"},
        {122, 5, "1 -1 0 1 0 0 0"}, {175, 0, "0 -1 0 1 0 0 0"}, {10, 1, "3 4 1 1 1 1 0"},
        {10, 2, "0 -1 0 1 0 0 0"},  {30, 0, "0 -1 0 0 0 0 0"},  {38, 0, "1 3 1 1 0 0 0"},
        {18, 0, "2 3 1 1 0 1 0"},   {-1, 0, "0 -1 0 0 0 0 0"},  {1, -1, "0 -1 0 0 0 0 0"},
        {150, 0, "0 -1 0 0 0 0 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(State(c.c, c.s)), c.state) << c.c << "/" << c.s;
    // A pick mode takes dragging and click-drop away.
    features.specialPicking = true;
    // Compared with the first row only the fifth and sixth fields drop to 0; count, class, info
    // and tooltip stay.
    EXPECT_EQ(Text(State(1, 0)), "12 3 1 1 0 0 0");
}

TEST_F(SlotHooksTest, CtrlClickLinksAnItemButNoSkill) {
    CtrlHeld keys;
    SetUiKeyState(&keys);
    Give(1, 2, 3001, 3);
    // Throws away whatever the setup fired, so the next check sees the click alone.
    TakeFired();
    // The return value is the same with and without Ctrl; only the fired event tells the two
    // clicks apart.
    EXPECT_EQ(HookSlotClick(UiItemIds{1, 2, -1, -1}), 0x8000);
    EXPECT_EQ(TakeFired(), "");
    keys.held = true;
    EXPECT_EQ(HookSlotClick(UiItemIds{1, 2, -1, -1}), 0x8000);
    EXPECT_EQ(TakeFired(), "244(/[1,2])");
    HookSlotClick(UiItemIds{1, 3, -1, -1});  // empty
    EXPECT_EQ(TakeFired(), "");
    // Ctrl is still held here, so the missing link event shows which of the two has priority.
    features.specialPicking = true;  // the special use takes the click first
    HookSlotClick(UiItemIds{1, 2, -1, -1});
    EXPECT_EQ(TakeFired(), "");
    EXPECT_EQ(features.calls, std::vector<std::string>{"SpecialUsePickSlot 1 2"});
}

TEST_F(SlotHooksTest, DoubleClickWearsTakesOffAndSaysWhenTheBagIsFull) {
    Give(3, 0, 1002);
    DoubleClick(3, 0);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, 23);
    EXPECT_EQ(requests[0].U8(0), 3);  // wear: bag slot 0 into slot 3
    EXPECT_EQ(requests[0].U8(1), 0);
    EXPECT_EQ(requests[0].U8(2), 3);
    requests.clear();
    Give(5, 3, 1002);
    DoubleClick(5, 3);
    ASSERT_EQ(requests.size(), 1u);
    // The sword from the first step still lies in slot 0, because requests are only recorded and
    // move nothing. The first free slot is therefore 1.
    EXPECT_EQ(requests[0].U8(0), 4);  // take off into the first free bag slot (1)
    EXPECT_EQ(requests[0].U8(1), 1);
    EXPECT_EQ(requests[0].U8(2), 3);
    requests.clear();
    // Every slot up to the capacity must be taken; a single free one would produce a request
    // instead of the message.
    CItemContainer* bag = g_pItemMgr->GetContainer(3);
    for (int i = 0; i < bag->GetCapacity(); ++i) bag->SetAt(i, 2001, kItemBag, 1);
    DoubleClick(5, 3);
    EXPECT_EQ(Said(), "装备栏已满,无法卸下该装备!");
    EXPECT_TRUE(requests.empty());
}

// The boots' position names the shoe slot: a double click wears them
// there, not on the hands (slot 5).
TEST_F(SlotHooksTest, BootsAreWornInTheShoeSlot) {
    Give(3, 2, 2004);
    EXPECT_EQ(g_pItemMgr->GetItem(3, 2)->GetEquipSlot(), 8);
    DoubleClick(3, 2);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, 23);
    EXPECT_EQ(requests[0].U8(0), 3);
    EXPECT_EQ(requests[0].U8(1), 2);
    EXPECT_EQ(requests[0].U8(2), 8);
}

TEST_F(SlotHooksTest, StorageDepositsAndWithdrawsByClass) {
    // Double clicks in the bag and in container 7 are read as deposit and withdrawal with this
    // interaction state set.
    data->npcInteract().state = 2;
    data->npcInteract().param = 1;  // the player's own storage
    Give(1, 0, 3001, 4);
    Give(7, 0, 4001, 2);
    Give(7, 1, 1002, 1);
    // Takes the first collectibles slot, so the withdrawn ore has to go to slot 1, while the empty
    // equipment bag offers slot 0.
    Give(2, 0, 4001, 1);
    DoubleClick(1, 0);
    DoubleClick(7, 0);
    DoubleClick(7, 1);
    ASSERT_EQ(requests.size(), 3u);
    // Deposit: into storage slot 2 (0 and 1 taken) from bag 1 slot 0.
    EXPECT_EQ(requests[0].id, 24);
    EXPECT_EQ(requests[0].U8(0), 2);
    EXPECT_EQ(requests[0].U8(3), 0);
    EXPECT_EQ(requests[0].U8(4), 2);
    // Withdraw: the ore to the collectibles' first free slot, the sword to the equipment bag's.
    EXPECT_EQ(requests[1].U8(0), 3);
    EXPECT_EQ(requests[1].U8(3), 1);
    EXPECT_EQ(requests[2].U8(0), 3);
    EXPECT_EQ(requests[2].U8(3), 0);
}

TEST_F(SlotHooksTest, ArenaSpectatorsCannotUseSlots) {
    struct Watching : SlotFeatures {
        bool IsArenaWatching() override { return true; }
    };
    Give(3, 0, 1002);
    Watching watching;
    SetWorldFeatures(&watching);
    DoubleClick(3, 0);
    EXPECT_TRUE(requests.empty());
    // The local object dies with the test body, so the fixture's own features are put back before
    // teardown.
    SetWorldFeatures(&features);
}

// A pending use claims the double click before wearing does. Requests are not cleared between the
// two halves, so the final check covers both clicks.
TEST_F(SlotHooksTest, PendingUsesTakeTheDoubleClickedEquipment) {
    Give(3, 2, 1002);
    features.itemOnItemPending = true;
    DoubleClick(3, 2);
    EXPECT_EQ(features.calls, std::vector<std::string>{"SendItemOnItem 3 2"});
    features.itemOnItemPending = false;
    features.calls.clear();
    features.soulPending = {static_cast<int>(SoulItemKind::CapSoul)};
    DoubleClick(3, 2);
    EXPECT_EQ(features.calls, std::vector<std::string>{"PickSoulItemTarget 3 3 2"});
    EXPECT_EQ(data->messageBoxCode(), 2);
    EXPECT_EQ(data->messageBoxSubKind(), 30);
    EXPECT_TRUE(requests.empty());
}

// The soul count byte decides: while it is unset, the double click only queues one message under
// 1307; at 2 it starts the soul use with container 3, slot 1 and id 2010. Neither click wears the
// shoe.
TEST_F(SlotHooksTest, ASealedSoulShoeOnlySaysSo) {
    CItem* shoe = Give(3, 1, 2010);
    ASSERT_NE(shoe, nullptr);
    DoubleClick(3, 1);
    EXPECT_TRUE(features.calls.empty());
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(data->GetMsgQueue(1307).Size(), 1);
    shoe->MutableAttribs()[itemattr::kSoulCount] = 2;  // unsealed
    DoubleClick(3, 1);
    EXPECT_EQ(features.calls, std::vector<std::string>{"BeginSoulItemUse 0 3 1 2010"});
    EXPECT_TRUE(requests.empty());
}

TEST_F(SlotHooksTest, DragHighlightsTheEquipmentSlotAndPlaysItsSounds) {
    struct Case {
        int id, slot;  // a piece whose position code gives the slot
    } cases[] = {{24001, 3}, {1002, 3}, {2001, 1}, {2863, 9}};
    for (const Case& c : cases) {
        Give(3, 4, c.id);
        HookDragBegin(UiItemIds{3, 4, -1, -1});
        EXPECT_EQ(g_pItemMgr->equipHighlight, c.slot) << c.id;
        HookDragEnd(UiItemIds{3, 4, -1, -1});
        // The end of the drag must reset the highlight to -1, or the slot would stay marked.
        EXPECT_EQ(g_pItemMgr->equipHighlight, -1);
    }
    // Four drags, each giving 1001 at its start and 1010 at its end.
    EXPECT_EQ(services.sounds, (std::vector<int>{1001, 1010, 1001, 1010, 1001, 1010, 1001, 1010}));
    struct Code {
        int code, slot;
    } codes[] = {{13, 3}, {12, 11}, {15, 13}, {14, 12}, {19, 17}, {20, 19}, {0, -1}, {1, 0}};
    // The slot is not simply the code less one: 1 gives 0 and 12 gives 11, but 13 gives 3 and 14
    // gives 12. Code 0 has no slot and gives -1.
    for (const Code& c : codes) EXPECT_EQ(EquipHighlightOfPosition(c.code), c.slot) << c.code;
}

}  // namespace
}  // namespace apitest
