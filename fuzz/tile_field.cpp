// Tile field records: any bytes make a bounded field or none.
#include <cstddef>
#include <cstdint>

#include "core/byte_reader.h"
#include "fuzz/fuzz_check.h"
#include "gfx/tile_field.h"

// Reads one field from the raw input and, if there is one, checks its dimensions and probes it
// with positions taken from the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    TileFieldPtr field;
    ReadTileField(in, field);
    if (field) {
        FUZZ_CHECK(field->columns >= 1 && field->columns <= kTileFieldMaxEdge);
        FUZZ_CHECK(field->cells.size() == size_t(field->columns) * size_t(field->rows));
        // Each full 8 bytes make one probe; byte 0 becomes cell -8 and byte 255 cell 247, so
        // lookups and writes also fall outside the field.
        for (int i = 0; i + 8 <= static_cast<int>(size); i += 8) {
            const int x = static_cast<int16_t>(bytes::LoadLe16(data + i)), y = static_cast<int16_t>(bytes::LoadLe16(data + i + 2));
            GetTagAtPixel(field.get(), x, y);
            GetCellTag(field.get(), data[i + 4] - 8, data[i + 5] - 8);
            SetCellCode(field.get(), data[i + 6] - 8, data[i + 7] - 8, 1);
        }
    }
    return 0;
}
