// Message 110 over a walk grid and region map drawn from the input: no
// answer, or a 41-byte request that echoes the message and names a point.
#include <cstring>

#include "core/byte_reader.h"
#include "fuzz/map_inputs.h"
#include "gfx/path/path_finder.h"
#include "gfx/path/region_map.h"
#include "world/map/map_target_move.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mapfuzz::Draw d(data, size);
    const MapMask mask = mapfuzz::MaskFrom(d);
    PathFinder grid;
    if (!grid.Init(mask)) return 0;
    RegionMap regions;
    regions.ResetFromMask(mask);
    const int count = d.Small(5);
    for (int i = 0; i < count; ++i) {
        WalkRegion r;
        r.id = uint16_t(i + 1);
        r.seedColumn = d.Small(mask.columns);
        r.seedRow = d.Small(mask.rows);
        // Ids run from 1 to count and neighbours are drawn from the same range, so each link names
        // a region that exists, though perhaps the region itself or one already listed.
        for (int k = d.Small(3); k > 0; --k) r.neighbours.push_back(uint16_t(1 + d.Small(count)));
        regions.MutableRegions().push_back(r);
    }
    regions.AssignCells();
    const int32_t currentMap = d.Small(3);
    const uint32_t tick = uint32_t(d.Int());
    MapTargetMsg msg;
    if (!msg.Read(d.Rest(), d.RestSize())) return 0;
    MapTargetMover mover(tick);
    // The mover was built with this same tick, so no time has passed between its creation and the
    // message.
    auto reply = mover.Answer(msg, currentMap, grid, regions, tick);
    if (!reply) return 0;
    // An answer is allowed only when the flag is 0 and the message names the current map;
    // otherwise the run aborts.
    if (msg.flag != 0 || msg.mapNumber != currentMap) mapfuzz::Broken(__LINE__);
    ByteReader r(reply->data(), reply->size());
    int32_t id = 0, map = 0;
    // Starts at 1, so a read that fails and leaves it alone cannot pass for the expected 0.
    uint8_t zero = 1;
    r.I32(id);
    r.U8(zero);
    r.I32(map);
    if (id != msg.id || zero != 0 || map != msg.mapNumber || !r.Ok()) mapfuzz::Broken(__LINE__);
    return 0;
}
