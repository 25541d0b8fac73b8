/*
 * Loads font lists into CFontManager and checks the resulting cell grids, glyph reuse, advances
 * and text conversion, then the separate switch for the old pixel fonts. A list is a Lua script:
 * the fixture writes it to a temporary file, Init runs it and lays out each font's cells on a grid
 * of the given pixel size, and the getters are asked afterwards. Log lines go to a list shared by
 * the tests. The lists name a system font file, which must be installed for the tests that expect
 * glyphs.
 */
#include "display/fonts/font_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/fonts/display_log.h"
#include "tests/support/test_support.h"

namespace {

// Built on first use, so Capture can be called at any moment without relying on the order in which
// globals are set up.
std::vector<std::string>& Logged() {
    static std::vector<std::string> lines;
    return lines;
}
void Capture(const char* text) { Logged().push_back(text); }

// Redirects the display log for the length of one test. The previous sink is kept in old_ and put
// back in TearDown, so later tests do not write into this list.
class FontManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        displaylog::Reset();
        Logged().clear();
        old_ = displaylog::SetSink(Capture);
    }
    void TearDown() override { displaylog::SetSink(old_); }
    // Every call uses the same file name, so a list has to be loaded before the next one is
    // written.
    std::string Write(const std::string& text) {
        auto path = dir_ / "fontlist.cfg";
        yxtest::WriteFile(path, text);
        return path.string();
    }
    // Makes one list entry with a real font file; the caller supplies the sizes and styles as
    // further Lua fields.
    static std::string Font(const std::string& fields) {
        return "{ font_path = \"/usr/share/fonts/truetype/wqy/\", font_name = \"wqy-microhei.ttc\", " + fields + " }";
    }
    yxtest::TempDir dir_;
    displaylog::Sink old_ = nullptr;
};

// The 5 between the two tables takes no index, so the 16-pixel font is number 1 and not 2.
TEST_F(FontManagerTest, NonTableElementsAreSkippedAndIndexesCloseUp) {
    CFontManager m;
    ASSERT_TRUE(m.Init(Write("fontlist = { " + Font("font_size_w = 12") + ", 5, " + Font("font_size_w = 16") + " }").c_str(), 512, 512));
    ASSERT_EQ(m.GetFontCount(), 2);
    int w, h;
    m.GetCellSize(1, &w, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
}

TEST_F(FontManagerTest, CellSizesAndCounts) {
    // The cell count is whole columns times whole rows of a 512 x 512 grid. A 12 x 20 font with an
    // edge gets 2 pixels more each way, 14 x 22, so 512 / 14 = 36 columns and 512 / 22 = 23 rows.
    // A border of 1 widens the cell as well, 40 to 48, and with an edge 100 becomes 100 + 8 + 2 =
    // 110. Border value 2 adds nothing, and a negative width counts as 100.
    struct Case {
        const char* fields;
        int cellW, cellH, cells;
    } cases[] = {
        {"font_size_w = 12", 12, 12, 42 * 42},
        {"font_size_w = -5", 100, 100, 25},
        {"font_size_w = 100, is_bord = 1, is_edge = 1", 110, 110, 16},
        {"font_size_w = 12, font_size_h = 20, is_edge = 1", 14, 22, 36 * 23},
        {"font_size_w = 12, is_bord = 2", 12, 12, 42 * 42},
        {"font_size_w = 40, is_bord = 1", 48, 48, 100},
    };
    for (const Case& c : cases) {
        CFontManager m;
        ASSERT_TRUE(m.Init(Write("fontlist = { " + Font(c.fields) + " }").c_str(), 512, 512)) << c.fields;
        int w, h;
        m.GetCellSize(0, &w, &h);
        EXPECT_EQ(w, c.cellW) << c.fields;
        EXPECT_EQ(h, c.cellH) << c.fields;
        EXPECT_EQ(m.GetCellCount(0), c.cells) << c.fields;
    }
}

TEST_F(FontManagerTest, ListsThatFail) {
    // The first list has a good font and fails only for the old-font flag. The endless loop and
    // the memory hog must come back as failures too, so Init has to limit both the running time
    // and the memory of a script.
    const std::string cases[] = {
        "read_oldpixelfont = 1 fontlist = { " + Font("font_size_w = 12") + " }",
        "fontlist = { " + Font("font_size_h = 12") + " }",                      // no width
        "fontlist = { { font_path = \"/nowhere/\", font_name = \"x.ttf\", font_size_w = 12 } }",
        "fontlist = 5",
        "fontlist = {",                                                          // syntax error
        "while true do end",                                                     // runaway script
        "\033Lua",                                                               // precompiled chunk
        "x = {} for i = 1, 1e9 do x[i] = i end",                                 // memory hog
    };
    for (const auto& text : cases) {
        CFontManager m;
        EXPECT_FALSE(m.Init(Write(text).c_str(), 512, 512)) << text;
        // A failed Init leaves the manager empty, not half filled.
        EXPECT_FALSE(m.IsLoaded());
        EXPECT_EQ(m.GetFontCount(), 0);
    }
    CFontManager missing;
    EXPECT_FALSE(missing.Init((dir_ / "none.cfg").string().c_str(), 512, 512));
    EXPECT_FALSE(missing.Init(nullptr, 512, 512));
    EXPECT_FALSE(Logged().empty());
}

TEST_F(FontManagerTest, MissingListGivesNoFontsAndSmallGridFails) {
    CFontManager m;
    // Leaving the list out is allowed and gives zero fonts, whereas a list that is not a table
    // fails.
    EXPECT_TRUE(m.Init(Write("read_oldpixelfont = 0").c_str(), 512, 512));
    EXPECT_EQ(m.GetFontCount(), 0);
    // Indexes are clamped to the fonts there are; with none, the answer is null.
    EXPECT_EQ(m.GetGlyph(0, 'A'), nullptr);
    CFontManager small;
    // Even an empty list does not excuse a grid only 12 pixels wide.
    EXPECT_FALSE(small.Init(Write("fontlist = {}").c_str(), 12, 512));
}

TEST_F(FontManagerTest, GridsTheCacheCannotHoldAreRefused) {
    CFontManager m;
    // 1-pixel cells: 512 columns do not fit the byte-sized column numbers.
    EXPECT_FALSE(m.Init(Write("fontlist = { " + Font("font_size_w = 1") + " }").c_str(), 512, 512));
    // 150 / 100 leaves one column and one row: a single cell is refused, while the two cells of
    // the next test are enough.
    CFontManager tooFew;
    EXPECT_FALSE(tooFew.Init(Write("fontlist = { " + Font("font_size_w = 100") + " }").c_str(), 150, 150));
}

TEST_F(FontManagerTest, LeastRecentlyUsedCellsAreReused) {
    CFontManager m;
    // A 220 x 110 grid of 110-pixel cells holds two glyphs.
    ASSERT_TRUE(m.Init(Write("fontlist = { " + Font("font_size_w = 100, is_bord = 1, is_edge = 1") + " }").c_str(), 220, 110));
    ASSERT_EQ(m.GetCellCount(0), 2);
    const FontGlyph* g = m.GetGlyph(0, 'A');
    ASSERT_NE(g, nullptr);
    // Set when the glyph has just been drawn into its cell and the caller must copy it to the
    // texture; a repeat from the cache clears it.
    EXPECT_EQ(g->needsUpload, 1);
    int cellA = g->cellIndex;
    g = m.GetGlyph(0, 'A');
    EXPECT_EQ(g->needsUpload, 0);
    EXPECT_EQ(g->cellIndex, cellA);
    ASSERT_NE(m.GetGlyph(0, 'B'), nullptr);
    ASSERT_NE(m.GetGlyph(0, 'C'), nullptr);  // takes A's cell
    g = m.GetGlyph(0, 'A');
    ASSERT_NE(g, nullptr);
    // A lost its cell to C, so it is drawn anew and needs another upload.
    EXPECT_EQ(g->needsUpload, 1);
}

TEST_F(FontManagerTest, AdvanceOfSingleByteCodesIsHalfTheCell) {
    CFontManager m;
    ASSERT_TRUE(m.Init(Write("fontlist = { " + Font("font_size_w = 12") + ", " + Font("font_size_w = 12, is_edge = 1") + " }").c_str(), 512, 512));
    EXPECT_EQ(m.GetGlyph(0, 'W')->advance, 6);
    EXPECT_EQ(m.GetGlyph(1, 'W')->advance, 6);  // (14 - 2) / 2
    // Glyph codes are UCS-2; this is the character that GBK writes as B0 A1.
    const FontGlyph* g = m.GetGlyph(0, 0x554A);
    ASSERT_NE(g, nullptr);
    EXPECT_GT(g->advance, 6);
    // Two bytes per pixel: 12 x 2 = 24.
    EXPECT_EQ(g->pitch, 24);
    // A CJK glyph leaves visible pixels in its cell.
    int visible = 0;
    // The top four bits of a pixel are its alpha; 144 is the whole 12 x 12 cell.
    for (int i = 0; i < 144; ++i) visible += (g->pixels[i] >> 12) != 0;
    EXPECT_GT(visible, 10);
}

TEST_F(FontManagerTest, EdgesAndOddCodes) {
    CFontManager m;
    ASSERT_TRUE(m.Init(Write("fontlist = { " + Font("font_size_w = 12") + ", " + Font("font_size_w = 12, render_type = 3") + " }").c_str(), 512, 512));
    // 0xFFFF has no place in the code map: no glyph, nothing touched.
    EXPECT_EQ(m.GetGlyph(0, 0xFFFF), nullptr);
    EXPECT_EQ(m.GetGlyph(0, 0x1FFFF), nullptr);
    // Font indexes are clamped.
    EXPECT_NE(m.GetGlyph(-3, 'A'), nullptr);
    // Clamped to the last font, number 1, which has render_type 3.
    const FontGlyph* lcd = m.GetGlyph(99, 'A');
    ASSERT_NE(lcd, nullptr);
    for (int i = 0; i < 144; ++i) EXPECT_EQ(lcd->pixels[i], 0) << "LCD glyphs stay transparent";
    // The size and count queries do not clamp: an index outside the list answers 0.
    EXPECT_EQ(m.GetCellCount(5), 0);
    // Starting at 7 shows that the call itself writes the zeros.
    int w = 7, h = 7;
    m.GetCellSize(-1, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST_F(FontManagerTest, ToUcs2) {
    CFontManager m;
    const char16_t* units = nullptr;
    EXPECT_EQ(m.ToUcs2("", &units), 0);
    // Even empty text yields a readable, zero-terminated buffer.
    EXPECT_EQ(units[0], 0);
    // Four bytes become three units, because B0 A1 is one character.
    EXPECT_EQ(m.ToUcs2("a\xB0\xA1z", &units), 3);
    EXPECT_EQ(units[0], u'a');
    EXPECT_EQ(units[1], 0x554A);
    EXPECT_EQ(units[2], u'z');
    // A cut-off double-byte character becomes '?'.
    EXPECT_EQ(m.ToUcs2("x\xB0", &units), 2);
    EXPECT_EQ(units[1], u'?');
}

TEST_F(FontManagerTest, OldPixelFontMode) {
    // Only a device table with a fonttype of 1 turns the mode on, and 1.9 still counts. An absent
    // field, a device that is no table, a syntax error and a missing file all read as off.
    struct Case {
        const char* text;
        bool old;
    } cases[] = {
        {"device = { driver = 0, fonttype = 1 }", true},
        {"device = { fonttype = 0 }", false},
        {"device = { fonttype = 1.9 }", true},
        {"device = { }", false},
        {"device = 1", false},
        {"device = {", false},
    };
    for (const Case& c : cases) {
        auto path = dir_ / "devconfig.txt";
        yxtest::WriteFile(path, c.text);
        EXPECT_EQ(IsOldPixelFontMode(path.string().c_str()), c.old) << c.text;
    }
    EXPECT_FALSE(IsOldPixelFontMode((dir_ / "missing.txt").string().c_str()));
}

}  // namespace
