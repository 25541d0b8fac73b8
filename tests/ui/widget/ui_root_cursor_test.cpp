// The root's cursors, the screen's world cursor, the drag image and the tree
// written back as text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/widget/ui_glue.h"

namespace uitest {
namespace {

class UiRootCursorTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        normal_ = MakeSpriteSetFile((dir_ / "normal.gsa").string(), 4, 4, 4, 4, 8, 0xFFFFFFFF);
        drag_ = MakeSpriteSetFile((dir_ / "drag.gsa").string(), 6, 6, 6, 6, 1, 0xFFFFFFFF);
        ASSERT_TRUE(LoadRoot(R"(
            AllCursor = { { name = "Normal", path = ')" + normal_ + R"(', step = 0.8, hotspot = {1, 2}, holdframe = 4,
                            rightframe = 6 },
                          { name = "DragCursor", path = ')" + drag_ + R"(' },
                          { path = "nameless.gsa" },
                          { name = "Attack" } },
            children = { main = { type = "SCREEN", rect = {0, 0, 800, 600}, cursor = "Normal", idletime = 0,
              children = { item = { type = "WIDGET", rect = {10, 10, 40, 40}, dragtype = 2, dragindex = 3,
                                    itemdragflag = 0, cursor = "Attack", custombuffer = 8 } } } })"));
        ShowScreen("main");
        SetUiHook(kHookItemQuery, [](void* r, WIDGET*) {
            static_cast<UiItemQueryRecord*>(r)->dragAllowed = 1;
            return 0;
        });
    }
    std::string normal_, drag_;
};

// The cursor plays by the updates' seconds, and one newly chosen starts at
// its first frame whatever the clock says; a playback puts the recorded one
// back at its recorded place.
TEST_F(UiRootCursorTest, CursorAdvancesByUpdatesAndStartsAtItsFirstFrame) {
    AnimatedPicture* normal = Root()->GetCurrentCursor();
    ASSERT_NE(nullptr, normal);
    ASSERT_EQ("Normal", normal->GetName());
    struct Step {
        double seconds;
        int frame;  // of the four frames before "holdframe" 4, 0.8 s a cycle
    } steps[] = {{0.1, 0}, {0.15, 1}, {0.25, 2}, {0.2, 3}, {0.2, 0}, {0.15, 1}};
    for (const Step& s : steps) {
        UpdateUiTree(s.seconds);
        EXPECT_EQ(s.frame, normal->CurrentFrame(false, false)) << s.seconds;
    }
    Root()->SelectCursor("Attack");
    Root()->SelectCursor("Normal");
    EXPECT_EQ(0, normal->CurrentFrame(false, false));
    UpdateUiTree(0.25);
    EXPECT_EQ(1, normal->CurrentFrame(false, false));
    // Choosing the cursor already shown keeps its place.
    Root()->SelectCursor("Normal");
    EXPECT_EQ(1, normal->CurrentFrame(false, false));
    // A restored cursor takes its place in the cycle (2.05 s: 0.45 into it).
    Root()->SelectCursor("Attack");
    EXPECT_TRUE(Root()->RestoreCursor("Normal", 2.05f));
    EXPECT_EQ(normal, Root()->GetCurrentCursor());
    EXPECT_EQ(2, normal->CurrentFrame(false, false));
    EXPECT_FALSE(Root()->RestoreCursor("NoSuchCursor", 0.1f));
    EXPECT_EQ(normal, Root()->GetCurrentCursor());
}

TEST_F(UiRootCursorTest, CursorsLoadSelectAndDraw) {
    ASSERT_EQ(3u, Root()->Cursors().size());  // the entry without a name makes none
    int x = 0, y = 0;
    EXPECT_EQ("Normal", Root()->GetCursorInfo(x, y));
    AnimatedPicture* normal = Root()->GetCurrentCursor();
    EXPECT_EQ(1, normal->hotspotX_);
    EXPECT_EQ(2, normal->hotspotY_);
    EXPECT_EQ(4, normal->holdFrame_);
    EXPECT_EQ(6, normal->rightFrame_);
    // Over the item its own cursor is chosen; an unknown name keeps the current one.
    UiRootInput(512, 0, Point(20, 20));
    EXPECT_EQ("Attack", Root()->GetCursorInfo(x, y));
    Root()->SelectCursor("NoSuchCursor");
    EXPECT_EQ("Attack", Root()->GetCursorInfo(x, y));
    // While an item is dragged the drag cursor wins whatever is asked.
    UiRootInput(513, 0, Point(20, 20));
    ASSERT_TRUE(Root()->GetDrag().Active());
    Root()->SelectCursor("Normal");
    EXPECT_EQ("DragCursor", Root()->GetCursorInfo(x, y));
    // The frame draws the dragged item (hook 17) centred on the mouse, then the cursor.
    hookCalls_.clear();
    display_.ClearLog();
    DrawUi();
    auto items = HookCalls(kHookDrawItem);
    ASSERT_EQ(1u, items.size());
    EXPECT_EQ((std::vector<int32_t>{0, 0, 40, 40, 2, 3, -1, -1, -1}), items[0].ints);
    ASSERT_EQ(1u, HookCalls(kHookDrawCursor).size());
    auto draws = display_.Calls("DrawSurface");
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(20, draws.back().args[0]);  // no hot spot on the drag cursor
    // A game that draws the cursor itself says so through hook 1.
    SetUiHook(kHookDrawCursor, [](void* r, WIDGET*) {
        static_cast<UiFlagRecord*>(r)->drawn = 1;
        return 0;
    });
    display_.ClearLog();
    DrawUi();
    EXPECT_TRUE(display_.Calls("DrawSurface").empty());
    // Hidden UI cursor: no hook, no picture.
    ShowUiCursor(false);
    hookCalls_.clear();
    DrawUi();
    EXPECT_TRUE(HookCalls(kHookDrawCursor).empty());
}

TEST_F(UiRootCursorTest, ScreenFollowsTheWorldCursorWhileTheMouseRests) {
    SetUiHook(kHookWorldCursor, [](void* r, WIDGET*) {
        auto* rec = static_cast<UiCursorNameRecord*>(r);
        std::memset(rec->name, 'A', sizeof rec->name);  // unterminated: cut to 15 bytes
        std::memcpy(rec->name, "Attack", 7);
        return 0;
    });
    UiRootInput(512, 0, Point(500, 500));  // the bare screen: tip pending
    UiTick(0.3, 2, 0.2);
    int x = 0, y = 0;
    EXPECT_EQ("Attack", Root()->GetCursorInfo(x, y));
    EXPECT_EQ("Attack", Root()->GetCurrentScreen()->GetCursorName());
}

TEST_F(UiRootCursorTest, TreeWrittenAsText) {
    Find("UI.main.item")->SetScriptText("type = 'WIDGET',\n");
    Root()->SetScriptText("AllScript = {},\n");
    auto path = dir_ / "tree.lua";
    FILE* f = std::fopen(path.string().c_str(), "w");
    ASSERT_NE(f, nullptr);
    Root()->WriteAsText(f);
    std::fclose(f);
    // Screens are not written with the root.
    EXPECT_EQ("UI=\n{\nAllScript = {},\n\nchildren=\n{\n};\n\n\n};\n\n\n", yxtest::ReadFile(path));
    f = std::fopen(path.string().c_str(), "w");
    Root()->GetCurrentScreen()->WriteAsText(f);
    std::fclose(f);
    EXPECT_EQ("UI.children.main=\n{\n\nchildren=\n{\nitem=\n{\ntype = 'WIDGET',\n\n};\n\n\n};\n\n\n\n};\n\n\n",
              yxtest::ReadFile(path));
}

}  // namespace
}  // namespace uitest
