#include "display/osprix/glyph_image.h"

#include <algorithm>
#include <cstdint>

namespace osprix {

namespace {

// A cell pixel of cover a (0..32 as the 2D display counts it): white with
// alpha (a - 1) / 32, what an opaque draw colour leaves of a there.
uint32_t CoverTexel(unsigned a) {
    if (a == 0) return 0;
    return static_cast<uint32_t>(((a - 1) * 255 + 16) / 32) << 24 | 0x00FFFFFFu;
}

}  // namespace

Image* MakeGlyphImage(CPixelFont& source, int c, int kind, unsigned code) {
    const uint8_t* values = source.ReadCell(code);
    const int e = kind == 2 ? c + 2 : c;
    Image* image = CreateImage(e, e, kImage8888);
    if (!image) return nullptr;
    auto* px = reinterpret_cast<uint32_t*>(ImagePixels(image));
    // The second face and the 24 sheet are shaded (16 levels, 2 of 32 each);
    // the other faces cover a set pixel fully, as on the 2D display.
    const bool shaded = kind == 1 || c == 24;
    auto plain = [&](uint8_t v) { return CoverTexel(shaded ? std::min(2u * v, 32u) : v ? 32u : 0u); };
    const int pitch = image->pitch / 4;
    if (kind == 2) {
        const uint32_t black = CoverTexel(32) & 0xFF000000u;
        for (int i = 0; i < c; ++i)
            for (int j = 0; j < c; ++j)
                if (values[i * c + j])
                    for (int dy = 0; dy <= 2; ++dy)
                        for (int dx = 0; dx <= 2; ++dx)
                            if (dx != 1 || dy != 1) px[(i + dy) * pitch + j + dx] = black;
        for (int i = 0; i < c; ++i)
            for (int j = 0; j < c; ++j)
                if (values[i * c + j]) px[(i + 1) * pitch + j + 1] = plain(values[i * c + j]);
    } else {
        for (int i = 0; i < c; ++i)
            for (int j = 0; j < c; ++j) px[i * pitch + j] = plain(values[i * c + j]);
    }
    return image;
}

}  // namespace osprix
