// Arbitrary bytes as resbin/ov_avatarres.bin.
#include <cstddef>
#include <cstdint>

#include "fuzz/world_fuzz.h"
#include "world/actor/avatar_res_list.h"

// Loads the input as the resource list and looks up 0 and a second id from the input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    worldfuzz::MakeWork("avatar_res");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    worldfuzz::InWork in;
    worldfuzz::WriteBytes("resbin/ov_avatarres.bin", data, size);
    // The list outlives an input, so the old one is cleared first.
    ClearAvatarResList();
    LoadAvatarResList();
    int hits = IsAvatarResListed(0) + IsAvatarResListed(size >= 8 ? static_cast<int32_t>(bytes::LoadLe32(data + 4)) : 1);
    return hits > 2;
}
