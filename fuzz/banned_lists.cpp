// Banned item and skill lists from server bodies: never more ids than the
// body holds or the count allows.
#include <vector>

#include "fuzz/fuzz_check.h"
#include "world/map/map_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<int32_t> ids{1, 2, 3};
    ReadIdListBody(data, size, ids);
    if (size == 0) {
        FUZZ_CHECK(ids.empty());
        return 0;
    }
    const int count = static_cast<int8_t>(data[0]);
    FUZZ_CHECK(ids.size() <= (size - 1) / 4);
    FUZZ_CHECK(count > 0 ? ids.size() <= size_t(count) : ids.empty());
    return 0;
}
