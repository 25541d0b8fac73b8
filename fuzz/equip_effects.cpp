// Equipment effect entries from the server: a count byte pair, then packed
// 15-byte entries; the count is clamped to the bytes present.
#include <cstddef>
#include <cstdint>

#include "fuzz/actor_fuzz.h"
#include "fuzz/fuzz_check.h"

namespace {
actorfuzz::World* g_world = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static actorfuzz::World world("equip_effects");
    g_world = &world;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    auto* p = static_cast<PlayerActor*>(g_world->mgr->CreateActor(1, kActorPlayer, 141, 0, 0));
    FUZZ_CHECK(p != nullptr);
    const int count = static_cast<int16_t>(bytes::LoadLe16(data));
    p->SetEquipEffects(count, data + 2, size - 2);
    FUZZ_CHECK(p->EquipEffects().size() <= (size - 2) / 15);
    p->SetEquipEffects(count, data + 2, size - 2);
    g_world->mgr->RemoveAll(true);
    return 0;
}
