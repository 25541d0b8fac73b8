// The root's input dispatch: which widget a message reaches and whether the
// game still sees it.
#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include "platform/winmsg.h"
#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/widget/ui_glue.h"

namespace uitest {
namespace {

// Child rects are relative to the parent: "inner" at {10, 10} inside "box" at {300, 300} covers
// {310, 310, 20, 20} on screen. In an accelerator row the first number is the key, the third is
// the Ctrl state it needs and the last is the mode. The two rows for key 68 stand in this order on
// purpose, so that the function returning 0 is tried before the one returning 1.
const char* const kScreen = R"(
    AllScreen = { },
    children = {
      main = { type = "SCREEN", rect = {0, 0, 800, 600},
        OnQueryLock = function(k, s, c, a) lockArgs = k .. "," .. s .. "," .. c .. "," .. a return lockResult or 0 end,
        accel = { {"AccelFired", 65, 0, 0, 0, 2}, {"AccelFired", 66, 0, 0, 0, 0}, {"AccelFired", 67, 0, 0, 0, 1},
                  {"AccelZero", 68, 0, 1, 0, 2}, {"AccelFired", 68, 0, 1, 0, 2} },
        children = {
          btn = { type = "WIDGET", rect = {10, 10, 100, 50}, OnClick = function() clicks = (clicks or 0) + 1 end },
          pass = { type = "WIDGET", rect = {200, 10, 100, 50}, style = 0x100000,
                   OnClick = function() passed = (passed or 0) + 1 end },
          item = { type = "WIDGET", rect = {10, 100, 40, 40}, dragtype = 3, dragindex = 7, hosttype = 1,
                   hostindex = 2, itemdragflag = 0, itemdropflag = 0 },
          target = { type = "WIDGET", rect = {100, 100, 40, 40}, dragtype = 4, dragindex = 1, itemdropflag = 0 },
          box = { type = "WIDGET", rect = {300, 300, 200, 200},
                  children = { inner = { type = "WIDGET", rect = {10, 10, 20, 20} } } },
          sticky = { type = "WIDGET", rect = {600, 10, 50, 50},
                     OnLostFocus = function() SetFocusTo("UI.main.btn") end },
        } } }
)";

// Lets a script handler move the focus in the middle of another focus change. A missing or
// non-string argument gives a null path, which clears the focus; the function leaves no results
// for Lua.
int SetFocusTo(lua_State* L) {
    const char* path = lua_tostring(L, 1);
    if (UiRoot* root = GetUiRoot()) root->SetFocus(path ? root->FindByPath(path) : nullptr);
    return 0;
}

class UiRootInputTest : public UiTest {
protected:
    // The layout's handlers refer to SetFocusTo, AccelFired and AccelZero as globals. They may
    // therefore be defined after the layout loads, but must exist before a test sends input that
    // runs them.
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(LoadRoot(kScreen));
        host_.RegisterGlobal("SetFocusTo", SetFocusTo);
        Run("function AccelFired(key, flags) accels = (accels or '') .. key .. ';' return 1 end\n"
            "function AccelZero() zeros = (zeros or 0) + 1 return 0 end");
        ShowScreen("main");
        ASSERT_NE(Root()->GetCurrentScreen(), nullptr);
        // The game allows every item to be dragged, two at most, count adjustable.
        SetUiHook(kHookItemQuery, [this](void* record, WIDGET*) {
            // The hook answers by writing into the record it is handed. The return value carries
            // nothing here.
            auto* q = static_cast<UiItemQueryRecord*>(record);
            q->dragAllowed = 1;
            q->maxCount = 2;
            q->countAdjustable = 1;
            hookCalls_.push_back({kHookItemQuery, nullptr, {q->ids.dragtype}});
            return 0;
        });
    }
    // Packs the point into the last argument, as a window message would. The meaning of w depends
    // on the message: key flags for buttons and moves, the character for kChar, the wheel delta
    // for kWheel.
    int Input(int message, intptr_t w, int x, int y) { return UiRootInput(message, w, Point(x, y)); }
};

TEST_F(UiRootInputTest, ClicksOnEmptySpaceAndCapture) {
    struct Case {
        const char* what;
        const char* capture;
        int x, y;
        int expect;
        const char* focusAfter;
    } cases[] = {
        {"empty space: the game sees it", nullptr, 700, 500, 0, "UI.main"},
        {"a widget takes it", nullptr, 20, 20, 1, "UI.main.btn"},
        {"pass-through style: the game still sees it", nullptr, 210, 20, 0, "UI.main.pass"},
        {"capture: empty space is consumed", "UI.main.box", 700, 500, 1, "UI.main.box"},
        {"capture: inside on no child targets the capture", "UI.main.box", 450, 450, 1, "UI.main.box"},
        {"capture: a child of the capture", "UI.main.box", 315, 315, 1, "UI.main.box.inner"},
        {"capture: a widget outside is not reached", "UI.main.box", 20, 20, 1, "UI.main.box"},
    };
    for (const auto& c : cases) {
        // Set in every case, with null clearing it, so that a capture never carries over from the
        // row before.
        Root()->SetCapture(c.capture ? Find(c.capture) : nullptr);
        EXPECT_EQ(c.expect, Input(kLeftDown, 0, c.x, c.y)) << c.what;
        ASSERT_NE(Root()->GetFocus(), nullptr) << c.what;
        EXPECT_EQ(c.focusAfter, Root()->GetFocus()->GetPath()) << c.what;
        // Each press is paired with a release, so the next row starts with no button down.
        Input(kLeftUp, 0, c.x, c.y);
    }
    // The point (20, 20) is pressed in two rows, but in the last one the capture keeps the press
    // from the button, so only one click is counted.
    EXPECT_EQ("1", Global("clicks"));
    // The pass-through widget runs its own OnClick even though the input call answers 0.
    EXPECT_EQ("1", Global("passed"));
    Root()->SetCapture(nullptr);
    // A bare root (no screen): nothing takes the click.
    ShowScreen("none");
    EXPECT_EQ(0, Input(kLeftDown, 0, 20, 20));
    // With the root itself as the capture, presses and characters are consumed although no screen
    // is there to take them.
    Root()->SetCapture(Root());
    EXPECT_EQ(1, Input(kLeftDown, 0, 20, 20));
    EXPECT_EQ(1, Input(kChar, 'a', 0, 0));
}

TEST_F(UiRootInputTest, DragStartsCancelsAndDrops) {
    // Ctrl held: no drag.
    keys_.held.insert(VK_CONTROL);
    // The message carries no flags, so the Ctrl state that stops the drag comes from the fixture's
    // held keys. Shift further down comes from the message flags instead.
    Input(kLeftDown, 0, 20, 110);
    EXPECT_FALSE(Root()->GetDrag().Active());
    EXPECT_TRUE(HookCalls(kHookDragStart).empty());
    keys_.held.clear();
    Input(kLeftUp, 0, 20, 110);
    // A plain press starts a drag of the item (mode 2: count -1).
    EXPECT_EQ(1, Input(kLeftDown, 0, 20, 110));
    ASSERT_TRUE(Root()->GetDrag().Active());
    EXPECT_EQ(-1, Root()->GetDrag().count);
    auto started = HookCalls(kHookDragStart);
    ASSERT_EQ(1u, started.size());
    // The hook hears the item's dragtype 3 and dragindex 7 from the layout.
    EXPECT_EQ(3, started[0].ints[0]);
    EXPECT_EQ(7, started[0].ints[1]);
    // The right button cancels the drag and is consumed.
    EXPECT_EQ(1, Input(kRightDown, 0, 500, 20));
    EXPECT_FALSE(Root()->GetDrag().Active());
    EXPECT_EQ(1u, HookCalls(kHookDragEnd).size());
    EXPECT_EQ(0, Input(kRightDown, 0, 700, 500));  // no drag now: the game sees it
    // Shift: mode 0, count 1; the wheel moves the count within 0..max.
    Input(kLeftDown, MK_SHIFT, 20, 110);
    ASSERT_TRUE(Root()->GetDrag().Active());
    EXPECT_EQ(1, Root()->GetDrag().count);
    // The wheel delta sits in the high word, 120 for one notch. The negative one is shifted as
    // unsigned, because shifting a negative int left is not defined in older C++; it gives
    // 0xFF880000.
    const int up = 120 << 16, down = static_cast<int>(static_cast<uint32_t>(-120) << 16);
    std::vector<int> counts;
    for (int w : {up, up, up, down, down, down, down}) {
        Input(kWheel, w, 20, 110);
        counts.push_back(Root()->GetDrag().count);
    }
    // From 1 the first notch up gives 2, the hook's maxCount, and the next two change nothing.
    // Four notches down then give 1, 0, 0, 0: the count stops at zero and the drag stays alive.
    EXPECT_EQ((std::vector<int>{2, 2, 2, 1, 0, 0, 0}), counts);
    // Release over the target drops there.
    EXPECT_EQ(1, Input(kLeftUp, 0, 110, 110));
    auto drops = HookCalls(kHookDrop);
    ASSERT_EQ(1u, drops.size());
    // The drop reports the dragged item's type 3, not the target's type 4.
    EXPECT_EQ(3, drops[0].ints[0]);
    EXPECT_FALSE(Root()->GetDrag().Active());
}

TEST_F(UiRootInputTest, LostFocusHandlerThatMovesTheFocusWins) {
    Input(kLeftDown, 0, 610, 20);
    Input(kLeftUp, 0, 610, 20);
    ASSERT_EQ(Find("UI.main.sticky"), Root()->GetFocus());
    // Taking the focus from "sticky" runs its OnLostFocus, which calls SetFocus again from inside
    // the first call. The inner request must survive when the outer one resumes.
    Input(kLeftDown, 0, 310, 310);  // asks for the box
    EXPECT_EQ(Find("UI.main.btn"), Root()->GetFocus());
    // Each widget's own focus flag has to agree with the root's pointer, or two widgets could both
    // act as focused.
    EXPECT_FALSE(Find("UI.main.sticky")->IsFocused());
    EXPECT_TRUE(Find("UI.main.btn")->IsFocused());
    EXPECT_FALSE(Find("UI.main.box")->IsFocused());
}

TEST_F(UiRootInputTest, AcceleratorModesAndTheLock) {
    struct Case {
        int message;
        int key;
        intptr_t flags;
        int expect;
    } cases[] = {
        {kKeyFirst, 65, 0, 1}, {kKeyRepeat, 65, 0, 0}, {kKeyUp, 65, 0, 0},   // mode 2: first press only
        {kKeyFirst, 66, 0, 1}, {kKeyRepeat, 66, 0, 1}, {kKeyUp, 66, 0, 0},   // mode 0: press and repeat
        {kKeyFirst, 67, 0, 0}, {kKeyRepeat, 67, 0, 0}, {kKeyUp, 67, 0, 1},   // mode 1: release
        {kKeyFirst, 68, 0, 0}, {kKeyFirst, 68, 0x8, 1},                      // Ctrl must match
    };
    // The rows share one screen and run in order, and the Lua globals collect what fired across
    // all of them.
    for (const auto& c : cases)
        EXPECT_EQ(c.expect, UiRootInput(c.message, c.key, c.flags)) << c.message << " " << c.key;
    // One entry for each of the five rows that expect 1, so an accelerator that does not match its
    // mode or modifiers never reaches its function.
    EXPECT_EQ("65;66;66;67;68;", Global("accels"));
    EXPECT_EQ("1", Global("zeros"));  // the one returning 0 let the next run
    // The lock query receives the key followed by the three modifier values, here 68 with only
    // Ctrl set.
    EXPECT_EQ("68,0,1,0", Global("lockArgs"));
    // OnQueryLock reads this global on each call, so the lock takes effect without a reload. A
    // locked accelerator neither runs nor consumes the key.
    Run("lockResult = 1");
    EXPECT_EQ(0, UiRootInput(kKeyFirst, 65, 0));
    EXPECT_EQ("65;66;66;67;68;", Global("accels"));
}

TEST_F(UiRootInputTest, MouseMoveTracksEnterAndLeave) {
    Run("UI.children.main.children.btn.OnMouseIn = nil");
    Input(kMove, 0, 20, 20);
    EXPECT_EQ(Find("UI.main.btn"), Root()->GetMouseWidget());
    EXPECT_TRUE(Find("UI.main.btn")->IsHot());
    Input(kMove, 0, 700, 500);
    EXPECT_FALSE(Find("UI.main.btn")->IsHot());
    // Over empty space the mouse widget is the screen itself, not null.
    EXPECT_EQ(Find("UI.main"), Root()->GetMouseWidget());
    int x = 0, y = 0;
    // The position is written to x and y even when there is no cursor name to return.
    EXPECT_EQ("", Root()->GetCursorInfo(x, y));  // no cursors loaded
    EXPECT_EQ(700, x);
    EXPECT_EQ(500, y);
}

TEST_F(UiRootInputTest, MovableWidgetFollowsTheMouseAndSnaps) {
    WIDGET* box = Find("UI.main.box");
    box->SetStyleBits(kStyleMoveX | kStyleMoveY, true);
    // The press is 10 pixels in from the box's corner on both axes. That distance is kept for the
    // whole move, so the mouse at (330, 320) puts the corner at (320, 310).
    EXPECT_EQ(1, Input(kLeftDown, 0, 310, 310));
    EXPECT_EQ(box, Root()->GetMoveTarget());
    EXPECT_TRUE(box->GetState() & kStateMoving);
    Input(kMove, MK_LBUTTON, 330, 320);
    EXPECT_EQ((Rect{320, 310, 200, 200}), box->GetRect());
    // Rects are held in screen coordinates, so a child's must be shifted along with its parent's.
    EXPECT_EQ((Rect{330, 320, 20, 20}), Find("UI.main.box.inner")->GetRect());
    // Within 10 pixels of the screen's right edge it snaps there.
    Input(kMove, MK_LBUTTON, 602, 320);
    // The mouse at 602 would put the box at 592 and its right edge at 792. That is 8 short of 800,
    // so it snaps to 600.
    EXPECT_EQ(600, box->GetRect().x);
    Input(kLeftUp, 0, 602, 320);
    EXPECT_EQ(nullptr, Root()->GetMoveTarget());
    EXPECT_FALSE(box->GetState() & kStateMoving);
}

// The button messages reach the widget with the message's key flags, so a
// handler can tell a Ctrl or Shift click.
struct FlagProbe : WIDGET {
    // Message and wparam pairs in order of arrival.
    std::vector<std::pair<int, intptr_t>> got;
    int HandleMessage(int message, intptr_t wparam, intptr_t lparam) override {
        got.push_back({message, wparam});
        // The base still handles the message, so recording does not change the dispatch being
        // tested.
        return WIDGET::HandleMessage(message, wparam, lparam);
    }
};

TEST_F(UiRootInputTest, ButtonMessagesCarryTheirKeyFlags) {
    auto* probe = new FlagProbe;
    Find("UI.main")->AddChild(probe);
    // AddChild takes its own reference, so the creator's is dropped here. The probe pointer stays
    // valid for as long as the parent holds the child.
    probe->Release();
    probe->SetRectRaw({500, 500, 40, 40});
    struct Case {
        int message;
        intptr_t flags;
        int widgetMessage;
    } cases[] = {
        {kLeftUp, MK_CONTROL, 8},  {kLeftUp, MK_SHIFT, 8},         {kRightDown, MK_CONTROL | MK_RBUTTON, 10},
        {kRightDown, MK_SHIFT, 10}, {kLeftDown, MK_CONTROL | MK_LBUTTON, 7}, {kRightUp, MK_SHIFT, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        probe->got.clear();
        // The first row is a release with no press before it; it must reach the widget all the
        // same.
        Input(c.message, c.flags, 510, 510);
        ASSERT_FALSE(probe->got.empty());
        // Only the last message is compared, because one input may make the widget receive others
        // first.
        EXPECT_EQ(c.widgetMessage, probe->got.back().first);
        EXPECT_EQ(c.flags, probe->got.back().second);
    }
}

}  // namespace
}  // namespace uitest
