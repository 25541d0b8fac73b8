// SWITCHER, SHAPER and TABLIST driven through the root: groups shown after
// initialisation and switched by property 56, lines drawn in the colour the
// shaper had when it loaded, and tabs that open over several frames.
#include <gtest/gtest.h>

#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/classes/switcher.h"
#include "ui/classes/ui_classes.h"
#include "ui/widget/ui_glue.h"

namespace uitest {
namespace {

class SwitcherTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        RegisterUiClasses();
        ASSERT_TRUE(LoadRoot(R"(AllScreen = { }, children = { main = { type = "SCREEN", rect = {0, 0, 800, 600}, children = {
          sw = { type = "SWITCHER", rect = {0, 0, 100, 100}, switchto = 2, children = {
            one = { type = "WIDGET", rect = {0, 0, 10, 10}, groupid = 1 },
            two = { type = "WIDGET", rect = {0, 0, 10, 10}, groupid = 2 },
            free = { type = "WIDGET", rect = {0, 0, 10, 10} } } },
          sh = { type = "SHAPER", rect = {200, 0, 100, 100}, drawcolor = {0, 255, 0, 255},
                 lines = { {0, 0, 10, 0}, {0, 0, 0, 10, 0xFFFF0000}, {5}, {1, 2, 3, 4, 0xFF0000FF, 99} } },
          tl = { type = "TABLIST", rect = {400, 0, 100, 100}, pathspeed = 10, children = {
            t0 = { type = "CHECK", rect = {0, 0, 100, 20}, minheight = 20, groupid = 0, groupstop = 0 },
            t1 = { type = "CHECK", rect = {0, 20, 100, 20}, minheight = 20, groupid = 0, groupstop = 1 },
            t2 = { type = "CHECK", rect = {0, 40, 100, 20}, minheight = 20, groupid = 0, groupstop = 2 },
            fixed = { type = "WIDGET", rect = {0, 90, 100, 10}, groupid = 0, groupstop = -1 } } },
        } } })"));
        ShowScreen("main");
    }
    WIDGET* Get(const std::string& path) { return Find("UI.main." + path); }
    void Click(WIDGET* w) {
        const Rect r = w->GetRect();
        UiRootInput(kLeftDown, 0, Point(r.x + 5, r.y + 5));
        UiRootInput(kLeftUp, 0, Point(r.x + 5, r.y + 5));
    }
    std::vector<int> Heights() {
        std::vector<int> h;
        for (const char* t : {"tl.t0", "tl.t1", "tl.t2"}) h.push_back(Get(t)->GetRect().h);
        return h;
    }
    std::vector<int> Tops() {
        std::vector<int> y;
        for (const char* t : {"tl.t0", "tl.t1", "tl.t2"}) y.push_back(Get(t)->GetRect().y);
        return y;
    }
};

TEST_F(SwitcherTest, SwitcherShowsOneGroup) {
    struct Case {
        int group;
        bool one, two;
    } cases[] = {{2, false, true}, {1, true, false}, {7, false, false}};
    for (const Case& c : cases) {
        if (c.group != 2) Run("Win_SetValue('UI.main.sw', " + std::to_string(c.group) + ", 56)");
        EXPECT_EQ(c.one, Get("sw.one")->HasVisibleStyle()) << c.group;
        EXPECT_EQ(c.two, Get("sw.two")->HasVisibleStyle()) << c.group;
        EXPECT_TRUE(Get("sw.free")->HasVisibleStyle()) << c.group;
    }
    EXPECT_EQ(2, static_cast<SWITCHER*>(Get("sw"))->switchTo_);
}

TEST_F(SwitcherTest, ShaperDrawsItsLines) {
    display_.ClearLog();
    DrawUi();
    std::vector<std::vector<int64_t>> lines;
    for (const auto& c : display_.Calls("DrawLine")) lines.push_back(c.args);
    const std::vector<std::vector<int64_t>> expected = {
        {200, 0, 210, 0, 0xFF00FF00},  // no colour: the draw colour it loaded with
        {200, 0, 200, 10, 0xFFFF0000},
        {205, 0, 200, 0, 0xFF00FF00},  // missing coordinates are 0
        {201, 2, 203, 4, 0xFF0000FF},  // numbers past the fifth are ignored
    };
    EXPECT_EQ(expected, lines);
    static_cast<SHAPER*>(Get("sh"))->SetDrawLines(0);
    display_.ClearLog();
    DrawUi();
    EXPECT_TRUE(display_.Calls("DrawLine").empty());
}

TEST_F(SwitcherTest, TabListOpensOverFrames) {
    Click(Get("tl.t1"));
    UpdateUiTree(0.02);
    // Free space 40 plus the speed 10, limited to the room: open at once.
    EXPECT_EQ((std::vector<int>{20, 60, 20}), Heights());
    EXPECT_EQ((std::vector<int>{0, 20, 80}), Tops());
    UpdateUiTree(0.02);
    EXPECT_FALSE(Get("tl")->GetState() & kStateDirty);

    // Clicked again (unchecked): every tab keeps its height.
    Click(Get("tl.t1"));
    UpdateUiTree(0.02);
    EXPECT_EQ((std::vector<int>{20, 60, 20}), Heights());

    // A new open tab grows by 10 a frame while the others shrink to their minimum.
    Click(Get("tl.t0"));
    std::vector<std::vector<int>> frames;
    for (int i = 0; i < 5; ++i) {
        UpdateUiTree(0.02);
        frames.push_back(Heights());
    }
    EXPECT_EQ((std::vector<std::vector<int>>{{30, 50, 20}, {40, 40, 20}, {50, 30, 20}, {60, 20, 20}, {60, 20, 20}}),
              frames);
    EXPECT_EQ((std::vector<int>{0, 60, 80}), Tops());
    // A tab without a place in the order is neither moved nor resized.
    EXPECT_EQ(90, Get("tl.fixed")->GetRect().y);
    EXPECT_EQ(10, Get("tl.fixed")->GetRect().h);
}

}  // namespace
}  // namespace uitest
