// Map-sign bodies in any order and mode: indexes stay -1, 0 or 1, events name
// panels 1..4, and no record is read beyond the body.
#include "fuzz/fuzz_check.h"
#include "world/map/map_signs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MapSigns signs;
    int events = 0;
    signs.SetEventSink([&](int n, int shown) {
        FUZZ_CHECK(n >= 1 && n <= 4 && (shown == 0 || shown == 1));
        ++events;
    });
    // A message is a mode byte, a length byte and a body; a lone last byte is ignored. One signs
    // object takes them all, so each body meets the state left by those before it.
    size_t at = 0;
    while (at + 2 <= size) {
        const int mode = data[at] % 4;
        const size_t length = data[at + 1] % 160;
        at += 2;
        // A body is cut to the bytes left: length byte 200 asks for 40, but with 10 left take is
        // 10.
        const size_t take = length < size - at ? length : size - at;
        if (mode == 3)
            signs.SetMapSignsFromBody(data + at, take);
        else
            signs.OnMapSignChangeFromBody(data + at, take, mode);
        FUZZ_CHECK(signs.count() >= 0 && size_t(signs.count()) <= take / MapSigns::kRecordSize);
        for (int s = 0; s < MapSigns::kSlots; ++s) {
            const int i = signs.GetMapSignIndex(s);
            FUZZ_CHECK(i >= -1 && i <= 1);
            FUZZ_CHECK(signs.GetMapSign(s) != nullptr);
        }
        at += take;
    }
    FUZZ_CHECK(events >= 0);
    return 0;
}
