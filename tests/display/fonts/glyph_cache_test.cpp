/*
 * Checks the path from font sheet to finished glyph: CellOf finds a code's place on a sheet,
 * CPixelFont reads that cell from the bitmap file, and CGlyphCache turns cells into glyph images
 * with colour and alpha. Most tests draw their own small-content sheets with WriteSheet, so the
 * expected pixels are known exactly. The last test reads the real sheets instead and needs the
 * content build to have run first.
 */
#include "display/fonts/glyph_cache.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "display/fonts/display_log.h"
#include "tests/display/display_test_paths.h"
#include "tests/support/test_support.h"
#include "tools/fontsheet/sheet_writer.h"

namespace {

// Writes a sheet with a recognisable pattern in the cell of code.
void WriteSheet(const std::filesystem::path& path, int size, int bits, unsigned code, int value) {
    fontsheet::Sheet sheet(size, bits);
    fontsheet::Cell cell;
    // A failed ASSERT returns from this helper only; the calling test carries on and then fails
    // when it loads the sheet.
    ASSERT_TRUE(fontsheet::CellOf(code, &cell));
    // A diagonal and the whole top row of the cell.
    for (int i = 0; i < size; ++i) {
        // Cells are packed without gaps, so pixel i of a cell lies at column * size + i.
        sheet.Set(cell.column * size + i, cell.row * size + i, value);
        sheet.Set(cell.column * size + i, cell.row * size, value);
    }
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(sheet.Write(path.string()));
}

TEST(PixelFontTest, CellPositionsFollowTheSheetLayout) {
    fontsheet::Cell cell;
    ASSERT_TRUE(fontsheet::CellOf(0x41, &cell));
    EXPECT_EQ(cell.column, 65);
    EXPECT_EQ(cell.row, 0);
    ASSERT_TRUE(fontsheet::CellOf(0xB0A1, &cell));
    // The second byte less 0x40 gives the column here: 0xA1 - 0x40 = 161 - 64 = 97.
    EXPECT_EQ(cell.column, 97);
    EXPECT_EQ(cell.row, 50);
    // 0x20 is below 0x40, the lowest second byte GBK uses.
    EXPECT_FALSE(fontsheet::CellOf(0x8120, &cell));
}

TEST(PixelFontTest, ReadCellOfPlainAndSmoothSheets) {
    yxtest::TempDir dir;
    // Values match the depth: a 1-bit sheet can hold only 0 and 1, a 4-bit one up to 15.
    for (auto [size, bits, code, value] : {std::tuple{12, 1, 0x41u, 1}, std::tuple{16, 1, 0xB0A1u, 1},
                                          std::tuple{24, 4, 0xB0A1u, 9}, std::tuple{12, 4, 0xFEFEu, 15}}) {
        auto path = dir / ("s" + std::to_string(size) + "_" + std::to_string(bits) + ".bmp");
        WriteSheet(path, size, bits, code, value);
        CPixelFont font;
        ASSERT_EQ(font.Load(path.string(), size, kGbkRange, nullptr), 0);
        EXPECT_EQ(font.IsOneBit(), bits == 1);
        // One byte per pixel, row by row, holding the sheet's own value without scaling.
        const uint8_t* cell = font.ReadCell(code);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                ASSERT_EQ(cell[y * size + x], (x == y || y == 0) ? value : 0) << size << " " << x << "," << y;
        // The memo answers the second time.
        const uint8_t* again = font.ReadCell(code);
        EXPECT_EQ(again[0], value);
        // A neighbouring cell is empty.
        const uint8_t* other = font.ReadCell(code - 1);
        for (int i = 0; i < size * size; ++i) ASSERT_EQ(other[i], 0);
    }
}

TEST(PixelFontTest, CodesOutsideTheSheetReadEmpty) {
    yxtest::TempDir dir;
    WriteSheet(dir / "a.bmp", 12, 1, 0x41, 1);
    CPixelFont font;
    ASSERT_EQ(font.Load((dir / "a.bmp").string(), 12, kGbkRange, nullptr), 0);
    // Second byte too low, second byte too high, first byte too low, and both too high. The low
    // byte of 0x4041 is the one inked code, 0x41, so mistaking it for a single byte would show
    // pixels.
    for (unsigned code : {0x8120u, 0x81FFu, 0x4041u, 0xFFFFu}) {
        const uint8_t* cell = font.ReadCell(code);
        for (int i = 0; i < 144; ++i) ASSERT_EQ(cell[i], 0) << std::hex << code;
    }
}

TEST(PixelFontTest, HostileHeadersAreRefusedOrReadSafely) {
    // 62 bytes are the 14-byte file header, the 40-byte picture header and two 4-byte palette
    // entries, with no pixels after them.
    std::vector<uint8_t> bmp(62, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    // BMP header numbers are stored lowest byte first. Those written below are the pixel offset at
    // 10, the width at 18 and the height at 22; the depth at 28 is set directly.
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(10, 62);
    put(18, 3000);  // claims a big picture with no pixel bytes behind it
    put(22, 2000);
    bmp[28] = 1;
    CPixelFont font;
    // The claimed size alone does not stop the load; pixels beyond the end of the data have to
    // read as 0.
    ASSERT_EQ(font.LoadMemory(bmp, 12, kGbkRange), 0);
    const uint8_t* cell = font.ReadCell(0xB0A1);
    for (int i = 0; i < 144; ++i) ASSERT_EQ(cell[i], 0);
    put(18, 0);
    EXPECT_NE(font.LoadMemory(bmp, 12, kGbkRange), 0);
    // The width is nonzero again, so the next refusal cannot be put down to it.
    put(18, 10);
    put(10, 1u << 30);
    EXPECT_NE(font.LoadMemory(bmp, 12, kGbkRange), 0);
    // Ten bytes are fewer than the file header itself.
    EXPECT_NE(font.LoadMemory(std::vector<uint8_t>(10, 0), 12, kGbkRange), 0);
}

TEST(GlyphCacheTest, KindChoice) {
    // The last column differs only for an unknown style at size 12: a bitmap falls back to the
    // plain kind, a surface gets -1. Size 16 has no outline kind and uses plain for style 2, and
    // size 20 shares the 24 kind.
    struct Case {
        int size, style;
        int bitmap, surface;
    } cases[] = {
        {12, 1, kGlyph12Smooth, kGlyph12Smooth}, {12, 2, kGlyph12Outline, kGlyph12Outline},
        {12, 0, kGlyph12Plain, kGlyph12Plain},   {12, 3, kGlyph12Plain, -1},
        {16, 1, kGlyph16Smooth, kGlyph16Smooth}, {16, 2, kGlyph16Plain, kGlyph16Plain},
        {20, 0, kGlyph24, kGlyph24},             {24, 1, kGlyph24, kGlyph24},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GlyphKindFor(c.size, c.style, false), c.bitmap) << c.size << "/" << c.style;
        EXPECT_EQ(GlyphKindFor(c.size, c.style, true), c.surface) << c.size << "/" << c.style;
    }
}

TEST(GlyphCacheTest, BuildersFromSheets) {
    yxtest::TempDir dir;
    // Only these two sheets exist, so the smooth and 16-pixel glyphs below have to use their
    // fallbacks.
    WriteSheet(dir / "resbin/GBK12.bmp", 12, 1, 0xB0A1, 1);
    WriteSheet(dir / "resbin/GBK24.bmp", 24, 4, 0xB0A1, 15);
    CGlyphCache cache(dir.str());
    const GlyphBitmap* plain = cache.GetGlyphImage(0xB0A1, 12, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->width, 12);
    EXPECT_EQ(plain->pitch, 24);
    EXPECT_EQ(plain->AlphaAt(3, 3), 32);
    EXPECT_EQ(plain->AlphaAt(3, 4), 0);
    // A clear pixel is still white; alpha alone hides it.
    EXPECT_EQ(plain->ColourAt(3, 4), 0xFFFF);
    // The same pointer comes back, so the image was not made a second time.
    EXPECT_EQ(cache.GetGlyphImage(0xB0A1, 12, 0), plain) << "built once";

    // No GBK12Y.bmp: the smooth kind reads the 1-bit cells, alpha 0 or 2.
    const GlyphBitmap* smooth = cache.GetGlyphImage(0xB0A1, 12, 1);
    // The cell value is doubled: 1 gives 2 here, and 15 gives 30 in the 24-pixel glyph.
    EXPECT_EQ(smooth->AlphaAt(5, 5), 2);
    EXPECT_EQ(smooth->AlphaAt(5, 6), 0);

    const GlyphBitmap* big = cache.GetGlyphImage(0xB0A1, 20, 0);
    EXPECT_EQ(big->width, 24);
    EXPECT_EQ(big->AlphaAt(10, 10), 30);

    // No GBK16.bmp: the 16 plain kind falls back to the 12-pixel cells.
    const GlyphBitmap* sixteen = cache.GetGlyphImage(0xB0A1, 16, 2);
    EXPECT_EQ(sixteen->width, 16);
    // The 12-pixel cell sits at the top left of the 16-pixel image, so the diagonal ends at (11,
    // 11) and the rest stays clear.
    EXPECT_EQ(sixteen->AlphaAt(11, 11), 32);
    EXPECT_EQ(sixteen->AlphaAt(13, 13), 0);

    const GlyphBitmap* outline = cache.GetGlyphImage(0xB0A1, 12, 2);
    // One pixel more on each side than the 12-pixel cell.
    EXPECT_EQ(outline->width, 14);
    EXPECT_EQ(outline->ColourAt(0, 0), 0);
    // Pixel (0, 0) of the cell spreads over rows and columns 0..2.
    EXPECT_EQ(outline->AlphaAt(2, 2), 32);
    EXPECT_EQ(outline->AlphaAt(13, 13), 32);  // from cell pixel (11, 11)
    // Column 0 is reached only from column 0 of the cell, here by rows 3 to 5, and none of those
    // pixels is set.
    EXPECT_EQ(outline->AlphaAt(0, 5), 0);
}

TEST(GlyphCacheTest, MissingSheetsGiveEmptyGlyphsAndALoggedError) {
    // Static, so the sink below can use it without capturing anything; it therefore has to be
    // cleared by hand.
    static std::vector<std::string> logged;
    logged.clear();
    displaylog::Reset();
    auto old = displaylog::SetSink([](const char* t) { logged.push_back(t); });
    yxtest::TempDir dir;
    CGlyphCache cache(dir.str());
    for (int size : {12, 16, 24})
        for (int style : {0, 1, 2}) {
            const GlyphBitmap* g = cache.GetGlyphImage(0xB0A1, size, style);
            // A missing sheet still gives a glyph of the right kind, just fully transparent, so
            // callers get an image to draw.
            ASSERT_NE(g, nullptr);
            for (int y = 0; y < g->height; ++y)
                for (int x = 0; x < g->width; ++x) ASSERT_EQ(g->AlphaAt(x, y), 0);
        }
    displaylog::SetSink(old);
    bool mentions = false;
    for (auto& l : logged) mentions |= l.find("GBK12.bmp") != std::string::npos;
    EXPECT_TRUE(mentions);
}

TEST(GlyphCacheTest, SheetsMadeByTheContentBuild) {
    auto game = displaytest::GameDir();
    ASSERT_TRUE(std::filesystem::exists(game / "resbin/GBK12.bmp")) << "the content build makes the font sheets";
    CGlyphCache cache(game.string());
    // All six sheets must load; otherwise a fallback could hide a missing one in the pixel counts
    // below.
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(cache.Fonts().Loaded(i)) << i;
    EXPECT_TRUE(cache.Fonts().Font(1).IsOneBit());
    EXPECT_FALSE(cache.Fonts().Font(5).IsOneBit());
    // The letter A and a common character both leave pixels in every kind.
    for (unsigned code : {0x41u, 0xB0A1u})
        for (int kind = 0; kind < kGlyphKinds; ++kind) {
            const GlyphBitmap* g = cache.GetKindImage(code, kind);
            int set = 0;
            for (int y = 0; y < g->height; ++y)
                for (int x = 0; x < g->width; ++x) set += g->AlphaAt(x, y) != 0;
            // A low bar on purpose: it tells an empty glyph from a drawn one without fixing the
            // shape of the font.
            EXPECT_GT(set, 4) << std::hex << code << " kind " << kind;
        }
}

}  // namespace
