/*
 * Draws tiles and an effect through the client's display loader onto a windowless display and
 * compares the whole back buffer with stored pictures. Tile tests run in the demo tile folder
 * under a manual clock, and the effect is advanced by hand, so a picture does not depend on real
 * time. Images and contexts are given back before the screen that served them goes away. The last
 * test compares no picture: it saves a surface to a file and loads it with the avatar image
 * reader.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/display_loader.h"
#include "core/avatar_id.h"
#include "display/kestrix/display_ddraw.h"
#include "gfx/avatar_loader.h"
#include "gfx/effect.h"
#include "gfx/resource_id.h"
#include "gfx/tile_set.h"
#include "platform/clock.h"
#include "tests/display/kestrix/pixel_golden.h"
#include "tests/gfx/tile_fixture.h"
#include "tests/gfx/avatar_fixture.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 800, kHeight = 600;

// The headless 2D display behind the client's display loader.
struct Screen {
    // Declared first because the display is built with its path; members are destroyed in reverse,
    // so the folder outlives the display and the loader.
    yxtest::TempDir dir;
    kestrix::CDisplayDDraw display{dir.str()};
    DisplayLoader loader;
    Screen() {
        // EXPECT, since gtest's ASSERT macros cannot be used in a constructor. The display has to
        // be initialised and attached before the loader can clear it.
        EXPECT_EQ(display.InitWindowed(nullptr, 0), 0);
        loader.Attach(&display);
        // A fixed colour behind everything, as the golden picture also covers the pixels that no
        // tile touches.
        loader.Clear(0x202020);
    }
    ~Screen() { loader.Attach(nullptr); }

    // The drawn frame against tests/gfx/golden/<name>.png (YX_UPDATE_GOLDEN=1 writes it).
    void ExpectGolden(const std::string& name) {
        kestrix::test::ExpectPixelGolden(yxtest::SourceDir() / "tests/gfx/golden", name, *display.BackBuffer()->Record(),
                                         kWidth, kHeight, yxtest::BuildDir());
    }
};

class InGame : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before anything can fail: gtest runs TearDown even after a fatal failure here, and
        // it needs a valid path to go back to.
        old_ = fs::current_path();
        const fs::path tiles = gfxtest::DemoTileFolder();
        ASSERT_FALSE(tiles.empty()) << "the tile builder failed";
        fs::current_path(tiles);
        clock_.AdvanceMs(10000);
        platform::SetClock(&clock_);
    }
    void TearDown() override {
        // The clock is a member of the fixture, so the global pointer to it must be dropped before
        // the fixture is destroyed.
        platform::SetClock(nullptr);
        fs::current_path(old_);
    }
    fs::path old_;
    platform::ManualClock clock_;
};

TEST_F(InGame, SquareTileCornerRows) {
    for (float sy : {1.0f, 0.5f}) {
        Screen screen;
        TileDef grass;
        ASSERT_EQ(grass.LoadByName("grass"), 0);
        // Lays the 15 rows out in a grid of five columns and three lines, 150 pixels apart: row 7
        // goes to x = 308, y = 158.
        for (int row = 0; row < 15; ++row)
            EXPECT_EQ(grass.Draw(&screen.loader, 8 + (row % 5) * 150, 8 + (row / 5) * 150, 1.0f, sy, row, 0, 0, 0), 0);
        screen.ExpectGolden(sy == 1.0f ? "square_tile_rows" : "square_tile_rows_half");
        grass.ClearImages(&screen.loader);
    }
}

TEST_F(InGame, AnimatedSquareTileAtTwoClocks) {
    Screen screen;
    TileDef water;
    ASSERT_EQ(water.LoadByName("water"), 0);
    ASSERT_TRUE(water.IsAnimated());
    water.Draw(&screen.loader, 10, 10, 1, 1, 0, 0, 0, 0);
    water.Draw(&screen.loader, 150, 10, 1, 1, 0, 0, 0, 1);
    // The upper pair is drawn at 10000 ms and the lower pair at 10151 ms, all on one picture, so
    // it shows both states of the animation side by side.
    clock_.AdvanceMs(151);
    water.Draw(&screen.loader, 10, 150, 1, 1, 0, 0, 0, 0);
    water.Draw(&screen.loader, 150, 150, 1, 1, 0, 0, 0, 1);
    screen.ExpectGolden("square_tile_animated");
    water.ClearImages(&screen.loader);
}

// A version-9 effect, rotated, additive and mirrored, at 0, 250 and 700 ms.
// The 2D display keeps a rotation but draws unturned, so the rotated layer
// lands upright here; that the angle and flag reach the display is checked
// in the effect tests.
TEST(EffectGolden, VersionNineAtThreeClocks) {
    gfxtest::InGameDir game;
    for (int row = 1; row <= 5; ++row) {
        // The row number goes into the upper half of the id: row 3 gives 0x30007.
        auto a = gfxtest::MakeAvatar(uint32_t(MakeAvatarId(kResKindMagic, unsigned(7 | (row << 16)))), 1, 4, 24, 12);
        // Each frame gets a bar 6 pixels wider than the one before, 6 to 24, in a shade set by the
        // row, so the picture tells which row and frame were drawn.
        for (int f = 0; f < 4; ++f)
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 24; ++x)
                    Pixel16(a->m_FrameInfo[size_t(f)].piece.get(), x, y) =
                        static_cast<uint16_t>(x < 6 * (f + 1) ? 0xFF00 | (row * 0x30) : 0xF0F0 | (y & 1) * 0xF);
        a->info.anchorX = 4;
        a->info.anchorY = 6;
        a->Save(0x10005);
    }
    fs::create_directories("effect");
    yxtest::WriteFile(game.dir() / "effect/v9.eff",
                      "(9,[((7,(\"spin\",0,100,0),(1,),(1,),5,(2,1)),[(0,((0,0,0),(1,1),0,(255,255,255),1)),"
                      "(250,((60,40,10),(2,1.5),45,(255,160,80),0.75)),(500,((120,0,0),(1,1),90,(255,255,255),0.5))])],(1,0))");
    Screen screen;
    AvatarLoader loader(false);
    SetEffectContext(&loader, &screen.loader);
    {
        // Lives in an inner block so that it is destroyed while the context it draws with is still
        // set.
        Effect e("v9.eff", false);
        ASSERT_EQ(e.GetLayerCount(), 1);
        int column = 0;
        for (int clock : {0, 250, 700}) {
            // Advance takes a step, not a point in time, hence the difference.
            e.Advance(clock - e.clock);
            // Starts over from 0 and gives the 700 ms in one step, so that a single step running
            // past the end is covered too.
            if (clock == 700) {
                e.clock = 0;
                e.Advance(700);  // repeats: 200 ms into the second round
            }
            // Direction 2 goes in the upper line and 6 in the lower; the three clocks stand at x =
            // 120, 340 and 560.
            for (int d : {2, 6}) {
                e.SetDirection(d);
                e.x = 120 + column * 220;
                e.y = d == 2 ? 150 : 400;
                e.DrawLayer(0, 0, 0, true);
            }
            ++column;
        }
        screen.ExpectGolden("effect_v9");
    }
    // The context points to locals of this test, so it must be cleared before they go.
    SetEffectContext(nullptr, nullptr);
}

}  // namespace

namespace {

// The 2D display's surface saver writes the avatar image layout; the client's
// reader takes it field for field.
TEST(KestrixSurfaceFile, ReadByTheAvatarImageReader) {
    Screen screen;
    ImagePtr image = MakeImage(10, 6, kImage4444);
    // Every pixel gets its own value with full alpha: (9, 5) becomes 0xF905.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) Pixel16(image.get(), x, y) = static_cast<uint16_t>(0xF000 | (x * 0x100) | y);
    const int surface = screen.loader.CreateSurfaceFromImage(image.get());
    ASSERT_NE(surface, 0);
    const fs::path file = screen.dir / "saved.gso";
    ASSERT_TRUE(screen.loader.SaveSurface(surface, file.string().c_str()));
    const std::string bytes = yxtest::ReadFile(file);
    AvatarImage a(0x00C90001);
    ASSERT_EQ(a.LoadBytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}), 1);
    EXPECT_EQ(a.version, 0x10001);
    EXPECT_EQ(a.frameCount, 1);
    EXPECT_EQ(a.directionCount, 1);
    EXPECT_EQ(a.info.width, 10);
    EXPECT_EQ(a.info.height, 6);
    // The anchor is the middle of the 10x6 picture.
    EXPECT_EQ(a.info.anchorX, 5);
    EXPECT_EQ(a.info.anchorY, 3);
    EXPECT_EQ(a.info.lineStep, 16);
    EXPECT_EQ(a.info.lineY, std::vector<int32_t>{0});
    const FrameInfo& f = a.m_FrameInfo[0];
    EXPECT_EQ(f.nLeft, 0);
    EXPECT_EQ(f.nTop, 0);
    EXPECT_EQ(f.mode, 0);
    ASSERT_TRUE(f.piece);
    EXPECT_EQ(f.piece->format, kImage4444);
    // Ten pixels of two bytes each, with no padding at the end of a row.
    EXPECT_EQ(f.piece->pitch, 20);
    EXPECT_EQ(Pixel16(f.piece.get(), 9, 5) >> 12, 0xF);
    EXPECT_EQ(a.directions[0].frames, 1);
    EXPECT_EQ(a.directions[0].a, 0);
    // Has to happen while the loader is still attached; the destructor of Screen detaches it.
    screen.loader.ReleaseSurface(surface);
}

}  // namespace
