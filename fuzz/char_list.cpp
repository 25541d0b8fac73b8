// Character lists (server message 8): raw records and decoded wire bodies.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/net_login_common.h"
#include "net/login_records.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LoginFuzz();
    return 0;
}

// The same bytes are dispatched twice: first as a finished record, then as a wire body that
// DecodeServerMessage turns into one. The character count is checked after each pass.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 100000) return 0;
    LoginFuzzWorld& w = LoginFuzz();
    std::vector<uint8_t> body(data, data + size);
    // Set again for each input, so the result does not depend on the state an earlier one left.
    SetGameState(kStateLoginWait);
    w.client->Dispatch(8, body.data(), static_cast<int>(body.size()));
    for (int i = 0; i < GetCharCount(); ++i) {
        const CharListEntry* e = GetCharListEntry(i);
        // A strlen that reaches the field size means the terminator is missing from the field.
        if (!e || std::strlen(e->name) >= sizeof e->name || std::strlen(e->second) >= sizeof e->second) std::abort();
    }
    if (GetCharCount() > kMaxCharacters) std::abort();
    static std::vector<uint8_t> rec(kServerMessageCapacity);
    const int d = DecodeServerMessage(8, rec.data(), kServerMessageCapacity, body.data(), static_cast<int>(body.size()), 614);
    if (d > 0) w.client->Dispatch(8, rec.data(), d);
    if (GetCharCount() > kMaxCharacters) std::abort();
    return 0;
}
