// CONTAINER and WIDGETLIST driven through the root: row placement in
// "groupstop" order, selection by property 18 scrolled into view, item counts
// from the template, the wheel, keys that scroll by a pixel or by a page, and
// scroll bars named as relations.
#include <gtest/gtest.h>

#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/classes/bars.h"
#include "ui/classes/container.h"
#include "ui/classes/ui_classes.h"
#include "ui/widget/ui_glue.h"

namespace uitest {
namespace {

class ContainerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        RegisterUiClasses();
        const std::string item = WriteScript(
            "item.lua", "item_UIID_ = { type = 'CHECK', rect = {0, 0, 80, 20}, groupid = 0, groupstop = _UIID_ }");
        ASSERT_TRUE(LoadRoot(R"(AllScreen = { }, children = { main = { type = "SCREEN", rect = {0, 0, 800, 600}, children = {
          rows = { type = "WIDGETLIST", rect = {10, 10, 100, 60}, children = {
            c = { type = "CHECK", rect = {0, 0, 80, 20}, groupid = 0, groupstop = 3 },
            a = { type = "CHECK", rect = {0, 0, 80, 20}, groupid = 0, groupstop = 1 },
            b = { type = "CHECK", rect = {0, 0, 80, 20}, groupid = 0, groupstop = 2 } } },
          items = { type = "WIDGETLIST", rect = {200, 10, 100, 60}, template = { ')" + item + R"(' } },
          fresh = { type = "WIDGETLIST", rect = {400, 10, 100, 60}, extendstyle = 0xC, template = { ')" + item + R"(' } },
          flow = { type = "WIDGETLIST", rect = {10, 100, 100, 60}, style = 0, children = {
            a = { type = "WIDGET", rect = {0, 0, 40, 10}, groupstop = 0 },
            b = { type = "WIDGET", rect = {0, 0, 40, 10}, groupstop = 1 },
            c = { type = "WIDGET", rect = {0, 0, 40, 10}, groupstop = 2 } } },
          still = { type = "CONTAINER", rect = {10, 200, 100, 60}, extendstyle = 0, children = {
            tall = { type = "WIDGET", rect = {0, 0, 50, 200} } } },
          cont = { type = "CONTAINER", rect = {200, 200, 100, 60}, mousedelta = 16,
            primaryscroll = "UI.main.vbar", children = {
            tall = { type = "WIDGET", rect = {0, 0, 50, 200} } } },
          vbar = { type = "SCROLLBAR", rect = {300, 200, 10, 60}, style = 2, buddywidget = "UI.main.cont" },
        } } })"));
        ShowScreen("main");
        UpdateUiTree(0.01);
    }
    template <class T = WIDGET>
    T* Get(const std::string& path) {
        return static_cast<T*>(Find("UI.main." + path));
    }
};

TEST_F(ContainerTest, WidgetListPlacesRowsInGroupstopOrder) {
    // Row tops 2, 26, 50 in the client area: each row top is the previous
    // bottom (one margin included) plus another margin.
    struct Row {
        const char* child;
        int y;
    } rows[] = {{"rows.a", 10 + 2}, {"rows.b", 10 + 26}, {"rows.c", 10 + 50}};
    for (const Row& r : rows) {
        EXPECT_EQ(r.y, Get(r.child)->GetRect().y) << r.child;
        EXPECT_EQ(10 + 2, Get(r.child)->GetRect().x) << r.child;
    }
    auto* list = Get<WIDGETLIST>("rows");
    EXPECT_EQ(72, list->ContentH());
    EXPECT_EQ(2, list->VPageCount());

    // A click on the half-hidden last row scrolls it into view, one margin
    // from the bottom.
    UiRootInput(kLeftDown, 0, Point(20, 10 + 55));
    UiRootInput(kLeftUp, 0, Point(20, 10 + 55));
    EXPECT_TRUE(Get("rows.c")->IsChecked());
    EXPECT_EQ(-12, list->ScrollY());
    EXPECT_EQ(10 + 60 - 2 - 20, Get("rows.c")->GetRect().y);

    // Flowing rows: 40 + 2 x 2 margins per child in 100 pixels: two per row.
    struct Cell {
        const char* child;
        int x, y;
    } cells[] = {{"flow.a", 10 + 2, 100 + 2}, {"flow.b", 10 + 46, 100 + 2}, {"flow.c", 10 + 2, 100 + 16}};
    for (const Cell& c : cells) {
        EXPECT_EQ(c.x, Get(c.child)->GetRect().x) << c.child;
        EXPECT_EQ(c.y, Get(c.child)->GetRect().y) << c.child;
    }
}

TEST_F(ContainerTest, WidgetListSelectionAndItemCounts) {
    auto* items = Get<WIDGETLIST>("items");
    Run("Win_SetValue('UI.main.items', 5, 32)");
    UpdateUiTree(0.01);
    EXPECT_EQ(5, items->GetChildCount());
    EXPECT_EQ(5, EvalUiScript("Win_GetValue('UI.main.items', 32)"));

    // A selection past the end is the last item, scrolled into view.
    items->SetProperty(PropValue(18, 0, 99, nullptr));
    EXPECT_EQ(4, EvalUiScript("Win_GetValue('UI.main.items', 18)"));
    WIDGET* last = Get("items.item4");
    ASSERT_NE(nullptr, last);
    EXPECT_TRUE(last->IsChecked());
    const int y = last->GetRect().y - 10;
    EXPECT_GE(y, 0);
    EXPECT_LE(y + 20, 60);
    EXPECT_EQ(-60, items->ScrollY());

    // Three of five: the last two are hidden and kept.
    items->SetProperty(PropValue(32, 0, 3, nullptr));
    EXPECT_EQ(5, items->GetChildCount());
    EXPECT_EQ(3, items->VisibleChildCount());
    EXPECT_FALSE(Get("items.item3")->HasVisibleStyle());
    EXPECT_FALSE(Get("items.item4")->HasVisibleStyle());
    items->SetProperty(PropValue(32, 0, 5, nullptr));
    EXPECT_EQ(5, items->VisibleChildCount());

    // With extended bit 0x2 the arrow keys and the wheel move the selection.
    items->extendstyle_ |= kContainerKeysSelect;
    Root()->SetFocus(items);
    struct Move {
        int message, wparam, selected;
    } moves[] = {{kKeyFirst, 38, 3}, {kKeyFirst, 38, 2}, {kWheel, -120 << 16, 3}, {kWheel, 120 << 16, 2},
                 {kKeyFirst, 40, 3}, {kKeyFirst, 40, 4}, {kKeyFirst, 40, 4}};
    for (const Move& m : moves) {
        UiRootInput(m.message, m.wparam, 0);
        EXPECT_EQ(m.selected, EvalUiScript("Win_GetValue('UI.main.items', 18)")) << m.message << "," << m.wparam;
    }

    // With extended bit 0x4 the items are made anew.
    auto* fresh = Get<WIDGETLIST>("fresh");
    EXPECT_EQ(4, fresh->SetItemCount(4));
    EXPECT_EQ(2, fresh->SetItemCount(2));
    EXPECT_EQ(2, fresh->GetChildCount());
    // A runaway count from a script is cut, with one logged error.
    EXPECT_EQ(WIDGETLIST::kMaxItems, fresh->SetItemCount(1 << 30));
    EXPECT_EQ(WIDGETLIST::kMaxItems, fresh->GetChildCount());
    EXPECT_NE(std::string::npos, Log().find("items asked"));
}

TEST_F(ContainerTest, WheelKeysAndScrollBars) {
    auto* still = Get<CONTAINER>("still");
    auto* cont = Get<CONTAINER>("cont");
    auto* bar = Get<SCROLLBAR>("vbar");
    WIDGET* tall = Get("cont.tall");
    EXPECT_EQ(200, cont->ContentH());
    EXPECT_EQ(-140, bar->MinValue());
    EXPECT_EQ(0, bar->MaxValue());

    struct Step {
        const char* what;
        CONTAINER* target;
        int message, wparam, lparam;
        int scrollY;
    } steps[] = {
        {"wheel without extended bit 0x8", still, kWheel, -120 << 16, 0, 0},
        {"wheel down", cont, kWheel, -120 << 16, 0, -16},
        {"wheel up", cont, kWheel, 120 << 16, 0, 0},
        {"wheel up at the top", cont, kWheel, 120 << 16, 0, 0},
        {"down by a pixel", cont, kKeyFirst, 40, 0, -1},
        {"down by a page with flag 0x8", cont, kKeyFirst, 40, 0x8, -120},
        {"page up", cont, kKeyFirst, 33, 0, -60},
        {"page down", cont, kKeyFirst, 34, 0, -120},
        {"page down stops at the content's end", cont, kKeyFirst, 34, 0, -140},
        {"page down at the end", cont, kKeyFirst, 34, 0, -140},
        {"up by a pixel", cont, kKeyFirst, 38, 0, -139},
    };
    for (const Step& s : steps) {
        Root()->SetFocus(s.target);
        UiRootInput(s.message, s.wparam, s.lparam);
        EXPECT_EQ(s.scrollY, s.target->ScrollY()) << s.what;
    }
    EXPECT_EQ(200 - 139, tall->GetRect().y);
    EXPECT_EQ(-139, bar->Position());
    EXPECT_EQ(200, Get("still.tall")->GetRect().y);

    // The bar moved by the player scrolls the content.
    bar->SetPosition(-50, true);
    EXPECT_EQ(-50, cont->ScrollY());
    EXPECT_EQ(150, tall->GetRect().y);

    // Laid out again while scrolled: the content goes back to its origin
    // together with the offset and the bar.
    cont->Invalidate();
    EXPECT_EQ(0, cont->ScrollY());
    EXPECT_EQ(200, tall->GetRect().y);
    EXPECT_EQ(200, cont->ContentH());
    EXPECT_EQ(0, bar->Position());
}

}  // namespace
}  // namespace uitest
