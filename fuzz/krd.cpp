// Route line files: any bytes give lines or none; steps along them stay
// inside each line.
#include "fuzz/map_inputs.h"
#include "gfx/path/region_map.h"
#include "tools/maps/map_writer.h"

namespace {

// Runs on raw bytes and on writer-built files alike. The read's result is ignored, so the steps
// run on whatever lines the map then holds, even none.
void Check(const uint8_t* data, size_t size, RegionMap& m, mapfuzz::Draw& d) {
    m.ReadRouteLines(data, size, "fuzz.krd");
    PathPoint out;
    // The line index runs from -1 to the line count, one outside each end: with 3 lines, Small(5)
    // - 1 gives -1 to 3.
    for (int i = 0; i < 8; ++i)
        m.RouteLineStep({d.Small(200), d.Small(200)}, {d.Small(200), d.Small(200)}, out,
                        d.Small(int(m.Lines().size()) + 2) - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mapfuzz::Draw d(data, size);
    const MapMask mask = mapfuzz::MaskFrom(d);
    RegionMap m;
    RegionMap plan;
    plan.ResetFromMask(mask);
    plan.MutableRegions() = {{1, 0, 0, {2}}, {2, mask.columns - 1, mask.rows - 1, {1}}};
    plan.AssignCells();
    const std::vector<uint8_t> glg = WriteRegionGrid(plan);
    // The reader must accept the grid that WriteRegionGrid made from the same mask; a refusal
    // aborts the run.
    if (!m.ReadRegions(glg.data(), glg.size(), &mask, "plan.glg")) mapfuzz::Broken(__LINE__);
    Check(d.Rest(), d.RestSize(), m, d);
    std::vector<RouteLine> lines(size_t(d.Small(3)));
    for (RouteLine& l : lines)
        for (int k = d.Small(6); k > 0; --k) l.push_back({d.Small(250), d.Small(250)});
    const std::vector<uint8_t> file = WriteRouteLines(lines, d.Small(8) ? 1 : 2);
    Check(file.data(), file.size(), m, d);
    return 0;
}
