#pragma once
// Golden pictures of what only an accelerated display draws (turned and
// scaled sprites, gradients, TrueType and outline text): the top-left of
// the GL back buffer read at 8 bits (0xRRGGBB a pixel, row 0 at the top)
// against an RGB PNG in tests/display/<library>/golden, each channel within
// two steps of 255. YX_UPDATE_GOLDEN=1 writes the picture instead.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <stb_image.h>
#include <stb_image_write.h>

#include "tests/display/display_test_paths.h"

namespace displaytest {

inline void ExpectGlGolden(const std::string& library, const std::string& name, const std::vector<uint32_t>& px,
                           int width, int height) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        rgb[i * 3] = static_cast<uint8_t>(px[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(px[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(px[i]);
    }
    const std::filesystem::path golden = SourceDir() / "tests/display" / library / "golden" / (name + ".png");
    const char* update = std::getenv("YX_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(stbi_write_png(golden.string().c_str(), width, height, 3, rgb.data(), width * 3)) << golden;
        return;
    }
    int w = 0, h = 0, n = 0;
    unsigned char* want = stbi_load(golden.string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(want, nullptr) << "missing golden picture " << golden << " (YX_UPDATE_GOLDEN=1 writes it)";
    int bad = 0;
    std::string first;
    if (w == width && h == height)
        for (size_t i = 0; i < rgb.size(); ++i)
            if (std::abs(int(rgb[i]) - int(want[i])) > 2 && bad++ == 0)
                first = "(" + std::to_string(i / 3 % width) + ", " + std::to_string(i / 3 / width) + ")";
    stbi_image_free(want);
    ASSERT_EQ(w, width) << golden;
    ASSERT_EQ(h, height) << golden;
    EXPECT_EQ(bad, 0) << name << ": first difference at " << first;
}

}  // namespace displaytest
