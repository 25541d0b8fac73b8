// GIFs written by ImageMagick decode to the pixels ImageMagick itself reads
// back, and animations compose by their disposal methods.
#include <gtest/gtest.h>

#include "core/file_mgr.h"
#include "core/log.h"
#include "gfx/gif_decoder.h"
#include "gfx/gif_image.h"
#include "tests/gfx/magick.h"
#include "tests/support/test_support.h"

using gfxtest::Convert;

namespace {

// A composed frame in two planes, three colour bytes and one alpha byte per pixel, row by row from
// the top with no padding.
struct Rgba {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb, alpha;
};

// Uses EXPECT because gtest's ASSERT macros cannot return from a function that has a result. After
// a failure the caller goes on with whatever was filled in.
Rgba Ours(const GifImage* gif, int frame) {
    Rgba r;
    EXPECT_EQ(GifFrameToRgb(gif, frame, r.width, r.height, r.rgb, r.alpha), 0);
    return r;
}

// ImageMagick's own reading of a single-frame picture as RGBA bytes.
std::vector<uint8_t> Reference(const std::string& gif, const std::string& raw) {
    // The raw rgba format has no header, just four bytes per pixel, so callers must compare the
    // length with the size they expect before they index into it.
    EXPECT_TRUE(Convert(gif + " -depth 8 rgba:" + raw));
    std::string s = yxtest::ReadFile(raw);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Compares our decoding with ImageMagick's pixel by pixel. A failed ASSERT here leaves this helper
// only; the calling test carries on. With checkAlpha false the masks are not compared.
void ExpectSameAsReference(const std::string& gif, const yxtest::TempDir& dir, bool checkAlpha) {
    GifImagePtr ours = DecodeGif(gif);
    ASSERT_TRUE(ours) << gif;
    ASSERT_EQ(ours->frameCount, 1);
    Rgba o = Ours(ours.get(), 0);
    std::vector<uint8_t> ref = Reference(gif, (dir / "ref.rgba").string());
    // Must come before the loop: it proves that i * 4 + 3 stays inside ref for every pixel.
    ASSERT_EQ(ref.size(), static_cast<size_t>(o.width) * o.height * 4);
    int mismatches = 0;
    // Stops after five mismatches so that a wrong picture does not flood the output.
    for (size_t i = 0; i < o.alpha.size() && mismatches < 5; ++i) {
        const uint8_t refAlpha = ref[i * 4 + 3];
        if (checkAlpha && o.alpha[i] != refAlpha) {
            ADD_FAILURE() << "alpha at " << i << ": " << int(o.alpha[i]) << " vs " << int(refAlpha);
            ++mismatches;
        }
        // The colour under a fully transparent pixel has no meaning and may differ between the two
        // decoders.
        if (refAlpha == 0) continue;
        for (int c = 0; c < 3; ++c) {
            // Pixel i starts at i * 3 on our side and at i * 4 in the reference: pixel 2 is
            // compared from byte 6 and from byte 8.
            if (o.rgb[i * 3 + c] != ref[i * 4 + c]) {
                ADD_FAILURE() << "pixel " << i << " channel " << c << ": " << int(o.rgb[i * 3 + c]) << " vs "
                              << int(ref[i * 4 + c]);
                ++mismatches;
                break;
            }
        }
    }
}

// The colour of pixel (x, y) of a composed frame.
uint32_t ColourAt(const Rgba& f, int x, int y) {
    // Packs the result as 0xRRGGBB. For (5, 5) in a picture 16 wide, i is 85 and the bytes are 255
    // to 257. x and y must lie inside the frame.
    size_t i = static_cast<size_t>(y) * f.width + x;
    return uint32_t{f.rgb[i * 3]} << 16 | uint32_t{f.rgb[i * 3 + 1]} << 8 | f.rgb[i * 3 + 2];
}

// The colours start one byte into the palette data, so entry 2 is read from offset 1 + 6 = 7. The
// result is packed like that of ColourAt.
uint32_t PaletteColour(const GifPalette& palette, uint8_t index) {
    const uint8_t* p = palette.data() + 1 + index * 3;
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

}  // namespace

TEST(GifMagick, InterlacedPictureDecodesLikeThePlainOne) {
    yxtest::TempDir dir;
    std::string il = (dir / "il.gif").string(), plain = (dir / "plain.gif").string();
    // A height of 47 is no multiple of 8, so the passes have unequal lengths: 6, 6, 12 and 23
    // rows.
    ASSERT_TRUE(Convert("-size 61x47 -seed 3 plasma:red-blue -interlace GIF " + il));
    // Made from the interlaced file, not from a fresh plasma, so both files hold the same colours
    // and differ in row order alone.
    ASSERT_TRUE(Convert(il + " -interlace none " + plain));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadGameFileBytes(il, bytes));
    GifDecoder d;
    // Opening with true makes the frame records available through Frames() at once, without calls
    // to NextFrame.
    ASSERT_TRUE(d.Open(bytes, true));
    ASSERT_TRUE(d.Frames()[0].interlace);  // the fixture really is interlaced
    ExpectSameAsReference(il, dir, false);
    GifImagePtr a = DecodeGif(il), b = DecodeGif(plain);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Ours(a.get(), 0).rgb, Ours(b.get(), 0).rgb);
}

TEST(GifMagick, NoisyPictureFillsTheCodeTable) {
    yxtest::TempDir dir;
    std::string gif = (dir / "noise.gif").string();
    // 65536 random pixels in up to 256 colours hardly repeat, so the encoder adds entries until
    // codes reach 12 bits. The seed keeps the picture the same on each run.
    ASSERT_TRUE(Convert("-seed 7 -size 256x256 xc: +noise Random -colors 256 " + gif));
    ExpectSameAsReference(gif, dir, false);
}

TEST(GifMagick, TransparentPicture) {
    yxtest::TempDir dir;
    std::string gif = (dir / "t.gif").string();
    // A transparent 16x16 picture with an opaque red square from 4 to 11 in both directions, so
    // both kinds of pixel occur and the masks are worth comparing.
    ASSERT_TRUE(Convert("-size 16x16 xc:none -fill red -draw 'rectangle 4,4 11,11' " + gif));
    ExpectSameAsReference(gif, dir, true);
    GifImagePtr g = DecodeGif(gif);
    ASSERT_TRUE(g);
    Rgba f = Ours(g.get(), 0);
    EXPECT_EQ(f.alpha[0], 0);
    // Row 5, column 5, one pixel inside the square's corner.
    EXPECT_EQ(f.alpha[5 * 16 + 5], 255);
    EXPECT_EQ(ColourAt(f, 5, 5), 0xFF0000u);
}

TEST(GifMagick, GlobalAndLocalPalettes) {
    yxtest::TempDir dir;
    std::string gif = (dir / "pal.gif").string();
    // Each of the three pictures fills the whole 8x8 screen, so a composed frame equals the single
    // picture that ImageMagick reads back below.
    ASSERT_TRUE(Convert("-delay 10 -size 8x8 xc:red xc:yellow gradient:blue-lime " + gif));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadGameFileBytes(gif, bytes));
    GifDecoder d;
    ASSERT_TRUE(d.Open(bytes, true));
    ASSERT_EQ(d.Frames().size(), 3u);
    EXPECT_TRUE(d.Screen().globalTable);
    bool anyLocal = false;
    for (const auto& r : d.Frames()) anyLocal |= r.localTable;
    ASSERT_TRUE(anyLocal);  // the fixture exercises both kinds of table

    GifImagePtr g = DecodeGif(gif);
    ASSERT_TRUE(g);
    EXPECT_EQ(ColourAt(Ours(g.get(), 0), 3, 3), 0xFF0000u);
    EXPECT_EQ(ColourAt(Ours(g.get(), 1), 3, 3), 0xFFFF00u);
    for (int i = 0; i < 3; ++i) {
        // The number in brackets is ImageMagick's way to pick one picture of a file, as in
        // pal.gif[1]. The raw file is overwritten on each round.
        std::vector<uint8_t> ref = Reference(gif + "[" + std::to_string(i) + "]", (dir / "f.rgba").string());
        Rgba o = Ours(g.get(), i);
        ASSERT_EQ(ref.size(), o.alpha.size() * 4);
        for (size_t p = 0; p < o.alpha.size(); ++p)
            for (int c = 0; c < 3; ++c) ASSERT_EQ(o.rgb[p * 3 + c], ref[p * 4 + c]) << "frame " << i << " pixel " << p;
    }
}

// Blue screen, then a red 8x8 square at (4, 4) with the disposal under test,
// then a green 4x4 square at (0, 0).
TEST(GifMagick, EachDisposalMethod) {
    struct Case {
        const char* dispose;
        int code;
    };
    // Pairs ImageMagick's name for a method with the number the file must carry, which is checked
    // below before any pixel is.
    const Case cases[] = {{"Undefined", 0}, {"None", 1}, {"Background", 2}, {"Previous", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dispose);
        yxtest::TempDir dir;
        std::string gif = (dir / "d.gif").string();
        // The page offset +4+4 places the red square, so it covers 4 to 11 in both directions; the
        // green one covers 0 to 3.
        ASSERT_TRUE(Convert(std::string("-dispose none -size 16x16 xc:blue \\( -dispose ") + c.dispose +
                            " -size 8x8 xc:red -repage 16x16+4+4 \\) \\( -dispose none -size 4x4 xc:lime -repage "
                            "16x16+0+0 \\) " + gif));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ReadGameFileBytes(gif, bytes));
        GifDecoder d;
        ASSERT_TRUE(d.Open(bytes, true));
        ASSERT_EQ(d.Frames().size(), 3u);
        ASSERT_EQ(d.Frames()[1].disposal, c.code);
        EXPECT_EQ(d.Frames()[1].left, 4);

        GifImagePtr g = DecodeGif(gif);
        ASSERT_TRUE(g);
        Rgba f1 = Ours(g.get(), 1), f2 = Ours(g.get(), 2);
        EXPECT_EQ(f1.width, 16);
        // Frame 1 looks the same for all four methods, since its disposal takes effect only when
        // frame 2 is composed.
        EXPECT_EQ(ColourAt(f1, 0, 0), 0x0000FFu);
        EXPECT_EQ(ColourAt(f1, 6, 6), 0xFF0000u);
        EXPECT_EQ(ColourAt(f2, 1, 1), 0x00FF00u);
        EXPECT_EQ(ColourAt(f2, 15, 15), 0x0000FFu);
        const uint32_t background = PaletteColour(*g->palettes[0], g->background);
        // (8, 8) lies in the red square and outside the green one, so it shows the disposal alone:
        // red stays for 0 and 1, the background entry of the palette appears for 2, and the blue
        // from before the square returns for 3.
        uint32_t where = c.code <= 1 ? 0xFF0000u : c.code == 2 ? background : 0x0000FFu;
        EXPECT_EQ(ColourAt(f2, 8, 8), where);
    }
}

// A plain animation of screen size and many frames stays within the memory
// budget and loads whole.
TEST(GifMagick, LongScreenSizeAnimationLoads) {
    yxtest::TempDir dir;
    const std::string gif = (dir / "long.gif").string();
    // Five coloured frames repeated 21 more times: 110 frames.
    ASSERT_TRUE(Convert("-size 640x480 -delay 4 xc:red xc:lime xc:blue xc:yellow xc:white +dither -colors 8 "
                        "-duplicate 21,0-4 " + gif));
    GifImagePtr g = DecodeGif(gif);
    ASSERT_TRUE(g) << "a 640x480 animation of 110 frames must load";
    EXPECT_EQ(g->width, 640);
    EXPECT_EQ(g->height, 480);
    // 5 + 21 * 5 = 110. One index byte per pixel makes 640 * 480 * 110, about 33.8 million bytes
    // of pixels.
    ASSERT_EQ(g->frameCount, 110);
    struct Probe { int frame, x, y; uint32_t rgb; };
    // The colours repeat every five frames: 108 % 5 is 3, yellow, and 109 % 5 is 4, white. The
    // points include the first and the last pixel of the screen.
    const Probe probes[] = {{0, 0, 0, 0xFF0000}, {1, 639, 479, 0x00FF00}, {2, 320, 240, 0x0000FF},
                            {108, 5, 400, 0xFFFF00}, {109, 639, 0, 0xFFFFFF}};
    for (const Probe& p : probes) EXPECT_EQ(ColourAt(Ours(g.get(), p.frame), p.x, p.y), p.rgb) << p.frame;
}

// Refusals name the sizes that were too large.
TEST(GifMagick, RefusalsAreLoggedWithTheirSizes) {
    yxtest::TempDir dir;
    const std::string log = (dir / "client.log").string();
    ClientLog::Open(log);
    ClientLog::ResetErrorTexts();
    // A screen descriptor of 65535 x 65535 in front of a real picture.
    const std::string small = (dir / "small.gif").string();
    ASSERT_TRUE(Convert("-size 4x4 xc:red " + small));
    std::string bytes = yxtest::ReadFile(small);
    // Guards the writes to offsets 6 to 9.
    ASSERT_GT(bytes.size(), 10u);
    // Width and height follow the six-byte signature, low byte first. The rest of the file stays
    // valid, so the size is the reason for the refusal.
    bytes[6] = bytes[7] = bytes[8] = bytes[9] = '\xFF';
    const std::string huge = (dir / "huge.gif").string();
    yxtest::WriteFile(huge, bytes);
    EXPECT_FALSE(DecodeGif(huge));
    // Closed before the file is read back, so that the logged lines are in it.
    ClientLog::Close();
    const std::string text = yxtest::ReadFile(log);
    EXPECT_NE(text.find("huge.gif"), std::string::npos) << text;
    EXPECT_NE(text.find("65535x65535"), std::string::npos) << text;
    // The limit itself must be in the text, next to the size that broke it.
    EXPECT_NE(text.find(std::to_string(kGifMaxPixels)), std::string::npos) << text;
}
