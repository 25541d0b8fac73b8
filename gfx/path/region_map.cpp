/*
 * Splits a map's walk grid into regions with one seed cell each, and plans long walks as a chain
 * of seed centres found by A* over the regions' neighbour lists. Region data has to load first:
 * without it the route queries answer with the plain goal or the direct distance. Pixel positions
 * become region ids through RegionAt, SearchRoute links the ids, and SeedCentre turns them back
 * into pixels. The search leaves its result in route_, goal first, so the next region to walk to
 * is taken from the back. That list, the open and closed lists and the visited bits are shared by
 * the queries, so one search overwrites the result of the one before.
 */
#include "gfx/path/region_map.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/byte_reader.h"
#include "core/log.h"
#include "display/include/display.h"
#include "core/file_mgr.h"
#include "gfx/map/game_map.h"
#include "platform/clock.h"

// Flags are copied only as far as both arrays reach, so cells beyond a short mask keep flags of 0.
// A mask with another cell size is logged but still used, while pixel lookups go on dividing by
// kCellSize.
void RegionMap::ResetFromMask(const MapMask& mask) {
    regions_.clear();
    columns_ = mask.columns;
    rows_ = mask.rows;
    cells_.assign(size_t(columns_) * size_t(rows_), RegionCell());
    for (size_t i = 0; i < cells_.size() && i < mask.cells.size(); ++i) cells_[i].flags = mask.cells[i];
    if (mask.cellWidth != kCellSize || mask.cellHeight != kCellSize)
        LogError("RegionMap: walk mask cells are %dx%d, regions assume %dx%d", mask.cellWidth, mask.cellHeight,
                 kCellSize, kCellSize);
}

int RegionMap::Load(const char* id, IGameMap& map) { return Load(id, map.GetMask()); }

// The result is 0 on every path, so a caller learns of success from Loaded(). A missing or refused
// .krd file leaves the regions usable, just without lines.
int RegionMap::Load(const char* id, const MapMask* mask) {
    loaded_ = false;
    lines_.clear();
    route_.clear();
    debugRoute_.clear();
    // A held route names region ids of the former map, so it must not outlive a load.
    held_ = false;
    const std::string base = std::string("map/") + (id ? id : "");
    std::vector<uint8_t> bytes;
    if (!ReadGameFileBytes(base + ".glg", bytes)) return 0;
    if (!ReadRegions(bytes.data(), bytes.size(), mask, (base + ".glg").c_str())) return 0;
    if (ReadGameFileBytes(base + ".krd", bytes)) ReadRouteLines(bytes.data(), bytes.size(), (base + ".krd").c_str());
    return 0;
}

// Layout: 8 bytes per grid cell, a region count, 10 bytes per region, then one counted list of
// 2-byte neighbour ids per region. Parsing goes into local vectors that are moved into the members
// only at the end, so refused data leaves no regions and no cells behind.
bool RegionMap::ReadRegions(const uint8_t* data, size_t size, const MapMask* mask, const char* name) {
    loaded_ = false;
    regions_.clear();
    cells_.clear();
    columns_ = rows_ = 0;
    if (!mask) {
        LogError("RegionMap %s: the map has no walk mask", name);
        return false;
    }
    ResetFromMask(*mask);
    ByteReader in(data, size);
    const uint64_t cellCount = uint64_t(cells_.size());
    // Dividing what remains, instead of multiplying the cell count, keeps the test free of
    // overflow. It also comes before the second cell array is allocated.
    if (cellCount > in.Remaining() / 8) {
        LogError("RegionMap %s: file is shorter than the %dx%d grid", name, columns_, rows_);
        cells_.clear();
        return false;
    }
    std::vector<RegionCell> cells(cells_.size());
    for (RegionCell& c : cells) {
        in.I16(c.flags);
        in.U16(c.region);
        in.U32(c.distance);
    }
    uint32_t count;
    // The cap matters beyond memory: visited_ has exactly kMaxRegions bits, and SearchRoute
    // indexes it by region id without a check.
    if (!in.U32(count) || count > uint32_t(kMaxRegions) || uint64_t(count) * 10 > in.Remaining()) {
        LogError("RegionMap %s: region count refused (at most %d)", name, kMaxRegions);
        cells_.clear();
        return false;
    }
    std::vector<WalkRegion> regions(count);
    for (WalkRegion& r : regions) {
        in.U16(r.id);
        in.I32(r.seedColumn);
        in.I32(r.seedRow);
        if (r.id == 0 || r.id > kMaxRegions) {
            LogError("RegionMap %s: region id %u outside 1..%d", name, r.id, kMaxRegions);
            cells_.clear();
            return false;
        }
    }
    for (size_t k = 0; k < regions.size(); ++k) {
        uint32_t m;
        if (!in.U32(m) || uint64_t(m) * 2 > in.Remaining()) {
            LogError("RegionMap %s: neighbour list of region %zu is cut short", name, k + 1);
            cells_.clear();
            return false;
        }
        regions[k].neighbours.resize(m);
        for (uint16_t& n : regions[k].neighbours) {
            in.U16(n);
            // Neighbour ids are one-based positions in the region list, so with 5 regions 1 to 5
            // pass. 0 is reserved for "no region".
            if (n == 0 || n > count) {
                LogError("RegionMap %s: region %zu names neighbour %u, which does not exist", name, k + 1, n);
                cells_.clear();
                return false;
            }
        }
    }
    for (const RegionCell& c : cells)
        if (c.region > count) {
            LogError("RegionMap %s: a cell names region %u of %u", name, c.region, count);
            cells_.clear();
            return false;
        }
    // The flags stored in the file replace those that ResetFromMask took from the mask.
    cells_ = std::move(cells);
    regions_ = std::move(regions);
    loaded_ = true;
    return true;
}

// An unknown version or a count of 0 or less is accepted as "no lines"; only cut-off data returns
// false. In both cases lines_ is left empty.
bool RegionMap::ReadRouteLines(const uint8_t* data, size_t size, const char* name) {
    lines_.clear();
    ByteReader in(data, size);
    uint32_t version;
    int32_t count;
    if (!in.U32(version)) return false;
    if (version != 1) return true;
    if (!in.I32(count) || count <= 0) return true;
    if (uint64_t(count) * 4 > in.Remaining()) {
        LogError("RouteLines %s: %d lines do not fit the file", name, count);
        return false;
    }
    std::vector<RouteLine> lines(static_cast<size_t>(count));
    for (RouteLine& line : lines) {
        int32_t points;
        if (!in.I32(points) || (points > 0 && uint64_t(points) * 8 > in.Remaining())) {
            LogError("RouteLines %s: a line does not fit the file", name);
            return false;
        }
        // An empty line keeps its slot, so the indices of later lines still match the file.
        // RouteLineStep refuses such a line.
        if (points <= 0) continue;
        line.resize(size_t(points));
        for (PathPoint& p : line) {
            in.I32(p.x);
            in.I32(p.y);
        }
    }
    uint32_t trailer;
    in.U32(trailer);
    lines_ = std::move(lines);
    return true;
}

// Looks up by position: id 1 is regions_[0]. The region's own id field is not consulted, so the
// list order must agree with the ids.
const WalkRegion* RegionMap::Region(int id) const {
    if (id <= 0 || size_t(id) > regions_.size()) return nullptr;
    return &regions_[size_t(id) - 1];
}

namespace {

// Lengths of coordinates taken from files can pass the int range.
// Screen positions kept well inside the int range, so offsets added to them
// for drawing cannot overflow.
int ToInt(double v) { return static_cast<int>(std::clamp(v, -1073741824.0, 1073741824.0)); }

// Cuts off the fraction, so (1, 1) gives 1 and (3, 4) gives 5. Lengths that do not fit an int
// become kUnreachable.
int ClampedLength(double dx, double dy) {
    const double d = std::sqrt(dx * dx + dy * dy);
    return d >= double(RegionMap::kUnreachable) ? RegionMap::kUnreachable : static_cast<int>(d);
}

}  // namespace

// Measured in cells, not pixels. Converting to double before subtracting keeps far-apart file
// coordinates from overflowing an int.
int RegionMap::SeedDistance(int c0, int r0, int c1, int r1) {
    return ClampedLength(double(c1) - c0, double(r1) - r0);
}

int RegionMap::Distance(const WalkRegion& a, const WalkRegion& b) {
    return SeedDistance(a.seedColumn, a.seedRow, b.seedColumn, b.seedRow);
}

// Cell 3 covers pixels 30 to 39 and gives 35. The 64-bit product is clamped because seed cells
// come from the file unchecked.
PathPoint RegionMap::SeedCentre(const WalkRegion& r) const {
    auto centre = [](int32_t cell) {
        const int64_t v = int64_t{kCellSize} * cell + kCellSize / 2;
        return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return {centre(r.seedColumn), centre(r.seedRow)};
}

int RegionMap::RegionAt(PathPoint p) const {
    // Negative values must go first: division rounds towards zero, so pixel -5 would otherwise
    // land in cell 0.
    if (p.x < 0 || p.y < 0) return 0;
    const int c = p.x / kCellSize, r = p.y / kCellSize;
    if (c >= columns_ || r >= rows_ || cells_.empty()) return 0;
    const int id = cells_[size_t(r) * columns_ + c].region;
    // Cells can be edited through MutableCells, so an id without a region is reported as 0 here.
    // Callers rely on that when they dereference Region() for a non-zero id.
    return Region(id) ? id : 0;
}

// Both ids must name existing regions, since the results of Region() are dereferenced at once.
// Costs and estimates are seed distances in cells. A region is marked when first pushed, and once
// popped it is not opened again.
bool RegionMap::SearchRoute(int startId, int goalId) {
    route_.clear();
    std::memset(visited_, 0, sizeof visited_);
    // Region ids serve directly as heap keys. They start at 1, hence one slot more than there are
    // regions.
    open_.Reset(regions_.size() + 1);
    closed_.clear();
    const WalkRegion& goal = *Region(goalId);
    // Id 1 is bit 0 of word 0, and id 65 is bit 0 of word 1.
    auto mark = [this](int id) { visited_[(id - 1) / 64] |= uint64_t{1} << ((id - 1) % 64); };
    auto seen = [this](int id) { return (visited_[(id - 1) / 64] >> ((id - 1) % 64)) & 1; };
    open_.Push({kNoParent, startId, Distance(goal, *Region(startId)), 0, startId});
    mark(startId);
    while (!open_.Empty()) {
        const SearchNode node = open_.PopMin();
        closed_.push_back(node);
        const WalkRegion* r = Region(node.id);
        if (!r) continue;
        if (node.id == goalId) {
            route_.push_back(uint16_t(node.id));
            int parent = node.parent;
            size_t guard = 0;
            // The start node's parent is kNoParent, which lies above kMaxRegions and so cannot be
            // mistaken for an id. The guard bounds the walk by the size of the closed list.
            while (parent != kNoParent && guard++ <= closed_.size()) {
                const SearchNode* p = nullptr;
                for (const SearchNode& n : closed_)
                    if (n.id == parent) {
                        p = &n;
                        break;
                    }
                if (!p) break;
                route_.push_back(uint16_t(p->id));
                parent = p->parent;
            }
            return true;
        }
        for (uint16_t nid : r->neighbours) {
            const WalkRegion* m = Region(nid);
            if (!m) continue;
            const int g = node.g + Distance(*r, *m);
            if (seen(nid)) {
                const int i = open_.Find(nid);
                // Find gives -1 for a region already popped, which leaves its cost settled. For
                // one still waiting, a smaller g can only move it towards the top, so sifting up
                // is enough to restore the heap.
                if (i >= 0 && g < open_.At(i).g) {
                    open_.At(i).g = g;
                    open_.At(i).parent = node.id;
                    open_.SiftUp(i);
                }
            } else {
                open_.Push({node.id, nid, Distance(*m, goal), g, nid});
                mark(nid);
            }
        }
    }
    return false;
}

// Gives two waypoints: own is the seed centre of the start's region, next that of the region after
// it. With route_ = {7, 4, 2}, own is the centre of 2, next the centre of 4, and {7, 4} remains.
// When either point has no region, both share one, or no route exists, both outputs stay at the
// goal and the result is still true.
bool RegionMap::FindRoute(PathPoint start, PathPoint goal, PathPoint& next, PathPoint& own) {
    route_.clear();
    held_ = false;
    next = own = goal;
    if (!loaded_ || start == goal) return false;
    const int s = RegionAt(start), g = RegionAt(goal);
    if (!s || !g || s == g) return true;
    if (!SearchRoute(s, g)) return true;
    // Copied before the pop below, so DrawDebug can show the whole route.
    debugRoute_ = route_;
    own = next = SeedCentre(*Region(route_.back()));
    route_.pop_back();
    if (route_.empty()) return true;
    next = SeedCentre(*Region(route_.back()));
    return true;
}

// Length in pixels, from a to the start region's seed centre and then from seed to seed up to the
// goal region's. Points in the same region, or outside the regions, get the straight distance.
// This runs a search and so replaces route_.
int RegionMap::RouteLength(PathPoint a, PathPoint b) {
    const int direct = ClampedLength(double(b.x) - a.x, double(b.y) - a.y);
    if (a == b) return 0;
    if (!loaded_) return direct;
    const int s = RegionAt(a), g = RegionAt(b);
    if (!s || !g || s == g) return direct;
    if (!SearchRoute(s, g)) return kUnreachable;
    // route_ runs goal ... start: walk it backwards from the start.
    int64_t total = 0;
    PathPoint from = a;
    for (auto it = route_.rbegin(); it != route_.rend(); ++it) {
        const PathPoint c = SeedCentre(*Region(*it));
        total += ClampedLength(double(c.x) - from.x, double(c.y) - from.y);
        from = c;
    }
    // The 64-bit sum of several clamped legs can pass the int range, so it is capped here.
    return total > kUnreachable ? kUnreachable : int(total);
}

// Picks the line's direction by which end has the shorter route to the target, a tie going to the
// last point, then steps one point on from the one nearest to start. If point 2 is nearest and the
// first end is closer to the target, out is point 1. Past either end, out stays the target itself.
// Distances are route lengths, so one call may run a search per point.
bool RegionMap::RouteLineStep(PathPoint start, PathPoint target, PathPoint& out, int line) {
    out = target;
    if (line < 0 || size_t(line) >= lines_.size() || lines_[size_t(line)].empty() || !loaded_) return false;
    if (start == target) return true;
    const RouteLine& l = lines_[size_t(line)];
    const int d0 = RouteLength(l.front(), target), d1 = RouteLength(l.back(), target);
    const bool towardsFirst = d0 < d1;
    int best = 0, bestLength = 0;
    for (size_t i = 0; i < l.size(); ++i) {
        const int d = RouteLength(start, l[i]);
        // The strict comparison keeps the earlier of two equally near points.
        if (i == 0 || d < bestLength) {
            best = int(i);
            bestLength = d;
        }
    }
    const int next = towardsFirst ? best - 1 : best + 1;
    if (next >= 0 && size_t(next) < l.size()) out = l[size_t(next)];
    return true;
}

// Floods outwards from each seed in layers over the 8 neighbours, giving a cell to the region that
// reaches it in the fewest layers; on a tie the region listed earlier keeps it. The seed and the
// ring around it both get distance 0, the second ring gets 1.
void RegionMap::AssignCells() {
    for (RegionCell& c : cells_) {
        c.region = 0;
        c.distance = 0;
    }
    std::vector<int> layer, nextLayer;
    static const int dx[8] = {-1, -1, -1, 1, 1, 1, 0, 0}, dy[8] = {-1, 0, 1, -1, 0, 1, -1, 1};
    for (const WalkRegion& r : regions_) {
        // Id 0 means "no region": flooding with it would never settle.
        if (r.id == 0) continue;
        if (r.seedColumn < 0 || r.seedRow < 0 || r.seedColumn >= columns_ || r.seedRow >= rows_) continue;
        RegionCell& seed = cells_[size_t(r.seedRow) * columns_ + r.seedColumn];
        // A seed cell already held at distance 0 by an earlier region stays with it, but the flood
        // still starts from there.
        if (seed.region == 0 || seed.distance > 0) {
            seed.region = r.id;
            seed.distance = 0;
        }
        layer.assign(1, r.seedRow * columns_ + r.seedColumn);
        for (uint32_t j = 0; !layer.empty(); ++j) {
            nextLayer.clear();
            for (int at : layer) {
                const int x = at % columns_, y = at / columns_;
                for (int d = 0; d < 8; ++d) {
                    const int nx = x + dx[d], ny = y + dy[d];
                    if (nx < 0 || ny < 0 || nx >= columns_ || ny >= rows_) continue;
                    RegionCell& c = cells_[size_t(ny) * columns_ + nx];
                    if (c.flags & 0x80) continue;
                    if (c.region == 0) {
                        c.region = r.id;
                        c.distance = j;
                        nextLayer.push_back(ny * columns_ + nx);
                    } else if (c.distance > j) {
                        // Taking a cell over requires a strictly smaller distance, so regions
                        // cannot trade it back and forth and the flood ends.
                        if (c.region != r.id) nextLayer.push_back(ny * columns_ + nx);
                        c.region = r.id;
                        c.distance = j;
                    }
                }
            }
            layer.swap(nextLayer);
        }
    }
}

// Follows one route over many calls. With route_ = {7, 4, 2} the first call gives the centre of 2;
// the next, still starting in 2, drops it and gives the centre of 4 until start enters region 4.
// The held route is reused without a new search until start reaches the goal's region, the list
// runs out, or FindRoute or Load drops it.
bool RegionMap::ContinueRoute(PathPoint start, PathPoint goal, PathPoint& out) {
    out = goal;
    if (!loaded_ || start == goal) return false;
    const int s = RegionAt(start), g = RegionAt(goal);
    if (!s || !g || s == g) {
        route_.clear();
        held_ = false;
        return true;
    }
    if (held_ && !route_.empty()) {
        if (route_.back() == s) route_.pop_back();
        if (route_.empty()) {
            held_ = false;
            return true;
        }
        out = SeedCentre(*Region(route_.back()));
        return true;
    }
    if (!SearchRoute(s, g)) return true;
    debugRoute_ = route_;
    held_ = true;
    out = SeedCentre(*Region(route_.back()));
    return true;
}

void RegionMap::DrawDebug(IDisplay& display, int x, int y, int width, int height) {
    if (regions_.empty() || columns_ <= 0 || rows_ <= 0 || width <= 0 || height <= 0) return;
    const double sx = double(width) / (double(columns_) * kCellSize), sy = double(height) / (double(rows_) * kCellSize);
    // Spreads the ids over the 24 colour bits without spilling into alpha: with 3 regions the step
    // is 5592405, and id 3 gives 16777215.
    const unsigned step = 16777215u / unsigned(regions_.size());
    for (int py = 0; py < height; py += 4) {
        for (int px = 0; px < width; px += 4) {
            // One sample at the corner of each 4 x 4 block decides its colour; dividing by the
            // scale turns the screen offset back into map pixels.
            const int id = RegionAt({static_cast<int>(px / sx), static_cast<int>(py / sy)});
            const unsigned colour = 0xFF000000u + unsigned(id) * step;
            if (id > 0) display.FillRect(x + px, y + py, 4, 4, colour);
        }
    }
    for (const WalkRegion& r : regions_) {
        const PathPoint c = SeedCentre(r);
        const int cx = ToInt(x + c.x * sx), cy = ToInt(y + c.y * sy);
        display.FillRect(cx - 3, cy - 3, 6, 6, 0xFF000000u);
        for (uint16_t n : r.neighbours) {
            const WalkRegion* m = Region(n);
            if (!m) continue;
            const PathPoint d = SeedCentre(*m);
            display.DrawLine(cx, cy, ToInt(x + d.x * sx), ToInt(y + d.y * sy), 0xFFFFFF00u);
        }
        char label[64];
        std::snprintf(label, sizeof label, "%3d_max%3d_", r.id, int(r.neighbours.size()));
        display.DrawText(cx, cy, label, 0xFFFF00FFu, 12, 0);
    }
    // Runs from 0 to 7 in steps of 150 ms, so the frames around the last searched route grow and
    // restart every 1.2 seconds.
    const int pulse = int((platform::NowMs() / 150) % 8);
    for (uint16_t id : debugRoute_) {
        const WalkRegion* r = Region(id);
        if (!r) continue;
        const PathPoint c = SeedCentre(*r);
        const int cx = ToInt(x + c.x * sx), cy = ToInt(y + c.y * sy);
        display.DrawRect(cx - 6 - pulse, cy - 6 - pulse, 12 + 2 * pulse, 12 + 2 * pulse, 0xFFFFFF00u);
        display.DrawRect(cx - 4 - pulse, cy - 4 - pulse, 8 + 2 * pulse, 8 + 2 * pulse, 0xFFFFFF00u);
    }
}
