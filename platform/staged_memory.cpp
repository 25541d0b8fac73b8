#include "platform/staged_memory.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "platform/diagnostics.h"
#include "platform/thread.h"

namespace platform {

namespace {
// After its last chunk the mover naps this long, this many times, before it
// sleeps until woken: a ring of 512 KiB takes several milliseconds to fill
// even at a loopback's rate, so it seldom runs full during a nap.
constexpr long kNapNs = 1000000;
constexpr int kNapsBeforeSleep = 20;

// The counter's own futex: a nap is a wait with a time-out that a full ring
// or a flush cuts short (std::atomic's wait has no time-out, and its notify
// skips the call when no std::atomic waiter is known).
void WaitWhile(std::atomic<uint32_t>& word, uint32_t value, long timeoutNs) {
    timespec t{0, timeoutNs};
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, value, timeoutNs ? &t : nullptr,
            nullptr, 0);
}
void Wake(std::atomic<uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);
}  // namespace

StagedMemory::StagedMemory(size_t reservation) : store_(reservation) {}

StagedMemory::~StagedMemory() { StopMover(); }

void StagedMemory::SetStaging(size_t chunkBytes, size_t chunks) {
    chunkBytes_ = chunks ? std::max<size_t>(chunkBytes, 1) : 0;
    chunks_ = chunkBytes_ ? chunks : 0;
}

bool StagedMemory::Start(size_t firstPages) {
    Flush();
    if (ringChunkBytes_ != chunkBytes_ || ringChunks_ != chunks_) {
        StopMover();
        ringChunkBytes_ = chunkBytes_;
        ringChunks_ = chunks_;
        ring_.reset();
        waiting_.reset();
        sealed_ = 0;
        fillAt_ = chunkStart_ = nullptr;
        room_ = 0;
        if (ringChunks_) {
            // Zeroed here, so its pages are in place before the first append.
            ring_ = std::make_unique<uint8_t[]>(ringChunkBytes_ * ringChunks_);
            waiting_ = std::make_unique<std::atomic<uint32_t>[]>(ringChunks_);
            for (size_t i = 0; i < ringChunks_; ++i) waiting_[i].store(0, std::memory_order_relaxed);
        }
    }
    if (ringChunks_ && !mover_.joinable()) StartMover();
    if (!store_.Reserve(std::max<size_t>(size_, 1))) return false;
    capacity_ = store_.capacity();
    store_.PrefaultNow(firstPages);
    store_.Advance(size_);
    return true;
}

uint8_t* StagedMemory::AppendSlow(size_t n) {
    if (size_ + n > capacity_ || size_ + n < size_) {
        // Growing may move the storage: the mover must be done with it.
        Flush();
        if (size_ + n < size_ || !store_.Reserve(size_ + n)) return nullptr;
        capacity_ = store_.capacity();
    }
    if (!mover_.joinable() || n > ringChunkBytes_) {
        // No ring, or a record larger than a chunk: straight into the
        // storage, after every byte staged before it.
        Flush();
        uint8_t* at = store_.data() + size_;
        size_ += n;
        movedTo_ = size_;
        store_.Advance(movedTo_);
        return at;
    }
    Seal();
    TakeChunk();
    return Append(n);
}

void StagedMemory::Seal() {
    const size_t n = size_t(fillAt_ - chunkStart_);
    if (n == 0) return;
    waiting_[sealed_ % ringChunks_].store(uint32_t(n), std::memory_order_relaxed);
    ++sealed_;
    // Waking a sleeping thread is a system call that cost the writer about
    // 1 % of a busy receive loop. While chunks keep coming the mover naps
    // and looks for them itself; only once it sleeps on the counter does
    // the writer wake it. Both sides store then load in one total order, so
    // one of them sees the other: no chunk waits for a wake that never comes.
    published_.store(sealed_, std::memory_order_seq_cst);
    if (moverAsleep_.load(std::memory_order_seq_cst)) Wake(published_);
    fillAt_ = chunkStart_ = nullptr;
    room_ = 0;
}

void StagedMemory::TakeChunk() {
    const size_t i = sealed_ % ringChunks_;
    std::atomic<uint32_t>& waiting = waiting_[i];
    uint32_t left = waiting.load(std::memory_order_acquire);
    if (left != 0) {
        // The ring is full: wait for the mover (a record is never dropped).
        Wake(published_);
        do {
            waiting.wait(left, std::memory_order_acquire);
            left = waiting.load(std::memory_order_acquire);
        } while (left != 0);
    }
    chunkStart_ = fillAt_ = ring_.get() + i * ringChunkBytes_;
    room_ = ringChunkBytes_;
    staged_ = true;
}

void StagedMemory::FlushSlow() {
    staged_ = false;
    if (!mover_.joinable()) return;
    Seal();
    fillAt_ = chunkStart_ = nullptr;
    room_ = 0;
    if (sealed_ == 0) return;
    // The mover copies in order: the last chunk sealed is freed last.
    std::atomic<uint32_t>& last = waiting_[(sealed_ - 1) % ringChunks_];
    uint32_t left = last.load(std::memory_order_acquire);
    if (left == 0) return;
    Wake(published_);
    do {
        last.wait(left, std::memory_order_acquire);
        left = last.load(std::memory_order_acquire);
    } while (left != 0);
}

bool StagedMemory::Resize(size_t n) {
    Flush();
    size_ = movedTo_ = 0;
    if (!store_.Reserve(n)) return false;
    capacity_ = store_.capacity();
    size_ = movedTo_ = n;
    return true;
}

void StagedMemory::Release() {
    StopMover();
    store_.Release();
    size_ = capacity_ = movedTo_ = 0;
    fillAt_ = chunkStart_ = nullptr;
    room_ = 0;
    ring_.reset();
    waiting_.reset();
    ringChunkBytes_ = ringChunks_ = 0;
    sealed_ = 0;
}

void StagedMemory::StartMover() {
    published_.store(sealed_, std::memory_order_relaxed);
    stop_.store(false, std::memory_order_relaxed);
    try {
        mover_ = StartThread([this, from = sealed_] { Move(from); });
    } catch (const std::system_error& e) {
        ReportError("memory: no mover thread (%s); records are stored by their writer", e.what());
    }
}

void StagedMemory::StopMover() {
    if (!mover_.joinable()) return;
    Flush();
    stop_.store(true, std::memory_order_release);
    published_.fetch_add(1, std::memory_order_release);
    Wake(published_);
    mover_.join();
    published_.store(sealed_, std::memory_order_relaxed);
}

void StagedMemory::Move(uint32_t done) {
    // done: the chunks sealed before it started (the writer may seal more
    // before this thread first runs).
    int naps = kNapsBeforeSleep;
    for (;;) {
        const uint32_t sealed = published_.load(std::memory_order_acquire);
        if (stop_.load(std::memory_order_acquire)) return;  // set only once all is moved
        if (sealed == done) {
            if (naps < kNapsBeforeSleep) {
                WaitWhile(published_, done, kNapNs);
                ++naps;
                continue;
            }
            moverAsleep_.store(true, std::memory_order_seq_cst);
            if (published_.load(std::memory_order_seq_cst) == done && !stop_.load(std::memory_order_acquire))
                WaitWhile(published_, done, 0);
            moverAsleep_.store(false, std::memory_order_relaxed);
            continue;
        }
        naps = 0;
        while (done != sealed) {
            const size_t i = done % ringChunks_;
            const size_t n = waiting_[i].load(std::memory_order_relaxed);
            std::memcpy(store_.data() + movedTo_, ring_.get() + i * ringChunkBytes_, n);
            movedTo_ += n;
            store_.Advance(movedTo_);
            ++done;
            waiting_[i].store(0, std::memory_order_release);
            waiting_[i].notify_one();
        }
    }
}

}  // namespace platform
