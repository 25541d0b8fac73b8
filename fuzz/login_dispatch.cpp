// Any server message id with any body through the client's dispatch, in any
// state but the zone-change wait. Input: state byte, u16 id, then the body.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/net_login_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LoginFuzz();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 200000) return 0;
    LoginFuzzWorld& w = LoginFuzz();
    SetGameState(FuzzState(data[0]), data[0] & 1 ? kLogoutPending : 0, 0);
    const int id = data[1] | data[2] << 8;
    // An exact-size copy: reads past the body are caught.
    std::vector<uint8_t> body(data + 3, data + size);
    w.client->Dispatch(id, body.data(), static_cast<int>(body.size()));
    // The same bytes as a wire body, decoded first as the pump does.
    static std::vector<uint8_t> rec(kServerMessageCapacity);
    const int d = DecodeServerMessage(id, rec.data(), kServerMessageCapacity, body.data(), static_cast<int>(body.size()), 614);
    if (d > 0) {
        SetGameState(FuzzState(data[0] >> 4), 0, 0);
        w.client->Dispatch(id, rec.data(), d);
    }
    return 0;
}
