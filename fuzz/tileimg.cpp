// Tile image files: any bytes load, or are refused with the table intact.
#include <cstddef>
#include <cstdint>

#include "core/byte_reader.h"
#include "fuzz/fuzz_check.h"
#include "gfx/tile_image.h"

// Loads the input twice, first as it stands, then behind a built header so that its bytes can
// reach the code past the header checks.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool init = (TileImagesInit(), true);
    (void)init;
    LoadTileImageBytes({data, size}, "fuzz");
    ByteWriter w;
    for (uint32_t v : {kTileImageMark, kTileImageTag, uint32_t(kTileImageVersion), 64u, 128u, 64u, 1u}) w.U32(v);
    // This word is 0 to 3, so a first byte of 7 gives 3, hence the limit on the count below.
    w.U32(size > 0 ? data[0] % 4 : 0);
    w.Zeros(32);
    w.Bytes(data, size);
    if (LoadTileImageBytes(w.Buffer(), "fuzz") == 0) {
        FUZZ_CHECK(g_TileImages.count <= 3);
        for (int i = 0; i < g_TileImages.count; ++i) FUZZ_CHECK(g_TileImages.slots[i].pixels != nullptr);
    }
    return 0;
}
