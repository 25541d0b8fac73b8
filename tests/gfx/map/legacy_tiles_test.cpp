// The diamond ground of older maps: animation frames, skipped cells, one
// load per tile data set, the background grid that hides the diamonds and
// the sky test.
#include "core/byte_reader.h"
#include "gfx/avatar_loader.h"
#include "gfx/image_surface.h"
#include "gfx/map/legacy_tiles.h"
#include "gfx/terrain.h"
#include "gfx/tile_image.h"
#include "tests/gfx/map/map_fixture.h"

namespace {

using maptest::MapTest;
using maptest::RecordingDisplay;

class LegacyTilesTest : public MapTest {
protected:
    // A 4 x 4 field of base 0 ground; flags and codes as given.
    MapSource Map(uint32_t flags0 = 0) {
        MapSource m;
        m.version = 0x10008;
        m.width = 512;
        m.height = 256;
        m.flags = kMapHasGround;
        m.legacyTiles.columns = 4;
        m.legacyTiles.rows = 4;
        for (int i = 0; i < 16; ++i) {
            uint8_t cell[12] = {};
            bytes::StoreLe32(cell, i == 0 ? flags0 : 0);
            m.legacyTiles.cells.insert(m.legacyTiles.cells.end(), cell, cell + 12);
        }
        return m;
    }
    AvatarLoader loader_{false};
};

TEST_F(LegacyTilesTest, DrawsDiamondsAndSkipsFlaggedCells) {
    RecordingDisplay d;  // outlives the tile surfaces
    GameMapMgr map(&loader_, 1);
    Put("d.gsm", WriteMapFile(Map(0x10)));
    ASSERT_EQ(map.Load("d"), 1);
    ASSERT_NE(map.LegacyTiles(), nullptr);
    EXPECT_EQ(LoadedTileDataSet(), 0);
    map.Draw(0, 0, 800, 600, kMapLayerGround, d);
    EXPECT_EQ(d.draws.size(), 15u);  // the cell with flag 0x10 is not drawn
    // Cell (0, 1) sits at x = 64 x 4 + 0 - 64 - 64 = 128, y = 32.
    bool found = false;
    for (const auto& call : d.draws) found = found || (call.x == 128 && call.y == 32);
    EXPECT_TRUE(found);
    // The surface was made at the first draw; the pixels are gone.
    const int image = TileImageForCode(0, 0);
    ASSERT_GE(image, 0);
    EXPECT_NE(g_TileImages.slots[image].surface, 0);
    EXPECT_FALSE(g_TileImages.slots[image].pixels);
    map.Clear();
}

TEST_F(LegacyTilesTest, AnimationFrameSteps) {
    RecordingDisplay d;
    GameMapMgr map(&loader_, 1);
    Put("d.gsm", WriteMapFile(Map()));
    ASSERT_EQ(map.Load("d"), 1);
    LegacyTileLayer::SetFrame(3);
    map.Advance(250);
    map.Draw(0, 0, 800, 600, kMapLayerGround, d);
    EXPECT_EQ(LegacyTileLayer::Frame(), 3);  // 250 is not past the step
    map.Advance(1);
    map.Draw(0, 0, 800, 600, kMapLayerGround, d);
    EXPECT_EQ(LegacyTileLayer::Frame(), 0);  // 3 is followed by 0
    EXPECT_EQ(map.ElapsedTotal(), 0u);
    map.Clear();
}

TEST_F(LegacyTilesTest, BackgroundGridHidesTheDiamonds) {
    RecordingDisplay d;
    GameMapMgr map(&loader_, 1);
    MapSource m = Map();
    ImagePtr cell = maptest::SolidPicture(64, 64, 0x83E0);
    m.flags |= kMapHasBackground;
    m.background = {128, 64, 64, 64, 0, 0, {cell.get(), cell.get()}};
    Put("b.gsm", WriteMapFile(m));
    ASSERT_EQ(map.Load("b"), 1);
    map.Draw(0, 0, 800, 600, kMapLayerGround, d);
    ASSERT_EQ(d.draws.size(), 2u);  // the grid's two cells, no diamonds
    EXPECT_EQ(d.draws[1].x, 64);
    map.Clear();
}

TEST_F(LegacyTilesTest, OneLoadPerDataSetAndFailures) {
    GameMapMgr map(&loader_, 1);
    Put("d.gsm", WriteMapFile(Map()));
    ASSERT_EQ(map.Load("d"), 1);
    // The same set again: the images stay (a surface made now survives).
    RecordingDisplay d;
    map.Draw(0, 0, 800, 600, kMapLayerGround, d);
    const int image = TileImageForCode(0, LegacyTileLayer::Frame());
    const int surface = g_TileImages.slots[image].surface;
    ASSERT_NE(surface, 0);
    ASSERT_EQ(map.Load("d"), 1);
    EXPECT_EQ(g_TileImages.slots[image].surface, surface);
    // A set that is not there fails the map.
    MapSource other = Map();
    other.tileDataSet = 7;
    Put("e.gsm", WriteMapFile(other));
    EXPECT_EQ(map.Load("e"), 0);
    EXPECT_EQ(map.LegacyTiles(), nullptr);
    EXPECT_NE(Log().find("tile data set 7"), std::string::npos);
}

TEST_F(LegacyTilesTest, SkyWithoutAField) {
    RecordingDisplay d;
    LegacyTileLayer layer;
    EXPECT_TRUE(layer.HasSky(d, 4096, 2048, 1648, 724));
}

}  // namespace
