/*
 * Feeds an InputMgr from three sides: raw window messages through OnWindowMessage, the cursor that
 * Update polls from a fake host, and ready-made events through PushEvent. What the manager queues
 * is drained with PopEvent and compared by kind, so a check sees just the events since the
 * previous drain. Press lengths come from a manual clock that stands still until a test advances
 * it. The last step, from input event to UI message, is checked through the messages the fixture
 * records as dispatched.
 */
#include "world/input_mgr.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "platform/winmsg.h"
#include "tests/world/support/world_fixture.h"

namespace {

class FakeInputHost : public InputHost {
public:
    // Reports success whatever the position, so a test moves the cursor out of the window with
    // coordinates outside 800 x 600, such as x = -5.
    bool GetCursorClientPos(int& cx, int& cy) override {
        cx = x;
        cy = y;
        return true;
    }
    int ClientWidth() override { return 800; }
    int ClientHeight() override { return 600; }
    bool RecordedInput() override { return recorded; }
    void SetTextInputRect(int rx, int ry, int, int) override { rects.push_back({rx, ry}); }
    void SetTextInput(bool on) override { textInput.push_back(on); }
    int x = 10, y = 20;
    bool recorded = false;
    std::vector<std::pair<int, int>> rects;
    std::vector<bool> textInput;
};

class InputMgrTest : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        platform::SetClock(&clock);
        clock.AdvanceMs(1000);
        input = std::make_unique<InputMgr>(&host);
    }
    // The manager goes first, while the clock and the host it points to still exist. The global
    // clock pointer is cleared before the clock member dies, so it never dangles.
    void TearDown() override {
        input.reset();
        platform::SetClock(nullptr);
        WorldTest::TearDown();
    }
    // Empties the queue as it reads; a second call returns nothing until new events arrive.
    std::vector<int> Kinds() {
        std::vector<int> out;
        InputEvent e;
        while (input->PopEvent(e)) out.push_back(e.kind);
        return out;
    }

    platform::ManualClock clock;
    FakeInputHost host;
    std::unique_ptr<InputMgr> input;
};

TEST_F(InputMgrTest, TapsOnlyForShortPresses) {
    input->OnWindowMessage(WM_KEYDOWN, 'A', 0);
    clock.AdvanceMs(150);
    input->OnWindowMessage(WM_KEYUP, 'A', 0);
    EXPECT_EQ(Kinds(), (std::vector<int>{kInKeyDown, kInKeyTap, kInKeyUp}));
    input->OnWindowMessage(WM_KEYDOWN, 'A', 0);
    // Bit 30 of a key message says the key was already down, so this one counts as a repeat. The
    // release comes 250 ms after the press and gives no tap, while 150 ms above did.
    input->OnWindowMessage(WM_KEYDOWN, 'A', 1 << 30);
    clock.AdvanceMs(250);
    input->OnWindowMessage(WM_KEYUP, 'A', 0);
    EXPECT_EQ(Kinds(), (std::vector<int>{kInKeyDown, kInKeyRepeat, kInKeyUp}));
    // Codes 8 (backspace) and 127 (delete) are dropped as characters; of the three messages just
    // 0xD6 is queued.
    input->OnWindowMessage(WM_CHAR, 8, 0);
    input->OnWindowMessage(WM_CHAR, 127, 0);
    input->OnWindowMessage(WM_CHAR, 0xD6, 0);
    EXPECT_EQ(Kinds(), (std::vector<int>{kInChar}));
    EXPECT_EQ(input->GetKeyState('A'), 0);
}

TEST_F(InputMgrTest, ModifiersCountAsHeldBriefly) {
    input->OnWindowMessage(WM_KEYDOWN, VK_SHIFT, 0);
    EXPECT_EQ(input->GetModifierFlags(), InputMgr::kModShift);
    EXPECT_EQ(static_cast<uint16_t>(input->GetKeyState(VK_SHIFT)), 0x8000);
    input->OnWindowMessage(WM_KEYUP, VK_SHIFT, 0);
    // The clock is not moved here, so time passes through the argument of Update alone: shift
    // still counts after 100 and no longer after a further 200.
    input->Update(100);
    EXPECT_EQ(input->GetModifierFlags(), InputMgr::kModShift);
    input->Update(200);
    EXPECT_EQ(input->GetModifierFlags(), 0);
}

TEST_F(InputMgrTest, MouseTrackingEnterLeaveAndButtons) {
    input->Update(0);
    EXPECT_EQ(Kinds(), (std::vector<int>{kInMouseMove}));
    input->Update(0);  // unchanged: nothing
    EXPECT_TRUE(Kinds().empty());
    host.x = 30;
    input->Update(0);
    InputEvent e;
    ASSERT_TRUE(input->PopEvent(e));
    // The position is packed with y in the high 16 bits and x in the low ones: 20 * 65536 + 30 =
    // 1310750.
    EXPECT_EQ(e.flags, (20 << 16) | 30);
    // Leaving with the left button down releases both buttons.
    input->OnWindowMessage(WM_LBUTTONDOWN, 0, 0);
    input->OnWindowMessage(WM_RBUTTONDOWN, 0, 0);
    host.x = -5;
    input->Update(0);
    // The release on leaving changes the button state without queuing any up event.
    EXPECT_EQ(Kinds(), (std::vector<int>{kInLeftDown, kInRightDown, kInMouseLeave}));
    EXPECT_FALSE(input->IsKeyDownState(1));
    EXPECT_FALSE(input->IsKeyDownState(2));
    EXPECT_EQ(input->IsLeftButtonHeld(), 0);
    host.x = 40;
    input->Update(0);
    EXPECT_EQ(Kinds(), (std::vector<int>{kInMouseEnter, kInMouseMove}));
    // A quick click gives down, click, up.
    input->OnWindowMessage(WM_LBUTTONDOWN, 0, 5);
    input->OnWindowMessage(WM_LBUTTONUP, 0, 5);
    EXPECT_EQ(Kinds(), (std::vector<int>{kInLeftDown, kInLeftClick, kInLeftUp}));
}

// While the host reports recorded input, window messages are ignored and pushed events set the key
// states instead.
TEST_F(InputMgrTest, RecordedInputDrivesTheKeyTable) {
    host.recorded = true;
    input->OnWindowMessage(WM_KEYDOWN, 'B', 0);
    EXPECT_TRUE(Kinds().empty());
    input->PushEvent({kInKeyDown, 'B', 0});
    EXPECT_TRUE(input->IsKeyDownState('B'));
    input->PushEvent({kInKeyDown, 5000, 0});  // out of the table: refused, logged
    EXPECT_EQ(CountInLog("out of range"), 1);
    input->PushEvent({kInKeyUp, 'B', 0});
    EXPECT_FALSE(input->IsKeyDownState('B'));
}

TEST_F(InputMgrTest, EventsReachTheUiAsWindowMessages) {
    struct Case {
        int kind;
        uint32_t message;
    };
    // A first press becomes 0x108, and it is the repeat that becomes 0x100 (WM_KEYDOWN).
    const Case cases[] = {{kInKeyDown, 0x108}, {kInKeyUp, 0x101}, {kInKeyRepeat, 0x100}, {kInMouseMove, 0x200},
                          {kInWheel, 0x20A},   {kInLeftDown, 0x201}, {kInLeftUp, 0x202},  {kInLeftDouble, 0x203},
                          {kInRightDown, 0x204}, {kInRightUp, 0x205}, {kInChar, 0x102}};
    for (const Case& c : cases) {
        events.dispatched.clear();
        // The third field unpacks to x = 9 and y = 3, which the manager must show as its mouse
        // position after the loop.
        InputEventToUiEvent({c.kind, 7, (3 << 16) | 9});
        ASSERT_EQ(events.dispatched.size(), 1u) << c.kind;
        EXPECT_EQ(events.dispatched[0].id, c.message);
        EXPECT_EQ(events.dispatched[0].a, 7);
    }
    EXPECT_EQ(input->mouseX(), 9);
    EXPECT_EQ(input->mouseY(), 3);
    events.dispatched.clear();
    for (int kind : {kInKeyTap, kInMouseEnter, kInMouseLeave, kInLeftClick, kInRightClick, kInRightDouble})
        EXPECT_EQ(InputEventToUiEvent({kind, 0, 0}), 0);
    EXPECT_TRUE(events.dispatched.empty());
}

// The text input is on while the method is asked for or a field takes the
// keys without it (a password box), off once no field does.
TEST_F(InputMgrTest, TextInputFollowsTheFieldAndTheCandidateAreaMovesWithIt) {
    input->SetImeOpen(true, 100, 200, 50, 20, true);
    input->SetImeOpen(false);
    input->SetImeOpen(false, 0, 0, 0, 0, true);
    input->SetImeOpen(false);
    EXPECT_FALSE(input->imeRequested());
    // One entry per call above: a field taking keys turns text input on even with the method
    // closed. That third call passes no usable area, so the rectangle list keeps its single entry.
    EXPECT_EQ(host.textInput, (std::vector<bool>{true, false, true, false}));
    ASSERT_EQ(host.rects.size(), 1u);
    EXPECT_EQ(host.rects[0], std::make_pair(100, 200));
    EXPECT_EQ(CountInLog("Create InputMgr succeeded"), 1);
    // Destroyed early so that the destructor's log line can be counted; the reset in TearDown then
    // finds an empty pointer and does nothing.
    input.reset();
    EXPECT_EQ(CountInLog("delete inputmgr"), 1);
}

}  // namespace
