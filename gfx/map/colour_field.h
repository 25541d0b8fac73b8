#pragma once
// A grid of cells whose corners each hold an 0xAARRGGBB colour; every cell
// with a visible corner is drawn as a rectangle shaded between its corners,
// to tint or darken the ground. The 2D display ignores gradient fills.
#include <cstdint>
#include <vector>

class ByteReader;
class ByteWriter;
class IDisplay;

class ColourFieldLayer {
public:
    static constexpr uint32_t kTag = 0x46434844;       // "DHCF"
    static constexpr uint32_t kChunkTag = 0x46434D54;  // "TMCF"
    static constexpr int kHeaderSize = 176;

    ColourFieldLayer() = default;
    virtual ~ColourFieldLayer() = default;

    // 0, or -1 (the layer reset) for a wrong tag, bad sizes, a chunk outside
    // the file or fewer bytes than the colours need.
    int Read(ByteReader& in, const char* name);
    int Write(ByteWriter& out) const;
    int Create(int originX, int originY, int width, int height, int cellW, int cellH);
    // 0, or -1 for a scale of 0 or less.
    int Draw(IDisplay& display, int viewX, int viewY, float scaleX, float scaleY, unsigned flags);
    uint32_t GetVertexColour(int column, int row) const;
    void SetVertexColour(int column, int row, uint32_t colour);
    void DrawCellFrame(IDisplay& display, int x, int y, float scaleX, float scaleY, int size, unsigned colour) const;
    void Reset();

    int OriginX() const { return header_[1]; }
    int OriginY() const { return header_[2]; }
    int VertexColumns() const { return vertexColumns_; }
    int CellWidth() const { return cellWidth_; }
    bool Empty() const { return colours_.empty(); }

private:
    // The 176-byte header as 44 ints: [0] version, [1] origin x, [2] origin y,
    // [3..6] kept, [7] columns, [8] rows, [9] cell width, [10] cell height,
    // [11] colour chunk position, then reserved.
    int32_t header_[44] = {};
    int vertexColumns_ = 0, vertexRows_ = 0;
    int cellWidth_ = 64, cellHeight_ = 64;
    std::vector<uint32_t> colours_;
};
