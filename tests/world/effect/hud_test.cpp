/*
 * Checks what HUD texts, numbers, countdowns and pictures hand to the display, by reading back the
 * calls a recording display has stored. The painter works as a queue for one frame: entries are
 * added in scene coordinates, then DrawQueuedTexts subtracts the scene offset, draws them in order
 * and empties the queue. The text and countdown lists keep their entries from draw to draw and
 * drop them in Tick, so those tests step the time by hand. Flying numbers are tested without a
 * display, as poses computed from an elapsed time.
 */
#include "world/effect/hud.h"

#include "display/include/shadowed_text.h"

#include "tests/world/effect/effect_fixture.h"
#include "world/effect/timed_objects.h"

namespace effecttest {
namespace {

class HudTest : public EffectTest {};

TEST_F(HudTest, DigitsStepTwoThirdsOfAFrameAndCentreOnX) {
    WriteSprite("res/effect/num1.gsa", 30, 20, 10, 0xFFFF0000u);
    HudPainter hud(&display);
    View(0, 0, 800, 600);
    hud.DrawNumber(1234, 400, 300, 0xFFFFFFFFu, 1.0f, 0);
    ASSERT_EQ(display.draws.size(), 4u);
    // Frames are 30 wide, so the step is 20 and four digits take 80; half of that left of 400
    // gives 360, and the second digit stands at 380.
    EXPECT_EQ(display.draws[0].x, 360);  // 40 left of x
    EXPECT_EQ(display.draws[1].x, 380);  // step 20
    EXPECT_EQ(display.draws[0].y, 280);  // one frame height above
    display.draws.clear();
    // One check covers all three calls: zero and a negative value give no digits, and the third
    // call draws nothing either with num1.gsa as the one sprite written here.
    hud.DrawNumber(0, 400, 300, 0xFFFFFFFFu, 1.0f, 0);
    hud.DrawNumber(-5, 400, 300, 0xFFFFFFFFu, 1.0f, 0);
    hud.DrawExpNumber(50, 400, 300, 0xFFFFFFFFu, 1.0f, 3);
    EXPECT_TRUE(display.draws.empty());
}

TEST_F(HudTest, QueuedTextsAreDrawnOnceOverTheScene) {
    HudPainter hud(&display);
    hud.QueueText("name", 120, 80, 0x12, 100, 16, nullptr);
    hud.QueueText("title", 120, 64, 0x24, 100, 16, nullptr);
    // The arguments are the scene offset: 120 - 100 = 20 and 80 - 50 = 30 are the screen position
    // expected for the first text.
    hud.DrawQueuedTexts(100, 50);
    ASSERT_EQ(display.texts.size(), 2u);
    EXPECT_EQ(display.texts[0].text, "name");
    EXPECT_EQ(display.texts[0].x, 20);
    EXPECT_EQ(display.texts[0].y, 30);
    EXPECT_EQ(display.texts[0].size, 16);
    EXPECT_EQ(display.texts[0].colour, 0xFFFFFFFFu);
    // 0x12 is 0x10, which becomes 4, plus 0x02, which becomes 1; in the second text 0x20 becomes 8
    // and 0x04 becomes 2.
    EXPECT_EQ(display.texts[0].flags, 4u | 1u);  // middle, centred
    EXPECT_EQ(display.texts[1].flags, 8u | 2u);  // bottom, right
    hud.DrawQueuedTexts(100, 50);
    EXPECT_EQ(display.texts.size(), 2u);
}

TEST_F(HudTest, AlignmentBitsBecomeTextBoxFlags) {
    // The bits 2 and 4 move down by one place, 0x10 and 0x20 by two. So 0x36 gives 1 + 2 + 4 + 8 =
    // 15, while 0x41 has none of these bits and gives 0.
    const std::pair<unsigned, unsigned> rows[] = {{0, 0}, {2, 1}, {4, 2}, {6, 3}, {0x10, 4}, {0x20, 8}, {0x36, 15}, {0x41, 0}};
    for (auto [in, out] : rows) EXPECT_EQ(TextBoxFlags(in), out) << in;
}

TEST_F(HudTest, ScreenTextTimelineOnAManualClock) {
    HudTextList texts(&display);
    const int id = texts.Add("hello", 10, 20, 0xFF00FF00u, 5000, 14);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(texts.Add("other", 10, 40, 0xFF00FF00u, 100, 14), 1);
    // 312 steps of 16 ms leave the first text 8 ms to live, while the second, with its 100 ms, has
    // long been dropped.
    for (int t = 0; t < 4992; t += 16) texts.Tick(16);  // 4992 ms
    EXPECT_EQ(texts.Entries().size(), 1u);
    texts.DrawAll();
    ASSERT_EQ(display.texts.size(), 1u);
    EXPECT_EQ(display.texts[0].w, 300);
    EXPECT_EQ(display.fonts.front(), 1);
    EXPECT_EQ(display.font, 0);  // the old font is back
    // This step brings the total to 5008 ms, past the life of 5000.
    texts.Tick(16);
    EXPECT_TRUE(texts.Entries().empty());
    // Removing an id that is not in the list still returns true, so the result does not tell
    // whether an entry was there.
    EXPECT_TRUE(texts.Remove(42));
}

TEST_F(HudTest, LongScreenTextIsCutAtACharacterBoundary) {
    HudTextList texts(&display);
    std::string text = "a";
    for (int i = 0; i < 200; ++i) text += "\xD6\xD0";  // double-byte characters
    texts.Add(text.c_str(), 0, 0, 0, 100, 12);
    // 1 + 127 pairs = 255 bytes; the 128th pair would end at 257.
    EXPECT_EQ(std::string(texts.Entries()[0].text).size(), 255u);
    std::string odd;
    for (int i = 0; i < 200; ++i) odd += "\xD6\xD0";
    // These 400 bytes are pairs from the start, so a cut at 255 would split the 128th pair; the
    // text ends after 127 pairs, at 254.
    texts.Add(odd.c_str(), 0, 0, 0, 100, 12);
    EXPECT_EQ(std::string(texts.Entries()[1].text).size(), 254u);  // never half a pair
    // A text shorter than the limit keeps its own length.
    EXPECT_EQ(GbkCutLength("abc", 255), 3);
}

TEST_F(HudTest, ClearingTextsEndsTheBattleFlag) {
    std::vector<int> battle;
    EffectCallbacks cb;
    cb.setInBattle = [&](int on) { battle.push_back(on); };
    SetEffectCallbacks(cb);
    HudTextList texts(&display);
    texts.Add("x", 0, 0, 0, 100, 12);
    texts.Clear();
    EXPECT_TRUE(texts.Entries().empty());
    EXPECT_EQ(texts.Add("y", 0, 0, 0, 100, 12), 0);  // the ids start again
    // Exactly one call with 0 is recorded, so Clear reports the end of battle while adding a text
    // reports nothing.
    EXPECT_EQ(battle, std::vector<int>{0});
}

TEST_F(HudTest, CountdownShowsWholeSecondsRoundedDown) {
    HudCountdownList list(&display);
    // 3725000 ms are 3600 + 120 + 5 seconds, hence 01:02:05. A single millisecond less already
    // shows 04, because the part of a second is cut off.
    list.Add(3725000, 5, 6, 0xFFFFFFFFu, 10000, 12, 2);
    EXPECT_EQ(list.Entries()[0].Text(), "01:02:05");
    list.Tick(1);
    EXPECT_EQ(list.Entries()[0].Text(), "01:02:04");
    list.DrawAll();
    ASSERT_EQ(display.texts.size(), 1u);
    EXPECT_EQ(display.texts[0].text, "01:02:04");
    EXPECT_EQ(display.fonts.front(), 2);
    // 9999 of the 10000 ms of life are now used and 3715001 ms are left to show, which is 3715
    // whole seconds or 01:01:55.
    list.Tick(9998);
    EXPECT_EQ(list.Entries().size(), 1u);  // life 1 left
    EXPECT_EQ(list.Entries()[0].Text(), "01:01:55");
    HudCountdownList overdue(&display);
    // The time shown and the life of the entry run separately: after 1000 ms the 500 are overrun,
    // but the entry has 4000 ms to live and stays.
    overdue.Add(500, 0, 0, 0, 5000, 12, 0);
    overdue.Tick(1000);  // shown past zero: zeros, never negative fields
    EXPECT_EQ(overdue.Entries()[0].Text(), "00:00:00");
    EXPECT_TRUE(overdue.Remove(overdue.Entries()[0].id));
    EXPECT_TRUE(overdue.Entries().empty());
    // The last millisecond brings the life to exactly 0, and that is enough to drop the entry.
    list.Tick(1);
    EXPECT_TRUE(list.Entries().empty());
}

TEST_F(HudTest, FlyingNumberPosesFollowTheirStyles) {
    FlyingNumber n(10, 1, 0, 0, 5, 0);
    // PoseAt depends on the time passed in and needs no Tick before it, so one number can be asked
    // for 100 and then 700.
    auto p = n.PoseAt(100);
    EXPECT_EQ(p.dy, -50);
    EXPECT_FLOAT_EQ(p.scale, 0.5f);
    EXPECT_EQ(p.alpha, 255);
    EXPECT_EQ(n.PoseAt(700).alpha, 127);
    FlyingNumber zero(10, 0, 0, 0, 5, 0);
    EXPECT_EQ(zero.speedX, -100);  // flies away from the other party
    // A positive speed shows the sideways path as speed times seconds: 100 * 600 / 1000 = 60.
    zero.speedX = 100;
    p = zero.PoseAt(600);
    EXPECT_EQ(p.dx, 60);
    EXPECT_EQ(p.dy, -84);
    FlyingNumber exp(10, 5, 0, 0, 0, 0);
    EXPECT_EQ(exp.PoseAt(1000).dy, -136);
    // Style 9 has no motion of its own: the number stays in place at full size and opacity.
    FlyingNumber odd(10, 9, 0, 0, 0, 0);
    p = odd.PoseAt(500);
    EXPECT_EQ(p.dx, 0);
    EXPECT_EQ(p.dy, 0);
    EXPECT_FLOAT_EQ(p.scale, 1.0f);
    EXPECT_EQ(p.alpha, 255);
    EXPECT_EQ(p.group, 2);
}

TEST_F(HudTest, DelayedNumberWaitsThenLivesItsDuration) {
    FlyingNumber n(10, 0, 0, 0, 0, 0);
    n.delay = 300;
    // Thirty ticks use up the delay of 300 exactly, and none of that time counts towards elapsed.
    for (int t = 0; t < 300; t += 10) n.Tick(10);
    EXPECT_EQ(n.elapsed, 0);
    for (int t = 0; t < 1200; t += 10) n.Tick(10);
    EXPECT_TRUE(n.alive);
    // After 1200 ms the number is still alive; it takes one more tick, to 1210, to end it.
    n.Tick(10);
    EXPECT_FALSE(n.alive);
}

// A shadowed line is one entry standing for two boxes: a display without the
// one-call form gets the shadow (with its hook around it) and then the line;
// one with it gets a single call for a line without a hook.
class HudOrderHook : public IHudTextHook {
public:
    explicit HudOrderHook(std::vector<std::string>& log) : log_(log) {}
    // With the number of boxes drawn so far.
    void BeforeDraw(HudTextBox& box) override { log_.push_back("before " + box.text + " " + Drawn()); }
    void AfterDraw(HudTextBox& box) override { log_.push_back("after " + box.text + " " + Drawn()); }
    // Points at the texts of the display under test, so the logged count shows whether a box was
    // already drawn when the hook ran; null counts as 0.
    const std::vector<RecordingDisplay::Text>* drawn = nullptr;

private:
    std::string Drawn() const { return std::to_string(drawn ? drawn->size() : 0); }
    // Held by reference, so the log must outlive the hook.
    std::vector<std::string>& log_;
};

// The painter is handed this object as a plain IDisplay, so it has to find the second interface by
// itself. Single calls go to their own list, which lets the test count them apart from ordinary
// boxes.
class HudShadowedDisplay : public RecordingDisplay, public IShadowedTextBoxes {
public:
    int DrawShadowedTextBox(int x, int y, int w, int h, const char* text, int size, int, unsigned colour,
                            unsigned shadow, unsigned flags) override {
        shadowed.push_back({x, y, w, h, text ? text : "", size, colour, flags});
        shadows.push_back(shadow);
        return 0;
    }
    std::vector<Text> shadowed;
    std::vector<unsigned> shadows;
};

TEST_F(HudTest, ShadowedLinesAreTheirShadowThenThemselves) {
    std::vector<std::string> log;
    HudOrderHook hook(log);
    struct Case {
        const char* what;
        bool oneCallDisplay;
        IHudTextHook* hook;
        size_t boxes, oneCalls;
    };
    const Case cases[] = {
        {"two boxes", false, nullptr, 2, 0},
        {"two boxes, hooked", false, &hook, 2, 0},
        {"one call", true, nullptr, 0, 1},
        {"hooked: two boxes even where one call is offered", true, &hook, 2, 0},
    };
    for (const Case& c : cases) {
        log.clear();
        HudShadowedDisplay screen;
        HudPainter hud(c.oneCallDisplay ? static_cast<IDisplay*>(&screen) : static_cast<IDisplay*>(&display));
        // The fixture's display is shared by all cases and must be emptied, while screen is new in
        // each round.
        display.texts.clear();
        hud.defaultSize = 12;
        // The default colour at the time of queuing becomes the shadow's colour. It is changed
        // right after QueueShadowed, and the shadow must still come out black.
        hud.defaultColour = 0xFF000000u;
        hud.QueueShadowed("Wolf", 120, 80, 34, 300, 12, 0xFFFD5B14u, c.hook);
        hud.defaultColour = 0xFFFFFFFFu;
        hud.QueueText("next", 10, 20, 0, 100, 16, nullptr);
        // A shadowed line counts as two, whichever way it will be drawn, and the plain text adds
        // one.
        EXPECT_EQ(hud.QueuedCount(), 3) << c.what;
        const auto& texts = c.oneCallDisplay ? screen.texts : display.texts;
        hook.drawn = &texts;
        hud.DrawQueuedTexts(100, 50);
        ASSERT_EQ(texts.size(), c.boxes + 1) << c.what;
        EXPECT_EQ(texts.back().text, "next") << c.what;
        if (c.boxes == 2) {
            EXPECT_EQ(texts[0].text, "Wolf");
            EXPECT_EQ(texts[0].x, 21) << c.what;  // the shadow, a pixel right and down
            EXPECT_EQ(texts[0].y, 31) << c.what;
            EXPECT_EQ(texts[0].colour, 0xFF000000u) << c.what;
            EXPECT_EQ(texts[1].x, 20) << c.what;
            EXPECT_EQ(texts[1].y, 30) << c.what;
            EXPECT_EQ(texts[1].colour, 0xFFFD5B14u) << c.what;
            for (const auto& t : {texts[0], texts[1]}) {
                EXPECT_EQ(t.w, 300);
                EXPECT_EQ(t.h, 12);
                EXPECT_EQ(t.size, 12);
                EXPECT_EQ(t.flags, TextBoxFlags(34));
            }
        }
        ASSERT_EQ(screen.shadowed.size(), c.oneCalls) << c.what;
        if (c.oneCalls) {
            EXPECT_EQ(screen.shadowed[0].text, "Wolf");
            // The single call gets the line's own position, not the one shifted by a pixel.
            EXPECT_EQ(screen.shadowed[0].x, 20);
            EXPECT_EQ(screen.shadowed[0].y, 30);
            EXPECT_EQ(screen.shadowed[0].colour, 0xFFFD5B14u);
            EXPECT_EQ(screen.shadows[0], 0xFF000000u);
            EXPECT_EQ(screen.shadowed[0].flags, TextBoxFlags(34));
            EXPECT_EQ(screen.shadowed[0].size, 12);
        }
        if (c.hook) {
            // The hook runs around the shadow alone: no box is drawn before it and one after it,
            // and the line itself adds nothing to the log.
            EXPECT_EQ(log, (std::vector<std::string>{"before Wolf 0", "after Wolf 1"})) << c.what;
        }
        EXPECT_EQ(hud.QueuedCount(), 0);
    }
}

// A picture call rides in its entry: drawn just before its empty box (the
// box QueueText would give), once; the same entries, reused for texts in the
// next frame, draw no picture.
std::vector<std::string> g_hudPictureLog;
// The draw function in the test captures nothing, so it reaches the recorded texts and its log
// through these globals.
const std::vector<RecordingDisplay::Text>* g_hudPictureTexts = nullptr;

TEST_F(HudTest, AQueuedPictureIsDrawnJustBeforeItsBoxOnce) {
    HudPainter hud(&display);
    g_hudPictureLog.clear();
    g_hudPictureTexts = &display.texts;
    HudPictureCall call;
    call.draw = [](SpriteImage* picture, int x, int y, int value) {
        g_hudPictureLog.push_back(std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(value) +
                                  (picture ? " picture" : "") + " after " + std::to_string(g_hudPictureTexts->size()));
    };
    call.x = 30;
    call.y = 40;
    call.value = 77;
    hud.defaultSize = 12;
    hud.QueueText("first", 120, 80, 0, 100, 16, nullptr);
    hud.QueuePicture(call);
    hud.QueueText("last", 120, 80, 0, 100, 16, nullptr);
    EXPECT_EQ(hud.QueuedCount(), 3);
    hud.DrawQueuedTexts(100, 50);
    // The count of 1 places the picture behind "first" and ahead of its own box. Its 30 and 40
    // arrive unchanged, without the scene offset that moves the box to -100, -50.
    EXPECT_EQ(g_hudPictureLog, (std::vector<std::string>{"30,40,77 after 1"}));
    ASSERT_EQ(display.texts.size(), 3u);
    const auto& box = display.texts[1];
    EXPECT_EQ(box.text, "");
    EXPECT_EQ(box.x, -100);
    EXPECT_EQ(box.y, -50);
    EXPECT_EQ(box.w, 0);
    EXPECT_EQ(box.h, 0);
    EXPECT_EQ(box.size, 12);
    EXPECT_EQ(box.colour, 0xFFFFFFFFu);
    EXPECT_EQ(box.flags, 0u);
    // Three texts and a shadowed line need at least as many entries as the frame before, so the
    // entry that held the picture is used again and must have lost its call.
    for (const char* text : {"a", "b", "c"}) hud.QueueText(text, 0, 0, 0, 10, 10, nullptr);
    hud.QueueShadowed("d", 0, 0, 0, 10, 10, 0xFF00FF00u, nullptr);
    hud.DrawQueuedTexts(0, 0);
    EXPECT_EQ(g_hudPictureLog.size(), 1u);
    // The pointer leads into this fixture's display, which does not outlive the test.
    g_hudPictureTexts = nullptr;
}

}  // namespace
}  // namespace effecttest
