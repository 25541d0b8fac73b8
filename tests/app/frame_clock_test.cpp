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

TEST(FrameClock, AHeldClockStandsAndGoesOnWithoutAJump) {
    FrameClock clock;
    clock.Reset(1000);
    clock.Tick(1020);
    clock.SetHeld(true);
    // Held: every frame shows the time it stood at and lasts nothing, however
    // much real time passes.
    for (uint32_t now : {1040u, 1500u, 9000u}) {
        EXPECT_EQ(clock.Tick(now), 0u) << now;
        EXPECT_EQ(clock.GetTick(), 1020u) << now;
        EXPECT_EQ(clock.GetFrameTime(), 0u) << now;
    }
    // Released: the next frame is one frame later, not the held time later.
    clock.SetHeld(false);
    EXPECT_EQ(clock.Tick(9016), 16u);
    EXPECT_EQ(clock.GetTick(), 1036u);
    EXPECT_EQ(clock.GetFrameTime(), 16u);
    // A second hold skips its own time as well.
    clock.SetHeld(true);
    clock.Tick(12000);
    EXPECT_EQ(clock.GetTick(), 1036u);
    clock.SetHeld(false);
    clock.Tick(12010);
    EXPECT_EQ(clock.GetTick(), 1046u);
    EXPECT_EQ(clock.GetFrameTime(), 10u);
    // A reset or a rebase names the time outright again.
    clock.Reset(20000);
    clock.Tick(20016);
    EXPECT_EQ(clock.GetTick(), 20016u);
    clock.SetHeld(true);
    clock.Tick(30000);
    clock.Rebase(40000);
    clock.SetHeld(false);
    clock.Tick(40020);
    EXPECT_EQ(clock.GetTick(), 40020u);
}

}  // namespace
