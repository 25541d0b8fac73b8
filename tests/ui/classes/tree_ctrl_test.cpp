// TREECTRL over a game tree given by test hooks: opening and closing with the
// mouse and the keys, selection by id through the path hook, scrolling, the
// per-frame value change, the node draw records and the limits on what the
// hooks hand back.
#include <gtest/gtest.h>

#include <map>

#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/classes/bars.h"
#include "ui/classes/tree_ctrl.h"
#include "ui/classes/ui_classes.h"
#include "ui/widget/ui_glue.h"

namespace uitest {
namespace {

const char* const kTrees = R"(
    AllScreen = { },
    children = {
      main = { type = "SCREEN", rect = {0, 0, 800, 600}, children = {
        tree = { type = "TREECTRL", rect = {100, 100, 200, 60}, treeid = 1, extendstyle = 0x2,
                 OnClick = function(i) log('C:' .. i) end,
                 OnDBClick = function(i) log('D:' .. i) end,
                 OnRClick = function(i) log('R:' .. i) end,
                 OnValueChange = function(a, b) log('V:' .. a .. ',' .. b) end,
                 children = { sb = { type = "SCROLLBAR", rect = {190, 0, 10, 60}, style = 2 } } },
        wild = { type = "TREECTRL", rect = {400, 100, 200, 60}, treeid = 99 },
      } } }
)";

// The game's tree: 1 -> 10, 20, 30; 10 -> 11, 12; 12 -> 121; 30 -> 31.
const std::map<int, std::vector<int>> kChildren = {{1, {10, 20, 30}}, {10, {11, 12}}, {12, {121}}, {30, {31}}};

class TreeCtrlTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        RegisterUiClasses();
        ASSERT_TRUE(LoadRoot(kTrees));
        Run("log = function(s) events = (events or '') .. s .. ';' end");
        SetUiHook(kHookTreeChildren, [this](void* r, WIDGET*) {
            auto* q = static_cast<UiTreeChildQuery*>(r);
            asked_.push_back(q->id);
            q->offsetX = 10;
            q->width = 100;
            q->height = 20;
            q->hitW = 10;
            q->hitH = 20;
            if (q->id == 99) {  // more children than a query holds
                q->count = 5000;
                for (int i = 0; i < UiTreeChildQuery::kMaxChildren; ++i) q->ids[i] = 1000 + i;
            } else if (q->id == 98) {
                q->count = -3;
            } else if (auto it = kChildren.find(q->id); it != kChildren.end()) {
                q->count = static_cast<int32_t>(it->second.size());
                for (size_t i = 0; i < it->second.size(); ++i) q->ids[i] = it->second[i];
            }
            return 1;
        });
        SetUiHook(kHookTreePath, [](void* r, WIDGET*) {
            auto* p = static_cast<UiTreePath*>(r);
            if (p->id == 77) {  // a count past the path's room
                p->count = 1000;
                return 1;
            }
            int id = p->id;
            p->count = 0;
            while (id != 0 && p->count < UiTreePath::kMaxIds) {
                p->ids[p->count++] = id;
                int parent = 0;
                for (const auto& [k, v] : kChildren)
                    if (std::find(v.begin(), v.end(), id) != v.end()) parent = k;
                id = parent;
            }
            return 1;
        });
        ShowScreen("main");
        // The hooks came after the first opening: open the roots again.
        Run("Win_SetValue('UI.main.tree', 1, 83) Win_SetValue('UI.main.wild', 99, 83)");
        Frame();
        Events();
        asked_.clear();
    }
    TREECTRL* Tree(const char* name = "tree") { return static_cast<TREECTRL*>(Find(std::string("UI.main.") + name)); }
    void Frame() { UpdateUiTree(0.02); }
    void Press(int message, int x, int y) {
        UiRootInput(message, 0, Point(x, y));
        if (message == kLeftDown) UiRootInput(kLeftUp, 0, Point(x, y));
    }
    void Key(int key) { UiRootInput(kKeyFirst, key, 0); }
    std::vector<int> Visible() {
        std::vector<int> ids;
        for (TreeNode* n = Tree()->NextVisible(1); n; n = Tree()->NextVisible(n->id)) ids.push_back(n->id);
        return ids;
    }

    std::vector<int> asked_;
};

TEST_F(TreeCtrlTest, OpensSelectsAndReportsOncePerFrame) {
    TREECTRL* t = Tree();
    EXPECT_EQ((std::vector<int>{10, 20, 30}), Visible());
    // The toggle area of closed node 10 opens it, asks for its children and selects it.
    Press(kLeftDown, 112, 110);
    EXPECT_EQ((std::vector<int>{10}), asked_);
    EXPECT_EQ("C:10;", Events());
    Frame();
    EXPECT_EQ("V:10,-1;", Events());
    EXPECT_EQ((std::vector<int>{10, 11, 12, 20, 30}), Visible());
    EXPECT_EQ(100, t->ContentH());
    auto* sb = static_cast<SCROLLBAR*>(Find("UI.main.tree.sb"));
    EXPECT_EQ(-40, sb->MinValue());

    struct Step {
        int message, a, b;  // a key, or a point
        int selected;
        const char* events;
    } steps[] = {
        {kLeftDown, 200, 150, 12, "C:12;V:12,10;"},   // the row of 12 (not its toggle)
        {kKeyFirst, 40, 0, 20, "V:20,12;"},           // down scrolls 20 into view
        {kKeyFirst, 39, 0, 30, "V:30,20;"},              // right on a leaf moves to the next node
        {kKeyFirst, 38, 0, 20, "V:20,30;"},
        {kKeyFirst, 38, 0, 12, "V:12,20;"},
        {kKeyFirst, 37, 0, 11, "V:11,12;"},              // left on a closed node goes to the node above
        {kKeyFirst, 37, 0, 10, "V:10,11;"},
        {kKeyFirst, 37, 0, 10, "V:10,10;"},              // left on an open node closes it
        {kKeyFirst, 37, 0, 10, ""},                      // never up to the root
        {kKeyFirst, 40, 0, 20, "V:20,10;"},
        {kRightDown, 200, 130, 20, "R:20;"},          // a right click reports without selecting
    };
    for (const Step& s : steps) {
        if (s.message == kKeyFirst)
            Key(s.a);
        else
            Press(s.message, s.a, s.b);
        Frame();
        EXPECT_EQ(s.selected, t->SelectedId()) << s.message << " " << s.a;
        EXPECT_EQ(s.events, Events()) << s.message << " " << s.a;
    }
    EXPECT_EQ((std::vector<int>{10, 20, 30}), Visible());

    // Two changes in one frame report once, with the latest.
    Press(kLeftDown, 200, 110);
    Press(kLeftDown, 200, 150);
    EXPECT_EQ("C:10;C:30;", Events());
    Frame();
    EXPECT_EQ("V:30,20;", Events());
    // A double click on a row toggles it.
    asked_.clear();
    UiRootInput(kLeftDouble, 0, Point(200, 150));
    Frame();
    EXPECT_EQ((std::vector<int>{30}), asked_);
    EXPECT_EQ((std::vector<int>{10, 20, 30, 31}), Visible());
    EXPECT_EQ("D:30;V:30,30;", Events());  // a toggle counts as a selection
}

TEST_F(TreeCtrlTest, SelectByIdOpensTheWayAndScrollsIntoView) {
    TREECTRL* t = Tree();
    Run("Win_SetValue('UI.main.tree', 121, 18)");
    EXPECT_EQ(121, t->SelectedId());
    EXPECT_EQ((std::vector<int>{10, 11, 12, 121, 20, 30}), Visible());
    EXPECT_EQ(-20, t->ScrollY());  // the row 160..180 comes up to the client's bottom
    Frame();
    EXPECT_EQ("V:121,-1;", Events());
    EXPECT_EQ("121", [&] {
        Run("v = Win_GetValue('UI.main.tree', 18)");
        return Global("v");
    }());
    // A path the game cannot give keeps the selection; so does an overlong one.
    Run("Win_SetValue('UI.main.tree', 555, 18) Win_SetValue('UI.main.tree', 77, 18)");
    EXPECT_EQ(121, t->SelectedId());
    // The wheel scrolls within the content.
    Press(kLeftDown, 200, 110);
    UiRootInput(kWheel, static_cast<intptr_t>(120) << 16, Point(200, 110));
    EXPECT_EQ(0, t->ScrollY());
    UiRootInput(kWheel, static_cast<intptr_t>(-120) << 16, Point(200, 110));
    Frame();
    EXPECT_EQ(-32, t->ScrollY());

    // Closing the first level keeps the root open.
    Run("Win_ExtendTreeCtrl('UI.main.tree', 0)");
    Frame();
    EXPECT_EQ((std::vector<int>{10, 20, 30}), Visible());
    EXPECT_FALSE(t->Root().collapsed);
    asked_.clear();
    Run("Win_ExtendTreeCtrl('UI.main.tree', 1)");
    EXPECT_EQ((std::vector<int>{10, 20, 30}), asked_);
    EXPECT_EQ((std::vector<int>{10, 11, 12, 20, 30, 31}), Visible());
}

TEST_F(TreeCtrlTest, HookCountsAreKeptInBounds) {
    TREECTRL* w = Tree("wild");
    EXPECT_EQ(UiTreeChildQuery::kMaxChildren, static_cast<int>(w->Root().children.size()));
    EXPECT_EQ(1000 + 1023, w->Root().children.back()->id);
    Run("Win_SetValue('UI.main.wild', 98, 83)");
    EXPECT_TRUE(w->Root().children.empty());
    EXPECT_EQ("98", [&] {
        Run("v = Win_GetValue('UI.main.wild', 83)");
        return Global("v");
    }());
}

TEST_F(TreeCtrlTest, DrawRecordsAndConnectors) {
    TREECTRL* t = Tree();
    Press(kLeftDown, 112, 110);  // open and select 10
    Frame();
    UiRootInput(kMove, 0, Point(200, 130));  // hover 11
    Frame();
    EXPECT_EQ(11, t->HoverId());
    std::vector<UiItemDrawRecord> records;
    SetUiHook(kHookDrawItem, [&](void* r, WIDGET* w) {
        if (w == t) records.push_back(*static_cast<UiItemDrawRecord*>(r));
        return 0;
    });
    display_.ClearLog();
    DrawUi();
    // Rows inside the 60-pixel client: 10, 11 and 12; the root has no row.
    ASSERT_EQ(3u, records.size());
    struct Row {
        int id, x, y, flags;
    } rows[] = {{10, 110, 100, 0x4}, {11, 120, 120, 0x8 | 0x10}, {12, 120, 140, 0x10}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].id, records[i].ids.index);
        EXPECT_EQ(rows[i].x, records[i].x);
        EXPECT_EQ(rows[i].y, records[i].y);
        EXPECT_EQ(rows[i].flags, records[i].state) << rows[i].id;
    }
    int red = 0;
    for (const auto& c : display_.Calls("DrawLine")) red += c.args[4] == 0xFFFF0000 ? 1 : 0;
    EXPECT_EQ(7, red);  // three children of the root and two of node 10, with one stem each
}

}  // namespace
}  // namespace uitest
