// Arbitrary bytes as the data of a movement message of each kind: the read
// never takes more points than the bytes hold.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_check.h"
#include "world/player/move_msg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int32_t kind : {0, 1, kMoveStand}) {
        MoveMsgData m;
        const bool ok = ReadMoveMsg(kind, std::span<const uint8_t>(data, size), m);
        if (kind == kMoveStand) {
            FUZZ_CHECK(ok == (size >= 5));
            FUZZ_CHECK(m.waypoints.empty());
        } else {
            FUZZ_CHECK(ok == (size >= 1));
            FUZZ_CHECK(m.waypoints.size() * 8 + 1 <= size || m.waypoints.empty());
            FUZZ_CHECK(m.waypoints.size() <= 127);
        }
    }
    return 0;
}
