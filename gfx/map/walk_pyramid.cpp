/*
 * Turns a walk mask into a quadtree and finds the leaf under a point. Build merges equal 2 x 2
 * blocks from fine to coarse in grids_, then creates nodes from coarse to fine, overwriting the
 * grid cells with node indices so that Collect can look up neighbours. Nodes refer to one another
 * by position in nodes_, with the topNodeCount_ coarsest ones first, where Descend starts.
 * SaveBytes writes the built nodes, while LoadBytes and Compact fill runtime_, where a node owns
 * its neighbour list. FindLeaf searches the built nodes if there are some, otherwise runtime_.
 */
#include "gfx/map/walk_pyramid.h"

#include <algorithm>

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/file_mgr.h"

namespace {

// 0x80 wins over 0x20, so a mask byte of 0xA0 gives 128. Build stores the result in a signed byte,
// where 128 turns into -128, the value that gets no neighbours. Cells that differ only in other
// bits still merge.
int32_t CellValue(uint8_t m) { return (m & 0x80) ? 128 : (m & 0x20) ? 32 : 0; }

}  // namespace

void WalkPyramid::Reserve(size_t cells) {
    // A pyramid has fewer nodes than 4/3 of its cells and each leaf at most
    // a few neighbours per side: room for that, up to the large-map figures,
    // means no build reallocates and a small one allocates little.
    nodes_.reserve(std::min(kReserveNodes, 2 * cells + 16));
    neighbours_.reserve(std::min(kReserveNeighbours, 8 * cells + 16));
}

void WalkPyramid::Clear() {
    runtime_.clear();
    neighbours_.clear();
    nodes_.clear();
    for (auto& g : grids_) g.clear();
    levelCount_ = topNodeCount_ = leafNodeCount_ = 0;
}

// The mask holds width * height bytes, row by row. Clear runs before the arguments are checked, so
// bad input leaves the pyramid empty, loaded nodes included.
void WalkPyramid::Build(const uint8_t* mask, int width, int height, int cellSize) {
    Clear();
    if (!mask || width <= 0 || height <= 0 || cellSize <= 0) return;
    Reserve(static_cast<size_t>(width) * height);
    grids_[0].resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < grids_[0].size(); ++i) grids_[0][i] = CellValue(mask[i]);
    widths_[0] = width;
    heights_[0] = height;
    cellSizes_[0] = cellSize;
    // The distance from a block's corner to its centre: with cellSize 16, level 0 uses 8 and level
    // 1, with blocks of 32, uses 16.
    offsets_[0] = cellSize / 2;
    levelCount_ = kMaxLevels;
    for (int k = 1; k < kMaxLevels; ++k) {
        const int pw = widths_[k - 1], ph = heights_[k - 1];
        if (pw < 2 || ph < 2) {
            levelCount_ = k;
            break;
        }
        const int w = (pw + 1) / 2, h = (ph + 1) / 2;
        widths_[k] = w;
        heights_[k] = h;
        cellSizes_[k] = cellSizes_[k - 1] * 2;
        offsets_[k] = cellSizes_[k - 1];
        std::vector<int32_t>& g = grids_[k];
        std::vector<int32_t>& prev = grids_[k - 1];
        g.assign(static_cast<size_t>(w) * h, kMixed);
        bool merged = false;
        for (int r = 0; r < h; ++r) {
            for (int c = 0; c < w; ++c) {
                const int c0 = 2 * c, r0 = 2 * r;
                // At an odd edge the block reaches past the finer grid. It stays kMixed, so it
                // never becomes a leaf and its cells keep their own nodes.
                if (c0 + 1 >= pw || r0 + 1 >= ph) continue;
                int32_t* at[4] = {&prev[size_t(r0) * pw + c0], &prev[size_t(r0) * pw + c0 + 1],
                                  &prev[size_t(r0 + 1) * pw + c0], &prev[size_t(r0 + 1) * pw + c0 + 1]};
                const int32_t v = *at[0];
                if (v == kMixed || *at[1] != v || *at[2] != v || *at[3] != v) continue;
                g[size_t(r) * w + c] = v;
                // Marks the four cells as taken over by the block above. The node pass tells them
                // from truly mixed blocks by their parent: under a leaf they get no node of their
                // own.
                for (int32_t* p : at) *p = kMixed;
                merged = true;
            }
        }
        if (!merged) {
            // The level that merges nothing still joins its blocks under
            // common parents; it becomes the top and building stops.
            levelCount_ = k + 1;
            break;
        }
    }
    // Nodes from the coarsest level down; grids then hold node indices.
    std::vector<uint8_t> flags0(mask, mask + static_cast<size_t>(width) * height);
    // A cell needs its parent's node index, so the coarser level must be finished first. This
    // order also puts the top nodes at the front of nodes_.
    for (int k = levelCount_ - 1; k >= 0; --k) {
        const int w = widths_[k], h = heights_[k];
        std::vector<int32_t>& g = grids_[k];
        for (int r = 0; r < h; ++r) {
            for (int c = 0; c < w; ++c) {
                int32_t& cell = g[size_t(r) * w + c];
                int32_t parent = -1;
                if (k < levelCount_ - 1) parent = grids_[k + 1][size_t(r / 2) * widths_[k + 1] + c / 2];
                if (cell == kMixed && parent >= 0 && nodes_[size_t(parent)].leaf) {
                    cell = parent;  // covered by a larger uniform block
                    continue;
                }
                WalkNode n;
                n.level = static_cast<uint8_t>(k);
                n.column = c;
                n.row = r;
                n.index = static_cast<int32_t>(nodes_.size());
                n.size = static_cast<int16_t>(cellSizes_[k]);
                n.x = static_cast<int16_t>(c * cellSizes_[k] + offsets_[k]);
                n.y = static_cast<int16_t>(offsets_[k] + r * cellSizes_[k]);
                if (cell == kMixed) {
                    n.leaf = 0;
                } else {
                    n.leaf = 1;
                    n.value = static_cast<int8_t>(static_cast<uint8_t>(cell));
                }
                // The flag byte passes through from the level-0 cell.
                if (k == 0) n.flag = flags0[size_t(r) * w + c];
                cell = n.index;
                if (k == levelCount_ - 1) {
                    ++topNodeCount_;
                } else if (parent >= 0) {
                    // Slots fill in row order: top-left, top-right, bottom-left, bottom-right for
                    // a full block. At an odd edge the children close up and the unused slots stay
                    // -1, so a slot number alone does not tell the quadrant.
                    for (int32_t& child : nodes_[size_t(parent)].children)
                        if (child < 0) {
                            child = n.index;
                            break;
                        }
                }
                nodes_.push_back(n);
            }
        }
    }
    // Walkable leaves list the walkable leaves that touch them.
    static const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
    std::vector<int32_t> found;
    for (WalkNode& n : nodes_) {
        // Leaves of value 32 take part like those of 0. Skipped nodes keep firstNeighbour at -1,
        // which SaveBytes and Compact treat as an empty list.
        if (!n.leaf || n.value == -128) continue;
        n.firstNeighbour = static_cast<int32_t>(neighbours_.size());
        n.neighbourCount = 0;
        for (int d = 0; d < 4; ++d) {
            const int c = n.column + dx[d], r = n.row + dy[d];
            if (c < 0 || r < 0 || c >= widths_[n.level] || r >= heights_[n.level]) continue;
            found.clear();
            Collect(n.level, c, r, d, found);
            for (int32_t f : found) {
                if (f == n.index) continue;
                if (std::find(neighbours_.begin() + n.firstNeighbour, neighbours_.end(), f) != neighbours_.end())
                    continue;
                neighbours_.push_back(f);
                ++n.neighbourCount;
            }
        }
    }
    leafNodeCount_ = 0;
    for (const WalkNode& n : nodes_) leafNodeCount_ += n.leaf;
    for (auto& g : grids_) g.clear();
}

// Appends the leaves, other than those of value -128, that touch the side of a cell from which it
// is entered; dir is the direction of travel. A large leaf finds its small neighbours by
// descending, a small one finds a large neighbour at once through the index in the covered cell.
// Works only while grids_ hold node indices, that is inside Build.
void WalkPyramid::Collect(int level, int column, int row, int dir, std::vector<int32_t>& out) const {
    const int32_t index = grids_[level][size_t(row) * widths_[level] + column];
    if (index < 0 || size_t(index) >= nodes_.size()) return;
    const WalkNode& n = nodes_[size_t(index)];
    if (n.leaf) {
        // A leaf of this level, or a larger block that covers the cell.
        if (n.value != -128) out.push_back(index);
        return;
    }
    if (level == 0) return;
    // The two finer cells that touch the shared edge, in a fixed order.
    static const int pick[4][2][2] = {
        {{0, 0}, {0, 1}},  // right: top-left, bottom-left
        {{1, 0}, {0, 0}},  // down: top-right, top-left
        {{1, 1}, {1, 0}},  // left: bottom-right, top-right
        {{0, 1}, {1, 1}},  // up: bottom-left, bottom-right
    };
    for (int i = 0; i < 2; ++i) {
        const int c = 2 * column + pick[dir][i][0], r = 2 * row + pick[dir][i][1];
        if (c < widths_[level - 1] && r < heights_[level - 1]) Collect(level - 1, c, r, dir, out);
    }
}

// A leaf record takes 15 bytes plus 4 per neighbour, so 23 with two of them; a split node adds 16
// for its four children. LoadBytes reads the same fields in the same order, so the two must change
// together.
std::vector<uint8_t> WalkPyramid::SaveBytes() const {
    ByteWriter out;
    out.I32(topNodeCount_);
    int32_t leaves = 0;
    for (const WalkNode& n : nodes_) leaves += n.leaf ? 1 : 0;
    out.I32(leaves);
    out.I32(static_cast<int32_t>(nodes_.size()));
    for (const WalkNode& n : nodes_) {
        out.I32(n.index);
        out.I16(n.x);
        out.I16(n.y);
        out.I16(n.size);
        out.I8(n.value);
        out.U8(n.flag);
        out.U8(n.leaf);
        if (!n.leaf)
            for (int32_t c : n.children) out.I32(c);
        const int count = n.firstNeighbour < 0 ? 0 : n.neighbourCount;
        out.U16(static_cast<uint16_t>(count));
        for (int i = 0; i < count; ++i) out.I32(neighbours_[size_t(n.firstNeighbour) + i]);
    }
    return out.Take();
}

bool WalkPyramid::Save(const std::string& path) const {
    const std::vector<uint8_t> bytes = SaveBytes();
    return WriteDiskFile(path, bytes.data(), bytes.size());
}

bool WalkPyramid::LoadBytes(const uint8_t* data, size_t size) {
    runtime_.clear();
    ByteReader in(data, size);
    int32_t top, leaves, total;
    if (!in.I32(top) || !in.I32(leaves) || !in.I32(total)) {
        LogError("walk pyramid: file ends inside the header");
        return false;
    }
    // Every node record takes at least 15 bytes.
    if (total < 0 || top < 0 || top > total || uint64_t(total) > in.Remaining() / 15) {
        LogError("walk pyramid: %d nodes (%d at the top) do not fit the file", total, top);
        return false;
    }
    // Records go into a local table that replaces runtime_ only after the last one has passed; an
    // error half-way leaves runtime_ empty, as cleared at the start.
    std::vector<WalkNodeCompact> nodes(static_cast<size_t>(total));
    for (WalkNodeCompact& n : nodes) {
        uint16_t count = 0;
        bool ok = in.I32(n.index) && in.I16(n.x) && in.I16(n.y) && in.I16(n.size) && in.I8(n.value) &&
                  in.U8(n.flag) && in.U8(n.leaf);
        if (ok && !n.leaf)
            for (int32_t& c : n.children) ok = ok && in.I32(c);
        // The count is held against the bytes left before the list is sized, so a large count in a
        // short file allocates nothing and the reads below cannot run out.
        ok = ok && in.U16(count) && uint64_t(count) * 4 <= in.Remaining();
        if (!ok) {
            LogError("walk pyramid: file ends inside a node");
            return false;
        }
        n.neighbours.resize(count);
        for (int32_t& v : n.neighbours) in.I32(v);
        // A child of -1 marks an unused slot and is accepted; a leaf's children were not read and
        // still hold it. Neighbours have no such mark.
        for (int32_t c : n.children)
            if (c < -1 || c >= total) {
                LogError("walk pyramid: child %d outside the %d nodes", c, total);
                return false;
            }
        for (int32_t v : n.neighbours)
            if (v < 0 || v >= total) {
                LogError("walk pyramid: neighbour %d outside the %d nodes", v, total);
                return false;
            }
    }
    runtime_ = std::move(nodes);
    topNodeCount_ = top;
    leafNodeCount_ = leaves;
    return true;
}

bool WalkPyramid::Load(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadGameFileBytes(path, bytes)) {
        runtime_.clear();
        return false;
    }
    return LoadBytes(bytes.data(), bytes.size());
}

void WalkPyramid::Compact() {
    runtime_.clear();
    runtime_.reserve(nodes_.size());
    for (const WalkNode& n : nodes_) {
        WalkNodeCompact c;
        c.index = n.index;
        c.x = n.x;
        c.y = n.y;
        c.size = n.size;
        c.value = n.value;
        c.flag = n.flag;
        c.leaf = n.leaf;
        if (!n.leaf)
            for (int i = 0; i < 4; ++i) c.children[i] = n.children[i];
        if (n.firstNeighbour >= 0)
            c.neighbours.assign(neighbours_.begin() + n.firstNeighbour,
                                neighbours_.begin() + n.firstNeighbour + n.neighbourCount);
        runtime_.push_back(std::move(c));
    }
}

namespace {

// Both borders count as inside: size 32 at x = 16 holds 0 to 32, and the next block at 48 holds 32
// to 64, so x = 32 matches both.
template <class Node>
bool Holds(const Node& n, int x, int y) {
    const int half = n.size / 2;
    return x >= n.x - half && x <= n.x + half && y >= n.y - half && y <= n.y + half;
}

// Takes the first node that holds the point at each step, so a point on a shared border goes to
// the node listed first. Other branches are not tried afterwards.
template <class Node>
int Descend(const std::vector<Node>& nodes, int top, int x, int y) {
    for (int i = 0; i < top && size_t(i) < nodes.size(); ++i) {
        if (!Holds(nodes[size_t(i)], x, y)) continue;
        int at = i;
        // Depth is bounded by the node count: a cyclic file cannot loop.
        for (size_t guard = 0; guard <= nodes.size(); ++guard) {
            const Node& n = nodes[size_t(at)];
            if (n.leaf) return at;
            int next = -1;
            for (int32_t c : n.children)
                if (c >= 0 && size_t(c) < nodes.size() && Holds(nodes[size_t(c)], x, y)) {
                    next = c;
                    break;
                }
            // A split block at an odd edge is larger than its cells. With 5 columns of 16 the
            // third level-1 block spans 64 to 96 but its cells end at 80, so x = 90 gives -1.
            if (next < 0) return -1;
            at = next;
        }
        return -1;
    }
    return -1;
}

}  // namespace

int WalkPyramid::FindLeaf(int x, int y) const {
    if (!nodes_.empty()) return Descend(nodes_, topNodeCount_, x, y);
    return Descend(runtime_, topNodeCount_, x, y);
}
