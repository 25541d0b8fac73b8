// BUTTON, SPIN, CHECK and LABEL driven by a small UI through the root's input.
#include <gtest/gtest.h>

#include "tests/ui/classes/support/test_tags.h"
#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/classes/label.h"
#include "ui/classes/ui_classes.h"
#include "ui/widget/ui_glue.h"

namespace uitest {
namespace {

// The handlers append to Lua globals that stay nil until the first firing, hence the "or"
// defaults; the tests read them back through Global(). spin and stepper name target as their
// buddy, while lone has none.
const char* const kButtons = R"(
    AllScreen = { },
    children = {
      main = { type = "SCREEN", rect = {0, 0, 800, 600}, children = {
        plain = { type = "BUTTON", rect = {10, 10, 50, 20}, soundid = {42},
          OnLBtnDown = function() log = (log or '') .. 'down;' end,
          OnClick = function() log = (log or '') .. 'click;' end },
        now = { type = "BUTTON", rect = {70, 10, 50, 20}, extendstyle = 0,
          OnClick = function() nowClicks = (nowClicks or 0) + 1 end },
        box = { type = "WIDGET", rect = {10, 40, 100, 50}, children = {
          ok = { type = "BUTTON", rect = {0, 0, 40, 20}, defaultok = 1 } } },
        dlg = { type = "DIALOG", rect = {200, 40, 100, 50}, OnOk = function() dialogOk = 1 end, children = {
          ok = { type = "BUTTON", rect = {0, 0, 40, 20}, defaultok = 1 } } },
        spin = { type = "SPIN", rect = {10, 100, 20, 20}, style = 4, buddywidget = "UI.main.target",
          OnClick = function() spins = (spins or 0) + 1 end },
        lone = { type = "SPIN", rect = {40, 100, 20, 20}, OnClick = function() lone = (lone or 0) + 1 end },
        target = { type = "WIDGET", rect = {100, 100, 20, 20},
          OnKeyDown = function(k) keys = (keys or '') .. k .. ';' return 1 end },
        stepper = { type = "BUTTON", rect = {130, 100, 20, 20}, buddywidget = "UI.main.target" },
        chk = { type = "CHECK", rect = {10, 130, 20, 20}, OnCheck = function(n, o) checks = (checks or '') .. n .. o .. ';' end },
        radio = { type = "CHECK", rect = {40, 130, 20, 20}, extendstyle = 3 },
      } } }
)";

class ButtonsTest : public UiTest {
protected:
    // The classes are registered before LoadRoot because the layout names types such as SPIN and
    // CHECK. A failed load ends SetUp here, and gtest then skips the test body.
    void SetUp() override {
        UiTest::SetUp();
        RegisterUiClasses();
        ASSERT_TRUE(LoadRoot(kButtons));
        ShowScreen("main");
    }
    void Click(int x, int y) {
        UiRootInput(kLeftDown, 0, Point(x, y));
        UiRootInput(kLeftUp, 0, Point(x, y));
    }
};

TEST_F(ButtonsTest, PressAndReleaseOrder) {
    // (20, 15) lies inside plain, which spans 10..60 by 10..30. The press may only run OnLBtnDown;
    // the click and its sound wait for the release.
    UiRootInput(kLeftDown, 0, Point(20, 15));
    EXPECT_EQ("down;", Global("log"));
    EXPECT_TRUE(HookCalls(kHookSound).empty());
    UiRootInput(kLeftUp, 0, Point(20, 15));
    EXPECT_EQ("down;click;", Global("log"));
    // ASSERT rather than EXPECT, since the next line indexes the first call. The 42 is the soundid
    // of plain in the layout.
    ASSERT_EQ(1u, HookCalls(kHookSound).size());
    EXPECT_EQ(42, HookCalls(kHookSound)[0].ints[0]);

    // Click at once on press; the release does nothing more.
    UiRootInput(kLeftDown, 0, Point(80, 15));
    EXPECT_EQ("1", Global("nowClicks"));
    UiRootInput(kLeftUp, 0, Point(80, 15));
    EXPECT_EQ("1", Global("nowClicks"));
}

TEST_F(ButtonsTest, DefaultOkHidesPlainParentAndClosesDialog) {
    // Both ok buttons set defaultok, so the parent's type decides the outcome: the WIDGET around
    // the first is hidden, the DIALOG around the second runs its OnOk.
    Click(15, 45);
    EXPECT_FALSE(Find("UI.main.box")->HasVisibleStyle());
    Click(205, 45);
    EXPECT_EQ("1", Global("dialogOk"));
}

TEST_F(ButtonsTest, SpinRepeatsWhileHeldAndStepsBuddy) {
    int steps = 0;
    // A local struct can't use the test's local variables, so the counter is reached through a
    // pointer, which must be set before the first notification. Only code 2 with bit 4 set in its
    // argument counts as a step.
    struct Probe : WIDGET {
        int* steps;
        int Notify(int code, intptr_t a, intptr_t) override {
            if (code == 2 && (a & 4)) ++*steps;
            return 1;
        }
    };
    // Watch the notifications through a buddy of our own.
    auto* probe = new Probe;
    probe->steps = &steps;
    Find("UI.main")->AddChild(probe);
    // The test gives up its own reference only after AddChild, because it still uses probe below
    // and relies on the tree to keep it alive.
    probe->Release();
    // Takes the place of the buddy named in the layout, so the steps reach probe instead of
    // target.
    Find("UI.main.spin")->SetRelation(kRelBuddy, 0, "", probe);

    UiRootInput(kLeftDown, 0, Point(15, 105));
    // The press itself gives the first click and the first step, before any frame has run.
    EXPECT_EQ("1", Global("spins"));
    EXPECT_EQ(1, steps);
    for (int i = 0; i < 3; ++i) UpdateUiTree(0.1);  // 0.3 s: not yet
    EXPECT_EQ("1", Global("spins"));
    // 0.4 s is not past the single-precision threshold; 0.5 and 0.6 are.
    for (int i = 0; i < 3; ++i) UpdateUiTree(0.1);
    // One from the press plus one each from the frames at 0.5 and 0.6 s makes 3, and the buddy is
    // stepped as often as OnClick fires.
    EXPECT_EQ("3", Global("spins"));
    EXPECT_EQ(3, steps);
    UiRootInput(kLeftUp, 0, Point(15, 105));
    // One more frame after the release shows that the repeat has ended: the count stays at 3.
    UpdateUiTree(0.1);
    EXPECT_EQ("3", Global("spins"));

    Click(45, 105);  // without a buddy it still fires OnClick
    EXPECT_EQ("1", Global("lone"));
}

TEST_F(ButtonsTest, ChecksToggleAndRadioOnlyChecks) {
    // The rows depend on their order, as each click starts from the state the last one left: chk
    // goes on, off, on, while a second click leaves radio checked.
    struct Case {
        int x;
        const char* path;
        bool checked;
    } cases[] = {
        {15, "UI.main.chk", true}, {15, "UI.main.chk", false}, {15, "UI.main.chk", true},
        {45, "UI.main.radio", true}, {45, "UI.main.radio", true},
    };
    for (const Case& c : cases) {
        Click(c.x, 135);
        EXPECT_EQ(c.checked, Find(c.path)->IsChecked()) << c.path;
    }
    // Each pair is the new state, then the old: "10;" for checking and "01;" for unchecking. Three
    // clicks on chk give three pairs, and radio has no OnCheck to add to them.
    EXPECT_EQ("10;01;10;", Global("checks"));
    auto* chk = Find("UI.main.chk");
    // The scheme is read after this call, with chk left checked by its third click.
    chk->BeforeFrameAdvance();
    EXPECT_EQ(1, chk->curScheme_);
}

TEST_F(ButtonsTest, ArrowKeysGoToBuddy) {
    Click(135, 105);
    // The keys below are sent to the root without a target, so they test the buddy only if the
    // click gave stepper the focus.
    ASSERT_EQ(Find("UI.main.stepper"), GetUiFocus());
    UiRootInput(kKeyFirst, 0x26, 0);
    UiRootInput(kKeyFirst, 0x41, 0);
    // 0x26 is the up arrow, 38 in decimal, and reaches target's OnKeyDown. 0x41 is the letter A;
    // had it been passed on too, the text would be "38;65;".
    EXPECT_EQ("38;", Global("keys"));
}

class LabelTest : public UiTest {
protected:
    // No layout is loaded here, so a test in this fixture must call LoadRoot itself.
    void SetUp() override {
        UiTest::SetUp();
        RegisterUiClasses();
    }
};

TEST_F(LabelTest, RichModeFittingAndFlashing) {
    ASSERT_TRUE(LoadRoot(R"(AllScreen = { }, children = { main = { type = "SCREEN", rect = {0, 0, 800, 600}, children = {
        lit = { type = "LABEL", rect = {0, 0, 200, 20}, caption = "/C05red", textsize = 16 },
        rich = { type = "LABEL", rect = {0, 30, 200, 20}, caption = "/C05red", textsize = 16, richmode = 31 },
        fit = { type = "LABEL", rect = {0, 60, 300, 100}, style = 0x1800, marginh = 2, marginv = 3, textsize = 16 },
        tall = { type = "LABEL", rect = {0, 200, 40, 100}, style = 0x1000, textsize = 16, minheight = 20 },
        flash = { type = "LABEL", rect = {0, 400, 100, 20}, style = 1, caption = "x" },
      } } })"));
    ShowScreen("main");
    InstallTestTagHook();
    // Parsed again now that the tag hook is in.
    for (const char* p : {"UI.main.lit", "UI.main.rich"}) Find(p)->SetText("/C05red");
    // Without richmode all 7 characters of "/C05red" stay literal items. With it, "/C05" becomes
    // one item and the three letters follow, which makes 4.
    EXPECT_EQ(7, static_cast<LABEL*>(Find("UI.main.lit"))->rich_.GetItemCount());
    EXPECT_EQ(4, static_cast<LABEL*>(Find("UI.main.rich"))->rich_.GetItemCount());

    struct Case {
        const char* path;
        const char* text;
        int w, h;
    } fits[] = {
        {"UI.main.fit", "abc", 24 + 4, 16 + 6},
        {"UI.main.fit", std::string(120, 'x').c_str(), 800 + 4, 32 + 6},  // wraps at maxwidth
        {"UI.main.tall", "abcdefghij", 40, 32},                          // 5 per line, two lines
        {"UI.main.tall", "a", 40, 20},                                   // never below minheight
    };
    std::string longText(120, 'x');
    // The pointer in the initializer came from a temporary string that ended with the declaration;
    // longText lives until the loop is done.
    fits[1].text = longText.c_str();
    for (const Case& c : fits) {
        WIDGET* w = Find(c.path);
        // The label is measured right after SetText, with no frame in between, and the fit must
        // not depend on the size left by the row before.
        w->SetText(c.text);
        EXPECT_EQ(c.w, w->GetRect().w) << c.path << " " << c.text;
        EXPECT_EQ(c.h, w->GetRect().h) << c.path << " " << c.text;
    }

    auto* flash = static_cast<LABEL*>(Find("UI.main.flash"));
    std::vector<int> phases;
    for (int i = 0; i < 13; ++i) {
        flash->Update(0.1);
        phases.push_back(flash->flashPhase_);
    }
    // The phase drops to 0 at the eighth update and returns to 1 at the thirteenth, so 13 updates
    // are the fewest that show both changes.
    EXPECT_EQ((std::vector<int>{1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1}), phases);
}

}  // namespace
}  // namespace uitest
