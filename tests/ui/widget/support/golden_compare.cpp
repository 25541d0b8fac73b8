#include "tests/ui/widget/support/golden_compare.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include <stb_image.h>
#include <stb_image_write.h>

#include "gfx/bitmap.h"

namespace uitest {
namespace {

// 1555 grab to RGB with every bit kept.
std::vector<uint8_t> ToRgb(const Image* image) {
    std::vector<uint8_t> rgb(static_cast<size_t>(image->width) * image->height * 3);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            uint16_t p = Pixel16(image, x, y);
            int c[3] = {(p >> 10) & 31, (p >> 5) & 31, p & 31};
            for (int k = 0; k < 3; ++k)
                rgb[(static_cast<size_t>(y) * image->width + x) * 3 + k] = static_cast<uint8_t>(c[k] << 3 | c[k] >> 2);
        }
    return rgb;
}

}  // namespace

void ExpectGolden(const std::string& goldenDir, const std::string& name, const Image* image,
                  const std::filesystem::path& actualDir) {
    ASSERT_NE(image, nullptr);
    std::vector<uint8_t> rgb = ToRgb(image);
    std::filesystem::path golden = std::filesystem::path(goldenDir) / (name + ".png");
    const char* update = std::getenv("YX_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(stbi_write_png(golden.string().c_str(), image->width, image->height, 3, rgb.data(),
                                   image->width * 3));
        return;
    }
    int w = 0, h = 0, n = 0;
    unsigned char* expected = stbi_load(golden.string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(expected, nullptr) << "missing golden picture " << golden << " (YX_UPDATE_GOLDEN=1 writes it)";
    int mismatches = 0, firstX = -1, firstY = -1;
    if (w == image->width && h == image->height)
        for (size_t i = 0; i < rgb.size(); ++i)
            if (rgb[i] != expected[i] && mismatches++ == 0) {
                firstX = static_cast<int>(i / 3 % w);
                firstY = static_cast<int>(i / 3 / w);
            }
    stbi_image_free(expected);
    EXPECT_EQ(w, image->width);
    EXPECT_EQ(h, image->height);
    EXPECT_EQ(0, mismatches) << name << ": first difference at (" << firstX << ", " << firstY << ")";
    if (mismatches)
        stbi_write_png((actualDir / ("golden_actual_" + name + ".png")).string().c_str(), image->width,
                       image->height, 3, rgb.data(), image->width * 3);
}

}  // namespace uitest
