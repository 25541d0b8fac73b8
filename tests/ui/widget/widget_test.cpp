// The widget base: tree and paths, lifetime against the root's pointers,
// events, properties, layout, update and animation, relations and groups.
#include <gtest/gtest.h>

#include <algorithm>

extern "C" {
#include <lua.h>
}

#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/widget/ui_events.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_loader.h"

namespace uitest {
namespace {

// Base for tests that build one screen, "main", from a fragment of Lua.
class WidgetTest : public UiTest {
protected:
    // Both strings are pasted into the table for "main". A non-empty extra must end with a comma,
    // because the children field follows it directly. The helper returns void because the ASSERT
    // macros leave a function with a plain return.
    void LoadMain(const std::string& children, const std::string& extra = "") {
        ASSERT_TRUE(LoadRoot("children = { main = { type = 'SCREEN', rect = {0, 0, 800, 600}, " + extra +
                             " children = {" + children + "} } }"));
        ShowScreen("main");
        ASSERT_NE(Root()->GetCurrentScreen(), nullptr);
    }
};

TEST_F(WidgetTest, PathsAndLookups) {
    LoadMain(R"(a = { type = "WIDGET", children = { x = { type = "WIDGET" } } },
               b = { type = "WIDGET", children = { y = { type = "WIDGET" } } })");
    // A null "found" means the lookup must fail. The root's name has to match whole, so "UIx" is
    // not taken for "UI", and a trailing dot asks for a child with an empty name, which does not
    // exist.
    struct Case {
        const char* path;
        const char* found;
    } cases[] = {{"", nullptr},           {"UI", "UI"},           {"UIx", nullptr},     {"UIx.main", nullptr},
                 {"UI.main", "UI.main"}, {"UI.main.a.x", "UI.main.a.x"}, {"UI.main.a.y", nullptr}, {"UI.", nullptr}};
    for (const auto& c : cases) {
        WIDGET* w = Root()->FindByPath(c.path);
        // A missing widget is turned into "(none)" so that a failure prints a readable path and
        // nothing is called on null.
        EXPECT_EQ(c.found ? std::string(c.found) : "(none)", w ? w->GetPath() : "(none)") << c.path;
    }
    // Two children of one name: the first is taken, and the walk does not go on to the second.
    WIDGET* main = Find("UI.main");
    // Now both children of main are called "a"; only the second one has a "y" below it.
    Find("UI.main.b")->SetName("a");
    EXPECT_EQ(Find("UI.main.a.x"), main->Children()[0]->Children()[0]);
    EXPECT_EQ(nullptr, Find("UI.main.a.y"));
    // A widget without a parent: its paths are its name.
    WIDGET* lone = CreateWidgetByType("WIDGET");
    lone->SetName("lone");
    EXPECT_EQ("lone", lone->GetPath());
    EXPECT_EQ("lone", lone->GetScriptPath());
    main->RemoveChild(lone);  // not a child: nothing
    // Removing a widget that is not a child must not drop a reference. The creator's single one is
    // still there and is released below.
    EXPECT_EQ(1, lone->GetRefCount());
    lone->Release();
}

TEST_F(WidgetTest, DestroyedWidgetsLeaveNoPointersInTheRoot) {
    LoadMain(R"(w = { type = "WIDGET", rect = {10, 10, 50, 50}, dragtype = 1, dragindex = 2, itemdragflag = 0,
                      children = { c = { type = "WIDGET", rect = {5, 5, 10, 10} } } })");
    // StartDrag asks the game first, so without this answer the drag role below could not begin.
    SetUiHook(kHookItemQuery, [](void* r, WIDGET*) {
        static_cast<UiItemQueryRecord*>(r)->dragAllowed = 1;
        return 0;
    });
    WIDGET* main = Find("UI.main");
    // Each round makes the root point at the widget in a different way, destroys the widget and
    // then runs the same checks. A new pointer kept by the root needs a role here and a check
    // below.
    for (int role = 0; role < 6; ++role) {
        WIDGET* w = CreateWidgetByType("WIDGET");
        w->SetName("temp");
        w->SetRectRaw({100, 100, 50, 50});
        w->SetDragRectRaw({0, 0, 50, 50});
        w->SetClientRectRaw({0, 0, 50, 50});
        // These values identify the item in the drag-end call that is checked further down.
        w->dragtype_ = 5;
        w->dragindex_ = 6;
        main->AddChild(w);
        // From here the parent holds the only reference.
        w->Release();
        switch (role) {
            case 0: Root()->SetFocus(w); break;
            case 1: Root()->SetCapture(w); break;
            // The move at (120, 120) falls inside the widget's {100, 100, 50, 50}, which makes it
            // the mouse widget.
            case 2: UiRootInput(512, 0, Point(120, 120)); break;  // hot
            case 3: Root()->SetMoveTarget(w); break;
            case 4: ASSERT_TRUE(Root()->StartDrag(w, 120, 120, 0)); break;
            case 5: Root()->SetInputTarget(w); Root()->SetTopWidget(w); Root()->SetResizeTarget(w); break;
        }
        // Drops the calls made while setting up the role, so the log holds only what the removal
        // causes.
        hookCalls_.clear();
        main->RemoveChild(w);  // the last reference: destroyed here
        // The object is gone, so w serves only as an address to compare and must not be
        // dereferenced from here on.
        EXPECT_NE(w, Root()->GetFocus()) << role;
        EXPECT_NE(w, Root()->GetCapture()) << role;
        EXPECT_NE(w, Root()->GetMouseWidget()) << role;
        EXPECT_NE(w, Root()->GetLastMouseWidget()) << role;
        EXPECT_NE(w, Root()->GetMoveTarget()) << role;
        EXPECT_NE(w, Root()->GetResizeTarget()) << role;
        EXPECT_NE(w, Root()->GetInputTarget()) << role;
        EXPECT_NE(w, Root()->GetTopWidget()) << role;
        EXPECT_NE(w, Root()->GetDrag().source) << role;
        if (role == 4) {
            // The game hears that the drag of that item ended.
            auto ended = HookCalls(kHookDragEnd);
            ASSERT_EQ(1u, ended.size());
            EXPECT_EQ(5, ended[0].ints[0]);
            EXPECT_EQ(6, ended[0].ints[1]);
            EXPECT_FALSE(Root()->GetDrag().Active());
        }
        // The root keeps working afterwards.
        UiRootInput(512, 0, Point(121, 121));
        // The press and release land where the widget used to be. Together with a tick and a frame
        // they make the root use its pointers, so a stale one would show up here.
        UiRootInput(513, 0, Point(121, 121));
        UiRootInput(514, 0, Point(121, 121));
        UiTick(0.3, 2, 0.2);
        DrawUi();
    }
}

TEST_F(WidgetTest, EventBindings) {
    // Three kinds of value are bound: a function in the table, the name of a global function, and
    // a number, which does not count as a handler.
    LoadMain(R"(w = { type = "WIDGET", OnClick = function() return 1 end, OnDBClick = "GlobalDb",
                      OnRClick = 5, OnInit = function() inits = (inits or 0) + 1 end },
               n = { type = "WIDGET" })");
    Run("function GlobalDb(a) return 20 + (a or 0) end");
    WIDGET* w = Find("UI.main.w");
    EXPECT_EQ(1, w->FireEvent(kOnClick));
    // 20 + 2: the event's argument reaches the global function.
    EXPECT_EQ(22, w->FireEvent(kOnDBClick, UiEventArgs::Of(2)));
    EXPECT_FALSE(w->HasEvent(kOnRClick));
    EXPECT_EQ(-1, w->FireEvent(kOnRClick));
    // -1 means that no handler ran, which keeps it apart from a handler that returned 0.
    EXPECT_EQ(-1, Find("UI.main.n")->FireEvent(kOnClick));
    // An inline function is kept as the script path that leads to it, not as a copy of the
    // function. That is why the new definition below takes effect at once.
    EXPECT_EQ("UI.children.main.children.w.OnClick", w->HandlerExpression(w->Events()[1]));
    // OnInit has run exactly once by the end of loading.
    EXPECT_EQ("1", Global("inits"));
    // Redefining the function in script is seen at the next firing.
    Run("UI.children.main.children.w.OnClick = function() return 9 end");
    EXPECT_EQ(9, w->FireEvent(kOnClick));
    // Events stay off until the load-complete walk.
    WIDGET* fresh = CreateWidgetByType("WIDGET");
    EXPECT_EQ(-1, fresh->FireEvent(kOnClick));
    fresh->Release();
}

// Handler texts built at run time never grow the compiled cache (nor the
// script registry) without bound, and each still runs its own text.
TEST_F(WidgetTest, CompiledHandlerCacheIsBounded) {
    LoadMain("");
    lua_State* L = host_.GetLuaState();
    // Counts the functions held in the Lua registry. lua_next needs the key left on the stack to
    // continue, so only the value is popped on each turn.
    auto registryFunctions = [L] {
        int n = 0;
        lua_pushnil(L);
        while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
            n += lua_type(L, -1) == LUA_TFUNCTION;
            lua_pop(L, 1);
        }
        return n;
    };
    // The registry may already hold functions, so only the growth from this point is judged.
    const int before = registryFunctions();
    size_t most = 0;
    for (int i = 0; i < 10000; ++i) {
        // The "0 * i" part makes all 10000 texts different while the result repeats every 1000.
        // For i = 1234 the text is "return 234 + 0 * 1234", so a result from the wrong cached
        // entry would nearly always differ.
        const std::string text = "function() return " + std::to_string(i % 1000) + " + 0 * " + std::to_string(i) + " end";
        ASSERT_EQ(i % 1000, RunUiHandler(host_, text, UiEventArgs{})) << text;
        // The peak is recorded after each run, since the count at the end could be low just after
        // entries were dropped.
        most = std::max(most, CachedUiHandlerCount());
    }
    EXPECT_LE(most, 4096u);
    EXPECT_GT(most, 1000u);  // it does keep what it compiled
    // Dropping a cache entry must also free its function in the registry. Otherwise this would
    // grow by about 10000 even with the cache itself kept small.
    EXPECT_LE(registryFunctions() - before, 4096);
}

TEST_F(WidgetTest, KeysBubbleAndNamedKeysRunWhenNotTaken) {
    // OnKeyDown takes only key 65, and OnChar answers 0 only for 97. Every other character falls
    // off the end of OnChar and returns nothing.
    LoadMain(R"(w = { type = "WIDGET", rect = {0, 0, 10, 10},
                      OnKeyDown = function(k) return k == 65 and 1 or 0 end,
                      OnEscape = function() escaped = 1 end,
                      OnChar = function(c) if c == 97 then return 0 end end })",
             "OnChar = function(c) screenChar = c return 1 end,");
    WIDGET* w = Find("UI.main.w");
    // Key messages start at the focused widget, so the focus must be set first.
    Root()->SetFocus(w);
    EXPECT_EQ(1, UiRootInput(264, 65, 0));
    // OnKeyDown answers 0 for Escape (27), so the named handler OnEscape gets its turn. It returns
    // nothing, which counts as handled.
    EXPECT_EQ(1, UiRootInput(264, 27, 0));
    EXPECT_EQ("1", Global("escaped"));
    EXPECT_EQ(1, UiRootInput(258, 98, 0));  // returns nothing: counts as handled
    // The screen's OnChar would have set this, so nil shows that the character stopped at the
    // widget.
    EXPECT_EQ("nil", Global("screenChar"));
    EXPECT_EQ(1, UiRootInput(258, 97, 0));  // 0: passed on to the screen
    EXPECT_EQ("97", Global("screenChar"));
}

TEST_F(WidgetTest, PropertiesReadAndWrite) {
    LoadMain(R"(w = { type = "WIDGET", rect = {10, 20, 30, 40}, visible = 0, soundid = {1, 2},
                      framescheme = { 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,
                                      26,27,28,29,30,31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,
                                      49,50,51,52,53,54,55,56,57,58,59,60 },
                      curscheme = 99, tiptext = "tip", customname = "cn", custombuffer = 12,
                      children = { c = { type = "WIDGET", rect = {1, 1, 2, 2} } } })");
    WIDGET* w = Find("UI.main.w");
    // The record goes in with a value and comes back with the answer. Presetting the value shows
    // whether a read wrote to it or left it alone.
    auto get = [w](int id, int index = 0, double value = 0) {
        PropValue p(id, index, value, nullptr);
        w->GetProperty(p);
        return p;
    };
    EXPECT_EQ(0, get(209).value);
    // A widget loaded as hidden starts fully faded and does not fade out on its first frames.
    EXPECT_EQ(0.0, w->GetRenderFactor());
    EXPECT_EQ(49, get(45).value);  // clamped to the last of 50 schemes
    EXPECT_EQ(2, get(44, 1).value);
    // The layout gives two sounds, so the entries after them read as -1.
    EXPECT_EQ(-1, get(44, 2).value);
    EXPECT_EQ(7, get(44, 9, 7).value);  // outside 0..8: unchanged
    EXPECT_EQ("tip", get(406).text);
    EXPECT_EQ("cn", get(500).text);
    PropValue unknown = get(999, 0, 5);
    // An unknown id overwrites the preset 5 with -1 and leaves the text empty, unlike an index out
    // of range on a known id.
    EXPECT_EQ(-1, unknown.value);
    EXPECT_EQ("", unknown.text);
    EXPECT_EQ(3, get(70).value + 3);  // empty caption
    // Moving by property moves the subtree.
    w->SetProperty(PropValue(34, 0, 15, nullptr));
    w->SetProperty(PropValue(34, 1, 25, nullptr));
    EXPECT_EQ((Rect{15, 25, 30, 40}), w->GetRect());
    // The child lay at (11, 21) and moved by the same 5 pixels on each axis as its parent.
    EXPECT_EQ((Rect{16, 26, 2, 2}), Find("UI.main.w.c")->GetRect());
    w->SetProperty(PropValue(400, 0, 0, "caption"));
    // Property 70 is the length of the caption: seven letters here, and 0 before it was set.
    EXPECT_EQ(7, get(70).value);
    w->SetProperty(PropValue(415, 0, 0, "UI.main.w.c"));
    // Set as a path and read back as the path of the widget it leads to.
    EXPECT_EQ("UI.main.w.c", get(415).text);
    EXPECT_EQ("WIDGET", get(407).text);
    // The layout names the kind; no block is made until the game sizes it.
    EXPECT_EQ(12, w->GetCustomBuffer().kind);
    EXPECT_TRUE(w->GetCustomBuffer().data.empty());
}

TEST_F(WidgetTest, CustomBufferSizesOutOfRangeAreRefused) {
    // The two values test both ends, the largest 32-bit int and a negative one. The widgets still
    // load and only the buffer is refused, leaving the kind at -1.
    LoadMain(R"(huge = { type = "WIDGET", custombuffer = 2147483647 }, neg = { type = "WIDGET", custombuffer = -4 })");
    for (const char* path : {"UI.main.huge", "UI.main.neg"}) {
        EXPECT_EQ(-1, Find(path)->GetCustomBuffer().kind) << path;
        EXPECT_TRUE(Find(path)->GetCustomBuffer().data.empty()) << path;
    }
    // The log entry names the widget, so the layout at fault can be found.
    EXPECT_NE(std::string::npos, Log().find("huge: custombuffer kind 2147483647 refused"));
}

TEST_F(WidgetTest, LayoutSnapsResizesAndAligns) {
    // On screen the parent spans x from 100 to 500 and the sibling "s" x from 300 to 350. The
    // numbers in the cases below are measured against these edges.
    LoadMain(R"(p = { type = "WIDGET", rect = {100, 100, 400, 300}, children = {
                  s = { type = "WIDGET", rect = {200, 50, 50, 50} },
                  m = { type = "WIDGET", rect = {0, 0, 40, 40}, minwidth = 20, maxwidth = 100 },
                  al = { type = "WIDGET", rect = {0, 0, 20, 10}, aligntype = 0x12, alignstyle = 0x300, marginh = 1 } } })");
    WIDGET* p = Find("UI.main.p");
    WIDGET* m = Find("UI.main.p.m");
    struct Case {
        int x, y;
        int ex, ey;
        bool snapped;
    } cases[] = {
        {355, 160, 350, 160, true},   // 5 from the sibling's right edge: to the right of it
        {360, 160, 360, 160, false},  // exactly 10 away: no snap
        {105, 160, 100, 160, true},   // parent's left edge
        {305, 160, 300, 160, true},   // left to left and right to right both 5: left to left wins
    };
    for (const auto& c : cases) {
        int x = c.x, y = c.y;
        // x and y are passed by reference: they go in as the wanted position and come back as the
        // snapped one, and the result says whether anything changed.
        EXPECT_EQ(c.snapped, p->SnapChild(x, y, m)) << c.x;
        EXPECT_EQ(c.ex, x) << c.x;
        EXPECT_EQ(c.ey, y) << c.x;
    }
    m->SetRectRaw({100, 100, 40, 40});
    // 40 - 30 would be 10, below minwidth 20, so only 20 is taken off. The return value is the
    // change really made, not the one asked for.
    EXPECT_EQ(-20, m->ResizeWidth(-30, 0));
    EXPECT_EQ(20, m->GetRect().w);
    m->ResizeEdge(10, 4, 0);  // left edge: grows and moves left
    // The width grows from 20 to 30 and x drops from 100 to 90, so the right edge stays at 120.
    EXPECT_EQ((Rect{90, 100, 30, 40}), m->GetRect());
    // 30 + 500 is cut to maxwidth 100, which leaves a change of 70.
    EXPECT_EQ(70, m->ResizeWidth(500, 0));
    // Alignment: centred in the parent, one pixel right.
    EXPECT_EQ((Rect{291, 245, 20, 10}), Find("UI.main.p.al")->GetRect());
    // Moving a parent moves every descendant.
    p->MoveBy(5, 5);
    EXPECT_EQ((Rect{296, 250, 20, 10}), Find("UI.main.p.al")->GetRect());
    // Edges: only with ajustedge; 3 pixels inside the top border.
    m->SetRectRaw({100, 100, 40, 40});
    EXPECT_EQ(0, m->GetEdgeHit(120, 103));
    m->ajustedge_ = 1;
    EXPECT_EQ(1, m->GetEdgeHit(120, 103));
}

TEST_F(WidgetTest, FadePathAndMonitors) {
    LoadMain(R"(w = { type = "WIDGET", rect = {0, 0, 10, 10}, alphaspeed = 0.25,
                      OnAlphaHide = function() hides = (hides or 0) + 1 end,
                      OnPathCommand = function(id, x, y) last = id .. ":" .. x .. "," .. y end },
               l = { type = "WIDGET", rect = {0, 0, 10, 10}, pathpoints = { {100, 0, 0x10, 1, 1}, {0, 0, 0x10, 1, 1} } })");
    WIDGET* w = Find("UI.main.w");
    w->Show(false);
    for (int frame = 1; frame <= 4; ++frame) {
        // The fade advances once per drawn tree, by 0.25 here, so the factor reaches 0 on the
        // fourth draw. OnAlphaHide must fire then and not earlier.
        w->DrawTree();
        EXPECT_EQ(frame == 4 ? "1" : "nil", Global("hides")) << frame;
    }
    // pathspeed 500 and 0.02 s: at most 10 pixels per step.
    MotionPathPoint pt;
    pt.id = 7;
    pt.x = 30;
    pt.y = 40;
    // The target (30, 40) is 50 pixels from the start, a 3-4-5 triangle, so a 10 pixel step moves
    // exactly (6, 8).
    w->AddPathPoint(pt);
    w->Update(0.02);
    EXPECT_EQ((Rect{6, 8, 10, 10}), w->GetRect());
    // Four more steps cover the remaining 40 pixels. The extra ones check that the widget stays
    // put once it has arrived.
    for (int i = 0; i < 10; ++i) w->Update(0.02);
    EXPECT_EQ((Rect{30, 40, 10, 10}), w->GetRect());
    EXPECT_EQ("7:30,40", Global("last"));
    // A point without the cycling flag is removed when it is reached.
    EXPECT_TRUE(w->Path().empty());
    // Points with flag 0x10 cycle forever.
    WIDGET* l = Find("UI.main.l");
    // Enough time to reach both points many times over; neither may be dropped from the path.
    for (int i = 0; i < 100; ++i) l->Update(0.1);
    EXPECT_EQ(2u, l->Path().size());
}

TEST_F(WidgetTest, TemplatesGroupsAndTips) {
    // _UIID_ is replaced by the instance number throughout the text, in the name as well as in the
    // value. Instance 1 therefore becomes item1 with customid 1.
    WriteScript("item.lua", "item_UIID_ = { type = 'WIDGET', rect = {0, 0, 5, 5}, customid = _UIID_ }");
    LoadMain(R"(list = { type = "WIDGET", template = { ")" + (dir_ / "item.lua").string() + R"(" } },
               g1 = { type = "WIDGET", groupid = 1, groupstop = 0 },
               g2 = { type = "WIDGET", groupid = 1, groupstop = 1 },
               tip = { type = "WIDGET", rect = {0, 0, 30, 10}, visible = 0 },
               father = { type = "WIDGET", tipwidget = "UI.main.tip", fathertooltip = 1, rect = {100, 100, 50, 50},
                          children = { kid = { type = "WIDGET", rect = {0, 0, 10, 10}, tiptext = "hello" } } })");
    WIDGET* list = Find("UI.main.list");
    WIDGET* a = list->AddTemplateInstance(0);
    // The second instance gets the next free number; two equal names would make lookups by path
    // find only the first.
    WIDGET* b = list->AddTemplateInstance(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ("item0", a->GetName());
    EXPECT_EQ("item1", b->GetName());
    EXPECT_EQ(1, b->GetCustomId());
    EXPECT_EQ(2, list->CountTemplateInstances(0));
    list->RemoveTemplateInstances(0);
    EXPECT_EQ(0, list->GetChildCount());
    // The list has a single template, so index 3 gives null.
    EXPECT_EQ(nullptr, list->CreateFromTemplate(3, 0));
    // Groups.
    WIDGET* main = Find("UI.main");
    // The arguments are the group and the stop to check. Checking one member clears the others in
    // the group.
    main->CheckGroupMember(1, 1);
    EXPECT_FALSE(Find("UI.main.g1")->IsChecked());
    EXPECT_TRUE(Find("UI.main.g2")->IsChecked());
    EXPECT_EQ(1, main->GetCheckedInGroup(1));
    // No member has stop 7, so the whole group ends up unchecked and the query answers -1.
    main->CheckGroupMember(1, 7);
    EXPECT_EQ(-1, main->GetCheckedInGroup(1));
    // A child under "fathertooltip" uses its parent's tip widget.
    WIDGET* kid = Find("UI.main.father.kid");
    EXPECT_EQ(Find("UI.main.tip"), kid->GetRelation(kRelTip));
    // Index -1 means there is no item to ask the game about, so the tip shows the widget's own
    // tiptext.
    EXPECT_TRUE(kid->ShowItemTip(-1, 105, 105));
    EXPECT_EQ("hello", Find("UI.main.tip")->GetText());
    EXPECT_TRUE(Find("UI.main.tip")->HasVisibleStyle());
    kid->HideTip();
    EXPECT_FALSE(Find("UI.main.tip")->HasVisibleStyle());
}

TEST_F(WidgetTest, ItemTipsThroughTheGameAndWakeAreas) {
    LoadMain(R"(tip = { type = "WIDGET", rect = {0, 0, 60, 20}, visible = 0,
                        OnParseTooltip = function(t, i, h, hi, x, y) parsed = t .. "," .. i .. "," .. h .. "," .. hi ..
                                                                        "," .. x .. "," .. y return 1 end },
               slot = { type = "WIDGET", rect = {300, 300, 40, 40}, clientrect = {4, 4, 32, 32}, dragtype = 6,
                        dragindex = 9, hosttype = 2, hostindex = 1, tipwidget = "UI.main.tip",
                        wakearea = { {0, 0, 20, 40}, {20, 0, 20, 40} },
                        OnAreaWake = function(a, p, r) wakes = (wakes or "") .. a .. "/" .. p .. "/" .. r .. ";" end })");
    // Here the game claims a tooltip for the item, which sends ShowItemTip to the tip's
    // OnParseTooltip instead of to a plain text.
    SetUiHook(kHookItemQuery, [](void* r, WIDGET*) {
        static_cast<UiItemQueryRecord*>(r)->hasTooltip = 1;
        return 0;
    });
    WIDGET* slot = Find("UI.main.slot");
    WIDGET* tip = Find("UI.main.tip");
    ASSERT_TRUE(slot->ShowItemTip(9, 310, 312));
    // The item's type, index and host values come first. The client rectangle starts at 300 + 4,
    // so the mouse is at 310 - 304 = 6 and 312 - 304 = 8.
    EXPECT_EQ("6,9,2,1,6,8", Global("parsed"));  // mouse relative to the client rectangle
    EXPECT_TRUE(tip->HasVisibleStyle());
    // The tip is linked back to the widget it was opened for.
    EXPECT_EQ(slot, tip->GetRelation(kRelHost));
    // Placed above the avoided rectangle (this widget: no cursor loaded) at the mouse x.
    EXPECT_EQ((Rect{310, 280, 60, 20}), tip->GetRect());
    // Wake areas follow the mouse while the root has a hot widget.
    UiRootInput(512, 0, Point(305, 310));
    UiTick(0.3, 2, 0.2);
    UiRootInput(512, 0, Point(335, 310));
    UiTick(0.3, 2, 0.2);
    UiRootInput(512, 0, Point(500, 500));
    UiTick(0.3, 2, 0.2);
    // The first number of each entry is the area: 0, then 1, then -1 once the mouse has left.
    EXPECT_EQ("0/-1/0;1/0/0;-1/0/-1;", Global("wakes"));
}

// The game's hooks fill these records in, so a count that comes back may be anything. The Valid
// functions bring it into range before it is used as a length or loop limit.
TEST(UiHookRecords, CountsAndLengthsWrittenBackAreKeptInRange) {
    struct Case {
        int32_t written;
        int32_t children, path, tag;
    } cases[] = {{-5, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, {63, 63, 63, 63}, {64, 64, 63, 64},
                 {127, 127, 63, 127}, {5000, 1024, 63, 127}};
    for (const auto& c : cases) {
        UiTreeChildQuery q;
        q.count = c.written;
        UiTreePath p;
        p.count = c.written;
        TagRecord t;
        t.length = c.written;
        EXPECT_EQ(c.children, q.ValidCount()) << c.written;
        EXPECT_EQ(c.path, p.ValidCount()) << c.written;
        EXPECT_EQ(c.tag, t.ValidLength()) << c.written;
    }
    UiCipherRecord r;
    r.capacity = 900;
    // The argument is the upper limit, so 900 is cut to 256 and a negative capacity becomes 0.
    EXPECT_EQ(256, r.ValidLength(256));
    r.capacity = -1;
    EXPECT_EQ(0, r.ValidLength(256));
    // An empty hook entry answers 0; indexes outside the table are ignored.
    ClearUiHooks();
    EXPECT_EQ(0, CallUiHook(kHookSound, nullptr, nullptr));
    SetUiHook(40, [](void*, WIDGET*) { return 7; });
    // Had the hook been stored, this would return 7; the 0 shows that the registration was
    // ignored.
    EXPECT_EQ(0, CallUiHook(40, nullptr, nullptr));
    EXPECT_EQ(0, CallUiHook(-1, nullptr, nullptr));
}

}  // namespace
}  // namespace uitest
