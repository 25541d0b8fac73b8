// SCREEN, DIALOG, SYSDIALOG, MESSAGEBOX, MENU and CONSOLE.
#include <gtest/gtest.h>

#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/widget/menu_console.h"
#include "ui/widget/screen_widgets.h"
#include "ui/widget/ui_glue.h"

namespace uitest {
namespace {

// LoadRoot puts this text between the braces of the UI table, so it has none of its own. The
// screen names its message box and console by full path, and the handlers leave their results in
// Lua globals that the tests read with Global(). A counter that never ran reads as "nil".
const char* const kRoot = R"(
    children = {
      main = { type = "SCREEN", rect = {0, 0, 800, 600}, msgboxwidget = "UI.main.box", consolewidget = "UI.main.con",
        OnClick = function() screenClicks = (screenClicks or 0) + 1 end,
        children = {
          asker = { type = "WIDGET", rect = {0, 0, 10, 10},
                    OnMsgBoxOk = function(id, tag) answer = "ok " .. id .. " " .. tag end,
                    OnMsgBoxCancel = function(id, tag) answer = "cancel " .. id .. " " .. tag end },
          box = { type = "MESSAGEBOX", rect = {100, 100, 200, 100}, visible = 0,
                  OnOk = function() answer = "box ok" end, OnCancel = function() answer = "box cancel" end },
          dlg = { type = "DIALOG", rect = {400, 100, 100, 100}, style = 0x800000,
                  OnOk = function() dlgOk = (dlgOk or 0) + 1 end },
          sys = { type = "SYSDIALOG", rect = {400, 300, 100, 100}, style = 0x80, dragrect = {0, 0, 100, 20},
                  OnOk = function() sysOk = (sysOk or 0) + 1 end, OnCancel = function() sysCancel = (sysCancel or 0) + 1 end },
          t1 = { type = "WIDGET", rect = {0, 500, 10, 10}, tabstop = 2 },
          t2 = { type = "WIDGET", rect = {20, 500, 10, 10}, tabstop = 5 },
          t3 = { type = "WIDGET", rect = {40, 500, 10, 10}, tabstop = 9 },
          con = { type = "CONSOLE", rect = {0, 0, 300, 400} },
          menu = { type = "MENU", rect = {600, 0, 100, 10}, clientrect = {0, 5, 100, 0}, children = {
            m1 = { type = "WIDGET", rect = {0, 0, 100, 20}, groupstop = 2 },
            m2 = { type = "WIDGET", rect = {0, 0, 100, 30}, groupstop = 0 },
            m3 = { type = "WIDGET", rect = {0, 0, 100, 20}, groupstop = 1 } } },
        } } })";

class ScreenWidgetsTest : public UiTest {
protected:
    // The order matters: the root must be loaded before its screen can be shown. The cast also
    // proves that the loader built a MESSAGEBOX for that type name, and box_ is then used without
    // further checks.
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(LoadRoot(kRoot));
        ShowScreen("main");
        ASSERT_NE(Root()->GetCurrentScreen(), nullptr);
        box_ = dynamic_cast<MESSAGEBOX*>(Find("UI.main.box"));
        ASSERT_NE(box_, nullptr);
    }
    MESSAGEBOX* box_ = nullptr;
};

TEST_F(ScreenWidgetsTest, MessageBoxModes) {
    EXPECT_FALSE(box_->HasVisibleStyle());
    EXPECT_EQ(1, UiMessageBox(1, "text one", "title", 5));
    EXPECT_TRUE(box_->HasVisibleStyle());
    EXPECT_EQ("title", box_->GetText());
    // Property 76 gives the message text and 75 the id. Each holds what the last GetProperty call
    // put there, so the text is fetched again after each change.
    PropValue text(76, 0, 0, nullptr), id(75, 0, 0, nullptr);
    box_->GetProperty(text);
    box_->GetProperty(id);
    EXPECT_EQ("text one", text.text);
    EXPECT_EQ(5, id.value);
    // Mode 2 with another id changes nothing.
    EXPECT_EQ(0, UiMessageBox(2, "other", "t2", 6));
    box_->GetProperty(text);
    EXPECT_EQ("text one", text.text);
    // Mode 2 with the same id updates and returns the tag (0).
    EXPECT_EQ(0, UiMessageBox(2, "text two", "t2", 5));
    box_->GetProperty(text);
    EXPECT_EQ("text two", text.text);
    EXPECT_TRUE(box_->HasVisibleStyle());
    // Mode 0 hides; mode 2 on a hidden box changes nothing.
    UiMessageBox(0, "bye", "t3", 5);
    EXPECT_FALSE(box_->HasVisibleStyle());
    EXPECT_EQ(0, UiMessageBox(2, "again", "t4", 5));
    // The title is t3, not t2: mode 0 stores its texts even though it hides the box, and the
    // refused mode 2 call after it leaves them alone.
    EXPECT_EQ("t3", box_->GetText());
}

TEST_F(ScreenWidgetsTest, MessageBoxAnswersTheSenderOrItself) {
    WIDGET* asker = Find("UI.main.asker");
    EXPECT_EQ(1, Root()->ShowMessageBoxWidget(1, "sure?", "q", 9, asker, 33));
    // Notify 6 is the OK answer and 7 is cancel. The box hides itself and calls the sender's
    // handler with the id and the tag, here 9 and 33.
    box_->Notify(6, 0, 0);
    EXPECT_FALSE(box_->HasVisibleStyle());
    EXPECT_EQ("ok 9 33", Global("answer"));
    Root()->ShowMessageBoxWidget(1, "sure?", "q", 10, asker, 44);
    box_->Notify(7, 0, 0);
    EXPECT_EQ("cancel 10 44", Global("answer"));
    // Without a sender the box answers with its own OnOk / OnCancel.
    UiMessageBox(1, "plain", "q", 11);
    box_->Notify(6, 0, 0);
    EXPECT_EQ("box ok", Global("answer"));
    UiMessageBox(1, "plain", "q", 11);
    box_->Notify(7, 0, 0);
    EXPECT_EQ("box cancel", Global("answer"));
    // A sender destroyed meanwhile counts as none.
    Root()->ShowMessageBoxWidget(1, "sure?", "q", 12, asker, 1);
    // The asker pointer must not be used after this line. The box still has to answer, and since
    // the last answer was "box cancel", the "box ok" below can only come from this call.
    Find("UI.main")->RemoveChild(asker);
    box_->Notify(6, 0, 0);
    EXPECT_EQ("box ok", Global("answer"));
    // Companion widgets are hidden each time the screen initialises.
    UiMessageBox(1, "stale", "q", 13);
    ShowScreen("main");
    EXPECT_FALSE(box_->HasVisibleStyle());
}

TEST_F(ScreenWidgetsTest, DialogThatStaysShownStillFiresOk) {
    WIDGET* dlg = Find("UI.main.dlg");
    // The same notify 6 that hides a message box runs OnOk here and leaves the dialog visible.
    dlg->Notify(6, 0, 0);
    EXPECT_TRUE(dlg->HasVisibleStyle());
    EXPECT_EQ("1", Global("dlgOk"));
    EXPECT_EQ(5, [&] { PropValue p(30, 0, 0, nullptr); dlg->GetProperty(p); return static_cast<int>(p.value); }());
}

TEST_F(ScreenWidgetsTest, SysDialogConfirmsOutsideItsDragAreaAndCancelsOnRightClick) {
    // 513 and 514 are left button down and up, 516 is right button down. The dialog starts at y
    // 300 and its drag area is 20 high, so y 310 is inside it and y 350 is below it.
    UiRootInput(513, 0, Point(450, 310));  // inside the drag area
    UiRootInput(514, 0, Point(450, 310));
    EXPECT_EQ("nil", Global("sysOk"));
    UiRootInput(513, 0, Point(450, 350));
    UiRootInput(514, 0, Point(450, 350));
    EXPECT_EQ("1", Global("sysOk"));
    // The right press cancels even within the drag area, and without waiting for the button to
    // come up.
    UiRootInput(516, 0, Point(450, 310));
    EXPECT_EQ("1", Global("sysCancel"));
}

TEST_F(ScreenWidgetsTest, ClicksOnTheScreenItselfFireNothing) {
    // The point (700, 590) lies on none of the screen's children, so the screen itself is hit. It
    // has an OnClick handler, which must still not run.
    for (int m : {513, 514, 515, 516, 517}) EXPECT_EQ(0, UiRootInput(m, 0, Point(700, 590)));
    EXPECT_EQ("nil", Global("screenClicks"));
}

TEST_F(ScreenWidgetsTest, TabWalksTheTabOrderAndWraps) {
    WIDGET* screen = Root()->GetCurrentScreen();
    // The focus starts on the screen, which is not in the tab order, so the first Tab (key 9) goes
    // to the lowest tabstop. The values 2, 5 and 9 have gaps: only their order counts, and the
    // fourth press wraps to t1.
    Root()->SetFocus(screen);
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i) {
        UiRootInput(264, 9, 0);
        order.push_back(Root()->GetFocus() ? Root()->GetFocus()->GetName() : "");
    }
    EXPECT_EQ((std::vector<std::string>{"t1", "t2", "t3", "t1"}), order);
    Find("UI.main.t2")->Show(false);
    UiRootInput(264, 9, 0);
    EXPECT_EQ("t1", Root()->GetFocus()->GetName());  // the hidden next one keeps the focus
}

TEST_F(ScreenWidgetsTest, MenuStacksVisibleChildrenByGroupstop) {
    WIDGET* menu = Find("UI.main.menu");
    // Invalidate makes the menu lay itself out. Children follow groupstop order from the client
    // top at 5: m2 (30 high) at 5, m3 (20) at 35 and m1 (20) at 55. The client height becomes 70,
    // and the menu adds its 5 pixels above and below for 80.
    menu->Invalidate();
    EXPECT_EQ(5, Find("UI.main.menu.m2")->GetRect().y);
    EXPECT_EQ(35, Find("UI.main.menu.m3")->GetRect().y);
    EXPECT_EQ(55, Find("UI.main.menu.m1")->GetRect().y);
    EXPECT_EQ(70, menu->GetClientRect().h);
    EXPECT_EQ(80, menu->GetRect().h);
    Find("UI.main.menu.m2")->Show(false);
    EXPECT_EQ(80, menu->GetRect().h);  // at the next post-update
    // The tick runs the post-update that notices the hidden m2. The remaining two children need
    // 40, so the menu shrinks to 50 and m3 moves up to 5.
    UiTick(0.3, 2, 0.2);
    EXPECT_EQ(40, menu->GetClientRect().h);
    EXPECT_EQ(50, menu->GetRect().h);
    EXPECT_EQ(5, Find("UI.main.menu.m3")->GetRect().y);
}

TEST_F(ScreenWidgetsTest, ConsoleKeepsTwentyLinesAndRunsScript) {
    auto* con = dynamic_cast<CONSOLE*>(Find("UI.main.con"));
    ASSERT_NE(con, nullptr);
    for (int i = 0; i < 21; ++i) UiConsolePrint("line %d", i);
    EXPECT_EQ(20, con->LineCount());
    EXPECT_STREQ("line 20", con->Line(0));
    EXPECT_STREQ("line 1", con->Line(19));
    con->Input("x = 5");
    EXPECT_EQ("5", Global("x"));
    EXPECT_STREQ(">>x = 5", con->Line(0));
    // A word with a slash changes what later input means: after /Say the text is echoed but not
    // run, so x keeps its 5. Setting property 405 to /Script turns script input back on.
    con->Input("/Say");
    con->Input("x = 6");
    EXPECT_EQ("5", Global("x"));
    EXPECT_STREQ(">>x = 6", con->Line(0));
    con->SetProperty(PropValue(405, 0, 0, "/Script"));
    con->Input("x = ");
    // The echo is added before the script runs, so the error message is newer and stands at index
    // 0.
    EXPECT_STREQ(">>x = ", con->Line(1));
    EXPECT_NE(std::string::npos, std::string(con->Line(0)).find("expected"));
    // A text of 256 characters is too long to be kept, yet it still takes up a line, an empty one.
    con->AddLine(std::string(256, 'a').c_str());
    EXPECT_STREQ("", con->Line(0));
    // Drawn from 32 pixels above the bottom, 16 apart.
    display_.ClearLog();
    DrawUi();
    auto boxes = display_.Calls("DrawTextBox");
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(400 - 32, boxes[0].args[1]);
    EXPECT_EQ(400 - 48, boxes[1].args[1]);
}

}  // namespace
}  // namespace uitest
