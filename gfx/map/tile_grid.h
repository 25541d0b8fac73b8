#pragma once
// The square-tile ground of newer maps: a grid of 128 x 128 cells whose
// corners carry tile numbers of a tile set; a cell stacks its corners' tiles
// from the lowest slot up, each through the corner combination it covers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ByteReader;
class ByteWriter;
class IDisplay;
class TileSet;

// The tile grid block as read: the header, vertex tiles and variant words.
struct TileGridData {
    static constexpr int kCell = 128;
    int32_t header[52] = {};  // the 208-byte header
    int32_t vertexColumns = 0, vertexRows = 0;
    std::vector<int32_t> tiles, variants, attributes;
    std::string setName;
    int OriginX() const { return header[1]; }
    int OriginY() const { return header[2]; }
    int Columns() const { return vertexColumns - 1; }
    int Rows() const { return vertexRows - 1; }
    // True when sky may show in the rectangle: the grid's edge is near or a
    // vertex in it is empty (tile 0).
    bool HasSkyInView(int left, int top, int right, int bottom) const;
};

// Reads the block's own chunks ("DHFT", "PMIT", "TAIT") at the reader's
// position; false (logged) for a wrong tag, bad sizes, chunks outside the
// file or short chunks. The tile set is not read here.
bool ReadTileGridBlock(ByteReader& in, TileGridData& grid, const char* name);

class TileGridLayer : public TileGridData {
public:
    TileGridLayer();
    virtual ~TileGridLayer();
    TileGridLayer(const TileGridLayer&) = delete;
    TileGridLayer& operator=(const TileGridLayer&) = delete;

    // The block with its tile set (loaded by name, or embedded at its
    // position). 0, or -1 with the layer reset.
    int Read(ByteReader& in, const char* name);
    int ReadFile(const char* path);
    // Tool operations.
    int Write(ByteWriter& out);
    int WriteFile(const char* path);
    int ReadText(const char* path);
    int Create(const char* setName, const char* tileName, int originX, int originY, int width, int height,
               bool border);
    void ClearBorder();
    int ReplaceTileSet(const char* setName);
    int RemoveTile(int slot);
    int SetTileOrder(int first, int second);
    int PaintVertex(int column, int row, int slot);
    int GetVertex(int column, int row) const;
    int SetVertex(int column, int row, int value);

    // 0, or -1 without a set or with a scale of 0 or less.
    int Draw(IDisplay& display, int viewX, int viewY, float scaleX, float scaleY, unsigned flags);
    int DrawGridLines(IDisplay& display, int viewX, int viewY, float scaleX, float scaleY, unsigned colour);

    // Queries: 0 with the result written, or -1 (no data, off the grid).
    int CellAttributeAt(int x, int y, int* out) const;
    int CornerTilesAt(int x, int y, int out[4]) const;
    int CornerTilesOfCell(int column, int row, int out[4]) const;
    int DiamondTile(int x, int y, int which, int* out) const;  // which: 0 top, 1 left, 2 right, 3 bottom
    void DiamondVertexIndices(int a, int b, int out[4]) const;

    void Reset();
    const TileSet* Set() const { return set_.get(); }
    TileSet* MutableSet() { return set_.get(); }
    bool SetEmbedded() const { return embedded_; }
    void SetEmbedded(bool embedded) { embedded_ = embedded; }

private:
    void PointToCell(int x, int y, int* column, int* row) const;
    int TileAt(int column, int row) const;
    int PaintNumber(int column, int row, int number);

    std::unique_ptr<TileSet> set_;
    bool embedded_ = true;
};
