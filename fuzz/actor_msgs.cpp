// The actor messages (4, 5, 6, 7, 15, 16, 22, 26, 39, 40, 41, 113, 114, 115)
// through the client's dispatch on the demo world: byte 0 picks the message,
// byte 1 the actor the body names, the rest is the body.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/actor_msg_world.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ActorFuzz();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 20000) return 0;
    ActorFuzzWorld& w = ActorFuzz();
    static const int kIds[] = {4, 5, 6, 7, 15, 16, 22, 26, 39, 40, 41, 113, 114, 115};
    const int id = kIds[data[0] % (sizeof kIds / sizeof kIds[0])];
    std::vector<uint8_t> body(data + 2, data + size);
    // Bodies that start with an actor id name one of the world's actors.
    if (body.size() >= 4 && id != 5 && id != 15 && id != 16 && id != 39 && id != 41 && id != 115 && id != 26)
        bytes::StoreLe32(body.data(), static_cast<uint32_t>(ActorFuzzId(data[1])));
    w.client->Dispatch(id, body.data(), static_cast<int>(body.size()));
    // Keep the cast of actors: a removed or missing one comes back.
    if (data[1] % 7 == 0) ActorFuzzPopulate(*w.client);
    ActorFuzzFrame(w);
    return 0;
}
