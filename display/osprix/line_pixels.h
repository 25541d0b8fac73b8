#pragma once
// The 2D display's line as a run of pixels: from the first end up to, not
// including, the second, the same whatever a driver does with ties. Both
// accelerated libraries draw their lines as points of this run.
#include <algorithm>
#include <cstdint>

namespace osprix {

// Calls plot(x, y) for each pixel of the line; pixels beyond the screen of
// width x height (one pixel of margin) are left out, so a line from far
// away costs only what shows.
template <typename Plot>
void ForEachLinePixel(int x1, int y1, int x2, int y2, int width, int height, Plot&& plot) {
    const int64_t dx = static_cast<int64_t>(x2) - x1, dy = static_cast<int64_t>(y2) - y1;
    const int64_t left = std::min(x1, x2), top = std::min(y1, y2);
    const int64_t a = dx < 0 ? -dx : dx, b = dy < 0 ? -dy : dy;
    const int64_t W = width, H = height;
    auto put = [&](int64_t x, int64_t y) {
        if (x >= -1 && y >= -1 && x <= W && y <= H) plot(static_cast<int>(x), static_cast<int>(y));
    };
    if (b == 0) {
        for (int64_t x = std::max<int64_t>(left, -1); x < std::min(left + a, W + 1); ++x) put(x, y1);
        return;
    }
    if (a == 0) {
        for (int64_t y = std::max<int64_t>(top, -1); y < std::min(top + b, H + 1); ++y) put(x1, y);
        return;
    }
    const bool down = (dx >= 0) == (dy >= 0);
    if (down) {
        if (a >= b) {
            int64_t y = top, e = 2 * b - a;
            for (int64_t x = left; x < left + a && x <= W && y <= H; ++x) {
                put(x, y);
                if (e < 0) e += 2 * b;
                else ++y, e += 2 * b - 2 * a;
            }
        } else {
            int64_t x = left, e = 2 * a - b;
            for (int64_t y = top; y < top + b && x <= W && y <= H; ++y) {
                put(x, y);
                if (e >= 0) ++x, e += 2 * a - 2 * b;
                else e += 2 * a;
            }
        }
    } else {
        if (a >= b) {
            int64_t y = top + b, e = 2 * b - a;
            for (int64_t x = left; x < left + a && x <= W && y >= -1; ++x) {
                put(x, y);
                if (e < 0) e += 2 * b;
                else --y, e += 2 * b - 2 * a;
            }
        } else {
            int64_t x = left, e = 2 * a - b;
            for (int64_t y = top + b; y > top && x <= W && y >= -1; --y) {
                put(x, y);
                if (e >= 0) ++x, e += 2 * a - 2 * b;
                else e += 2 * a;
            }
        }
    }
}

}  // namespace osprix
