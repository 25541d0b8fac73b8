// LISTBASE and LISTBOX driven through the root's input with the game's
// message numbers and read back through the Win_ functions: placement,
// selection, the current item, scrolling with a scroll bar, keys, events,
// drag records and the per-item properties.
#include <gtest/gtest.h>

#include <map>

#include "tests/ui/classes/support/test_tags.h"
#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/classes/bars.h"
#include "ui/classes/list_box.h"
#include "ui/classes/ui_classes.h"
#include "ui/widget/ui_glue.h"

namespace uitest {
namespace {

// Every list logs its events into one global text: "name:event:args;".
const char* const kLists = R"(
    AllScreen = { },
    children = {
      main = { type = "SCREEN", rect = {0, 0, 800, 600}, children = {
        flow = { type = "LISTBOX", rect = {0, 0, 100, 100}, style = 0, contentwidth = 100, itemwidth = 40,
                 itemmarginh = 2, itemmarginv = 2, extendstyle = 2, itemheight = 20, itemnum = 4 },
        wide = { type = "LISTBOX", rect = {0, 120, 100, 50}, style = 0, contentwidth = 30, itemwidth = 40,
                 extendstyle = 2, itemheight = 20, itemnum = 1 },
        rich = { type = "LISTBOX", rect = {0, 180, 300, 100}, style = 0, contentwidth = 200, itemwidth = 40,
                 itemmarginh = 2, itemmarginv = 2, textsize = 12, extendstyle = 0x400, itemnum = 3,
                 itemtext = {"a", "b\nc", "d"} },
        v = { type = "LISTBOX", rect = {200, 200, 200, 100}, extendstyle = 0x12, itemheight = 20, itemnum = 10,
              itemtext = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"},
              itemtip = {"tip0"},
              OnClick = function(i, w, l) log('v:C:' .. i) end,
              OnDBClick = function(i, w, l) log('v:D:' .. i) end,
              OnRClick = function(i) log('v:R:' .. i) end,
              OnValueChange = function(i) log('v:V:' .. i) end,
              OnMouseOut = function() log('v:O') end,
              children = { sb = { type = "SCROLLBAR", rect = {190, 0, 10, 100}, style = 2 } } },
        multi = { type = "LISTBOX", rect = {450, 0, 100, 100}, extendstyle = 0x3, itemheight = 20, itemnum = 4,
                  OnClick = function(i) log('m:C:' .. i) end,
                  OnValueChange = function(i) log('m:V:' .. i) end },
        moves = { type = "LISTBOX", rect = {600, 0, 100, 100}, extendstyle = 0x102, itemheight = 20, itemnum = 4,
                  OnClick = function(i) log('o:C:' .. i) end,
                  OnValueChange = function(i) log('o:V:' .. i) end },
        off = { type = "LISTBOX", rect = {450, 150, 100, 100}, style = 0x42, extendstyle = 2, itemheight = 20,
                itemnum = 4, indexoffset = 10, dragtype = 5, hosttype = 6, hostindex = 7,
                OnClick = function(i) log('f:C:' .. i) end,
                OnRClick = function(i) log('f:R:' .. i) end,
                OnValueChange = function(i) log('f:V:' .. i) end },
        empty = { type = "LISTBOX", rect = {600, 150, 100, 100}, extendstyle = 0x12,
                  OnClick = function(i) log('e:C:' .. i) end,
                  OnDBClick = function(i) log('e:D:' .. i) end,
                  OnRClick = function(i) log('e:R:' .. i) end,
                  OnValueChange = function(i) log('e:V:' .. i) end },
        base = { type = "LISTBASE", rect = {450, 300, 100, 100}, itemnum = 2,
                 itemrect = {{0, 0, 50, 20}, {0, 150, 50, 20}}, itempos = {{1, 2}},
                 itemcolor = {{1, 2, 3, 4}}, itemdata = {7, 8}, itemicon = {5} },
        named = { type = "LISTBASE", rect = {600, 300, 100, 100}, itemnum = 2, itempos = {{1, 2}},
                  itemtext = {"own"} },
        wheelsel = { type = "LISTBOX", rect = {200, 400, 200, 100}, extendstyle = 0x1A, itemheight = 20,
                     itemnum = 3, OnValueChange = function(i) log('w:V:' .. i) end },
      } } }
)";

class ListsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        RegisterUiClasses();
        ASSERT_TRUE(LoadRoot(kLists));
        Run("log = function(s) events = (events or '') .. s .. ';' end");
        InstallTestTagHook();
        ShowScreen("main");
    }
    LISTBASE* List(const char* name) { return static_cast<LISTBASE*>(Find(std::string("UI.main.") + name)); }
    void Click(int message, int x, int y) {
        UiRootInput(message, 0, Point(x, y));
        if (message == kLeftDown) UiRootInput(kLeftUp, 0, Point(x, y));
    }
    void Key(int key) { UiRootInput(kKeyFirst, key, 0); }
};

TEST_F(ListsTest, AutomaticPlacement) {
    struct Case {
        const char* list;
        int item;
        Rect rect;
        int row, column;
    } cases[] = {
        // Flow rows wrap at the content width: 2 + 40 + 88 passes 100.
        {"flow", 0, {2, 2, 40, 20}, 0, 0},
        {"flow", 1, {46, 2, 40, 20}, 0, 1},
        {"flow", 2, {2, 26, 40, 20}, 1, 0},
        {"flow", 3, {46, 26, 40, 20}, 1, 1},
        // An item wider than the content width starts a new row even as the first.
        {"wide", 0, {2, 2, 40, 20}, 1, 0},
        // Rich texts of different heights: the row ends with its tallest item (two lines of 12).
        {"rich", 0, {2, 2, 40, 28}, 0, 0},
        {"rich", 1, {46, 2, 40, 28}, 0, 1},
        {"rich", 2, {90, 2, 40, 28}, 0, 2},
        // One item per row down the client area, as wide as the client less the margins.
        {"v", 0, {2, 2, 196, 20}, 0, 0},
        {"v", 1, {2, 26, 196, 20}, 1, 0},
        {"v", 9, {2, 218, 196, 20}, 9, 0},
    };
    for (const Case& c : cases) {
        LISTBASE* l = List(c.list);
        EXPECT_EQ(c.rect, l->GetItemRect(c.item)) << c.list << " " << c.item;
        EXPECT_EQ(c.row, l->GetItemRow(c.item)) << c.list << " " << c.item;
        EXPECT_EQ(c.column, l->GetItemColumn(c.item)) << c.list << " " << c.item;
    }
    EXPECT_EQ(48, List("flow")->ContentH());
    EXPECT_EQ(88, List("flow")->ContentW());
    EXPECT_EQ(240, List("v")->ContentH());
    EXPECT_EQ(3, List("v")->VPageCount());

    // A narrower client re-wraps the vertical list at the next layout.
    LISTBASE* v = List("v");
    v->SetClientRectRaw({0, 0, 100, 100});
    v->Invalidate();
    EXPECT_EQ(96, v->GetItemRect(0).w);
}

TEST_F(ListsTest, ClicksSelectAndReport) {
    LISTBASE* v = List("v");
    struct Step {
        int message, x, y;
        const char* events;
        int selected, current;
    } steps[] = {
        {kLeftDown, 260, 230, "v:V:1;v:C:1;", 1, 1},     // item 1 (26..46)
        {kLeftDown, 260, 230, "v:V:1;v:C:1;", 1, 1},     // the same item again reports again
        {kLeftDown, 260, 224, "v:C:-1;", 1, 1},          // the gap between items 0 and 1
        {kLeftDouble, 260, 255, "v:V:2;v:D:2;", 2, 2},   // item 2
        {kLeftDouble, 260, 224, "", 2, 2},               // a double click on no item fires nothing
        {kRightDown, 260, 280, "v:R:3;", 2, 3},          // item 3 becomes current
        {kMove, 260, 230, "", 2, 1},                     // the item under the mouse becomes current
    };
    for (const Step& s : steps) {
        Click(s.message, s.x, s.y);
        EXPECT_EQ(s.events, Events()) << s.message << " " << s.x << "," << s.y;
        EXPECT_EQ(s.selected, v->Selected());
        EXPECT_EQ(s.current, v->Current());
    }
    // Enter selects the item under the mouse.
    Key(13);
    EXPECT_EQ("v:V:1;", Events());
    EXPECT_EQ("1", Eval("Win_GetValue('UI.main.v', 18)"));
    EXPECT_EQ("one", Eval("Win_GetText('UI.main.v', 401)"));
    EXPECT_EQ(kItemSelected | kItemCurrent, v->GetItemState(1));
    EXPECT_EQ(0u, v->GetItemState(2));  // single selection: one item carries the bit
    // Leaving the list.
    Root()->SetCapture(nullptr);
    Click(kMove, 10, 500);
    EXPECT_EQ("v:O;", Events());
    EXPECT_EQ(-1, v->Hover());
}

TEST_F(ListsTest, KeysWheelPagesAndScrollBar) {
    LISTBASE* v = List("v");
    auto* sb = static_cast<SCROLLBAR*>(Find("UI.main.v.sb"));
    EXPECT_EQ(-140, sb->MinValue());
    EXPECT_EQ(0, sb->MaxValue());
    Click(kLeftDown, 260, 210);  // item 0, and the focus
    Events();
    struct Step {
        int message, key;
        int selected, scrollY, vPage;
    } steps[] = {
        {kKeyFirst, 40, 1, 0, 0},
        {kKeyFirst, 40, 2, 0, 0},
        {kKeyFirst, 40, 3, 0, 0},
        {kKeyFirst, 40, 4, -20, 1},      // item 4 (98..118) is pulled in with its margin
        {kKeyFirst, 34, 4, -140, 2},     // Page Down: the last page stops at the end of the content
        {kKeyFirst, 34, 4, -140, 2},
        {kKeyFirst, 33, 4, -100, 1},     // Page Up
        {kKeyFirst, 33, 4, 0, 0},
        {kKeyFirst, 33, 4, 0, 0},        // Page Up on the first page stays
        {kWheel, -120, 4, -32, 1},       // the wheel scrolls by "mousedelta"
        {kWheel, -120, 4, -64, 1},
        {kWheel, 120, 4, -32, 1},
        {kWheel, 120, 4, 0, 0},
        {kWheel, 120, 4, 0, 0},
    };
    for (const Step& s : steps) {
        if (s.message == kWheel)
            UiRootInput(kWheel, static_cast<intptr_t>(s.key) << 16, Point(260, 250));
        else
            Key(s.key);
        EXPECT_EQ(s.selected, v->Selected()) << s.key;
        EXPECT_EQ(s.scrollY, v->ScrollY()) << s.key;
        EXPECT_EQ(s.vPage, v->VPage()) << s.key;
        EXPECT_EQ(s.scrollY, sb->Position()) << s.key;  // the bar follows with 0 or negative positions
    }
    EXPECT_EQ("v:V:1;v:V:2;v:V:3;v:V:4;", Events());
    // Up at the first item stays on it.
    v->SelectItem(0, true);
    Key(38);
    EXPECT_EQ(0, v->Selected());
    // The bar drives the list.
    sb->SetPosition(-70, true);
    EXPECT_EQ(-70, v->ScrollY());
    EXPECT_EQ(26 - 70, v->GetItemRect(1).y);
    // A re-layout keeps the offset without shifting the items twice.
    v->Invalidate();
    EXPECT_EQ(-70, v->ScrollY());
    EXPECT_EQ(26 - 70, v->GetItemRect(1).y);

    // With "extendstyle" 0x8 the wheel moves the selection.
    LISTBASE* w = List("wheelsel");
    w->SelectItem(1, true);
    Click(kLeftDown, 300, 435);  // item 1 again; focus
    Events();
    UiRootInput(kWheel, static_cast<intptr_t>(-120) << 16, Point(300, 450));
    UiRootInput(kWheel, static_cast<intptr_t>(-120) << 16, Point(300, 450));
    UiRootInput(kWheel, static_cast<intptr_t>(120) << 16, Point(300, 450));
    EXPECT_EQ("w:V:2;w:V:1;", Events());
}

TEST_F(ListsTest, MultipleSelectionAndMoveOnlyClicks) {
    LISTBASE* m = List("multi");
    Click(kLeftDown, 500, 10);  // item 0
    Click(kLeftDown, 500, 35);  // item 1
    EXPECT_EQ(2, m->CountSelected());
    Click(kLeftDown, 500, 35);  // item 1 again: deselected, no value change
    EXPECT_EQ("m:V:0;m:C:0;m:V:1;m:C:1;m:C:1;", Events());
    EXPECT_EQ(1, m->CountSelected());
    EXPECT_EQ(1, m->Selected());  // it still names the last one selected
    Run("n, t = Win_GetTable('UI.main.multi', 401)");
    EXPECT_EQ("1", Global("n"));
    // Keys move only the current item in multiple selection.
    Key(40);
    EXPECT_EQ(2, m->Current());
    EXPECT_EQ(1, m->CountSelected());

    LISTBASE* o = List("moves");
    Click(kLeftDown, 650, 35);
    EXPECT_EQ("o:C:1;", Events());
    EXPECT_EQ(-1, o->Selected());
    EXPECT_EQ(1, o->Current());
}

TEST_F(ListsTest, IndexOffsetInEventsAndDragRecords) {
    LISTBASE* f = List("off");
    SetUiHook(kHookItemQuery, [](void* r, WIDGET*) {
        static_cast<UiItemQueryRecord*>(r)->dragAllowed = 1;
        return 1;
    });
    Click(kRightDown, 500, 210);  // item 2 (50..70 in the client at 150)
    Click(kLeftDown, 500, 210);
    EXPECT_EQ("f:R:12;f:V:2;f:C:2;", Events());
    auto right = HookCalls(kHookItemRightPress);
    ASSERT_EQ(1u, right.size());
    EXPECT_EQ((std::vector<int32_t>{5, 12, 6, 7}), right[0].ints);
    auto press = HookCalls(kHookItemPress);
    ASSERT_EQ(1u, press.size());
    EXPECT_EQ(12, press[0].ints[1]);
    DragInfo info = f->GetDragInfo(500, 210);
    EXPECT_EQ(12, info.index);
    EXPECT_EQ(452, info.rect[0]);  // the item's own rectangle
    EXPECT_EQ(150 + 50, info.rect[1]);
    EXPECT_EQ(12, f->GetDragIndexAt(500, 210, 0));
    EXPECT_EQ(-1, f->GetDragIndexAt(500, 175, 0));  // between items 0 and 1
    EXPECT_EQ(11, f->GetDragIndexAt(500, 175, 2));   // nearest by centre: item 1 (centre 186)
}

TEST_F(ListsTest, EmptyListAnswersNothing) {
    LISTBASE* e = List("empty");
    Click(kLeftDown, 650, 200);
    Click(kRightDown, 650, 200);
    Click(kLeftDouble, 650, 200);
    Key(13);
    Key(40);
    Key(38);
    EXPECT_EQ("e:C:-1;e:R:-1;", Events());
    EXPECT_EQ(-1, e->Selected());
    Run("n1, t1 = Win_GetTable('UI.main.empty', 401) n2, t2 = Win_GetTable('UI.main.empty', 405)");
    EXPECT_EQ("0", Global("n1"));
    EXPECT_EQ("nil", Global("t1"));
    EXPECT_EQ("0", Global("n2"));
    EXPECT_EQ("nil", Global("t2"));
}

TEST_F(ListsTest, ItemPropertiesAndBadIndexes) {
    LISTBASE* b = List("base");
    // "itempos" names the row, the column and the text; "itemtext" overrides the text.
    EXPECT_EQ(1, b->GetItemRow(0));
    EXPECT_EQ(2, b->GetItemColumn(0));
    EXPECT_EQ("1 2", b->GetItemText(0));
    EXPECT_EQ("own", List("named")->GetItemText(0));
    EXPECT_EQ(0xFF000000u, b->GetItemColor(5));
    EXPECT_EQ(0x04010203u, b->GetItemColor(0));
    EXPECT_EQ(7, b->GetItemData(0));
    EXPECT_EQ(8, b->GetItemData(1));
    EXPECT_EQ(5, b->GetItemIcon(0));
    EXPECT_EQ(1, b->GetItemIcon(1));  // the default icon is the index
    EXPECT_EQ(2, b->RowCount());
    EXPECT_EQ(3, b->ColumnCount());
    EXPECT_EQ(172, b->ContentH());  // the margin below the lowest item
    // Scripts place the items of a plain list; scrolling moves them, a new
    // layout keeps them where the scroll put them.
    b->ScrollToY(-50);
    EXPECT_EQ(100, b->GetItemRect(1).y);
    b->Invalidate();
    EXPECT_EQ(-50, b->ScrollY());
    EXPECT_EQ(100, b->GetItemRect(1).y);
    b->ScrollToY(-500);
    EXPECT_EQ(-72, b->ScrollY());
    b->ScrollToY(0);

    struct Case {
        const char* expr;
        const char* value;
    } cases[] = {
        {"Win_GetValue('UI.main.v', 32)", "10"},
        {"Win_GetText('UI.main.v', 405, 3)", "three"},
        {"Win_GetText('UI.main.v', 405, 10)", ""},
        {"Win_GetText('UI.main.v', 405, -1)", ""},
        {"Win_GetValue('UI.main.v', 81, 99)", "4278190080"},
        {"Win_GetValue('UI.main.v', 18)", "-1"},
        {"Win_GetText('UI.main.v', 401)", ""},
        {"select(2, Win_GetTable('UI.main.v', 405))[9]", "nine"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, Eval(c.expr)) << c.expr;

    LISTBASE* v = List("v");
    EXPECT_EQ("tip0", v->GetTipText(0));
    EXPECT_EQ("", v->GetTipText(1));  // "itemtip" gave one tip; SetItemCount makes empty ones
    v->SetItemText(-1, "x");
    v->SetItemText(10, "x");
    v->SelectItem(42, true);
    EXPECT_EQ((Rect{-1, -1, -1, -1}), v->GetItemRect(10));
    EXPECT_EQ((Rect{-1, -1, -1, -1}), v->GetItemScreenRect(-3));
    EXPECT_EQ(-1, v->Selected());
    Run("Win_SetText('UI.main.v', 'THREE', 405, 3) Win_SetValue('UI.main.v', 5, 18, 1)");
    EXPECT_EQ("THREE", v->GetItemText(3));
    EXPECT_EQ("v:V:5;", Events());
    EXPECT_EQ(2, v->SelectItemByText(0, "THREE") + v->SelectItemByText(4, "five"));
    EXPECT_EQ(0, v->SelectItemByText(6, "five"));
    // Removing an item keeps the selection on the same item.
    v->RemoveItem(0);
    EXPECT_EQ(4, v->Selected());
    EXPECT_EQ("five", v->GetSelectedText());
    v->RemoveItem(4);
    EXPECT_EQ(-1, v->Selected());
    // Item counts are capped.
    Run("Win_SetValue('UI.main.v', 5000, 32)");
    EXPECT_EQ(LISTBASE::kMaxItems, v->ItemCount());
    Run("Win_SetValue('UI.main.v', -4, 32)");
    EXPECT_EQ(0, v->ItemCount());
}

TEST_F(ListsTest, DrawsVisibleItemsInTheirStates) {
    LISTBASE* v = List("v");
    v->itemSelBkColor_ = 0xFF112233;
    v->itemFocusColor_ = 0xFFABCDEF;
    v->SelectItem(1, true);
    display_.ClearLog();
    DrawUi();
    auto texts = display_.Calls("DrawTextBox");
    std::vector<std::string> shown;
    for (const auto& c : texts)
        if (c.args[0] == 202 && c.args[1] >= 200 && c.args[1] < 300) shown.push_back(c.text);
    // Items 0..4 overlap the 100-pixel client; the rest are skipped.
    EXPECT_EQ((std::vector<std::string>{"zero", "one", "two", "three", "four"}), shown);
    bool selFill = false;
    for (const auto& c : display_.Calls("FillRect"))
        if (c.args[4] == 0xFF112233) selFill = c.args[0] == 202 && c.args[1] == 226;
    EXPECT_TRUE(selFill);
    for (const auto& c : texts)
        if (c.text == "one") {
            EXPECT_EQ(0xFFABCDEF, c.args[6]);
        }
    // Hook 17 paints on every drawn item with the item's state.
    std::vector<UiItemDrawRecord> records;
    SetUiHook(kHookDrawItem, [&](void* r, WIDGET* w) {
        if (w == v) records.push_back(*static_cast<UiItemDrawRecord*>(r));
        return 0;
    });
    DrawUi();
    ASSERT_EQ(5u, records.size());
    EXPECT_EQ(1, records[1].ids.index);
    EXPECT_EQ(static_cast<int32_t>(kItemSelected | kItemCurrent), records[1].state);
    EXPECT_EQ(0xFFABCDEFu, records[1].color);
    EXPECT_EQ(226, records[1].y);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

class ListPicturesTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        RegisterUiClasses();
        sel_ = MakeSpriteSetFile((dir_ / "sel.gsa").string(), 10, 10, 10, 10, 2, 0xFF0000FF);
        back_ = MakeSpriteSetFile((dir_ / "back.gsa").string(), 6, 6, 6, 6, 1, 0xFF00FF00);
        icons_ = MakeSpriteSetFile((dir_ / "icons.gsa").string(), 8, 8, 8, 8, 3, 0xFFFF0000);
        const std::string body = R"(
    AllScreen = { },
    children = {
      main = { type = "SCREEN", rect = {0, 0, 800, 600}, children = {
        pics = { type = "LISTBOX", rect = {0, 0, 100, 100}, extendstyle = 2, itemheight = 20, itemnum = 3,
                 itemselback = ')" + sel_ + R"(', itemdrawback = ')" + back_ + R"(', itemdrawpos = {3, 4, 0, 0},
                 iconlist = ')" + icons_ + R"(', itemicon = {2, 0, 1}, itemtip = {"first tip"},
                 tipwidget = "UI.main.tip" },
        fit = { type = "LISTBOX", rect = {300, 0, 100, 30}, style = 0x1002, extendstyle = 0x202, itemheight = 20,
                itemnum = 3, minheight = 40 },
        drag = { type = "LISTBOX", rect = {500, 0, 100, 100}, style = 0x42, extendstyle = 2, itemheight = 20,
                 itemnum = 3, dragtype = 4 },
        tip = { type = "LABEL", rect = {0, 0, 80, 20}, visible = 0 },
      } } }
)";
        ASSERT_TRUE(LoadRoot(body));
        ShowScreen("main");
    }
    std::string sel_, back_, icons_;
};

TEST_F(ListPicturesTest, ItemPicturesFollowTheItemStates) {
    auto* l = static_cast<LISTBASE*>(Find("UI.main.pics"));
    l->SelectItem(1, true);
    display_.ClearLog();
    DrawUi();
    std::map<std::pair<int64_t, int64_t>, std::vector<int64_t>> drawn;  // (x, y) -> surfaces drawn there
    for (const auto& c : display_.Calls("DrawSurface")) drawn[{c.args[0], c.args[1]}].push_back(c.args[2]);
    auto at = [&](int64_t x, int64_t y) { return drawn[std::make_pair(x, y)]; };
    for (int i = 0; i < 3; ++i) {
        const int y = 2 + 24 * i;
        EXPECT_EQ(1u, at(5, y + 4).size()) << "background of item " << i;   // at its offset
        EXPECT_EQ(1u, at(2 + 43, y + 5).size()) << "selection of item " << i;  // centred: negative size
        EXPECT_EQ(1u, at(2, y).size()) << "icon of item " << i;              // at the top-left corner
    }
    // A two-frame selection picture shows frame 1 on the selected item, frame 0 elsewhere.
    EXPECT_NE(at(45, 31)[0], at(45, 7)[0]);
    EXPECT_EQ(at(45, 55)[0], at(45, 7)[0]);
    // Icons show the frame the item names.
    EXPECT_NE(at(2, 2)[0], at(2, 26)[0]);
    EXPECT_NE(at(2, 26)[0], at(2, 50)[0]);
}

TEST_F(ListPicturesTest, TooltipOfAnItemAvoidsTheItem) {
    auto* l = static_cast<LISTBASE*>(Find("UI.main.pics"));
    WIDGET* tip = Find("UI.main.tip");
    ClearUiHooks();  // no game answers: the item's own tip text is shown
    l->HandleMessage(kMsgTooltip, 0, Point(50, 35));  // item 1 has no tip
    EXPECT_FALSE(tip->HasVisibleStyle());
    l->HandleMessage(kMsgTooltip, 0, Point(50, 60));  // item 2: no tip either
    EXPECT_FALSE(tip->HasVisibleStyle());
    l->HandleMessage(kMsgTooltip, 0, Point(50, 10));  // item 0
    ASSERT_TRUE(tip->HasVisibleStyle());
    EXPECT_EQ("first tip", tip->GetText());
    // Not enough room above item 0 (2..22): the tip goes below it.
    EXPECT_EQ(22, tip->GetRect().y);
}

// The pointer coming to rest on an item through the root: the tip shows
// without any further move.
TEST_F(ListPicturesTest, ThePointerRestingOnAnItemShowsItsTip) {
    const std::string body = R"(
    AllScreen = { },
    AllCursor = { { name = "normal", path = ')" + sel_ + R"(' } },
    children = {
      main = { type = "SCREEN", rect = {0, 0, 800, 600}, children = {
        pics = { type = "LISTBOX", rect = {0, 0, 100, 100}, extendstyle = 0x12, itemheight = 20, itemnum = 3,
                 itemtip = {"first tip"}, tipwidget = "UI.main.tip" },
        tip = { type = "LABEL", rect = {0, 0, 80, 20}, visible = 0 },
      } } }
)";
    ASSERT_TRUE(LoadRoot(body));
    ShowScreen("main");
    WIDGET* tip = Find("UI.main.tip");
    ClearUiHooks();
    UiRootInput(512, 0, Point(50, 10));
    UiTick(0.3, 2, 0.2);
    UiTick(0.3, 2, 0.2);
    ASSERT_TRUE(tip->HasVisibleStyle());
    EXPECT_EQ("first tip", tip->GetText());
}

TEST_F(ListPicturesTest, HeightFollowsTheContent) {
    struct Case {
        int items, height;
    } cases[] = {{3, 72}, {1, 40}, {5, 120}};  // 24 per item; never below "minheight"
    for (const Case& c : cases) {
        Run("Win_SetValue('UI.main.fit', " + std::to_string(c.items) + ", 32)");
        UpdateUiTree(0.02);
        Run("w, h = Win_GetSize('UI.main.fit')");
        EXPECT_EQ(std::to_string(c.height), Global("h")) << c.items;
    }
}

TEST_F(ListPicturesTest, EmptyGameHooks) {
    ClearUiHooks();
    auto* d = static_cast<LISTBASE*>(Find("UI.main.drag"));
    // No item query: nothing can be dragged, and no item tip or info shows.
    EXPECT_EQ(-1, d->GetDragInfo(550, 10).type);
    // No drop hook: the drop is still taken (the hook would act on it).
    EXPECT_TRUE(d->AcceptDrop(550, 10));
    // No item painting: the items still draw their texts.
    display_.ClearLog();
    DrawUi();
    int boxes = 0;
    for (const auto& c : display_.Calls("DrawTextBox")) boxes += c.args[0] == 502 ? 1 : 0;
    EXPECT_EQ(3, boxes);
}

}  // namespace
}  // namespace uitest
