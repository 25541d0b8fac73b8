// Terrain shape files: any bytes load with every count inside its record, or
// are refused.
#include <cstddef>
#include <cstdint>
#include <vector>
#include <algorithm>
#include <cstring>

#include "core/byte_reader.h"
#include "fuzz/fuzz_check.h"
#include "gfx/terrain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LoadTerrainShapeBytes({data, size}, "fuzz");
    // The full-size file is costly under the sanitizers: one input in four.
    if (size == 0 || data[0] % 4 != 0) return 0;
    ByteWriter w;
    for (uint32_t v : {kTerrainShapeMark, kTerrainShapeTag, uint32_t(kTerrainShapeVersion), 48u, 544u}) w.U32(v);
    w.Zeros(28);
    // The input fills the records cyclically so counts come from it.
    const size_t body = size_t(kTerrainShapeCount) * kTerrainShapeRecordBytes;
    std::vector<uint8_t> records(body, 0);
    for (size_t at = 0; at < body; at += size) std::memcpy(records.data() + at, data, std::min(size, body - at));
    w.Bytes(records.data(), records.size());
    if (LoadTerrainShapeBytes(w.Buffer(), "fuzz") == 0) {
        for (const TerrainShape& s : g_TerrainShapes) {
            FUZZ_CHECK(s.variantCount >= 0 && s.variantCount <= 64);
            FUZZ_CHECK(s.specialCount >= 0 && s.specialCount <= s.variantCount);
        }
        for (int i = 0; i < 64 && i < static_cast<int>(size); ++i) {
            const int32_t code = static_cast<int32_t>(bytes::LoadLe32(records.data() + 4 * i));
            TileImageForCode(code, data[i] & 7);
            IsTileCodeHollow(code, 1);
            ShapeBaseAtCorners(TileCodeShape(code), data[i]);
        }
    }
    return 0;
}
