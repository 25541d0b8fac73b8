// Arbitrary bytes as server groups and bit numbers of the game variables:
// groups beyond the server's two never change, and saving sends 8 bytes of
// a server group only.
#include <cstddef>
#include <cstdint>

#include "core/byte_reader.h"
#include "fuzz/fuzz_check.h"
#include "world/player/game_vars.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GameVars v;
    ByteReader in(data, size);
    uint8_t op = 0;
    while (in.U8(op)) {
        int16_t n = 0;
        if (op & 1) {
            const size_t avail = in.Remaining();
            const uint8_t* at = nullptr;
            const int take = static_cast<int>(avail < 8 ? avail : 8);
            if (!in.View(static_cast<size_t>(take), at)) break;
            v.SetGroup(op >> 1 & 7, at, take);
        } else if (in.I16(n)) {
            v.SetBit(n, op & 2);
            FUZZ_CHECK(n < 1 || n > GameVars::kBits || v.GetBit(n) == bool(op & 2));
        }
        v.Tick(op * 9u, [](int group, const uint8_t*) { FUZZ_CHECK(group == 0 || group == 1); });
    }
    return 0;
}
