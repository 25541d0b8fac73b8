// CHANGEBAR state cycling and PICLABEL's picture-font caption.
#include <gtest/gtest.h>

#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/classes/state_buttons.h"
#include "ui/classes/ui_classes.h"
#include "ui/widget/ui_glue.h"

namespace uitest {
namespace {

class StateButtonsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The layouts name widgets by type string, so the classes are registered before any test
        // calls LoadRoot.
        RegisterUiClasses();
    }
    void Click(int x, int y) {
        UiRootInput(kLeftDown, 0, Point(x, y));
        UiRootInput(kLeftUp, 0, Point(x, y));
    }
};

TEST_F(StateButtonsTest, ChangeBarCyclesWrapsOrStops) {
    std::string many;
    // Forty quoted states with a trailing comma, which a Lua table accepts; spliced into the
    // layout below.
    for (int i = 0; i < 40; ++i) many += "'s" + std::to_string(i) + "',";
    ASSERT_TRUE(LoadRoot(R"(AllScreen = { }, children = { main = { type = "SCREEN", rect = {0, 0, 800, 600}, children = {
        wrap = { type = "CHANGEBAR", rect = {0, 0, 50, 20}, statestring = {'a', 'b', 'c'} },
        stop = { type = "CHANGEBAR", rect = {0, 30, 50, 20}, statestring = {'a', 'b', 'c'}, extendstyle = 5 },
        v7w = { type = "CHANGEBAR", rect = {0, 60, 50, 20}, statestring = {'a', 'b', 'c'}, value = 7 },
        v7c = { type = "CHANGEBAR", rect = {0, 90, 50, 20}, statestring = {'a', 'b', 'c'}, extendstyle = 5, value = 7 },
        many = { type = "CHANGEBAR", rect = {0, 120, 50, 20}, statestring = { )" + many + R"( } },
        spin = { type = "SPIN", rect = {100, 0, 10, 10}, style = 4, buddywidget = "UI.main.wrap" },
        back = { type = "SPIN", rect = {120, 0, 10, 10}, style = 0, buddywidget = "UI.main.wrap" },
      } } })"));
    ShowScreen("main");
    struct Case {
        int y;
        std::vector<std::string> captions;
    } cases[] = {{5, {"b", "c", "a", "b"}}, {35, {"b", "c", "c", "c"}}};
    // y 5 falls in wrap's row and y 35 in stop's. Both start at "a", so the third click tells them
    // apart: wrap returns to "a", stop stays on "c". Four clicks leave wrap at index 1, where the
    // spin checks below pick it up.
    for (const Case& c : cases) {
        std::vector<std::string> seen;
        for (size_t i = 0; i < c.captions.size(); ++i) {
            Click(10, c.y);
            seen.push_back(Root()->FindHitWidget(10, c.y)->GetText());
        }
        EXPECT_EQ(c.captions, seen) << c.y;
    }
    // With three states, a value of 7 is out of range: the wrapping bar goes to 0 (not 7 modulo 3,
    // which is 1) and the stopping bar to its last index, 2.
    EXPECT_EQ(0, static_cast<CHANGEBAR*>(Find("UI.main.v7w"))->StateIndex());
    EXPECT_EQ(2, static_cast<CHANGEBAR*>(Find("UI.main.v7c"))->StateIndex());
    // This 32 is the property id; the 32 expected below is the number of states kept out of the 40
    // given.
    PropValue count(32, 0, 0, nullptr);
    Find("UI.main.many")->GetProperty(count);
    EXPECT_EQ(32, count.value);

    auto* wrap = static_cast<CHANGEBAR*>(Find("UI.main.wrap"));  // at "b" (index 1)
    // x 105 hits spin, which steps its buddy forward from 1 to 2; x 125 hits back, whose two
    // clicks bring it down to 0.
    Click(105, 5);
    EXPECT_EQ(2, wrap->StateIndex());
    Click(125, 5);
    Click(125, 5);
    EXPECT_EQ(0, wrap->StateIndex());
}

TEST_F(StateButtonsTest, PicLabelDrawsGlyphCells) {
    // A 10-frame picture font of 4x6 glyphs: bytes 32..41 have glyphs.
    const std::string font = MakeSpriteSetFile(::testing::TempDir() + "/font.gsa", 4, 6, 4, 6, 10, 0xFFFFFFFF);
    ASSERT_TRUE(LoadRoot(R"(AllScreen = { }, children = { main = { type = "SCREEN", rect = {0, 0, 800, 600}, children = {
        pic = { type = "PICLABEL", rect = {0, 0, 40, 40}, textsize = 8, fontpic = ')" + font + R"(' },
      } } })"));
    ShowScreen("main");
    // "#" is no hex digit, so the \x01 escape ends before it.
    Find("UI.main.pic")->SetText("!\x01#z\n$");
    display_.ClearLog();
    DrawUi();
    std::vector<std::pair<int64_t, int64_t>> at;
    // A 6-high glyph sits 1 pixel down in its 8-high cell, so the lines draw at y 1 and 8 + 1 = 9.
    for (const auto& c : display_.Calls("DrawSurface")) at.push_back({c.args[0], c.args[1]});
    // Cells of 4 (advance) by 8: "!" at 0, 0x01 an empty cell, "#" at 8, "z" skipped,
    // the line feed starts a new line and takes the first cell, "$" after it.
    EXPECT_EQ((std::vector<std::pair<int64_t, int64_t>>{{0, 1}, {8, 1}, {4, 9}}), at);
}

}  // namespace
}  // namespace uitest
