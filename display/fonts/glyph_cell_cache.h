#pragma once
// The pixel-font glyph cells of the accelerated display libraries: one
// square picture (512 x 512) cut into cells of one edge, each holding one
// glyph of one kind (plain, second face, outlined). A glyph is rendered into
// its cell once; when every cell is taken, the least recently used cell is
// given to the new glyph. The picture itself (a texture) belongs to the
// library, which renders into it through the callback.
#include <cstdint>
#include <vector>

class GlyphCellCache {
public:
    static constexpr int kKinds = 3;

    struct Cell {
        uint32_t key = 0;        // code + kind * 65,536
        uint16_t x = 0, y = 0;   // pixel position in the picture
        uint8_t width = 0, height = 0;  // what the glyph covers from (x, y)
    };

    // cellEdge: 12, 14, 16 or 24; area: the picture's edge.
    explicit GlyphCellCache(int cellEdge, int area = 512);

    // The cell of a glyph. A glyph not in the cache takes the next free cell,
    // or the least recently used one, and render(cell) draws it there before
    // the call returns; drawnEdge becomes the cell's width and height.
    // Codes are 16-bit; kinds 0 to 2.
    template <typename Render>
    const Cell& Get(unsigned code, int kind, int drawnEdge, Render&& render) {
        bool fresh = false;
        Cell& cell = Place(code, kind, drawnEdge, fresh);
        if (fresh) render(static_cast<const Cell&>(cell));
        return cell;
    }
    // The cell of a glyph when cached, without making it most recent.
    const Cell* Peek(unsigned code, int kind) const;

    int CellEdge() const { return edge_; }
    int Columns() const { return columns_; }
    int Capacity() const { return columns_ * columns_; }
    int Used() const { return static_cast<int>(nodes_.size()); }
    // The library's handle of the picture; 0 until made.
    int texture = 0;

private:
    struct Node {
        Cell cell;
        int32_t newer = -1, older = -1;  // list neighbours
    };
    Cell& Place(unsigned code, int kind, int drawnEdge, bool& fresh);
    void Unlink(int32_t n);
    void PushNewest(int32_t n);

    int edge_, columns_;
    std::vector<Node> nodes_;
    std::vector<uint16_t> slots_;  // by key: node + 1, 0 = not cached
    int32_t newest_ = -1, oldest_ = -1;
};
