// COMBOBOX: the drop-down's visibility follows the check button both ways.
// Child rectangles in the scripts are relative to the parent.
#include <gtest/gtest.h>

#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/classes/combo_box.h"
#include "ui/classes/ui_classes.h"
#include "ui/widget/ui_glue.h"

namespace uitest {
namespace {

// Drives three combo boxes through mouse input and script calls and checks that the drop-down's
// visibility and the check button's state stay equal. SetUp loads this script and shows its
// screen, after which clicks go through the root and find their widget by position. combo has both
// parts, solo has a plain button in place of a check button, and two has a pair of candidates for
// the drop-down.
const char* const kCombos = R"(
    AllScreen = { },
    children = {
      main = { type = "SCREEN", rect = {0, 0, 800, 600}, children = {
        combo = { type = "COMBOBOX", rect = {10, 10, 150, 20}, children = {
          btn = { type = "CHECK", rect = {130, 0, 20, 20}, OnCheck = function(c) log('K:' .. c) end },
          drop = { type = "LISTBOX", rect = {0, 20, 150, 60}, style = 0x102, visible = 0, extendstyle = 2,
                   itemheight = 20, itemnum = 3 } } },
        solo = { type = "COMBOBOX", rect = {300, 10, 150, 20}, children = {
          drop = { type = "WIDGET", rect = {0, 20, 100, 50}, style = 0x100, visible = 0 },
          plain = { type = "BUTTON", rect = {130, 0, 20, 20} } } },
        two = { type = "COMBOBOX", rect = {500, 10, 150, 20}, children = {
          a = { type = "WIDGET", rect = {0, 20, 100, 50}, style = 0x100, visible = 0 },
          b = { type = "WIDGET", rect = {0, 20, 100, 50}, style = 0x100, visible = 0 },
          btn = { type = "CHECK", rect = {130, 0, 20, 20} } } },
      } } }
)";

class ComboBoxTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        RegisterUiClasses();
        ASSERT_TRUE(LoadRoot(kCombos));
        // OnCheck looks log up only when it runs, so defining it after the load is soon enough,
        // provided no click comes earlier.
        Run("log = function(s) events = (events or '') .. s .. ';' end");
        ShowScreen("main");
    }
    // Coordinates are screen ones: combo's btn spans x from 10 + 130 = 140 to 160 and y from 10 to
    // 30, so (150, 20) is its centre.
    void Click(int x, int y) {
        UiRootInput(kLeftDown, 0, Point(x, y));
        UiRootInput(kLeftUp, 0, Point(x, y));
    }
    bool Shown(const char* path) { return Find(path)->HasVisibleStyle(); }
};

TEST_F(ComboBoxTest, DropDownFollowsTheButton) {
    auto* combo = static_cast<COMBOBOX*>(Find("UI.main.combo"));
    WIDGET* btn = Find("UI.main.combo.btn");
    ASSERT_EQ(btn, combo->Toggle());
    ASSERT_EQ(Find("UI.main.combo.drop"), combo->DropDown());
    EXPECT_EQ(btn, combo->DropDown()->GetRelation(kRelBuddy));
    struct Step {
        const char* action;
        bool checked, shown;
    } steps[] = {
        {"click", true, true},     // opens
        {"click", false, false},   // closes
        {"click", true, true},
        {"hide", false, false},    // a script hides the choice: the button follows
        {"click", true, true},     // so the next click opens again
        {"outside", false, false}, // a click elsewhere closes the shown-on-top part
        {"click", true, true},
    };
    // The steps share one widget tree, so each starts from the state the previous one left; an
    // extra click would invert the next one.
    for (const Step& s : steps) {
        const std::string a = s.action;
        if (a == "click") Click(150, 20);
        if (a == "hide") Run("Win_ShowWidget('UI.main.combo.drop', false)");
        // (700, 500) lies outside all three combo boxes, on the bare screen.
        if (a == "outside") Click(700, 500);
        EXPECT_EQ(s.checked, btn->IsChecked()) << a;
        EXPECT_EQ(s.shown, Shown("UI.main.combo.drop")) << a;
    }
}

TEST_F(ComboBoxTest, WithoutButtonNothingMovesAndTheLastDropDownWins) {
    auto* solo = static_cast<COMBOBOX*>(Find("UI.main.solo"));
    EXPECT_EQ(nullptr, solo->Toggle());
    Click(440, 20);
    EXPECT_FALSE(Shown("UI.main.solo.drop"));
    // Changes visibility directly, the path on which a button would have to follow; here there is
    // none, and the hide must still take effect.
    Find("UI.main.solo.drop")->Show(true);
    Find("UI.main.solo.drop")->Show(false);
    EXPECT_FALSE(Shown("UI.main.solo.drop"));

    auto* two = static_cast<COMBOBOX*>(Find("UI.main.two"));
    EXPECT_EQ(Find("UI.main.two.b"), two->DropDown());
    Click(640, 20);
    EXPECT_TRUE(Shown("UI.main.two.b"));
    EXPECT_FALSE(Shown("UI.main.two.a"));
    // Removing the drop-down leaves a combo box that no longer opens anything.
    Run("Win_DeleteWidget('UI.main.two.b')");
    EXPECT_EQ(nullptr, two->DropDown());
    // Whatever state the removal left the button in, one of these two clicks turns it on, and a
    // must not step in as the new drop-down.
    Click(640, 20);
    Click(640, 20);
    EXPECT_FALSE(Shown("UI.main.two.a"));
}

}  // namespace
}  // namespace uitest
