// Message 17 through the client's dispatch on the demo world: byte 0 picks
// the actor the change names, bytes 1-2 the change code (1000 + value % 60,
// or a code below 1000), the rest is the change data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/actor_msg_world.h"
#include "world/world_features.h"

namespace {
// Pet-growth records for every mount id, so that shared mounts reach both
// kinds: ids divisible by 3 carry several riders (seat id % 5), the others two.
class FuzzMounts : public WorldFeatures {
public:
    bool FindPetGrow(int monsterId, PetGrowLooks& out) override {
        out = PetGrowLooks{};
        out.kind = monsterId % 3 == 0 ? 5 : 1;
        out.seat = monsterId % 5;
        return true;
    }
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static FuzzMounts mounts;
    SetWorldFeatures(&mounts);
    ActorFuzz();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace as = actor_state;
    if (size < 3 || size > 12000) return 0;
    ActorFuzzWorld& w = ActorFuzz();
    std::vector<uint8_t> body(static_cast<size_t>(as::kData), 0);
    bytes::StoreLe32(body.data(), static_cast<uint32_t>(ActorFuzzId(data[0])));
    const int pick = data[1] | data[2] << 8;
    const int code = pick & 0x8000 ? pick % 8 : 1000 + pick % 60;
    bytes::StoreLe16(&body[as::kCode], static_cast<uint16_t>(code));
    body.insert(body.end(), data + 3, data + size);
    w.client->Dispatch(17, body.data(), static_cast<int>(body.size()));
    if (data[0] % 5 == 0) ActorFuzzPopulate(*w.client);
    ActorFuzzFrame(w);
    return 0;
}
