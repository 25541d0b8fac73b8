#pragma once
// Golden pictures as RGB PNGs: a picture of 8-bit channels (row 0 at the
// top) against its golden file, each channel within a tolerance (0: exact).
// YX_UPDATE_GOLDEN=1 writes the picture instead. A mismatch writes
// golden_actual_<name>.png into actualDir, for a look at what differs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace yxtest {

// 0xRRGGBB pixels as RGB bytes.
inline std::vector<uint8_t> RgbBytes(const std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> rgb(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        rgb[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
    }
    return rgb;
}

inline void ExpectRgbGolden(const std::filesystem::path& golden, const std::string& name, const std::vector<uint8_t>& rgb,
                            int width, int height, int tolerance = 0, const std::filesystem::path& actualDir = ".") {
    const char* update = std::getenv("YX_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(stbi_write_png(golden.string().c_str(), width, height, 3, rgb.data(), width * 3)) << golden;
        return;
    }
    int w = 0, h = 0, n = 0;
    unsigned char* want = stbi_load(golden.string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(want, nullptr) << "missing golden picture " << golden << " (YX_UPDATE_GOLDEN=1 writes it)";
    int mismatches = 0, firstX = -1, firstY = -1;
    if (w == width && h == height)
        for (size_t p = 0; p < static_cast<size_t>(width) * height; ++p) {
            bool differs = false;
            for (size_t k = p * 3; k < p * 3 + 3; ++k) differs = differs || std::abs(int(rgb[k]) - int(want[k])) > tolerance;
            if (differs && mismatches++ == 0) {
                firstX = static_cast<int>(p % width);
                firstY = static_cast<int>(p / width);
            }
        }
    stbi_image_free(want);
    EXPECT_EQ(w, width) << golden;
    EXPECT_EQ(h, height) << golden;
    EXPECT_EQ(mismatches, 0) << name << ": first difference at (" << firstX << ", " << firstY << ")";
    if (mismatches || w != width || h != height)
        stbi_write_png((actualDir / ("golden_actual_" + name + ".png")).string().c_str(), width, height, 3, rgb.data(),
                       width * 3);
}

}  // namespace yxtest
