// The calls the game code reaches the UI through: numbered events, script
// evaluation, screens, ticking.
#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/prop_value.h"
#include "ui/widget/ui_loader.h"
#include "ui/widget/widget.h"

namespace uitest {
namespace {

const char* const kRoot = R"(
    AllScript = { "OnNumbers", "OnText", "OnNothing", "OnNumericText", "OnBoom", "OnNested", "OnMissing",
                  "OnBool", "OnBadPath" },
    children = {
      main = { type = "SCREEN",
        OnNumbers = function(a, b) return a * 10 + b end,
        OnText = function(s, n) got = s return string.len(s) + n end,
        OnNothing = function() ran = 1 end,
        OnNumericText = function() return "42" end,
        OnBoom = function() error("boom") end,
        OnNested = function(n) local inner = FireFromScript(n) return 100 + inner end,
        OnBool = function() return true end,
        OnBadPath = "no.such.table.fn",
        OnArgCount = function(...) return arg.n end,
      },
      other = { type = "SCREEN", children = { pwd = { type = "WIDGET", rect = { 0, 0, 100, 20 } } } },
    })";

class UiGlueTest : public UiTest {};

TEST_F(UiGlueTest, NothingHappensWithoutARoot) {
    EXPECT_EQ(-1, FireUiEvent(45, UiEventArgs::Of(1, 2)));
    EXPECT_EQ(-1, EvalUiScript("1+2"));
    EXPECT_EQ(0, UiRootInput(513, 0, 0));
    EXPECT_EQ(0, UiMessageBox(1, "t", "x", 1));
    EXPECT_EQ(nullptr, FindUiWidget("UI"));
    UiTick(0.1, 2, 0.2);
    DrawUi(&display_);
    ShowScreen("main");
    EXPECT_STREQ("main", GetCurScreenName());
}

TEST_F(UiGlueTest, FireUiEventResults) {
    ASSERT_TRUE(LoadRoot(kRoot));
    EXPECT_EQ(-1, FireUiEvent(45, UiEventArgs::Of(1, 2)));  // no current screen yet
    ShowScreen("main");
    EXPECT_EQ(12, FireUiEvent(45, UiEventArgs::Of(1, 2)));
    EXPECT_EQ(-1, FireUiEvent(47));          // returns nothing
    EXPECT_EQ("1", Global("ran"));
    EXPECT_EQ("nil", Global("tmpfunc_ret"));
    EXPECT_EQ(42, FireUiEvent(48));          // numeric text
    EXPECT_EQ(-1, FireUiEvent(49));          // error
    EXPECT_NE(std::string::npos, Log().find("boom"));
    EXPECT_EQ(-1, FireUiEvent(51));          // listed, no handler
    EXPECT_EQ(-1, FireUiEvent(52));          // not a number
    EXPECT_EQ(-1, FireUiEvent(53));          // a table on the handler's path is missing
    EXPECT_EQ(-1, FireUiEvent(400));         // no such event
    // The globals the statement form leaves are there for scripts that read them.
    EXPECT_EQ(12, FireUiEvent(45, UiEventArgs::Of(1, 2)));
    EXPECT_EQ("12", Global("tmpfunc_ret"));
    Run("isfn = type(tmpfunc) == 'function' and 1 or 0");
    EXPECT_EQ("1", Global("isfn"));
    // Empty arguments call the handler with none.
    Run("UI.children.main.OnNumbers = function(...) return arg.n end");
    EXPECT_EQ(0, FireUiEvent(45));
    // A failed switch leaves no screen and no events.
    ShowScreen("nosuch");
    EXPECT_EQ(-1, FireUiEvent(45, UiEventArgs::Of(1, 2)));
}

TEST_F(UiGlueTest, TextArgumentsArriveExactly) {
    ASSERT_TRUE(LoadRoot(kRoot));
    ShowScreen("main");
    const std::string nasty = "a'b\"c\\d\n]]); os.exit(1) --\r\x01\xb2\xe2";
    EXPECT_EQ(static_cast<int>(nasty.size()) + 1, FireUiEvent(46, UiEventArgs::Of(nasty.c_str(), 1)));
    EXPECT_EQ(nasty, Global("got"));
    // The same through the quoted text form.
    EXPECT_EQ(static_cast<int>(nasty.size()) + 2,
              FireUiEventText(46, UiEventArgs::Of(nasty.c_str(), 2).ToScriptText()));
    EXPECT_EQ(nasty, Global("got"));
    // A long text (beyond any fixed statement buffer) is not cut.
    std::string longText(30000, 'x');
    longText += "'";
    EXPECT_EQ(30001 + 3, FireUiEventLong(46, UiEventArgs::Of(longText, 3)));
    EXPECT_EQ(30001 + 4, FireUiEventText(46, UiEventArgs::Of(longText, 4).ToScriptText()));
    // Legacy argument text that does not compile is logged and gives -1.
    EXPECT_EQ(-1, FireUiEventText(45, "1,"));
    EXPECT_NE(std::string::npos, Log().find("luaError"));
}

TEST_F(UiGlueTest, NestedFiringKeepsEachResult) {
    ASSERT_TRUE(LoadRoot(kRoot));
    ShowScreen("main");
    host_.RegisterGlobal("FireFromScript", [](lua_State* L) -> int {
        int n = static_cast<int>(lua_tonumber(L, 1));
        lua_pushnumber(L, n > 0 ? FireUiEvent(50, UiEventArgs::Of(n - 1)) : FireUiEvent(45, UiEventArgs::Of(4, 2)));
        return 1;
    });
    EXPECT_EQ(342, FireUiEvent(50, UiEventArgs::Of(2)));  // 100 + (100 + (100 + 42))
}

TEST_F(UiGlueTest, EvalUiScript) {
    ASSERT_TRUE(LoadRoot(kRoot));
    EXPECT_EQ(-1, EvalUiScript("1+2"));  // no current screen
    ShowScreen("main");
    EXPECT_EQ(3, EvalUiScript("1+2"));
    EXPECT_EQ(-1, EvalUiScript("1+"));
    EXPECT_NE(std::string::npos, Log().find("luaError"));
    EXPECT_EQ(-1, EvalUiScript("'text'"));
    EXPECT_EQ(7, EvalUiScript("UI.children.main.OnNumbers(0, 7)"));
}

// A password edit is read once: the text comes out, the edit is left empty
// (unless kept), and a path without a widget says so.
TEST_F(UiGlueTest, TakeWidgetTextEmptiesTheEditUnlessKept) {
    ASSERT_TRUE(LoadRoot(kRoot));
    ShowScreen("other");
    WIDGET* box = FindUiWidget("UI.other.pwd");
    ASSERT_NE(box, nullptr);
    auto text = [&] {
        PropValue v(400, 0, 0, nullptr);
        box->GetProperty(v);
        return v.text;
    };
    auto type = [&](const char* t) {
        PropValue v(400, 0, 0, t);
        box->SetProperty(v);
    };
    std::string out = "old";
    type("abc123");
    EXPECT_TRUE(TakeWidgetText("UI.other.pwd", out, true));
    EXPECT_EQ(out, "abc123");
    EXPECT_EQ(text(), "abc123");
    EXPECT_TRUE(TakeWidgetText("UI.other.pwd", out));
    EXPECT_EQ(out, "abc123");
    EXPECT_EQ(text(), "");
    EXPECT_FALSE(TakeWidgetText("UI.other.none", out));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(TakeWidgetText(nullptr, out));
    out = "secret";
    WipeText(out);
    EXPECT_TRUE(out.empty());
}

TEST_F(UiGlueTest, ScreenNameIsCutAt127) {
    std::string name(200, 'n');
    ShowScreen(name.c_str());
    EXPECT_EQ(std::string(127, 'n'), GetCurScreenName());
}

TEST_F(UiGlueTest, TickUpdatesEverySecondFrameOrAfterTheLongestWait) {
    ASSERT_TRUE(LoadRoot(R"(children = { main = { type = "SCREEN",
        children = { w = { type = "WIDGET", mornitor = { 400 } ,
                           OnUpdate = function() updates = (updates or 0) + 1 end } } } })"));
    ShowScreen("main");
    WIDGET* w = Find("UI.main.w");
    ASSERT_NE(w, nullptr);
    int updates = 0;
    // Every update sees a changed caption, so OnUpdate counts the updates.
    for (int frame = 0; frame < 6; ++frame) {
        w->SetText("t" + std::to_string(frame));
        UiTick(0.03, 2, 0.2);
    }
    updates = std::stoi(Global("updates"));
    EXPECT_EQ(3, updates);  // frames 0, 2, 4
    w->SetText("late");
    UiTick(0.25, 2, 0.2);  // frame 6 would update anyway; a lone long frame does too
    w->SetText("later");
    UiTick(0.25, 2, 0.2);
    EXPECT_EQ("5", Global("updates"));
}

TEST_F(UiGlueTest, IdleCountdownNeedsItsCallbacks) {
    static int expired = 0;
    static bool inWorld = false;
    expired = 0;
    UiTick(200, 2, 0.2);
    EXPECT_EQ(0, expired);
    SetUiIdleCallbacks({[] { return inWorld; }, [] { ++expired; }});
    UiTick(60, 2, 0.2);
    EXPECT_EQ(0, expired);
    UiTick(60, 2, 0.2);
    EXPECT_EQ(1, expired);
    UiTick(0.1, 2, 0.2);
    EXPECT_EQ(2, expired);  // repeats until the player is in the world
    inWorld = true;
    UiTick(0.1, 2, 0.2);
    EXPECT_EQ(120000, GetUiIdleCountdown());
    EXPECT_EQ(2, expired);
}

}  // namespace
}  // namespace uitest
