#pragma once
// Monotonic time and sleeping. The clock can be replaced (tests run frames
// without waiting); the default one reads the system's monotonic clock.
//
// Threads: the clock functions may be called from any thread; SetClock only
// while no other thread runs (start-up, tests).
#include <cstdint>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t NowUs() = 0;          // microseconds from an arbitrary start
    virtual void SleepMs(uint32_t ms) = 0;
};

// Milliseconds as timeGetTime / GetTickCount give them (wraps at 2^32).
uint32_t NowMs();
uint64_t NowUs();
void SleepMs(uint32_t ms);

// A frame's unsigned step as signed milliseconds: a step past the int32 range
// (a replay can make one) is cut there, never wrapped to a negative count.
inline int32_t StepMs(uint32_t ms) { return ms > uint32_t{INT32_MAX} ? INT32_MAX : static_cast<int32_t>(ms); }

// Installs a clock for the whole process (nullptr restores the system clock).
// The caller keeps ownership.
void SetClock(Clock* clock);

// A clock for tests: time moves only when told to, or by the sleeps asked of it.
class ManualClock : public Clock {
public:
    uint64_t NowUs() override { return now_; }
    void SleepMs(uint32_t ms) override {
        now_ += uint64_t(ms) * 1000;
        slept_ += ms;
    }
    void AdvanceMs(uint32_t ms) { now_ += uint64_t(ms) * 1000; }
    uint64_t slept() const { return slept_; }
private:
    uint64_t now_ = 0;
    uint64_t slept_ = 0;
};

struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;
    int weekday;  // 0 = Sunday
};
// Wall-clock local time (honours TZ); the one helper for local time.
LocalTime GetLocalTime();
// The local time of a moment given in seconds since 1970 (milliseconds 0).
LocalTime LocalTimeAt(int64_t secondsSince1970);
// The moment (seconds since 1970) of a local date and time, as mktime
// normalises it; -1 when the calendar has no such moment.
int64_t SecondsAtLocal(int year, int month, int day, int hour, int minute, int second);

}  // namespace platform
