// Message 2 through the client's dispatch on the demo world: the input is
// laid over the demo character's map-entry body from byte 1 on; byte 0 says
// where (first entry, map change, or the raw input as the whole body).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/actor_msg_world.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ActorFuzz();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace me = map_enter;
    if (size < 1 || size > 12000) return 0;
    ActorFuzzWorld& w = ActorFuzz();
    std::vector<uint8_t> body;
    const int mode = data[0] % 4;
    if (mode == 3) {
        body.assign(data + 1, data + size);
    } else {
        body = ActorFuzzMapEntry(mode == 1);
        // The input replaces the character record, or the whole map part.
        const size_t at = mode == 2 ? 0 : static_cast<size_t>(me::kName);
        const size_t n = std::min(size - 1, body.size() - at);
        std::memcpy(body.data() + at, data + 1, n);
        // Only the demo maps may load: a fuzzed name would just be refused.
        if (mode == 2) std::memcpy(&body[me::kMapFile], size > 1 && (data[1] & 1) ? "qw0002\0" : "qw0001\0", 7);
    }
    w.client->Dispatch(2, body.data(), static_cast<int>(body.size()));
    return 0;
}
