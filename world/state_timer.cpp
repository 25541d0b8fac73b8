/*
 * Stamps the world's tick on state changes, touches, task starts and steps, and turns those stamps
 * into elapsed milliseconds on request. The argument slots sit beside them untouched by any
 * stamping.
 */
#include "world/state_timer.h"

#include "world/world_context.h"

namespace {
// The device tick the world reads (the test clock under YX_FRAME_STEP_MS),
// the same tick the game data compares the stamps with.
uint32_t Now() { return World().Now(); }
}  // namespace

// One reading fills both stamps, so the two ages agree until the next Touch. Setting the same
// state again restarts both. The constructor comes through here too.
void StateTimer::SetState(int32_t state) {
    state_ = state;
    setTick_ = touchTick_ = Now();
}

void StateTimer::Touch() { touchTick_ = Now(); }

void StateTimer::SetArg(int index, int32_t value) {
    if (index == 0 || index == 1) args_[index] = value;
}

int32_t StateTimer::GetArg(int index) const { return (index == 0 || index == 1) ? args_[index] : 0; }

uint32_t StateTimer::SinceSet() const { return SinceSet(Now()); }
uint32_t StateTimer::SinceTouch() const { return SinceTouch(Now()); }

// The arguments survive a restart, so set each one the new task reads.
void QueuedTask::Start(int32_t kind) {
    kind_ = kind;
    step_ = 0;
    startTick_ = stepTick_ = Now();
}

void QueuedTask::NextStep() {
    ++step_;
    stepTick_ = Now();
}

uint32_t QueuedTask::SinceStart() const { return Now() - startTick_; }
uint32_t QueuedTask::SinceStep() const { return Now() - stepTick_; }

void QueuedTask::SetArg(int index, int32_t value) {
    if (index >= 0 && index < 4) args_[index] = value;
}

int32_t QueuedTask::GetArg(int index) const { return (index >= 0 && index < 4) ? args_[index] : 0; }
