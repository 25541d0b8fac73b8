// Tile definition files: any bytes read completely or are refused empty.
#include <cstddef>
#include <cstdint>

#include "core/byte_reader.h"
#include "fuzz/fuzz_check.h"
#include "gfx/tile_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int shaped = 0; shaped < 2; ++shaped) {
        ByteWriter w;
        if (shaped) {
            w.U32(kTileDefTag);
            w.I32(12);
            w.I32(size ? 0x1002 + data[0] % 2 : 0x1003);
            w.I32(15);
        }
        w.Bytes(data, size);
        // Whole pictures are costly under the sanitizers: one input in eight.
        if (shaped && size && data[0] % 8 == 0) w.Zeros(size_t(15) * kTileDefPictureBytes);
        ByteReader in(w.Buffer());
        TileDef t;
        if (t.Read(in) == 0) {
            FUZZ_CHECK(t.pictures.size() >= 15);
            for (int r = 0; r < kTileDefRows; ++r) FUZZ_CHECK(t.variantCounts[r] >= 0 && t.variantCounts[r] <= 4);
            t.RandomVariant(size ? data[0] % 15 : 0);
        } else {
            FUZZ_CHECK(t.pictures.empty());
        }
    }
    return 0;
}
