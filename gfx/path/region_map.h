#pragma once
// Walk regions over a map's walk mask (10 x 10 pixel cells), each with a seed
// cell and its neighbouring regions, for planning long walks region by
// region; and route lines, fixed polylines a mover can follow.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "gfx/path/path_finder.h"

class IDisplay;
class IGameMap;
struct MapMask;

struct RegionCell {
    int16_t flags = 0;  // low byte: the walk mask's flag byte; 0x80: in no region
    uint16_t region = 0;
    uint32_t distance = 0;
};

struct WalkRegion {
    uint16_t id = 0;
    int32_t seedColumn = 0, seedRow = 0;
    std::vector<uint16_t> neighbours;
};

using RouteLine = std::vector<PathPoint>;

class RegionMap {
public:
    static constexpr int kCellSize = 10;
    static constexpr int kMaxRegions = 512;
    static constexpr int kUnreachable = 2147483647;
    static constexpr uint16_t kNoParent = 0xFFFF;

    // Reads "map/<id>.glg" over the map's walk mask and, when that loaded,
    // "map/<id>.krd". Returns 0.
    int Load(const char* id, IGameMap& map);
    int Load(const char* id, const MapMask* mask);
    // The same from bytes (tools, fuzzing). False when the region data is
    // refused; route lines are read only after region data loaded.
    bool ReadRegions(const uint8_t* data, size_t size, const MapMask* mask, const char* name);
    bool ReadRouteLines(const uint8_t* data, size_t size, const char* name);

    bool FindRoute(PathPoint start, PathPoint goal, PathPoint& next, PathPoint& own);
    int RouteLength(PathPoint a, PathPoint b);
    bool RouteLineStep(PathPoint start, PathPoint target, PathPoint& out, int line);
    // Region id at a pixel, or 0 for none.
    int RegionAt(PathPoint p) const;
    void AssignCells();
    void DrawDebug(IDisplay& display, int x, int y, int width, int height);
    bool ContinueRoute(PathPoint start, PathPoint goal, PathPoint& out);

    bool Loaded() const { return loaded_; }
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    const std::vector<RegionCell>& Cells() const { return cells_; }
    std::vector<RegionCell>& MutableCells() { return cells_; }
    const std::vector<WalkRegion>& Regions() const { return regions_; }
    std::vector<WalkRegion>& MutableRegions() { return regions_; }
    const std::vector<RouteLine>& Lines() const { return lines_; }
    const std::deque<uint16_t>& Route() const { return route_; }
    // A grid of the mask's size with no regions (tools building a file).
    void ResetFromMask(const MapMask& mask);

private:
    const WalkRegion* Region(int id) const;
    static int Distance(const WalkRegion& a, const WalkRegion& b);
    static int SeedDistance(int c0, int r0, int c1, int r1);
    PathPoint SeedCentre(const WalkRegion& r) const;
    // A* from start to goal region; fills route_ (goal first). False when the
    // open list ran empty.
    bool SearchRoute(int startId, int goalId);

    int columns_ = 0, rows_ = 0;
    std::vector<RegionCell> cells_;
    std::vector<WalkRegion> regions_;
    std::vector<RouteLine> lines_;
    bool loaded_ = false;
    SearchHeap open_;
    std::vector<SearchNode> closed_;
    uint64_t visited_[kMaxRegions / 64] = {};
    std::deque<uint16_t> route_, debugRoute_;
    bool held_ = false;
};
