// Walk mask files: any bytes load to a consistent mask or are refused.
#include "core/byte_reader.h"
#include "fuzz/map_inputs.h"
#include "tools/maps/map_writer.h"

namespace {

void Check(const uint8_t* data, size_t size) {
    MapMask mask;
    ByteReader in(data, size);
    if (!ReadMaskFile(in, mask, "fuzz.msk")) return;
    if (mask.columns <= 0 || mask.rows <= 0 || mask.cellWidth <= 0 || mask.cellHeight <= 0 ||
        mask.cells.size() != size_t(mask.columns) * size_t(mask.rows) || mask.cells.size() > size)
        mapfuzz::Broken(__LINE__);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(data, size);
    mapfuzz::Draw d(data, size);
    MapMask m = mapfuzz::MaskFrom(d);
    std::vector<uint8_t> file = WriteMaskFile(m);
    // The input's rest overwrites the tail of a valid file.
    for (size_t i = 0; i < d.RestSize() && i < file.size(); ++i) file[file.size() - 1 - i] ^= d.Rest()[i];
    Check(file.data(), file.size());
    return 0;
}
