// Loading the interface from scripts: order, skipping, failures, screens on
// demand and the screen events named by "AllScript".
#include <gtest/gtest.h>

#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/widget/screen_widgets.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_loader.h"

namespace uitest {
namespace {

// Loads interfaces from Lua tables and screen files written inside each test, then checks the
// widget tree, the events and the factory behind them. LoadRoot has to run before Root, Find or
// ShowScreen have a tree to work on. Screens are held apart from the root's ordinary children and
// join them when ShowScreen names them. Events go by number: 45 is the first name in "AllScript",
// 46 the second, and they answer -1 while no screen is current.
class UiLoaderTest : public UiTest {};

std::vector<std::string> ChildNames(const WIDGET* w) {
    std::vector<std::string> out;
    for (const WIDGET* c : w->Children()) out.push_back(c->GetName());
    return out;
}

// Lua gives no order for string keys, so the fixed result depends on the loader sorting them.
// Bytes are compared, not letters: "B" (0x42) comes before "a" (0x61).
TEST_F(UiLoaderTest, ChildrenAreMadeInByteOrderAndBadTablesAreSkipped) {
    ASSERT_TRUE(LoadRoot(R"(
        children = {
            panel = { type = "WIDGET", rect = {10, 20, 300, 200}, children = {
                a = { type = "WIDGET" },
                B = { type = "WIDGET" },
                b = { type = "WIDGET" },
                misspelt = { type = "BUTON", children = { inner = { type = "WIDGET" } } },
                notype = { rect = {0, 0, 1, 1} },
                numtype = { type = 5 },
                listkids = { type = "WIDGET", children = { { type = "WIDGET" } } },
            } },
        })"));
    WIDGET* panel = Find("UI.panel");
    ASSERT_NE(panel, nullptr);
    // Three tables are gone: "misspelt" has an unknown type and takes its valid "inner" with it,
    // "notype" has none, and "numtype" has a number. "listkids" itself stays, but its only child
    // sits under the numeric key 1 instead of a name, so it ends up with no children.
    EXPECT_EQ((std::vector<std::string>{"B", "a", "b", "listkids"}), ChildNames(panel));
    EXPECT_EQ(0, Find("UI.panel.listkids")->GetChildCount());
    EXPECT_EQ(Find("UI.panel.misspelt"), nullptr);
    // "rect" is relative to the parent; children start at the parent's origin.
    EXPECT_EQ((Rect{10, 20, 300, 200}), panel->GetRect());
    EXPECT_EQ("UI.panel.a", Find("UI.panel.a")->GetPath());
    // The script path repeats "children" at each level because it indexes the Lua tables, while
    // the widget path lists only names.
    EXPECT_EQ("UI.children.panel.children.a", Find("UI.panel.a")->GetScriptPath());
}

// A false result does not mean there is no root: this failure comes late enough that the named,
// empty root remains and can be asked for its screens.
TEST_F(UiLoaderTest, RootWithoutChildrenFailsAfterTheRootExists) {
    EXPECT_FALSE(LoadRoot("AllScript = { 'OnFoo' }"));
    ASSERT_NE(Root(), nullptr);
    EXPECT_EQ("UI", Root()->GetName());
    EXPECT_EQ(0, Root()->GetScreenCount());
    EXPECT_EQ(-1, FireUiEvent(45));
}

TEST_F(UiLoaderTest, EntryScriptErrorsFailBeforeAnyRoot) {
    // The assignment has no right-hand side, so the script does not compile and loading stops
    // before a root is made.
    std::string entry = WriteScript("broken.lua", "UI_ROOT_NAME = ");
    EXPECT_FALSE(LoadUi(entry.c_str(), 800, 600, &host_, &display_));
    EXPECT_EQ(Root(), nullptr);
    EXPECT_FALSE(LoadUi(entry.c_str(), 800, 600, nullptr, &display_));
}

TEST_F(UiLoaderTest, ScreensComeFromAllScreenOnDemandWithTheirEvents) {
    // The file adds itself to UI.children, so it can only run once the root script has made that
    // table. OnClick holds the name of a global function instead of a function.
    WriteScript("title.lua", R"(
        UI.children.title = { type = "SCREEN", rect = {0, 0, 800, 600},
            OnGameStart = function(a, b) return a + b end,
            OnClick = "TitleClicked",
            children = { logo = { type = "WIDGET", rect = {5, 5, 10, 10} } } }
        function TitleClicked() return 7 end
    )");
    ASSERT_TRUE(LoadRoot(R"(
        AllScript = { "OnGameStart", "OnGameStop" },
        AllScreen = { { id = "title", path = { ")" + (dir_ / "title.lua").string() + R"(" } },
                      { id = "ghost", path = { } } },
        children = { hud = { type = "WIDGET" } })"));
    // Listing a screen in "AllScreen" loads nothing, and "hud" is a plain widget, so the count
    // stays 0 until the first ShowScreen.
    EXPECT_EQ(0, Root()->GetScreenCount());
    EXPECT_EQ(-1, FireUiEvent(45, UiEventArgs::Of(1, 2)));
    ShowScreen("title");
    ASSERT_NE(Root()->GetCurrentScreen(), nullptr);
    EXPECT_EQ("title", Root()->GetCurrentScreen()->GetName());
    EXPECT_EQ(1, Root()->GetScreenCount());
    EXPECT_EQ(5, FireUiEvent(45, UiEventArgs::Of(2, 3)));
    EXPECT_EQ(-1, FireUiEvent(46));  // listed, but the screen has no handler
    // The handler text "TitleClicked" is resolved to the global function, whose 7 comes back as
    // the event's result.
    EXPECT_EQ(7, Root()->GetCurrentScreen()->FireEvent(kOnClick));
    // Shown again by name: the same widgets.
    WIDGET* logo = Find("UI.title.logo");
    ASSERT_NE(logo, nullptr);
    ShowScreen("title");
    EXPECT_EQ(logo, Find("UI.title.logo"));
    // A listed screen whose scripts do not define it gives no screen.
    ShowScreen("ghost");
    // A failed switch drops the screen shown before instead of keeping it, yet the current name
    // becomes the one asked for.
    EXPECT_EQ(Root()->GetCurrentScreen(), nullptr);
    EXPECT_EQ(-1, FireUiEvent(45, UiEventArgs::Of(2, 3)));
    EXPECT_STREQ("ghost", GetCurScreenName());
    // Reloading makes new widgets.
    ShowScreen("title");
    Root()->ReloadCurrentScreen();
    ASSERT_NE(Root()->GetCurrentScreen(), nullptr);
    // Still 1, so the reloaded screen replaces the old one, and the event below shows that its
    // handlers are bound again.
    EXPECT_EQ(1, Root()->GetScreenCount());
    EXPECT_EQ(5, FireUiEvent(45, UiEventArgs::Of(2, 3)));
}

TEST_F(UiLoaderTest, ScreensInTheRootTableAreKeptAsScreens) {
    ASSERT_TRUE(LoadRoot(R"(
        children = {
            main = { type = "SCREEN", OnInit = function() inits = (inits or 0) + 1 end },
            hud = { type = "WIDGET" },
        })"));
    EXPECT_EQ(1, Root()->GetScreenCount());
    EXPECT_EQ((std::vector<std::string>{"hud"}), ChildNames(Root()));
    ShowScreen("main");
    EXPECT_EQ("1", Global("inits"));
    // Showing the screen appends it after "hud", so a root's child list changes with the screens
    // shown.
    EXPECT_EQ((std::vector<std::string>{"hud", "main"}), ChildNames(Root()));
}

TEST_F(UiLoaderTest, FactoryMakesTheBuiltInClassesAndTakesNewOnes) {
    struct Cases {
        const char* keyword;
        int kind;
    } cases[] = {{"WIDGET", 0}, {"SCREEN", 11}, {"DIALOG", 12}, {"SYSDIALOG", 13}, {"MESSAGEBOX", 27},
                 {"MENU", 9},   {"CONSOLE", 10}};
    for (const auto& c : cases) {
        WIDGET* w = CreateWidgetByType(c.keyword);
        ASSERT_NE(w, nullptr) << c.keyword;
        EXPECT_EQ(c.kind, w->GetKind()) << c.keyword;
        // The caller owns the widget it gets from the factory and has to release it.
        w->Release();
    }
    EXPECT_EQ(nullptr, CreateWidgetByType("widget"));  // case-sensitive
    EXPECT_EQ(nullptr, CreateWidgetByType("ROOT"));
    EXPECT_EQ(nullptr, CreateWidgetByType("BUTTON"));
    EXPECT_NE(std::string::npos, Log().find("widget type BUTTON is not available"));
    // Once per keyword, however many widgets of it a screen asks for.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(nullptr, CreateWidgetByType("PROGRESSBAR"));
    const std::string log = Log();
    const std::string line = "widget type PROGRESSBAR is not available";
    const size_t first = log.find(line);
    EXPECT_NE(std::string::npos, first);
    EXPECT_EQ(std::string::npos, log.find(line, first + 1));
    // The constructor sets the kind because the factory function below returns a bare object.
    struct Button : WIDGET {
        Button() { SetKind(kKindButton); }
    };
    RegisterWidgetClass(kKindButton, "BUTTON", [] { return new Button; });
    WIDGET* b = CreateWidgetByType("BUTTON");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(1, b->GetKind());
    // Button stores no keyword of its own, yet property 407 reads back the one it was registered
    // under.
    PropValue p(407, 0, 0, nullptr);
    b->GetProperty(p);
    EXPECT_EQ("BUTTON", p.text);
    b->Release();
}

}  // namespace
}  // namespace uitest
