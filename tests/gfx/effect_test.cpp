/*
 * Follows effects from the text of a definition file to the draw calls they cause. Keyframe and
 * Def9 build the text, the fixture writes it into the effect directory, and Effect loads it by
 * name. Advance then moves the clock and refreshes the interpolated layer states, which DrawLayer
 * turns into calls recorded by FakeDisplay. The fixture must set the effect context before an
 * effect is loaded, since pictures and surfaces come through it. Definitions and images are cached
 * and shared, so tests compare cache sizes and surfaces before and after use.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/avatar_id.h"
#include "core/file_mgr.h"
#include "gfx/avatar_loader.h"
#include "gfx/effect.h"
#include "gfx/resource_id.h"
#include "tests/gfx/avatar_fixture.h"
#include "tests/gfx/fake_display.h"
#include "tests/support/logged_test.h"

namespace {

// The parameters are not in file order: scale and rotation come last here but precede the colour
// in the text, and sx fills both scale fields. Keyframe(500, 100, 40, 10, 0.0, 0) gives
// (500,((100,40,10),(1,1),0,(0,255,255),0)).
std::string Keyframe(double t, double x, double y = 0, double z = 0, double alpha = 1.0, double red = 255,
                     double green = 255, double blue = 255, double sx = 1, double rot = 0) {
    // %g writes whole numbers without a decimal point, so these files also feed integer literals
    // to the float fields.
    char buf[256];
    std::snprintf(buf, sizeof buf, "(%g,((%g,%g,%g),(%g,%g),%g,(%g,%g,%g),%g))", t, x, y, z, sx, sx, rot, red, green,
                  blue, alpha);
    return buf;
}

// A version-9 file of one layer.
std::string Def9(const std::string& keyframes, int loop = 0, int image = 1, int directions = 1, int path = 0,
                 int reverse = 0, int blend = 0, int frameTime = 100) {
    // The fixed values are depth 3, pivot (2, 3) and parameter 7, which tests below expect. The
    // comma after blend and path makes each a one-element tuple; without it the brackets would
    // hold a plain number.
    return "(9, [((" + std::to_string(image) + ", (\"glow\", " + std::to_string(reverse) + ", " +
           std::to_string(frameTime) + ", 3), (" + std::to_string(blend) + ",), (" + std::to_string(path) + ",), " +
           std::to_string(directions) + ", (2, 3)),\r\n [" + keyframes + "])],\r\n (" + std::to_string(loop) + ", 7))";
}

// Loader and display are members, so each test starts with an empty record of draws. Effects use
// both through the context, so an effect must be gone before TearDown clears it.
class EffectTest : public yxtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        std::filesystem::create_directories(game_.dir() / "effect");
        SetEffectContext(&loader_, &display_);
        // Effect image 1: 8 frames; image 2 with rows 1..5 for facings.
        gfxtest::MakeAvatar(uint32_t(MakeAvatarId(kResKindMagic, 1)), 1, 8, 6, 4)->Save(0x10005);
        // The row goes into the id from bit 16 up and also sets the width, 4 + row, so a test can
        // tell from a surface's width which row was drawn.
        for (int row = 1; row <= 5; ++row)
            gfxtest::MakeAvatar(uint32_t(MakeAvatarId(kResKindMagic, 2 | (row << 16))), 1, 2, 4 + row, 4)->Save(0x10005);
    }
    // The context holds addresses of fixture members, so it is cleared before they are destroyed.
    void TearDown() override {
        SetEffectContext(nullptr, nullptr);
        LoggedTest::TearDown();
    }
    void Write(const std::string& name, const std::string& text) { yxtest::WriteFile(game_.dir() / "effect" / name, text); }
    gfxtest::InGameDir game_;
    AvatarLoader loader_{false};
    gfxtest::FakeDisplay display_;
};

TEST_F(EffectTest, ReadsAVersionNineDefinition) {
    Write("a.eff", Def9(Keyframe(0, 0) + "," + Keyframe(500, 100, 40, 10, 0.0, 0), 1));
    Effect* e = NewEffect("a.eff", false);
    ASSERT_TRUE(e);
    ASSERT_EQ(e->GetLayerCount(), 1);
    EXPECT_EQ(e->GetLoopMode(), 1);
    EXPECT_EQ(e->GetParam(), 7);
    // The length is the time of the last keyframe.
    EXPECT_EQ(e->GetLength(), 500);
    EXPECT_EQ(e->GetLayerDepth(0), 3);
    const EffectLayer& layer = *e->definition->layers[0];
    EXPECT_EQ(layer.name, "glow");
    EXPECT_EQ(layer.pivotX, 2);
    EXPECT_EQ(layer.pivotY, 3);
    // Halfway at 250 ms.
    e->loopOverride = 0;
    // 250 of 500 ms is halfway, so each value is the mean of the two keyframes: x 50, y 20, and
    // red falling from 255 to 127.5. The override of 0 replaces the file's loop mode 1, so the
    // clock can run past the end.
    e->Advance(250);
    EXPECT_FLOAT_EQ(e->states[0].time, 250);
    EXPECT_FLOAT_EQ(e->states[0].x, 50);
    EXPECT_FLOAT_EQ(e->states[0].y, 20);
    EXPECT_FLOAT_EQ(e->states[0].alpha, 0.5f);
    EXPECT_FLOAT_EQ(e->states[0].red, 127.5f);
    e->Advance(250);
    EXPECT_FLOAT_EQ(e->states[0].x, 100);
    // At 501 ms the layer is past its last keyframe. A state time of -1 marks a layer with nothing
    // to show.
    e->Advance(1);
    EXPECT_FLOAT_EQ(e->states[0].time, -1);
    EXPECT_TRUE(e->IsFinished());
    // The pointer is taken by reference and set to null.
    DeleteEffect(e);
    EXPECT_EQ(e, nullptr);
}

TEST_F(EffectTest, LoopModes) {
    for (int mode : {0, 1, 2}) {
        const std::string name = "loop" + std::to_string(mode) + ".eff";
        Write(name, Def9(Keyframe(0, 0) + "," + Keyframe(1000, 10), mode));
        Effect e(name, false);
        // 1700 ms against a length of 1000: mode 0 runs on and finishes, mode 1 wraps to 700, and
        // mode 2 holds at 999, the last millisecond before the end.
        e.Advance(1700);
        EXPECT_EQ(e.clock, mode == 1 ? 700 : mode == 2 ? 999 : 1700) << mode;
        EXPECT_EQ(e.IsFinished(), mode == 0) << mode;
    }
    Write("over.eff", Def9(Keyframe(0, 0) + "," + Keyframe(1000, 10), 1));
    Effect held("over.eff", false);
    // The override wins over the file's mode 1, under which 5000 ms would wrap to 0.
    held.loopOverride = 2;
    held.Advance(5000);
    EXPECT_EQ(held.clock, 999);
    Write("late.eff", Def9(Keyframe(200, 0) + "," + Keyframe(400, 10)));
    Effect late("late.eff", false);
    // 100 ms is before the first keyframe at 200, and the layer is inactive there just as it is
    // after the last one.
    late.Advance(100);
    EXPECT_FLOAT_EQ(late.states[0].time, -1);
}

TEST_F(EffectTest, ThePathPassesThroughEveryKeyframe) {
    std::string frames;
    // The intervals differ in length (100, 150, 50, 120 and 180 ms), so a curve that assumed even
    // spacing would miss the keyframes.
    const double xs[] = {0, 40, -20, 60, 10, 90}, ts[] = {0, 100, 250, 300, 420, 600};
    for (int i = 0; i < 6; ++i) frames += (i ? "," : "") + Keyframe(ts[i], xs[i], 2 * xs[i], xs[i] / 2);
    Write("path.eff", Def9(frames, 0, 1, 1, 1));
    Effect e("path.eff", false);
    const EffectLayer& layer = *e.definition->layers[0];
    ASSERT_EQ(layer.pathX.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        // Each segment is evaluated in absolute milliseconds, not time since its own start.
        // Checking both ends shows that neighbouring segments meet at the shared keyframe.
        EXPECT_NEAR(layer.pathX[i].At(float(ts[i])), xs[i], 0.05) << i;
        EXPECT_NEAR(layer.pathX[i].At(float(ts[i + 1])), xs[i + 1], 0.05) << i;
        EXPECT_NEAR(layer.pathY[i].At(float(ts[i + 1])), 2 * xs[i + 1], 0.1) << i;
        EXPECT_NEAR(layer.pathZ[i].At(float(ts[i])), xs[i] / 2, 0.05) << i;
    }
    // Between keyframes the curve, not the straight line.
    e.Advance(50);
    EXPECT_FLOAT_EQ(e.states[0].x, layer.pathX[0].At(50));
    // The straight line from 0 to 40 would give 20 at half time.
    EXPECT_NE(e.states[0].x, 20.0f);
    // Three keyframes: both intervals follow the one quadratic.
    Write("three.eff", Def9(Keyframe(0, 0) + "," + Keyframe(100, 10) + "," + Keyframe(200, 0), 0, 1, 1, 1));
    Effect three("three.eff", false);
    const EffectLayer& l3 = *three.definition->layers[0];
    ASSERT_EQ(l3.pathX.size(), 2u);
    EXPECT_EQ(l3.pathX[0].c2, l3.pathX[1].c2);
    EXPECT_EQ(l3.pathX[0].c3, 0.0f);
    // Times that do not rise give no path; the straight line stands.
    Write("flat.eff", Def9(Keyframe(0, 0) + "," + Keyframe(100, 10) + "," + Keyframe(100, 20) + "," + Keyframe(200, 0), 0, 1, 1, 1));
    Effect flat("flat.eff", false);
    EXPECT_TRUE(flat.definition->layers[0]->pathX.empty());
    // Halfway through the first interval, from 0 to 10 over 100 ms, the linear value is 5.
    flat.Advance(50);
    EXPECT_FLOAT_EQ(flat.states[0].x, 5);
    // More than 98 keyframes are fine.
    std::string many;
    for (int i = 0; i < 150; ++i) many += (i ? "," : "") + Keyframe(i * 10, i % 7);
    Write("many.eff", Def9(many, 0, 1, 1, 1));
    Effect big("many.eff", false);
    EXPECT_EQ(big.definition->layers[0]->pathX.size(), 149u);
    EXPECT_EQ(big.GetLength(), 1490);
}

TEST_F(EffectTest, VersionsAndShapes) {
    // A version-6 header whose tuple says 5: layers in the version-5 format.
    EffectDef* def = GetEffectDef("parsed", nullptr, false);
    PyLiteral value;
    std::string error;
    ASSERT_TRUE(ReadPyLiteral("(5,[((1,(\"a\",0,50),(1,),(0,)),[" + Keyframe(0, 0) + "," + Keyframe(80, 1) + "])])",
                              value, error));
    ASSERT_TRUE(def->Parse(value, 6, false, false, error)) << error;
    EXPECT_EQ(def->layers.size(), 1u);
    EXPECT_EQ(def->version, 5);
    // Version 5 layers carry no direction count, so it defaults to 1.
    EXPECT_EQ(def->layers[0]->directionCount, 1);
    // A version-9 header whose tuple says 8: loop tuple as 9, layers as 8.
    ASSERT_TRUE(ReadPyLiteral("(8,[((1,(\"b\",0,50,4),(0,),(0,),1),[" + Keyframe(0, 0) + "," + Keyframe(90, 1) +
                                  "])],(2,5))",
                              value, error));
    // The same definition is parsed again. One layer afterwards means the earlier layers were
    // replaced, not added to.
    ASSERT_TRUE(def->Parse(value, 9, false, false, error)) << error;
    ASSERT_EQ(def->layers.size(), 1u);
    EXPECT_EQ(def->layers[0]->depth, 4);
    EXPECT_EQ(def->loopMode, 2);
    EXPECT_EQ(def->param, 5);
    EXPECT_EQ(def->length, 90);
    def->Release();
    Write("v6.eff", "(6, [((1, (\"a\", 0, 50), (1,), (0,), 2), [" + Keyframe(0, 0) + "])])");
    Effect six("v6.eff", false);
    ASSERT_EQ(six.GetLayerCount(), 1);
    EXPECT_EQ(six.definition->layers[0]->directionCount, 2);
    // Version 7: loop alone; float fields take integers.
    Write("v7.eff", "(7, [((1, (\"c\", 1, 50), (0,), (0,), 1), [(0,((1,2,3),(1,1),0,(255,255,255),1))])], (1,))");
    Effect seven("v7.eff", false);
    ASSERT_EQ(seven.GetLayerCount(), 1);
    EXPECT_EQ(seven.GetLoopMode(), 1);
    // No Advance has run, so the constructor must already have computed the states for time 0.
    EXPECT_FLOAT_EQ(seven.states[0].z, 3);
    // An empty keyframe list drops that layer only.
    Write("empty.eff", Def9("") .replace(Def9("").find("])]"), 3, "]),((1,(\"d\",0,10,0),(0,),(0,),1,(0,0)),[" + Keyframe(0, 0) + "])]"));
    Effect empty("empty.eff", false);
    EXPECT_EQ(empty.GetLayerCount(), 1);
    // GBK names come back as their bytes.
    Write("gbk.eff", "(5, [((1, (\"\xb2\xb9\xd1\xaa\", 0, 50), (0,), (0,)), [" + Keyframe(0, 0) + "])])");
    Effect gbk("gbk.eff", false);
    ASSERT_EQ(gbk.GetLayerCount(), 1);
    EXPECT_EQ(gbk.definition->layers[0]->name, "\xb2\xb9\xd1\xaa");
}

TEST_F(EffectTest, UnusableFilesGiveNoLayersAndOneLogLine) {
    struct Case {
        const char* name;
        std::string text;
    };
    // Thousands of unclosed brackets test the nesting limit, and the million digits below test a
    // single oversized number.
    std::string deep = "(9,";
    for (int i = 0; i < 5000; ++i) deep += "(";
    std::string huge = "(9," + std::string(1000000, '7') + ")";
    const Case cases[] = {
        {"import.eff", "(9,__import__('os').system('touch pwned'),(0,0))"},
        {"call.eff", "(9,[open('x','w')],(0,0))"},
        {"deep.eff", deep},
        {"huge.eff", huge},
        {"octal.eff", "(9,[010],(0,0))"},
        {"py2.eff", "(9,[print 'x'],(0,0))"},
        {"v4.eff", "(4,[])"},
        {"v10.eff", "(10,[],(0,0))"},
        {"tuple10.eff", "(9,[],(0,0))"},
        {"shape.eff", "(9,[((1,(\"a\",0,50)),[])],(0,0))"},
        {"dict.eff", "(9,{1:2},(0,0))"},
        {"big.eff", "(9," + std::string(300 * 1024, '1') + ")"},
    };
    for (const Case& c : cases) {
        Write(c.name, c.text);
        ClientLog::ResetErrorTexts();
        // The log length is saved so that only lines added by this case are counted.
        const size_t before = Log().size();
        Effect e(c.name, false);
        EXPECT_EQ(e.GetLayerCount(), 0) << c.name;
        EXPECT_EQ(e.Advance(10), 0) << c.name;
        EXPECT_TRUE(e.IsFinished()) << c.name;
        const std::string added = Log().substr(before);
        // This file is well formed and merely has no layers, so it is left out of the log line
        // count.
        if (std::string(c.name) != "tuple10.eff") {
            EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << c.name << ": " << added;
        }
    }
    // These are the files that the first two cases would create if their text were evaluated as
    // Python instead of read as literals.
    EXPECT_FALSE(std::filesystem::exists(game_.dir() / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(game_.dir() / "x"));
    // A missing file still gives a usable object, with length 0.
    Effect missing("none.eff", false);
    EXPECT_EQ(missing.GetLength(), 0);
}

TEST_F(EffectTest, DefinitionsAndImagesAreShared) {
    Write("s.eff", Def9(Keyframe(0, 0) + "," + Keyframe(100, 1)));
    const size_t before = EffectDefCacheSize();
    Effect* a = NewEffect("s.eff", false);
    Effect* b = NewEffect("s.eff", false);
    EXPECT_EQ(a->definition, b->definition);
    EXPECT_EQ(EffectDefCacheSize(), before + 1);
    // Two effects that use the same picture share one image entry, and it goes away with the last
    // of them.
    EXPECT_EQ(EffectImageCacheSize(), 1u);
    DeleteEffect(a);
    DeleteEffect(b);
    EXPECT_EQ(EffectDefCacheSize(), before);
    EXPECT_EQ(EffectImageCacheSize(), 0u);
    EXPECT_TRUE(display_.surfaces.empty());  // every frame surface went back
}

TEST_F(EffectTest, DrawingFramesColoursAndMirrors) {
    // Both keyframes are equal apart from their time, so scale, rotation and colour stay constant
    // and only the picture frame changes with the clock.
    Write("d.eff", Def9(Keyframe(200, 0, 0, 0, 0.5, 255, 128, 0, 2.0, 30) + "," + Keyframe(1200, 0, 0, 0, 0.5, 255, 128, 0, 2.0, 30), 0, 1, 1, 0, 0, 1));
    Effect e("d.eff", false);
    e.x = 100;
    e.y = 50;
    e.Advance(350);
    e.DrawLayer(10, 20, 0, true);
    ASSERT_EQ(display_.draws.size(), 1u);
    // This refers into the draws vector. A later DrawLayer may reallocate it, so the reference is
    // used only before the next draw.
    const auto& d = display_.draws[0];
    // Alpha 0.5 * 255 is 127.5, cut to 0x7F; 255, 128 and 0 follow as FF, 80 and 00.
    EXPECT_EQ(d.colour, 0x7FFF8000u);
    EXPECT_EQ(d.flags, kDrawScaled | kDrawRotated | kDrawAdditive);
    // Position is the effect's own minus the view origin passed to DrawLayer, plus the pivot from
    // the file.
    EXPECT_EQ(d.x, 100 - 10 + 2);
    EXPECT_EQ(d.y, 50 - 20 + 3);
    EXPECT_EQ(d.scaleX, 2.0f);
    EXPECT_EQ(d.rotation, 30.0f);
    // Frame (350 - 200) / 100 = 1 of image 1: nLeft 1 in the fixture.
    EXPECT_EQ(d.pivotX, float(3 + 2 - 1));
    EXPECT_EQ(display_.lines.size(), 2u);
    EXPECT_EQ(display_.scaleX, 1.0f);  // restored
    EXPECT_EQ(display_.pivotX, 0.0f);
    // Reverse: frame 0 becomes frame 7.
    Write("r.eff", Def9(Keyframe(0, 0) + "," + Keyframe(100, 0), 0, 1, 1, 0, 1));
    Effect r("r.eff", false);
    r.DrawLayer(0, 0, 0, false);
    EXPECT_EQ(display_.draws.back().pivotX, float(3 + 2 - 7));
    // Several directions: facing 6 draws row 2 mirrored; facing 2 not.
    Write("m.eff", Def9(Keyframe(0, 0) + "," + Keyframe(100, 0), 0, 2, 5));
    Effect m("m.eff", false);
    m.DrawLayer(0, 0, 0, false);  // no facing yet: nothing
    const size_t drawn = display_.draws.size();
    // The two draws are those of e and r, so the undirected m added none.
    EXPECT_EQ(drawn, 2u);
    m.SetDirection(6);
    m.DrawLayer(0, 0, 0, false);
    ASSERT_EQ(display_.draws.size(), 3u);
    EXPECT_TRUE(display_.draws.back().flags & kDrawMirror);
    EXPECT_EQ(display_.surfaces[display_.draws.back().surface]->width, 6);  // row 2 is 4 + 2 wide
    m.SetDirection(2);
    m.DrawLayer(0, 0, 0, false);
    EXPECT_FALSE(display_.draws.back().flags & kDrawMirror);
    EXPECT_TRUE(m.HasDirectionalLayer());
    // A single-direction layer is never mirrored.
    Effect s("r.eff", false);
    s.SetDirection(6);
    s.DrawLayer(0, 0, 0, false);
    EXPECT_FALSE(display_.draws.back().flags & kDrawMirror);
    Rect rect;
    e.GetLayerRect(rect, 0);
    // The 6 by 4 frame is drawn at 12 by 8. Turned by 30 degrees its box is about 12 * 0.87 + 8 *
    // 0.5 = 14.4 wide, so a width of just 12 would mean rotation was ignored.
    EXPECT_GT(rect.w, 12);
}

}  // namespace
