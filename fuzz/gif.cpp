// GIFs arrive from archives, the disk and the server (verification
// pictures): any bytes must decode to a consistent picture or be refused.
// Each input is also fed behind a valid header and palette so the block,
// extension and LZW paths are reached without binary seeds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gfx/gif_decoder.h"
#include "gfx/gif_image.h"
#include "gfx/sprite_set.h"

namespace {

// A broken promise of the reader: report where, then stop like a crash.
[[noreturn]] void Broken(int line) {
    std::fprintf(stderr, "invariant broken at line %d\n", line);
    std::abort();
}

void Check(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    GifImagePtr gif = DecodeGifBytes(bytes, "fuzz.gif");
    if (gif) {
        const size_t screen = size_t(gif->width) * gif->height;
        if (gif->frameCount != int32_t(gif->frames.size())) Broken(__LINE__);
        for (int i = 0; i < gif->frameCount; ++i) {
            const GifFrame& f = *gif->frames[size_t(i)];
            if (f.pixels.size() != screen || (!f.sources.empty() && f.sources.size() != screen) || !f.palette)
                Broken(__LINE__);
            int w = 0, h = 0;
            std::vector<uint8_t> rgb, alpha;
            if (GifFrameToRgb(gif.get(), i, w, h, rgb, alpha) != 0 || rgb.size() != screen * 3) Broken(__LINE__);
        }
        if (screen <= 256 * 256) {
            SpriteSetPtr set = GifBytesToSpriteSet(bytes, "fuzz.gif");
            if (screen > 0 && (!set || set->frameCount != gif->frameCount)) Broken(__LINE__);
        }
    }
    // The frame-by-frame mode walks the same data differently.
    GifDecoder decoder;
    if (decoder.Open(bytes, false)) {
        for (int i = 0; i < 4 && decoder.IsOpen(); ++i) {
            const GifFrameRecord* r = decoder.NextFrame();
            if (r && r->pixels.size() != size_t(r->width) * r->height) Broken(__LINE__);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(data, size);
    if (size < 4) return 0;
    // "GIF89a", a small screen, a global table of 2..256 colours (or none).
    std::vector<uint8_t> file = {'G', 'I', 'F', '8', '9', 'a'};
    file.push_back(uint8_t(1 + data[0] % 48));
    file.push_back(0);
    file.push_back(uint8_t(1 + data[1] % 48));
    file.push_back(0);
    const bool global = data[2] & 0x80;
    const int bits = data[2] & 7;
    file.push_back(uint8_t((global ? 0x80 : 0) | bits));
    file.push_back(data[3]);
    file.push_back(0);
    if (global)
        for (int i = 0; i < (2 << bits) * 3; ++i) file.push_back(uint8_t(i * 37));
    file.insert(file.end(), data + 4, data + size);
    Check(file.data(), file.size());
    return 0;
}
