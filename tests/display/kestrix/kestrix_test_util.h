#pragma once
// Helpers of the 2D display tests: a display drawing into its back buffer
// without a window, pixel access and small images.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/kestrix/display_ddraw.h"
#include "tests/display/display_test_paths.h"
#include "tests/support/test_support.h"

namespace kestrix::test {

// A display whose program folder is an empty temporary folder (so text uses
// the pixel fonts), initialised windowed without a window at 800 x 600.
struct TestDisplay {
    yxtest::TempDir dir;
    std::unique_ptr<CDisplayDDraw> display;
    explicit TestDisplay(int resolution = 0) {
        display = std::make_unique<CDisplayDDraw>(dir.str());
        EXPECT_EQ(display->InitWindowed(nullptr, resolution), 0);
    }
    CDisplayDDraw* operator->() { return display.get(); }
    uint16_t& Px(int x, int y) { return display->BackBuffer()->Record()->Row(y)[x]; }
    void Fill(uint16_t v) {
        PixelBuffer& b = *display->BackBuffer()->Record();
        for (int y = 0; y < b.height; ++y) std::fill_n(b.Row(y), b.width, v);
    }
};

// An Image block owned by the test.
struct ImageHolder {
    Image* image;
    ImageHolder(int w, int h, int format) : image(CreateImage(w, h, format)) {}
    ~ImageHolder() { DestroyImage(&image); }
    void Set16(int x, int y, uint16_t v) {
        uint8_t* p = ImagePixels(image) + y * image->pitch + x * 2;
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
    void Set32(int x, int y, uint32_t bgra) {
        uint8_t* p = ImagePixels(image) + y * image->pitch + x * 4;
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(bgra >> (8 * i));
    }
    uint16_t Get16(int x, int y) const {
        const uint8_t* p = ImagePixels(image) + y * image->pitch + x * 2;
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
};

// Points the shared pixel-font glyphs at the sheets the content build made.
inline bool UseBuiltFontSheets() {
    auto game = displaytest::GameDir();
    ResetPixelGlyphs(game.string());
    return std::filesystem::exists(game / "resbin/GBK12.bmp");
}

// Compares the rectangle of the back buffer with the checked-in picture
// tests/display/kestrix/golden/<name>.png. With YX_UPDATE_GOLDEN=1 the
// picture is written instead. On a mismatch the drawn picture is saved in
// the build tree for review.
void ExpectGolden(const std::string& name, const PixelBuffer& buffer, int width, int height);

}  // namespace kestrix::test
