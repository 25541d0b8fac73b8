/*
 * Turns raw counter readings into seconds and back, using one rate shared through a function-local
 * static. CalibrateUiClock must run first: until then the rate is 0 and conversions in both
 * directions give 0.
 */
#include "ui/core/ui_clock.h"

#include "platform/clock.h"

namespace {

struct UiClock {
    int64_t cyclesPerSecond = 0;
    double secondsPerCycle = 0.0;
    bool calibrated = false;
};

UiClock& Clock() {
    static UiClock clock;
    return clock;
}

constexpr int kBusyLoops = 2500000;

}  // namespace

uint64_t ReadCycleCounter() {
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_ia32_rdtsc();
#else
    return platform::NowUs();
#endif
}

int64_t MeasureCpuClock() {
    uint64_t t0 = platform::NowUs();
    uint64_t c0 = ReadCycleCounter();
    // volatile keeps the compiler from dropping the loop, which would leave almost no time to
    // measure.
    volatile int sink = 0;
    for (int i = 0; i < kBusyLoops; ++i) sink = sink + 1;
    uint64_t t1 = platform::NowUs();
    uint64_t c1 = ReadCycleCounter();
    if (t1 <= t0 || c1 < c0) return 0;
    // Counts per microsecond scaled to a second: 3,000,000 counts over 1,000 us give
    // 3,000,000,000.
    double rate = static_cast<double>(c1 - c0) * 1e6 / static_cast<double>(t1 - t0);
    return static_cast<int64_t>(rate);
}

void CalibrateUiClock() {
    UiClock& c = Clock();
    if (c.calibrated) return;
    // Set before measuring, so a failed measurement is not retried and both rates stay 0.
    c.calibrated = true;
    c.cyclesPerSecond = MeasureCpuClock();
    c.secondsPerCycle = c.cyclesPerSecond > 0 ? 1.0 / static_cast<double>(c.cyclesPerSecond) : 0.0;
}

bool IsUiClockCalibrated() { return Clock().calibrated; }
int64_t GetCyclesPerSecond() { return Clock().cyclesPerSecond; }
double GetSecondsPerCycle() { return Clock().secondsPerCycle; }
double CyclesToSeconds(int64_t cycles) { return static_cast<double>(cycles) * Clock().secondsPerCycle; }

int64_t SecondsToCycles(double seconds) {
    double v = static_cast<double>(Clock().cyclesPerSecond) * seconds;
    // Out of range (or NaN) stays defined: clamp to the 64-bit range, NaN gives 0.
    if (!(v == v)) return 0;
    // The limit sits just under 2^63, about 9.223e18, so the cast below cannot overflow.
    if (v >= 9.2e18) return INT64_MAX;
    if (v <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(v);
}

double NowSeconds() { return CyclesToSeconds(static_cast<int64_t>(ReadCycleCounter())); }
