// Region polygons, the small map, the colour field, gradients and the walk
// pyramid.
#include <atomic>
#include <thread>

#include "core/byte_reader.h"
#include "gfx/avatar_loader.h"
#include "platform/clock.h"
#include "tests/gfx/map/map_fixture.h"

namespace {

using maptest::MapTest;
using maptest::OpenMask;
using maptest::RecordingDisplay;
using maptest::SolidPicture;

// Builds a 100 x 100 square whose outline, once the height is taken off, runs from (0, 0) to (100,
// 100). Each vertex is stored 10 lower with a height of 10, so code that ignored the height would
// see the square shifted. Either winding can be asked for, since the hit test must not depend on
// it.
MapRegion Square(int id, bool clockwise) {
    MapRegion r;
    r.id = id;
    r.vertexCount = 4;
    const int xs[4] = {0, 100, 100, 0}, ys[4] = {0, 0, 100, 100};
    for (int i = 0; i < 4; ++i) {
        const int k = clockwise ? i : 3 - i;
        r.vx[i] = xs[k];
        r.vy[i] = ys[k] + 10;  // ground y; the height lifts it back
        r.vh[i] = 10;
    }
    // The first vertex is repeated after the last to close the outline, though vertexCount stays
    // 4.
    r.vx[4] = r.vx[0];
    r.vy[4] = r.vy[0];
    r.vh[4] = r.vh[0];
    return r;
}

TEST(MapRegions, PointInPolygon) {
    EXPECT_TRUE(RegionContains(Square(1, true), 50, 50));
    EXPECT_TRUE(RegionContains(Square(1, false), 50, 50));
    EXPECT_TRUE(RegionContains(Square(1, true), 0, 50));  // on an edge
    EXPECT_FALSE(RegionContains(Square(1, true), 150, 50));
    MapRegion two = Square(1, true);
    two.vertexCount = 2;
    EXPECT_FALSE(RegionContains(two, 50, 0));
    MapRegion many = Square(1, true);
    // The point is inside the square, so only the count of 16 can turn it down.
    many.vertexCount = 16;
    EXPECT_FALSE(RegionContains(many, 50, 50));
}

class RegionFileTest : public MapTest {};

// A file of 1023 regions is accepted. One region more, or a file cut short, still returns true but
// leaves the list empty, even if it held regions before; the missing file returns false.
TEST_F(RegionFileTest, CountsAndDuplicates) {
    std::vector<MapRegion> regions(1023, Square(4, true));
    regions[0] = Square(3, false);
    regions[0].x = 11;
    regions[1].x = 22;
    regions[2].x = 33;  // id 4 again
    std::vector<MapRegion> out;
    Put("r.prc", WriteRegionFile(regions));
    ASSERT_TRUE(LoadRegionFile("map/r.prc", out));
    EXPECT_EQ(out.size(), 1023u);
    // The squares all cover the same place, so the first in file order wins: id 3.
    EXPECT_EQ(FindRegionAt(out, 50, 50), 3);
    regions.push_back(Square(5, true));
    Put("r.prc", WriteRegionFile(regions));
    ASSERT_TRUE(LoadRegionFile("map/r.prc", out));
    EXPECT_TRUE(out.empty());
    // Cut short: no regions, and a log line.
    std::vector<uint8_t> bytes = WriteRegionFile({Square(1, true), Square(2, true)});
    bytes.resize(bytes.size() - 1);
    Put("r.prc", bytes);
    EXPECT_TRUE(LoadRegionFile("map/r.prc", out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(LoadRegionFile("map/none.prc", out));
    // Through the map object: the first record of an id gives the position.
    AvatarLoader loader(false);
    GameMapMgr map(&loader, 1);
    MapSource m;
    m.version = 0x20006;
    m.width = 100;
    m.height = 100;
    Put("q.gsm", WriteMapFile(m));
    // Three records remain: id 3 at x 11, then id 4 at x 22 and again at x 33. The regions are
    // found by the map's own name, q.
    regions.resize(3);
    Put("q.prc", WriteRegionFile(regions));
    ASSERT_EQ(map.Load("q"), 1);
    int x = -1, y = -1;
    EXPECT_TRUE(map.GetRegionPos(4, &x, &y));
    EXPECT_EQ(x, 22);
    EXPECT_FALSE(map.GetRegionPos(9, &x, &y));
    // A failed lookup overwrites the output with 0, so x does not keep 22.
    EXPECT_EQ(x, 0);
    EXPECT_EQ(map.FindRegionAt(50, 50), 3);
    EXPECT_EQ(map.FindRegionAt(500, 50), -1);
}

TEST(SmallMapDraw, EllipseTable) {
    const std::vector<int> t = BuildEllipseTable(100, 60);
    // The expected value works out to 50, since 50 > 99 is false: half the width, at the two
    // middle rows 29 and 30. The first and last rows have no width.
    EXPECT_EQ(t[29], 50 > 99 ? 99 : 49 + 1);
    EXPECT_EQ(t[30], t[29]);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[59], 0);
}

class SmallMapTest : public MapTest {
protected:
    void LoadWithSmallMap() {
        MapSource m;
        m.version = 0x20006;
        m.width = 400;
        m.height = 300;
        Put("s.gsm", WriteMapFile(m));
        ImagePtr pic = SolidPicture(200, 150, 0x801F);
        // 200 x 150 cut at 128 gives 2 x 2 pieces. The source holds bare pointers to them, so
        // cells_ must keep them alive until the file is written.
        cells_ = CutPicture(pic.get(), 128, 128);
        SmallMapSource s{0x20003, 200, 150, 200, 150, 128, 128, {}};
        for (auto& c : cells_) s.cells.push_back(c.get());
        Put("s.smp", WriteSmallMapFile(s));
        ASSERT_EQ(map_.Load("s"), 1);
    }
    std::vector<ImagePtr> cells_;
    AvatarLoader loader_{false};
    GameMapMgr map_{&loader_, 0};
};

TEST_F(SmallMapTest, RebuildsOnlyWhenAsked) {
    LoadWithSmallMap();
    int x = 0, y = 0;
    ASSERT_TRUE(map_.GetSmallMapViewPos(&x, &y));
    EXPECT_EQ(x, 0xFFFFFF);
    EXPECT_EQ(y, 0xFFFFFF);
    RecordingDisplay d;
    map_.DrawSmallMap(10, 20, 5, 6, 100, 60, 0xFFFFFFFF, 1.0f, d, 0xFF000080);
    map_.DrawSmallMap(10, 20, 5, 6, 100, 60, 0xFFFFFFFF, 1.0f, d, 0xFF000080);
    // The second draw repeats the same arguments at scale 1, so the picture of the first is
    // reused.
    EXPECT_EQ(map_.GetSmallMap()->rebuilds, 1);
    ASSERT_EQ(d.clips.size(), 2u);
    EXPECT_EQ(d.clips[0], (std::vector<int>{10, 20, 100, 60}));
    EXPECT_EQ(d.pops, 2);
    ASSERT_EQ(d.draws.size(), 4u);  // backdrop and map, twice
    EXPECT_EQ(d.draws[1].flags, unsigned(kDrawScaled));
    map_.DrawSmallMap(10, 20, 5, 6, 100, 60, 0xFFFFFFFF, 0.75f, d, 0xFF000080);
    map_.DrawSmallMap(10, 20, 5, 6, 100, 60, 0xFFFFFFFF, 0.75f, d, 0xFF000080);
    // Both draws at 0.75 rebuild, taking the count from 1 to 3: at this scale even an unchanged
    // repeat is not reused.
    EXPECT_EQ(map_.GetSmallMap()->rebuilds, 3);
    ASSERT_TRUE(map_.GetSmallMapViewPos(&x, &y));
    EXPECT_EQ(x, 5);
    // The map surface: corners cleared by the ellipse, the middle filled.
    const Image* surface = d.surfaces.rbegin()->second.get();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->width, 100);
    const Image* mapPic = d.surfaces[d.draws.back().surface].get();
    EXPECT_EQ(Pixel16(mapPic, 0, 0), 0);
    EXPECT_EQ(Pixel16(mapPic, 50, 30), 0x801F);
}

TEST(ColourField, DrawsCellsWithVisibleCorners) {
    ColourFieldLayer field;
    // The field has 4 x 2 cells and so 5 x 3 vertices, starting at x 100. A cell is drawn once one
    // of its corners has alpha: vertex (1, 1) brings in cells (0, 0), (1, 0), (0, 1) and (1, 1),
    // while (4, 2) brings in none.
    ASSERT_EQ(field.Create(100, 0, 256, 128, 64, 64), 0);
    field.SetVertexColour(1, 1, 0x80000000);  // one corner shared by four cells
    field.SetVertexColour(4, 2, 0x00FFFFFF);  // alpha 0: not drawn
    RecordingDisplay d;
    ASSERT_EQ(field.Draw(d, 0, 0, 1.0f, 1.0f, 0), 0);
    ASSERT_EQ(d.gradients.size(), 4u);
    EXPECT_EQ(d.gradients[0].x, 100);
    EXPECT_EQ(d.gradients[0].y, 0);
    EXPECT_EQ(d.gradients[0].w, 64);
    // Cell (0, 0): the shared corner is its bottom-right.
    EXPECT_EQ(d.gradients[0].c[3], 0x80000000u);
    EXPECT_EQ(d.gradients[0].c[0], 0u);
    EXPECT_EQ(field.Draw(d, 0, 0, 0.0f, 1.0f, 0), -1);
    EXPECT_EQ(field.GetVertexColour(-1, 0), 0u);
    // Written with cell width 32, read back with 64.
    ColourFieldLayer small;
    ASSERT_EQ(small.Create(0, 0, 64, 64, 32, 32), 0);
    ByteWriter out;
    ASSERT_EQ(small.Write(out), 0);
    ColourFieldLayer back;
    ByteReader in(out.Data(), out.Size());
    ASSERT_EQ(back.Read(in, "t"), 0);
    EXPECT_EQ(back.CellWidth(), 64);
    // Still 3 vertices, for 2 cells per row: the count is not worked out anew as 64 / 64 + 1 = 2.
    EXPECT_EQ(back.VertexColumns(), 3);
    // Every cut fails and leaves the layer empty.
    for (size_t cut = 0; cut < out.Size(); ++cut) {
        // back holds a good layer from the read above, so the first cut also proves that a failed
        // read drops the old contents.
        ByteReader part(out.Data(), cut);
        EXPECT_EQ(back.Read(part, "t"), -1);
        EXPECT_TRUE(back.Empty());
    }
}

TEST(ColourField, NegativeOriginRoundsDown) {
    ColourFieldLayer field;
    ASSERT_EQ(field.Create(100, 0, 128, 64, 64, 64), 0);
    for (int c = 0; c < 3; ++c) field.SetVertexColour(c, 0, 0xFF000000);
    RecordingDisplay d;
    // A view at x = 99 starts in column -1, which is skipped; 35 = 99 - 64.
    field.Draw(d, 99 + 64, 0, 1.0f, 1.0f, 0);
    ASSERT_FALSE(d.gradients.empty());
    // The view's left edge is at 163, 63 pixels into the field, so the first cell, 64 wide, still
    // shows its last column and is drawn at -63.
    EXPECT_EQ(d.gradients[0].x, 100 - 163);
}

TEST(Gradient, BlendAndRender) {
    // Alpha comes from the first colour, 0x80, and is not blended; each colour byte is 255 * 0.5 =
    // 127.5, cut to 0x7F.
    EXPECT_EQ(BlendGradient(0x80000000, 0xFFFFFFFF, 0.5), 0x807F7F7Fu);
    ImagePtr h = RenderGradient(4, 2, 0xFF000000, 0xFF0000FF, 1);
    EXPECT_EQ(Pixel32(h.get(), 3, 0), 0xFF000000u);  // right to left: the first colour at the right
    // The left pixel is 3 of 4 steps along: 255 * 3 / 4 = 191 = 0xBF. The step is a share of the
    // width, so the second colour itself is not reached.
    EXPECT_EQ(Pixel32(h.get(), 0, 1), 0xFF0000BFu);
    ImagePtr v = RenderGradient(2, 4, 0xFF000000, 0xFF0000FF, 3);
    EXPECT_EQ(Pixel32(v.get(), 0, 3), 0xFF000000u);
    ImagePtr other = RenderGradient(2, 2, 0xFF000000, 0xFF0000FF, 5);
    // Direction 5 is none of the four known ones, so the picture stays fully transparent.
    EXPECT_EQ(Pixel32(other.get(), 1, 1), 0u);
}

// Writes the list as the layer reads it: a count, then 25 bytes per rectangle, six 32-bit values
// and one byte of direction. The order must match Read field for field.
std::vector<uint8_t> GradientBytes(const std::vector<GradientRecord>& list) {
    ByteWriter out;
    out.I32(int32_t(list.size()));
    for (const GradientRecord& g : list) {
        out.I32(g.x);
        out.I32(g.y);
        out.I32(g.width);
        out.I32(g.height);
        out.U32(g.first);
        out.U32(g.second);
        out.U8(g.direction);
    }
    return out.Take();
}

GradientRecord Rect(int x, int y, int w, int h, int dir, uint32_t a = 0xFF000000, uint32_t b = 0xFFFFFFFF) {
    GradientRecord g;
    g.x = x;
    g.y = y;
    g.width = w;
    g.height = h;
    g.direction = uint8_t(dir);
    g.first = a;
    g.second = b;
    return g;
}

// Mode 0 cuts rectangles into pieces of at most 512 x 512 for the worker. The four records give 2
// + 1 + 0 + 1 = 4 entries: a width of 1000 becomes 512 and 488, while exactly 512 x 512 stays
// whole.
TEST(Gradient, CuttingOnTheWorkerPath) {
    GradientLayer layer(0);
    std::vector<GradientRecord> list;
    list.push_back(Rect(0, 0, 1000, 300, 0, 0xFF000000, 0xFF0000FF));
    list.push_back(Rect(0, 0, 512, 512, 2));
    list.push_back(Rect(0, 0, 600, 10, 5));  // cannot be cut: dropped
    list.push_back(Rect(0, 0, 10, 10, 5));   // small: kept
    const std::vector<uint8_t> bytes = GradientBytes(list);
    ByteReader in(bytes.data(), bytes.size());
    ASSERT_TRUE(layer.Read(in, "t"));
    ASSERT_EQ(layer.Count(), 4u);
    EXPECT_EQ(layer.Entry(0).width, 512);
    EXPECT_EQ(layer.Entry(1).width, 488);
    EXPECT_EQ(layer.Entry(1).x, 512);
    EXPECT_EQ(layer.Entry(1).second, 0xFF0000FFu);
    // The cut lies at 512 of 1000, so the second piece starts with the colour at 0.512 and the
    // blend goes on across the seam.
    EXPECT_EQ(layer.Entry(1).first, BlendGradient(0xFF000000, 0xFF0000FF, 0.512));
    EXPECT_EQ(layer.Entry(2).width, 512);
    EXPECT_EQ(layer.Entry(3).direction, 5);
    // Counts that do not fit the bytes are refused.
    std::vector<uint8_t> bad = bytes;
    // Before :: only namespaces and types are looked up, so bytes is the namespace here and not
    // the vector above. The first word is the count, and 1000 records would need 25,000 bytes.
    bytes::StoreLe32(bad.data(), 1000);
    ByteReader bin(bad.data(), bad.size());
    EXPECT_FALSE(layer.Read(bin, "t"));
}

// A rectangle far larger than the map is cut only where the map is, its
// pieces keeping the colours of their place in the whole; a huge one never
// passes the cap, and one past the cap is dropped with a logged error.
TEST(Gradient, CutPiecesStayInTheMapAndUnderTheCap) {
    GradientLayer layer(0);
    layer.SetMapSize(1500, 600);
    const std::vector<uint8_t> bytes = GradientBytes({Rect(-1024, -100, 5000, 2000, 0, 0xFF000000, 0xFF0000FF)});
    ByteReader in(bytes.data(), bytes.size());
    ASSERT_TRUE(layer.Read(in, "t"));
    // Columns 2..4 (x 0..1536) of 10, rows 0..1 (y -100..924) of 4.
    ASSERT_EQ(layer.Count(), 6u);
    EXPECT_EQ(layer.Entry(0).x, 0);
    // Pieces are kept or dropped whole, not trimmed to the map, so the first row still starts at
    // -100.
    EXPECT_EQ(layer.Entry(0).y, -100);
    EXPECT_EQ(layer.Entry(2).x, 1024);
    EXPECT_EQ(layer.Entry(3).y, 412);
    // The piece at x 0 lies 1024 to 1536 into the rectangle, so its colours come from those shares
    // of the width 5000 rather than starting anew.
    EXPECT_EQ(layer.Entry(0).first, BlendGradient(0xFF000000, 0xFF0000FF, 1024.0 / 5000));
    EXPECT_EQ(layer.Entry(0).second, BlendGradient(0xFF000000, 0xFF0000FF, 1536.0 / 5000));
    for (size_t i = 0; i < layer.Count(); ++i) {
        EXPECT_LT(layer.Entry(i).x, 1500);
        EXPECT_GT(layer.Entry(i).x + layer.Entry(i).width, 0);
    }

    struct Case {
        int32_t mapWidth, mapHeight;
        GradientRecord rect;
    };
    // Without a cap, 2000000000 / 512 = 3906250 columns and as many rows would mean over 15
    // million million pieces. INT32_MAX leaves no room in 32 bits for rounding up or adding an
    // offset.
    const Case cases[] = {
        {0, 0, Rect(0, 0, 2000000000, 2000000000, 2)},                  // map size not known
        {2000000000, 2000000000, Rect(0, 0, 2000000000, 2000000000, 0)}, // a map as large
        {4000, 4000, Rect(0, 0, INT32_MAX, 100, 1)},                     // width INT_MAX
        {4000, 4000, Rect(10, 10, 100, 100, 0)},                         // a small one outside the cut
    };
    for (const Case& c : cases) {
        GradientLayer big(0);
        big.SetMapSize(c.mapWidth, c.mapHeight);
        // The small rectangle comes second so that reading must go on to the end even when the
        // first is dropped.
        const std::vector<uint8_t> b = GradientBytes({c.rect, Rect(0, 0, 10, 10, 0)});
        ByteReader bin(b.data(), b.size());
        EXPECT_TRUE(big.Read(bin, "t"));
        EXPECT_LE(big.Count(), GradientLayer::kMaxEntries);
        EXPECT_EQ(bin.Remaining(), 0u);
        big.Clear(nullptr);
    }
}

TEST(Gradient, AcceleratedCorners) {
    // Mode 1 draws coloured polygons directly, so it needs neither a worker nor cutting. Corners
    // go clockwise from the top left, and the direction decides which two take the first colour: 0
    // the left pair, 1 the right, 2 the top, 3 the bottom. An unknown direction gives four zero
    // colours.
    GradientLayer layer(1);
    EXPECT_FALSE(layer.HasWorker());
    std::vector<GradientRecord> list = {Rect(10, 20, 1000, 30, 0, 1, 2), Rect(0, 0, 5, 5, 1, 1, 2),
                                      Rect(0, 0, 5, 5, 2, 1, 2),      Rect(0, 0, 5, 5, 3, 1, 2),
                                      Rect(0, 0, 5, 5, 5, 1, 2),      Rect(-50, 0, 50, 5, 0)};
    const std::vector<uint8_t> bytes = GradientBytes(list);
    ByteReader in(bytes.data(), bytes.size());
    ASSERT_TRUE(layer.Read(in, "t"));
    ASSERT_EQ(layer.Count(), 6u);  // whole, not cut
    RecordingDisplay d;
    layer.Draw(d, 0, 0);
    ASSERT_EQ(d.polygons.size(), 5u);  // the last one's right edge is at 0
    EXPECT_EQ(d.polygons[0].points, (std::vector<float>{10, 20, 1010, 20, 1010, 50, 10, 50}));
    EXPECT_EQ(d.polygons[0].colours, (std::vector<unsigned>{1, 2, 2, 1}));
    EXPECT_EQ(d.polygons[1].colours, (std::vector<unsigned>{2, 1, 1, 2}));
    EXPECT_EQ(d.polygons[2].colours, (std::vector<unsigned>{1, 1, 2, 2}));
    EXPECT_EQ(d.polygons[3].colours, (std::vector<unsigned>{2, 2, 1, 1}));
    EXPECT_EQ(d.polygons[4].colours, (std::vector<unsigned>{0, 0, 0, 0}));
    // A left edge exactly at the screen width still counts as on the screen.
    GradientLayer one(1);
    const std::vector<uint8_t> small = GradientBytes({Rect(0, 0, 5, 5, 0)});
    ByteReader sin(small.data(), small.size());
    ASSERT_TRUE(one.Read(sin, "t"));
    d.polygons.clear();
    // The offset moves the rectangle's left edge to 800; at 801 nothing is added, so the count
    // stays 1.
    one.Draw(d, 800, 0);
    EXPECT_EQ(d.polygons.size(), 1u);
    one.Draw(d, 801, 0);
    EXPECT_EQ(d.polygons.size(), 1u);
}

// Puts a manual clock in place of the real one, so the five-second limit is tested by moving time
// by hand while the worker runs in real time. A layer declared inside a test is destroyed before
// TearDown takes the clock away.
class GradientWorker : public ::testing::Test {
protected:
    void SetUp() override { platform::SetClock(&clock_); }
    void TearDown() override { platform::SetClock(nullptr); }
    // Polls for at least two seconds before giving up, and returns without a verdict, so the
    // caller must check the result itself.
    static void WaitIdle(GradientLayer& layer) {
        for (int i = 0; i < 2000 && !layer.Idle(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    platform::ManualClock clock_;
};

TEST_F(GradientWorker, RendersInTheBackgroundAndKeepsSurfacesFiveSeconds) {
    GradientLayer layer(0);
    ASSERT_TRUE(layer.HasWorker());
    const std::vector<uint8_t> bytes = GradientBytes({Rect(0, 0, 64, 32, 0, 0xFF000000, 0xFFF8F8F8)});
    ByteReader in(bytes.data(), bytes.size());
    ASSERT_TRUE(layer.Read(in, "t"));
    RecordingDisplay d;
    layer.Draw(d, 0, 0);  // queues the request
    EXPECT_TRUE(d.draws.empty());
    WaitIdle(layer);
    layer.Draw(d, 0, 0);  // the finished image becomes a surface
    ASSERT_EQ(d.draws.size(), 1u);
    const Image* s = d.surfaces[d.draws[0].surface].get();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->format, kImage8888);
    EXPECT_EQ(Pixel32(s, 0, 0) & 0xFFFFFF, 0u);
    // Column 63 of 64 has 248 * 63 / 64 = 244, above 0xE0 = 224.
    EXPECT_GT(Pixel32(s, 63, 31) & 0xFF, 0xE0u);
    // Out of view for 5000 ms keeps the surface; longer gives it back.
    clock_.AdvanceMs(1000);
    layer.Draw(d, -2000, 0);
    clock_.AdvanceMs(4000);
    // 1000 + 4000 makes exactly 5000 ms since the last draw in view; draws out of view do not
    // renew the time.
    layer.Draw(d, -2000, 0);
    EXPECT_TRUE(d.released.empty());
    layer.Draw(d, 0, 0);
    EXPECT_EQ(d.draws.size(), 2u);  // back in view without a new request
    // The draw in view above renewed the time, so the 5001 ms count from there.
    clock_.AdvanceMs(5001);
    layer.Draw(d, -2000, 0);
    EXPECT_EQ(d.released.size(), 1u);
}

// Each round clears the layer while the worker may still be rendering for it, so a late image must
// not end up in the entries of the next round. The yield in every third round varies how far the
// worker gets.
TEST_F(GradientWorker, ClearWhileRenderingDropsTheStaleImage) {
    RecordingDisplay d;
    GradientLayer layer(0);
    for (int round = 0; round < 200; ++round) {
        const std::vector<uint8_t> bytes =
            GradientBytes({Rect(0, 0, 512, 512, round % 4), Rect(100, 100, 300, 200, 2)});
        ByteReader in(bytes.data(), bytes.size());
        ASSERT_TRUE(layer.Read(in, "t"));
        layer.Draw(d, 0, 0);
        if (round % 3 == 0) std::this_thread::yield();
        layer.Clear(&d);
        EXPECT_EQ(layer.Count(), 0u);
    }
    WaitIdle(layer);
    EXPECT_TRUE(layer.Idle());
}

TEST(Gradient, DestructionJoinsTheWorkerQuickly) {
    auto layer = std::make_unique<GradientLayer>(0);
    const std::vector<uint8_t> bytes = GradientBytes({Rect(0, 0, 512, 512, 0), Rect(0, 0, 512, 512, 2)});
    ByteReader in(bytes.data(), bytes.size());
    ASSERT_TRUE(layer->Read(in, "t"));
    RecordingDisplay d;
    layer->Draw(d, 0, 0);
    layer->Clear(&d);
    layer.reset();  // returns once the worker has finished its current image
    // Reaching this point is the result; a worker that never ended would hang the test in reset.
    SUCCEED();
}

TEST(WalkPyramid, OpenSquareCollapsesToOneLeaf) {
    const std::vector<uint8_t> mask(16, 0);
    WalkPyramid p;
    EXPECT_EQ(p.ReservedNodes(), 0u);  // nothing reserved until a build
    // All 16 cells are equal, so they merge twice, from 4 x 4 to 2 x 2 to 1: a single leaf at
    // level 2, 4 * 10 = 40 wide with its centre at 20.
    p.Build(mask.data(), 4, 4, 10);
    EXPECT_GE(p.ReservedNodes(), p.Nodes().size());
    ASSERT_EQ(p.Nodes().size(), 1u);
    EXPECT_EQ(p.Nodes()[0].level, 2);
    EXPECT_EQ(p.Nodes()[0].leaf, 1);
    EXPECT_EQ(p.Nodes()[0].size, 40);
    EXPECT_EQ(p.Nodes()[0].x, 20);
    EXPECT_EQ(p.Nodes()[0].neighbourCount, 0);
    EXPECT_EQ(p.FindLeaf(39, 1), 0);
    EXPECT_EQ(p.FindLeaf(41, 1), -1);
}

TEST(WalkPyramid, BlockedLeafHasNoNeighbours) {
    // The mask runs row by row, so 0x80 is the top-right cell. The four values are not all equal,
    // so nothing merges: a root and four children, numbered 1 to 4 in mask order.
    const std::vector<uint8_t> mask = {0, 0x80, 0, 0x20};
    WalkPyramid p;
    p.Build(mask.data(), 2, 2, 10);
    ASSERT_EQ(p.Nodes().size(), 5u);
    const WalkNode& root = p.Nodes()[0];
    EXPECT_EQ(root.leaf, 0);
    EXPECT_EQ(root.children[0], 1);
    EXPECT_EQ(root.children[3], 4);
    const WalkNode& blocked = p.Nodes()[2];
    EXPECT_EQ(blocked.value, -128);
    EXPECT_EQ(blocked.firstNeighbour, -1);
    // A blocked leaf, whose 0x80 reads as -128 in a signed byte, is cut off both ways: it lists no
    // neighbours, and no other leaf may list it.
    for (int32_t n : p.NeighbourList()) EXPECT_NE(n, 2);
    EXPECT_EQ(p.Nodes()[1].neighbourCount, 1);  // right is blocked, down is cell (0, 1)
    EXPECT_EQ(p.Nodes()[4].value, 32);
    // A point on the shared edge of two leaves gives the first.
    EXPECT_EQ(p.FindLeaf(10, 5), 1);
}

TEST(WalkPyramid, SaveLoadRoundTripAndRefusals) {
    // The mask is not square, and cells 9, 20 and 47 are (1, 1), (4, 2) and (7, 5), the very last
    // one.
    std::vector<uint8_t> mask(8 * 6, 0);
    mask[9] = 0x80;
    mask[20] = 0x20;
    mask[47] = 0x80;
    WalkPyramid p;
    p.Build(mask.data(), 8, 6, 16);
    p.Compact();
    const std::vector<uint8_t> bytes = p.SaveBytes();
    WalkPyramid q;
    ASSERT_TRUE(q.LoadBytes(bytes.data(), bytes.size()));
    ASSERT_EQ(q.RuntimeNodes().size(), p.RuntimeNodes().size());
    for (size_t i = 0; i < p.RuntimeNodes().size(); ++i) {
        const WalkNodeCompact &a = p.RuntimeNodes()[i], &b = q.RuntimeNodes()[i];
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.size, b.size);
        EXPECT_EQ(a.value, b.value);
        EXPECT_EQ(a.neighbours, b.neighbours);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(a.children[k], b.children[k]);
    }
    EXPECT_EQ(q.FindLeaf(100, 50), p.FindLeaf(100, 50));
    // Every cut fails; counts and node indices outside the table fail.
    for (size_t cut = 0; cut < bytes.size(); ++cut) EXPECT_FALSE(q.LoadBytes(bytes.data(), cut)) << cut;
    std::vector<uint8_t> bad = bytes;
    bytes::StoreLe32(bad.data() + 8, 0x10000000);
    EXPECT_FALSE(q.LoadBytes(bad.data(), bad.size()));
    bad = bytes;
    bytes::StoreLe32(bad.data(), 0x7FFFFFFF);  // more top nodes than nodes
    EXPECT_FALSE(q.LoadBytes(bad.data(), bad.size()));
    bad = bytes;
    // The first node is an inner one: its first child index follows 15 bytes.
    ASSERT_EQ(bad[12 + 14], 0);
    // The nodes follow a 12-byte header, and byte 14 of a node is its leaf flag. The check above
    // makes sure that this store changes a child index and not some other field.
    bytes::StoreLe32(bad.data() + 12 + 15, 999);
    EXPECT_FALSE(q.LoadBytes(bad.data(), bad.size()));
    // A failed load leaves no nodes at all, not the table of the earlier good load.
    EXPECT_TRUE(q.RuntimeNodes().empty());
}

}  // namespace

namespace {

class GradientMapLoop : public MapTest {};

// Load, draw and clear against the worker, many times: the stale images of
// cleared maps are dropped, never stored into the next map's entries.
TEST_F(GradientMapLoop, LoadDrawClearAgainstTheWorker) {
    MapSource m;
    m.version = 0x20006;
    m.width = 1024;
    m.height = 1024;
    m.flags = kMapHasGradients;
    m.gradients = {Rect(0, 0, 1000, 700, 0), Rect(100, 100, 300, 200, 3), Rect(0, 0, 64, 64, 1)};
    Put("g.gsm", WriteMapFile(m));
    AvatarLoader loader(false);
    GameMapMgr map(&loader, 0);
    RecordingDisplay d;
    for (int round = 0; round < 100; ++round) {
        ASSERT_EQ(map.Load("g"), 1);
        ASSERT_EQ(map.Gradients().Count(), 6u);  // the first is cut into 2 x 2
        map.Draw(0, 0, 800, 600, kMapLayerGradients, d);
        // Every fourth round gives the worker some time to finish, so the second draw can meet
        // ready images; the other rounds may clear the map with work still under way.
        if (round % 4 == 0)
            for (int i = 0; i < 50 && !map.Gradients().Idle(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        map.Draw(0, 0, 800, 600, kMapLayerGradients, d);
        map.Clear();
        EXPECT_EQ(map.Gradients().Count(), 0u);
    }
    // Whatever surfaces the display still holds must have a picture, no wider than one piece of
    // 512.
    for (const auto& [handle, image] : d.surfaces) {
        ASSERT_NE(image, nullptr);
        EXPECT_LE(image->width, 512);
    }
}

}  // namespace
