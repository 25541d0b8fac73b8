// Gathering messages from the server through the player actor: any bytes,
// any length; the progress stays within 0..100.
#include <cstddef>
#include <cstdint>

#include "fuzz/actor_fuzz.h"
#include "fuzz/fuzz_check.h"

namespace {
actorfuzz::World* g_world = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static actorfuzz::World world("gather_message");
    g_world = &world;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ActorMgr& mgr = *g_world->mgr;
    auto* p = static_cast<PlayerActor*>(mgr.CreateActor(1, kActorPlayer, 141, 0, 0));
    FUZZ_CHECK(p != nullptr);
    g_world->ctx.mainPlayer = p;
    mgr.CreateActor(2, kActorMonster, 2001, 0, 0);
    // Split the input into messages at every 0xFF byte.
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0xFF) {
            p->OnGatherMessage(size ? data + start : nullptr, i - start);
            FUZZ_CHECK(p->GetGatherProgress() >= 0 && p->GetGatherProgress() <= 100);
            start = i + 1;
        }
    }
    g_world->ctx.mainPlayer = nullptr;
    mgr.RemoveAll(true);
    return 0;
}
