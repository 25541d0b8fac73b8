// Sprite set files come from archives and the disk: any bytes must load to a
// consistent set or be refused. Each input is also fed behind a plausible
// header so the piece records are reached without binary seeds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/byte_reader.h"
#include "gfx/sprite_set.h"

namespace {

// A broken promise of the reader: report where, then stop like a crash.
[[noreturn]] void Broken(int line) {
    std::fprintf(stderr, "invariant broken at line %d\n", line);
    std::abort();
}

void Check(const uint8_t* data, size_t size) {
    SpriteSetPtr set = ReadSpriteSetBytes(std::span<const uint8_t>(data, size), "fuzz.gsa");
    if (!set) return;
    if (set->cellWidth <= 0 || set->cellHeight <= 0 ||
        set->pieces.size() != size_t(set->columns) * size_t(set->rows) * size_t(set->frameCount))
        Broken(__LINE__);
    volatile uint32_t sink = 0;
    for (const ImagePtr& p : set->pieces) {
        if (!p) continue;
        if (p->width <= 0 || p->height <= 0 || p->width > kSpritePieceMaxEdge || p->height > kSpritePieceMaxEdge ||
            p->pitch != p->width * ImageBytesPerPixel(p->format))
            Broken(__LINE__);
        sink = sink + ImagePixels(p.get())[size_t(p->pitch) * p->height - 1];
    }
    // Whatever was read writes back and reads again the same way.
    std::vector<uint8_t> again;
    if (EncodeSpriteSet(*set, again)) {
        SpriteSetPtr back = ReadSpriteSetBytes(again, "again.gsa");
        if (!back || back->pieces.size() != set->pieces.size()) Broken(__LINE__);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(data, size);
    if (size < 5) return 0;
    std::vector<uint8_t> file;
    bytes::AppendLe32(file, 0x1A467859);
    bytes::AppendLe32(file, 0x494E4149);
    bytes::AppendLe32(file, 0x10000);
    bytes::AppendLe32(file, 36);
    bytes::AppendLe32(file, 1 + data[0] % 16);
    bytes::AppendLe32(file, 1 + data[1] % 16);
    bytes::AppendLe32(file, data[2] % 40);
    bytes::AppendLe32(file, data[3] % 40);
    bytes::AppendLe32(file, data[4] % 4);
    // Piece records: sizes from the input, kept small, then the raw rest.
    for (size_t i = 5; i + 3 < size && i < 5 + 4 * 8; i += 4) {
        const int w = data[i] % 20, h = data[i + 1] % 20, format = data[i + 2] % 3;
        int pitch = w * (format == 2 ? 4 : 2);
        if (data[i + 3] == 0xFF) pitch ^= 2;  // now and then a wrong pitch
        bytes::AppendLe32(file, w);
        bytes::AppendLe32(file, h);
        bytes::AppendLe32(file, pitch);
        bytes::AppendLe32(file, format);
        file.resize(file.size() + size_t(w) * h * (format == 2 ? 4 : 2), data[i + 3]);
    }
    file.insert(file.end(), data + 5, data + size);
    Check(file.data(), file.size());
    return 0;
}
