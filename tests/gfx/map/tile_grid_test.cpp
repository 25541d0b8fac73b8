// The square-tile ground: reading with its tile set, drawing corner stacks,
// the sky test, queries and the tool operations.
#include "core/byte_reader.h"
#include "gfx/avatar_loader.h"
#include "gfx/map/tile_grid.h"
#include "tests/gfx/map/map_fixture.h"

namespace {

using maptest::MapTest;
using maptest::RecordingDisplay;

class TileGridTest : public MapTest {
protected:
    // A block of 3 x 2 cells over the set "grass" (tile 1 in slot 0, tile 2 in slot 1).
    std::vector<uint8_t> Block(const std::vector<int32_t>& tiles, bool attributes = false) {
        TileGridData g;
        g.vertexColumns = 4;
        g.vertexRows = 3;
        g.tiles = tiles;
        g.variants.assign(tiles.size(), 0);
        if (attributes) g.attributes = {1, 2, 3, 4, 5, 6};
        g.setName = "grass";
        ByteWriter out;
        WriteTileGridBlock(out, g);
        return out.Take();
    }
    int ReadInto(TileGridLayer& layer, const std::vector<uint8_t>& bytes) {
        ByteReader in(bytes.data(), bytes.size());
        return layer.Read(in, "t");
    }
    // The tile and picture of each draw: the surface's colour says both.
    static std::vector<std::pair<int, int>> Drawn(RecordingDisplay& d) {
        std::vector<std::pair<int, int>> out;
        for (const auto& call : d.draws) {
            const uint32_t p = Pixel32(d.surfaces[call.surface].get(), 0, 0);
            out.push_back({int((p >> 16) & 0xFF), int(p & 0xFF)});
        }
        return out;
    }
};

TEST_F(TileGridTest, CornerStacks) {
    // Cell (0, 0): bottom-left 1, top-left 2, top-right 2, bottom-right 1.
    RecordingDisplay d;  // outlives the layer, whose tiles hold its surfaces
    TileGridLayer layer;
    ASSERT_EQ(ReadInto(layer, Block({2, 2, 0, 0,   //
                                     1, 1, 0, 0,   //
                                     0, 0, 0, 0})), 0);
    ASSERT_NE(layer.Set(), nullptr);
    EXPECT_FALSE(layer.SetEmbedded());
    d.screen = MakeImage(128, 128, kImage1555);  // one cell in view
    ASSERT_EQ(layer.Draw(d, 0, 0, 1.0f, 1.0f, 0), 0);
    // Tile 1 (slot 0) as the full cell (row 14), then tile 2 over the top
    // corners: (2 - 1) + 4 = row 5. Cells with empty corners draw less.
    std::vector<std::pair<int, int>> drawn = Drawn(d);
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], (std::pair<int, int>{1, 14}));
    EXPECT_EQ(drawn[1], (std::pair<int, int>{2, 5}));
    EXPECT_EQ(d.draws[0].x, 0);
    // Cell (1, 0): corners 1, 2, 0, 0. Empty corners sort first (slot -1),
    // so no tile is drawn whole: tile 1 at its bottom-left corner (row 0),
    // tile 2 at its top-left one (row 1).
    EXPECT_EQ(drawn[2], (std::pair<int, int>{1, 0}));
    EXPECT_EQ(drawn[3], (std::pair<int, int>{2, 1}));
    EXPECT_EQ(d.draws[2].x, 128);
    EXPECT_EQ(layer.Draw(d, 0, 0, 0.0f, 1.0f, 0), -1);
}

TEST_F(TileGridTest, UniformAndEmptyCells) {
    RecordingDisplay d;
    TileGridLayer layer;
    ASSERT_EQ(ReadInto(layer, Block({1, 1, 0, 0,  //
                                     1, 1, 0, 0,  //
                                     0, 0, 0, 0})), 0);
    ASSERT_EQ(layer.Draw(d, 0, 0, 1.0f, 1.0f, 0), 0);
    std::vector<std::pair<int, int>> drawn = Drawn(d);
    // Cell (0, 0): one draw of the full cell; (1, 0): tile 1 over its two
    // left corners (1 + 2 - 1 = row 2); (0, 1): its two top corners (row 5);
    // (1, 1): the top-left corner alone (row 1); the others are empty.
    EXPECT_EQ(drawn, (std::vector<std::pair<int, int>>{{1, 14}, {1, 2}, {1, 5}, {1, 1}}));
}

TEST_F(TileGridTest, QueriesAndSky) {
    TileGridLayer layer;
    ASSERT_EQ(ReadInto(layer, Block({1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}, true)), 0);
    int a = 0;
    EXPECT_EQ(layer.CellAttributeAt(130, 10, &a), 0);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(layer.CellAttributeAt(-1, 10, &a), -1);
    int corners[4];
    ASSERT_EQ(layer.CornerTilesAt(10, 10, corners), 0);
    EXPECT_EQ(corners[0], 1);  // bottom-left (0, 1)
    EXPECT_EQ(corners[2], 2);  // top-right (1, 0)
    EXPECT_EQ(layer.CornerTilesOfCell(3, 0, corners), -1);
    int idx[4];
    layer.DiamondVertexIndices(1, 0, idx);
    EXPECT_EQ(idx[0], 4 + 1);
    EXPECT_EQ(idx[1], idx[0] + 4);
    EXPECT_EQ(idx[3], idx[0] + 8);
    // A view near the edge shows sky.
    EXPECT_TRUE(layer.HasSkyInView(0, 0, 100, 100));
    // Without attributes the attribute query fails.
    TileGridLayer plain;
    ASSERT_EQ(ReadInto(plain, Block(std::vector<int32_t>(12, 1))), 0);
    EXPECT_EQ(plain.CellAttributeAt(10, 10, &a), -1);
}

TEST_F(TileGridTest, RefusedBlocksAndMissingSets) {
    TileGridLayer layer;
    std::vector<uint8_t> bytes = Block(std::vector<int32_t>(12, 1), true);
    // An attribute chunk position of 8 has no "TAIT" there.
    std::vector<uint8_t> bad = bytes;
    bytes::StoreLe32(bad.data() + 8 + 40, 8);
    EXPECT_EQ(ReadInto(layer, bad), -1);
    EXPECT_EQ(layer.Set(), nullptr);
    // A set that is not there fails the read.
    TileGridData g;
    g.vertexColumns = 2;
    g.vertexRows = 2;
    g.tiles = {1, 1, 1, 1};
    g.setName = "nosuchset";
    ByteWriter out;
    WriteTileGridBlock(out, g);
    EXPECT_EQ(ReadInto(layer, out.Take()), -1);
    EXPECT_TRUE(layer.tiles.empty());
}

TEST_F(TileGridTest, WriteReadEmbeddedAndNamed) {
    TileGridLayer layer;
    ASSERT_EQ(layer.Create("grass", "sand", 64, 32, 300, 200, false), 0);
    EXPECT_EQ(layer.Columns(), 3);
    EXPECT_EQ(layer.GetVertex(1, 1), 2);
    ASSERT_EQ(layer.PaintVertex(1, 1, 0), 0);  // slot 0 is tile 1
    EXPECT_EQ(layer.GetVertex(1, 1), 1);
    // Named: the set comes back by its name.
    ByteWriter named;
    ASSERT_EQ(layer.Write(named), 0);
    TileGridLayer back;
    ByteReader in(named.Data(), named.Size());
    ASSERT_EQ(back.Read(in, "named"), 0);
    EXPECT_FALSE(back.SetEmbedded());
    EXPECT_EQ(back.setName, "grass");
    EXPECT_EQ(back.OriginX(), 64);
    EXPECT_EQ(back.tiles, layer.tiles);
    EXPECT_EQ(in.Pos(), named.Size());
    // Embedded: the set is read from the block, which ends after its tiles.
    layer.SetEmbedded(true);
    for (auto& e : layer.MutableSet()->entries) e.offset = 1;
    ByteWriter embedded;
    embedded.U32(0xDEADBEEF);  // the block need not start the file
    ASSERT_EQ(layer.Write(embedded), 0);
    embedded.U32(0x12345678);
    TileGridLayer again;
    ByteReader ein(embedded.Data(), embedded.Size());
    ein.Skip(4);
    ASSERT_EQ(again.Read(ein, "embedded"), 0);
    EXPECT_TRUE(again.SetEmbedded());
    EXPECT_EQ(again.Set()->tileCount, 2);
    uint32_t after = 0;
    ASSERT_TRUE(ein.U32(after));
    EXPECT_EQ(after, 0x12345678u);
    // Border clearing and tile removal.
    layer.ClearBorder();
    EXPECT_EQ(layer.GetVertex(0, 2), 0);
    ASSERT_EQ(layer.RemoveTile(1), 0);  // tile 2
    for (int32_t t : layer.tiles) EXPECT_NE(t, 2);
}

TEST_F(TileGridTest, TextForm) {
    ASSERT_TRUE(WriteDiskFile("ground.txt", "2,1\ngrass\n1 2 1\n2 1 2\n", 22, true));
    TileGridLayer layer;
    ASSERT_EQ(layer.ReadText("ground.txt"), 0);
    EXPECT_EQ(layer.vertexColumns, 3);
    EXPECT_EQ(layer.GetVertex(1, 1), 1);
    ASSERT_TRUE(WriteDiskFile("bad.txt", "2,1\ngrass\n1 2\n", 14, true));
    EXPECT_EQ(layer.ReadText("bad.txt"), -1);
    EXPECT_EQ(layer.ReadText("missing.txt"), -1);
}

}  // namespace
