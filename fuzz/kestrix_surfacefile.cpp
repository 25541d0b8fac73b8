// Surface files (one-frame avatar images written by the display) read back
// from hostile bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "display/kestrix/surface_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kestrix::SurfaceFile file;
    std::string error;
    if (!kestrix::DecodeSurfaceFile(data, size, &file, &error)) return 0;
    unsigned sum = 0;
    for (uint16_t p : file.pixels) sum += p;
    return sum == 0xFFFFFFFF && file.width < 0;
}
