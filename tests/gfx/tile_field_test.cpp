/*
 * Checks the tile field: pixel and cell conversion, code and tag lookup, and the byte record a
 * field is saved as. Fields come from create_tile_field and are then changed in place through
 * cells, which is stored row by row. The record test writes one field, then patches or shortens
 * its bytes and reads them again, so the result code and the state of the returned pointer are
 * both checked.
 */
#include <gtest/gtest.h>

#include "core/byte_reader.h"
#include "gfx/terrain.h"
#include "gfx/tile_field.h"
#include "tests/support/logged_test.h"

namespace {

class TileFieldTest : public yxtest::LoggedTest {};

TEST_F(TileFieldTest, GeometryAndAccessors) {
    TileFieldPtr f = create_tile_field(10, 10, 0, 0);
    ASSERT_TRUE(f);
    struct Case {
        int x, y, column, row;
    };
    // The expected cells fit adding one half and cutting toward zero. Pixel 560,32 lies 80 left of
    // cell 0,0, which is column -0.625 and row 0.625, so it gives 0 and 1. The same cut puts 0,32
    // in column -4, not -5.
    for (const Case& c : {Case{640, 32, 0, 0}, Case{640, 96, 1, 1}, Case{0, 32, -4, 5}, Case{560, 32, 0, 1}}) {
        int column, row;
        PixelToCell(f.get(), c.x, c.y, &column, &row);
        EXPECT_EQ(column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    }
    int x, y;
    CellToPixel(f.get(), 3, 1, &x, &y);
    EXPECT_EQ(x, 768);
    EXPECT_EQ(y, 160);
    SetCellCode(f.get(), 2, 3, 0x0305);
    SetCellCode(f.get(), 10, 3, 0x0306);  // outside: ignored
    EXPECT_EQ(GetCellCode(f.get(), 2, 3), 0x0305);
    EXPECT_EQ(GetCellCode(f.get(), -1, 3), 0);
    TileCell& tagged = f->cells[3 * 10 + 2];
    tagged.flags = 0x110;
    // The tag number is held in the upper 16 bits, so 0x00070000 reads as 7.
    tagged.tag = 0x00070000;
    EXPECT_EQ(GetCellTag(f.get(), 2, 3), 7);
    tagged.flags = 0x120;
    EXPECT_EQ(GetCellTag(f.get(), 2, 3), -1);  // kind 0x20
    CellToPixel(f.get(), 2, 3, &x, &y);
    // The flags are still 0x120 here: the pixel lookup returns the tag of a cell for which
    // GetCellTag has just given -1.
    EXPECT_EQ(GetTagAtPixel(f.get(), x, y), 7);
    EXPECT_EQ(GetTagAtPixel(f.get(), 0, 32), -1);
    EXPECT_EQ(GetCellTag(nullptr, 0, 0), -1);
    EXPECT_EQ(GetTagAtPixel(nullptr, 0, 0), -1);
}

TEST_F(TileFieldTest, OneCodeForTheWholeField) {
    ParseTerrainLinks("", 0);
    g_TerrainSets[2].bases[1] = 4;
    g_TerrainShapes[4].variantCount = 8;
    TileFieldPtr f = create_tile_field(4, 3, 2, 1);
    ASSERT_TRUE(f);
    ASSERT_EQ(f->cells.size(), 12u);
    for (const TileCell& c : f->cells) {
        // Shape 4 offers 8 variants, yet the variant must be picked once for the field, not once
        // per cell.
        EXPECT_EQ(c.code, f->cells[0].code);
        EXPECT_EQ(TileCodeShape(c.code), 4);
        EXPECT_EQ(c.flags, 0u);
    }
    ByteWriter out;
    ASSERT_EQ(WriteTileField(out, f.get()), 0);
    // A 16-byte header plus 12 cells of 12 bytes: 16 + 144 = 160.
    EXPECT_EQ(out.Size(), 160u);
    FreeTileField(f);
    EXPECT_FALSE(f);
}

TEST_F(TileFieldTest, RecordRoundTripAndHostileSizes) {
    TileFieldPtr f = create_tile_field(3, 2, 0, 0);
    f->cells[5] = {0x110, 0x110005, 0x00090000};
    ByteWriter out;
    WriteTileField(out, f.get());
    std::vector<uint8_t> bytes = out.Take();
    ByteReader in(bytes);
    TileFieldPtr back;
    ASSERT_EQ(ReadTileField(in, back), 0);
    EXPECT_EQ(back->cells[5].code, 0x110005);
    EXPECT_EQ(GetCellTag(back.get(), 2, 1), 9);
    EXPECT_TRUE(in.AtEnd());
    struct Case {
        int32_t columns, rows;
    };
    // In the last pair the product is 2^60, whose low 32 bits are zero, so each side has to be
    // checked before the two are multiplied.
    for (Case c : {Case{0, 5}, Case{5, -1}, Case{1025, 1}, Case{1, 1025}, Case{0x40000000, 0x40000000}}) {
        std::vector<uint8_t> bad = bytes;
        bytes::StoreLe32(bad.data(), uint32_t(c.columns));
        bytes::StoreLe32(bad.data() + 4, uint32_t(c.rows));
        ByteReader r(bad);
        TileFieldPtr none;
        EXPECT_EQ(ReadTileField(r, none), -1);
        EXPECT_FALSE(none);
    }
    // Cells cut short: the new field keeps its initial cells.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
    ByteReader r(cut);
    TileFieldPtr partial;
    EXPECT_EQ(ReadTileField(r, partial), -1);
    // A failed read can still hand back a field, so callers must go by the result and not by the
    // pointer.
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->cells[5].flags, 0u);
    std::vector<uint8_t> tiny(bytes.begin(), bytes.begin() + 15);
    ByteReader t(tiny);
    // One byte less than the header. The field left in partial by the read before must be dropped.
    EXPECT_EQ(ReadTileField(t, partial), -1);
    EXPECT_FALSE(partial);
    EXPECT_NE(Log().find("1..1024"), std::string::npos);
}

}  // namespace
