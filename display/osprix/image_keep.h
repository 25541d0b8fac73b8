#pragma once
// The reference count a deferred surface holds on the image it keeps until
// its first draw (the image's reserved field, touched atomically: the
// program's loader threads may hold the same image).
#include <atomic>
#include <cstdint>

#include "display/include/image.h"

namespace osprix {

inline void KeepImage(Image* image) { std::atomic_ref<int32_t>(image->reserved).fetch_add(1); }

inline void LetGoImage(Image* image) {
    std::atomic_ref<int32_t> count(image->reserved);
    int32_t v = count.load();
    while (v > 0 && !count.compare_exchange_weak(v, v - 1)) {
    }
}

}  // namespace osprix
