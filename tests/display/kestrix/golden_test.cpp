// Fixed scenes drawn through the display into the back buffer and compared
// pixel for pixel with the checked-in pictures in golden/.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "display/kestrix/blend.h"
#include "display/kestrix/presenter.h"
#include "tests/display/kestrix/kestrix_test_util.h"

namespace kestrix {
namespace {

using test::ImageHolder;
using test::TestDisplay;

// A 16 x 16 format-2 sprite: colour ramps with a round alpha falloff.
int MakeSprite(CDisplayDDraw* d) {
    ImageHolder img(16, 16, 2);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            int dx = x - 8, dy = y - 8;
            int dist2 = dx * dx + dy * dy;
            // The cut-off at 64 keeps the subtraction from going negative: even a distance of 63
            // would leave 255 - 252 = 3. The centre pixel (8, 8) gets the full 255.
            uint32_t a = dist2 >= 64 ? 0 : 255 - dist2 * 4;
            uint32_t r = x * 16, g = y * 16, b = 255 - x * 8;
            img.Set32(x, y, (a << 24) | (r << 16) | (g << 8) | b);
        }
    return d->CreateSurfaceFromImage(img.image);
}

// The kernel sets each scene is drawn with: the reference, the fastest set
// of this processor, and the SSE2 set where the fastest is a wider one.
struct KernelSet {
    // Also becomes the suffix of the test name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    const BlendKernels* kernels;
};
// GoogleTest finds this by argument lookup and prints the set's name in messages instead of its
// raw bytes.
void PrintTo(const KernelSet& set, std::ostream* os) { *os << set.name; }
std::vector<KernelSet> GoldenKernelSets() {
    // Sse2Kernels can be null, and it can be the same set as the fastest; in both cases there are
    // only two sets to run.
    std::vector<KernelSet> sets{{"Scalar", &kScalarKernels}, {"Fast", &FastKernels()}};
    if (Sse2Kernels() && Sse2Kernels() != &FastKernels()) sets.push_back({"Sse2", Sse2Kernels()});
    return sets;
}

class GoldenTest : public ::testing::TestWithParam<KernelSet> {
protected:
    // The choice is not tied to one display, so it is made before the scene is drawn and undone
    // afterwards, or later tests would go on with this set.
    void SetUp() override { UseKernels(GetParam().kernels); }
    void TearDown() override { UseKernels(nullptr); }
};

TEST_P(GoldenTest, Primitives) {
    TestDisplay d;
    d->Clear(0x00203040);
    d->FillRect(4, 4, 30, 20, 0xFFC08020);
    d->FillRect(20, 12, 30, 20, 0x8040A0FF);
    d->FillRect(60, 4, 40, 40, 0x30FFFFFF);
    d->DrawRect(4, 30, 40, 14, 0xFFFFFF00);
    d->DrawLine(50, 50, 110, 70, 0xFFFF0000);
    d->DrawLine(110, 50, 50, 78, 0xC000FF00);
    d->DrawLine(120, 10, 122, 70, 0xFF00FFFF);
    float tri[] = {130, 10, 155, 40, 125, 45};
    d->DrawPolygon(3, tri, 0xFFFFFFFF);
    // The index fills the top four bits of alpha, from 0x00 for the first pixel to 0xF0 for the
    // last.
    for (int i = 0; i < 16; ++i) d->DrawPixel(4 + i * 2, 60, 0x10000000u * i | 0x00FF80FF);
    d->SetClipRect(60, 50, 30, 20);
    d->EnableClip(true);
    d->FillRect(40, 40, 100, 100, 0x80FF00FF);
    d->DrawLine(40, 40, 140, 90, 0xFFFFFFFF);
    d->EnableClip(false);
    // The picture's name does not mention the kernel set: all sets are held to one picture and
    // must agree to the last bit. The scene has to stay within the 160 x 80 pixels given here.
    test::ExpectGolden("primitives", *d->BackBuffer()->Record(), 160, 80);
}

TEST_P(GoldenTest, SpriteModes) {
    TestDisplay d;
    d->Clear(0x00404040);
    d->FillRect(0, 40, 160, 40, 0xFFE0E0E0);
    int s = MakeSprite(d.display.get());
    const unsigned colours[] = {0xFFFFFFFF, 0x80FFFFFF, 0xFF40C0FF, 0xC0FF4000};
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 4; ++i) {
            int x = 4 + i * 20, y = 4 + row * 40;
            d->DrawSurface(x, y, s, 0, colours[i]);
            d->DrawSurface(x, y + 18, s, 0x10, colours[i]);
        }
    d->DrawSurface(90, 4, s, 0x100, 0xFFFFFFFF);
    d->DrawSurface(110, 4, s, 0x1000, 0xFFFFFFFF);
    d->SetScale(1.5f, 2.0f);
    d->SetPivot(8, 8);
    d->DrawSurface(140, 30, s, 0x400, 0xFFFFFFFF);
    d->DrawSurface(100, 60, s, 0x400 | 0x10, 0x80FFFFFF);
    d->DrawSurface(125, 60, s, 0x400, 0xFF80FF80);
    // The pivot stays in the display and moves plain draws too, so it goes back to 0 before the
    // clipped sprite.
    d->SetPivot(0, 0);
    d->SetScale(1, 1);
    // The sprite spans 145 to 160 by 66 to 81, so this clip cuts it on all four sides.
    d->SetClipRect(150, 70, 10, 10);
    d->EnableClip(true);
    d->DrawSurface(145, 66, s, 0, 0xFFFFFFFF);
    d->EnableClip(false);
    test::ExpectGolden("sprite_modes", *d->BackBuffer()->Record(), 160, 80);
}

TEST_P(GoldenTest, PixelFontText) {
    ASSERT_TRUE(test::UseBuiltFontSheets()) << "the content build makes the font sheets";
    TestDisplay d;
    d->Clear(0x00303060);
    d->DrawText(2, 2, "Kestrix 2D \xB0\xA1\xB0\xA2", 0xFFFFFFFF, 12, 0);
    d->DrawText(2, 18, "Shadow \xB0\xA1", 0xFFFFD000, 12, 0x200000);
    d->SetFont(1);
    d->DrawText(2, 34, "Smooth \xB0\xA1", 0xFF80FF80, 12, 0);
    d->SetFont(0);
    d->DrawText(2, 50, "Big \xB0\xA1", 0xFFFF8080, 16, 0);
    d->DrawText(80, 48, "\xB0\xA1", 0xFFFFFFFF, 24, 0);
    // The coded text picks entries 1 and 0 by number, so both must be set before it is drawn.
    d->SetPaletteColor(1, 0xFFFF4040);
    d->SetPaletteColor(0, 0xFFFFFFFF);
    d->DrawCodedTextBox(2, 66, 150, 14, "~C1red~C0 white~~", 12, 0, 0);
    test::ExpectGolden("pixel_font_text", *d->BackBuffer()->Record(), 160, 80);
    ResetPixelGlyphs(".");
}

INSTANTIATE_TEST_SUITE_P(Kernels, GoldenTest, ::testing::ValuesIn(GoldenKernelSets()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(PresentTest, ScreenFormats) {
    const uint16_t in[3] = {0xFFFF, 0xF800, 0x07E0};
    uint32_t out32[3];
    // Each field is shifted up and its low bits stay 0: 31 becomes 0xF8 and 63 becomes 0xFC, so
    // white does not reach 0xFF.
    Presenter::ConvertRow(ScreenFormat::Xrgb8888, reinterpret_cast<uint8_t*>(out32), in, 3, 0);
    EXPECT_EQ(out32[0], 0x00F8FCF8u);
    EXPECT_EQ(out32[1], 0x00F80000u);
    EXPECT_EQ(out32[2], 0x0000FC00u);
    uint8_t out24[9];
    Presenter::ConvertRow(ScreenFormat::Bgr24, out24, in, 3, 0);
    EXPECT_EQ(out24[0], 0xF8);
    EXPECT_EQ(out24[1], 0xFC);
    EXPECT_EQ(out24[2], 0xF8);
    // Bytes run blue, green, red, so the red of the second pixel is at 3 + 2 = 5.
    EXPECT_EQ(out24[5], 0xF8);
    uint16_t out16[3];
    Presenter::ConvertRow(ScreenFormat::Rgb555, reinterpret_cast<uint8_t*>(out16), in, 3, 0);
    EXPECT_EQ(out16[0], 0x7FFF);
    Presenter::ConvertRow(ScreenFormat::Rgb565, reinterpret_cast<uint8_t*>(out16), in, 3, 0);
    EXPECT_EQ(out16[1], 0xF800);
}

}  // namespace
}  // namespace kestrix
