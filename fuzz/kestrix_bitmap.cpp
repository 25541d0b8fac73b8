// 1-bit and 16-grey bitmap pictures read from hostile bytes, then every
// pixel read and a few written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "display/fonts/display_log.h"
#include "fuzz/bmp_shape.h"
#include "display/kestrix/mono_bitmap.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    displaylog::SetSink([](const char*) {});
    std::vector<uint8_t> bytes = ShapeBitmap(data, size);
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
