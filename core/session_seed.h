#pragma once
// A recorded session draws again what it drew live only when the generators
// that would seed from the clock take one fixed seed instead. The recorder
// turns this on when a recording starts or a playback begins.
#include <cstdint>

inline constexpr uint32_t kSessionSeed = 0x59585750u;
void SetFixedSeeding(bool on);
bool FixedSeeding();
// nowMs, or kSessionSeed while fixed seeding is on.
uint32_t ClockSeed(uint32_t nowMs);
