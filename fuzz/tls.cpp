// Tile set files: any bytes read completely or leave the set empty. The name
// list is given in memory, so no file is needed.
#include <cstddef>
#include <cstdint>

#include "core/byte_reader.h"
#include "fuzz/fuzz_check.h"
#include "gfx/tile_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int shaped = 0; shaped < 2; ++shaped) {
        ByteWriter w;
        if (shaped) {
            w.U32(kTileSetTag);
            w.I32(40);
            w.I32(kTileSetVersion);
            w.Zeros(32);
            w.I32(size ? data[0] % 4 : 1);
        }
        w.Bytes(data, size);
        TileSet set;
        set.tileNames[1] = "none";  // names a file that does not exist
        ByteReader in(w.Buffer());
        if (set.Read(in) == 0) {
            FUZZ_CHECK(set.tiles.size() == set.entries.size());
        } else {
            FUZZ_CHECK(set.tiles.empty() && set.tileCount == 0);
        }
    }
    return 0;
}
