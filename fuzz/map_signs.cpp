// Arbitrary bytes as map-sign records with a count and a mode from the first
// bytes: indexes stay -1, 0 or 1 and the slots are the only records kept.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "world/player/map_signs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    MapSigns signs;
    const int count = static_cast<int8_t>(data[0]);
    signs.Set(data + 3, size - 3, count);
    signs.Change(data + 3, size - 3, static_cast<int8_t>(data[1]), data[2] & 3, [](int n, int shown) {
        FUZZ_CHECK(n >= 1 && n <= 4);
        FUZZ_CHECK(shown == 0 || shown == 1);
    });
    for (int s = -1; s < 3; ++s) {
        const int i = signs.GetIndex(s);
        FUZZ_CHECK(i >= -1 && i <= 1);
        FUZZ_CHECK((signs.Get(s) != nullptr) == (s == 0 || s == 1));
    }
    return 0;
}
