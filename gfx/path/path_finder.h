#pragma once
// Path finding on a map's walk grid: walkability questions, A* searches that
// give a list of waypoints, and the small geometry tests beside them.
#include <cstddef>
#include <cstdint>
#include <vector>

class IGameMap;
struct MapMask;
class PathFinder;

struct PathPoint {
    int x = 0, y = 0;
    bool operator==(const PathPoint&) const = default;
};

// Search node shared with the region search: ordered on g + h.
struct SearchNode {
    int32_t parent = 0, id = 0;
    int32_t h = 0, g = 0;
    int32_t key = 0;  // dense index of the id (cell or region), for Find
    int32_t F() const { return g + h; }
};

// A binary heap on g + h with the client's exact tie rules: insertion moves
// up while the parent is strictly greater; removal walks the hole down along
// the smaller child (the right one on a tie), then moves the last node up.
// Nodes are found by their dense key through a position table, so looking
// up a node costs nothing whatever the list's length.
class SearchHeap {
public:
    // Empties the heap; keys then run from 0 to keyCount - 1.
    void Reset(size_t keyCount);
    void Clear() { Reset(where_.size()); }
    bool Empty() const { return nodes_.empty(); }
    size_t Size() const { return nodes_.size(); }
    void Push(const SearchNode& n);
    SearchNode PopMin();
    // Index of the node with this key, or -1.
    int Find(int32_t key) const {
        return key >= 0 && size_t(key) < where_.size() ? where_[size_t(key)] : -1;
    }
    SearchNode& At(int i) { return nodes_[size_t(i)]; }
    void SiftUp(int i);

private:
    void Place(int i, const SearchNode& n) {
        nodes_[size_t(i)] = n;
        if (n.key >= 0 && size_t(n.key) < where_.size()) where_[size_t(n.key)] = i;
    }
    std::vector<SearchNode> nodes_;
    std::vector<int32_t> where_;
};

class MovePath {
public:
    std::vector<PathPoint> points;
    PathPoint destination;
    const PathFinder* finder = nullptr;

    void AddPoint(int x, int y);
    int FarthestVisible(int index) const;
    int Smooth();
    void TruncateNear(int distance);
    bool ContainsPoint(PathPoint p) const;
    int Length() const;
};

class PathFinder {
public:
    static constexpr int kMaxClosed = 5000;
    static constexpr int kMaxColumns = 65536;  // cell ids are row x 65536 + column

    PathFinder();

    // Takes the map's walk mask. False (nothing kept) without a mask, with a
    // cell size of 0 or less, or with 65536 columns or more.
    bool Init(IGameMap& map);
    bool Init(const MapMask& mask);

    bool IsCellFree(int x, int y, uint8_t mask) const;
    void MarkRect(int x, int y, int width, int height, uint8_t orMask, uint8_t andMask);
    struct Rect {
        int x, y, width, height;
    };
    Rect ClampRect(Rect r) const;
    // 0 found, 1 start cell blocked, 2 no path, 3 start and goal the same.
    int Search(MovePath& path, PathPoint start, PathPoint goal);
    bool FindPath(MovePath& path, PathPoint start, PathPoint goal);
    bool FindSimplePath(MovePath& path, PathPoint start, PathPoint goal);
    bool FindNearestFree(PathPoint& point, int rings, int mode) const;
    // The first of 18 points at radius around centre (0, 20, ..., 340
    // degrees) whose cell has one of the mask's bits or lies off the grid;
    // false when every point is free.
    bool FindPointOnCircle(PathPoint& out, PathPoint centre, int radius, uint8_t mask) const;
    bool IsLineWalkable(PathPoint a, PathPoint b, uint8_t mask) const;
    bool IsLineWalkable(int ax, int ay, int bx, int by, uint8_t mask) const {
        return IsLineWalkable(PathPoint{ax, ay}, PathPoint{bx, by}, mask);
    }
    // The same question on the pixels of a Bresenham line.
    bool IsPixelLineWalkable(PathPoint a, PathPoint b, uint8_t mask) const;

    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    int CellWidth() const { return cellWidth_; }
    int CellHeight() const { return cellHeight_; }
    int PixelWidth() const { return pixelWidth_; }
    int PixelHeight() const { return pixelHeight_; }
    uint8_t CellFlags(int column, int row) const { return cells_[size_t(row) * columns_ + column]; }
    size_t ClosedCount() const { return closed_.size(); }

private:
    bool CellWalkable(int c, int r) const;
    PathPoint CellCentre(int c, int r) const;

    int columns_ = 0, rows_ = 0;
    int cellWidth_ = 0, cellHeight_ = 0;
    int pixelWidth_ = 0, pixelHeight_ = 0;
    std::vector<uint8_t> cells_;
    SearchHeap open_;
    std::vector<SearchNode> closed_;
    std::vector<uint64_t> visited_;
};

bool InRange(int x1, int y1, int x2, int y2, int r);
int DirectionAngle(int x1, int y1, int x2, int y2);
bool InFacingCone(int x1, int y1, int x2, int y2, int range, int facing, int cone);
bool InFacingBox(int x1, int y1, int x2, int y2, int length, int width, int angle);
bool NearSegment(int px, int py, int x1, int y1, int x2, int y2);
