/*
 * Forwards tick and frame time to the installed clock, or falls back to the system time and a
 * frame time of 0, and holds the shared per-frame load budget.
 */
#include "gfx/frame_clock.h"

#include <algorithm>
#include <atomic>

#include "core/log.h"
#include "platform/clock.h"

namespace {

std::atomic<IFrameClock*> g_clock{nullptr};

void NoteStandIn() {
    static std::atomic<bool> noted{false};
    if (!noted.exchange(true)) LogMessage("frame clock not available: the system clock stands in");
}

}  // namespace

void SetFrameClock(IFrameClock* clock) { g_clock.store(clock); }

uint32_t GetTick() {
    if (IFrameClock* c = g_clock.load()) return c->GetTick();
    NoteStandIn();
    return platform::NowMs();
}

uint32_t GetFrameTime() {
    if (IFrameClock* c = g_clock.load()) return c->GetFrameTime();
    NoteStandIn();
    return 0;
}

void LoadBudget::Reset(int fps) {
    loaded_ = 0;
    // At 30 fps this gives 131,072 bytes; an fps of 0 counts as 10, which avoids dividing by zero.
    budget_ = kBytesPerSecond / static_cast<uint32_t>(std::clamp(fps, 10, 60));
}

LoadBudget& GetLoadBudget() {
    static LoadBudget budget;
    return budget;
}
