#include "tests/display/kestrix/pixel_golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include <stb_image.h>
#include <stb_image_write.h>

#include "display/kestrix/pixel_buffer.h"

namespace kestrix::test {
namespace {

// 565 to 8-bit channels that keep every bit.
void Expand(uint16_t p, uint8_t* rgb) {
    const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    rgb[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
    rgb[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
    rgb[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
}

uint16_t Pack(const uint8_t* rgb) {
    return static_cast<uint16_t>(((rgb[0] >> 3) << 11) | ((rgb[1] >> 2) << 5) | (rgb[2] >> 3));
}

}  // namespace

void ExpectPixelGolden(const std::filesystem::path& goldenDir, const std::string& name, const PixelBuffer& buffer,
                       int width, int height, const std::filesystem::path& actualDir) {
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) Expand(buffer.Row(y)[x], &rgb[(size_t(y) * width + x) * 3]);
    const std::filesystem::path golden = goldenDir / (name + ".png");
    const char* update = std::getenv("YX_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(stbi_write_png(golden.string().c_str(), width, height, 3, rgb.data(), width * 3)) << golden;
        return;
    }
    int w = 0, h = 0, n = 0;
    unsigned char* expected = stbi_load(golden.string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(expected, nullptr) << "missing golden picture " << golden << " (YX_UPDATE_GOLDEN=1 writes it)";
    int mismatches = 0, firstX = -1, firstY = -1;
    if (w == width && h == height)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (Pack(expected + (size_t(y) * width + x) * 3) != buffer.Row(y)[x] && mismatches++ == 0) {
                    firstX = x;
                    firstY = y;
                }
    stbi_image_free(expected);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_EQ(mismatches, 0) << name << ": first difference at (" << firstX << ", " << firstY << ")";
    if (mismatches || w != width || h != height)
        stbi_write_png((actualDir / ("golden_actual_" + name + ".png")).string().c_str(), width, height, 3,
                       rgb.data(), width * 3);
}

}  // namespace kestrix::test
