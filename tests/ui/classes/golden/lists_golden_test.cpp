// List widgets drawn by Kestrix.so through the display loader and compared
// pixel for pixel with golden pictures (YX_UPDATE_GOLDEN=1 rewrites them):
// a text list with colour codes and a link, a tree painted by a game hook,
// and an open combo box.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "app/display_loader.h"
#include "tests/ui/classes/support/test_tags.h"
#include "tests/ui/widget/support/golden_scene.h"
#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/classes/rich_text.h"
#include "ui/classes/text_list.h"
#include "ui/classes/tree_ctrl.h"
#include "ui/classes/ui_classes.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_loader.h"

namespace uitest {
namespace {

class ListsGoldenTest : public GoldenSceneTest {
protected:
    void SetUp() override {
        GoldenSceneTest::SetUp();
        RegisterUiClasses();
    }
    void TearDown() override {
        RichText::SetDrawDisplay(nullptr);
        GoldenSceneTest::TearDown();
    }
    // Rich items measure and draw through the loaded library.
    void OnSceneLoaded() override { RichText::SetDrawDisplay(&loader_); }
    // The lists settle (layout, scrolling) in an update before they draw.
    void DrawAndCompare(const std::string& name, int x, int y, int w, int h) {
        UpdateUiTree(0.02);
        GoldenSceneTest::DrawAndCompare(name, x, y, w, h);
    }
};

TEST_F(ListsGoldenTest, TextListWithColourCodesAndALink) {
    ASSERT_TRUE(LoadScene(R"(
        chat = { type = "TEXTLIST", rect = {10, 10, 220, 70}, textsize = 12, rowspace = 2, richmode = 31,
                 textstyle = 0, drawflag = 0x3, bkcolor = {20, 30, 60, 255}, edgecolor = {200, 200, 200, 255},
                 linkcolor = {80, 160, 255, 255}, maxline = 4 })"));
    InstallTestTagHook();
    // The game fills the text palette; these four stand in for it.
    loader_.SetPaletteColor(2, 0xFFFFC040u);
    loader_.SetPaletteColor(5, 0xFF40C0FFu);
    loader_.SetPaletteColor(16, 0xFF40FF40u);
    loader_.SetPaletteColor(20, 0xFFFF4040u);
    auto* chat = static_cast<TEXTLIST*>(Find("UI.main.chat"));
    // The oldest of five lines drops out; the rest stick to the bottom.
    const char* const lines[] = {
        "dropped", "/C02[系统]/C00 欢迎来到游戏", "/C05世界/C00: 组队 /<go>点这里/<> 去副本",
        "a long line that wraps onto a second row of the pane", "/C16完成/C00 /C20失败",
    };
    for (const char* l : lines) chat->AddLine(l, 0xFFFFFFFF, nullptr);
    DrawAndCompare("textlist_colours_link", 0, 0, 240, 90);
}

TEST_F(ListsGoldenTest, TreePaintedByTheGame) {
    ASSERT_TRUE(LoadScene(R"(
        tree = { type = "TREECTRL", rect = {10, 10, 160, 100}, treeid = 1, extendstyle = 0x2, textsize = 12,
                 drawflag = 0x3, bkcolor = {30, 30, 30, 255}, edgecolor = {120, 120, 120, 255} })"));
    static const std::map<int, std::vector<int>> children = {{1, {10, 20, 30}}, {10, {11, 12}}, {30, {31}}};
    SetUiHook(kHookTreeChildren, [](void* r, WIDGET*) {
        auto* q = static_cast<UiTreeChildQuery*>(r);
        q->offsetX = 16;
        q->offsetY = 2;
        q->width = 120;
        q->height = 16;
        q->hitW = 12;
        q->hitH = 16;
        if (auto it = children.find(q->id); it != children.end()) {
            q->count = static_cast<int32_t>(it->second.size());
            for (size_t i = 0; i < it->second.size(); ++i) q->ids[i] = it->second[i];
        }
        return 1;
    });
    // The game paints each row: a box whose colour tells selected, hovered
    // and closed rows apart, and the node's number.
    IDisplay* d = &loader_;
    SetUiHook(kHookDrawItem, [d](void* r, WIDGET*) {
        auto* rec = static_cast<UiItemDrawRecord*>(r);
        const uint32_t fill = (rec->state & 0x4) ? 0xFF3060C0u : (rec->state & 0x8) ? 0xFF606060u : 0xFF404040u;
        d->FillRect(rec->x, rec->y, rec->w, rec->h, fill);
        d->DrawRect(rec->x, rec->y, 12, rec->h, (rec->state & 0x10) ? 0xFFE0C040u : 0xFF40E060u);
        d->DrawText(rec->x + 16, rec->y + 2, ("node " + std::to_string(rec->ids.index)).c_str(), 0xFFFFFFFFu, 12, 0);
        return 0;
    });
    auto* tree = static_cast<TREECTRL*>(Find("UI.main.tree"));
    Run("Win_SetValue('UI.main.tree', 1, 83)");
    UpdateUiTree(0.02);
    UiRootInput(kLeftDown, 0, Point(30, 20));  // the toggle of node 10 opens and selects it
    UiRootInput(kLeftUp, 0, Point(30, 20));
    UpdateUiTree(0.02);
    UiRootInput(512, 0, Point(100, 62));  // hover on node 12
    EXPECT_EQ(10, tree->SelectedId());
    DrawAndCompare("treectrl_open_branch", 0, 0, 180, 120);
}

TEST_F(ListsGoldenTest, OpenComboBox) {
    ASSERT_TRUE(LoadScene(R"(
        combo = { type = "COMBOBOX", rect = {10, 10, 150, 20}, drawflag = 0x3, bkcolor = {40, 40, 70, 255},
                  edgecolor = {220, 220, 220, 255}, textsize = 12, children = {
          btn = { type = "CHECK", rect = {130, 0, 20, 20}, drawflag = 0x3, bkcolor = {90, 90, 140, 255},
                  edgecolor = {255, 255, 255, 255} },
          drop = { type = "LISTBOX", rect = {0, 20, 150, 66}, style = 0x102, visible = 0, extendstyle = 2,
                   itemheight = 16, itemnum = 3, textsize = 12, itemtextstyle = 4, drawflag = 0x3,
                   bkcolor = {30, 30, 30, 255}, edgecolor = {220, 220, 220, 255},
                   itembkcolor = {50, 50, 50, 255}, itemselbkcolor = {60, 90, 160, 255},
                   itemfocusedgecolor = {255, 220, 0, 255},
                   itemtext = {"第一项", "second", "第三 third"} } } })"));
    UiRootInput(kLeftDown, 0, Point(150, 20));
    UiRootInput(kLeftUp, 0, Point(150, 20));
    ASSERT_TRUE(Find("UI.main.combo.drop")->HasVisibleStyle());
    Run("Win_SetValue('UI.main.combo.drop', 1, 18)");
    UiRootInput(512, 0, Point(60, 75));  // the mouse over the third item makes it current
    DrawAndCompare("combobox_open", 0, 0, 170, 100);
}

}  // namespace
}  // namespace uitest
