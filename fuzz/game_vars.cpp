// Game-variable operations from the input: flags outside 1..512 change
// nothing, and only the server's two groups are ever uploaded.
#include "core/byte_reader.h"
#include "fuzz/fuzz_check.h"
#include "world/map/game_vars.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GameVarStore vars;
    ByteReader r(data, size);
    uint8_t op = 0;
    while (r.U8(op)) {
        int16_t n = 0;
        uint16_t ms = 0;
        switch (op % 3) {
        case 0:
            if (!r.I16(n)) return 0;
            {
                // Groups 0 and 7 are the ends of the store, where a flag just below 1 or just
                // above 512 would most likely land.
                const uint64_t before[2] = {vars.Group(0), vars.Group(7)};
                vars.SetBit(n, op & 0x80);
                if (n < 1 || n > GameVarStore::kFlags) FUZZ_CHECK(vars.Group(0) == before[0] && vars.Group(7) == before[1]);
                else FUZZ_CHECK(vars.GetBit(n) == bool(op & 0x80));
            }
            break;
        case 1: {
            // Gives -1 to 8, one step beyond groups 0 to 7 at each end.
            const int group = (op >> 2) % 10 - 1;
            const size_t length = r.Remaining() < 9 ? r.Remaining() : 9;
            // Offers up to nine bytes; bit 6 of op holds one back, turning 9 into 8. The length >
            // 0 factor stops an empty rest from wrapping below zero. Skip still consumes the full
            // length.
            vars.SetGroup(group, r.Rest().data(), length - (op & 0x40 ? 1 : 0) * (length > 0));
            r.Skip(length);
            break;
        }
        default:
            if (!r.U16(ms)) return 0;
            vars.Tick(ms, [](int group, const uint8_t*) { FUZZ_CHECK(group == 0 || group == 1); });
            break;
        }
    }
    return 0;
}
