// Bitmap files from the program folder and the packages are untrusted: any bytes must either
// decode to a picture of the size the header claims or be refused. Besides the
// raw bytes, each input also drives a file with a plausible header, so the
// pixel paths are reached without binary seeds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/bmp_file.h"

namespace {

void Check(const uint8_t* data, size_t size) {
    BmpPicture pic;
    const std::span<const uint8_t> bytes(data, size);
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    if (DecodeBmp(bytes, w, h, rgb) == 0 && rgb.size() != size_t(w) * size_t(h) * 3) __builtin_trap();
    if (DecodeBmpPicture(bytes, kAnyBmp, pic) != 0) return;
    if (pic.width <= 0 || pic.height <= 0 || pic.pixels.size() != size_t(pic.width) * size_t(pic.height))
        __builtin_trap();
    volatile uint32_t sink = pic.At(pic.width - 1, pic.height - 1);
    (void)sink;
}

void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(data, size);
    if (size < 8) return 0;
    static const uint16_t kBits[] = {8, 24, 32, 16};
    std::vector<uint8_t> file(54, 0);
    file[0] = 'B';
    file[1] = 'M';
    const int w = 1 + data[0] % 40, h = 1 + data[1] % 40;
    const uint16_t bits = kBits[data[2] % 4];
    Put32(file, 10, 54 + (bits == 8 ? uint32_t(data[3]) * 4 : 0) + (data[4] & 3));
    Put32(file, 14, 40);
    Put32(file, 18, uint32_t(w));
    Put32(file, 22, uint32_t(data[5] & 1 ? -h : h));
    file[26] = 1;
    file[28] = uint8_t(bits);
    file[30] = data[6] % 8 == 0 ? 3 : 0;
    Put32(file, 46, data[7]);
    file.insert(file.end(), data + 8, data + size);
    Check(file.data(), file.size());
    return 0;
}
