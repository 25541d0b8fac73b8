#pragma once
// A region quadtree over a walk mask: square blocks of equal cells at the
// coarsest level where they stay uniform, each walkable leaf with a list of
// walkable neighbours. Built, saved and loaded by the map tools; the map
// object keeps an empty one per loaded map.
#include <cstdint>
#include <string>
#include <vector>

struct WalkNode {
    uint8_t level = 0;
    int32_t column = 0, row = 0;
    int32_t index = 0;
    int16_t x = 0, y = 0, size = 0;
    int8_t value = 0;  // 0, 32 or -128
    uint8_t flag = 0;
    uint8_t leaf = 0;
    int32_t children[4] = {-1, -1, -1, -1};
    int32_t firstNeighbour = -1;
    int32_t neighbourCount = 0;
};

struct WalkNodeCompact {
    int32_t index = 0;
    int16_t x = 0, y = 0, size = 0;
    int8_t value = 0;
    uint8_t flag = 0, leaf = 0;
    int32_t children[4] = {-1, -1, -1, -1};
    std::vector<int32_t> neighbours;
};

class WalkPyramid {
public:
    static constexpr int kMaxLevels = 16;
    static constexpr int32_t kMixed = 0x7FFFFFFF;
    static constexpr size_t kReserveNodes = 200000;
    static constexpr size_t kReserveNeighbours = 400000;

    WalkPyramid() = default;
    virtual ~WalkPyramid() = default;

    // Room for a build over that many cells (at most the large-map figures),
    // made only when a build runs.
    void Reserve(size_t cells);
    void Build(const uint8_t* mask, int width, int height, int cellSize);
    std::vector<uint8_t> SaveBytes() const;
    bool Save(const std::string& path) const;
    // Replaces the runtime nodes; false (nothing kept) for a short file, counts
    // that do not fit it or node indices outside the node table.
    bool LoadBytes(const uint8_t* data, size_t size);
    bool Load(const std::string& path);
    void Compact();
    // The leaf under a point, or -1.
    int FindLeaf(int x, int y) const;
    void Clear();

    const std::vector<WalkNode>& Nodes() const { return nodes_; }
    const std::vector<int32_t>& NeighbourList() const { return neighbours_; }
    const std::vector<WalkNodeCompact>& RuntimeNodes() const { return runtime_; }
    size_t ReservedNodes() const { return nodes_.capacity(); }

private:
    void Collect(int level, int column, int row, int dir, std::vector<int32_t>& out) const;

    std::vector<int32_t> grids_[kMaxLevels];
    int widths_[kMaxLevels] = {}, heights_[kMaxLevels] = {};
    int cellSizes_[kMaxLevels] = {}, offsets_[kMaxLevels] = {};
    int levelCount_ = 0;
    int topNodeCount_ = 0;
    int leafNodeCount_ = 0;
    std::vector<WalkNode> nodes_;
    std::vector<int32_t> neighbours_;
    std::vector<WalkNodeCompact> runtime_;
};
