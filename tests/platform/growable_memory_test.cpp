#include "platform/growable_memory.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Each size crosses a step: the small steps, the first huge region, and a
// region twice that. What was written stays; the new room reads as zero.
TEST(GrowableMemoryTest, GrowingKeepsTheContentsAndNewRoomIsZero) {
    platform::GrowableMemory m;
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

}  // namespace
