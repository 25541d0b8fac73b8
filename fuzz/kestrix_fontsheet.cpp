// Pixel-font sheets: a hostile BMP header and pixel data read as a sheet of
// every cell size, with cells read for codes taken from the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/fonts/display_log.h"
#include "display/fonts/glyph_cache.h"

namespace {
// With the top bit of the first byte set, the input describes the header
// fields (pixel offset, width, height, depth) and the rest is pixel data, so
// the fuzzer reaches the pixel readers without binary seeds.
std::vector<uint8_t> Shape(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bmp(data, data + size);
    if (size < 8 || !(data[0] & 0x80)) return bmp;
    bmp.assign(62, 0);
    bmp[0] = 'B', bmp[1] = 'M';
    bmp[10] = static_cast<uint8_t>(54 + data[1] % 72);
    bmp[14] = 40;
    bmp[18] = data[2], bmp[19] = data[3] & 0x1F;
    bmp[22] = data[4], bmp[23] = data[5] & 0x1F;
    bmp[26] = 1;
    static const uint8_t kDepths[] = {1, 4, 8, 2, 24, 0, 32, 1};
    bmp[28] = kDepths[data[6] & 7];
    bmp.insert(bmp.end(), data + 7, data + size);
    return bmp;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    displaylog::SetSink([](const char*) {});
    if (size < 1) return 0;
    static const int kSizes[] = {12, 16, 24, 1, 32};
    int cellSize = kSizes[data[0] % 5];
    std::vector<uint8_t> bytes = Shape(data + 1, size - 1);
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
