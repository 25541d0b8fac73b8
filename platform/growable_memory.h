#pragma once
// Anonymous memory for one buffer that grows to many megabytes (a
// recording's events). Its address range is reserved once, large, so the
// buffer does not move while it fills; pages are handed out as they are
// first written. New room reads as zero.
//
// First-touch page faults are slow on some machines (a fresh page can cost
// more than the data written into it), so the writer reports how far it has
// filled (Advance) and a worker thread hands out the pages a window ahead of
// it. The writer's side takes no lock: a compare, and an atomic store and
// wake once per step.
//
// Threads: one thread at a time calls everything but the pre-fault queries
// (a staged buffer's writer and mover hand it over in turn); the worker only
// touches pages and the atomics below.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace platform {

class GrowableMemory {
public:
    // The address range reserved on first use; room beyond it remaps the
    // pages to a larger range (data() moves, bytes are not copied).
    static constexpr size_t kDefaultReservation = size_t(512) << 20;
    // How far ahead of the writer the worker hands out pages, and how often
    // the writer asks for more.
    static constexpr size_t kWindow = size_t(16) << 20;
    static constexpr size_t kStep = size_t(2) << 20;

    explicit GrowableMemory(size_t reservation = kDefaultReservation);
    ~GrowableMemory();
    GrowableMemory(const GrowableMemory&) = delete;
    GrowableMemory& operator=(const GrowableMemory&) = delete;

    // At least bytes of room, the contents kept (data() moves only past the
    // reservation); false, with nothing changed, when the system has no
    // memory to give.
    bool Reserve(size_t bytes);
    // Gives all the memory back (the worker is stopped first).
    void Release();
    // Room beyond this many bytes is refused as when the system has no
    // memory to give (tests of that case).
    void SetLimit(size_t bytes) { limit_ = bytes; }
    uint8_t* data() const { return data_; }
    size_t capacity() const { return capacity_; }

    // The writer has filled [0, used): the worker keeps the pages up to a
    // window past it handed out. Call after Reserve; used <= capacity().
    void Advance(size_t used) {
        if (used >= nextStep_) AskAhead(used);
    }
    // Hands out [0, bytes) now, on the calling thread, when the worker has
    // not started: the writer's first pages, ready before it writes even
    // when the worker is slow to start.
    void PrefaultNow(size_t bytes);
    // The end of the range the worker has handed out so far.
    size_t prefaulted() const { return prefaulted_.load(std::memory_order_acquire); }
    // Blocks until the worker has handed out [0, bytes) or can do no more
    // (nothing asked that far, or the system refused); true when it has.
    bool WaitPrefaulted(size_t bytes) const;
    // Hands pages out by touching them instead of MADV_POPULATE_WRITE (what
    // a kernel without that call gets); for tests of the fallback.
    void PrefaultByTouch(bool on) { touch_.store(on, std::memory_order_relaxed); }

private:
    void AskAhead(size_t used);
    void StartWorker();
    void StopWorker();
    void Work();
    bool Populate(size_t from, size_t to);

    const size_t reservation_;
    size_t limit_ = SIZE_MAX;
    uint8_t* data_ = nullptr;
    size_t capacity_ = 0;
    // The writer's own: where it asks next and what it asked last.
    size_t nextStep_ = 0;
    size_t asked_ = 0;
    // Writer to worker: the end to hand out (kStop ends the worker).
    std::atomic<size_t> wanted_{0};
    // Worker to everyone: the end handed out.
    std::atomic<size_t> prefaulted_{0};
    // The last wanted_ the worker finished with (handed out, or refused).
    std::atomic<size_t> settled_{0};
    std::atomic<bool> touch_{false};
    std::thread worker_;
};

}  // namespace platform
