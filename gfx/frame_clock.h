#pragma once
// The frame clock as the world graphics see it: the game device's tick and
// frame time, installed from the application layer (replays substitute the
// recorded time there). Until one is installed the system clock stands in,
// and that is logged once.
#include <cstdint>

class IFrameClock {
public:
    virtual ~IFrameClock() = default;
    virtual uint32_t GetTick() = 0;       // milliseconds of the current frame
    virtual uint32_t GetFrameTime() = 0;  // milliseconds the last frame took
};

// The caller keeps ownership; null restores the stand-in.
void SetFrameClock(IFrameClock* clock);
uint32_t GetTick();
uint32_t GetFrameTime();

// Bytes of pictures turned into surfaces this frame, and the frame's budget:
// 3,932,160 / fps bytes with fps clamped to 10..60. The game data resets it
// at the start of each frame.
class LoadBudget {
public:
    static constexpr uint32_t kBytesPerSecond = 3932160;
    void Reset(int fps);
    void Add(uint32_t bytes) { loaded_ += bytes; }
    bool Exhausted() const { return loaded_ >= budget_; }
    uint32_t Loaded() const { return loaded_; }
    uint32_t Budget() const { return budget_; }

private:
    uint32_t loaded_ = 0;
    uint32_t budget_ = kBytesPerSecond / 30;
};
LoadBudget& GetLoadBudget();
