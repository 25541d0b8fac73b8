// The demo maps' layers, small maps and gradients drawn by the 2D display
// (headless, behind the display loader) and compared pixel for pixel with
// the pictures in golden/. YX_UPDATE_GOLDEN=1 writes the pictures instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "app/display_loader.h"
#include "display/kestrix/display_ddraw.h"
#include "gfx/avatar_loader.h"
#include "gfx/map/game_map.h"
#include "platform/clock.h"
#include "tests/display/kestrix/pixel_golden.h"
#include "tests/display/display_test_paths.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

void ExpectGolden(const std::string& name, kestrix::CDisplayDDraw& display, int width, int height) {
    kestrix::test::ExpectPixelGolden(displaytest::SourceDir() / "tests/gfx/mapgolden/golden", name,
                                     *display.BackBuffer()->Record(), width, height, displaytest::BuildDir());
}

// The built game folder is the working folder; a missing map fails.
class MapGolden : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        const fs::path game = displaytest::GameDir();
        ASSERT_TRUE(fs::exists(game / "map/qw0001.gsm")) << "the demo maps were not built in " << game;
        ASSERT_TRUE(fs::exists(game / "map/qw0002.gsm")) << "the demo maps were not built in " << game;
        fs::current_path(game);
        platform::SetClock(&clock_);
        clock_.AdvanceMs(123456);  // seeds the clouds the same way every run
        display_ = std::make_unique<kestrix::CDisplayDDraw>(dir_.str());
        ASSERT_EQ(display_->InitWindowed(nullptr, 0), 0);
        loader_.Attach(display_.get());
    }
    void TearDown() override {
        map_.reset();
        platform::SetClock(nullptr);
        fs::current_path(old_);
    }
    GameMapMgr& Map(int displayType = 0) {
        if (!map_) map_ = std::make_unique<GameMapMgr>(&images_, displayType);
        return *map_;
    }
    void DrawLayers(const char* name, int view, int x, int y, int frame = 0) {
        GameMapMgr& map = Map();
        LegacyTileLayer::SetFrame(frame);
        map.Advance(40);
        for (int layer : {kMapLayerBack, kMapLayerSky, kMapLayerGround}) {
            map.Draw(x, y, 800, 600, layer, loader_);
            ExpectGolden(std::string(name) + "_layer" + std::to_string(layer) + "_view" + std::to_string(view),
                         *display_, 800, 600);
        }
    }

    fs::path old_;
    platform::ManualClock clock_;
    yxtest::TempDir dir_;
    std::unique_ptr<kestrix::CDisplayDDraw> display_;
    DisplayLoader loader_;
    AvatarLoader images_{false};
    std::unique_ptr<GameMapMgr> map_;
};

TEST_F(MapGolden, BothMapsLoadWithTheirSummary) {
    GameMapMgr& map = Map();
    ASSERT_EQ(map.LoadNumbered(1), 1);
    const MapInfo* info = map.GetInfo();
    EXPECT_EQ(info->width, 2560);
    EXPECT_EQ(info->height, 1920);
    EXPECT_EQ(info->stateFlags, unsigned(kMapInfoLoading | kMapInfoClouds | kMapInfoSmallMap));
    EXPECT_FLOAT_EQ(info->smallMapScaleX, 10.0f);
    EXPECT_EQ(info->objectCount, 4);  // three pictures, one animation
    EXPECT_EQ(info->areaCount, 0);    // hidden by the detailed small map
    EXPECT_EQ(map.Areas().size(), 2u);
    EXPECT_EQ(info->soundCount, 2);
    EXPECT_EQ(map.PieceAnims().size(), 2u);
    EXPECT_EQ(map.PieceSplit(), 1);
    EXPECT_EQ(map.GetMask()->columns, 256);
    EXPECT_EQ(map.Gradients().Count(), 3u);  // the 600-wide one is cut in two
    EXPECT_EQ(map.FindRegionAt(400, 300), 1);
    ASSERT_EQ(map.LoadNumbered(2), 1);
    info = map.GetInfo();
    EXPECT_EQ(info->width, 1024);
    EXPECT_EQ(info->height, 512);
    EXPECT_EQ(map.Version(), 0x10008u);
    EXPECT_EQ(info->objectCount, 2);
    EXPECT_FALSE(map.HasDetailedSmallMap());
    EXPECT_EQ(map.GetMask()->columns, 103);
    ASSERT_NE(map.LegacyTiles(), nullptr);
    EXPECT_EQ(map.LegacyTiles()->columns, 8);
    EXPECT_EQ(map.LegacyTiles()->cells[1].code, 0x110000);  // link 0, corner mask 1
}

TEST_F(MapGolden, Layers) {
    ASSERT_EQ(Map().LoadNumbered(1), 1);
    DrawLayers("qw0001", 0, 0, 0);
    DrawLayers("qw0001", 1, 900, 700);
    DrawLayers("qw0001", 2, 1760, 1320);
    ASSERT_EQ(Map().LoadNumbered(2), 1);
    // The water of the diamond ground at animation frames 0 and 2.
    DrawLayers("qw0002", 0, 0, 0, 0);
    DrawLayers("qw0002", 1, 112, -44, 0);
    DrawLayers("qw0002", 2, 0, 0, 2);
}

TEST_F(MapGolden, SmallMapAtBothZooms) {
    ASSERT_EQ(Map().LoadNumbered(1), 1);
    loader_.Clear(0x102030);
    Map().DrawSmallMap(20, 30, 40, 20, 160, 120, 0xFFFFFFFF, 1.0f, loader_, 0xFF000040);
    EXPECT_EQ(loader_.ClipDepth(), 0u);  // the clip pushed for the small map is popped again
    Map().DrawSmallMap(220, 30, 10, 5, 100, 80, 0xFFFFFFFF, 0.5f, loader_, 0xFF400000);
    ExpectGolden("qw0001_smallmap", *display_, 400, 200);
}

TEST_F(MapGolden, GradientLayerOnceTheWorkerIsDone) {
    ASSERT_EQ(Map(0).LoadNumbered(1), 1);
    ASSERT_TRUE(Map().Gradients().HasWorker());
    loader_.Clear(0);
    Map().Draw(1700, 100, 800, 600, kMapLayerGradients, loader_);  // asks the worker
    for (int i = 0; i < 5000 && !Map().Gradients().Idle(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(Map().Gradients().Idle());
    loader_.Clear(0);
    Map().Draw(1700, 100, 800, 600, kMapLayerGradients, loader_);
    ExpectGolden("qw0001_layer32", *display_, 800, 600);
}

}  // namespace
