// The property lock's server messages: 52 (lock state, card challenges and
// results) and 53 (verification results with the soft keyboard's key
// images, decoded by their own signatures). Input: a selector byte (bit 0:
// message 53, bits 1..3: the lock level and card step), then the body, given
// to the handler both as it came and after the codec's decode. With bit 7
// set, a parked request (its kind from the next byte) meets a card challenge
// (52/8, the server's pending type from the body) and the card's success
// (52/7): the parked request keeps its own type.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/net_login_common.h"
#include "net/secu_lock.h"

namespace {
int NoUi(int, const UiEventArgs& args) { return static_cast<int>(args.ToScriptText().size() & 1); }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LoginFuzz();
    SetSecuLockUiEvents(NoUi);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 40000) return 0;
    LoginFuzzWorld& w = LoginFuzz();
    const int id = (data[0] & 1) ? 53 : 52;
    ClearSecuLockState();
    SecuLoginBlock b;
    b.hasLock = data[0] & 2;
    b.level = static_cast<uint8_t>((data[0] >> 2) & 3);
    SecuLockOnLogin(b);
    SecuLock().cardStep = (data[0] >> 4) & 3;
    SetGameState((data[0] & 0x40) ? kStateInGame : kStateActorSelect);
    if (data[0] & 0x80) {
        static const int kKinds[] = {kSecuParkedDelete, kSecuParkedEnter, 0, 2, 12, 16, 31};
        const int parked = kKinds[data[1] % (sizeof kKinds / sizeof kKinds[0])];
        std::fill(GetRequestBuffer(), GetRequestBuffer() + kSecuParkedRecordSize, uint8_t{0x50});
        SecuLockPark(parked, 500, 0, -1);
        FUZZ_CHECK(SecuLock().pendingType == parked);
        std::vector<uint8_t> challenge(data + 1, data + size);
        challenge[0] = 8;
        w.client->Dispatch(52, challenge.data(), static_cast<int>(challenge.size()));
        FUZZ_CHECK(SecuLock().pendingType == parked);
        const uint8_t success[2] = {7, 0};
        w.client->Dispatch(52, success, sizeof success);
        return 0;
    }
    // An exact-size copy: reads past the body are caught.
    std::vector<uint8_t> body(data + 1, data + size);
    w.client->Dispatch(id, body.data(), static_cast<int>(body.size()));
    static std::vector<uint8_t> rec(kServerMessageCapacity);
    const int d = DecodeServerMessage(id, rec.data(), kServerMessageCapacity, body.data(), static_cast<int>(body.size()), 614);
    if (d > 0) w.client->Dispatch(id, rec.data(), d);
    return 0;
}
