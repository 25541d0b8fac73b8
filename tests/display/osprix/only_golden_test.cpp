// What only the OpenGL display draws, against its own goldens: turned and
// scaled sprites, gradients, filled polygons, an upside-down grab,
// TrueType atlas text, outline text and pixel-font style 2 at size 16.
#include <filesystem>
#include <functional>

#include "tests/display/gl_golden.h"
#include "tests/display/osprix/osprix_test_util.h"

namespace osprix {
namespace {

// Every pixel compared lies in this top-left area of the window, so a case must draw inside 128 x
// 96 for its output to count.
constexpr int kGoldenW = 128, kGoldenH = 96;

struct OnlyCase {
    // Also becomes the gtest parameter name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    bool fontList;  // TrueType fonts of the font list
    // Runs on a freshly cleared display; sprite is the 32 x 24 test image built in the test body.
    std::function<void(CDisplayGL&, int sprite)> draw;
};

const OnlyCase kOnlyCases[] = {
    {"rotation", false,
     [](CDisplayGL& d, int s) {
         // Half of 32 x 24, so the pivot is the sprite's centre.
         d.SetPivot(16, 12);
         d.SetRotation(30);
         d.DrawSurface(40, 40, s, kDrawRotated, kNoTint);
         d.SetRotation(-75);
         d.DrawSurface(96, 50, s, kDrawRotated | kDrawMirror, 0x80FFFFFF);
         d.SetRotation(0);
         d.SetPivot(0, 0);
     }},
    {"scaled", false,
     [](CDisplayGL& d, int s) {
         d.SetScale(1.5f, 2.0f);
         d.DrawSurface(4, 4, s, kDrawScaled, kNoTint);
         d.SetScale(0.5f, 0.5f);
         d.DrawSurface(70, 10, s, kDrawScaled, kNoTint);
         d.SetScale(2.0f, 2.0f);
         // Both flags at once under a scale of 2, so the golden pins down how they combine.
         d.DrawSurface(60, 40, s, kDrawScaled | kDrawNoScale, kNoTint);
         d.SetScale(1, 1);
     }},
    {"gradient", false,
     [](CDisplayGL& d, int) {
         d.FillRectGradient(2, 2, 60, 40, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF);
         d.FillRectGradient(70, 10, 50, 70, 0xFF000000, 0x00000000, 0xFFFFFF00, 0x80FF00FF);
     }},
    {"polygons", false,
     [](CDisplayGL& d, int) {
         // Points are x, y pairs: ten floats make five corners, and colours holds one entry per
         // corner in the same order.
         const float five[] = {20, 4, 40, 20, 32, 44, 8, 44, 2, 20};
         const unsigned colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFFFFFF};
         d.DrawPolygonShaded(5, five, colours);
         const float tri[] = {60, 10, 120, 30, 70, 80};
         d.DrawPolygon(3, tri, 0xC000C0FF);
     }},
    {"upside_down_grab", false,
     [](CDisplayGL& d, int s) {
         d.DrawSurface(0, 0, s, 0, kNoTint);
         // The grab must follow the first draw, since it copies what is already on screen: exactly
         // the 32 x 24 area the sprite covers.
         const int g = d.GrabScreenSurface(0, 0, 32, 24);
         d.DrawSurface(40, 0, g, 0, kNoTint);
         d.DrawSurface(80, 0, g, kDrawUpsideDown, kNoTint);
         d.DrawSurface(40, 40, g, kDrawUpsideDown | kDrawMirror, kNoTint);
     }},
    {"atlas_text", true,
     [](CDisplayGL& d, int) {
         // The space after \xE3 is needed: a hex escape takes in every hex digit that follows, so
         // "\xE3Ab" would be read as one oversized escape.
         d.DrawText(2, 2, "\xB0\xA1\xC4\xE3 Ab 12", 0xFFFFFFFF, 12, 0);
         d.DrawText(2, 20, "\xBA\xC3 Xy", 0xFFFFC000, 14, 0);
         d.DrawText(2, 40, "\xC4\xE3\xBA\xC3 16", 0xFF80FF80, 16, 0);
         d.DrawText(2, 64, "\xB0\xA1 shadow", 0xFFFFFFFF, 12, kTextShadow);
     }},
    // Style 2 at 16 takes the style's large font, the 24-pixel sheet (the 2D
    // display keeps the 16 sheet there).
    {"pixel_text_16_style_2", false,
     [](CDisplayGL& d, int) {
         d.SetFont(2);
         d.DrawText(2, 2, "Ab\xB0\xA1\xC4\xE3 7x", 0xFFFFE080, 16, 0);
         d.DrawText(2, 40, "\xC4\xE3\xBA\xC3", 0x80FFFFFF, 16, 0);
         d.SetFont(0);
     }},
    {"outline_text", false,
     [](CDisplayGL& d, int) {
         d.DrawTextFormat(4, 30, 24, 0xFFFFFFFF, "%d:%s", 75, "Ab");
         d.DrawTextFormat(4, 80, 40, 0xFFFF8000, "\xC4\xE3");
     }},
};

class OsprixOnlyGolden : public ::testing::TestWithParam<OnlyCase> {};

TEST_P(OsprixOnlyGolden, MatchesItsGolden) {
    const OnlyCase& c = GetParam();
    test::DisplayFolder folder(c.fontList);
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(folder.dir.path());
    {
        // The inner block destroys the display and the image while the folder still exists and is
        // still the working directory.
        CDisplayGL d(folder.str());
        ASSERT_EQ(d.InitWindowed(test::TestWindow(), 1), 0);
        d.SetTextureTileSize(1024);
        // 32 x 24: four coloured quarters, a translucent border.
        test::ImageHolder img(32, 24, kImage8888);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                // Four different quarters make a mirrored, turned or upside-down draw tell apart
                // from a plain one. Pixel (20, 5) is 0xFF2020FF, while corner (0, 0) is
                // 0x80FF2020.
                const uint32_t rgb = x < 16 ? (y < 12 ? 0xFF2020u : 0x20FF20u) : (y < 12 ? 0x2020FFu : 0xFFFF20u);
                const uint32_t a = x == 0 || y == 0 || x == 31 || y == 23 ? 0x80u : 0xFFu;
                img.Set32(x, y, a << 24 | rgb);
            }
        const int sprite = d.CreateSurfaceFromImage(img.image);
        d.Clear(0);
        c.draw(d, sprite);
        // Read without a Present first: ReadBack flushes the pending draws and reads the back
        // buffer, whose content is undefined after a swap.
        displaytest::ExpectGlGolden("osprix", c.name, test::ReadBack(kGoldenW, kGoldenH), kGoldenW, kGoldenH);
    }
    std::filesystem::current_path(old);
}

INSTANTIATE_TEST_SUITE_P(Table, OsprixOnlyGolden, ::testing::ValuesIn(kOnlyCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace osprix
