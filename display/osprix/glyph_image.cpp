#include "display/osprix/glyph_image.h"

#include <algorithm>
#include <cstdint>

namespace osprix {

Image* MakeGlyphImage(CPixelFont& source, int c, int kind, unsigned code) {
    const uint8_t* values = source.ReadCell(code);
    const bool oneBit = source.IsOneBit();
    const int e = kind == 2 ? c + 2 : c;
    Image* image = CreateImage(e, e, kImage4444);
    if (!image) return nullptr;
    auto* px = reinterpret_cast<uint16_t*>(ImagePixels(image));
    auto plain = [&](uint8_t v) -> uint16_t {
        if (v == 0) return 0;
        return oneBit ? 0xFFFF : static_cast<uint16_t>((std::min<unsigned>(v, 15) << 12) | 0x0FFF);
    };
    if (kind == 2) {
        for (int i = 0; i < c; ++i)
            for (int j = 0; j < c; ++j)
                if (values[i * c + j])
                    for (int dy = 0; dy <= 2; ++dy)
                        for (int dx = 0; dx <= 2; ++dx)
                            if (dx != 1 || dy != 1) px[(i + dy) * e + j + dx] = 0xF000;
        for (int i = 0; i < c; ++i)
            for (int j = 0; j < c; ++j)
                if (values[i * c + j]) px[(i + 1) * e + j + 1] = plain(values[i * c + j]);
    } else {
        for (int i = 0; i < c * c; ++i) px[i] = plain(values[i]);
    }
    return image;
}

}  // namespace osprix
