#include "world/state_timer.h"

#include "platform/clock.h"

void StateTimer::SetState(int32_t state) {
    state_ = state;
    setTick_ = touchTick_ = platform::NowMs();
}

void StateTimer::Touch() { touchTick_ = platform::NowMs(); }

void StateTimer::SetArg(int index, int32_t value) {
    if (index == 0 || index == 1) args_[index] = value;
}

int32_t StateTimer::GetArg(int index) const { return (index == 0 || index == 1) ? args_[index] : 0; }

uint32_t StateTimer::SinceSet() const { return SinceSet(platform::NowMs()); }
uint32_t StateTimer::SinceTouch() const { return SinceTouch(platform::NowMs()); }

void QueuedTask::Start(int32_t kind) {
    kind_ = kind;
    step_ = 0;
    startTick_ = stepTick_ = platform::NowMs();
}

void QueuedTask::NextStep() {
    ++step_;
    stepTick_ = platform::NowMs();
}

uint32_t QueuedTask::SinceStart() const { return platform::NowMs() - startTick_; }
uint32_t QueuedTask::SinceStep() const { return platform::NowMs() - stepTick_; }

void QueuedTask::SetArg(int index, int32_t value) {
    if (index >= 0 && index < 4) args_[index] = value;
}

int32_t QueuedTask::GetArg(int index) const { return (index >= 0 && index < 4) ? args_[index] : 0; }
