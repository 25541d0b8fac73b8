#include "platform/growable_memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace {

constexpr size_t kMiB = size_t(1) << 20;

// Whether every page of [from, to) of m is handed out (resident), or none.
enum class Pages { kAll, kNone, kMixed };
Pages Resident(const platform::GrowableMemory& m, size_t from, size_t to) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> in((to - from + page - 1) / page);
    if (mincore(m.data() + from, to - from, in.data()) != 0) return Pages::kMixed;
    size_t n = 0;
    for (unsigned char c : in) n += c & 1;
    return n == in.size() ? Pages::kAll : n == 0 ? Pages::kNone : Pages::kMixed;
}

// Each size crosses a step: the first room, a size inside the reservation,
// and (with a small reservation) sizes past it, where the pages move to a
// larger range. What was written stays; the new room reads as zero.
TEST(GrowableMemoryTest, GrowingKeepsTheContentsAndNewRoomIsZero) {
    for (size_t reservation : {platform::GrowableMemory::kDefaultReservation, 2 * kMiB}) {
        SCOPED_TRACE(reservation);
        platform::GrowableMemory m(reservation);
        EXPECT_EQ(m.data(), nullptr);
        size_t filled = 0;
        for (size_t want : {size_t(100), size_t(70) << 10, size_t(3) << 20, size_t(5) << 20}) {
            ASSERT_TRUE(m.Reserve(want)) << want;
            ASSERT_GE(m.capacity(), want);
            for (size_t i = 0; i < filled; i += 4093) ASSERT_EQ(m.data()[i], uint8_t(i * 7)) << want << " " << i;
            for (size_t i = filled; i < m.capacity(); i += 4093) ASSERT_EQ(m.data()[i], 0) << want << " " << i;
            for (size_t i = 0; i < want; ++i) m.data()[i] = uint8_t(i * 7);
            filled = want;
        }
        const size_t capacity = m.capacity();
        EXPECT_TRUE(m.Reserve(capacity - 1));
        EXPECT_EQ(m.capacity(), capacity);
        m.Release();
        EXPECT_EQ(m.data(), nullptr);
        EXPECT_EQ(m.capacity(), 0u);
    }
}

// The range is reserved once: filling it never moves it.
TEST(GrowableMemoryTest, TheReservedRangeDoesNotMoveWhileItFills) {
    platform::GrowableMemory m;
    ASSERT_TRUE(m.Reserve(1));
    const uint8_t* at = m.data();
    EXPECT_GE(m.capacity(), platform::GrowableMemory::kDefaultReservation);
    for (size_t want : {kMiB, 40 * kMiB, platform::GrowableMemory::kDefaultReservation}) {
        ASSERT_TRUE(m.Reserve(want));
        EXPECT_EQ(m.data(), at) << want;
    }
}

// The worker hands out a window ahead of where the writer reports, and no
// further; each way of handing pages out (the system call, and touching them
// where the kernel lacks it) gives the same pages.
TEST(GrowableMemoryTest, TheWorkerHandsOutTheWindowAheadOfTheWriter) {
    constexpr size_t kWindow = platform::GrowableMemory::kWindow;
    for (bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touching pages" : "populate call");
        platform::GrowableMemory m;
        m.PrefaultByTouch(touch);
        ASSERT_TRUE(m.Reserve(1));
        EXPECT_EQ(Resident(m, 0, 4 * kMiB), Pages::kNone);
        m.Advance(0);
        ASSERT_TRUE(m.WaitPrefaulted(kWindow));
        EXPECT_EQ(Resident(m, 0, kWindow), Pages::kAll);
        EXPECT_EQ(Resident(m, kWindow + 8 * kMiB, kWindow + 12 * kMiB), Pages::kNone);
        // Nothing asked that far: the wait returns instead of hanging.
        EXPECT_FALSE(m.WaitPrefaulted(kWindow + 8 * kMiB));

        // The writer moves on: the window follows it.
        const size_t used = kWindow + 3 * kMiB;
        m.Advance(used);
        ASSERT_TRUE(m.WaitPrefaulted(used + kWindow));
        EXPECT_EQ(Resident(m, 0, used + kWindow), Pages::kAll);
        EXPECT_EQ(Resident(m, used + kWindow + 8 * kMiB, used + kWindow + 12 * kMiB), Pages::kNone);
        // Handing out never writes what is there: the room still reads zero.
        for (size_t i = 0; i < used + kWindow; i += 4093) ASSERT_EQ(m.data()[i], 0) << i;
    }
}

// The first pages can be handed out on the calling thread before the worker
// starts; the worker then goes on from there.
TEST(GrowableMemoryTest, TheFirstPagesCanBeHandedOutAtOnce) {
    platform::GrowableMemory m;
    ASSERT_TRUE(m.Reserve(1));
    m.PrefaultNow(256 << 10);
    EXPECT_EQ(m.prefaulted(), size_t(256) << 10);
    EXPECT_EQ(Resident(m, 0, 256 << 10), Pages::kAll);
    EXPECT_TRUE(m.WaitPrefaulted(256 << 10));
    m.Advance(0);
    ASSERT_TRUE(m.WaitPrefaulted(platform::GrowableMemory::kWindow));
    EXPECT_EQ(Resident(m, 0, platform::GrowableMemory::kWindow), Pages::kAll);
}

// The window stops at the reserved range; a Release while the worker is busy
// waits for it and leaves an empty buffer that can be used again.
TEST(GrowableMemoryTest, TheWindowEndsAtTheRangeAndReleaseStopsTheWorker) {
    platform::GrowableMemory m(6 * kMiB);
    ASSERT_TRUE(m.Reserve(1));
    ASSERT_EQ(m.capacity(), 6 * kMiB);
    m.Advance(0);
    ASSERT_TRUE(m.WaitPrefaulted(6 * kMiB));
    EXPECT_EQ(m.prefaulted(), 6 * kMiB);
    EXPECT_FALSE(m.WaitPrefaulted(6 * kMiB + 1));

    platform::GrowableMemory busy;
    ASSERT_TRUE(busy.Reserve(1));
    busy.Advance(0);
    busy.Release();
    EXPECT_EQ(busy.data(), nullptr);
    EXPECT_EQ(busy.prefaulted(), 0u);
    ASSERT_TRUE(busy.Reserve(100));
    busy.data()[99] = 7;
    busy.Advance(100);
    ASSERT_TRUE(busy.WaitPrefaulted(platform::GrowableMemory::kWindow));
    EXPECT_EQ(busy.data()[99], 7);
}

// A writer filling the buffer while the worker hands out the pages ahead of
// it, each way, and past a small reservation (the pages move while the
// worker was running): every byte written is there afterwards.
TEST(GrowableMemoryTest, AWriterAndTheWorkerTogetherLoseNoByte) {
    struct Case {
        size_t reservation;
        bool touch;
    };
    for (const Case& c : {Case{platform::GrowableMemory::kDefaultReservation, false},
                          Case{platform::GrowableMemory::kDefaultReservation, true}, Case{4 * kMiB, false},
                          Case{4 * kMiB, true}}) {
        SCOPED_TRACE(testing::Message() << c.reservation << (c.touch ? " touching" : " populate"));
        platform::GrowableMemory m(c.reservation);
        m.PrefaultByTouch(c.touch);
        const size_t total = 40 * kMiB;
        size_t used = 0;
        ASSERT_TRUE(m.Reserve(1));
        m.Advance(0);
        for (size_t n = 0; used < total; ++n) {
            const size_t piece = 1 + (n * 7919) % 9000;  // uneven pieces, as events are
            ASSERT_TRUE(m.Reserve(used + piece));
            for (size_t i = 0; i < piece; ++i) m.data()[used + i] = uint8_t((used + i) * 31 + 5);
            used += piece;
            m.Advance(used);
        }
        m.WaitPrefaulted(used);
        for (size_t i = 0; i < used; ++i)
            if (m.data()[i] != uint8_t(i * 31 + 5)) FAIL() << "byte " << i << " lost";
        EXPECT_GE(m.prefaulted(), used);
    }
}

}  // namespace
