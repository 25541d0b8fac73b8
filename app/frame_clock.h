#pragma once
// The frame clock every animation, timer and replay reads: the time of the
// current frame, the length of the last one and the frame rates.
#include <cstdint>

// A replay's playback clock: it runs from 0 at the player's speed and
// stands while the playback is paused.
class PlaybackClock {
public:
    void Reset() { now_ = prev_ = 0; }
    // One frame that took realMs of real time.
    void Advance(uint32_t realMs, int speed, bool paused) {
        prev_ = now_;
        if (!paused) now_ += realMs * static_cast<uint32_t>(speed);
    }
    uint32_t Now() const { return now_; }
    uint32_t Step() const { return now_ - prev_; }

private:
    uint32_t now_ = 0, prev_ = 0;
};

class FrameClock {
public:
    static constexpr uint32_t kMaxFrameTime = 500;

    // Both frame marks := now; counters and rates start again.
    void Reset(uint32_t nowMs);
    // One frame at nowMs; returns the milliseconds since the previous frame.
    uint32_t Tick(uint32_t nowMs);
    // The current frame reads nowMs from here on; the frame time stays.
    void Rebase(uint32_t nowMs) {
        prevTime_ += nowMs - curTime_;
        curTime_ = nowMs;
        skipped_ = 0;
    }
    // Tests hold the clock to look at a still frame: while held every frame
    // shows the time the clock stood at and lasts 0 ms; released, the clock
    // goes on from there (the held real time is skipped, not caught up).
    void SetHeld(bool held) { held_ = held; }
    bool Held() const { return held_; }

    uint32_t GetTick() const { return curTime_; }
    // Time between the last two frames, at most 500: a stall (a dragged
    // window, a breakpoint) must not throw animations far ahead.
    uint32_t GetFrameTime() const;
    uint32_t FrameCount() const { return frameCount_; }
    uint32_t InstantFps() const { return instantFps_; }
    float AverageFps() const { return averageFps_; }

private:
    uint32_t prevTime_ = 0, curTime_ = 0;
    uint32_t skipped_ = 0;  // real time spent held
    bool held_ = false;
    uint32_t frameCount_ = 0;
    uint32_t instantFps_ = 1000;
    uint32_t fpsMillis_ = 0, fpsFrames_ = 0;
    float averageFps_ = 0.0f;
};
