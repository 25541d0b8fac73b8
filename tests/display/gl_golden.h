#pragma once
// Golden pictures of what only an accelerated display draws (turned and
// scaled sprites, gradients, TrueType and outline text): the top-left of
// the GL back buffer read at 8 bits (0xRRGGBB a pixel, row 0 at the top)
// against an RGB PNG in tests/display/<library>/golden, each channel within
// two steps of 255. YX_UPDATE_GOLDEN=1 writes the picture instead.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/display/display_test_paths.h"
#include "tests/support/rgb_golden.h"

namespace displaytest {

inline void ExpectGlGolden(const std::string& library, const std::string& name, const std::vector<uint32_t>& px,
                           int width, int height) {
    yxtest::ExpectRgbGolden(SourceDir() / "tests/display" / library / "golden" / (name + ".png"), name,
                            yxtest::RgbBytes(px), width, height, 2);
}

}  // namespace displaytest
