// Region polygon files: any bytes give a list of regions or none, and the
// point test never reads outside a record.
#include "core/byte_reader.h"
#include "fuzz/map_inputs.h"
#include "tools/maps/map_writer.h"

namespace {

void Check(const uint8_t* data, size_t size) {
    std::vector<MapRegion> regions;
    ByteReader in(data, size);
    ReadRegionFile(in, regions, "fuzz.prc");
    if (regions.size() >= 1024) mapfuzz::Broken(__LINE__);
    volatile int sink = 0;
    for (int y = -50; y < 200; y += 37)
        for (int x = -50; x < 200; x += 41) sink = sink + FindRegionAt(regions, x, y);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(data, size);
    mapfuzz::Draw d(data, size);
    std::vector<MapRegion> regions(size_t(d.Small(4)));
    for (MapRegion& r : regions) {
        r.id = d.Small(8);
        r.vertexCount = d.Small(18);
        for (int i = 0; i < 16; ++i) {
            r.vx[i] = d.Small(256) - 30;
            r.vy[i] = d.Small(256) - 30;
            r.vh[i] = d.Small(16);
        }
    }
    std::vector<uint8_t> file = WriteRegionFile(regions);
    Check(file.data(), file.size());
    return 0;
}
