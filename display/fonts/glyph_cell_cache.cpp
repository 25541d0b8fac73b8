/*
 * Assigns glyphs to the cells of one square picture and recycles the least recently used cell.
 * slots_ finds a glyph's node by key, and the nodes form a list from newest_ to oldest_, linked by
 * index. Place moves a hit to the newest end; on a miss it takes a free node or oldest_ and
 * reports fresh, which makes Get render.
 */
#include "display/fonts/glyph_cell_cache.h"

#include <algorithm>

// An area of 512 with edge 12 gives 42 columns and 1764 cells. Even the smallest edge, 4, gives
// 16384 there, so node + 1 fits the 16-bit slots.
GlyphCellCache::GlyphCellCache(int cellEdge, int area)
    : edge_(std::max(cellEdge, 4)), columns_(std::max(area, 4) / std::max(cellEdge, 4)), slots_(kKinds * 65536u, 0) {
    nodes_.reserve(static_cast<size_t>(Capacity()));
}

static uint32_t CellKey(unsigned code, int kind) {
    return (code & 0xFFFFu) + static_cast<uint32_t>(std::clamp(kind, 0, GlyphCellCache::kKinds - 1)) * 65536u;
}

const GlyphCellCache::Cell* GlyphCellCache::Peek(unsigned code, int kind) const {
    const uint16_t s = slots_[CellKey(code, kind)];
    return s ? &nodes_[s - 1].cell : nullptr;
}

void GlyphCellCache::Unlink(int32_t n) {
    Node& node = nodes_[n];
    if (node.newer >= 0) nodes_[node.newer].older = node.older;
    else newest_ = node.older;
    if (node.older >= 0) nodes_[node.older].newer = node.newer;
    else oldest_ = node.newer;
    node.newer = node.older = -1;
}

void GlyphCellCache::PushNewest(int32_t n) {
    Node& node = nodes_[n];
    node.older = newest_;
    node.newer = -1;
    if (newest_ >= 0) nodes_[newest_].newer = n;
    newest_ = n;
    if (oldest_ < 0) oldest_ = n;
}

GlyphCellCache::Cell& GlyphCellCache::Place(unsigned code, int kind, int drawnEdge, bool& fresh) {
    const uint32_t key = CellKey(code, kind);
    if (const uint16_t s = slots_[key]) {
        const int32_t n = s - 1;
        if (n != newest_) {
            Unlink(n);
            PushNewest(n);
        }
        fresh = false;
        return nodes_[n].cell;
    }
    int32_t n;
    if (Used() < Capacity()) {
        n = static_cast<int32_t>(nodes_.size());
        nodes_.emplace_back();
        nodes_[n].cell.x = static_cast<uint16_t>((n % columns_) * edge_);
        nodes_[n].cell.y = static_cast<uint16_t>((n / columns_) * edge_);
    } else {
        // Full: the least recently used cell takes the new glyph in place.
        n = oldest_;
        // The old key must be cleared before it is overwritten below, or the evicted glyph would
        // still lead to this cell.
        slots_[nodes_[n].cell.key] = 0;
        Unlink(n);
    }
    PushNewest(n);
    Cell& cell = nodes_[n].cell;
    cell.key = key;
    cell.width = cell.height = static_cast<uint8_t>(std::clamp(drawnEdge, 0, 255));
    slots_[key] = static_cast<uint16_t>(n + 1);
    fresh = true;
    return cell;
}
