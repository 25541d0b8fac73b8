/*
 * Keeps the map's ground as one flat array of cells and converts between map pixels and diamond
 * cells. Single cells are reached through one bounds-checked lookup, so a null field or a position
 * off the grid is ignored on writing and gives a fixed value on reading. Reading a record rebuilds
 * the field through the same creation function that new fields use, so a loaded size meets the
 * same limits.
 */
#include "gfx/tile_field.h"

#include <new>

#include "core/byte_reader.h"
#include "core/error_log.h"
#include "core/log.h"
#include "gfx/terrain.h"

namespace {

TileCell* CellAt(TileField* field, int column, int row) {
    if (!field || column < 0 || row < 0 || column >= field->columns || row >= field->rows) return nullptr;
    return &field->cells[static_cast<size_t>(row) * static_cast<size_t>(field->columns) + static_cast<size_t>(column)];
}
const TileCell* CellAt(const TileField* field, int column, int row) {
    return CellAt(const_cast<TileField*>(field), column, row);
}

}  // namespace

TileFieldPtr create_tile_field(int columns, int rows, int terrainSet, int baseSlot) {
    if (columns < 1 || rows < 1 || columns > kTileFieldMaxEdge || rows > kTileFieldMaxEdge) {
        LogError("tile field of %d x %d cells refused (1..%d each way)", columns, rows, kTileFieldMaxEdge);
        return nullptr;
    }
    TileFieldPtr field(new (std::nothrow) TileField);
    if (!field) {
        ErrorLogPrintf(1, "memory alloc error(create_tile_field)");
        return nullptr;
    }
    field->columns = columns;
    field->rows = rows;
    field->terrainSet = terrainSet;
    field->baseSlot = baseSlot;
    int base = 0;
    // A set or slot out of range is still stored in the field; only the fill falls back to base 0.
    if (terrainSet >= 0 && terrainSet < kTerrainSetCount && baseSlot >= 0 && baseSlot < kTerrainSetMaxBases)
        base = g_TerrainSets[terrainSet].bases[baseSlot];
    const int32_t code = MakeOrdinaryTileCode(base);
    try {
        // The size check above caps this at 1024 x 1024 cells. If the allocation throws, the
        // unique_ptr frees the half-built field.
        field->cells.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), TileCell{0, code, 0});
    } catch (const std::bad_alloc&) {
        ErrorLogPrintf(1, "memory alloc error(create_tile_field)");
        return nullptr;
    }
    return field;
}

void FreeTileField(TileFieldPtr& field) { field.reset(); }

void PixelToCell(const TileField* field, int x, int y, int* column, int* row) {
    *column = PixelToColumn(field, x, y);
    *row = PixelToRow(field, x, y);
}

// Inverse of CellToPixel. At the centre of (c, r) the sum is 128c + 64, the middle of the range
// that divides to c. With 10 columns, cell (3, 2) has its centre at (704, 192), and (704 + 384 -
// 640) / 128 = 448 / 128 = 3.
int PixelToColumn(const TileField* field, int x, int y) { return (x + 2 * y - 64 * field->columns) / 128; }
int PixelToRow(const TileField* field, int x, int y) { return (2 * y - x + 64 * field->columns) / 128; }

void CellToPixel(const TileField* field, int column, int row, int* x, int* y) {
    *x = 64 * (column - row) + 64 * field->columns;
    *y = 32 * (column + row + 1);
}

void SetCellCode(TileField* field, int column, int row, int32_t code) {
    if (TileCell* cell = CellAt(field, column, row)) cell->code = code;
}

int32_t GetCellCode(const TileField* field, int column, int row) {
    const TileCell* cell = CellAt(field, column, row);
    return cell ? cell->code : 0;
}

int GetCellTag(const TileField* field, int column, int row) {
    const TileCell* cell = CellAt(field, column, row);
    // All four kind bits must match: 0x30 contains 0x10 but gives -1. A tag word of 0x00050000
    // gives 5.
    if (!cell || (cell->flags & 0xF0) != 0x10) return -1;
    return static_cast<int>(cell->tag >> 16);
}

int GetTagAtPixel(const TileField* field, int x, int y) {
    // Tested before the conversion, which reads field->columns without a null check of its own.
    if (!field) return -1;
    int column, row;
    PixelToCell(field, x, y, &column, &row);
    const TileCell* cell = CellAt(field, column, row);
    // Depends on flag 0x100 alone, not on the kind bits that GetCellTag tests.
    if (!cell || !(cell->flags & 0x100)) return -1;
    return static_cast<int>(cell->tag >> 16);
}

int WriteTileField(ByteWriter& out, const TileField* field) {
    if (!field) return 0;
    out.I32(field->columns);
    out.I32(field->rows);
    out.I32(field->terrainSet);
    out.I32(field->baseSlot);
    for (const TileCell& c : field->cells) {
        out.U32(c.flags);
        out.I32(c.code);
        out.U32(c.tag);
    }
    return 0;
}

int ReadTileField(ByteReader& in, TileFieldPtr& field) {
    // The old field goes first, so no failure below can leave it in place.
    field.reset();
    int32_t columns, rows, set, slot;
    if (!in.I32(columns) || !in.I32(rows) || !in.I32(set) || !in.I32(slot)) {
        ErrorLogPrintf(1, "read tile field head error");
        LogError("tile field: header cut short");
        return -1;
    }
    field = create_tile_field(columns, rows, set, slot);
    if (!field) {
        ErrorLogPrintf(1, "memory alloc error when read tile field");
        return -1;
    }
    const uint64_t bytes = uint64_t{kTileCellBytes} * uint64_t(columns) * uint64_t(rows);
    // One check covers all cells, so the reads in the loop go untested. The largest field needs
    // 12,582,912 bytes.
    if (bytes > in.Remaining()) {
        in.Skip(in.Remaining() + 1);  // marks the reader failed, as a short read would
        ErrorLogPrintf(1, "read tile field data error");
        LogError("tile field: %d x %d cells, but only %zu bytes follow", columns, rows, in.Remaining());
        return -1;
    }
    for (TileCell& c : field->cells) {
        in.U32(c.flags);
        in.I32(c.code);
        in.U32(c.tag);
    }
    return 0;
}
