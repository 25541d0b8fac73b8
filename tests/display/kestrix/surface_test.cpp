// Surfaces: conversion of Image pixels, the handle table, rotated, scaled,
// mirrored and oval pictures, refilling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/kestrix/surface.h"
#include "tests/display/kestrix/kestrix_test_util.h"

namespace kestrix {
namespace {

using test::ImageHolder;
using test::TestDisplay;

// Checks the three pixel layouts one pixel at a time: 0 is 1-5-5-5, 1 is 4-4-4-4 and 2 is four
// bytes with blue first. The result is a 565 colour and an alpha from 0 to 32.
TEST(SurfaceTest, PixelConversion) {
    // Widened channels get zero low bits, so five-bit green 31 becomes 62 and white 0x7FFF turns
    // into 0xFFDF. Four-bit alpha is doubled, so its maximum 15 gives 30, not 32. Eight-bit alpha
    // reaches both 16 for 0x80 and 32 for 0xFF.
    struct Case {
        int format;
        uint32_t pixel;
        uint16_t colour;
        uint8_t alpha;
    } cases[] = {
        {0, 0x8000 | (31 << 10), 0xF800, 32},
        {0, 0x7FFF, 0xFFDF, 0},
        {1, 0xF8C4, (8 << 12) | (12 << 7) | (4 << 1), 30},
        {1, 0x0FFF, (15 << 12) | (15 << 7) | (15 << 1), 0},
        {2, 0x80302010, ((0x30 >> 3) << 11) | ((0x20 >> 2) << 5) | (0x10 >> 3), 16},
        {2, 0xFFFFFFFF, 0xFFFF, 32},
        {7, 0x8000, 0, 32},  // unknown formats read as 1-5-5-5
    };
    for (const Case& c : cases) {
        // The bytes are laid out lowest first, as in an image row, whatever the byte order of the
        // machine. The 16-bit formats have their pixel in the first two.
        uint8_t bytes[4] = {static_cast<uint8_t>(c.pixel), static_cast<uint8_t>(c.pixel >> 8),
                            static_cast<uint8_t>(c.pixel >> 16), static_cast<uint8_t>(c.pixel >> 24)};
        uint16_t colour;
        uint8_t alpha;
        ConvertPixel(bytes, c.format, &colour, &alpha);
        EXPECT_EQ(colour, c.colour) << c.format << " " << std::hex << c.pixel;
        EXPECT_EQ(alpha, c.alpha) << c.format << " " << std::hex << c.pixel;
    }
}

// Handles count from 1, and a released number is given out again before a higher one, whichever
// create call asks. Handle 2 stays live throughout, so the freed slot 1 is the only gap.
TEST(SurfaceTest, HandlesAreReusedLowestFirst) {
    TestDisplay d;
    ImageHolder img(10, 10, 0);
    EXPECT_EQ(d->CreateSurfaceFromImage(img.image), 1);
    EXPECT_EQ(d->CreateSurfaceFromImage(img.image), 2);
    d->ReleaseSurface(1);
    // A released handle answers with width 0 instead of the old picture's size.
    EXPECT_EQ(d->GetSurfaceWidth(1), 0);
    // The 10 x 10 source gives 10 * 0.5 = 5 columns and 10 * 2 = 20 rows.
    EXPECT_EQ(d->CreateScaledSurface(img.image, 0.5f, 2.0f), 1);
    EXPECT_EQ(d->GetSurfaceWidth(1), 5);
    EXPECT_EQ(d->GetSurfaceHeight(1), 20);
    d->ReleaseSurface(1);
    // A transparent picture turned keeps no picture, but it has its handle.
    int turned = d->CreateRotatedSurface(img.image, 90, 0, 0);
    EXPECT_EQ(turned, 1);
    EXPECT_FALSE(d->Surface(turned)->HasPicture());
}

TEST(SurfaceTest, ReleaseOfUnknownHandlesDoesNothing) {
    TestDisplay d;
    ImageHolder img(4, 4, 0);
    int h = d->CreateSurfaceFromImage(img.image);
    // Zero, a number beyond the table and a negative one all return 0, and the live surface must
    // keep its width of 4 afterwards.
    EXPECT_EQ(d->ReleaseSurface(0), 0);
    EXPECT_EQ(d->ReleaseSurface(99), 0);
    EXPECT_EQ(d->ReleaseSurface(-4), 0);
    EXPECT_EQ(d->GetSurfaceWidth(h), 4);
    // A null image takes no handle: the result is 0, while real handles start at 1.
    EXPECT_EQ(d->CreateSurfaceFromImage(nullptr), 0);
    EXPECT_EQ(d->DrawSurface(0, 0, 77, 0, 0xFFFFFFFF), 0);
}

TEST(SurfaceTest, RowLayout) {
    TestDisplay d;
    ImageHolder img(3, 2, 0);
    int h = d->CreateSurfaceFromImage(img.image);
    const PixelBuffer& p = *d->Surface(h)->base->Record();
    // Three 565 pixels need 6 bytes, but the row takes 16, room for eight pixels. Alpha uses one
    // byte per pixel, hence half the pitch.
    EXPECT_EQ(p.pitch, 16);
    EXPECT_EQ(p.pitch / 2, 8) << "alpha rows";
    EXPECT_EQ(p.value, 255u);
}

TEST(SurfaceTest, ScaledPictureTakesNearestSourcePixels) {
    TestDisplay d;
    ImageHolder img(10, 10, 0);
    // Each pixel holds its own index, y * 10 + x, below the opaque bit, so a target pixel tells
    // which source pixel it came from.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) img.Set16(x, y, static_cast<uint16_t>(0x8000 | (y * 10 + x)));
    int h = d->CreateScaledSurface(img.image, 0.5f, 2.0f);
    const PixelBuffer& p = *d->Surface(h)->base->Record();
    ASSERT_EQ(p.width, 5);
    ASSERT_EQ(p.height, 20);
    // Target column 1 comes from source column 1 / 0.5 = 2 and target row 3 from source row 3 / 2
    // = 1, so index 12 is expected. Only the low five bits are compared, because blue keeps its
    // place in 565 while the bits above it move.
    EXPECT_EQ(p.Row(3)[1] & 0x1F, (1 * 10 + 2) & 0x1F);
    EXPECT_EQ(d->CreateScaledSurface(img.image, 0.05f, 1.0f) > 0, true);
    // Ten columns at 0.05 are half a pixel, which leaves no width. The call still hands out a
    // handle, whose surface has no picture and reports width 0.
    int none = d->CreateScaledSurface(img.image, 0.05f, 1.0f);
    EXPECT_EQ(d->GetSurfaceWidth(none), 0);
    EXPECT_FALSE(d->Surface(none)->HasPicture());
    // Each side would be 100 million pixels. The surface record must still exist, since it is
    // dereferenced here, but without a picture.
    int huge = d->CreateScaledSurface(img.image, 1e7f, 1e7f);
    EXPECT_FALSE(d->Surface(huge)->HasPicture());
}

TEST(SurfaceTest, RotatedSizes) {
    TestDisplay d;
    ImageHolder img(10, 6, 0);
    // The source has to be opaque, because a wholly transparent picture keeps no picture after
    // turning.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) img.Set16(x, y, 0xFFFF);
    // A quarter turn swaps the sides, 10 x 6 to 6 x 10.
    int h = d->CreateRotatedSurface(img.image, 90, 0, 0);
    EXPECT_EQ(d->GetSurfaceWidth(h), 6);
    EXPECT_EQ(d->GetSurfaceHeight(h), 10);
    ImageHolder sq(10, 10, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) sq.Set16(x, y, 0xFFFF);
    // At 45 degrees a square of side 10 spans 10 * (cos 45 + sin 45) = 14.14 pixels each way, cut
    // to 14.
    int r = d->CreateRotatedSurface(sq.image, 45, 0, 0);
    EXPECT_EQ(d->GetSurfaceWidth(r), 14);
    EXPECT_EQ(d->GetSurfaceHeight(r), 14);
    EXPECT_TRUE(d->Surface(r)->HasPicture());
}

// Quarter turns move every pixel whole: row letter and column digit of the
// source pixel each target pixel shows ("..": transparent). The 10 x 6
// source's top-left pixel is transparent, so its turns differ in shape too;
// the one-pixel-thin pictures must not vanish.
TEST(SurfaceTest, QuarterTurnsGolden) {
    struct Case {
        int w, h, degrees;
        std::vector<std::string> rows;
    };
    // The turns are clockwise. For a source of w x h, target (x, y) shows row h-1-x, column y at
    // 90 degrees; row h-1-y, column w-1-x at 180; and row x, column w-1-y at 270. So the 10 x 6
    // picture by 90 starts with row 5, column 0: "f0".
    const Case cases[] = {
        {10, 6, 90, {
            "f0 e0 d0 c0 b0 ..",
            "f1 e1 d1 c1 b1 a1",
            "f2 e2 d2 c2 b2 a2",
            "f3 e3 d3 c3 b3 a3",
            "f4 e4 d4 c4 b4 a4",
            "f5 e5 d5 c5 b5 a5",
            "f6 e6 d6 c6 b6 a6",
            "f7 e7 d7 c7 b7 a7",
            "f8 e8 d8 c8 b8 a8",
            "f9 e9 d9 c9 b9 a9",
        }},
        {10, 6, 180, {
            "f9 f8 f7 f6 f5 f4 f3 f2 f1 f0",
            "e9 e8 e7 e6 e5 e4 e3 e2 e1 e0",
            "d9 d8 d7 d6 d5 d4 d3 d2 d1 d0",
            "c9 c8 c7 c6 c5 c4 c3 c2 c1 c0",
            "b9 b8 b7 b6 b5 b4 b3 b2 b1 b0",
            "a9 a8 a7 a6 a5 a4 a3 a2 a1 ..",
        }},
        {10, 6, 270, {
            "a9 b9 c9 d9 e9 f9",
            "a8 b8 c8 d8 e8 f8",
            "a7 b7 c7 d7 e7 f7",
            "a6 b6 c6 d6 e6 f6",
            "a5 b5 c5 d5 e5 f5",
            "a4 b4 c4 d4 e4 f4",
            "a3 b3 c3 d3 e3 f3",
            "a2 b2 c2 d2 e2 f2",
            "a1 b1 c1 d1 e1 f1",
            ".. b0 c0 d0 e0 f0",
        }},
        {5, 1, 90, {
            "a0",
            "a1",
            "a2",
            "a3",
            "a4",
        }},
        {5, 1, 180, {
            "a4 a3 a2 a1 a0",
        }},
        {5, 1, 270, {
            "a4",
            "a3",
            "a2",
            "a1",
            "a0",
        }},
        {1, 5, 90, {
            "e0 d0 c0 b0 a0",
        }},
        {1, 5, 180, {
            "e0",
            "d0",
            "c0",
            "b0",
            "a0",
        }},
        {1, 5, 270, {
            "a0 b0 c0 d0 e0",
        }},
    };
    for (const Case& c : cases) {
        TestDisplay d;
        ImageHolder img(c.w, c.h, 0);
        // Red holds the row and blue the column; every pixel is opaque but
        // the 10 x 6 picture's top-left one.
        const bool holed = c.w > 1 && c.h > 1;
        // In 1-5-5-5 the row goes to bits 10 to 14 and the column to bits 0 to 4, so both must
        // stay below 32. The thin pictures keep their first pixel opaque.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                img.Set16(x, y, static_cast<uint16_t>((x || y || !holed ? 0x8000 : 0) | (y << 10) | x));
        const int h = d->CreateRotatedSurface(img.image, c.degrees, 0, 0);
        const SurfaceRecord* rec = d->Surface(h);
        ASSERT_NE(rec, nullptr);
        ASSERT_TRUE(rec->HasPicture()) << c.w << "x" << c.h << " by " << c.degrees;
        const PixelBuffer& p = *rec->base->Record();
        std::vector<std::string> got;
        for (int y = 0; y < p.height; ++y) {
            std::string row;
            for (int x = 0; x < p.width; ++x) {
                if (x) row += ' ';
                // Alpha decides before colour is read, so a transparent pixel prints the same
                // whatever colour it holds.
                if (p.AlphaRow(y)[x] == 0) {
                    row += "..";
                } else {
                    // Red sits in the top five bits of 565 and blue in the low five, both
                    // unchanged by the conversion: 5 in red prints 'f'. One digit is enough for
                    // the column because no source is wider than 10.
                    row += static_cast<char>('a' + (p.Row(y)[x] >> 11));
                    row += static_cast<char>('0' + (p.Row(y)[x] & 31));
                }
            }
            got.push_back(row);
        }
        EXPECT_EQ(got, c.rows) << c.w << "x" << c.h << " by " << c.degrees;
    }
}

TEST(SurfaceTest, CreateSurfaceIsFullyTransparent) {
    TestDisplay d;
    // The background colour must survive the draw; a pixel of the new surface that was not
    // transparent would replace it.
    d.Fill(0x1234);
    int h = d->CreateSurface(4, 4, 0);
    d->DrawSurface(0, 0, h, 0, 0xFFFFFFFF);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(d.Px(x, y), 0x1234);
}

TEST(SurfaceTest, OvalCut) {
    TestDisplay d;
    ImageHolder img(8, 6, 0);
    // With an opaque source, the zero alphas found below can only come from the oval cut.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) img.Set16(x, y, 0xFFFF);
    int h = d->CreateSurfaceFromImage(img.image);
    SurfacePlane* oval = d->Surface(h)->MakeOval();
    ASSERT_NE(oval, nullptr);
    // The expected mask is not quite symmetric: with an even width of 8 the single pixel of the
    // first and last rows falls in column 4, right of the middle, while the wider rows are
    // centred.
    const char* rows[6] = {"....X...", "..XXXX..", ".XXXXXX.", ".XXXXXX.", "..XXXX..", "....X..."};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(oval->Record()->AlphaRow(y)[x], rows[y][x] == 'X' ? 32 : 0) << x << "," << y;
}

TEST(SurfaceTest, UpdateSurfaceCopiesAndClearsTheRest) {
    TestDisplay d;
    ImageHolder base(6, 6, 0);
    // The old picture is opaque all over, so pixels that the update fails to clear show up with
    // alpha 32.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) base.Set16(x, y, 0xFFFF);
    int h = d->CreateSurfaceFromImage(base.image);
    ImageHolder img(4, 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) img.Set16(x, y, static_cast<uint16_t>(0x8000 | (y * 4 + x)));
    // At offset -2, -2 the 4 x 4 image loses its first two rows and columns, and only its lower
    // right 2 x 2 part lands on the surface.
    d->UpdateSurface(h, -2, -2, img.image);
    // This reference is read again after the next update, so the test relies on the surface being
    // refilled in place.
    const PixelBuffer& p = *d->Surface(h)->base->Record();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            bool inside = x < 2 && y < 2;
            EXPECT_EQ(p.AlphaRow(y)[x], inside ? 32 : 0) << x << "," << y;
            if (inside) {
                // Target (0, 0) shows image pixel (2, 2), index 2 * 4 + 2 = 10. Indices stay below
                // 16, so they fit in blue and read the same in 565.
                EXPECT_EQ(p.Row(y)[x], (y + 2) * 4 + x + 2);
            }
        }
    d->UpdateSurface(h, 100, 100, img.image);  // wholly outside: everything transparent
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(p.AlphaRow(y)[x], 0);
    // A null image and an unknown handle have no checked result; both calls just have to return.
    d->UpdateSurface(h, 0, 0, nullptr);
    d->UpdateSurface(12345, 0, 0, img.image);
}

TEST(SurfaceTest, BadImageHeadersMakeNoPicture) {
    TestDisplay d;
    ImageHolder img(4, 4, 0);
    // Four 16-bit pixels need 8 bytes per row.
    img.image->pitch = 2;  // shorter than a row
    int h = d->CreateSurfaceFromImage(img.image);
    EXPECT_FALSE(d->Surface(h)->HasPicture());
    // The pitch is made valid again so that the negative width is the only thing wrong with the
    // header.
    img.image->pitch = 8;
    img.image->width = -1;
    EXPECT_FALSE(d->Surface(d->CreateSurfaceFromImage(img.image))->HasPicture());
}

}  // namespace
}  // namespace kestrix

namespace kestrix {
namespace {

// The blend modes by their numbers: planes have ten, rectangles cover and
// fade, lines fade; any other number has no routine and a blit with it
// reports 0x62554254 and draws nothing.
TEST(BlitModeTest, NumbersAndRoutines) {
    struct Case { int number; bool plane, rect, line; };
    const Case cases[] = {
        {0, true, true, false},   {1, false, false, false}, {2, false, false, false}, {3, true, true, true},
        {4, true, false, false},  {5, true, false, false},  {6, true, false, false},  {7, true, false, false},
        {8, true, false, false},  {9, true, false, false},  {10, true, false, false}, {11, true, false, false},
        {12, false, false, false}, {-1, false, false, false},
    };
    // This array runs in parallel with the numbers below it: entry i here must have value i there.
    // Numbers 1 and 2 have no name.
    const BlitMode named[] = {BlitMode::kCover,       BlitMode::kFade,       BlitMode::kTint,
                              BlitMode::kTintLight,   BlitMode::kLight,      BlitMode::kLightScaled,
                              BlitMode::kFadeScaled,  BlitMode::kTintLightScaled, BlitMode::kTintScaled,
                              BlitMode::kCoverScaled};
    const int numbers[] = {0, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (size_t i = 0; i < std::size(named); ++i) EXPECT_EQ(static_cast<int>(named[i]), numbers[i]);

    SurfacePlane plane;
    ASSERT_EQ(plane.Allocate(4, 4), 0);
    RectShape rect(2, 2, 0xFFFFFFFF);
    LineShape line(3, 0, 0xFFFFFFFF);
    RenderTarget target;
    ASSERT_EQ(target.Allocate(8, 8), 0);
    // The routine depends on the source shape as well as the mode, so each number is asked of a
    // plane, a rectangle and a line.
    for (const Case& c : cases) {
        const BlitMode mode = static_cast<BlitMode>(c.number);
        EXPECT_EQ(plane.GetBlitRoutine(mode) != nullptr, c.plane) << c.number;
        EXPECT_EQ(rect.GetBlitRoutine(mode) != nullptr, c.rect) << c.number;
        EXPECT_EQ(line.GetBlitRoutine(mode) != nullptr, c.line) << c.number;
        // Modes 4 to 11 work for planes but still fail here, because the source is a rectangle.
        if (!c.rect) {
            EXPECT_EQ(target.Blit(rect, mode), 0x62554254) << c.number;
        }
    }
}

// A clip view made again in place matches a fresh one, whatever it showed
// before: rectangles inside, across the edges and wholly outside.
TEST(RenderTargetTest, SubViewMadeInPlaceMatchesANewOne) {
    RenderTarget screen;
    ASSERT_EQ(screen.Allocate(64, 48), 0);
    screen.SetValue(0x80u);
    // In order: inside; cut at the left and top; cut at the right and bottom, leaving 4 x 8;
    // starting just past the last column; starting just past the last row; ending left of the
    // screen; zero width; the whole screen.
    const int rects[][4] = {{10, 5, 20, 8},  {-4, -3, 10, 10}, {60, 40, 30, 30}, {64, 0, 5, 5},
                            {0, 48, 5, 5},   {-20, 0, 10, 5},  {5, 5, 0, 4},     {0, 0, 64, 48}};
    // One view object serves all 64 pairs of rectangles, so state left by an earlier clip would
    // show up.
    RenderTarget reused;
    for (const auto& before : rects) {
        for (const auto& r : rects) {
            // The first call puts the view into its earlier state and the second is the one under
            // test. An empty or cut view followed by a full one is covered, and the reverse.
            screen.MakeSubView(reused, before[0], before[1], before[2], before[3]);
            screen.MakeSubView(reused, r[0], r[1], r[2], r[3]);
            const auto fresh = screen.CreateSubView(r[0], r[1], r[2], r[3]);
            // The comparison covers position, size, pitch and value, so views wholly outside the
            // screen must also agree on how emptiness is recorded.
            const PixelBuffer& a = *reused.Record();
            const PixelBuffer& b = *fresh->Record();
            const std::string what = std::to_string(r[0]) + "," + std::to_string(r[1]) + " after " +
                                     std::to_string(before[0]) + "," + std::to_string(before[1]);
            EXPECT_EQ(a.pixels, b.pixels) << what;
            EXPECT_EQ(a.width, b.width) << what;
            EXPECT_EQ(a.height, b.height) << what;
            EXPECT_EQ(a.pitch, b.pitch) << what;
            EXPECT_EQ(a.x, b.x) << what;
            EXPECT_EQ(a.y, b.y) << what;
            EXPECT_EQ(a.value, b.value) << what;
        }
    }
}

}  // namespace
}  // namespace kestrix
