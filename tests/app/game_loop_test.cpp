/*
 * Checks how long the frame loop sleeps and when and why it ends, without a window or real time. A
 * scripted host supplies messages and flags, and its frames advance a manual clock, so
 * RunFrameLoop measures and sleeps on the same simulated time. The clock is installed globally, so
 * it must be set before a loop runs and replaced before it is destroyed.
 */
#include "app/game_loop.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/winmsg.h"

namespace {

TEST(FrameSleep, PacingTable) {
    struct Case { uint32_t elapsed; bool active; uint32_t sleep; };
    // The wait is what remains of 29 ms: 10 ms elapsed gives 19. Once nothing remains the active
    // window still sleeps 1 ms and an inactive one 10, but an inactive window at 28 ms sleeps only
    // 1, so the longer wait starts at 29.
    const Case cases[] = {
        {0, true, 29}, {10, false, 19}, {28, true, 1}, {28, false, 1},
        {29, true, 1}, {29, false, 10}, {500, true, 1}, {500, false, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameSleepMs(c.elapsed, c.active), c.sleep) << c.elapsed << " " << c.active;
}

// A host whose frames take a set time on a manual clock and whose flags are
// raised after a given number of frames.
class FakeHost : public GameLoopHost {
public:
    explicit FakeHost(platform::ManualClock& clock) : clock_(clock) {}
    bool PeekMessage(platform::Msg& msg) override {
        if (queue.empty()) return false;
        msg = queue.front();
        queue.pop_front();
        return true;
    }
    void DispatchMessage(const platform::Msg& msg) override { dispatched.push_back(msg.message); }
    // A negative count switches the trigger off, and the comparison with >= keeps the flag raised
    // once its frame has been reached.
    bool RestartRequested() override { return restart || (restartAfter >= 0 && frames >= restartAfter); }
    bool HandBackRequested() override { return handBack || (handBackAfter >= 0 && frames >= handBackAfter); }
    bool WindowActive() override { return active; }
    void RunFrame() override {
        ++frames;
        clock_.AdvanceMs(frameCost);
        // Equality queues the quit message just once, and the loop meets it only after this frame,
        // so a run with quitAfter 10 counts exactly 10 frames.
        if (quitAfter >= 0 && frames == quitAfter) queue.push_back({WM_QUIT, 0, 0, 0});
    }

    std::deque<platform::Msg> queue;
    std::vector<uint32_t> dispatched;
    bool restart = false, handBack = false, active = true;
    int restartAfter = -1, handBackAfter = -1, quitAfter = -1;
    int frames = 0;
    uint32_t frameCost = 0;

private:
    platform::ManualClock& clock_;
};

class FrameLoopTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetClock(&clock_); }
    // The global pointer is cleared because clock_ dies with the fixture.
    void TearDown() override { platform::SetClock(nullptr); }
    platform::ManualClock clock_;
};

// The mouse message is dispatched, then the quit message ends the loop before the restart flag is
// looked at; the quit message itself is not dispatched.
TEST_F(FrameLoopTest, WaitingQuitEndsBeforeAnyFrameEvenWithRestartFlag) {
    FakeHost host(clock_);
    host.restart = true;
    host.queue.push_back({WM_MOUSEMOVE, 0, 0, 0});
    host.queue.push_back({WM_QUIT, 0, 0, 0});
    EXPECT_EQ(RunFrameLoop(host), kLoopQuit);
    EXPECT_EQ(host.frames, 0);
    EXPECT_EQ(host.dispatched, std::vector<uint32_t>{WM_MOUSEMOVE});
}

TEST_F(FrameLoopTest, FlagsEndTheLoopOnTheNextEmptyQueue) {
    {
        FakeHost host(clock_);
        host.restartAfter = 3;
        host.handBackAfter = 3;  // restart wins when both are set
        EXPECT_EQ(RunFrameLoop(host), kLoopRestart);
        EXPECT_EQ(host.frames, 3);
    }
    {
        FakeHost host(clock_);
        host.handBackAfter = 2;
        EXPECT_EQ(RunFrameLoop(host), kLoopHandBack);
        EXPECT_EQ(host.frames, 2);
    }
}

TEST_F(FrameLoopTest, ShortFramesAreStretchedAndLongOnesYield) {
    struct Case { uint32_t cost; bool active; uint64_t sleptPerFrame; };
    for (Case c : {Case{5, true, 24}, Case{28, true, 1}, Case{40, true, 1}, Case{40, false, 10}}) {
        // Each case gets a new clock so that slept() starts from zero; with a cost of 5 ms, ten
        // frames sleep 10 * 24 = 240 ms.
        platform::ManualClock clock;
        platform::SetClock(&clock);
        FakeHost host(clock);
        host.frameCost = c.cost;
        host.active = c.active;
        host.quitAfter = 10;
        EXPECT_EQ(RunFrameLoop(host), kLoopQuit);
        EXPECT_EQ(host.frames, 10);
        EXPECT_EQ(clock.slept(), 10 * c.sleptPerFrame) << c.cost;
    }
    // The last case's clock is gone by now, so the global pointer goes back to the fixture's.
    platform::SetClock(&clock_);
}

TEST_F(FrameLoopTest, AllWaitingMessagesAreHandledBeforeTheNextFrame) {
    FakeHost host(clock_);
    for (uint32_t m : {WM_KEYDOWN, WM_CHAR, WM_KEYUP}) host.queue.push_back({m, 0, 0, 0});
    host.quitAfter = 1;
    EXPECT_EQ(RunFrameLoop(host), kLoopQuit);
    EXPECT_EQ(host.frames, 1);
    EXPECT_EQ(host.dispatched.size(), 3u);
}

}  // namespace
