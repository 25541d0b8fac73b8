/*
 * Checks the global tile image table and its file format, along with the diamond layout that maps
 * a block's packed pixels to a 128 by 64 picture. The tests fill g_TileImages through AddTileImage
 * or by writing its slots, save it, patch header words in the bytes and load them again. Messages
 * are looked for in two places, the test log and the error.txt trace in the game folder. The table
 * is shared state, so the fixture sets it up and shuts it down around each test.
 */
#include <gtest/gtest.h>

#include "core/byte_reader.h"
#include "core/error_log.h"
#include "gfx/tile_image.h"
#include "tests/gfx/avatar_fixture.h"
#include "tests/support/logged_test.h"

namespace {

class TileImageTest : public yxtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        TileImagesInit();
        // The trace goes into this test's own game folder, which is where Trace() looks for it.
        ErrorLogEnable(true, game_.dir().str().c_str());
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the trace stops first, then the table goes, then
        // the base fixture.
        ErrorLogEnable(false);
        TileImagesShutdown();
        LoggedTest::TearDown();
    }
    std::string Trace() { return yxtest::ReadFile(game_.dir() / "error.txt"); }
    static TileBlock Block(uint32_t value) {
        TileBlock b = AllocTileBlock();
        FillTileBlock(b.get(), value);
        return b;
    }
    // A table of n distinct images saved as a file.
    void SaveImages(const char* path, int n) {
        FreeTileImages();
        // The fill values must differ, because AddTileImage returns the slot of an equal image
        // instead of adding it, and the result would then not be i.
        for (int i = 0; i < n; ++i) ASSERT_EQ(AddTileImage(Block(0xFF000000u + i).get()), i);
        ASSERT_EQ(SaveTileImageFile(path), 0);
    }
    gfxtest::InGameDir game_;
};

TEST_F(TileImageTest, DiamondLayout) {
    const DiamondPoint* p = TileDiamondPoints();
    EXPECT_EQ(p[0].column, 64);
    EXPECT_EQ(p[0].row, 0);
    EXPECT_EQ(p[1].column, 65);
    EXPECT_EQ(p[2].column, 62);
    EXPECT_EQ(p[2].row, 1);
    EXPECT_EQ(p[kTilePixels - 1].column, 65);
    EXPECT_EQ(p[kTilePixels - 1].row, 63);
    const DiamondSpan& s31 = TileDiamondSpans()[31];
    EXPECT_EQ(s31.first, 2);
    // The length is in bytes: row 31 has 2 + 4 * 31 = 126 pixels of 4 bytes, which is 504. The
    // index is in pixels: rows 0 to 30 hold 1922 before it.
    EXPECT_EQ(s31.length, 504);
    EXPECT_EQ(s31.index, 1922);
    int inside = 0;
    for (int r = 0; r < kTileImageHeight; ++r) {
        int row = 0;
        for (int c = 0; c < kTileImageWidth; ++c) row += TileDiamondMask()[r][c];
        // Rows grow by four pixels up to row 31 and shrink again from row 32, so rows 31 and 32
        // both have 126. The two halves of 2048 make 4096 pixels.
        EXPECT_EQ(row, 2 + 4 * (r < 32 ? r : 63 - r)) << r;
        inside += row;
    }
    EXPECT_EQ(inside, kTilePixels);
}

TEST_F(TileImageTest, SaveLoadAndAppend) {
    SaveImages("tile/tileimg.dat", 6);
    FreeTileImages();
    ASSERT_EQ(LoadTileImageFile("tile\\tileimg.dat"), 0);
    EXPECT_EQ(g_TileImages.count, 6);
    EXPECT_EQ(g_TileImages.slots[5].pixels[100], 0xFF000005u);
    EXPECT_NE(Trace().find("Load tile image data (6 tile images) ok."), std::string::npos);
    // An equal image is found, not added.
    EXPECT_EQ(AddTileImage(Block(0xFF000005u).get()), 5);
    EXPECT_EQ(g_TileImages.count, 6);
    // Appending follows the same rule as adding: an image equal to one in the file returns that
    // one's index, 3, and the file does not grow. The later count of 7 confirms it.
    EXPECT_EQ(AppendTileImageToFile("tile/tileimg.dat", Block(0xFF000003u).get()), 3);
    EXPECT_EQ(AppendTileImageToFile("tile/tileimg.dat", Block(0xFFABCDEFu).get()), 6);
    ASSERT_EQ(LoadTileImageFile("tile/tileimg.dat"), 0);
    EXPECT_EQ(g_TileImages.count, 7);
    EXPECT_EQ(g_TileImages.slots[6].pixels[0], 0xFFABCDEFu);
    EXPECT_EQ(AppendTileImageToFile("tile/none.dat", Block(1).get()), -1);
    ASSERT_EQ(MakeDefaultTileImageFile("tile/default.dat"), 0);
    ASSERT_EQ(LoadTileImageFile("tile/default.dat"), 0);
    EXPECT_EQ(g_TileImages.count, 8);
    EXPECT_EQ(g_TileImages.slots[2].pixels[7], 0xFFFF0000u);
}

TEST_F(TileImageTest, RefusedHeadersKeepTheTable) {
    SaveImages("good.dat", 3);
    std::string good = yxtest::ReadFile(game_.dir() / "good.dat");
    struct Case {
        size_t at;
        uint32_t value;
        const char* message;
    };
    const Case cases[] = {
        {0, 0x11111111, "tile image file copyright error"},
        {4, 0x22222222, "tile image file format error"},
        {8, 0x10001, "tile image file version invalid"},
        {16, 64, "tile image size mismatched"},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        bytes::StoreLe32(bad.data() + c.at, c.value);
        // The size takes two words, at 16 and 20. Both are set here, so the file claims 64 by 128.
        if (c.at == 16) bytes::StoreLe32(bad.data() + 20, 128);
        yxtest::WriteFile(game_.dir() / "bad.dat", bad);
        EXPECT_EQ(LoadTileImageFile("bad.dat"), -2) << c.message;
        // The header is judged before the old table is given up, so the three images saved above
        // are still loaded.
        EXPECT_EQ(g_TileImages.count, 3);
        EXPECT_NE(Trace().find(c.message), std::string::npos) << c.message;
        EXPECT_NE(Log().find(c.message), std::string::npos) << c.message;
    }
    EXPECT_EQ(LoadTileImageFile("missing.dat"), -2);
    EXPECT_NE(Trace().find("file missing.dat open error"), std::string::npos);
    // Fewer images than promised: the complete ones load.
    std::string shortFile = good.substr(0, good.size() - 100);
    // Cutting 100 bytes leaves two whole images and part of the third. The count word at 28
    // promises nine, but what loads is decided by the data present.
    bytes::StoreLe32(shortFile.data() + 28, 9);
    yxtest::WriteFile(game_.dir() / "short.dat", shortFile);
    EXPECT_EQ(LoadTileImageFile("short.dat"), 0);
    EXPECT_EQ(g_TileImages.count, 2);
    // An empty file list loads as an empty table.
    std::string none = good.substr(0, kTileImageHeaderSize);
    bytes::StoreLe32(none.data() + 28, 0);
    yxtest::WriteFile(game_.dir() / "none.dat", none);
    EXPECT_EQ(LoadTileImageFile("none.dat"), 0);
    // Unlike a refused header, a count of zero is a success and replaces the images loaded before.
    EXPECT_EQ(g_TileImages.count, 0);
    EXPECT_NE(Trace().find("Load tile image data (0 tile images) ok."), std::string::npos);
}

TEST_F(TileImageTest, TheTableHoldsAtMost10240Images) {
    for (int i = 0; i < kTileImageSlots; ++i) {
        // Writing the slots directly bypasses AddTileImage, so count has to be set by hand
        // afterwards.
        g_TileImages.slots[i].pixels = Block(uint32_t(i));
    }
    g_TileImages.count = kTileImageSlots;
    const uint32_t last = g_TileImages.slots[kTileImageSlots - 1].pixels[0];
    // The slots hold the values 0 to 10239, so 0xFEED0000 matches none of them and would need a
    // new slot.
    EXPECT_EQ(AddTileImage(Block(0xFEEDu << 16).get()), -1);
    EXPECT_EQ(g_TileImages.count, kTileImageSlots);
    EXPECT_EQ(g_TileImages.slots[kTileImageSlots - 1].pixels[0], last);  // nothing overwritten
    EXPECT_NE(Trace().find("tile image data full"), std::string::npos);
    // A full table still finds equal images, since the search comes before the check for room.
    EXPECT_EQ(AddTileImage(Block(77).get()), 77);
    // A file promising more images than the table holds reads the first 10,240.
    SaveImages("head.dat", 1);
    // SaveImages has freed the full table and supplies a valid header, whose count is then raised
    // to 10245. The data really holds that many blocks, so it is the slot limit that ends the
    // reading and not the end of the file.
    std::vector<uint8_t> file(size_t(kTileImageHeaderSize) + size_t(kTileImageSlots + 5) * kTileBlockBytes, 0x01);
    const std::string head = yxtest::ReadFile(game_.dir() / "head.dat");
    std::memcpy(file.data(), head.data(), kTileImageHeaderSize);
    bytes::StoreLe32(file.data() + 28, kTileImageSlots + 5);
    EXPECT_EQ(LoadTileImageBytes(file, "full.dat"), 0);
    EXPECT_EQ(g_TileImages.count, kTileImageSlots);
    EXPECT_NE(Log().find("only the first 10240 are read"), std::string::npos);
}

TEST_F(TileImageTest, SlotsThatBecameSurfacesNeverMatchAndAreNotSaved) {
    ASSERT_EQ(AddTileImage(Block(5).get()), 0);
    ASSERT_EQ(AddTileImage(Block(6).get()), 1);
    g_TileImages.slots[0].pixels.reset();  // the map engine made its surface
    g_TileImages.slots[0].surface = 9;
    EXPECT_EQ(AddTileImage(Block(6).get()), 1);
    // Slot 0 held this value but has no pixels left to compare, so the image is added again as
    // slot 2.
    EXPECT_EQ(AddTileImage(Block(5).get()), 2);
    // One slot without pixels makes the whole save fail, and no partial file may be left behind.
    EXPECT_EQ(SaveTileImageFile("s.dat"), -2);
    EXPECT_FALSE(std::filesystem::exists(game_.dir() / "s.dat"));
}

TEST_F(TileImageTest, PixelHelpers) {
    uint8_t r, g, b;
    UnpackRgb555(0x7FFF, &r, &g, &b);
    // Each 5-bit channel moves to the top of its byte with the low bits zero: 31 * 8 = 0xF8.
    EXPECT_EQ(r, 0xF8);
    EXPECT_EQ(g, 0xF8);
    EXPECT_EQ(b, 0xF8);
    // Red 31 gives 0x7C00 and blue 1 gives 0x0001. The top bit stays clear.
    EXPECT_EQ(PackRgb555(0xF8, 0x00, 0x08), 0x7C01);
    TileBlock a = Block(3), c = Block(3);
    // The result is 1 for equal and 0 for different, the opposite sense of memcmp.
    EXPECT_EQ(CompareTileBlocks(a.get(), c.get()), 1);
    c[0] = 4;
    EXPECT_EQ(CompareTileBlocks(a.get(), c.get()), 0);
    TileBlock px = Block(0xFFFF0000u);
    px[0] = 0;  // transparent top pixel
    ImagePtr bitmap = MakeImage(128, 64, kImage1555);
    TileBlockToBitmap(px.get(), bitmap.get());
    EXPECT_EQ(Pixel16(bitmap.get(), 64, 0), 0);
    // Opaque red becomes the alpha bit 0x8000 plus red 0x7C00. A zero pixel and the corners
    // outside the diamond stay 0.
    EXPECT_EQ(Pixel16(bitmap.get(), 65, 0), 0xFC00);
    EXPECT_EQ(Pixel16(bitmap.get(), 0, 0), 0);
    EXPECT_EQ(Pixel16(bitmap.get(), 64, 32), 0xFC00);
}

}  // namespace
