/*
 * Runs the broadcast ticker and the credit scroller frame by frame with time set by hand. For the
 * ticker a test adds messages, advances the clock and calls Draw, which moves the text and returns
 * 0 with nothing to show, 1 while it runs and 2 while the mouse holds it. For the credits,
 * LoadText splits settings from lines, Start gives the position, and Tick moves the roll and
 * decides which lines are visible and when it is finished. Both report through the recording
 * display or the effect callbacks.
 */
#include <climits>

#include "tests/world/effect/effect_fixture.h"
#include "world/effect/broadcast_ticker.h"
#include "world/effect/credit_scroller.h"

namespace effecttest {
namespace {

class TickerTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        EffectCallbacks cb;
        // The callback reads the fixture's members, so a test moves the mouse by assigning them;
        // the initial -1, -1 lies outside the band.
        cb.mousePosition = [this](int& x, int& y) {
            x = mouseX;
            y = mouseY;
            return true;
        };
        SetEffectCallbacks(cb);
        ticker.SetDisplay(&display, 0);
    }
    BroadcastTicker ticker;
    int mouseX = -1, mouseY = -1;
};

TEST_F(TickerTest, ImportantKindsComeFirstAndReturnForTwoMoreCycles) {
    ticker.Add(0, "a");
    ticker.Add(0, "b");
    ticker.Add(3, "x");
    ticker.Add(0, "c");
    // Each text is one byte (8 pixels): the marquee moves on quickly.
    std::vector<std::string> shown;
    for (int i = 0; i < 20000 && shown.size() < 12; ++i) {
        clock.Advance(13);
        if (ticker.Draw() == 0) break;
        const auto* s1 = ticker.GetSlot(0);
        // A text is noted only when it differs from the last one noted, since the same message
        // stays in the slot for many frames.
        if (s1 && !s1->Empty() && (shown.empty() || shown.back() != s1->message.text)) shown.push_back(s1->message.text);
    }
    // Kind 0 goes before kind 3, so c passes x although it was added later. Then a, b and c return
    // twice more, while x does not come back within these ten.
    const std::vector<std::string> expected = {"a", "b", "c", "x", "a", "b", "c", "a", "b", "c"};
    ASSERT_GE(shown.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 10), expected);
}

TEST_F(TickerTest, KindsOutsideTheTableAreWhiteNoticesShownOnce) {
    // One value above the table and one below it must end the same way, stored as kind 11.
    for (int kind : {15, -3}) {
        BroadcastTicker t;
        t.SetDisplay(&display, 0);
        t.Add(0, "first");
        t.Add(kind, "notice");
        clock.Advance(20);
        ASSERT_EQ(t.Draw(), 1);
        EXPECT_EQ(t.GetSlot(0)->message.text, "notice");  // priority -1 goes before all
        EXPECT_EQ(t.GetSlot(0)->message.colour, 0xFFFFFFFFu);
        EXPECT_EQ(t.GetSlot(0)->message.kind, 11);
        EXPECT_EQ(t.ScheduledCount(), 0u);  // shown once: nothing comes back
        // The one still waiting is "first", which the notice has overtaken.
        EXPECT_EQ(t.ReadyCount(), 1u);
    }
}

TEST_F(TickerTest, NextMessageFollowsFiftyPixelsBehind) {
    std::string wide;
    // Ten characters of two bytes at 8 pixels a byte make the text 160 wide.
    for (int i = 0; i < 10; ++i) wide += "\xD6\xD0";
    ticker.Add(1, wide.c_str());
    ticker.Add(1, "next");
    clock.Advance(20);
    ASSERT_EQ(ticker.Draw(), 1);
    const auto* s1 = ticker.GetSlot(0);
    const auto* s2 = ticker.GetSlot(1);
    EXPECT_EQ(s1->message.textWidth, 160);
    EXPECT_EQ(s1->x, 800 - 202);  // starts at the band's end; the first call starts the clock
    EXPECT_TRUE(s2->Empty());
    ASSERT_EQ(display.clips.size(), 1u);
    EXPECT_EQ(display.clips[0], (std::vector<int>{177, 95, 421, 16}));
    // Each clip that is set has to be taken back, or it would also cut what is drawn later.
    EXPECT_EQ(display.pops, 1);
    int frames = 0;
    while (s2->Empty() && frames++ < 1000) {
        clock.Advance(13);
        ticker.Draw();
    }
    // The first text has moved from 598 to 438, so its right end is at 598, the edge of the band;
    // the next one starts 50 further, at 648.
    EXPECT_EQ(s1->x + 160, 177 + 421);  // its end came into the band
    EXPECT_EQ(s2->x, s1->x + 160 + 50);
}

TEST_F(TickerTest, MouseOverTheBandHoldsTheText) {
    ticker.Add(1, "hold me");
    clock.Advance(20);
    ticker.Draw();
    const int x = ticker.GetSlot(0)->x;
    // The band spans 177 to 598 across and 95 to 111 down, so 300, 100 is inside it.
    mouseX = 300;
    mouseY = 100;
    for (int i = 0; i < 10; ++i) {
        clock.Advance(20);
        EXPECT_EQ(ticker.Draw(), 2);
    }
    EXPECT_EQ(ticker.GetSlot(0)->x, x);
    mouseX = mouseY = -1;
    clock.Advance(20);
    EXPECT_EQ(ticker.Draw(), 1);
    EXPECT_EQ(ticker.GetSlot(0)->x, x - 1);  // one pixel a frame, however long it rested
    // A frame of just 1 ms moves the text by a pixel here, as the one of 20 ms did.
    clock.Advance(1);
    ticker.Draw();
    EXPECT_EQ(ticker.GetSlot(0)->x, x - 2);
}

TEST_F(TickerTest, WideScreensScaleTheBand) {
    struct Wide : RecordingDisplay {
        int16_t GetWidth() override { return 1024; }
    } wide;
    BroadcastTicker t;
    t.SetDisplay(&wide, 1);
    t.Add(1, "x");
    t.Draw();
    // The margins are scaled by 1024 / 800 and cut to whole pixels: 177 becomes 226 and 202
    // becomes 258. The width is what remains, 1024 - 226 - 258 = 540, and not 421 scaled, which
    // would give 538.
    EXPECT_EQ(t.Left(), 226);
    EXPECT_EQ(t.RightMargin(), 258);
    EXPECT_EQ(t.Width(), 540);
}

TEST_F(TickerTest, NothingToShowReturnsZeroAndRepeatsAreClearable) {
    EXPECT_EQ(ticker.Draw(), 0);
    ticker.AddRepeated(2, "again", 2, -1);
    EXPECT_EQ(ticker.ReadyCount(), 1u);
    EXPECT_EQ(ticker.ClearKind1Messages(), 1);
    EXPECT_EQ(ticker.ReadyCount() + ticker.ScheduledCount(), 0u);
    // Shown once and gone: the band is empty until the next message.
    ticker.Add(11, "x");
    int frames = 0;
    while (ticker.Draw() != 0 && frames++ < 2000) clock.Advance(13);
    // Tells a band that ran empty from a loop that hit its limit; crossing 421 pixels with an 8
    // pixel text takes far fewer than 2000 frames.
    EXPECT_LT(frames, 2000);
    EXPECT_EQ(ticker.GetSlot(0), nullptr);
    EXPECT_EQ(ticker.Draw(), 0);
    ticker.Add(11, "again");
    clock.Advance(13);
    EXPECT_EQ(ticker.Draw(), 1);
    EXPECT_EQ(ticker.GetSlot(0)->message.text, "again");
}

class CreditTest : public EffectTest {};

TEST_F(CreditTest, RollAdvancesByTheSpeedAndStopsAtItsLength) {
    CreditScroller c;
    c.LoadText("movespeed=120\nfirst\nsecond\nthird\n");
    c.Start(270, 600);
    c.Tick(16);
    // The speed is per second: 120 * 16 / 1000 = 1.92.
    EXPECT_NEAR(c.scroll, 1.92, 1e-9);
    for (int i = 0; i < 1000; ++i) c.Tick(16);
    // A thousand more ticks would reach about 1920, but the roll stops with the step that passes
    // 750. One step is 1.92, so it ends below 752.
    EXPECT_GE(c.scroll, 750.0);
    EXPECT_LT(c.scroll, 752.0);
}

TEST_F(CreditTest, LinesLeaveAtTheTopBandAndTheScreenReturns) {
    std::vector<std::string> screens;
    EffectCallbacks cb;
    cb.showScreen = [&](const char* s) { screens.push_back(s); };
    SetEffectCallbacks(cb);
    CreditScroller c;
    c.LoadText("a\nb\nc\n");
    c.Start(270, 600);
    c.scroll = 650;
    // A tick of 0 ms works out visibility again without moving the roll, so the test can set
    // scroll by itself and find the exact edge between 650 and 651.
    c.Tick(0);
    EXPECT_TRUE(c.lines[2].visible);
    c.scroll = 651;
    c.Tick(0);
    EXPECT_FALSE(c.lines[2].visible);
    EXPECT_TRUE(c.finished);
    // Frame on a finished roll asks for the "entry" screen, once.
    c.Frame(&display, 16);
    EXPECT_EQ(screens, std::vector<std::string>{"entry"});
}

TEST_F(CreditTest, SettingsAndTextLinesAreToldApart) {
    CreditScroller c;
    // An unknown key and a lone "=" leave no line behind, and a setting still counts after a text
    // line. "50% done" has no equals sign and stays text.
    c.LoadText("red=10\r\ncolour=5\r\n=\r\n\r\n50% done\r\ngreen=20\r\nalpha=128\r\nfontsize=20\r\n");
    EXPECT_EQ(c.red, 10);
    EXPECT_EQ(c.green, 20);
    ASSERT_EQ(c.lines.size(), 2u);  // the empty line and the text
    EXPECT_EQ(c.lines[0].text, "");
    // Rows count the kept lines only, so settings leave no gap in the roll.
    EXPECT_EQ(c.lines[1].row, 1);
    // Alpha 128, red 10 and green 20 give 80, 0A and 14; blue was not set and stays at FF.
    EXPECT_EQ(c.Colour(), 0x800A14FFu);
}

TEST_F(CreditTest, LinesAreDrawnAsTextNeverAsFormats) {
    CreditScroller c;
    c.LoadText("100% %s %n %d\n");
    c.Start(270, 600);
    c.Draw(&display);
    ASSERT_EQ(display.formatted.size(), 1u);
    // The line travels as an argument to a fixed format. Used as the format itself, its %s and %d
    // would read arguments that were not passed, and %n would write through one.
    EXPECT_EQ(display.formatted[0].format, "%s");
    EXPECT_EQ(display.formatted[0].text, "100% %s %n %d");
    EXPECT_EQ(display.formatted[0].x, 270);
    EXPECT_EQ(display.formatted[0].y, 600);
    EXPECT_EQ(display.formatted[0].size, 35);
}

TEST_F(CreditTest, MissingFileFinishesAtOnceAndStoppedSpeedStillRolls) {
    CreditScroller c;
    EXPECT_FALSE(c.Load("resbin/nothing.txt"));
    c.Start(270, 600);
    c.Tick(16);
    // With no lines loaded there is nothing to wait for, so the first tick ends the roll.
    EXPECT_TRUE(c.finished);
    CreditScroller slow;
    slow.LoadText("movespeed=0\nline\n");
    slow.Start(0, 600);
    // The limit keeps a roll that never ends from hanging the test.
    for (int i = 0; i < 10000 && !slow.finished; ++i) slow.Tick(16);
    EXPECT_TRUE(slow.finished);
}

TEST_F(CreditTest, HugeSettingsAreClampedAndStillEnd) {
    CreditScroller c;
    c.LoadText("rowdistance=99999999999\nmovespeed=2147483647\na\nb\nc\n");
    EXPECT_EQ(c.rowdistance, INT_MAX);
    c.Start(0, 600);
    // The third line lies two row distances down, which no longer fits an int, so the position is
    // held at 1000000000.
    EXPECT_EQ(c.LineY(c.lines[2]), 1000000000);  // far below, in range
    for (int i = 0; i < 100 && !c.finished; ++i) c.Tick(1000);
    EXPECT_TRUE(c.finished);
}

TEST_F(CreditTest, TheDemoCreditsFileHasAPercentLine) {
    // Makes the real file available and so has to come before Load.
    UseGameFiles({"resbin/credit.txt"});
    CreditScroller c;
    ASSERT_TRUE(c.Load("resbin/credit.txt"));
    bool percent = false;
    // Shows that the percent sign tested in LinesAreDrawnAsTextNeverAsFormats does occur in the
    // real credits.
    for (const auto& l : c.lines) percent = percent || l.text.find('%') != std::string::npos;
    EXPECT_TRUE(percent);
    EXPECT_GE(c.lines.size(), 5u);
}

}  // namespace
}  // namespace effecttest
