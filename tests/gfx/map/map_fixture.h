#pragma once
// Map fixtures: a temporary game folder that is the working directory while
// a test runs, maps written into it by the map tool's writers, and a display
// that records the calls the map layers make.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/file_mgr.h"
#include "gfx/map/game_map.h"
#include "gfx/terrain.h"
#include "gfx/tile_image.h"
#include "gfx/tile_set.h"
#include "tests/gfx/fake_display.h"
#include "tests/support/logged_test.h"
#include "tools/maps/map_writer.h"

namespace maptest {

class RecordingDisplay : public gfxtest::FakeDisplay {
public:
    struct Gradient {
        int x, y, w, h;
        unsigned c[4];
    };
    struct Polygon {
        std::vector<float> points;
        std::vector<unsigned> colours;
    };
    std::vector<Gradient> gradients;
    std::vector<Polygon> polygons;
    std::vector<unsigned> clears;
    std::vector<std::vector<int>> clips;
    int pops = 0;
    int fills = 0;
    int lines = 0;
    int rects = 0;
    int texts = 0;

    int Clear(unsigned rgb) override {
        clears.push_back(rgb);
        return 0;
    }
    void FillRectGradient(int x, int y, int w, int h, unsigned a, unsigned b, unsigned c, unsigned d) override {
        gradients.push_back({x, y, w, h, {a, b, c, d}});
    }
    void DrawPolygonShaded(int count, const float* points, const unsigned* colours) override {
        polygons.push_back({std::vector<float>(points, points + 2 * count),
                            std::vector<unsigned>(colours, colours + count)});
    }
    void PushClipRect(int x, int y, int w, int h) override { clips.push_back({x, y, w, h}); }
    void PopClipState() override { ++pops; }
    void FillRect(int, int, int, int, unsigned) override { ++fills; }
    void DrawLine(int, int, int, int, unsigned) override { ++lines; }
    void DrawRect(int, int, int, int, unsigned) override { ++rects; }
    int DrawText(int, int, const char*, unsigned, int, unsigned) override {
        ++texts;
        return 0;
    }
};

// A tile name list and the tile set "grass" of tiles 1 "grass" and 2
// "sand" in the current folder. Picture k of tile n is filled with the colour
// 0xFF000000 | n << 16 | k, so a drawn surface tells which picture it is; row
// r of the variant table names picture r.
inline void MakeTileSet() {
    std::u16string list = u"\uFEFF1 grass\r\n2 sand\r\n";
    std::vector<uint8_t> bytes;
    for (char16_t ch : list) {
        bytes.push_back(uint8_t(ch & 0xFF));
        bytes.push_back(uint8_t(ch >> 8));
    }
    ASSERT_TRUE(WriteDiskFile("tile/tile.ini", bytes.data(), bytes.size(), true));
    const char* names[2] = {"grass", "sand"};
    for (int n = 1; n <= 2; ++n) {
        TileDef def;
        def.name = names[n - 1];
        def.pictures.resize(kTileDefRows);
        for (int k = 0; k < kTileDefRows; ++k) {
            ASSERT_TRUE(def.pictures[size_t(k)].CreateImage(kTileDefEdge, kTileDefEdge, kImage8888));
            Image* img = def.pictures[size_t(k)].image;
            for (int y = 0; y < kTileDefEdge; ++y)
                for (int x = 0; x < kTileDefEdge; ++x) Pixel32(img, x, y) = 0xFF000000u | uint32_t(n) << 16 | uint32_t(k);
            def.variants[k][0] = k;
            def.variantCounts[k] = 1;
        }
        std::filesystem::create_directories("tile");
        ASSERT_EQ(def.SaveByName(names[n - 1]), 0);
    }
    TileSet set;
    ASSERT_EQ(set.NewEmpty("grass"), 0);
    ASSERT_EQ(set.AddTileByNumber(1, false), 1);
    ASSERT_EQ(set.AddTileByNumber(2, false), 2);
    std::filesystem::create_directories("tileset");
    ASSERT_EQ(set.SaveByName("grass"), 0);
}

// Tile data set 0 of the diamond ground: two bases, one link, the default
// tile images and the shapes rebuilt from the link table.
inline void MakeTileData() {
    ASSERT_TRUE(WriteDiskFile("tile/tilebase.ini", "0 grass 0 160 0\r\n1 water 0 0 200\r\n", 34, true));
    ASSERT_TRUE(WriteDiskFile("tile/tilelink.ini", "0 0 1\r\n", 7, true));
    const char sets[] = "[file00]\r\n(set00)\r\nname=a\r\nlink=0,-1\r\n";
    ASSERT_TRUE(WriteDiskFile("tile/tileset.ini", sets, sizeof sets - 1, true));
    ASSERT_EQ(MakeDefaultTileImageFile("tile/tileimg.dat"), 0);
    ASSERT_EQ(RebuildTerrainShapeFile("tile/terrashp.dat"), 0);
}

// Runs the test inside a fresh folder so "map\name.gsm" resolves there.
class MapTest : public yxtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        old_ = std::filesystem::current_path();
        std::filesystem::create_directories(game_.path() / "map");
        std::filesystem::current_path(game_.path());
        MakeTileSet();
        MakeTileData();
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        LoggedTest::TearDown();
    }
    void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(WriteBytes((game_.path() / "map" / name).string(), bytes));
    }
    yxtest::TempDir game_;
    std::filesystem::path old_;
};

inline ImagePtr SolidPicture(int w, int h, uint16_t pixel, int format = kImage1555) {
    ImagePtr p = MakeImage(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (format == kImage8888)
                Pixel32(p.get(), x, y) = 0xFF000000u | pixel;
            else
                Pixel16(p.get(), x, y) = pixel;
        }
    return p;
}

inline MapMask OpenMask(int columns, int rows, int cell = 10) {
    MapMask m;
    m.columns = columns;
    m.rows = rows;
    m.cellWidth = m.cellHeight = cell;
    m.pixelWidth = columns * cell;
    m.pixelHeight = rows * cell;
    m.cells.assign(size_t(columns) * rows, 0);
    return m;
}

}  // namespace maptest
