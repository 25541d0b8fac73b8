// Walk regions: reading, refusing, routes, route lines and cell assignment.
#include <gtest/gtest.h>

#include "core/byte_reader.h"
#include "gfx/path/region_map.h"
#include "tests/gfx/map/map_fixture.h"

namespace {

using maptest::OpenMask;
using maptest::RecordingDisplay;

// Three regions in a row over a 30 x 10 grid of 10-pixel cells, with a wall
// between the second and third when `split` is set.
struct Fixture {
    MapMask mask = OpenMask(30, 10);
    RegionMap map;
    explicit Fixture(bool split = false, bool link23 = true) {
        if (split)
            for (int r = 0; r < 10; ++r) mask.cells[size_t(r) * 30 + 20] = 0x80;
        map.ResetFromMask(mask);
        map.MutableRegions() = {{1, 5, 5, {2}}, {2, 15, 5, {1, 3}}, {3, 25, 5, {2}}};
        if (split || !link23) {
            map.MutableRegions()[1].neighbours = {1};
            map.MutableRegions()[2].neighbours = {};
        }
        map.AssignCells();
    }
    std::vector<uint8_t> Bytes() const { return WriteRegionGrid(map); }
};

RegionMap Loaded(const Fixture& f, const MapMask& mask) {
    RegionMap m;
    const std::vector<uint8_t> bytes = f.Bytes();
    EXPECT_TRUE(m.ReadRegions(bytes.data(), bytes.size(), &mask, "t.glg"));
    return m;
}

TEST(RegionMap, AssignCellsFloodsFromSeeds) {
    Fixture f;
    const auto& cells = f.map.Cells();
    EXPECT_EQ(cells[5 * 30 + 5].region, 1);
    EXPECT_EQ(cells[5 * 30 + 5].distance, 0u);
    EXPECT_EQ(cells[0].region, 1);
    EXPECT_EQ(cells[5 * 30 + 11].region, 2);  // nearer region 2's seed
    EXPECT_EQ(cells[5 * 30 + 29].region, 3);
    Fixture walled(true);
    EXPECT_EQ(walled.map.Cells()[5 * 30 + 20].region, 0);  // blocked cells take no region
}

TEST(RegionMap, RoutesAcrossRegions) {
    Fixture f;
    RegionMap m = Loaded(f, f.mask);
    PathPoint next, own;
    // Same region: the goal, and true.
    EXPECT_TRUE(m.FindRoute({12, 12}, {40, 40}, next, own));
    EXPECT_EQ(next, (PathPoint{40, 40}));
    EXPECT_EQ(own, next);
    // Start and goal equal: false.
    EXPECT_FALSE(m.FindRoute({12, 12}, {12, 12}, next, own));
    // From region 1 to 3 through 2.
    ASSERT_TRUE(m.FindRoute({12, 52}, {285, 52}, next, own));
    EXPECT_EQ(own, (PathPoint{55, 55}));
    EXPECT_EQ(next, (PathPoint{155, 55}));
    // A start whose only neighbour is the goal region.
    ASSERT_TRUE(m.FindRoute({12, 52}, {152, 52}, next, own));
    EXPECT_EQ(own, (PathPoint{55, 55}));
    EXPECT_EQ(next, (PathPoint{155, 55}));
    EXPECT_EQ(m.RegionAt({-1, 5}), 0);
    EXPECT_EQ(m.RegionAt({300, 5}), 0);
    // Length: to region 1's seed centre, then seed to seed.
    EXPECT_EQ(m.RouteLength({5, 55}, {285, 55}), 50 + 100 + 100);
    EXPECT_EQ(m.RouteLength({5, 55}, {5, 55}), 0);
    EXPECT_EQ(m.RouteLength({5, 55}, {45, 85}), 50);  // same region: direct
    // ContinueRoute walks the held route one region at a time.
    PathPoint out;
    ASSERT_TRUE(m.ContinueRoute({12, 52}, {285, 52}, out));
    EXPECT_EQ(out, (PathPoint{55, 55}));
    ASSERT_TRUE(m.ContinueRoute({55, 55}, {285, 52}, out));
    EXPECT_EQ(out, (PathPoint{155, 55}));
    ASSERT_TRUE(m.ContinueRoute({155, 55}, {285, 52}, out));
    EXPECT_EQ(out, (PathPoint{255, 55}));
}

TEST(RegionMap, UnconnectedRegionsAreUnreachable) {
    Fixture f(false, false);
    RegionMap m = Loaded(f, f.mask);
    EXPECT_EQ(m.RouteLength({5, 55}, {285, 55}), RegionMap::kUnreachable);
    PathPoint next, own;
    EXPECT_TRUE(m.FindRoute({5, 55}, {285, 55}, next, own));
    EXPECT_EQ(next, (PathPoint{285, 55}));
}

TEST(RegionMap, RouteLines) {
    Fixture f;
    RegionMap m = Loaded(f, f.mask);
    const std::vector<RouteLine> lines = {{{55, 55}, {155, 55}, {255, 55}}};
    std::vector<uint8_t> krd = WriteRouteLines(lines);
    ASSERT_TRUE(m.ReadRouteLines(krd.data(), krd.size(), "t.krd"));
    ASSERT_EQ(m.Lines().size(), 1u);
    PathPoint out;
    EXPECT_FALSE(m.RouteLineStep({50, 50}, {280, 50}, out, -1));
    EXPECT_EQ(out, (PathPoint{280, 50}));
    EXPECT_TRUE(m.RouteLineStep({150, 50}, {280, 50}, out, 0));
    EXPECT_EQ(out, (PathPoint{255, 55}));  // heading to the last point
    EXPECT_TRUE(m.RouteLineStep({150, 50}, {10, 50}, out, 0));
    EXPECT_EQ(out, (PathPoint{55, 55}));
    // Version 2: accepted without lines; a cut-short file keeps none.
    krd = WriteRouteLines(lines, 2);
    EXPECT_TRUE(m.ReadRouteLines(krd.data(), krd.size(), "t.krd"));
    EXPECT_TRUE(m.Lines().empty());
    krd = WriteRouteLines(lines);
    krd.resize(20);
    EXPECT_FALSE(m.ReadRouteLines(krd.data(), krd.size(), "t.krd"));
    EXPECT_TRUE(m.Lines().empty());
}

class RegionFiles : public maptest::MapTest {};

TEST_F(RegionFiles, BrokenRegionDataIsRefused) {
    Fixture f;
    const std::vector<uint8_t> good = f.Bytes();
    RegionMap m;
    ASSERT_TRUE(m.ReadRegions(good.data(), good.size(), &f.mask, "t.glg"));
    // Shorter than the grid.
    EXPECT_FALSE(m.ReadRegions(good.data(), 30 * 10 * 8 - 1, &f.mask, "t.glg"));
    EXPECT_FALSE(m.Loaded());
    // 513 regions.
    std::vector<uint8_t> many = good;
    bytes::StoreLe32(many.data() + 30 * 10 * 8, 513);
    many.resize(many.size() + 600 * 14, 0);
    EXPECT_FALSE(m.ReadRegions(many.data(), many.size(), &f.mask, "t.glg"));
    // A region id above 512.
    RegionMap big = Loaded(f, f.mask);
    big.MutableRegions()[0].id = 600;
    std::vector<uint8_t> bytes = WriteRegionGrid(big);
    EXPECT_FALSE(m.ReadRegions(bytes.data(), bytes.size(), &f.mask, "t.glg"));
    // A region id of 0 (no region).
    big = Loaded(f, f.mask);
    big.MutableRegions()[2].id = 0;
    bytes = WriteRegionGrid(big);
    EXPECT_FALSE(m.ReadRegions(bytes.data(), bytes.size(), &f.mask, "t.glg"));
    // A neighbour naming no region.
    big = Loaded(f, f.mask);
    big.MutableRegions()[1].neighbours.push_back(9);
    bytes = WriteRegionGrid(big);
    EXPECT_FALSE(m.ReadRegions(bytes.data(), bytes.size(), &f.mask, "t.glg"));
    // A cell naming no region.
    big = Loaded(f, f.mask);
    big.MutableCells()[3].region = 7;
    bytes = WriteRegionGrid(big);
    EXPECT_FALSE(m.ReadRegions(bytes.data(), bytes.size(), &f.mask, "t.glg"));
    // Every cut of the neighbour lists fails.
    for (size_t cut = 30 * 10 * 8; cut < good.size(); ++cut)
        EXPECT_FALSE(m.ReadRegions(good.data(), cut, &f.mask, "t.glg")) << cut;
    EXPECT_NE(Log().find("RegionMap"), std::string::npos);
    // Queries after a refusal answer with the goal and the direct distance.
    PathPoint next, own;
    EXPECT_FALSE(m.FindRoute({5, 5}, {285, 5}, next, own));
    EXPECT_EQ(m.RouteLength({0, 0}, {30, 40}), 50);
}

TEST_F(RegionFiles, LoadReadsBothFilesAndWarnsOfOtherCellSizes) {
    Fixture f;
    Put("r.glg", f.Bytes());
    Put("r.krd", WriteRouteLines({{{1, 2}}}));
    RegionMap m;
    EXPECT_EQ(m.Load("r", &f.mask), 0);
    EXPECT_TRUE(m.Loaded());
    EXPECT_EQ(m.Lines().size(), 1u);
    MapMask other = OpenMask(15, 5, 20);
    m.ResetFromMask(other);
    EXPECT_NE(Log().find("regions assume 10x10"), std::string::npos);
    EXPECT_EQ(m.Load("missing", &f.mask), 0);
    EXPECT_FALSE(m.Loaded());
    EXPECT_TRUE(m.Lines().empty());
}

TEST(RegionMap, DrawDebug) {
    RecordingDisplay display;
    RegionMap empty;
    empty.DrawDebug(display, 0, 0, 300, 100);
    EXPECT_EQ(display.fills + display.lines + display.texts, 0);
    Fixture f;
    RegionMap m = Loaded(f, f.mask);
    PathPoint next, own;
    m.FindRoute({12, 52}, {285, 52}, next, own);
    m.DrawDebug(display, 0, 0, 300, 100);
    EXPECT_EQ(display.texts, 3);
    EXPECT_EQ(display.lines, 4);
    EXPECT_EQ(display.rects, 6);
    EXPECT_EQ(display.fills, 75 * 25 + 3);
}

}  // namespace
