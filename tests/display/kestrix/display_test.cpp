// The display object: set-up, clearing, surface drawing with its flags and
// modes, clipping, primitives and the image surface cache.
#include <gtest/gtest.h>

#include "tests/display/kestrix/kestrix_test_util.h"

namespace kestrix {
namespace {

using test::ImageHolder;
using test::TestDisplay;

// The parts are not masked, so r and b must be 0 to 31 and g 0 to 63, or they spill into the next
// field. Rgb(31, 0, 0) gives 0xF800.
uint16_t Rgb(int r, int g, int b) { return static_cast<uint16_t>((r << 11) | (g << 5) | b); }

// A w x h surface of opaque white (565 0xFFFF).
int SolidSurface(CDisplayDDraw* d, int w, int h) {
    ImageHolder img(w, h, 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.Set32(x, y, 0xFFFFFFFF);
    return d->CreateSurfaceFromImage(img.image);
}

TEST(DisplayTest, InitSizes) {
    struct Case {
        int index, w, h;
    } cases[] = {{0, 800, 600}, {1, 1024, 768}, {2, 1280, 800}, {3, 1600, 900}, {9, 800, 600}};
    for (const Case& c : cases) {
        TestDisplay d(c.index);
        EXPECT_EQ(d->GetWidth(), c.w);
        EXPECT_EQ(d->GetHeight(), c.h);
        EXPECT_EQ(d->IsWindowed(), 1);
        int x, y, w, h;
        d->GetClipRect(&x, &y, &w, &h);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(d->ReleaseResources(), 0);
        EXPECT_EQ(d->RestoreResources(), 0);
        EXPECT_FALSE(d->SetTextureFilter(true));
    }
}

TEST(DisplayTest, TooManyFontsFailInit) {
    yxtest::TempDir dir;
    std::filesystem::create_directories(dir / "resbin");
    std::string list = "fontlist = {";
    for (int i = 0; i < 8; ++i)
        list += "{ font_path = \"/usr/share/fonts/truetype/wqy/\", font_name = \"wqy-microhei.ttc\", font_size_w = 12 },";
    yxtest::WriteFile(dir / "resbin/fontlist.cfg", list + "}");
    CDisplayDDraw d(dir.str());
    // With the list in use, the -1 below can be put down to its eight entries. The fullscreen try
    // gets its own object, so it does not start from a display whose set-up has failed.
    ASSERT_TRUE(d.UsesTrueType());
    EXPECT_EQ(d.InitWindowed(nullptr, 0), -1);
    CDisplayDDraw e(dir.str());
    EXPECT_EQ(e.InitFullscreen(nullptr, 0), -1);
}

TEST(DisplayTest, ClearConvertsTo565AndHonoursTheClip) {
    TestDisplay d;
    // Clear ignores the top byte: it is 0 here and the pixels are still written. FF, 80 and 40
    // lose their low bits and become 31, 32 and 8, which pack to 0xF800 + 0x400 + 8 = 0xFC08.
    d->Clear(0x00FF8040);
    EXPECT_EQ(d.Px(0, 0), 0xFC08);
    EXPECT_EQ(d.Px(799, 599), 0xFC08);
    d->SetClipRect(100, 100, 50, 50);
    d->EnableClip(true);
    d->Clear(0);
    EXPECT_EQ(d.Px(100, 100), 0);
    EXPECT_EQ(d.Px(149, 149), 0);
    EXPECT_EQ(d.Px(150, 149), 0xFC08);
    EXPECT_EQ(d.Px(99, 100), 0xFC08);
    d->EnableClip(false);
    d->Clear(0x00FFFFFF);
    EXPECT_EQ(d.Px(120, 120), 0xFFFF);
}

// Bit 15 decides whether a format-0 pixel is drawn; below it lie five bits each of red, green and
// blue. Green gains a zero as its lowest bit on the way to 565, so white becomes 31, 62, 31, which
// is 0xFFDF.
TEST(DisplayTest, PlainDrawCopiesOpaqueAndSkipsTransparent) {
    TestDisplay d;
    d.Fill(0x1111);
    ImageHolder img(4, 1, 0);
    img.Set16(0, 0, 0x8000 | 0x7C00);
    img.Set16(1, 0, 0x7C00);  // transparent
    img.Set16(2, 0, 0xFFFF);
    int h = d->CreateSurfaceFromImage(img.image);
    d->DrawSurface(10, 10, h, 0, 0xFFFFFFFF);
    EXPECT_EQ(d.Px(10, 10), 0xF800);
    EXPECT_EQ(d.Px(11, 10), 0x1111);
    EXPECT_EQ(d.Px(12, 10), 0xFFDF);
}

TEST(DisplayTest, ColourChoosesTheMode) {
    // Colour and flags together pick the mode. For half transparent white over black, green gives
    // 63 + (-1008 >> 5) = 31 and blue 31 - 16 = 15, because the shift rounds down; red ends at 16.
    // One light pass over black gives 30, 61, 30, and a second would overflow each field, so it
    // stops at white.
    struct Case {
        unsigned colour, flags;
        uint16_t before, expect;
    } cases[] = {
        // half transparent white over black: alpha' 16
        // (red from ((0 - 2047) * 16 + 0xFFFF) mod 65536 >> 11 = 16)
        {0x80FFFFFF, 0, 0, Rgb(16, 63 + ((0 - 63) * 16 >> 5), 31 + ((0 - 31) * 16 >> 5))},
        {0xFF0000FF, 0, 0, Rgb(0, 0, 29)},          // tint
        {0xFFFFFFFF, 0x10, 0, Rgb(30, 61, 30)},     // light
        {0xFFFFFFFF, 0x10, Rgb(30, 61, 30), 0xFFFF},  // saturates
        {0xFFFFFFFF, 0x800, 0, 0xFFFF},             // rotation is not applied
    };
    for (const Case& c : cases) {
        TestDisplay d;
        int h = SolidSurface(d.display.get(), 2, 2);
        d->SetRotation(90);
        d.Fill(c.before);
        d->DrawSurface(0, 0, h, c.flags, c.colour);
        EXPECT_EQ(d.Px(0, 0), c.expect) << std::hex << c.colour << " flags " << c.flags;
        EXPECT_EQ(d.Px(2, 0), c.before);
    }
}

TEST(DisplayTest, PivotPlacesTheSurface) {
    TestDisplay d;
    int h = SolidSurface(d.display.get(), 4, 4);
    // The pivot is the surface point that lands on the given position: 10 - 2 = 8 and 10 - 3 = 7
    // give the top left corner, so columns 8 to 11 and rows 7 to 10 are covered.
    d->SetPivot(2, 3);
    d->DrawSurface(10, 10, h, 0, 0xFFFFFFFF);
    EXPECT_EQ(d.Px(8, 7), 0xFFFF);
    EXPECT_EQ(d.Px(11, 10), 0xFFFF);
    EXPECT_EQ(d.Px(12, 10), 0);
    EXPECT_EQ(d.Px(7, 7), 0);
    // 0x400 with 0x10000: unscaled but with the pivot.
    d.Fill(0);
    // At scale 2 the surface would be 8 x 8 and reach over (12, 10), so that pixel staying black
    // shows that 0x10000 keeps the scale out.
    d->SetScale(2, 2);
    d->DrawSurface(10, 10, h, 0x400 | 0x10000, 0xFFFFFFFF);
    EXPECT_EQ(d.Px(8, 7), 0xFFFF);
    EXPECT_EQ(d.Px(12, 10), 0);
}

TEST(DisplayTest, ScaledDraw) {
    TestDisplay d;
    ImageHolder img(2, 2, 0);
    // Each pixel has its own number in the red field, which passes to 565 unchanged, so a screen
    // pixel shifted right by 11 names its source pixel.
    img.Set16(0, 0, 0x8000 | (1 << 10));
    img.Set16(1, 0, 0x8000 | (2 << 10));
    img.Set16(0, 1, 0x8000 | (3 << 10));
    img.Set16(1, 1, 0x8000 | (4 << 10));
    int h = d->CreateSurfaceFromImage(img.image);
    d->SetScale(2, 2);
    d->DrawSurface(0, 0, h, 0x400, 0xFFFFFFFF);
    int expect[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(d.Px(x, y) >> 11, expect[y][x]) << x << "," << y;
    EXPECT_EQ(d.Px(4, 0), 0);
    EXPECT_EQ(d.Px(0, 4), 0);
    // Almost 1: unscaled.
    d.Fill(0);
    d->SetScale(1.0005f, 1);
    d->DrawSurface(0, 0, h, 0x400, 0xFFFFFFFF);
    EXPECT_EQ(d.Px(1, 1) >> 11, 4);
    EXPECT_EQ(d.Px(2, 0), 0);
}

TEST(DisplayTest, ScaledDrawOneOrTwoColumnsVisible) {
    TestDisplay d;
    int h = SolidSurface(d.display.get(), 4, 4);
    // Scaled, the surface is 8 x 8. With a single visible column the draw is dropped, while two
    // columns are enough for it to appear down to row 7.
    d->SetScale(2, 2);
    d.Fill(0);
    d->DrawSurface(799, 0, h, 0x400, 0xFFFFFFFF);  // 1 column visible
    EXPECT_EQ(d.Px(799, 0), 0);
    d->DrawSurface(798, 0, h, 0x400, 0xFFFFFFFF);  // 2 columns
    EXPECT_EQ(d.Px(798, 0), 0xFFFF);
    EXPECT_EQ(d.Px(799, 7), 0xFFFF);
    // Far off-screen and absurd scales draw nothing and touch nothing.
    d->SetScale(1e8f, 1e8f);
    d->DrawSurface(-100000, -100000, h, 0x400, 0xFFFFFFFF);  // covers the screen
    EXPECT_EQ(d.Px(400, 300), 0xFFFF);
    d.Fill(0);
    d->SetScale(-3, 2);
    d->DrawSurface(10, 10, h, 0x400, 0xFFFFFFFF);
    EXPECT_EQ(d.Px(10, 10), 0);
}

TEST(DisplayTest, MirrorAndOval) {
    TestDisplay d;
    ImageHolder img(8, 6, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) img.Set16(x, y, static_cast<uint16_t>(0x8000 | x));
    int h = d->CreateSurfaceFromImage(img.image);
    d->DrawSurface(0, 0, h, 0x100, 0xFFFFFFFF);
    EXPECT_EQ(d.Px(0, 0) & 31, 7);
    EXPECT_EQ(d.Px(7, 0) & 31, 0);
    // White cannot come out of this image, which holds only 0 to 7 in blue, so a white corner
    // means nothing was drawn there. With both flags column 4 reads 4; mirrored it would read 7 -
    // 4 = 3.
    d.Fill(0xFFFF);
    d->DrawSurface(0, 0, h, 0x100 | 0x1000, 0xFFFFFFFF);
    EXPECT_EQ(d.Px(0, 0), 0xFFFF) << "oval, corner cut";
    EXPECT_EQ(d.Px(4, 0) & 31, 4) << "oval wins over mirror";
}

TEST(DisplayTest, ClipViewStopsDrawing) {
    TestDisplay d;
    int h = SolidSurface(d.display.get(), 40, 40);
    d->SetClipRect(100, 100, 50, 50);
    d->EnableClip(true);
    d->DrawSurface(130, 120, h, 0, 0xFFFFFFFF);
    EXPECT_EQ(d.Px(149, 120), 0xFFFF);
    EXPECT_EQ(d.Px(150, 120), 0);
    EXPECT_EQ(d.Px(130, 149), 0xFFFF);
    EXPECT_EQ(d.Px(130, 150), 0);
    d->DrawPixel(120, 130, 0xFFFF0000);
    EXPECT_EQ(d.Px(120, 130), 0xF800);
    d->DrawPixel(99, 120, 0xFFFF0000);
    EXPECT_EQ(d.Px(99, 120), 0);
    d->EnableClip(false);
    d->DrawPixel(99, 120, 0xFFFF0000);
    EXPECT_EQ(d.Px(99, 120), 0xF800);
    // A rectangle wholly outside the screen: nothing is drawn while clipping.
    d->SetClipRect(2000, 2000, 10, 10);
    d->EnableClip(true);
    d->FillRect(2000, 2000, 10, 10, 0xFFFFFFFF);
    d->Clear(0x00FFFFFF);
    d->DrawText(2000, 2000, "abc", 0xFFFFFFFF, 12, 0);
    // A clip with no visible area must not switch clipping off, or the next draw would reach the
    // whole screen.
    EXPECT_TRUE(d->IsClipEnabled());
}

TEST(DisplayTest, PixelBlend) {
    TestDisplay d;
    // Alpha 0x80 counts as 16 of 32. Red over black comes out as 16 here, while FillRect with the
    // same colour gives 15 further down: the two blends round differently.
    d->DrawPixel(0, 0, 0x80FF0000);
    EXPECT_EQ(d.Px(0, 0) >> 11, 16);
    d->DrawPixel(1, 0, 0x00FF0000);
    EXPECT_EQ(d.Px(1, 0), 0);
    d->DrawPixel(-1, 0, 0xFFFFFFFF);
    d->DrawPixel(800, 0, 0xFFFFFFFF);
    d->DrawPixel(0, 600, 0xFFFFFFFF);
}

TEST(DisplayTest, Lines) {
    TestDisplay d;
    // The end point is left out, so 0 to 3 lights columns 0 to 2. Drawn from right to left, the
    // line below still leaves out column 3: the right end is the open one both ways.
    d->DrawLine(0, 0, 3, 0, 0xFFFFFFFF);
    EXPECT_NE(d.Px(2, 0), 0);
    EXPECT_EQ(d.Px(3, 0), 0);
    // An opaque line keeps 1/32 of the background.
    d.Fill(Rgb(31, 0, 0));
    // The largest alpha is 31 of 32. Red goes from 31 to 31 + (-961 >> 5) = 0, as the shift rounds
    // down and swallows the remainder.
    d->DrawLine(3, 0, 0, 0, 0xFF000000);
    EXPECT_EQ(d.Px(0, 0), Rgb(31 + ((0 - 31) * 31 >> 5), 0, 0));
    EXPECT_EQ(d.Px(0, 0) >> 11, 0);
    EXPECT_EQ(d.Px(3, 0), Rgb(31, 0, 0));
    d.Fill(0);
    // The line moves half a row per column and halves round up: rows 0, 0.5, 1 and 1.5 become 0,
    // 1, 1 and 2. The scan runs row by row, like the expected list.
    d->DrawLine(0, 0, 4, 2, 0xFFFFFFFF);
    std::vector<std::pair<int, int>> lit;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            if (d.Px(x, y)) lit.push_back({x, y});
    EXPECT_EQ(lit, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 1}, {3, 2}}));
    // Up-right and steep lines stay on their path and inside the target.
    d.Fill(0);
    d->DrawLine(0, 5, 2, 0, 0xFFFFFFFF);
    int count = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) count += d.Px(x, y) != 0;
    EXPECT_EQ(count, 5);
    d->DrawLine(-100000, -5, 100000, 700, 0xFFFFFFFF);
    d->DrawLine(790, 590, 900, 700, 0xFFFFFFFF);
    d->DrawLine(5, 5, 5, 5, 0xFFFFFFFF);
}

// Every outline pixel is blended exactly once, for every size: a translucent
// outline blended twice would come out darker.
TEST(DisplayTest, RectOutlineTouchesEachPixelOnce) {
    struct Case { int w, h; };
    // In one-pixel-wide shapes opposite edges fall on each other, and in larger ones each corner
    // belongs to two edges; there a second blend could happen. A zero or negative size must draw
    // nothing.
    const Case cases[] = {{1, 1}, {4, 1}, {1, 4}, {2, 1}, {1, 2}, {2, 2}, {4, 3}, {3, 5}, {7, 7},
                          {0, 3}, {3, 0}, {-2, 3}, {3, -2}};
    const uint16_t back = Rgb(31, 0, 0);
    // alpha 0x80: a5 = 16, so each blend halves red (rounding down).
    const uint16_t once = Rgb(31 + ((0 - 31) * 16 >> 5), 0, 0);
    for (const Case& c : cases) {
        TestDisplay d;
        d.Fill(back);
        // One blend takes red from 31 to 15 and a second would take it on to 15 - 8 = 7, so the
        // two cannot be confused.
        d->DrawRect(10, 10, c.w, c.h, 0x80000000);
        int changed = 0, expected = 0;
        for (int y = 6; y < 20; ++y)
            for (int x = 6; x < 20; ++x) {
                const bool inside = c.w > 0 && c.h > 0 && x >= 10 && x < 10 + c.w && y >= 10 && y < 10 + c.h;
                const bool outline = inside && (x == 10 || x == 9 + c.w || y == 10 || y == 9 + c.h);
                expected += outline;
                changed += d.Px(x, y) != back;
                EXPECT_EQ(d.Px(x, y), outline ? once : back) << c.w << "x" << c.h << " at " << x << "," << y;
            }
        EXPECT_EQ(changed, expected) << c.w << "x" << c.h;
    }
}

// A clip rectangle that reaches past a screen edge clips drawing without
// moving it: every operation lands at its own screen coordinates.
TEST(DisplayTest, ClipPartlyOffScreenKeepsPositions) {
    struct Clip { int x, y, w, h; };
    const Clip clips[] = {{-10, 0, 100, 100}, {0, -10, 100, 100}, {-10, -10, 100, 100}, {5, 5, 100, 100},
                          {-300, -300, 400, 400}};
    for (const Clip& c : clips) {
        TestDisplay d;
        int solid = SolidSurface(d.display.get(), 4, 4);
        ImageHolder img(2, 2, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) img.Set32(x, y, 0xFF0000FF);
        d->SetClipRect(c.x, c.y, c.w, c.h);
        d->EnableClip(true);
        // Each operation has its own place and a colour other than black, so a lit pixel tells
        // where it landed. Moved by a clip origin of -10, the fill at 10 to 14 would miss its
        // place altogether.
        d->FillRect(10, 10, 5, 5, 0xFF00FF00);
        d->DrawPixel(20, 20, 0xFFFF0000);
        d->DrawLine(30, 30, 33, 30, 0xFFFFFFFF);
        d->DrawSurface(40, 40, solid, 0, 0xFFFFFFFF);
        d->DrawImage(50, 50, img.image);
        d->EnableClip(false);
        // Both come from the origin as given: -10 + 100 = 90. Clamping the origin to 0 while
        // keeping the width would widen the clip to 100.
        const int right = c.x + c.w, bottom = c.y + c.h;
        // What lies inside the clip is drawn where it was asked for, nothing else.
        auto expect = [&](int x, int y, bool drawn, const char* what) {
            const bool visible = x >= std::max(c.x, 0) && y >= std::max(c.y, 0) && x < right && y < bottom;
            EXPECT_EQ(d.Px(x, y) != 0, drawn && visible) << what << " at " << x << "," << y << " clip " << c.x << ","
                                                         << c.y;
        };
        for (int y = 8; y < 17; ++y)
            for (int x = 8; x < 17; ++x) expect(x, y, x >= 10 && x < 15 && y >= 10 && y < 15, "fill");
        expect(20, 20, true, "pixel");
        expect(19, 20, false, "pixel");
        for (int x = 29; x < 35; ++x) expect(x, 30, x >= 30 && x < 33, "line");
        for (int y = 38; y < 46; ++y)
            for (int x = 38; x < 46; ++x) expect(x, y, x >= 40 && x < 44 && y >= 40 && y < 44, "surface");
        for (int y = 48; y < 54; ++y)
            for (int x = 48; x < 54; ++x) expect(x, y, x >= 50 && x < 52 && y >= 50 && y < 52, "image");
    }
}

TEST(DisplayTest, Polygons) {
    TestDisplay d;
    float pts[] = {10, 10, 20, 10, 15, 20};
    d->DrawPolygon(0, pts, 0xFFFFFFFF);
    d->DrawPolygon(1, pts, 0xFFFFFFFF);
    EXPECT_EQ(d.Px(10, 10), 0);
    d->DrawPolygon(3, pts, 0xFFFFFFFF);
    EXPECT_NE(d.Px(10, 10), 0);
    EXPECT_NE(d.Px(19, 10), 0);
    d.Fill(0);
    unsigned colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    d->DrawPolygonShaded(3, pts, colours);
    EXPECT_EQ(d.Px(15, 10) & 0x07FF, 0) << "the first colour only";
    // 1e30 and NaN have no int value, and casting them straight to int is undefined in C++, so the
    // call has to cope with such coordinates.
    float bad[] = {1e30f, -1e30f, 0.0f / 0.0f, 5};
    d->DrawPolygon(2, bad, 0xFFFFFFFF);
}

TEST(DisplayTest, FillRect) {
    TestDisplay d;
    d->FillRect(5, 5, 3, 2, 0xFF00FF00);
    EXPECT_EQ(d.Px(5, 5), 0x07E0);
    EXPECT_EQ(d.Px(7, 6), 0x07E0);
    EXPECT_EQ(d.Px(8, 6), 0);
    // Alpha 0x07 loses its low three bits on the way to five and becomes 0, so the green stays.
    // With 0x80, red over green gives 15 and 31, both halves rounded down.
    d->FillRect(5, 5, 3, 2, 0x07FFFFFF);
    EXPECT_EQ(d.Px(5, 5), 0x07E0);
    d->FillRect(5, 5, 1, 1, 0x80FF0000);
    EXPECT_EQ(d.Px(5, 5), Rgb(15, 31, 0));
    d->FillRect(-10, -10, 100000, 100000, 0xFF123456);
    d->FillRect(790, 590, -5, 20, 0xFF123456);
    d->FillRectGradient(0, 0, 10, 10, 1, 2, 3, 4);
}

TEST(DisplayTest, ImageCacheReusesAndSweeps) {
    TestDisplay d;
    uint32_t now = 1000;
    d->SetClock([&] { return now; });
    ImageHolder a(32, 32, 0), b(32, 32, 0), small(16, 16, 0), other(2, 2, 2), same(2, 2, 0);
    a.Set16(0, 0, 0xFFFF);
    b.Set16(0, 0, 0x8000 | 0x1F);
    d->DrawImage(0, 0, a.image);
    EXPECT_EQ(d.Px(0, 0), 0xFFDF);
    ASSERT_EQ(d->ImageCache().size(), 1u);
    int handle = d->ImageCache()[0].handle;
    // This image matches the first in size and format, so the cached surface is taken again under
    // the same handle and only its pixels change.
    d->DrawImage(0, 0, b.image);
    EXPECT_EQ(d.Px(0, 0), 0x001F) << "the surface is refilled from the new image";
    EXPECT_EQ(d->ImageCache()[0].handle, handle);
    // The display's clock reads now by reference, so this moves it on. The next draw sweeps the
    // unused 32 x 32 entry, which keeps the count at 1 and frees the handle.
    now += 61000;
    d->DrawImage(100, 100, small.image);
    ASSERT_EQ(d->ImageCache().size(), 1u);
    EXPECT_EQ(d->GetSurfaceWidth(handle), 16) << "the freed handle went to the new surface";
    d->DrawImage(0, 0, other.image);
    d->DrawImage(0, 0, same.image);
    EXPECT_EQ(d->ImageCache().size(), 3u);
    EXPECT_EQ(d->DrawImage(0, 0, nullptr), 0);
}

TEST(DisplayTest, FactoryOfTheLibraryCode) {
    TestDisplay d;
    // SetFont returns the font it replaces: 0 at the start, then 2. SetPaletteColor likewise
    // returns the old entry, which begins as opaque white. Index 99 is still valid, while 100 and
    // -1 give 0.
    EXPECT_EQ(d->SetFont(2), 0);
    EXPECT_EQ(d->SetFont(0), 2);
    EXPECT_EQ(d->SetPaletteColor(5, 0xFF112233), 0xFFFFFFFFu);
    EXPECT_EQ(d->GetPaletteColor(5), 0xFF112233u);
    EXPECT_EQ(d->SetPaletteColor(100, 1), 0u);
    EXPECT_EQ(d->GetPaletteColor(-1), 0u);
    EXPECT_EQ(d->GetPaletteColor(99), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace kestrix
