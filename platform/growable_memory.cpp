#include "platform/growable_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <system_error>

#include "platform/diagnostics.h"
#include "platform/thread.h"

namespace platform {
namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kPage = 4096;
// The worker hands out the head (small pages) in pieces of this, so it stays
// just ahead of a writer that starts at once.
constexpr size_t kHeadPiece = size_t(256) << 10;
constexpr size_t kStop = std::numeric_limits<size_t>::max();

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

// A fresh range of size bytes (a multiple of kHugePage) on a huge-page
// boundary. Nothing is handed out yet, and nothing is charged until it is
// written. Past its first 2 MiB it asks for huge pages: one fault per 2 MiB.
// The head keeps small pages, so a short recording costs little and a
// writer starting right behind the worker never waits on a whole huge page.
uint8_t* MapRange(size_t size) {
    void* m = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1,
                   0);
    if (m == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(m);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start) munmap(m, aligned - start);
    const uintptr_t end = start + size + kHugePage;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    uint8_t* p = reinterpret_cast<uint8_t*>(aligned);
    if (size > kHugePage) madvise(p + kHugePage, size - kHugePage, MADV_HUGEPAGE);  // a hint
    return p;
}

}  // namespace

GrowableMemory::GrowableMemory(size_t reservation) : reservation_(RoundUp(std::max<size_t>(reservation, 1), kHugePage)) {}

GrowableMemory::~GrowableMemory() { Release(); }

void GrowableMemory::Release() {
    StopWorker();
    if (data_) munmap(data_, capacity_);
    data_ = nullptr;
    capacity_ = 0;
    nextStep_ = 0;
    asked_ = 0;
    wanted_.store(0, std::memory_order_relaxed);
    prefaulted_.store(0, std::memory_order_relaxed);
    settled_.store(0, std::memory_order_relaxed);
}

bool GrowableMemory::Reserve(size_t bytes) {
    if (bytes <= capacity_) return true;
    if (bytes > limit_) return false;
    const size_t most = limit_ == SIZE_MAX ? SIZE_MAX : RoundUp(limit_, kPage);
    if (!data_) {
        const size_t need = std::min(RoundUp(bytes, kHugePage), most);
        if (need < bytes) return false;  // wrapped
        size_t size = std::min(std::max(need, reservation_), most);
        uint8_t* fresh = MapRange(size);
        if (!fresh && size > need) fresh = MapRange(size = need);
        if (!fresh) return false;
        data_ = fresh;
        capacity_ = size;
        return true;
    }
    // Past the reservation (a very large load): a larger range, the old
    // pages moved to its front. Their page tables move; their bytes are
    // not copied. The worker must not touch the old range meanwhile.
    const size_t size = std::min(RoundUp(std::max(bytes, capacity_ * 2), kHugePage), most);
    if (size < bytes) return false;
    StopWorker();
    uint8_t* fresh = MapRange(size);
    if (!fresh) return false;
    void* moved = mremap(data_, capacity_, capacity_, MREMAP_MAYMOVE | MREMAP_FIXED, fresh);
    if (moved == MAP_FAILED) {
        munmap(fresh, size);
        return false;
    }
    data_ = fresh;
    capacity_ = size;
    return true;
}

void GrowableMemory::AskAhead(size_t used) {
    nextStep_ = RoundUp(used + 1, kStep);
    const size_t target = std::min(capacity_, RoundUp(used + kWindow, kStep));
    if (target <= asked_) return;
    if (!worker_.joinable()) {
        StartWorker();
        if (!worker_.joinable()) return;  // no thread: the writer takes its own faults
    }
    asked_ = target;
    wanted_.store(target, std::memory_order_release);
    wanted_.notify_one();
}

void GrowableMemory::PrefaultNow(size_t bytes) {
    if (worker_.joinable()) return;
    const size_t from = prefaulted_.load(std::memory_order_relaxed);
    const size_t to = std::min(capacity_, RoundUp(bytes, kPage));
    if (to <= from || !Populate(from, to)) return;
    prefaulted_.store(to, std::memory_order_release);
    asked_ = std::max(asked_, to);
    wanted_.store(to, std::memory_order_relaxed);
    settled_.store(to, std::memory_order_release);
}

void GrowableMemory::StartWorker() {
    try {
        worker_ = StartThread([this] { Work(); });
    } catch (const std::system_error& e) {
        ReportError("memory: no pre-fault thread (%s); pages are handed out as they are written", e.what());
    }
}

void GrowableMemory::StopWorker() {
    if (!worker_.joinable()) return;
    wanted_.store(kStop, std::memory_order_release);
    wanted_.notify_one();
    worker_.join();
    // What it did not reach is asked again from the writer's next step.
    const size_t done = prefaulted_.load(std::memory_order_acquire);
    asked_ = done;
    nextStep_ = std::min(nextStep_, done);
    wanted_.store(done, std::memory_order_relaxed);
    settled_.store(done, std::memory_order_release);
    settled_.notify_all();
}

void GrowableMemory::Work() {
    size_t done = prefaulted_.load(std::memory_order_acquire);
    size_t refused = 0;  // a request the system could not serve, not retried
    for (;;) {
        const size_t want = wanted_.load(std::memory_order_acquire);
        if (want == kStop) return;
        if (done >= want || want == refused) {
            settled_.store(want, std::memory_order_release);
            settled_.notify_all();
            wanted_.wait(want, std::memory_order_acquire);
            continue;
        }
        // Small pieces, so a stop waits for one piece at most.
        const size_t end = std::min(want, done < kHugePage ? done + kHeadPiece : RoundUp(done + 1, kHugePage));
        if (!Populate(done, end)) {
            refused = want;
            continue;
        }
        done = end;
        prefaulted_.store(done, std::memory_order_release);
    }
}

bool GrowableMemory::Populate(size_t from, size_t to) {
#ifdef MADV_POPULATE_WRITE
    if (!touch_.load(std::memory_order_relaxed)) {
        if (madvise(data_ + from, to - from, MADV_POPULATE_WRITE) == 0) return true;
        if (errno != EINVAL) {
            ReportError("memory: pre-faulting %zu bytes failed (errno %d); the writer takes its own faults", to - from,
                     errno);
            return false;
        }
        touch_.store(true, std::memory_order_relaxed);  // the kernel lacks the call
    }
#endif
    // An atomic or of zero: the page is written (so handed out) while a
    // byte the writer stores meanwhile is never lost.
    for (size_t at = from; at < to; at += kPage) __atomic_fetch_or(data_ + at, uint8_t(0), __ATOMIC_RELAXED);
    return true;
}

bool GrowableMemory::WaitPrefaulted(size_t bytes) const {
    for (;;) {
        if (prefaulted_.load(std::memory_order_acquire) >= bytes) return true;
        const size_t settled = settled_.load(std::memory_order_acquire);
        if (settled == wanted_.load(std::memory_order_acquire))
            return prefaulted_.load(std::memory_order_acquire) >= bytes;
        settled_.wait(settled, std::memory_order_acquire);
    }
}

}  // namespace platform
