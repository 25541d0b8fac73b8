/*
 * Checks the marks and timed objects drawn over the world: cursor ripples, the range ring, wear
 * warnings, the fade, layered effects, falling particles and looping sprites. Time reaches them in
 * two ways. Some read the frame clock, which the test moves before drawing, while others are
 * handed a step through Tick or Update. The expected alphas, scales and offsets are worked out
 * from those times, and the later cases push sizes, speeds and counters to zero or to the limits
 * of an int.
 */
#include <climits>
#include <memory>

#include "gfx/sprite_image.h"
#include "tests/world/effect/effect_fixture.h"
#include "world/effect/effect_mgr.h"

namespace effecttest {
namespace {

class EffectMarksTest : public EffectTest {};

TEST_F(EffectMarksTest, RippleKeepsOneMarkPerFiftyMsAndAtMostTwenty) {
    WriteSprite("res/effect/circle.gsa", 64, 64, 1, 0xFFFFFFFFu);
    CursorRipple ripple(&display);
    ripple.AddPoint(10, 10);
    clock.Advance(30);
    // Only 30 ms after the first point, so this one is dropped.
    ripple.AddPoint(20, 20);
    EXPECT_EQ(ripple.Count(), 1);
    // These 21 points come 60 ms apart, so they are accepted; with the first that makes 22, and
    // the two beyond the limit must go. The 20 left span 1140 ms, more than a ring lives, so
    // adding points doesn't remove old ones by age.
    for (int i = 0; i < 21; ++i) {
        clock.Advance(60);
        ripple.AddPoint(i, i);
    }
    EXPECT_EQ(ripple.Count(), 20);
}

TEST_F(EffectMarksTest, RippleRingGrowsAndFadesOverSevenHundredMs) {
    WriteSprite("res/effect/circle.gsa", 64, 64, 1, 0xFFFFFFFFu);
    CursorRipple ripple(&display);
    ripple.AddPoint(500, 400);
    // Half of the 700 ms: 255 x 350 / 700 is cut to 127, which goes into the scale and, taken from
    // 255, leaves an alpha of 128.
    clock.Advance(350);
    ripple.Draw(100, 100);
    ASSERT_EQ(display.draws.size(), 1u);
    const float scale = 0.2f + 127.0f / 255.0f;
    EXPECT_FLOAT_EQ(display.draws[0].scaleX, scale);
    EXPECT_EQ(display.draws[0].colour >> 24, 128u);
    // The point is moved by the view, 500 - 100 = 400, then by half the scaled width so that the
    // ring is centred.
    EXPECT_EQ(display.draws[0].x, int(400.0f - 64.0f * scale * 0.5f));
    clock.Advance(350);
    display.draws.clear();
    // The mark is removed in this Draw, which finds its 700 ms used up.
    ripple.Draw(100, 100);
    EXPECT_TRUE(display.draws.empty());
    EXPECT_EQ(ripple.Count(), 0);
}

TEST_F(EffectMarksTest, NoRingPictureDrawsNoRing) {
    CursorRipple ripple(&display);
    ripple.AddPoint(500, 400);
    clock.Advance(100);
    ripple.Draw(0, 0);
    EXPECT_TRUE(display.draws.empty());
    EffectMgr mgr(&display);
    GetScene().drawList.clear();
    mgr.DrawRangeCircle(300, 300, 80, 0);  // no fanwei picture: nothing listed
    EXPECT_TRUE(GetScene().drawList.empty());
}

TEST_F(EffectMarksTest, RangeRingIsScaledToTheRadiusAndListed) {
    WriteSprite("res/effect/fanwei.gsa", 128, 64, 1, 0x8040A0FFu);
    EffectMgr mgr(&display);
    GetScene().drawList.clear();
    mgr.DrawRangeCircle(300, 300, 96, 0);
    ASSERT_EQ(GetScene().drawList.size(), 1u);
    // The ring spans twice the radius: 2 x 96 / 128 = 1.5. Its left edge is then 300 - 96 = 204.
    EXPECT_FLOAT_EQ(mgr.RangeRing()->scale, 1.5f);
    EXPECT_EQ(mgr.RangeRing()->x, 204);
    // 1.5 x 64 x 0.45 is 43.2, cut to 43, which puts the top at 257.
    EXPECT_EQ(mgr.RangeRing()->y, 300 - int(1.5f * 64 * 0.45f));
    // The listed ring comes from mgr, which is gone before TearDown clears the list, so it is
    // taken out here.
    GetScene().drawList.clear();
}

TEST_F(EffectMarksTest, WearWarningBlinksThenStaysAndFadesWhenStopped) {
    EnduranceAnim w;
    w.Start(1);
    EXPECT_FLOAT_EQ(w.speed, 0.001f);
    EXPECT_FLOAT_EQ(w.blink, 6.0f);
    w.Update(300);  // 300 ms x 0.004 = 1.2, limited to 0.2
    EXPECT_FLOAT_EQ(w.alpha, 0.2f);
    // 50 ms x 0.004 is 0.2, right at the limit, so four steps lead from 0.2 to 1.0.
    for (int i = 0; i < 4; ++i) w.Update(50);  // 0.2 each: full
    EXPECT_FLOAT_EQ(w.alpha, 1.0f);
    EXPECT_FLOAT_EQ(w.speed, -0.001f);  // blinking: turns back
    w.Stop();
    const float from = w.alpha;
    w.Update(100);
    // After Stop the alpha falls by 0.001 per ms without the factor of four: 100 ms take 0.1.
    EXPECT_NEAR(w.alpha, from - 0.1f, 1e-5);
}

TEST_F(EffectMarksTest, ManagerWarningsAndTheirBackground) {
    WriteSprite("res/endurance/endurance03.gsa", 96, 96, 2, 0xFFFF0000u);
    WriteSprite("res/endurance/endurancebk.gsa", 96, 96, 1, 0x80000000u);
    EffectMgr mgr(&display);
    // 11 and -1 lie just outside the pictures 0 to 10 and must be ignored; only warning 3 is shown
    // afterwards.
    mgr.SetWearWarning(11, 1, true);
    mgr.SetWearWarning(-1, 1, true);
    mgr.SetWearWarning(3, 1, true);
    EXPECT_TRUE(mgr.GetWearWarning(3).shown);
    mgr.Update(100);
    EXPECT_NEAR(mgr.WearBackgroundAlpha(), 0.1f, 1e-5);
    display.draws.clear();
    mgr.DrawWearWarnings(10, 20);
    // One draw for the background and one for warning 3.
    ASSERT_EQ(display.draws.size(), 2u);
    EXPECT_EQ(display.draws[1].x, 10);
    mgr.ClearObjects();
    EXPECT_EQ(mgr.WearBackgroundAlpha(), 0.0f);
}

TEST_F(EffectMarksTest, FadeFromBlackOverItsDuration) {
    EffectMgr mgr(&display);
    mgr.StartFadeIn(1000);
    // Set directly and not through Advance: DrawFadeIn counts frame times, so 10 ms are added with
    // each call while the tick stands still.
    clock.frameTime = 10;
    for (int i = 0; i < 50; ++i) mgr.DrawFadeIn();
    display.fills.clear();
    // This call draws with the 500 ms gathered so far, half of the duration, hence an alpha of
    // 128.
    mgr.DrawFadeIn();  // elapsed 500
    ASSERT_EQ(display.fills.size(), 1u);
    EXPECT_EQ(display.fills[0].colour, 128u << 24);
    EXPECT_EQ(display.fills[0].w, 800);
    // The fade passes 1000 ms during these calls; its duration is then set to 0 and later calls
    // fill nothing.
    for (int i = 0; i < 60; ++i) mgr.DrawFadeIn();
    EXPECT_EQ(mgr.FadeDuration(), 0);
    display.fills.clear();
    mgr.DrawFadeIn();
    EXPECT_TRUE(display.fills.empty());
}

TEST_F(EffectMarksTest, BlankFramePresentsAtOnce) {
    EffectMgr mgr(&display);
    mgr.PresentBlankFrame();
    ASSERT_EQ(display.fills.size(), 1u);
    EXPECT_EQ(display.fills[0].colour, 0x10000000u);
    EXPECT_EQ(display.presents, 1);
}

// --- timed objects ---

TEST_F(EffectMarksTest, EffectObjectSortsItsLayersByDepthAndFacing) {
    Put("effect/depth.eff",
        "(8,[((9002,(\"d\",0,60,20),(2,),(0,),1),[(0.0,((0.0,0.0,0.0),(1.0,1.0),0.0,(255.0,255.0,255.0),1.0)),"
        "(500.0,((0.0,0.0,0.0),(1.0,1.0),0.0,(255.0,255.0,255.0),1.0))]),"
        "((9002,(\"e\",0,60,-90),(2,),(0,),1),[(0.0,((0.0,0.0,0.0),(1.0,1.0),0.0,(255.0,255.0,255.0),1.0))])],(0,0))");
    EffectObject up("depth.eff", 100, 100, -1, 270.0f);
    ASSERT_EQ(up.GetPartCount(), 2);
    // The layer with depth 20 changes sign with the facing: 200 at 270 degrees, -200 at 90.
    EXPECT_EQ(up.GetSortOffset(0, 0), 200);
    EXPECT_EQ(up.GetSortOffset(0, 1), 200);  // below -50: always under
    EffectObject down("depth.eff", 100, 100, -1, 90.0f);
    EXPECT_EQ(down.GetSortOffset(0, 0), -200);
    EXPECT_EQ(EffectObject::DirectionOf(0), 6);
    // 112.5 degrees is a border between directions: just below it the result is 8, and from it on
    // 1.
    EXPECT_EQ(EffectObject::DirectionOf(112.0f), 8);
    EXPECT_EQ(EffectObject::DirectionOf(112.5f), 1);
    EffectObject none("missing.eff", 0, 0, -1, 0);
    Rect r;
    none.GetBounds(r, 0);
    // Without layers the bounds keep a left edge of 100000 and a width of -100000, so a caller has
    // to expect a negative width for an effect that failed to load.
    EXPECT_EQ(r.x, 100000);
    EXPECT_EQ(r.w, -100000);
    EXPECT_EQ(none.GetPartCount(), 0);
}

TEST_F(EffectMarksTest, ParticleSpawningFollowsTheRateAndGuardsZeroSizes) {
    FallingParticles p(&display, "none", 20, 0, -1, -1);
    // A fixed seed makes the random start values the same in each run.
    p.Seed(7);
    for (int i = 0; i < 5; ++i) p.Tick(100);  // rate 2 per second: 500 ms starts one
    EXPECT_EQ(p.ActiveCount(), 1);
    // 5 x 100 ms at rate 2 gather exactly 1000, which pays for one particle and leaves nothing
    // over.
    EXPECT_EQ(p.accumulator, 0);
    View(0, 0, 0, 0);
    p.lifeBase = 0;
    p.SpawnParticles(3);  // a zero-wide view and a zero life divide by nothing
    EXPECT_EQ(p.ActiveCount(), 4);
    p.Draw(0, 0, 0, 0);  // no sprites: nothing drawn
    EXPECT_TRUE(display.draws.empty());
}

TEST_F(EffectMarksTest, FadingParticleAlphaAndEnd) {
    WriteSprite("res/weather/T_0001_01_01.gsa", 4, 4, 1, 0xFFFFFFFFu);
    FallingParticles p(&display, "T", 1, 1, 1, -1);
    p.SpawnParticles(1);
    // Particles() gives read-only access; the cast lets the test set ages directly instead of
    // ticking up to them.
    auto& q = const_cast<FallingParticles::Particle&>(p.Particles()[0]);
    q.fallTime = 1500;
    // With no new particles starting, the counts below depend on this one alone.
    p.spawnRate = 0;
    // Gives -1 when nothing was drawn, to tell that apart from a particle drawn with alpha 0.
    auto alphaAt = [&](int age) {
        q.age = age;
        display.draws.clear();
        p.Draw(0, 0, 0, 0);
        return display.draws.empty() ? -1 : int(display.draws[0].colour >> 24);
    };
    EXPECT_EQ(alphaAt(1500), 255);
    // The fade takes 2000 ms after the fall: 2500 is halfway through it, and 3500 is the end
    // reached by the Tick below.
    EXPECT_EQ(alphaAt(2500), 128);
    q.age = 3499;
    p.Tick(1);
    EXPECT_EQ(p.ActiveCount(), 0);
    p.fadeTime = 0;  // a zero fade never divides
    // Puts the ended particle back in use; the result 0 instead of -1 shows that it is drawn
    // again.
    q.sprite = 0;
    EXPECT_EQ(alphaAt(1600), 0);
}

TEST_F(EffectMarksTest, RainDrawsLinesByDepth) {
    RainParticles rain(&display);
    rain.Seed(3);
    View(0, 0, 800, 600);
    rain.Tick(50);  // 5 drops
    rain.Draw(0, 0, 0, 0);
    ASSERT_EQ(display.lines.size(), 5u);
    for (const auto& l : display.lines) {
        EXPECT_EQ(l.x1, l.x2);
        EXPECT_GE(l.y2 - l.y1, 10);
        EXPECT_LE(l.y2 - l.y1, 16);
    }
}

}  // namespace
}  // namespace effecttest

namespace effecttest {
namespace {

TEST_F(EffectMarksTest, SpriteObjectLoopsFramesAndSurvivesAZeroFrameTime) {
    WriteSprite("res/effect/loop.gsa", 8, 8, 3, 0xFF8080FFu);
    EffectMgr mgr(&display);
    // The object is handed to the caller and isn't in the manager's list, so the test owns it.
    std::unique_ptr<SpriteObject> o(mgr.CreateImageObject("res/effect/loop.gsa", 1010, 2020, 100));
    View(1000, 2000, 800, 600);
    // 250 / 100 gives frame 2, the last of the three.
    o->Tick(250);
    display.draws.clear();
    o->Draw(0, 0, 0, 0);
    ASSERT_EQ(display.draws.size(), 1u);
    // World position minus view origin: 1010 - 1000 and 2020 - 2000.
    EXPECT_EQ(display.draws[0].x, 10);
    EXPECT_EQ(display.draws[0].y, 20);
    const int frame2 = display.draws[0].surface;
    o->frameTime = 0;  // a zero frame time shows the first frame rather than dividing by it
    o->Draw(0, 0, 0, 0);
    ASSERT_EQ(display.draws.size(), 2u);
    EXPECT_NE(display.draws[1].surface, frame2);
    EXPECT_TRUE(o->alive);
}

TEST_F(EffectMarksTest, TargetMarkersBeyondKindTwoDrawNothing) {
    EffectMgr mgr(&display);
    display.draws.clear();
    mgr.DrawTargetMarker(100, 100, 3);
    mgr.DrawTargetMarker(100, 100, -1);
    EXPECT_TRUE(display.draws.empty());
}

}  // namespace
}  // namespace effecttest

namespace effecttest {
namespace {

TEST_F(EffectMarksTest, RunawayParticlesAndAccumulatorsStayInRange) {
    WriteSprite("res/weather/R_0001_01_01.gsa", 4, 4, 1, 0xFFFFFFFFu);
    FallingParticles p(&display, "R", 4, 1, 1, -1);
    // At this speed 51 seconds of ticks carry the position far past an int, while the long life
    // keeps the particles from ending.
    p.SetSpeed(2000000000, 2000000000);
    p.lifeBase = 2000000000;
    p.accumulator = INT_MAX - 5;  // from a table's start value
    p.spawnRate = 1;
    // Adding 1000 to the start value would overflow an int. The huge sum may still start no more
    // than the 4 particles there is room for.
    p.Tick(1000);
    EXPECT_EQ(p.ActiveCount(), 4);
    for (int i = 0; i < 50; ++i) p.Tick(1000);
    display.draws.clear();
    p.Draw(0, 0, 0, 0);  // far off screen, converted without overflow
    EXPECT_EQ(display.draws.size(), 4u);
}

}  // namespace
}  // namespace effecttest

namespace effecttest {
namespace {

TEST_F(EffectMarksTest, SpriteRangeEndingAtTheLargestIntEnds) {
    // Counting up to and including INT_MAX with an int would never stop, so returning from the
    // constructor at all is half the test.
    FallingParticles p(&display, "Z", 1, INT_MAX, INT_MAX, -1);
    EXPECT_EQ(p.ActiveCount(), 0);
}

}  // namespace
}  // namespace effecttest

namespace effecttest {
namespace {

TEST_F(EffectMarksTest, LandingOffsetsAtTheEdgesOfAnIntAreClamped) {
    WriteSprite("res/weather/L_0001_01_01.gsa", 4, 4, 1, 0xFFFFFFFFu);
    WriteSprite("res/weather/L_0002_01_01.gsa", 4, 4, 2, 0xFFFFFFFFu);
    FallingParticles p(&display, "L", 1, 1, 1, 2);
    p.landingChance = 100;
    p.SetLandingOffset(INT_MAX, INT_MIN);
    p.SpawnParticles(1);
    auto& q = const_cast<FallingParticles::Particle&>(p.Particles()[0]);
    // One ms past the fall, so the particle has landed and the landing offset applies.
    q.age = q.fallTime + 1;
    display.draws.clear();
    p.Draw(0, 0, 0, 0);
    ASSERT_EQ(display.draws.size(), 1u);
    EXPECT_EQ(display.draws[0].x, 1000000000);  // far off screen, and x + width still fits
    EXPECT_EQ(display.draws[0].y, -1000000000);
}

}  // namespace
}  // namespace effecttest
