#include "platform/growable_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace platform {
namespace {

constexpr size_t kHugePage = size_t(2) << 20;
// Small buffers grow in steps of this and take no huge pages: a short
// recording should not cost a 2 MiB page to zero.
constexpr size_t kSmallStep = size_t(64) << 10;
// The head of new room faulted in when the buffer grows: one call costs less
// than a fault per page while the buffer fills. Bounded, so a buffer that
// doubles late holds at most this much it may never use.
constexpr size_t kPrefault = size_t(16) << 20;

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

// A fresh region of size bytes. From kHugePage up it starts on a huge-page
// boundary, so every 2 MiB of it can be one huge page.
uint8_t* MapRegion(size_t size) {
    if (size < kHugePage) {
        void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return m == MAP_FAILED ? nullptr : static_cast<uint8_t*>(m);
    }
    void* m = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(m);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start) munmap(m, aligned - start);
    const uintptr_t end = start + size + kHugePage;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    uint8_t* p = reinterpret_cast<uint8_t*>(aligned);
    madvise(p, size, MADV_HUGEPAGE);  // a hint: without it the region still works
    return p;
}

}  // namespace

GrowableMemory::~GrowableMemory() { Release(); }

void GrowableMemory::Release() {
    if (data_) munmap(data_, capacity_);
    data_ = nullptr;
    capacity_ = 0;
}

bool GrowableMemory::Reserve(size_t bytes) {
    if (bytes <= capacity_) return true;
    const size_t want = std::max(bytes, capacity_ * 2);
    const size_t size = RoundUp(want, want < kHugePage ? kSmallStep : kHugePage);
    if (size < bytes) return false;  // wrapped
    uint8_t* fresh = MapRegion(size);
    if (!fresh) return false;
    if (data_) {
        // The old pages move to the front of the new region: their page
        // tables are moved, their bytes are not copied.
        void* moved = mremap(data_, capacity_, capacity_, MREMAP_MAYMOVE | MREMAP_FIXED, fresh);
        if (moved == MAP_FAILED) {
            munmap(fresh, size);
            return false;
        }
    }
#ifdef MADV_POPULATE_WRITE
    // A hint: where the system cannot, the pages fault in as they are written.
    madvise(fresh + capacity_, std::min(size - capacity_, kPrefault), MADV_POPULATE_WRITE);
#endif
    data_ = fresh;
    capacity_ = size;
    return true;
}

}  // namespace platform
