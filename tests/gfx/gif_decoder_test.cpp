// The GIF decoder and compositor on files built byte by byte.
#include <gtest/gtest.h>

#include "gfx/gif_cache.h"
#include "gfx/gif_decoder.h"
#include "gfx/gif_image.h"
#include "tests/gfx/gif_builder.h"

using gfxtest::BuildGif;
using gfxtest::GifFrameShape;
using gfxtest::LiteralLzw;

namespace {

// Black, red, green, blue.
const std::vector<uint8_t> kPalette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};

// Leaves gce false, so a test that wants disposal or a transparent index in the file must switch
// the extension on itself.
GifFrameShape Frame(int l, int t, int w, int h, std::vector<uint8_t> idx) {
    GifFrameShape f;
    f.left = l;
    f.top = t;
    f.width = w;
    f.height = h;
    f.indices = std::move(idx);
    return f;
}

// A refused file comes back as an empty pointer, which is what the EXPECT_FALSE checks below rely
// on.
GifImagePtr Decode(const std::vector<uint8_t>& bytes) { return DecodeGifBytes(bytes, "test.gif"); }

}  // namespace

TEST(GifDecoder, Version87aWithoutExtensionMakesIndexZeroTransparent) {
    auto bytes = BuildGif(2, 1, kPalette, {Frame(0, 0, 2, 1, {0, 1})}, 0, "87a");
    GifImagePtr gif = Decode(bytes);
    ASSERT_TRUE(gif);
    ASSERT_EQ(gif->frameCount, 1);
    int w, h;
    std::vector<uint8_t> rgb, alpha;
    ASSERT_EQ(GifFrameToRgb(gif.get(), 0, w, h, rgb, alpha), 0);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    // Index 0 is masked although no extension names a transparent index; index 1 is opaque red.
    // alpha has one byte per pixel, rgb three.
    EXPECT_EQ(alpha, (std::vector<uint8_t>{0, 255}));
    EXPECT_EQ(rgb, (std::vector<uint8_t>{0, 0, 0, 255, 0, 0}));
}

TEST(GifDecoder, VersionsAndSignatures) {
    auto frame = Frame(0, 0, 1, 1, {1});
    EXPECT_TRUE(Decode(BuildGif(1, 1, kPalette, {frame}, 0, "87a")));
    EXPECT_TRUE(Decode(BuildGif(1, 1, kPalette, {frame}, 0, "89a")));
    // Differs from the two files above in the version alone, so nothing else can explain the
    // refusal.
    EXPECT_FALSE(Decode(BuildGif(1, 1, kPalette, {frame}, 0, "90a")));
    auto bad = BuildGif(1, 1, kPalette, {frame});
    bad[0] = 'J';
    EXPECT_FALSE(Decode(bad));
    EXPECT_FALSE(Decode({}));
}

TEST(GifDecoder, UnknownExtensionLabelFailsTheFile) {
    auto bytes = BuildGif(1, 1, kPalette, {Frame(0, 0, 1, 1, {1})});
    std::vector<uint8_t> ext = {0x21, 0x02, 1, 0xAA, 0};
    // The signature and screen descriptor take 13 bytes and the table 4 * 3 = 12, so the extension
    // lands at offset 25, just before the image descriptor.
    bytes.insert(bytes.begin() + 13 + 12, ext.begin(), ext.end());  // after the 4-colour table
    EXPECT_FALSE(Decode(bytes));
    // Offset 26 is the label, right after the 0x21 introducer. The one-byte sub-block and its
    // terminator stay as they were, so the label decides the result.
    bytes[13 + 12 + 1] = 0xFE;  // a comment is fine
    EXPECT_TRUE(Decode(bytes));
}

TEST(GifDecoder, DisposalTwoShowsBackgroundWhereTheFrameWas) {
    GifFrameShape a = Frame(0, 0, 2, 2, {1, 1, 1, 1});
    a.gce = true;
    a.disposal = 2;
    GifFrameShape b = Frame(0, 0, 1, 1, {2});
    b.gce = true;
    GifImagePtr gif = Decode(BuildGif(2, 2, kPalette, {a, b}, 3));
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->frames[0]->pixels, (std::vector<uint8_t>{1, 1, 1, 1}));
    // Disposal acts after frame 0 has been shown: its 2x2 area turns to background index 3, then
    // frame 1 puts index 2 in the top left corner.
    EXPECT_EQ(gif->frames[1]->pixels, (std::vector<uint8_t>{2, 3, 3, 3}));
}

TEST(GifDecoder, DisposalThreeKeepsThePictureBeforeTheFrame) {
    GifFrameShape a = Frame(0, 0, 2, 1, {1, 1});
    a.gce = true;
    GifFrameShape b = Frame(0, 0, 1, 1, {2});
    b.gce = true;
    b.disposal = 3;
    GifFrameShape c = Frame(1, 0, 1, 1, {3});
    c.gce = true;
    GifImagePtr gif = Decode(BuildGif(2, 1, kPalette, {a, b, c}));
    ASSERT_TRUE(gif);
    // Frame b is visible in its own picture even though it is undone before the next one.
    EXPECT_EQ(gif->frames[1]->pixels, (std::vector<uint8_t>{2, 1}));
    // The canvas went back to {1, 1} before c drew at x = 1. Had b been kept, this would read {2,
    // 3}.
    EXPECT_EQ(gif->frames[2]->pixels, (std::vector<uint8_t>{1, 3}));
}

TEST(GifDecoder, DisposalFourAndAboveDoNotDrawTheFrame) {
    GifFrameShape a = Frame(0, 0, 2, 1, {1, 1});
    a.gce = true;
    GifFrameShape b = Frame(0, 0, 1, 1, {2});
    b.gce = true;
    // The field has three bits, so values 4 to 7 can occur in a file. The frame still counts and
    // has a picture, but that picture is the canvas unchanged.
    b.disposal = 5;
    GifImagePtr gif = Decode(BuildGif(2, 1, kPalette, {a, b}));
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->frames[1]->pixels, (std::vector<uint8_t>{1, 1}));
}

TEST(GifDecoder, TransparentPixelsAreSkippedAndMasked) {
    GifFrameShape a = Frame(0, 0, 2, 1, {1, 2});
    a.gce = true;
    a.transparent = true;
    a.transparentIndex = 3;
    GifFrameShape b = Frame(0, 0, 2, 1, {3, 2});  // index 3 lets frame 0 show through
    b.gce = true;
    b.transparent = true;
    b.transparentIndex = 3;
    GifImagePtr gif = Decode(BuildGif(2, 1, kPalette, {a, b}));
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->frames[1]->pixels, (std::vector<uint8_t>{1, 2}));
    int w, h;
    std::vector<uint8_t> rgb, alpha;
    ASSERT_EQ(GifFrameToRgb(gif.get(), 0, w, h, rgb, alpha), 0);
    // Frame 0 names index 3 as transparent but has no pixel of that index, so its mask is fully
    // opaque.
    EXPECT_EQ(alpha, (std::vector<uint8_t>{255, 255}));
}

TEST(GifDecoder, FirstTransparentFrameStartsFromTransparentCanvas) {
    GifFrameShape a = Frame(1, 0, 1, 1, {1});
    a.gce = true;
    a.transparent = true;
    a.transparentIndex = 2;
    GifImagePtr gif = Decode(BuildGif(2, 1, kPalette, {a}, 0));
    ASSERT_TRUE(gif);
    // The frame covers x = 1 only. Pixel 0 is filled with the transparent index 2, not with
    // background index 0, so that the mask below can mark it as see-through.
    EXPECT_EQ(gif->frames[0]->pixels, (std::vector<uint8_t>{2, 1}));
    int w, h;
    std::vector<uint8_t> rgb, alpha;
    ASSERT_EQ(GifFrameToRgb(gif.get(), 0, w, h, rgb, alpha), 0);
    EXPECT_EQ(alpha, (std::vector<uint8_t>{0, 255}));
}

TEST(GifDecoder, FrameWithoutExtensionLiesOverCanvasButDoesNotChangeIt) {
    GifFrameShape a = Frame(0, 0, 2, 1, {1, 1});
    a.gce = true;
    GifFrameShape b = Frame(1, 0, 1, 1, {2});
    GifFrameShape c = Frame(0, 0, 1, 1, {3});
    c.gce = true;
    GifImagePtr gif = Decode(BuildGif(2, 1, kPalette, {a, b, c}));
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->frames[1]->pixels, (std::vector<uint8_t>{1, 2}));
    // c is drawn on {1, 1}, the canvas as a left it. If b had changed the canvas, the second pixel
    // would be 2.
    EXPECT_EQ(gif->frames[2]->pixels, (std::vector<uint8_t>{3, 1}));
}

TEST(GifDecoder, LocalPaletteBelongsToItsFrame) {
    GifFrameShape a = Frame(0, 0, 1, 1, {1});
    a.gce = true;
    GifFrameShape b = Frame(0, 0, 1, 1, {1});
    b.gce = true;
    // Index 1 means red in the global table and (200, 100, 50) here, so the same pixel index must
    // give two colours.
    b.localPalette = {9, 9, 9, 200, 100, 50};
    GifImagePtr gif = Decode(BuildGif(1, 1, kPalette, {a, b}));
    ASSERT_TRUE(gif);
    int w, h;
    std::vector<uint8_t> rgb, alpha;
    ASSERT_EQ(GifFrameToRgb(gif.get(), 0, w, h, rgb, alpha), 0);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{255, 0, 0}));
    ASSERT_EQ(GifFrameToRgb(gif.get(), 1, w, h, rgb, alpha), 0);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{200, 100, 50}));
    // A frame without its own table refers to the global one itself, not to an equal copy.
    EXPECT_EQ(gif->frames[0]->palette, gif->globalPalette);
    EXPECT_NE(gif->frames[1]->palette, gif->globalPalette);
}

TEST(GifDecoder, InterlacedRowsComeBackInPictureOrder) {
    std::vector<uint8_t> rows;  // row y is stored in pass order
    // The four passes for 10 rows: every 8th from 0 (0, 8), every 8th from 4 (4), every 4th from 2
    // (2, 6), then the odd rows.
    const int order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    // The frame is one pixel wide, so one index is one row. The remainder keeps indices within the
    // 4-colour table.
    for (int y : order) rows.push_back(static_cast<uint8_t>(y % 4));
    GifFrameShape a = Frame(0, 0, 1, 10, rows);
    a.interlace = true;
    a.gce = true;
    GifImagePtr gif = Decode(BuildGif(1, 10, kPalette, {a}));
    ASSERT_TRUE(gif);
    for (int y = 0; y < 10; ++y) EXPECT_EQ(gif->frames[0]->pixels[y], y % 4) << y;
}

TEST(GifDecoder, FrameOutsideTheScreenIsClipped) {
    GifFrameShape a = Frame(2, 1, 3, 2, {1, 1, 1, 1, 1, 1});
    a.gce = true;
    GifFrameShape far = Frame(500, 500, 1, 1, {2});
    far.gce = true;
    GifImagePtr gif = Decode(BuildGif(3, 2, kPalette, {a, far}));
    ASSERT_TRUE(gif);
    // Of the 3x2 frame placed at (2, 1) only its first pixel is on the 3x2 screen, at offset 1 * 3
    // + 2 = 5. The other five indices are decoded and dropped.
    EXPECT_EQ(gif->frames[0]->pixels, (std::vector<uint8_t>{0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(gif->frames[1]->pixels, gif->frames[0]->pixels);
}

TEST(GifDecoder, FrameWithoutPixelsDrawsNothing) {
    GifFrameShape a = Frame(0, 0, 2, 1, {1, 1});
    a.gce = true;
    GifFrameShape empty = Frame(1, 0, 0, 3, {});
    empty.gce = true;
    // Just the code size byte and the terminator. The generated data would still hold a clear and
    // an end code.
    empty.rawLzw = {2, 0};  // no data at all
    GifImagePtr gif = Decode(BuildGif(2, 1, kPalette, {a, empty}));
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->frames[1]->pixels, (std::vector<uint8_t>{1, 1}));
}

TEST(GifDecoder, ShortDataLeavesTheRestUnseen) {
    GifFrameShape a = Frame(0, 0, 3, 1, {1});
    a.gce = true;
    GifImagePtr gif = Decode(BuildGif(3, 1, kPalette, {a}, 2));
    ASSERT_TRUE(gif);
    // One index arrives for three pixels. The rest keep background index 2 and the file is
    // accepted, unlike the case of too much data further down.
    EXPECT_EQ(gif->frames[0]->pixels, (std::vector<uint8_t>{1, 2, 2}));
}

// Hostile files: each is refused as a whole, nothing is read out of bounds.
TEST(GifDecoder, HostileFilesAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        cases.push_back({"no palette at all", BuildGif(1, 1, {}, {Frame(0, 0, 1, 1, {1})})});
    }
    {
        // As many indices as 100x50 pixels, so the amount of data is right. The table starts at 6
        // and is full at 4096 after 4091 codes, leaving 909 to arrive with no room.
        std::vector<uint8_t> many(5000, 1);
        GifFrameShape f = Frame(0, 0, 100, 50, many);
        f.rawLzw = LiteralLzw(2, many, 0);  // never clears: the table runs full
        cases.push_back({"full LZW table", BuildGif(100, 50, kPalette, {f})});
    }
    {
        // 65535 * 65535 is 4294836225, more than a signed 32-bit number holds, so the size has to
        // be checked in a wider type.
        cases.push_back({"huge screen", BuildGif(65535, 65535, kPalette, {Frame(0, 0, 1, 1, {1})})});
        // Here the screen is small and the frame alone is too large, so checking the screen size
        // is not enough.
        cases.push_back({"huge frame", BuildGif(4, 4, kPalette, {Frame(0, 0, 65535, 65535, {1})})});
    }
    {
        GifFrameShape f = Frame(0, 0, 2, 1, {1, 1, 1});  // three indices for two pixels
        cases.push_back({"too much data", BuildGif(2, 1, kPalette, {f})});
    }
    {
        GifFrameShape f = Frame(0, 0, 2, 1, {1});
        // After the clear and code 1 the next free entry is 6. Code 6 would still be legal, as the
        // entry just being made; 7 lies beyond it.
        f.rawLzw = LiteralLzw(2, {1}, 0, true, {7});  // code 7 is not defined yet
        cases.push_back({"undefined code", BuildGif(2, 1, kPalette, {f})});
    }
    {
        GifFrameShape f = Frame(0, 0, 1, 1, {1});
        // Code size, a one-byte sub-block, terminator. Size 12 would need 13-bit codes from the
        // start, above the 12-bit limit of GIF.
        f.rawLzw = {12, 1, 0, 0};
        cases.push_back({"code size 12", BuildGif(1, 1, kPalette, {f})});
        f.rawLzw = {0, 1, 0, 0};
        cases.push_back({"code size 0", BuildGif(1, 1, kPalette, {f})});
    }
    {
        auto bytes = BuildGif(2, 2, kPalette, {Frame(0, 0, 2, 2, {1, 1, 1, 1})});
        ASSERT_GT(bytes.size(), 25u);
        // Takes away the trailer, the sub-block terminator and the last two of the four data
        // bytes, so the sub-block promises more than is there.
        bytes.erase(bytes.end() - 4, bytes.end());
        cases.push_back({"cut inside the data", bytes});
        cases.push_back({"header only", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 13)});
        // Ends right after the colour table: 13 bytes of header and 12 of palette, with no image
        // descriptor.
        cases.push_back({"no frames", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 25)});
    }
    for (const Case& c : cases) EXPECT_FALSE(Decode(c.bytes)) << c.what;
}

TEST(GifDecoder, StreamingModeCyclesThroughTheFrames) {
    auto bytes = BuildGif(1, 1, kPalette, {Frame(0, 0, 1, 1, {1}), Frame(0, 0, 1, 1, {2})});
    GifDecoder d;
    ASSERT_TRUE(d.Open(bytes, false));
    EXPECT_EQ(d.Screen().frameCount, 2);
    // Two rounds: after the last frame NextFrame starts again at the first instead of returning
    // null.
    const int expected[] = {1, 2, 1, 2};
    for (int e : expected) {
        const GifFrameRecord* r = d.NextFrame();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->pixels[0], e);
    }
    // An open decoder refuses a second Open, even with the same bytes, until Close is called.
    EXPECT_FALSE(d.Open(bytes, false));  // already open
    d.Close();
    EXPECT_TRUE(d.Open(bytes, true));
}

// Fixed results, so that a change to the hash cannot go unnoticed.
TEST(GifNameHash, KnownValues) {
    EXPECT_EQ(GifNameHash(""), 0x12345678u);
    EXPECT_EQ(GifNameHash("a"), 0xEDCBAFF7u);
}

TEST(GifFrameToRgb, RefusesBadArguments) {
    int w, h;
    std::vector<uint8_t> rgb, alpha;
    EXPECT_EQ(GifFrameToRgb(nullptr, 0, w, h, rgb, alpha), -1);
    GifImagePtr gif = Decode(BuildGif(1, 1, kPalette, {Frame(0, 0, 1, 1, {1})}));
    ASSERT_TRUE(gif);
    // The file has one frame, so index 1 is the first one past the end.
    EXPECT_EQ(GifFrameToRgb(gif.get(), 1, w, h, rgb, alpha), -1);
    EXPECT_EQ(GifFrameToRgb(gif.get(), -1, w, h, rgb, alpha), -1);
}
