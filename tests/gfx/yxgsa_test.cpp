// The sprite tool: PNG frames to sprite sets in each format, GIFs to sprite
// sets, and frames back to PNG, checked against ImageMagick's reading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "gfx/pixel.h"
#include "gfx/sprite_set.h"
#include "tests/gfx/magick.h"
#include "tests/support/test_support.h"

namespace {

std::string Tool() { return (yxtest::BuildDir() / "tools" / "yxgsa").string(); }

// Reads a picture as raw bytes, four per pixel in the order red, green, blue, alpha, row by row.
// The dump file is reused by each call. A failed conversion is recorded without stopping the test,
// because the fatal form needs a void function, so callers check the size themselves.
std::vector<uint8_t> Rgba(const std::string& picture, const yxtest::TempDir& dir) {
    const std::string raw = (dir / "dump.rgba").string();
    EXPECT_TRUE(gfxtest::Convert(picture + " -depth 8 rgba:" + raw));
    std::string s = yxtest::ReadFile(raw);
    return std::vector<uint8_t>(s.begin(), s.end());
}

class Yxgsa : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(Tool())) << "yxgsa is built with the tests";
        // Alpha rises from 0 at the left column to 19/20 at the right, so the frame has
        // transparent, partly transparent and nearly opaque pixels for the formats to round. The
        // fixed seed keeps the colours the same in each run.
        ASSERT_TRUE(gfxtest::Convert("-size 20x10 -seed 2 plasma:red-blue -alpha set -channel A -fx 'i/20' +channel PNG32:" +
                                     (dir / "f0.png").string()));
        // A green rectangle on a fully transparent ground, the same size as the first frame
        // because a set takes frames of one size.
        ASSERT_TRUE(gfxtest::Convert("-size 20x10 xc:none -fill lime -draw 'rectangle 3,2 15,8' PNG32:" +
                                     (dir / "f1.png").string()));
    }
    yxtest::TempDir dir;
};

}  // namespace

TEST_F(Yxgsa, PacksFramesInEachFormatAndWritesThemBack) {
    const std::vector<uint8_t> src0 = Rgba((dir / "f0.png").string(), dir);
    ASSERT_EQ(src0.size(), 20u * 10 * 4);
    // Format 0 packs to 1555, 1 to 4444 and 2 to 8888.
    for (int format : {0, 1, 2}) {
        SCOPED_TRACE(format);
        const std::string gsa = (dir / ("o" + std::to_string(format) + ".gsa")).string();
        ASSERT_TRUE(gfxtest::Run(Tool() + " pack " + gsa + " " + std::to_string(format) + " 8x8 " +
                                 (dir / "f0.png").string() + " " + (dir / "f1.png").string()));
        SpriteSetPtr set = LoadSpriteSet(gsa);
        ASSERT_TRUE(set);
        // A frame of 20 by 10 cut into 8 by 8 pieces needs columns of 8, 8 and 4 and rows of 8 and
        // 2, so the edge pieces are covered too.
        EXPECT_EQ(set->columns, 3);
        EXPECT_EQ(set->rows, 2);
        EXPECT_EQ(set->frameCount, 2);
        // Every source pixel lands packed in its piece.
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 20; ++x) {
                const uint8_t* s = &src0[(static_cast<size_t>(y) * 20 + x) * 4];
                // Pixel 17,9, for example, is in piece row 1, column 2, at 1,1 inside that piece.
                const Image* piece = set->GetPiece(0, y / 8, x / 8);
                ASSERT_TRUE(piece);
                ASSERT_EQ(piece->format, format);
                uint32_t expected = format == 0   ? PackPixel1555(s[3], s[0], s[1], s[2])
                                    : format == 1 ? PackPixel4444(s[3], s[0], s[1], s[2])
                                                  : PackPixel8888(s[3], s[0], s[1], s[2]);
                // Formats 0 and 1 store 16 bits per pixel and format 2 stores 32, so the reader
                // has to match.
                uint32_t got = format == 2 ? Pixel32(piece, x % 8, y % 8) : Pixel16(piece, x % 8, y % 8);
                ASSERT_EQ(got, expected) << x << "," << y;
            }
        }
        // Back to PNG: the unpacked pixels, whole frames.
        const std::string prefix = (dir / ("back" + std::to_string(format) + "_")).string();
        ASSERT_TRUE(gfxtest::Run(Tool() + " png " + gsa + " " + prefix));
        // The written frame has its own size, not the 24 by 16 that the grid of pieces spans.
        EXPECT_EQ(gfxtest::Capture("identify -format %wx%h " + prefix + "001.png"), "20x10");
        const std::vector<uint8_t> back = Rgba(prefix + "000.png", dir);
        ASSERT_EQ(back.size(), src0.size());
        // Runs over the 20 * 10 pixels of frame 0. The PNG is compared with the set and not with
        // the source picture, because the 16-bit formats have already dropped low bits.
        for (size_t i = 0; i < 200; ++i) {
            uint8_t a, r, g, b;
            const Image* piece = set->GetPiece(0, static_cast<int>(i / 20) / 8, static_cast<int>(i % 20) / 8);
            ReadImagePixel(piece, static_cast<int>(i % 20) % 8, static_cast<int>(i / 20) % 8, &a, &r, &g, &b);
            ASSERT_EQ(back[i * 4 + 3], a) << i;
            // Colour is compared where alpha is not zero. Under full transparency it is left open.
            if (a) {
                ASSERT_EQ(back[i * 4], r) << i;
            }
        }
    }
}

TEST_F(Yxgsa, GifThroughTheClientsLoading) {
    const std::string gif = (dir / "a.gif").string(), gsa = (dir / "a.gsa").string();
    ASSERT_TRUE(gfxtest::Convert("-delay 10 " + (dir / "f0.png").string() + " " + (dir / "f1.png").string() + " " + gif));
    ASSERT_TRUE(gfxtest::Run(Tool() + " gif " + gif + " " + gsa));
    // The same GIF is loaded in two ways, through the tool's sprite set file and directly, and the
    // pieces must agree byte for byte.
    SpriteSetPtr viaTool = LoadSpriteSet(gsa), direct = LoadSpriteSet(gif);
    ASSERT_TRUE(viaTool && direct);
    EXPECT_EQ(viaTool->frameCount, 2);
    ASSERT_EQ(viaTool->pieces.size(), direct->pieces.size());
    for (size_t i = 0; i < direct->pieces.size(); ++i) {
        const Image* a = viaTool->pieces[i].get();
        const Image* b = direct->pieces[i].get();
        ASSERT_TRUE(a && b);
        EXPECT_EQ(0, std::memcmp(ImagePixels(a), ImagePixels(b), static_cast<size_t>(a->pitch) * a->height));
    }
    // The png command also takes a GIF as its input.
    ASSERT_TRUE(gfxtest::Run(Tool() + " png " + gif + " " + (dir / "g_").string()));
    EXPECT_EQ(gfxtest::Capture("identify -format %wx%h " + (dir / "g_001.png").string()), "20x10");
}

TEST_F(Yxgsa, RefusesBadArguments) {
    const std::string out = (dir / "x.gsa").string();
    // Formats end at 2.
    EXPECT_FALSE(gfxtest::Run(Tool() + " pack " + out + " 3 " + (dir / "f0.png").string()));
    EXPECT_FALSE(gfxtest::Run(Tool() + " pack " + out + " 1 " + (dir / "missing.png").string()));
    ASSERT_TRUE(gfxtest::Convert("-size 5x5 xc:red PNG32:" + (dir / "small.png").string()));
    // Frames of 20 by 10 and 5 by 5 cannot share one set.
    EXPECT_FALSE(gfxtest::Run(Tool() + " pack " + out + " 1 " + (dir / "f0.png").string() + " " +
                              (dir / "small.png").string()));
    // A plain PNG is not something the png command can unpack.
    EXPECT_FALSE(gfxtest::Run(Tool() + " png " + (dir / "f0.png").string() + " " + (dir / "p_").string()));
    EXPECT_FALSE(gfxtest::Run(Tool() + " bogus"));
}

// A refused file comes with the reader's reason, not a bare "cannot load".
TEST_F(Yxgsa, RefusedFilesSayWhy) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"text.gsa", std::string(40, 'x'), "not a sprite set file"},
        {"short.gsa", std::string("\x59\x78\x46\x1a", 4), "ends inside the header"},
        {"missing.gsa", "", "cannot open the file"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path file = dir / c.name;
        // Empty bytes mean that no file is written, which makes the last case a file that does not
        // exist.
        if (!c.bytes.empty()) yxtest::WriteFile(file, c.bytes);
        const std::string err = (dir / "err.txt").string();
        // The command is run directly so that its error output can be caught in a file, which each
        // case writes anew.
        EXPECT_NE(std::system((Tool() + " info " + file.string() + " >/dev/null 2>" + err).c_str()), 0) << c.name;
        const std::string said = yxtest::ReadFile(err);
        EXPECT_NE(said.find(c.reason), std::string::npos) << c.name << ": " << said;
        EXPECT_NE(said.find("cannot load"), std::string::npos) << said;
    }
}
