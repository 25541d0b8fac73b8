#pragma once
// The oval cut of a picture (IDisplay's kDrawOval): in each row, the columns
// inside the ellipse inscribed in the picture. Every display library cuts
// the same pixels.
#include <algorithm>
#include <cmath>

// Row `row` of a width x height picture keeps the columns from *first
// (inclusive) to *last (exclusive), both within 0..width. The cut rows are
// the top and bottom halves; an odd height's middle row is kept whole.
inline void OvalRowSpan(int width, int height, int row, int* first, int* last) {
    const int i = std::min(row, height - 1 - row);
    if (width <= 0 || height <= 0 || i < 0 || i >= height / 2) {
        *first = 0;
        *last = std::max(width, 0);
        return;
    }
    const double a = width * 0.5, b = height * 0.5;
    const float bf = static_cast<float>(b);
    const double t = 1.0 - (b - i) * (b - i) / (static_cast<double>(bf) * bf);
    const int half = static_cast<int>(std::sqrt(std::max(0.0, a * a * t)));
    const int span = half * 2 == 0 ? 1 : half * 2;
    const int margin = width / 2 - half;
    *first = std::clamp(margin, 0, width);
    *last = std::clamp(margin + span, 0, width);
}
