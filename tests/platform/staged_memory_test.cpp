#include "platform/staged_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A record of n bytes, each byte telling its record and place.
void FillRecord(uint8_t* at, size_t n, uint32_t id) {
    for (size_t i = 0; i < n; ++i) at[i] = uint8_t(id * 31 + i);
}

// Record sizes from small to larger than a small chunk (those go straight
// to the storage once the ring is empty).
size_t RecordSize(uint32_t id) { return 1 + (id * 2654435761u) % (id % 17 == 0 ? 3000 : 200); }

struct Shape {
    const char* what;
    size_t chunkBytes;
    size_t chunks;
};
const Shape kShapes[] = {
    {"no ring", 0, 0},
    {"two chunks of 256 bytes", 256, 2},
    {"four chunks of 1 KiB", 1024, 4},
    {"the default ring", platform::StagedMemory::kDefaultChunkBytes, platform::StagedMemory::kDefaultChunks},
};

// Every byte appended is in the storage, in order, whatever the ring's shape:
// it wraps, fills (the writer waits), meets records larger than a chunk, and
// is read (flushed) at uneven points in between.
TEST(StagedMemoryTest, TheBytesArriveInOrderThroughEveryShapeOfRing) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.what);
        platform::StagedMemory m;
        m.SetStaging(s.chunkBytes, s.chunks);
        ASSERT_TRUE(m.Start(4096));
        EXPECT_EQ(m.staging(), s.chunks != 0);
        std::vector<uint8_t> want;
        for (uint32_t id = 0; id < 20000; ++id) {
            const size_t n = RecordSize(id);
            uint8_t* at = m.Append(n);
            ASSERT_NE(at, nullptr) << id;
            FillRecord(at, n, id);
            want.resize(want.size() + n);
            FillRecord(want.data() + want.size() - n, n, id);
            if (id % 997 == 0) {
                ASSERT_EQ(m.size(), want.size());
                ASSERT_EQ(std::memcmp(m.data(), want.data(), want.size()), 0) << id;
            }
        }
        ASSERT_EQ(m.size(), want.size());
        EXPECT_EQ(std::memcmp(m.data(), want.data(), want.size()), 0);
        // Emptied, it fills again from the start, the memory kept.
        ASSERT_TRUE(m.Resize(0));
        ASSERT_TRUE(m.Start(4096));
        FillRecord(m.Append(100), 100, 7);
        std::vector<uint8_t> again(100);
        FillRecord(again.data(), 100, 7);
        ASSERT_EQ(m.size(), 100u);
        EXPECT_EQ(std::memcmp(m.data(), again.data(), 100), 0);
    }
}

// The mover naps while chunks keep coming and sleeps once they stop; bursts
// after each kind of pause (none, a nap, past the naps) still arrive whole
// and in order, and a writer that fills the ring is never left waiting.
TEST(StagedMemoryTest, BurstsAfterPausesArriveWhetherTheMoverNapsOrSleeps) {
    platform::StagedMemory m;
    m.SetStaging(256, 2);
    ASSERT_TRUE(m.Start(4096));
    std::vector<uint8_t> want;
    uint32_t id = 0;
    for (const int pauseMs : {0, 1, 60, 0, 60, 3}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        for (int i = 0; i < 300; ++i, ++id) {
            const size_t n = 1 + id % 120;
            uint8_t* at = m.Append(n);
            ASSERT_NE(at, nullptr) << id;
            FillRecord(at, n, id);
            want.resize(want.size() + n);
            FillRecord(want.data() + want.size() - n, n, id);
        }
    }
    ASSERT_EQ(m.size(), want.size());
    EXPECT_EQ(std::memcmp(m.data(), want.data(), want.size()), 0);
}

// Room refused with records still in the ring: the ones taken before stay
// whole and in order, the refused one and everything after take nothing.
TEST(StagedMemoryTest, RefusedRoomKeepsWhatTheRingHeld) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.what);
        platform::StagedMemory m;
        m.SetStaging(s.chunkBytes, s.chunks);
        m.SetLimit(20000);
        ASSERT_TRUE(m.Start(4096));
        std::vector<uint8_t> want;
        uint32_t id = 0;
        for (;; ++id) {
            uint8_t* at = m.Append(90);
            if (!at) break;
            FillRecord(at, 90, id);
            want.resize(want.size() + 90);
            FillRecord(want.data() + want.size() - 90, 90, id);
        }
        EXPECT_GT(id, 200u);
        EXPECT_EQ(m.Append(90), nullptr);
        ASSERT_EQ(m.size(), want.size());
        EXPECT_EQ(std::memcmp(m.data(), want.data(), want.size()), 0);
    }
}

// Two threads append in turn (a mutex hands the buffer over, as callers
// must), one of them reading it back now and then, while the mover copies:
// every record of each thread is there once, in its thread's order, and the
// whole equals what the threads appended in the order they took the lock.
TEST(StagedMemoryTest, TwoWritersTakingTurnsLoseNothing) {
    platform::StagedMemory m;
    m.SetStaging(512, 3);
    ASSERT_TRUE(m.Start(4096));
    std::mutex turn;
    std::vector<uint8_t> want;
    auto writer = [&](uint32_t thread) {
        for (uint32_t i = 0; i < 30000; ++i) {
            const uint32_t id = thread << 24 | i;
            const size_t n = 8 + i % 700;
            std::lock_guard<std::mutex> lock(turn);
            uint8_t* at = m.Append(n);
            ASSERT_NE(at, nullptr);
            std::memcpy(at, &id, 4);
            std::memcpy(at + 4, &n, 4);
            FillRecord(at + 8, n - 8, id);
            want.insert(want.end(), at, at + 8);
            want.resize(want.size() + n - 8);
            FillRecord(want.data() + want.size() - (n - 8), n - 8, id);
            if (thread == 1 && i % 4000 == 0) {
                ASSERT_EQ(m.size(), want.size());
                ASSERT_EQ(std::memcmp(m.data(), want.data(), want.size()), 0);
            }
        }
    };
    std::thread a(writer, 0), b(writer, 1);
    a.join();
    b.join();
    ASSERT_EQ(m.size(), want.size());
    const uint8_t* p = m.data();
    ASSERT_EQ(std::memcmp(p, want.data(), want.size()), 0);
    uint32_t next[2] = {0, 0};
    for (size_t at = 0; at < m.size();) {
        uint32_t id = 0, n = 0;
        std::memcpy(&id, p + at, 4);
        std::memcpy(&n, p + at + 4, 4);
        ASSERT_LT(id >> 24, 2u);
        ASSERT_EQ(id & 0xFFFFFF, next[id >> 24]++);
        at += n;
    }
    EXPECT_EQ(next[0], 30000u);
    EXPECT_EQ(next[1], 30000u);
}

// Stopping with records in the ring (Release, the destructor) waits for the
// mover; a buffer left with records in its ring is torn down cleanly.
TEST(StagedMemoryTest, ReleaseAndTheDestructorStopTheMoverWithRecordsInTheRing) {
    platform::StagedMemory m;
    m.SetStaging(1024, 4);
    ASSERT_TRUE(m.Start(4096));
    for (uint32_t id = 0; id < 5000; ++id) FillRecord(m.Append(100), 100, id);
    m.Release();
    EXPECT_EQ(m.size(), 0u);
    EXPECT_FALSE(m.staging());
    ASSERT_TRUE(m.Start(4096));
    EXPECT_TRUE(m.staging());
    for (uint32_t id = 0; id < 5000; ++id) FillRecord(m.Append(100), 100, id);
    ASSERT_EQ(m.size(), 500000u);
    EXPECT_EQ(m.data()[499999], uint8_t(4999 * 31 + 99));
    platform::StagedMemory left;
    ASSERT_TRUE(left.Start(4096));
    for (uint32_t id = 0; id < 300; ++id) FillRecord(left.Append(1000), 1000, id);
}

}  // namespace
