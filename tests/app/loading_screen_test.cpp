/*
 * Tests the bitmap decoder, the masked blend and the loading screen that is composed from them.
 * Bitmap files are built byte by byte in memory, so each header field and pixel is known, and are
 * then either decoded directly or written to a temporary folder for LoadingScreen to read. Compose
 * fills a caller's frame and counts its paints, and the bar's width depends on that count, so the
 * order and number of Compose calls matter in the screen tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gfx/bmp_file.h"
#include "app/loading_screen.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string Le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string Le16(uint16_t v) { return std::string{char(v), char(v >> 8)}; }

// An uncompressed bitmap file. bits 24: colour(x, y) gives 0xRRGGBB;
// bits 32: the same with a fourth byte; bits 8: a grey palette and colour(x, y) gives the index.
std::string MakeBmp(int w, int h, int bits, const std::function<uint32_t(int, int)>& colour, bool topDown = false) {
    // Rows are padded to a multiple of four bytes: 3 pixels of 24 bits take 9 bytes and get 12, 5
    // pixels of 8 bits get 8.
    const int stride = (w * bits / 8 + 3) & ~3;
    const int paletteBytes = bits == 8 ? 1024 : 0;
    // The pixels follow a 14-byte file header, a 40-byte info header and, for 8 bits, a palette of
    // 256 four-byte entries.
    const uint32_t offset = 54 + paletteBytes;
    std::string f = "BM" + Le32(offset + stride * h) + Le32(0) + Le32(offset);
    // A negative height is how the format marks rows stored from the top down.
    f += Le32(40) + Le32(uint32_t(w)) + Le32(uint32_t(topDown ? -h : h)) + Le16(1) + Le16(uint16_t(bits)) + Le32(0) +
         Le32(uint32_t(stride * h)) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0);
    if (bits == 8)
        for (int i = 0; i < 256; ++i) f += Le32(uint32_t(i) * 0x010101u);
    for (int row = 0; row < h; ++row) {
        // The colour function always counts y from the top, so both row orders describe the same
        // picture.
        const int y = topDown ? row : h - 1 - row;
        std::string line;
        for (int x = 0; x < w; ++x) {
            const uint32_t c = colour(x, y);
            if (bits == 8) line += char(c);
            else line += std::string{char(c), char(c >> 8), char(c >> 16)};
            if (bits == 32) line += '\0';
        }
        line.resize(size_t(stride), '\0');
        f += line;
    }
    return f;
}

bool DecodeAny(const std::string& bytes, BmpPicture* pic) {
    return DecodeBmpPicture({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, kAnyBmp, *pic) == 0;
}

auto Solid(uint32_t rgb) { return [rgb](int, int) { return rgb; }; }

TEST(BmpPicture, DecodesBottomUpTopDownAndPalette) {
    const auto pattern = [](int x, int y) { return uint32_t(x * 16 + y); };
    for (bool topDown : {false, true}) {
        BmpPicture pic;
        const std::string bytes = MakeBmp(3, 2, 24, pattern, topDown);
        ASSERT_TRUE(DecodeAny(bytes, &pic));
        EXPECT_EQ(pic.width, 3);
        EXPECT_EQ(pic.height, 2);
        // The pattern gives 2 * 16 + 1 = 33 = 0x21 here, which lands in blue; (0, 1) would give 1,
        // so swapped rows or columns are noticed.
        EXPECT_EQ(pic.At(2, 1), 0xFF000021u);
        EXPECT_EQ(pic.At(0, 0), 0xFF000000u);
    }
    BmpPicture grey;
    const std::string bytes = MakeBmp(5, 1, 8, [](int x, int) { return uint32_t(x * 60); });
    ASSERT_TRUE(DecodeAny(bytes, &grey));
    // Index 4 * 60 = 240 = 0xF0 goes through the grey palette and fills all three channels.
    EXPECT_EQ(grey.At(4, 0), 0xFFF0F0F0u);
}

TEST(BmpPicture, DecodesFourAndOneBitPalettes) {
    // 3 x 2, 4 bits: palette 0 black, 1 white, 2 red; rows bottom-up, 4-byte aligned.
    std::string f = "BM" + Le32(54 + 64 + 8) + Le32(0) + Le32(54 + 64);
    f += Le32(40) + Le32(3) + Le32(2) + Le16(1) + Le16(4) + Le32(0) + Le32(8) + Le32(0) + Le32(0) + Le32(16) + Le32(0);
    f += Le32(0) + Le32(0xFFFFFF) + Le32(0xFF0000);
    // The header announces 16 palette entries, so 13 black ones follow the three in use and bring
    // the palette to 64 bytes.
    f += std::string(13 * 4, '\0');
    // The high half of a byte is the left pixel: 0x12 is index 1 then 2, and the next byte's high
    // half gives the third pixel.
    f += std::string{char(0x12), char(0x00), 0, 0};  // bottom row: white, red, black
    f += std::string{char(0x21), char(0x10), 0, 0};  // top row: red, white, white
    BmpPicture pic;
    ASSERT_TRUE(DecodeAny(f, &pic));
    EXPECT_EQ(pic.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(pic.At(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(pic.At(2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(pic.At(0, 1), 0xFFFFFFFFu);
    EXPECT_EQ(pic.At(1, 1), 0xFFFF0000u);
    EXPECT_EQ(pic.At(2, 1), 0xFF000000u);

    // 10 x 1, 1 bit: 0b10110000 0b01000000.
    std::string g = "BM" + Le32(54 + 8 + 4) + Le32(0) + Le32(54 + 8);
    g += Le32(40) + Le32(10) + Le32(1) + Le16(1) + Le16(1) + Le32(0) + Le32(4) + Le32(0) + Le32(0) + Le32(2) + Le32(0);
    // The highest bit is the leftmost pixel; the first byte covers eight pixels and the top two
    // bits of 0x40, 0 and 1, supply the last two.
    g += Le32(0) + Le32(0x00FF00) + std::string{char(0xB0), char(0x40), 0, 0};
    // The picture still holds the 3 x 2 result, so decoding has to replace its pixels and not add
    // to them.
    ASSERT_TRUE(DecodeAny(g, &pic));
    const uint32_t on = 0xFF00FF00u, off = 0xFF000000u;
    EXPECT_EQ(pic.pixels, (std::vector<uint32_t>{on, off, on, on, off, off, off, off, off, on}));
}

TEST(BmpPicture, GamePicturesKeepTheirNarrowerFormat) {
    // The game's own reader refuses what only the loading screen takes.
    const auto pattern = [](int x, int y) { return uint32_t(x * 16 + y); };
    struct Case {
        int bits;
        bool topDown;
        // The expected result under kGameBmp: 0 for success, -2 for the row order or depth it
        // refuses. The same bytes must decode under kAnyBmp, so the refusal comes from the chosen
        // format and not from damage.
        int game;
    } cases[] = {{24, false, 0}, {8, false, 0}, {24, true, -2}, {32, false, -2}};
    for (const Case& c : cases) {
        const std::string b = MakeBmp(3, 2, c.bits, pattern, c.topDown);
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(b.data()), b.size());
        BmpPicture pic;
        EXPECT_EQ(DecodeBmpPicture(bytes, kGameBmp, pic), c.game) << c.bits << " " << c.topDown;
        EXPECT_EQ(DecodeBmpPicture(bytes, kAnyBmp, pic), 0) << c.bits << " " << c.topDown;
        // Value 33 is a blue of 0x21 in the true-colour files but a palette index in the 8-bit
        // one, where it becomes grey.
        EXPECT_EQ(pic.At(2, 1), c.bits == 8 ? 0xFF212121u : 0xFF000021u);
    }
}

TEST(BmpPicture, RefusesDamagedFiles) {
    const std::string good = MakeBmp(4, 4, 24, Solid(0x123456));
    // The third entry is cut 6 bytes into the pixels, after the 54 bytes of headers.
    std::vector<std::string> bad = {"", "BM", good.substr(0, 60), "XX" + good.substr(2)};
    // Overwrites four bytes at a header offset with a little-endian value: 10 is the pixel offset,
    // 18 the width, 22 the height and 30 the compression.
    auto patch = [&](size_t at, uint32_t v) {
        std::string b = good;
        b.replace(at, 4, Le32(v));
        return b;
    };
    bad.push_back(patch(18, 0));            // width 0
    bad.push_back(patch(18, 100000));       // huge width
    bad.push_back(patch(22, 0x80000000u));  // INT_MIN height
    bad.push_back(patch(10, 0xFFFFFFF0u));  // pixels past the end
    bad.push_back(patch(30, 1));            // run-length compressed
    // The file holds 4 rows of 12 bytes, 48 in all, while a height of 5 asks for 60.
    bad.push_back(patch(22, 5));            // one row more than the file holds
    for (size_t i = 0; i < bad.size(); ++i) {
        BmpPicture pic;
        EXPECT_FALSE(DecodeAny(bad[i], &pic)) << i;
        // A refused file must leave no half-decoded picture behind.
        EXPECT_TRUE(pic.empty());
    }
}

TEST(BlendWithMask, MixesBarAndBackgroundByTheMask) {
    BmpPicture bar;
    bar.width = 3;
    bar.height = 1;
    bar.pixels = {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u};
    BmpPicture mask;
    mask.width = 4;  // wider than the bar: the extra column is ignored
    mask.height = 2;
    // The four zeros are the mask's second row, which has no counterpart in a bar one row high.
    mask.pixels = {0xFF000000u, 0xFF808080u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 0, 0};
    std::vector<uint32_t> frame = {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu};  // 4 x 1 blue
    BlendWithMask(&bar, frame, 4, 1, 1, 0, mask);
    EXPECT_EQ(bar.pixels[0], 0xFF0000FFu);            // all background
    EXPECT_EQ(bar.pixels[1], 0xFF80007Fu);            // 255*128/255, 255*127/255
    EXPECT_EQ(bar.pixels[2], 0xFFFF0000u);            // all bar (its background lies off the frame)
}

class LoadingScreenTest : public ::testing::Test {
protected:
    void Put(const char* name, const std::string& bytes) {
        fs::create_directories(dir / "resbin");
        yxtest::WriteFile(dir / "resbin" / name, bytes);
    }
    // Writes a full set of pictures with a plain colour each, so a pixel's colour tells which
    // picture it came from. Both masks are white throughout, so the bars cover the background
    // completely until a test replaces a mask.
    void Standard() {
        Put("freeexpreview.bmp", MakeBmp(1024, 768, 24, Solid(0x102030)));
        Put("loadbar.bmp", MakeBmp(300, 10, 24, Solid(0x404040)));
        Put("loadbar_gray.bmp", MakeBmp(300, 10, 8, Solid(255)));
        Put("loading.bmp", MakeBmp(300, 10, 24, Solid(0x00FF00)));
        Put("loading_gray.bmp", MakeBmp(300, 10, 8, Solid(255)));
        screen.SetFolder(dir.str() + "/");
    }
    // Green pixels on the bar's row.
    int FilledWidth(const std::vector<uint32_t>& pixels) {
        // The bar's top row lies 150 pixels above the bottom edge, at y = 618. Only pure green
        // counts, so a pixel mixed with another colour is left out.
        const int y = 768 - 150;
        int n = 0;
        for (int x = 0; x < 1024; ++x)
            if (pixels[size_t(y) * 1024 + x] == 0xFF00FF00u) ++n;
        return n;
    }
    yxtest::TempDir dir;
    LoadingScreen screen;
    std::vector<uint32_t> frame;
};

TEST_F(LoadingScreenTest, BarGrowsFifteenPixelsAPaintUpToTheEmptyBar) {
    Standard();
    std::vector<int> widths;
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(screen.Compose(1024, 768, 1, &frame));
        widths.push_back(FilledWidth(frame));
    }
    // The first paint shows 157 columns and each later one adds 15: the tenth gives 157 + 9 * 15 =
    // 292, and the eleventh would give 307 but stops at the bar's 300.
    EXPECT_EQ(widths, (std::vector<int>{157, 172, 187, 202, 217, 232, 247, 262, 277, 292, 300, 300}));
    EXPECT_EQ(frame[0], 0xFF102030u);  // screen type 1 uses the "ex" picture
    // The bar is centred, so it covers columns 362 to 661; the pixel just left of it must still be
    // background.
    const int x = (1024 - 300) / 2;
    EXPECT_EQ(frame[size_t(618) * 1024 + x], 0xFF00FF00u);
    EXPECT_EQ(frame[size_t(618) * 1024 + x - 1], 0xFF102030u);
    EXPECT_EQ(frame[size_t(618) * 1024 + x + 299], 0xFF00FF00u);
}

TEST_F(LoadingScreenTest, BackgroundFileByScreenType) {
    EXPECT_STREQ(LoadingScreen::BackgroundFile(0), "resbin\\freepreview.bmp");
    EXPECT_STREQ(LoadingScreen::BackgroundFile(1), "resbin\\freeexpreview.bmp");
    EXPECT_STREQ(LoadingScreen::BackgroundFile(2), "resbin\\freenewpreview.bmp");
    EXPECT_STREQ(LoadingScreen::BackgroundFile(3), "resbin\\freebigpreview.bmp");
    // A type outside 0 to 3 falls back to the picture of type 1.
    EXPECT_STREQ(LoadingScreen::BackgroundFile(9), "resbin\\freeexpreview.bmp");
}

TEST_F(LoadingScreenTest, MaskShowsTheBackgroundThroughTheBar) {
    Standard();
    // Replaces the white mask before the first Compose, making the filled bar transparent in its
    // first 100 columns.
    Put("loading_gray.bmp", MakeBmp(300, 10, 8, [](int x, int) { return x < 100 ? 0u : 255u; }));
    ASSERT_TRUE(screen.Compose(1024, 768, 1, &frame));
    const int x = (1024 - 300) / 2;
    EXPECT_EQ(frame[size_t(618) * 1024 + x + 10], 0xFF404040u);  // the empty bar shows where the mask is 0
    // Column 120 lies past the masked part and within the 157 columns of the first paint, so it is
    // green.
    EXPECT_EQ(frame[size_t(618) * 1024 + x + 120], 0xFF00FF00u);
}

TEST_F(LoadingScreenTest, MissingPicturesPaintBlackAndStillCount) {
    screen.SetFolder(dir.str() + "/");
    // Compose still succeeds without a single picture file, so a missing file must not be treated
    // as a failed paint.
    ASSERT_TRUE(screen.Compose(800, 600, 0, &frame));
    ASSERT_TRUE(screen.Compose(800, 600, 0, &frame));
    EXPECT_EQ(screen.PaintCount(), 2);
    for (uint32_t p : frame) ASSERT_EQ(p, 0xFF000000u);
}

TEST_F(LoadingScreenTest, NothingPaintsAfterTheEnd) {
    Standard();
    ASSERT_TRUE(screen.Compose(1024, 768, 1, &frame));
    screen.End();
    // A small frame with a marker value shows that a refused Compose neither resizes nor writes
    // the caller's buffer.
    frame.assign(4, 7);
    EXPECT_FALSE(screen.Compose(1024, 768, 1, &frame));
    EXPECT_EQ(frame, std::vector<uint32_t>(4, 7));
    EXPECT_FALSE(screen.IsActive());
}

}  // namespace
