// Item and NPC-service messages on the demo world: attributes, item
// changes, storage, shops, services, transports, consignment, stalls, pets,
// the family stash, timed locks and soul refining.
#include "fuzz/world_msgs_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int kIds[] = {19, 23, 24, 25, 30, 34, 36, 38, 43, 45, 54, 55, 90, 112, 1114};
    FuzzWorldMessage(kIds, data, size);
    return 0;
}
