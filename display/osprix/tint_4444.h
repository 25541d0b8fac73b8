#pragma once
// A 4-4-4-4 picture as the 2D display shows it. The 2D display widens each
// 4-bit channel by shifting (a full channel comes out 30 of 31, green 60 of
// 63) and covers with alpha 2 x a4 of 32, so a4 = 15 is a shade short of
// opaque; a GL texture widens 15 to full. Multiplying the draw colour by
// those ratios gives the 2D display's picture within a step of 5-bit colour.

namespace osprix {

// The draw colour (0xAARRGGBB) for a 4-4-4-4 texture modulated by it.
constexpr unsigned Tint4444(unsigned colour) {
    const unsigned a = colour >> 24 & 255, r = colour >> 16 & 255, g = colour >> 8 & 255, b = colour & 255;
    return (a * 15 / 16) << 24 | (r * 30 / 31) << 16 | (g * 60 / 63) << 8 | (b * 30 / 31);
}

}  // namespace osprix
