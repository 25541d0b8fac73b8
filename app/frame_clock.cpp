/*
 * Derives frame lengths and rates from millisecond readings the caller passes in; Tick moves the
 * marks that GetFrameTime later reads.
 */
#include "app/frame_clock.h"

void FrameClock::Reset(uint32_t nowMs) {
    prevTime_ = curTime_ = nowMs;
    skipped_ = 0;
    frameCount_ = 0;
    instantFps_ = 1000;
    fpsMillis_ = fpsFrames_ = 0;
    averageFps_ = 0.0f;
}

uint32_t FrameClock::Tick(uint32_t nowMs) {
    // With the clock at 1000, a held tick at 1500 skips 500 and lasts 0 ms; released at 1520, it
    // reads 1020.
    if (held_) skipped_ = nowMs - curTime_;
    nowMs -= skipped_;
    const uint32_t d = nowMs - curTime_;  // the millisecond clock may wrap
    prevTime_ = curTime_;
    curTime_ = nowMs;
    ++frameCount_;
    instantFps_ = d == 0 ? 1000 : 1000 / d;
    fpsMillis_ += d;
    ++fpsFrames_;
    if (fpsMillis_ > 999) {
        averageFps_ = float(fpsFrames_ * 1000.0 / fpsMillis_);
        fpsMillis_ = fpsFrames_ = 0;
    }
    return d;
}

uint32_t FrameClock::GetFrameTime() const {
    const uint32_t d = curTime_ - prevTime_;
    return d <= kMaxFrameTime ? d : kMaxFrameTime;
}
