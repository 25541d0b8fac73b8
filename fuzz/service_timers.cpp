// The server's service-timer table, then time passing.
#include <cstddef>
#include <cstdint>

#include "world/skill/rpg_state.h"

// Fills a timer table from the raw input, ages it by up to 255000 and then by the largest int, and
// queries one index beyond each end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CServiceTimers timers;
    timers.SetFromMessage(data, size);
    timers.Tick(size ? data[0] * 1000 : 0);
    timers.Tick(2147483647);
    int running = 0;
    for (int i = -1; i <= CServiceTimers::kCount; ++i) running += timers.IsRunning(i);
    return running < 0;
}
