/*
 * Finds walking routes on a grid of cells and supplies range, angle and line tests. Search runs A*
 * from the goal back to the start, so that following the parent links from the start cell yields
 * points in walking order. FindPath and FindSimplePath both go through it; the MovePath can then
 * be shortened by Smooth, which asks the finder for clear lines, and by TruncateNear. Init must
 * succeed first, since without cells the searches fail, and a finder handles one search at a time
 * because open_, closed_ and visited_ are shared.
 */
#include "gfx/path/path_finder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/log.h"
#include "gfx/map/game_map.h"

// ---- heap -----------------------------------------------------------------

void SearchHeap::Reset(size_t keyCount) {
    // PopMin has already cleared the entries of popped nodes, so only those still in the heap are
    // left to clear. A new search on the same grid need not wipe all of where_.
    for (const SearchNode& n : nodes_)
        if (n.key >= 0 && size_t(n.key) < where_.size()) where_[size_t(n.key)] = -1;
    nodes_.clear();
    if (where_.size() != keyCount) where_.assign(keyCount, -1);
}

void SearchHeap::SiftUp(int i) {
    const SearchNode n = nodes_[size_t(i)];
    while (i > 0) {
        const int parent = (i - 1) / 2;
        if (nodes_[size_t(parent)].F() <= n.F()) break;
        Place(i, nodes_[size_t(parent)]);
        i = parent;
    }
    Place(i, n);
}

void SearchHeap::Push(const SearchNode& n) {
    nodes_.push_back(n);
    SiftUp(int(nodes_.size()) - 1);
}

// Needs a non-empty heap. The hole at the root sinks to the bottom along the cheaper child, the
// right one on a tie, without comparing the last node; that node then fills the hole and SiftUp
// carries it to its place.
SearchNode SearchHeap::PopMin() {
    const SearchNode top = nodes_.front();
    if (top.key >= 0 && size_t(top.key) < where_.size()) where_[size_t(top.key)] = -1;
    const SearchNode last = nodes_.back();
    nodes_.pop_back();
    if (nodes_.empty()) return top;
    const int n = int(nodes_.size());
    int hole = 0;
    for (;;) {
        const int l = 2 * hole + 1, r = l + 1;
        if (l >= n) break;
        int child = l;
        if (r < n && nodes_[size_t(r)].F() <= nodes_[size_t(l)].F()) child = r;
        Place(hole, nodes_[size_t(child)]);
        hole = child;
    }
    Place(hole, last);
    SiftUp(hole);
    return top;
}

// ---- geometry ---------------------------------------------------------------

bool InRange(int x1, int y1, int x2, int y2, int r) {
    // Differences of 32-bit coordinates square beyond 64 bits.
    const __int128 dx = int64_t{x1} - x2, dy = int64_t{y1} - y2;
    // Strictly inside: an offset of (3, 4) with r = 5 compares 25 < 25 and fails.
    return dx * dx + dy * dy < static_cast<__int128>(r) * r;
}

// Degrees from the first point to the second: right is 0, down (growing y) 90, left 180, with the
// fraction cut off. For dx 10000 and dy -1 the ratio rounds to 1 and the result is 360, so the
// range is 0 to 360 inclusive.
int DirectionAngle(int x1, int y1, int x2, int y2) {
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len < 0.5) return 0;
    // Single precision as the client computes it: straight up gives 270.
    float a = std::acos(static_cast<float>(dx / len)) * 57.29578226691561f;
    if (dy < 0) a = 360.0f - a;
    return static_cast<int>(a);
}

// Tests whether the first point lies in the sector that opens at the second. The cone is the full
// opening in degrees and its factor halves it, so 90 admits 45 to either side of facing. Closer
// than 5 units every direction passes, provided InRange does.
bool InFacingCone(int x1, int y1, int x2, int y2, int range, int facing, int cone) {
    if (!InRange(x1, y1, x2, y2, range)) return false;
    const double dx = double(x1) - x2, dy = double(y1) - y2;
    const double h = std::sqrt(dx * dx + dy * dy);
    if (h < 5.0) return true;
    return std::cos(cone * 0.008726646) <
           std::cos(facing * 0.01745329238) * dx / h + std::sin(facing * 0.01745329238) * dy / h;
}

// Rotates the offset from the second point into the facing direction and tests a box that starts
// there. Both values are cut to integers and the edges are exclusive: forward 0.9 fails, and a
// width of 10 admits side -4 to 4.
bool InFacingBox(int x1, int y1, int x2, int y2, int length, int width, int angle) {
    const double t = angle * 0.01745329238;
    const int forward = static_cast<int>(std::cos(t) * (double(x1) - x2) + std::sin(t) * (double(y1) - y2));
    const int side = static_cast<int>(std::sin(t) * (double(x2) - x1) + std::cos(t) * (double(y1) - y2));
    return forward > 0 && forward < length && -(width / 2) < side && side < width / 2;
}

bool NearSegment(int px, int py, int x1, int y1, int x2, int y2) {
    if (px < std::min(x1, x2) || px > std::max(x1, x2) || py < std::min(y1, y2) || py > std::max(y1, y2))
        return false;
    const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
    if (dx == 0 && dy == 0) return true;
    const int64_t cross = (int64_t{px} - x1) * dy - (int64_t{py} - y1) * dx;
    // The square of a cross product of 32-bit coordinates needs 128 bits.
    const __int128 c2 = static_cast<__int128>(cross) * cross;
    // Squared cross product over squared length is the squared distance to the line. The division
    // drops the remainder, so <= 2 means below 3, a distance under about 1.73.
    return c2 / (dx * dx + dy * dy) <= 2;
}

// ---- move path --------------------------------------------------------------

void MovePath::AddPoint(int x, int y) {
    if (!points.empty() && points.back() == PathPoint{x, y}) return;
    points.push_back({x, y});
}

// Stops at the first point that is not visible, even if a later one would be. Returns i itself
// when the next point is blocked or there is none.
int MovePath::FarthestVisible(int i) const {
    int best = i;
    if (!finder) return best;
    for (int j = i + 1; j < int(points.size()); ++j) {
        if (!finder->IsLineWalkable(points[size_t(i)], points[size_t(j)], 0xA0)) break;
        best = j;
    }
    return best;
}

// If point 0 sees point 3, points 1 and 2 go and the old point 3 becomes point 1. Returns the
// index reached: the last point, or an earlier one whose next leg is not clear.
int MovePath::Smooth() {
    int i = 0;
    for (;;) {
        const int j = FarthestVisible(i);
        if (j == i) return i;
        points.erase(points.begin() + i + 1, points.begin() + j);
        ++i;
    }
}

// Cuts the path after its first point within distance of destination. FindPath sets that to the
// goal as requested, even when Search ends at a free cell nearby. With no such point the path
// stays whole.
void MovePath::TruncateNear(int distance) {
    if (distance <= 0) return;
    const int64_t d2 = int64_t{distance} * distance;
    for (size_t i = 0; i < points.size(); ++i) {
        const int64_t dx = int64_t{points[i].x} - destination.x, dy = int64_t{points[i].y} - destination.y;
        if (dx * dx + dy * dy <= d2) {
            points.resize(i + 1);
            return;
        }
    }
}

bool MovePath::ContainsPoint(PathPoint p) const {
    for (size_t i = 0; i + 1 < points.size(); ++i)
        if (NearSegment(p.x, p.y, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y)) return true;
    return false;
}

int MovePath::Length() const {
    int total = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const double dx = double(points[i + 1].x) - points[i].x, dy = double(points[i + 1].y) - points[i].y;
        // Each leg is cut to a whole number before it is added: two legs of (1, 1) count 2, not
        // 2.83.
        total += static_cast<int>(std::sqrt(dx * dx + dy * dy));
    }
    return total;
}

// ---- path finder ------------------------------------------------------------

PathFinder::PathFinder() { closed_.reserve(kMaxClosed); }

bool PathFinder::Init(IGameMap& map) {
    const MapMask* mask = map.GetMask();
    if (!mask) {
        LogError("PathFinder: the map has no walk mask");
        columns_ = rows_ = pixelWidth_ = pixelHeight_ = 0;
        cells_.clear();
        return false;
    }
    return Init(*mask);
}

bool PathFinder::Init(const MapMask& mask) {
    columns_ = rows_ = pixelWidth_ = pixelHeight_ = 0;
    cells_.clear();
    visited_.clear();
    if (mask.cellWidth <= 0 || mask.cellHeight <= 0 || mask.columns < 0 || mask.rows < 0 ||
        mask.cells.size() != size_t(mask.columns) * size_t(mask.rows)) {
        LogError("PathFinder: walk mask with cells of %dx%d refused", mask.cellWidth, mask.cellHeight);
        return false;
    }
    // Search packs a cell as row * kMaxColumns + column and splits it again with / and %, which
    // works only while columns stay below kMaxColumns.
    if (mask.columns >= kMaxColumns || mask.rows >= 32768) {
        LogError("PathFinder: walk mask of %dx%d cells is too large", mask.columns, mask.rows);
        return false;
    }
    columns_ = mask.columns;
    rows_ = mask.rows;
    cellWidth_ = mask.cellWidth;
    cellHeight_ = mask.cellHeight;
    pixelWidth_ = mask.pixelWidth;
    pixelHeight_ = mask.pixelHeight;
    cells_ = mask.cells;
    visited_.assign((cells_.size() + 63) / 64, 0);
    return true;
}

// Either bit of 0xA0, 0x80 or 0x20, blocks a cell. Cells off the grid count as blocked, so Search
// can test neighbours without checking the edges itself.
bool PathFinder::CellWalkable(int c, int r) const {
    return c >= 0 && r >= 0 && c < columns_ && r < rows_ && (cells_[size_t(r) * columns_ + c] & 0xA0) == 0;
}

PathPoint PathFinder::CellCentre(int c, int r) const {
    return {c * cellWidth_ + cellWidth_ / 2, r * cellHeight_ + cellHeight_ / 2};
}

bool PathFinder::IsCellFree(int x, int y, uint8_t mask) const {
    if (x < 0 || y < 0 || x >= pixelWidth_ || y >= pixelHeight_ || cells_.empty()) return false;
    return (cells_[size_t(y / cellHeight_) * columns_ + x / cellWidth_] & mask) == 0;
}

// The andMask is applied last: orMask 0x20 with andMask 0xFF sets that bit, 0 with 0xDF clears it.
// The far edge is included, so with cells of 16, x = 0 and width = 16 reach columns 0 and 1.
void PathFinder::MarkRect(int x, int y, int width, int height, uint8_t orMask, uint8_t andMask) {
    if (cells_.empty()) return;
    const int c0 = std::max(x / cellWidth_, 0), c1 = std::min((x + width) / cellWidth_, columns_ - 1);
    const int r0 = std::max(y / cellHeight_, 0), r1 = std::min((y + height) / cellHeight_, rows_ - 1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            uint8_t& f = cells_[size_t(r) * columns_ + c];
            f = static_cast<uint8_t>(andMask & (orMask | f));
        }
}

// Moves the rectangle without resizing it. The right and bottom limits come last, so a width of
// 120 on a map of 100 ends at x = -20.
PathFinder::Rect PathFinder::ClampRect(Rect r) const {
    if (r.x < 0) r.x = 0;
    if (r.y < 0) r.y = 0;
    if (r.x + r.width > pixelWidth_) r.x = pixelWidth_ - r.width;
    if (r.y + r.height > pixelHeight_) r.y = pixelHeight_ - r.height;
    return r;
}

// Returns 0 when a route is found, 1 without a grid or with a blocked start, 2 when no free goal
// cell or route turns up or the search grows too large, and 3 when start and goal are the same
// point. The path changes only on 0.
int PathFinder::Search(MovePath& path, PathPoint start, PathPoint goal) {
    if (cells_.empty()) return 1;
    const int sx = start.x / cellWidth_, sy = start.y / cellHeight_;
    if (start.x < 0 || start.y < 0 || !CellWalkable(sx, sy)) return 1;
    PathPoint g = goal;
    const bool goalInside = g.x >= 0 && g.y >= 0 && g.x / cellWidth_ < columns_ && g.y / cellHeight_ < rows_;
    if (!goalInside || !CellWalkable(g.x / cellWidth_, g.y / cellHeight_)) {
        if (!goalInside || !FindNearestFree(g, 50, 0)) return 2;
    }
    if (start == g) return 3;
    std::fill(visited_.begin(), visited_.end(), 0);
    open_.Reset(cells_.size());
    closed_.clear();
    auto mark = [this](int c, int r) {
        const size_t bit = size_t(r) * columns_ + c;
        visited_[bit / 64] |= uint64_t{1} << (bit % 64);
    };
    auto seen = [this](int c, int r) {
        const size_t bit = size_t(r) * columns_ + c;
        return (visited_[bit / 64] >> (bit % 64)) & 1;
    };
    const int gc = g.x / cellWidth_, gr = g.y / cellHeight_;
    // Nodes are linked by these ids, with kMaxColumns as the row stride. The heap key and the
    // visited_ bits use columns_ instead, to stay dense: with 100 columns, column 5 of row 2 has
    // key 205.
    const int32_t root = gr * kMaxColumns + gc, target = sy * kMaxColumns + sx;
    open_.Push({root, root, 0, 0, gr * columns_ + gc});
    mark(gc, gr);
    static const int dc[4] = {-1, 1, 0, 0}, dr[4] = {0, 0, -1, 1};
    while (!open_.Empty()) {
        const SearchNode node = open_.PopMin();
        closed_.push_back(node);
        // Caps the work, and keeps closed_ within the room reserved by the constructor.
        if (closed_.size() >= size_t(kMaxClosed)) return 2;
        if (node.id == target) {
            path.points.clear();
            path.finder = this;
            path.AddPoint(start.x, start.y);
            const SearchNode* at = &closed_.back();
            size_t guard = 0;
            // Walks from the start cell to the root, adding cell centres. The goal cell's own
            // centre is left out, as g closes the path. A cell is closed only once, so the first
            // match is the parent.
            while (at->id != root && guard++ <= closed_.size()) {
                const PathPoint c = CellCentre(at->id % kMaxColumns, at->id / kMaxColumns);
                path.AddPoint(c.x, c.y);
                const SearchNode* parent = nullptr;
                for (const SearchNode& n : closed_)
                    if (n.id == at->parent) {
                        parent = &n;
                        break;
                    }
                if (!parent) break;
                at = parent;
            }
            path.AddPoint(g.x, g.y);
            return 0;
        }
        const int nc = node.id % kMaxColumns, nr = node.id / kMaxColumns;
        for (int d = 0; d < 4; ++d) {
            const int c = nc + dc[d], r = nr + dr[d];
            if (!CellWalkable(c, r)) continue;
            const int32_t id = r * kMaxColumns + c;
            const int32_t gNew = node.g + 1;
            // A seen cell that has left the heap is not reopened. A cheaper way to one still
            // waiting only lowers its cost, so SiftUp is enough to restore the order.
            if (seen(c, r)) {
                const int i = open_.Find(r * columns_ + c);
                if (i >= 0 && gNew < open_.At(i).g) {
                    open_.At(i).g = gNew;
                    open_.At(i).parent = node.id;
                    open_.SiftUp(i);
                }
            } else {
                // The estimate is two thirds of the Manhattan distance in cells: 3 rows and 6
                // columns away gives 2 * 9 / 3 = 6. Steps go to four sides at cost 1, so at least
                // 9 are needed and the estimate never exceeds the real cost.
                open_.Push({node.id, id, 2 * (std::abs(r - sy) + std::abs(c - sx)) / 3, gNew, r * columns_ + c});
                mark(c, r);
            }
        }
    }
    return 2;
}

bool PathFinder::FindPath(MovePath& path, PathPoint start, PathPoint goal) {
    path.destination = goal;
    return Search(path, start, goal) == 0;
}

// Walks to a point a few cells away in the goal's direction, not to the goal. Candidates are the
// columns 4 cells to either side and the rows 3 cells above and below, at most 32, tried best
// first until a Search succeeds.
bool PathFinder::FindSimplePath(MovePath& path, PathPoint start, PathPoint goal) {
    if (start == goal || cells_.empty()) return false;
    const int sc = start.x / cellWidth_, sr = start.y / cellHeight_;
    struct Candidate {
        int c, r;
        int64_t score;
    };
    std::vector<Candidate> list;
    auto inside = [this](int c, int r) { return c >= 0 && r >= 0 && c < columns_ && r < rows_; };
    for (int r = sr - 4; r <= sr + 4; ++r) {
        if (r < 0 || r >= rows_) continue;
        if (inside(sc - 4, r)) list.push_back({sc - 4, r, 0});
        if (inside(sc + 4, r)) list.push_back({sc + 4, r, 0});
    }
    for (int c = sc - 3; c <= sc + 3; ++c) {
        if (c < 0 || c >= columns_) continue;
        if (inside(c, sr - 3)) list.push_back({c, sr - 3, 0});
        if (inside(c, sr + 3)) list.push_back({c, sr + 3, 0});
    }
    if (list.empty()) return false;
    for (Candidate& k : list) {
        const PathPoint centre = CellCentre(k.c, k.r);
        // The dot product grows for candidates far out towards the goal and is negative for those
        // behind the start, which are dropped. With the goal due right the right column ties, so
        // its topmost cell is tried first.
        k.score = (int64_t{centre.x} - start.x) * (int64_t{goal.x} - start.x) +
                  (int64_t{centre.y} - start.y) * (int64_t{goal.y} - start.y);
    }
    // Stable, so equal scores keep the order in which they were gathered.
    std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    while (!list.empty() && list.back().score < 0) list.pop_back();
    for (const Candidate& k : list)
        if (Search(path, start, CellCentre(k.c, k.r)) == 0) return true;
    LogError("FindSimplePath return false");
    return false;
}

// The point moves to a cell centre only if its own cell is blocked. Mode 0 scans square rings in
// the order top, bottom, left, right; the first free cell wins, so a corner can beat the cell
// straight above. Modes 1 to 4 look up, down, left or right along one line.
bool PathFinder::FindNearestFree(PathPoint& point, int rings, int mode) const {
    if (cells_.empty() || point.x < 0 || point.y < 0) return false;
    const int c = point.x / cellWidth_, r = point.y / cellHeight_;
    if (CellWalkable(c, r)) return true;
    if (mode == 0) {
        for (int j = 1; j <= rings; ++j) {
            const int left = c - j, right = c + j, top = r - j, bottom = r + j;
            const int cl = std::max(left, 0), cr = std::min(right, columns_ - 1);
            const int rt = std::max(top, 0), rb = std::min(bottom, rows_ - 1);
            auto take = [&](int cc, int rr) {
                if (!CellWalkable(cc, rr)) return false;
                point = CellCentre(cc, rr);
                return true;
            };
            if (top >= 0)
                for (int k = cl; k <= cr; ++k)
                    if (take(k, top)) return true;
            if (bottom < rows_)
                for (int k = cl; k <= cr; ++k)
                    if (take(k, bottom)) return true;
            if (left >= 0)
                for (int k = rt; k <= rb; ++k)
                    if (take(left, k)) return true;
            if (right < columns_)
                for (int k = rt; k <= rb; ++k)
                    if (take(right, k)) return true;
        }
        return false;
    }
    int dc = 0, dr = 0;
    switch (mode) {
        case 1: dr = -1; break;
        case 2: dr = 1; break;
        case 3: dc = -1; break;
        case 4: dc = 1; break;
        default: return false;
    }
    int cc = c, rr = r;
    for (int i = 0; i < rings; ++i) {
        cc += dc;
        rr += dr;
        if (cc < 0 || rr < 0 || cc >= columns_ || rr >= rows_) return false;
        if (CellWalkable(cc, rr)) {
            point = CellCentre(cc, rr);
            return true;
        }
    }
    return false;
}

bool PathFinder::FindPointOnCircle(PathPoint& out, PathPoint centre, int radius, uint8_t mask) const {
    for (int i = 0; i < 18; ++i) {
        // 18 steps of 20 degrees go once round the circle, beginning to the right of the centre.
        const double a = i * 0.34906584;
        const PathPoint p{static_cast<int>(std::cos(a) * radius + centre.x),
                          static_cast<int>(std::sin(a) * radius + centre.y)};
        if (!IsCellFree(p.x, p.y, mask)) {
            out = p;
            return true;
        }
    }
    return false;
}

bool PathFinder::IsLineWalkable(PathPoint a, PathPoint b, uint8_t mask) const {
    if (cells_.empty()) return false;
    // Rounds down for negative values too: -1 with size 16 gives -1, where plain division would
    // give 0 and put the point on the grid.
    auto cellOf = [](int v, int size) { return v >= 0 ? v / size : -((-v + size - 1) / size); };
    int c = cellOf(a.x, cellWidth_), r = cellOf(a.y, cellHeight_);
    const int bc = cellOf(b.x, cellWidth_), br = cellOf(b.y, cellHeight_);
    const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
    // Each step enters a neighbouring cell closer to b's: bounded by the
    // Manhattan distance in cells, plus slack.
    const int64_t limit = std::llabs(int64_t{bc} - c) + std::llabs(int64_t{br} - r) + 2;
    for (int64_t steps = 0; steps <= limit; ++steps) {
        // Cells off the grid count as blocked.
        if (c < 0 || r < 0 || c >= columns_ || r >= rows_) return false;
        if (cells_[size_t(r) * columns_ + c] & mask) return false;
        if (c == bc && r == br) return true;
        const int64_t x0 = int64_t{c} * cellWidth_, y0 = int64_t{r} * cellHeight_;
        int sc = 0, sr = 0;
        bool decided = false;
        if (dx > 0) {
            // The line's y at the cell's right border, multiplied by dx to stay in whole numbers.
            // With cells of 10 and a line from (5, 5) to (15, 15), v = 100 equals the bottom edge,
            // so the step is diagonal and the two cells beside that corner are not tested.
            const int64_t v = dx * a.y + (x0 + cellWidth_ - a.x) * dy;
            if (v == (y0 + cellHeight_) * dx) {
                sc = 1;
                sr = 1;
                decided = true;
            } else if (y0 * dx <= v && v < (y0 + cellHeight_) * dx) {
                sc = 1;
                decided = true;
            }
        } else if (dx < 0) {
            // Here the left border counts, and the negative dx turns the comparisons round. A hit
            // on the bottom corner steps down first and left next, so the cell below is tested as
            // well.
            const int64_t v = dx * a.y + (x0 - a.x) * dy;
            if (v == (y0 + cellHeight_) * dx) {
                sr = 1;
                decided = true;
            } else if ((y0 + cellHeight_) * dx < v && v <= y0 * dx) {
                sc = -1;
                decided = true;
            }
        }
        if (!decided) sr = dy > 0 ? 1 : -1;
        c += sc;
        r += sr;
    }
    return false;
}

// Bresenham's line, testing each pixel on it with both ends included. From (0, 0) to (3, 1) it
// passes through (1, 0) and (2, 1).
bool PathFinder::IsPixelLineWalkable(PathPoint a, PathPoint b, uint8_t mask) const {
    int x = a.x, y = a.y;
    const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        if (!IsCellFree(x, y, mask)) return false;
        if (x == b.x && y == b.y) return true;
        // Both tests below use the error from before the step, which lets x and y move together on
        // a diagonal.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}
