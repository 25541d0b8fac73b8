/*
 * Keeps one atomic, process-wide switch that decides whether ClockSeed ignores the time passed in.
 */
#include "core/session_seed.h"

#include <atomic>

namespace {
std::atomic<bool> g_fixedSeeding{false};
}  // namespace

void SetFixedSeeding(bool on) { g_fixedSeeding = on; }
bool FixedSeeding() { return g_fixedSeeding; }
uint32_t ClockSeed(uint32_t nowMs) { return g_fixedSeeding ? kSessionSeed : nowMs; }
