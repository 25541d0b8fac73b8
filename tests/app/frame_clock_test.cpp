#include <gtest/gtest.h>

#include "app/frame_clock.h"

namespace {

TEST(FrameClock, FrameTimeIsCappedAfterAStall) {
    FrameClock clock;
    clock.Reset(1000);
    clock.Tick(1016);
    EXPECT_EQ(clock.GetFrameTime(), 16u);
    EXPECT_EQ(clock.GetTick(), 1016u);
    clock.Tick(3016);  // two seconds without a frame
    EXPECT_EQ(clock.GetFrameTime(), 500u);
    EXPECT_EQ(clock.GetTick(), 3016u);
    clock.Tick(3516);
    EXPECT_EQ(clock.GetFrameTime(), 500u);
    clock.Tick(3517);
    EXPECT_EQ(clock.GetFrameTime(), 1u);
}

TEST(FrameClock, MillisecondWrapStaysAShortFrame) {
    FrameClock clock;
    clock.Reset(0xFFFFFFF0u);
    clock.Tick(0x10u);
    EXPECT_EQ(clock.GetFrameTime(), 0x20u);
}

TEST(FrameClock, InstantAndAverageRates) {
    FrameClock clock;
    clock.Reset(0);
    clock.Tick(0);  // two frames in the same millisecond
    EXPECT_EQ(clock.InstantFps(), 1000u);
    clock.Tick(20);
    EXPECT_EQ(clock.InstantFps(), 50u);
    EXPECT_EQ(clock.AverageFps(), 0.0f);  // not a full second yet
    uint32_t t = 20;
    for (int i = 0; i < 49; ++i) clock.Tick(t += 20);  // 51 frames over 1000 ms
    EXPECT_FLOAT_EQ(clock.AverageFps(), 51.0f);
    EXPECT_EQ(clock.FrameCount(), 51u);
    clock.Reset(5000);
    EXPECT_EQ(clock.FrameCount(), 0u);
    EXPECT_EQ(clock.AverageFps(), 0.0f);
    EXPECT_EQ(clock.GetFrameTime(), 0u);
}

}  // namespace
