// Pixel-font sheets: a hostile BMP header and pixel data read as a sheet of
// every cell size, with cells read for codes taken from the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/fonts/display_log.h"
#include "fuzz/bmp_shape.h"
#include "display/fonts/glyph_cache.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    displaylog::SetSink([](const char*) {});
    if (size < 1) return 0;
    static const int kSizes[] = {12, 16, 24, 1, 32};
    int cellSize = kSizes[data[0] % 5];
    std::vector<uint8_t> bytes = ShapeBitmap(data + 1, size - 1);
    CPixelFont font;
    if (font.LoadMemory(bytes, cellSize, kGbkRange) != 0) return 0;
    const unsigned codes[] = {0, 1, 0x41, 0xFF, 0x8140, 0xB0A1, 0xFEFE, 0xFFFF, 0x813F, 0x4041};
    unsigned sum = 0;
    for (unsigned code : codes) {
        const uint8_t* cell = font.ReadCell(code);
        for (int i = 0; i < cellSize * cellSize; ++i) sum += cell[i];
    }
    for (size_t i = 1; i + 1 < size && i < 64; i += 2) {
        const uint8_t* cell = font.ReadCell((data[i] << 8) | data[i + 1]);
        sum += cell[0];
    }
    return sum == 0xFFFFFFFF;
}
