/*
 * Turns a 16-bit screen grab into packed 24-bit RGB and hands it to the shared picture comparison
 * with a tolerance of 0.
 */
#include "tests/ui/widget/support/golden_compare.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "gfx/bitmap.h"
#include "tests/support/rgb_golden.h"

namespace uitest {
namespace {

// 1555 grab to RGB with every bit kept.
std::vector<uint8_t> ToRgb(const Image* image) {
    std::vector<uint8_t> rgb(static_cast<size_t>(image->width) * image->height * 3);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            uint16_t p = Pixel16(image, x, y);
            // Five bits per channel become eight by repeating the top bits below: 31 gives 255 and
            // 16 gives 128 | 4 = 132, so different inputs stay different.
            int c[3] = {(p >> 10) & 31, (p >> 5) & 31, p & 31};
            for (int k = 0; k < 3; ++k)
                rgb[(static_cast<size_t>(y) * image->width + x) * 3 + k] = static_cast<uint8_t>(c[k] << 3 | c[k] >> 2);
        }
    return rgb;
}

}  // namespace

void ExpectGolden(const std::string& goldenDir, const std::string& name, const Image* image,
                  const std::filesystem::path& actualDir) {
    // ToRgb reads through the pointer, so a failed grab must stop here.
    ASSERT_NE(image, nullptr);
    yxtest::ExpectRgbGolden(std::filesystem::path(goldenDir) / (name + ".png"), name, ToRgb(image), image->width,
                            image->height, 0, actualDir);
}

}  // namespace uitest
