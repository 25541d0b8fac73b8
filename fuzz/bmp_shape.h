#pragma once
// Shared by the bitmap fuzz targets: with the top bit of the first byte set,
// the input describes the header fields (pixel offset, width, height, depth)
// and the rest is pixel data, so the fuzzer reaches the pixel readers without
// binary seeds. Other inputs pass through unchanged.
#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> ShapeBitmap(const uint8_t* data, size_t size) {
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
