// 1-bit and 16-grey bitmap pictures read from hostile bytes, then every
// pixel read and a few written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "display/fonts/display_log.h"
#include "display/kestrix/mono_bitmap.h"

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
    std::vector<uint8_t> bytes = Shape(data, size);
    kestrix::MonoBitmap bmp;
    std::string error;
    if (!bmp.LoadMemory(bytes, &error)) return 0;
    unsigned sum = 0;
    const int w = bmp.Width() < 4096 ? bmp.Width() : 4096, h = bmp.Height() < 4096 ? bmp.Height() : 4096;
    for (int y = -1; y <= h; y += 1 + h / 64)
        for (int x = -1; x <= w; ++x) sum += bmp.GetPixel(x, y);
    bmp.SetPixel(0, 0, 1);
    bmp.SetPixel(w - 1, h - 1, 15);
    bmp.SetPixel(w, h, 3);
    return sum == 0xFFFFFFFF;
}
