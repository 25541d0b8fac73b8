#pragma once
// A cycle counter for timing the drawing of the widget tree: the processor's
// time-stamp counter where there is one (the monotonic clock elsewhere),
// calibrated once per run against the monotonic clock.
#include <cstdint>

uint64_t ReadCycleCounter();
// Counter rate in counts per second, measured over a busy wait; 0 when the
// monotonic clock did not move during the wait.
int64_t MeasureCpuClock();
// Measures once per run; later calls do nothing.
void CalibrateUiClock();
bool IsUiClockCalibrated();
int64_t GetCyclesPerSecond();
double GetSecondsPerCycle();
double CyclesToSeconds(int64_t cycles);
int64_t SecondsToCycles(double seconds);
double NowSeconds();
