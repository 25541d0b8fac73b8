#pragma once
// The tile field: the map's ground as a grid of 128 x 64 diamond cells, each
// a tile code (gfx/terrain.h) with flags and a tag. Cell (c, r) has its
// centre at map pixel (64 (c - r) + 64 columns, 32 (c + r + 1)).
#include <cstdint>
#include <memory>
#include <vector>

class ByteReader;
class ByteWriter;

constexpr int kTileFieldMaxEdge = 1024;  // columns and rows
constexpr int kTileFieldHeaderSize = 16;
constexpr int kTileCellBytes = 12;

struct TileCell {
    uint32_t flags = 0;  // bits 4-7 kind (0x10 tagged, 0x10/0x20 not drawn); 0x100 tag at pixel
    int32_t code = 0;
    uint32_t tag = 0;    // upper 16 bits are the tag value
};

struct TileField {
    int32_t columns = 0, rows = 0;
    int32_t terrainSet = 0, baseSlot = 0;
    std::vector<TileCell> cells;  // row by row: (c, r) is r x columns + c
};
using TileFieldPtr = std::unique_ptr<TileField>;

// A field filled with one ordinary code of the set's base at baseSlot; null
// (logged) for sizes outside 1..1024 or when memory runs out.
TileFieldPtr create_tile_field(int columns, int rows, int terrainSet, int baseSlot);
void FreeTileField(TileFieldPtr& field);

void PixelToCell(const TileField* field, int x, int y, int* column, int* row);
int PixelToColumn(const TileField* field, int x, int y);
int PixelToRow(const TileField* field, int x, int y);
void CellToPixel(const TileField* field, int column, int row, int* x, int* y);
void SetCellCode(TileField* field, int column, int row, int32_t code);
int32_t GetCellCode(const TileField* field, int column, int row);
int GetCellTag(const TileField* field, int column, int row);
int GetTagAtPixel(const TileField* field, int x, int y);

// The record: 16-byte header {columns, rows, set, base slot}, then the cells.
// A null field writes nothing. 0, or -1 (logged).
int WriteTileField(ByteWriter& out, const TileField* field);
// 0, or -1: a short header or a refused size leaves the field null; cut-short
// cells leave the new field with its initial cells.
int ReadTileField(ByteReader& in, TileFieldPtr& field);
