// Surfaces: conversion of Image pixels, the handle table, rotated, scaled,
// mirrored and oval pictures, refilling.
#include <gtest/gtest.h>

#include "display/kestrix/surface.h"
#include "tests/display/kestrix/kestrix_test_util.h"

namespace kestrix {
namespace {

using test::ImageHolder;
using test::TestDisplay;

TEST(SurfaceTest, PixelConversion) {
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
        uint8_t bytes[4] = {static_cast<uint8_t>(c.pixel), static_cast<uint8_t>(c.pixel >> 8),
                            static_cast<uint8_t>(c.pixel >> 16), static_cast<uint8_t>(c.pixel >> 24)};
        uint16_t colour;
        uint8_t alpha;
        ConvertPixel(bytes, c.format, &colour, &alpha);
        EXPECT_EQ(colour, c.colour) << c.format << " " << std::hex << c.pixel;
        EXPECT_EQ(alpha, c.alpha) << c.format << " " << std::hex << c.pixel;
    }
}

TEST(SurfaceTest, HandlesAreReusedLowestFirst) {
    TestDisplay d;
    ImageHolder img(10, 10, 0);
    EXPECT_EQ(d->CreateSurfaceFromImage(img.image), 1);
    EXPECT_EQ(d->CreateSurfaceFromImage(img.image), 2);
    d->ReleaseSurface(1);
    EXPECT_EQ(d->GetSurfaceWidth(1), 0);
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
    EXPECT_EQ(d->ReleaseSurface(0), 0);
    EXPECT_EQ(d->ReleaseSurface(99), 0);
    EXPECT_EQ(d->ReleaseSurface(-4), 0);
    EXPECT_EQ(d->GetSurfaceWidth(h), 4);
    EXPECT_EQ(d->CreateSurfaceFromImage(nullptr), 0);
    EXPECT_EQ(d->DrawSurface(0, 0, 77, 0, 0xFFFFFFFF), 0);
}

TEST(SurfaceTest, RowLayout) {
    TestDisplay d;
    ImageHolder img(3, 2, 0);
    int h = d->CreateSurfaceFromImage(img.image);
    const PixelBuffer& p = *d->Surface(h)->base->Record();
    EXPECT_EQ(p.pitch, 16);
    EXPECT_EQ(p.pitch / 2, 8) << "alpha rows";
    EXPECT_EQ(p.value, 255u);
}

TEST(SurfaceTest, ScaledPictureTakesNearestSourcePixels) {
    TestDisplay d;
    ImageHolder img(10, 10, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) img.Set16(x, y, static_cast<uint16_t>(0x8000 | (y * 10 + x)));
    int h = d->CreateScaledSurface(img.image, 0.5f, 2.0f);
    const PixelBuffer& p = *d->Surface(h)->base->Record();
    ASSERT_EQ(p.width, 5);
    ASSERT_EQ(p.height, 20);
    EXPECT_EQ(p.Row(3)[1] & 0x1F, (1 * 10 + 2) & 0x1F);
    EXPECT_EQ(d->CreateScaledSurface(img.image, 0.05f, 1.0f) > 0, true);
    int none = d->CreateScaledSurface(img.image, 0.05f, 1.0f);
    EXPECT_EQ(d->GetSurfaceWidth(none), 0);
    EXPECT_FALSE(d->Surface(none)->HasPicture());
    int huge = d->CreateScaledSurface(img.image, 1e7f, 1e7f);
    EXPECT_FALSE(d->Surface(huge)->HasPicture());
}

TEST(SurfaceTest, RotatedSizes) {
    TestDisplay d;
    ImageHolder img(10, 6, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) img.Set16(x, y, 0xFFFF);
    int h = d->CreateRotatedSurface(img.image, 90, 0, 0);
    EXPECT_EQ(d->GetSurfaceWidth(h), 6);
    EXPECT_EQ(d->GetSurfaceHeight(h), 10);
    ImageHolder sq(10, 10, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) sq.Set16(x, y, 0xFFFF);
    int r = d->CreateRotatedSurface(sq.image, 45, 0, 0);
    EXPECT_EQ(d->GetSurfaceWidth(r), 14);
    EXPECT_EQ(d->GetSurfaceHeight(r), 14);
    EXPECT_TRUE(d->Surface(r)->HasPicture());
}

TEST(SurfaceTest, CreateSurfaceIsFullyTransparent) {
    TestDisplay d;
    d.Fill(0x1234);
    int h = d->CreateSurface(4, 4, 0);
    d->DrawSurface(0, 0, h, 0, 0xFFFFFFFF);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(d.Px(x, y), 0x1234);
}

TEST(SurfaceTest, OvalCut) {
    TestDisplay d;
    ImageHolder img(8, 6, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) img.Set16(x, y, 0xFFFF);
    int h = d->CreateSurfaceFromImage(img.image);
    SurfacePlane* oval = d->Surface(h)->MakeOval();
    ASSERT_NE(oval, nullptr);
    const char* rows[6] = {"....X...", "..XXXX..", ".XXXXXX.", ".XXXXXX.", "..XXXX..", "....X..."};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(oval->Record()->AlphaRow(y)[x], rows[y][x] == 'X' ? 32 : 0) << x << "," << y;
}

TEST(SurfaceTest, UpdateSurfaceCopiesAndClearsTheRest) {
    TestDisplay d;
    ImageHolder base(6, 6, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) base.Set16(x, y, 0xFFFF);
    int h = d->CreateSurfaceFromImage(base.image);
    ImageHolder img(4, 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) img.Set16(x, y, static_cast<uint16_t>(0x8000 | (y * 4 + x)));
    d->UpdateSurface(h, -2, -2, img.image);
    const PixelBuffer& p = *d->Surface(h)->base->Record();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            bool inside = x < 2 && y < 2;
            EXPECT_EQ(p.AlphaRow(y)[x], inside ? 32 : 0) << x << "," << y;
            if (inside) {
                EXPECT_EQ(p.Row(y)[x], (y + 2) * 4 + x + 2);
            }
        }
    d->UpdateSurface(h, 100, 100, img.image);  // wholly outside: everything transparent
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(p.AlphaRow(y)[x], 0);
    d->UpdateSurface(h, 0, 0, nullptr);
    d->UpdateSurface(12345, 0, 0, img.image);
}

TEST(SurfaceTest, BadImageHeadersMakeNoPicture) {
    TestDisplay d;
    ImageHolder img(4, 4, 0);
    img.image->pitch = 2;  // shorter than a row
    int h = d->CreateSurfaceFromImage(img.image);
    EXPECT_FALSE(d->Surface(h)->HasPicture());
    img.image->pitch = 8;
    img.image->width = -1;
    EXPECT_FALSE(d->Surface(d->CreateSurfaceFromImage(img.image))->HasPicture());
}

}  // namespace
}  // namespace kestrix
