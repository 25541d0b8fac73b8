#pragma once
// Small timed state records. The screen state, actor states and queued player
// tasks stamp the device tick on each change, so waits and time-outs are
// measured against that stamp. Differences are unsigned 32-bit, so they stay
// right across the tick's wrap.
#include <cstdint>

class StateTimer {
public:
    explicit StateTimer(int32_t state = 0) { SetState(state); }

    void SetState(int32_t state);
    int32_t GetState() const { return state_; }
    void Touch();
    // Index 0 or 1; any other index is ignored (get gives 0).
    void SetArg(int index, int32_t value);
    int32_t GetArg(int index) const;

    uint32_t SinceSet(uint32_t now) const { return now - setTick_; }
    uint32_t SinceSet() const;
    uint32_t SinceTouch(uint32_t now) const { return now - touchTick_; }
    uint32_t SinceTouch() const;

private:
    int32_t state_ = 0;
    int32_t args_[2] = {0, 0};
    uint32_t setTick_ = 0;
    uint32_t touchTick_ = 0;
};

class QueuedTask {
public:
    void Start(int32_t kind);
    void NextStep();
    int32_t kind() const { return kind_; }
    int32_t step() const { return step_; }
    uint32_t SinceStart() const;
    uint32_t SinceStep() const;
    // Index 0..3; any other index is ignored (get gives 0).
    void SetArg(int index, int32_t value);
    int32_t GetArg(int index) const;

private:
    int32_t kind_ = 0;
    int32_t step_ = 0;
    uint32_t startTick_ = 0;
    uint32_t stepTick_ = 0;
    int32_t args_[4] = {0, 0, 0, 0};
};
