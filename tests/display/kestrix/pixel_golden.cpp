/*
 * Widens the top-left part of a 565 buffer to tightly packed RGB bytes and passes them to the
 * shared RGB golden check.
 */
#include "tests/display/kestrix/pixel_golden.h"

#include <vector>

#include "display/kestrix/pixel_buffer.h"
#include "tests/support/rgb_golden.h"

namespace kestrix::test {
namespace {

// 565 to 8-bit channels that keep every bit.
void Expand(uint16_t p, uint8_t* rgb) {
    const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    // Repeating the top bits at the bottom spans the full range: red 31 gives 248 | 7 = 255, and
    // shifting right by 3 returns 31.
    rgb[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
    rgb[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
    rgb[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
}

}  // namespace

void ExpectPixelGolden(const std::filesystem::path& goldenDir, const std::string& name, const PixelBuffer& buffer,
                       int width, int height, const std::filesystem::path& actualDir) {
    // width and height must lie within the buffer.
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) Expand(buffer.Row(y)[x], &rgb[(size_t(y) * width + x) * 3]);
    yxtest::ExpectRgbGolden(goldenDir / (name + ".png"), name, rgb, width, height, 0, actualDir);
}

}  // namespace kestrix::test
