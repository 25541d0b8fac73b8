#pragma once
// An append-only buffer of many megabytes (a recording's events) whose
// writer stores into its own cache. The large storage's lines are cold
// (fresh pages, or pages written long ago), and storing each small record
// into them cost the writer more than the record's own work. So appends
// land in a small ring of chunks, reused and so kept in the writer's cache,
// and a mover thread copies each full chunk to the end of the storage.
//
// The bytes reach the storage in the order they were appended, none
// dropped: a full ring makes the writer wait for the mover. A record larger
// than a chunk, or any append when no mover thread could be made, is
// written straight into the storage once the ring is empty.
//
// Threads: one caller at a time (callers serialise, a mutex handing it over
// is enough). The mover touches the storage only while chunks wait, and
// everything but Append first waits for it (Flush); the chunk counters'
// acquire/release order hands the storage between the two.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/growable_memory.h"

namespace platform {

class StagedMemory {
public:
    // 8 chunks of 64 KiB: half the writer's L2 cache at most.
    static constexpr size_t kDefaultChunkBytes = size_t(64) << 10;
    static constexpr size_t kDefaultChunks = 8;

    explicit StagedMemory(size_t reservation = GrowableMemory::kDefaultReservation);
    ~StagedMemory();
    StagedMemory(const StagedMemory&) = delete;
    StagedMemory& operator=(const StagedMemory&) = delete;

    // The ring's shape, taken at the next Start (chunks 0: no ring, every
    // append goes straight to the storage). Tests use small chunks so the
    // ring wraps and fills.
    void SetStaging(size_t chunkBytes, size_t chunks);
    // Readies the storage for appends: the first bytes of pages handed out
    // at once, the pre-fault worker and the mover started. False when the
    // storage has no memory (appends then fail as they do).
    bool Start(size_t firstPages);

    // Room for n bytes at the end, to be written before the next call; null,
    // with nothing taken, when the system has no memory to give.
    uint8_t* Append(size_t n) {
        if (n <= room_ && size_ + n <= capacity_) {
            uint8_t* at = fillAt_;
            fillAt_ += n;
            room_ -= n;
            size_ += n;
            return at;
        }
        return AppendSlow(n);
    }
    // Every appended byte, in order (waits for the mover first).
    const uint8_t* data() {
        Flush();
        return store_.data();
    }
    size_t size() const { return size_; }
    // Waits until the mover has copied every appended byte to the storage.
    void Flush() {
        if (staged_) FlushSlow();
    }
    // Empties the buffer and makes [0, n) its contents, to be filled through
    // room() (a load); the memory is kept. False, emptied, when refused.
    bool Resize(size_t n);
    uint8_t* room() {
        Flush();
        return store_.data();
    }
    // Stops the threads and gives all the memory back.
    void Release();

    // Room past this many bytes is refused (tests of a system out of memory).
    void SetLimit(size_t bytes) { store_.SetLimit(bytes); }
    // The mover is running (appends go through the ring).
    bool staging() const { return mover_.joinable(); }

private:
    uint8_t* AppendSlow(size_t n);
    void FlushSlow();
    // Hands the chunk being filled to the mover.
    void Seal();
    // Makes the next chunk the one being filled, waiting while it is full.
    void TakeChunk();
    void StartMover();
    void StopMover();
    void Move(uint32_t done);

    GrowableMemory store_;
    size_t chunkBytes_ = kDefaultChunkBytes;
    size_t chunks_ = kDefaultChunks;
    // Writer's side.
    size_t size_ = 0;      // bytes appended
    size_t capacity_ = 0;  // the storage's capacity, as last reserved
    uint8_t* fillAt_ = nullptr;
    size_t room_ = 0;  // left in the chunk being filled (0: no chunk)
    uint8_t* chunkStart_ = nullptr;
    size_t current_ = 0;    // the chunk being filled
    uint32_t sealed_ = 0;   // chunks handed to the mover so far
    bool staged_ = false;   // bytes may still be in the ring
    // The ring, and per chunk the bytes waiting in it (0: free to fill).
    size_t ringChunkBytes_ = 0;
    size_t ringChunks_ = 0;
    std::unique_ptr<uint8_t[]> ring_;
    std::unique_ptr<std::atomic<uint32_t>[]> waiting_;
    // Writer to mover: chunks sealed (a count); the mover sleeps on it.
    std::atomic<uint32_t> published_{0};
    std::atomic<bool> stop_{false};
    // The mover sleeps on published_ and must be woken (it naps otherwise).
    std::atomic<bool> moverAsleep_{false};
    // Where the mover copies the next chunk to: the mover's while chunks
    // wait, the writer's once they are all moved.
    size_t movedTo_ = 0;
    std::thread mover_;
};

}  // namespace platform
