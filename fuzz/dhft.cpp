// Tile grid blocks: any bytes read to a consistent grid or are refused; the
// sky test stays inside the vertex table.
#include "core/byte_reader.h"
#include "fuzz/map_inputs.h"
#include "tools/maps/map_writer.h"

namespace {

// Refusal is a valid outcome and ends the check. An accepted block needs at least 2 by 2 vertices,
// with one tile and one variant for each vertex.
void Check(const uint8_t* data, size_t size) {
    TileGridData grid;
    ByteReader in(data, size);
    if (!ReadTileGridBlock(in, grid, "fuzz")) return;
    if (grid.vertexColumns < 2 || grid.vertexRows < 2 ||
        grid.tiles.size() != size_t(grid.vertexColumns) * size_t(grid.vertexRows) ||
        grid.variants.size() != grid.tiles.size())
        mapfuzz::Broken(__LINE__);
    volatile bool sink = false;
    for (int y = -300; y < 1500; y += 211)
        for (int x = -300; x < 1500; x += 197) sink = sink || grid.HasSkyInView(x, y, x + 640, y + 480);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(data, size);
    mapfuzz::Draw d(data, size);
    TileGridData g;
    g.vertexColumns = 2 + d.Small(12);
    g.vertexRows = 2 + d.Small(12);
    g.header[1] = d.Small(200) - 100;
    g.header[2] = d.Small(200) - 100;
    g.tiles.resize(size_t(g.vertexColumns) * g.vertexRows);
    for (int32_t& t : g.tiles) t = d.Small(3);
    g.variants.assign(g.tiles.size(), 0);
    // Attributes belong to the cells between vertices, one fewer each way: 3 by 4 vertices take 2
    // * 3 = 6.
    if (d.Small(2)) g.attributes.assign(size_t(g.vertexColumns - 1) * (g.vertexRows - 1), 1);
    g.setName = "fuzz";
    ByteWriter out;
    WriteTileGridBlock(out, g);
    std::vector<uint8_t> file = out.Take();
    // Inverts up to eight bytes of a well-formed block, which random input would seldom form. The
    // remainder keeps the index inside the file: 200 in a 150-byte file hits byte 50, and a second
    // hit there restores it.
    for (size_t i = 0; i < d.RestSize() && i < 8; ++i) file[size_t(d.Rest()[i]) % file.size()] ^= 0xFF;
    Check(file.data(), file.size());
    return 0;
}
