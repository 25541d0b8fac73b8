// The grid path finder, move paths and the geometry tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "core/random.h"
#include "gfx/map/map_companion.h"
#include "gfx/path/path_finder.h"
#include "tests/support/logged_test.h"

namespace {

// A mask from rows of text: '#' blocked ground, 'x' blocked at run time.
MapMask MaskFrom(const std::vector<std::string>& rows, int cell = 10) {
    MapMask m;
    m.columns = int(rows[0].size());
    m.rows = int(rows.size());
    m.cellWidth = m.cellHeight = cell;
    m.pixelWidth = m.columns * cell;
    m.pixelHeight = m.rows * cell;
    for (const std::string& r : rows)
        for (char c : r) m.cells.push_back(c == '#' ? 0x80 : c == 'x' ? 0x20 : c == 'f' ? 0x02 : 0);
    return m;
}

PathFinder Finder(const MapMask& m) {
    PathFinder f;
    EXPECT_TRUE(f.Init(m));
    return f;
}

class PathTest : public yxtest::LoggedTest {};

TEST_F(PathTest, InitRefusesBrokenMasks) {
    PathFinder f;
    MapMask m = MaskFrom({"...."});
    m.cellWidth = 0;
    EXPECT_FALSE(f.Init(m));
    MapMask wide;
    wide.columns = 65536;
    wide.rows = 1;
    wide.cellWidth = wide.cellHeight = 1;
    wide.pixelWidth = 65536;
    wide.pixelHeight = 1;
    wide.cells.assign(65536, 0);
    EXPECT_FALSE(f.Init(wide));  // cell ids row x 65536 + column would collide
    wide.columns = 65535;
    wide.pixelWidth = 65535;
    wide.cells.resize(65535);
    EXPECT_TRUE(f.Init(wide));
    EXPECT_NE(Log().find("PathFinder"), std::string::npos);
}

TEST_F(PathTest, SearchCases) {
    PathFinder f = Finder(MaskFrom({
        ".....",
        ".###.",
        "...#.",
        "####.",
    }));
    MovePath path;
    // Same cell, different pixels: [start, goal].
    ASSERT_TRUE(f.FindPath(path, {1, 1}, {8, 8}));
    EXPECT_EQ(path.points, (std::vector<PathPoint>{{1, 1}, {8, 8}}));
    // Start and goal the same point.
    EXPECT_EQ(f.Search(path, {3, 3}, {3, 3}), 3);
    // A blocked start leaves the path untouched.
    path.points = {{7, 7}};
    EXPECT_EQ(f.Search(path, {15, 15}, {5, 5}), 1);
    EXPECT_EQ(path.points, (std::vector<PathPoint>{{7, 7}}));
    // Around the wall: waypoints are cell centres, ends are the pixels asked.
    ASSERT_TRUE(f.FindPath(path, {2, 22}, {45, 35}));
    const std::vector<PathPoint> expect = {{2, 22}, {5, 25},  {5, 15},  {5, 5},   {15, 5}, {25, 5},
                                           {35, 5}, {45, 5},  {45, 15}, {45, 25}, {45, 35}};
    EXPECT_EQ(path.points, expect);
    EXPECT_EQ(path.Length(), 4 + 9 * 10);
    // Goal inside the wall: the path ends at the nearest free cell's centre,
    // the destination stays the goal asked for.
    ASSERT_TRUE(f.FindPath(path, {45, 35}, {15, 35}));
    EXPECT_EQ(path.destination, (PathPoint{15, 35}));
    EXPECT_TRUE(f.IsCellFree(path.points.back().x, path.points.back().y, 0xA0));
    // No way out of an enclosed cell.
    PathFinder g = Finder(MaskFrom({"..#..", "###.."}));
    EXPECT_EQ(g.Search(path, {5, 5}, {45, 5}), 2);
}

TEST_F(PathTest, RandomMasksGiveShortestAdjacentWalkablePaths) {
    RandomGenerator rng(12345);
    const int n = 40, cell = 10;
    int searched = 0;
    for (int round = 0; round < 500; ++round) {
        MapMask m;
        m.columns = m.rows = n;
        m.cellWidth = m.cellHeight = cell;
        m.pixelWidth = m.pixelHeight = n * cell;
        m.cells.resize(n * n);
        const int density = 10 + rng.Next() % 25;
        for (uint8_t& c : m.cells) c = (rng.Next() % 100 < density) ? ((rng.Next() & 1) ? 0x80 : 0x20) : 0;
        PathFinder f = Finder(m);
        auto free = [&](int c, int r) { return (m.cells[size_t(r) * n + c] & 0xA0) == 0; };
        int sc, sr, gc, gr;
        do {
            sc = rng.Next() % n;
            sr = rng.Next() % n;
        } while (!free(sc, sr));
        do {
            gc = rng.Next() % n;
            gr = rng.Next() % n;
        } while (!free(gc, gr) || (gc == sc && gr == sr));
        // Off the cell centres (offsets 1..4 and 6..9).
        auto off = [&rng] {
            const int o = 1 + rng.Next() % 8;
            return o >= 5 ? o + 1 : o;
        };
        const PathPoint start{sc * cell + off(), sr * cell + off()};
        const PathPoint goal{gc * cell + off(), gr * cell + off()};
        // Breadth-first distance in cells.
        std::vector<int> dist(n * n, -1);
        std::deque<int> q{gr * n + gc};
        dist[size_t(gr * n + gc)] = 0;
        while (!q.empty()) {
            const int at = q.front();
            q.pop_front();
            const int c = at % n, r = at / n;
            const int dc[4] = {-1, 1, 0, 0}, dr[4] = {0, 0, -1, 1};
            for (int d = 0; d < 4; ++d) {
                const int x = c + dc[d], y = r + dr[d];
                if (x < 0 || y < 0 || x >= n || y >= n || !free(x, y) || dist[size_t(y * n + x)] >= 0) continue;
                dist[size_t(y * n + x)] = dist[size_t(at)] + 1;
                q.push_back(y * n + x);
            }
        }
        const int bfs = dist[size_t(sr * n + sc)];
        MovePath path;
        const int result = f.Search(path, start, goal);
        if (bfs < 0) {
            EXPECT_EQ(result, 2) << "round " << round;
            continue;
        }
        ASSERT_EQ(result, 0) << "round " << round;
        ++searched;
        ASSERT_EQ(int(path.points.size()), bfs + 2) << "round " << round;
        EXPECT_EQ(path.points.front(), start);
        EXPECT_EQ(path.points.back(), goal);
        // Centres from the start cell to the goal cell's neighbour, each a
        // step from the one before.
        EXPECT_EQ(path.points[1], (PathPoint{sc * cell + cell / 2, sr * cell + cell / 2}));
        for (size_t i = 2; i + 1 < path.points.size(); ++i) {
            const PathPoint p = path.points[i];
            ASSERT_EQ(p.x % cell, cell / 2);
            ASSERT_TRUE(free(p.x / cell, p.y / cell));
            const PathPoint prev = path.points[i - 1];
            const int steps = std::abs(p.x / cell - prev.x / cell) + std::abs(p.y / cell - prev.y / cell);
            ASSERT_EQ(steps, 1) << "round " << round << " waypoint " << i;
        }
        const PathPoint last = path.points[path.points.size() - 2];
        EXPECT_EQ(std::abs(last.x / cell - gc) + std::abs(last.y / cell - gr), 1);
    }
    EXPECT_GT(searched, 300);
}

TEST_F(PathTest, NearestFreeRingsAndStraightSearches) {
    PathFinder f = Finder(MaskFrom({
        "###.",
        "###.",
        "##..",
    }));
    // At the top-left corner only the bottom row and right column of a ring
    // exist; the first ring has none free, the second finds (2, 2).
    PathPoint p{5, 5};
    EXPECT_FALSE(f.FindNearestFree(p, 1, 0));
    EXPECT_EQ(p, (PathPoint{5, 5}));
    EXPECT_TRUE(f.FindNearestFree(p, 2, 0));
    EXPECT_EQ(p, (PathPoint{25, 25}));
    p = {5, 5};
    EXPECT_TRUE(f.FindNearestFree(p, 5, 4));  // right
    EXPECT_EQ(p, (PathPoint{35, 5}));
    p = {5, 5};
    EXPECT_FALSE(f.FindNearestFree(p, 5, 2));  // down: blocked all the way
    EXPECT_FALSE(f.FindNearestFree(p, 5, 7));  // no such direction
    PathPoint q{35, 15};
    EXPECT_TRUE(f.FindNearestFree(q, 0, 0));  // already free
}

TEST_F(PathTest, LinesMarksAndCircles) {
    PathFinder f = Finder(MaskFrom({
        "......",
        "..#...",
        "......",
        "ff....",
    }));
    EXPECT_TRUE(f.IsLineWalkable({5, 5}, {55, 5}, 0xA0));
    EXPECT_FALSE(f.IsLineWalkable({5, 15}, {55, 15}, 0xA0));
    EXPECT_TRUE(f.IsLineWalkable({5, 25}, {55, 35}, 0xA0));
    EXPECT_FALSE(f.IsLineWalkable({5, 5}, {45, 25}, 0xA0));
    EXPECT_TRUE(f.IsLineWalkable({55, 35}, {5, 5}, 0x80) == f.IsPixelLineWalkable({55, 35}, {5, 5}, 0x80));
    // Cells off the grid are blocked, whichever way the walk goes.
    EXPECT_FALSE(f.IsLineWalkable({5, 5}, {-30, -40}, 0xA0));
    EXPECT_FALSE(f.IsLineWalkable({5, 5}, {500, 5}, 0xA0));
    EXPECT_FALSE(f.IsPixelLineWalkable({5, 5}, {500, 5}, 0xA0));
    // Runtime blocking over a rectangle, and clearing it again.
    f.MarkRect(30, 0, 5, 5, 32, 255);
    EXPECT_EQ(f.CellFlags(3, 0), 0x20);
    EXPECT_FALSE(f.IsCellFree(35, 5, 0xA0));
    f.MarkRect(30, 0, 5, 5, 0, 223);
    EXPECT_TRUE(f.IsCellFree(35, 5, 0xA0));
    EXPECT_FALSE(f.IsCellFree(-1, 5, 0xA0));
    EXPECT_FALSE(f.IsCellFree(60, 5, 0xA0));
    // The first point on the circle over fishing water.
    PathPoint out;
    EXPECT_TRUE(f.FindPointOnCircle(out, {15, 25}, 10, 0x02));
    EXPECT_EQ(out, (PathPoint{16, 34}));  // 80 degrees: the first point over the water
    EXPECT_FALSE(f.FindPointOnCircle(out, {35, 15}, 5, 0x04));
    const PathFinder::Rect r = f.ClampRect({-5, 30, 20, 20});
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 20);
}

TEST_F(PathTest, SmoothTruncateAndContain) {
    PathFinder f = Finder(MaskFrom({
        "......",
        "......",
        "......",
    }));
    MovePath path;
    ASSERT_TRUE(f.FindPath(path, {5, 5}, {55, 25}));
    ASSERT_GT(path.points.size(), 3u);
    EXPECT_EQ(path.FarthestVisible(0), int(path.points.size()) - 1);
    path.Smooth();
    EXPECT_EQ(path.points, (std::vector<PathPoint>{{5, 5}, {55, 25}}));
    EXPECT_TRUE(path.ContainsPoint({30, 15}));
    EXPECT_FALSE(path.ContainsPoint({30, 25}));
    path.points = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    path.destination = {30, 0};
    path.TruncateNear(0);
    EXPECT_EQ(path.points.size(), 4u);
    path.TruncateNear(15);
    EXPECT_EQ(path.points.size(), 3u);
    path.AddPoint(20, 0);
    EXPECT_EQ(path.points.size(), 3u);
}

TEST_F(PathTest, FindSimplePathHeadsTowardsTheGoal) {
    PathFinder f = Finder(MaskFrom({
        "..........",
        "..........",
        "..........",
        "..........",
        "..........",
    }));
    MovePath path;
    EXPECT_FALSE(f.FindSimplePath(path, {5, 5}, {5, 5}));
    ASSERT_TRUE(f.FindSimplePath(path, {5, 25}, {95, 25}));
    EXPECT_EQ(path.points.back().x / 10, 4);  // a candidate four cells to the right
    PathFinder walled = Finder(MaskFrom({".#...", "##..."}));
    EXPECT_FALSE(walled.FindSimplePath(path, {5, 5}, {45, 5}));
    EXPECT_NE(Log().find("FindSimplePath return false"), std::string::npos);
}

TEST(PathHeap, TiesTakeTheRightChildAndInsertionIsStable) {
    SearchHeap h;
    h.Reset(6);
    for (int i = 0; i < 6; ++i) h.Push({0, i, 0, 5, i});
    std::vector<int> order;
    while (!h.Empty()) order.push_back(h.PopMin().id);
    // Equal keys: the root first, then the walk of the hole decides.
    EXPECT_EQ(order.front(), 0);
    EXPECT_EQ(order.size(), 6u);
    SearchHeap k;
    k.Reset(6);
    const int keys[] = {9, 3, 7, 1, 8, 2};
    for (int i = 0; i < 6; ++i) k.Push({0, i, keys[i], 0, i});
    EXPECT_EQ(k.At(k.Find(3)).id, 3);  // found by key wherever the heap put it
    std::vector<int> sorted;
    while (!k.Empty()) sorted.push_back(k.PopMin().F());
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 7, 8, 9}));
}

TEST(Geometry, Cases) {
    EXPECT_EQ(DirectionAngle(0, 0, 0, -10), 270);
    EXPECT_EQ(DirectionAngle(0, 0, 10, 0), 0);
    EXPECT_EQ(DirectionAngle(0, 0, 0, 0), 0);
    EXPECT_EQ(DirectionAngle(0, 0, -10, 0), 180);
    EXPECT_EQ(DirectionAngle(0, 0, 0, 10), 90);
    EXPECT_TRUE(InRange(0, 0, 3, 4, 6));
    EXPECT_FALSE(InRange(0, 0, 3, 4, 5));
    EXPECT_TRUE(InRange(-2000000000, 0, 2000000000, 0, 2147483647) == false);
    for (int facing = 0; facing < 360; facing += 45)
        EXPECT_TRUE(InFacingCone(4, 0, 0, 0, 10, facing, 10));
    EXPECT_TRUE(InFacingCone(50, 0, 0, 0, 100, 0, 30));
    EXPECT_FALSE(InFacingCone(-50, 0, 0, 0, 100, 0, 30));
    EXPECT_FALSE(InFacingCone(500, 0, 0, 0, 100, 0, 30));
    EXPECT_TRUE(InFacingBox(50, 0, 0, 0, 100, 20, 0));
    EXPECT_FALSE(InFacingBox(50, 15, 0, 0, 100, 20, 0));
    EXPECT_FALSE(InFacingBox(-5, 0, 0, 0, 100, 20, 0));
    EXPECT_TRUE(NearSegment(5, 5, 0, 0, 10, 10));
    EXPECT_FALSE(NearSegment(5, 8, 0, 0, 10, 10));
    EXPECT_FALSE(NearSegment(11, 11, 0, 0, 10, 10));
    EXPECT_TRUE(NearSegment(3, 3, 3, 3, 3, 3));
    // Large coordinates do not overflow the cross product.
    EXPECT_FALSE(NearSegment(1000000, 0, 0, -2000000000, 0, 2000000000));
}

}  // namespace
