// TABWIN: tabs outside the page, drawing only the selected page's children,
// tab order wrapping and selection by keyboard focus.
#include <gtest/gtest.h>

#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/classes/tab_win.h"
#include "ui/classes/ui_classes.h"
#include "ui/widget/ui_glue.h"

namespace uitest {
namespace {

class TabWinTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        RegisterUiClasses();
        ASSERT_TRUE(LoadRoot(R"(AllScreen = { }, children = { main = { type = "SCREEN", rect = {0, 0, 800, 600}, children = {
          p1 = { type = "TABWIN", rect = {100, 100, 300, 200}, tabrect = {10, 0, 60, 20}, tabwintype = 2, groupid = 1,
                 groupstop = 0, tabstop = 0, extendstyle = 1, drawflag = 3, bkcolor = {10, 20, 30, 255},
                 edgecolor = {255, 0, 0, 255},
                 children = { kid1 = { type = "WIDGET", rect = {110, 110, 20, 20}, bkcolor = {1, 2, 3, 255}, drawflag = 2 } } },
          p2 = { type = "TABWIN", rect = {100, 100, 300, 200}, tabrect = {80, 0, 60, 20}, tabwintype = 1, groupid = 1,
                 groupstop = 1, tabstop = 1, extendstyle = 1,
                 children = { kid2 = { type = "WIDGET", rect = {120, 120, 20, 20} } } },
        } } })"));
        ShowScreen("main");
    }
};

TEST_F(TabWinTest, TabsHitDrawAndCycle) {
    auto* p1 = static_cast<TABWIN*>(Find("UI.main.p1"));
    auto* p2 = static_cast<TABWIN*>(Find("UI.main.p2"));
    EXPECT_EQ(-20, p1->tabRect_.y);  // above the page
    EXPECT_EQ(200, p2->tabRect_.y);  // below the page, 200 high
    EXPECT_TRUE(p1->HitTest(120, 85));
    EXPECT_FALSE(p1->HitTest(300, 85));

    p2->CheckInGroup();
    EXPECT_TRUE(p2->IsChecked());
    EXPECT_FALSE(p1->IsChecked());
    display_.ClearLog();
    DrawUi();
    // The unselected page draws its tab's fill and edge but not its child.
    bool tabFill = false, childFill = false;
    for (const auto& c : display_.Calls("FillRect")) {
        if (c.args[0] == 110 && c.args[1] == 80) tabFill = true;
        if (c.args[0] == 110 && c.args[1] == 110) childFill = true;
    }
    EXPECT_TRUE(tabFill);
    EXPECT_FALSE(childFill);

    // Tab on the last page wraps to the first and, by its extendstyle, selects it.
    Root()->SetFocus(p2);
    UiRootInput(kKeyFirst, 9, 0);
    EXPECT_EQ(p1, GetUiFocus());
    EXPECT_TRUE(p1->IsChecked());
    EXPECT_FALSE(p2->IsChecked());
}

}  // namespace
}  // namespace uitest
