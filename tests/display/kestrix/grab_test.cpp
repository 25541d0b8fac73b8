// Screen grabs, the avatar image file written from a surface, and the
// 1-bit / 16-grey bitmap pictures.
#include <gtest/gtest.h>

#include <algorithm>

#include "display/kestrix/mono_bitmap.h"
#include "display/kestrix/surface_file.h"
#include "tests/display/kestrix/kestrix_test_util.h"

namespace kestrix {
namespace {

using test::ImageHolder;
using test::TestDisplay;

TEST(GrabTest, ScreenImage) {
    TestDisplay d;
    d.Px(5, 5) = 0xFFFF;
    d.Px(6, 5) = 0x0000;
    Image* img = d->GrabScreenImage(5, 5, 2, 1);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->width, 2);
    EXPECT_EQ(img->height, 1);
    EXPECT_EQ(img->pitch, 4);
    EXPECT_EQ(img->format, 0);
    EXPECT_EQ(img->reserved, 0);
    const uint8_t* p = ImagePixels(img);
    // Bytes are joined low byte first. Grabbed pixels carry the opaque bit, so black reads 0x8000
    // and not 0, which would be transparent.
    EXPECT_EQ(p[0] | (p[1] << 8), 0xFFFF);
    EXPECT_EQ(p[2] | (p[3] << 8), 0x8000);
    // The caller owns a grabbed image and must destroy it before img is used for the next grab.
    DestroyImage(&img);
    // Partly outside: only the inside is read.
    img = d->GrabScreenImage(798, 598, 4, 4);
    ASSERT_NE(img, nullptr);
    DestroyImage(&img);
    EXPECT_EQ(d->GrabScreenImage(0, 0, 0, 5), nullptr);
}

TEST(GrabTest, ScreenSurface) {
    TestDisplay d;
    d.Px(10, 20) = 0x1234;
    int h = d->GrabScreenSurface(10, 20, 3, 2);
    ASSERT_GT(h, 0);
    const PixelBuffer& p = *d->Surface(h)->base->Record();
    EXPECT_EQ(p.Row(0)[0], 0x1234);
    EXPECT_EQ(p.AlphaRow(0)[0], 32);
    EXPECT_EQ(p.AlphaRow(1)[2], 32);
    // Column 3 is past the requested width of 3; the stored row goes on there and must stay
    // transparent.
    EXPECT_EQ(p.AlphaRow(0)[3], 0);
    int edge = d->GrabScreenSurface(-2, 598, 4, 4);
    const PixelBuffer& e = *d->Surface(edge)->base->Record();
    EXPECT_EQ(e.AlphaRow(0)[0], 0);
    EXPECT_EQ(e.AlphaRow(0)[2], 32);
    EXPECT_EQ(e.AlphaRow(2)[2], 0);
    EXPECT_EQ(d->GrabScreenSurface(0, 0, -1, 4), 0);
}

// A grab wholly on the screen is opaque and covers with its own pixels,
// also cut at the screen's edge and by a clip; a grab reaching off the
// screen is not, and its outside keeps what lies under it.
TEST(GrabTest, AWholeGrabCoversWithItsOwnPixels) {
    TestDisplay d;
    // The two factors give neighbouring pixels different values, so a copy that is off by a column
    // or a row does not match.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) d.Px(x, y) = static_cast<uint16_t>(x * 1531 + y * 977);
    const int whole = d->GrabScreenSurface(3, 4, 30, 20);
    const int edge = d->GrabScreenSurface(-5, 0, 30, 20);
    ASSERT_GT(whole, 0);
    ASSERT_GT(edge, 0);
    EXPECT_TRUE(d->Surface(whole)->base->Record()->opaque);
    EXPECT_FALSE(d->Surface(edge)->base->Record()->opaque);
    const PixelBuffer& w = *d->Surface(whole)->base->Record();
    struct Case {
        int x, y;
        bool clip;
    };
    // At (785, 590) only 15 columns and 10 rows fit on the screen. The third case draws through a
    // 10 x 10 clip lying inside the grab.
    for (const Case c : {Case{100, 100, false}, Case{785, 590, false}, Case{200, 300, true}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << (c.clip ? " clipped" : ""));
        for (int y = c.y; y < std::min(c.y + 20, 600); ++y)
            for (int x = c.x; x < std::min(c.x + 30, 800); ++x) d.Px(x, y) = 0x0101;
        if (c.clip) {
            d->SetClipRect(c.x + 5, c.y + 2, 10, 10);
            d->EnableClip(true);
        }
        d->DrawSurface(c.x, c.y, whole, 0, 0xFFFFFFFFu);
        if (c.clip) d->EnableClip(false);
        for (int y = c.y; y < std::min(c.y + 20, 600); ++y)
            for (int x = c.x; x < std::min(c.x + 30, 800); ++x) {
                const bool inside = !c.clip || (x >= c.x + 5 && x < c.x + 15 && y >= c.y + 2 && y < c.y + 12);
                ASSERT_EQ(d.Px(x, y), inside ? w.Row(y - c.y)[x - c.x] : 0x0101) << x << "," << y;
            }
    }
    // The edge grab's first five columns were off the screen: drawn back,
    // they leave the screen as it was.
    for (int x = 0; x < 30; ++x) d.Px(400 + x, 400) = 0x0101;
    d->DrawSurface(400, 400, edge, 0, 0xFFFFFFFFu);
    EXPECT_EQ(d.Px(404, 400), 0x0101);
    // Column 5 came from screen pixel (0, 0), whose pattern value is 0. It must replace 0x0101, as
    // black in a grab is a colour and not a gap.
    EXPECT_EQ(d.Px(405, 400), d->Surface(edge)->base->Record()->Row(0)[5]);
}

TEST(SurfaceFileTest, SavedLayout) {
    TestDisplay d;
    ImageHolder img(3, 2, 0);
    img.Set16(0, 0, 0xFFFF);
    img.Set16(1, 0, 0x7FFF);
    int h = d->CreateSurfaceFromImage(img.image);
    auto path = d.dir / "s.img";
    ASSERT_TRUE(d->SaveSurface(h, path.string().c_str()));
    std::string bytes = yxtest::ReadFile(path);
    ASSERT_EQ(bytes.size(), 104u);
    // Reads four bytes, low byte first. The casts to uint8_t matter because char may be signed,
    // and a byte such as 0xFF would then spread ones over the upper bits.
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8) |
                                     (static_cast<uint8_t>(bytes[at + 2]) << 16) | (static_cast<uint8_t>(bytes[at + 3]) << 24));
    };
    // The literal is split because D is a hex digit: written as one string, the escape \x1a would
    // take it in as well.
    EXPECT_EQ(bytes.substr(0, 8), std::string("YxF\x1a" "DIMG"));
    EXPECT_EQ(u32(8), 0x00010001u);
    EXPECT_EQ(u32(32), 1u);
    EXPECT_EQ(u32(36), 1u);
    EXPECT_EQ(u32(40), 16u);
    EXPECT_EQ(u32(72), 6u);
    // Pixels are stored with four bits per part, alpha on top. The second pixel lost its opaque
    // bit, not its colour, so it is saved as 0x0FFF. Six pixels of two bytes fill 80 to 91.
    EXPECT_EQ(u32(80) & 0xFFFF, 0xFFFFu) << "opaque white: alpha nibble 15";
    EXPECT_EQ(u32(80) >> 16, 0x0FFFu) << "transparent: alpha nibble 0";
    EXPECT_EQ(u32(92), 1u);
    SurfaceFile file;
    std::string error;
    ASSERT_TRUE(DecodeSurfaceFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &file, &error)) << error;
    EXPECT_EQ(file.width, 3);
    EXPECT_EQ(file.pixels[0], 0xFFFF);
    // Cut short anywhere: refused, nothing read past the end.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(DecodeSurfaceFile(reinterpret_cast<const uint8_t*>(bytes.data()), n, &file, &error)) << n;
    EXPECT_FALSE(d->SaveSurface(99, path.string().c_str()));
    EXPECT_FALSE(d->SaveSurface(h, (d.dir / "no/such/folder/x").string().c_str()));
}

TEST(MonoBitmapTest, CreateSetGetSaveLoad) {
    MonoBitmap bmp;
    // The width is rounded up from 10 to 32, which makes 4 bytes a row. The file is 14 + 40 header
    // bytes, 8 for two palette entries and 5 * 4 for the rows: 82.
    ASSERT_TRUE(bmp.Create(2, 10, 5));
    EXPECT_EQ(bmp.Width(), 32);
    EXPECT_EQ(bmp.RowBytes(), 4);
    EXPECT_EQ(bmp.FileImage().size(), 82u);
    bmp.SetPixel(3, 1, 1);
    bmp.SetPixel(4, 1, 0);
    // Column 100 is past the width of 32 and must be ignored, or the bit would land in a later
    // row.
    bmp.SetPixel(100, 1, 1);
    EXPECT_EQ(bmp.GetPixel(3, 1), 1);
    EXPECT_EQ(bmp.GetPixel(4, 1), 0);
    EXPECT_EQ(bmp.GetPixel(-1, 1), 0);
    yxtest::TempDir dir;
    ASSERT_TRUE(bmp.Save((dir / "m.bmp").string()));
    MonoBitmap back;
    ASSERT_TRUE(back.Load((dir / "m.bmp").string()));
    EXPECT_EQ(back.Colours(), 2);
    // A file read back upside down would have this pixel in row 3 of 0 to 4, so the check covers
    // the row order too.
    EXPECT_EQ(back.GetPixel(3, 1), 1);
    EXPECT_EQ(back.GetPixel(3, 2), 0);

    MonoBitmap grey;
    ASSERT_TRUE(grey.Create(16, 3, 2));
    // Sixteen palette entries take 64 bytes, so the headers come to 118. The width 3 is rounded up
    // to 32 here too, giving 16 bytes for each of the two rows.
    EXPECT_EQ(grey.FileImage().size(), 118u + 32u);
    grey.SetPixel(0, 0, 9);
    // Two 4-bit pixels share a byte, so writing the second must leave the 9 beside it alone.
    grey.SetPixel(1, 0, 4);
    EXPECT_EQ(grey.GetPixel(0, 0), 9);
    EXPECT_EQ(grey.GetPixel(1, 0), 4);
    EXPECT_FALSE(grey.Create(3, 3, 2));
    EXPECT_FALSE(back.Load((dir / "missing.bmp").string()));
}

TEST(MonoBitmapTest, HostileFilesAreRefused) {
    MonoBitmap ok;
    ASSERT_TRUE(ok.Create(2, 64, 64));
    std::vector<uint8_t> bytes = ok.FileImage();
    MonoBitmap bmp;
    std::string error;
    // The intact file has to load first; only then do the refusals below follow from the changed
    // bytes.
    EXPECT_TRUE(bmp.LoadMemory(bytes, &error));
    auto bad = bytes;
    bad[22] = 0xFF, bad[23] = 0x7F;  // height far beyond the data
    EXPECT_FALSE(bmp.LoadMemory(bad, &error));
    bad = bytes;
    // Offset 28 of a BMP file holds the bits per pixel, and 24 is neither the 1 nor the 4 used by
    // these bitmaps.
    bad[28] = 24;
    EXPECT_FALSE(bmp.LoadMemory(bad, &error));
    // The whole file is 62 + 64 * 8 = 574 bytes. Cut to 100, its headers are complete but only 38
    // of the 512 pixel bytes are there.
    bad.assign(bytes.begin(), bytes.begin() + 100);
    EXPECT_FALSE(bmp.LoadMemory(bad, &error));
}

}  // namespace
}  // namespace kestrix
