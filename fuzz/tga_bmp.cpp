// TGA and BMP pictures (tiles, emblems, user pictures) are untrusted: any
// bytes must decode to a picture of the size the header claims or be
// refused. Each input also drives files with plausible headers so the pixel
// paths are reached without binary seeds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gfx/bmp_file.h"
#include "core/byte_reader.h"
#include "gfx/tga_file.h"

namespace {

// A broken promise of the reader: report where, then stop like a crash.
[[noreturn]] void Broken(int line) {
    std::fprintf(stderr, "invariant broken at line %d\n", line);
    std::abort();
}

void Check(const std::vector<uint8_t>& bytes) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb, alpha;
    if (DecodeTga(bytes, w, h, rgb, alpha) == 0) {
        if (w <= 0 || h <= 0 || rgb.size() != size_t(w) * h * 3 || alpha.size() != size_t(w) * h) Broken(__LINE__);
    }
    rgb.clear();
    if (DecodeBmp(bytes, w, h, rgb) == 0) {
        if (w <= 0 || h <= 0 || rgb.size() != size_t(w) * h * 3) Broken(__LINE__);
        std::vector<uint8_t> again, back;
        int w2 = 0, h2 = 0;
        if (!EncodeBmp24(w, h, rgb.data(), again) || DecodeBmp(again, w2, h2, back) != 0 || back != rgb)
            Broken(__LINE__);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> raw(data, data + size);
    Check(raw);
    if (size < 6) return 0;
    // TGA: type 2 or 10, a known depth, a small size, either origin.
    static const uint8_t kDepths[] = {15, 16, 24, 32};
    std::vector<uint8_t> tga(18, 0);
    tga[0] = data[0] % 4;
    tga[2] = (data[1] & 1) ? 10 : 2;
    tga[12] = uint8_t(1 + data[2] % 24);
    tga[14] = uint8_t(1 + data[3] % 24);
    tga[16] = kDepths[data[4] % 4];
    tga[17] = data[5] & 0x30;
    tga.insert(tga.end(), data + 6, data + size);
    Check(tga);
    // BMP: 8 or 24 bits, a small size, a palette count and offset from the input.
    std::vector<uint8_t> bmp;
    bmp.push_back('B');
    bmp.push_back('M');
    bytes::AppendLe32(bmp, uint32_t(size + 54));
    bytes::AppendLe32(bmp, 0);
    const bool eight = data[1] & 2;
    bytes::AppendLe32(bmp, 54 + (eight ? uint32_t(data[0]) * 4 : 0) + (data[5] & 3));
    bytes::AppendLe32(bmp, 40);
    bytes::AppendLe32(bmp, 1 + data[2] % 24);
    bytes::AppendLe32(bmp, 1 + data[3] % 24);
    bytes::AppendLe16(bmp, 1);
    bytes::AppendLe16(bmp, eight ? 8 : 24);
    bytes::AppendLe32(bmp, 0);
    bytes::AppendLe32(bmp, 0);
    bytes::AppendLe32(bmp, 72);
    bytes::AppendLe32(bmp, 72);
    bytes::AppendLe32(bmp, eight ? data[0] : 0);
    bytes::AppendLe32(bmp, 0);
    bmp.insert(bmp.end(), data + 6, data + size);
    Check(bmp);
    return 0;
}
