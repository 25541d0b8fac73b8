// Region grid files over a mask: refused or loaded with every id in range;
// routes, lengths and cell assignment stay inside the tables.
#include "fuzz/map_inputs.h"
#include "gfx/path/region_map.h"
#include "tests/gfx/fake_display.h"
#include "tools/maps/map_writer.h"

namespace {

// Small(n) yields 0 to n-1, so both points run from -20 to 279 and routes also start or end left
// of and above the map.
void Exercise(RegionMap& m, mapfuzz::Draw& d) {
    PathPoint next, own, out;
    for (int i = 0; i < 6; ++i) {
        const PathPoint a{d.Small(300) - 20, d.Small(300) - 20}, b{d.Small(300) - 20, d.Small(300) - 20};
        m.FindRoute(a, b, next, own);
        m.RouteLength(a, b);
        m.ContinueRoute(a, b, out);
    }
    gfxtest::FakeDisplay display;
    m.DrawDebug(display, 0, 0, 64, 48);
    // Runs after the queries, so the routes above work on the map as it was read.
    m.AssignCells();
}

void Check(const uint8_t* data, size_t size, const MapMask& mask, mapfuzz::Draw& d) {
    RegionMap m;
    if (!m.ReadRegions(data, size, &mask, "fuzz.glg")) return;
    if (m.Regions().size() > size_t(RegionMap::kMaxRegions)) mapfuzz::Broken(__LINE__);
    // Region ids are 1-based: with 3 regions a neighbour may be 1, 2 or 3, and 0 or 4 is a broken
    // table.
    for (const WalkRegion& r : m.Regions())
        for (uint16_t n : r.neighbours)
            if (n == 0 || n > m.Regions().size()) mapfuzz::Broken(__LINE__);
    Exercise(m, d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mapfuzz::Draw d(data, size);
    const MapMask mask = mapfuzz::MaskFrom(d);
    Check(d.Rest(), d.RestSize(), mask, d);
    // A plausible file: seeds and links from the input, cells assigned.
    RegionMap plan;
    plan.ResetFromMask(mask);
    const int count = 1 + d.Small(6);
    for (int i = 0; i < count; ++i) {
        WalkRegion r;
        r.id = uint16_t(i + 1);
        // Gives -1 to columns, so a seed can lie one cell outside the mask on either side; the row
        // does the same.
        r.seedColumn = d.Small(mask.columns + 2) - 1;
        r.seedRow = d.Small(mask.rows + 2) - 1;
        // Up to three links, each to an id that exists; a region may link to itself or to the same
        // neighbour twice.
        for (int k = d.Small(4); k > 0; --k) r.neighbours.push_back(uint16_t(1 + d.Small(count)));
        plan.MutableRegions().push_back(r);
    }
    plan.AssignCells();
    std::vector<uint8_t> file = WriteRegionGrid(plan);
    // Clearing the sign bit keeps the index non-negative, and XOR with 0xFF changes the chosen
    // byte whatever its value.
    if (d.Small(3) == 0 && !file.empty()) file[size_t(d.Int() & 0x7FFFFFFF) % file.size()] ^= 0xFF;
    Check(file.data(), file.size(), mask, d);
    return 0;
}
