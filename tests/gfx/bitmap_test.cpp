// Image buffers, pixel packing, conversion, cropping and dithering.
#include <gtest/gtest.h>

#include "gfx/bitmap.h"
#include "gfx/pixel.h"

TEST(Bitmap, CreateRefusesEmptySizes) {
    EXPECT_EQ(CreateBitmapBuffer(0, 10, 1), nullptr);
    EXPECT_EQ(CreateBitmapBuffer(10, 0, 1), nullptr);
    EXPECT_EQ(CreateBitmapBuffer(-1, 10, 1), nullptr);
    // At 4 bytes a pixel this is 40,000,000,000 bytes, more than 32-bit size arithmetic can hold,
    // so it must be refused rather than wrapped to a small allocation.
    EXPECT_EQ(CreateBitmapBuffer(100000, 100000, 2), nullptr);
    ImagePtr img = MakeImage(3, 2, 2);
    ASSERT_TRUE(img);
    // Format 2 uses 4 bytes a pixel, so 3 pixels make a pitch of 12, and two rows make the 24
    // bytes checked for zero below.
    EXPECT_EQ(img->pitch, 12);
    EXPECT_EQ(img->reserved, 0);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(ImagePixels(img.get())[i], 0);
    Image* raw = CreateBitmapBuffer(1, 1, 0);
    // Freeing goes through the address of the pointer and nulls it, so the second call receives
    // null and must accept it.
    FreeBitmapBuffer(&raw);
    EXPECT_EQ(raw, nullptr);
    FreeBitmapBuffer(&raw);
}

TEST(Bitmap, CloneCopiesAndClearZeroes) {
    ImagePtr img = MakeImage(2, 2, 1);
    Pixel16(img.get(), 1, 1) = 0xABCD;
    // The clone is a raw pointer the caller owns; wrapping it in ImagePtr frees it at the end of
    // the test.
    ImagePtr copy(CloneBitmapBuffer(img.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(Pixel16(copy.get(), 1, 1), 0xABCD);
    ClearBitmapBuffer(copy.get());
    EXPECT_EQ(Pixel16(copy.get(), 1, 1), 0);
    EXPECT_EQ(CloneBitmapBuffer(nullptr), nullptr);
}

TEST(Bitmap, BlitIsClippedToBothImages) {
    ImagePtr src = MakeImage(10, 10, 1), dst = MakeImage(10, 10, 1);
    // Each source pixel holds a distinct nonzero value that tells its position, so a 0 in the
    // target means nothing was copied there.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) Pixel16(src.get(), x, y) = static_cast<uint16_t>(y * 10 + x + 1);
    BlitImageClipped(dst.get(), -5, -5, src.get());
    EXPECT_EQ(Pixel16(dst.get(), 0, 0), 56);  // source (5, 5)
    EXPECT_EQ(Pixel16(dst.get(), 4, 4), 100);
    EXPECT_EQ(Pixel16(dst.get(), 5, 5), 0);
    // Only source columns 0 and 1 of row 0 fit at (8, 9), so target (9, 9) receives source (1, 0),
    // which is 0 * 10 + 1 + 1 = 2.
    BlitImageClipped(dst.get(), 8, 9, src.get());
    EXPECT_EQ(Pixel16(dst.get(), 9, 9), 2);
    ImagePtr other = MakeImage(10, 10, 2);
    BlitImageClipped(other.get(), 0, 0, src.get());  // formats differ
    EXPECT_EQ(Pixel32(other.get(), 0, 0), 0u);
}

TEST(Pixel, PackAndUnpack) {
    EXPECT_EQ(PackPixel1555(255, 255, 255, 255), 0xFFFF);
    EXPECT_EQ(PackPixel4444(255, 255, 255, 255), 0xFFFF);
    EXPECT_EQ(PackPixel8888(1, 2, 3, 4), 0x01020304u);
    // Alpha 0x7F lacks the top bit, so the single alpha bit is 0. Red 0xF8 >> 3 is 31, and 31 <<
    // 10 is 0x7C00.
    EXPECT_EQ(PackPixel1555(0x7F, 0xF8, 0, 0), 0x7C00);
    uint8_t a, r, g, b;
    // The alpha bit widens to 0 or 255, but five-bit colour widens to at most 0xF8 because the low
    // three bits stay zero.
    UnpackArgb1555(0x8000, &a, &r, &g, &b);
    EXPECT_EQ(a, 255);
    EXPECT_EQ(r | g | b, 0);
    UnpackArgb1555(0x7FFF, &a, &r, &g, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(r, 0xF8);
    EXPECT_EQ(g, 0xF8);
    EXPECT_EQ(b, 0xF8);
    // Each four-bit value becomes the high half of its byte, so 0x1 gives 0x10.
    UnpackArgb4444(0x1234, &a, &r, &g, &b);
    EXPECT_EQ(a, 0x10);
    EXPECT_EQ(r, 0x20);
    EXPECT_EQ(g, 0x30);
    EXPECT_EQ(b, 0x40);
}

TEST(Pixel, ConvertWhiteIntoEachFormat) {
    const uint8_t white[3] = {255, 255, 255};
    ImagePtr f0 = MakeImage(1, 1, 0), f1 = MakeImage(1, 1, 1), f2 = MakeImage(1, 1, 2);
    // A null alpha plane means fully opaque, which is why the alpha bits are set in all three
    // results.
    ConvertRgbToImage(f0.get(), 1, 1, white, 0, 0, nullptr);
    ConvertRgbToImage(f1.get(), 1, 1, white, 0, 0, nullptr);
    ConvertRgbToImage(f2.get(), 1, 1, white, 0, 0, nullptr);
    EXPECT_EQ(Pixel16(f0.get(), 0, 0), 0xFFFF);
    EXPECT_EQ(Pixel16(f1.get(), 0, 0), 0xFFFF);
    EXPECT_EQ(Pixel32(f2.get(), 0, 0), 0xFFFFFFFFu);
}

TEST(Pixel, ConvertTakesARegionAndKeepsTheRest) {
    // 3x2 source: pixel values 0x10 * index in red.
    std::vector<uint8_t> rgb(18, 0), alpha(6, 255);
    // Red runs from 0x10 in the first pixel to 0x60 in the last, whose alpha is then set to 0.
    for (int i = 0; i < 6; ++i) rgb[i * 3] = static_cast<uint8_t>(0x10 * (i + 1));
    alpha[5] = 0;
    ImagePtr img = MakeImage(2, 2, 2);
    // The offset picks the source pixel that lands at (0, 0). Image (1, 1) is therefore source (2,
    // 1), the transparent one, and its red 0x60 survives although its alpha is 0.
    ConvertRgbToImage(img.get(), 3, 2, rgb.data(), 1, 0, alpha.data());
    EXPECT_EQ(Pixel32(img.get(), 0, 0), 0xFF200000u);
    EXPECT_EQ(Pixel32(img.get(), 1, 1), 0x00600000u);
    ImagePtr shifted = MakeImage(2, 2, 2);
    // With a negative offset the source starts inside the image: source (0, 0), red 0x10, lands at
    // (1, 1).
    ConvertRgbToImage(shifted.get(), 3, 2, rgb.data(), -1, -1, nullptr);
    EXPECT_EQ(Pixel32(shifted.get(), 0, 0), 0u);  // outside the source
    EXPECT_EQ(Pixel32(shifted.get(), 1, 1), 0xFF100000u);
}

TEST(Pixel, CropToOpaqueAndNonBlack) {
    ImagePtr img = MakeImage(6, 5, 1);
    int x = 0, y = 0;
    EXPECT_EQ(CropToOpaque(img.get(), &x, &y, 6, 5), nullptr);
    Pixel16(img.get(), 2, 1) = 0xF000;  // opaque black
    Pixel16(img.get(), 4, 3) = 0x0100;  // transparent red
    // The requested 100 by 100 exceeds the 6 by 5 image and has to be limited to it. The single
    // opaque pixel gives a box one pixel wide, and x and y receive its corner.
    ImagePtr opaque(CropToOpaque(img.get(), &x, &y, 100, 100));
    ASSERT_TRUE(opaque);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 1);
    EXPECT_EQ(opaque->width, 1);
    // Both still hold the corner (2, 1) from the crop above, so they are zeroed before the next
    // call.
    x = y = 0;
    // This crop looks at colour and ignores alpha, so it skips the opaque black pixel and finds
    // the transparent red one.
    ImagePtr coloured(CropToNonBlack(img.get(), &x, &y, 6, 5));
    ASSERT_TRUE(coloured);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 3);
    ImagePtr wide = MakeImage(2, 2, 2);
    x = y = 0;
    EXPECT_EQ(CropToOpaque(wide.get(), &x, &y, 2, 2), nullptr);
}

// 0x1F is cut to 0x10, leaving an error of 15. The right and lower neighbours each gain 15 * 3 / 8
// = 5 and the diagonal one gains 15 / 4 = 3, in integer division. The neighbours lie in the last
// row or column, so they keep the sum unquantised.
TEST(Pixel, DitherTo4BitsQuantisesAllButTheLastRowAndColumn) {
    uint8_t px[4] = {0x1F, 0x1F, 0x1F, 0x1F};
    EXPECT_EQ(DitherTo4Bits(px, 2, 2, 1), 0);
    EXPECT_EQ(px[0], 0x10);
    EXPECT_EQ(px[1], 0x1F + 15 * 3 / 8);
    EXPECT_EQ(px[2], 0x1F + 15 * 3 / 8);
    EXPECT_EQ(px[3], 0x1F + 15 / 4);
    EXPECT_EQ(DitherTo4Bits(nullptr, 2, 2, 1), -2);
}

TEST(Pixel, DitherTo555KeepsAlphaAndFiveBits) {
    ImagePtr img = MakeImage(4, 2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) Pixel32(img.get(), x, y) = 0x80FFFFFFu;
    // Unlike the 4-bit dither, the last row and column are reduced too: the mask below checks the
    // low three bits of each colour in every pixel. Alpha is left out of the rounding.
    DitherTo555(img.get());
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            uint32_t p = Pixel32(img.get(), x, y);
            EXPECT_EQ(p >> 24, 0x80u);
            EXPECT_EQ(p & 0x070707u, 0u);
        }
    }
    EXPECT_EQ(Pixel32(img.get(), 0, 0), 0x80F8F8F8u);
}
