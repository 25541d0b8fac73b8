/*
 * Sends time and sleep calls through one replaceable clock pointer, and converts between calendar
 * fields and seconds with the C library. The calendar functions read the system directly, so a
 * clock set with SetClock does not affect them.
 */
#include "platform/clock.h"

#include <atomic>
#include <ctime>
#include <sys/time.h>
#include <time.h>

namespace platform {

namespace {

class SystemClock : public Clock {
public:
    uint64_t NowUs() override {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
    }
    void SleepMs(uint32_t ms) override {
        // 1500 ms becomes 1 s and 500000000 ns; nanosleep rejects a nanosecond part of a full
        // second or more.
        timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
        // A signal can end the sleep early. The time left is written back to ts, so the loop
        // sleeps only the rest.
        while (nanosleep(&ts, &ts) != 0) {
        }
    }
};

SystemClock g_system;
std::atomic<Clock*> g_clock{&g_system};

}  // namespace

void SetClock(Clock* clock) { g_clock.store(clock ? clock : &g_system); }
uint64_t NowUs() { return g_clock.load()->NowUs(); }
uint32_t NowMs() { return static_cast<uint32_t>(NowUs() / 1000u); }
void SleepMs(uint32_t ms) { g_clock.load()->SleepMs(ms); }

LocalTime GetLocalTime() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    time_t secs = tv.tv_sec;
    tm t;
    localtime_r(&secs, &t);
    // tm counts years from 1900 and months from 0.
    return LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                     t.tm_sec, int(tv.tv_usec / 1000), t.tm_wday};
}

LocalTime LocalTimeAt(int64_t secondsSince1970) {
    time_t secs = static_cast<time_t>(secondsSince1970);
    tm t{};
    localtime_r(&secs, &t);
    return LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 0, t.tm_wday};
}

int64_t SecondsAtLocal(int year, int month, int day, int hour, int minute, int second) {
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;  // the zone's own rule for that day
    const time_t secs = mktime(&t);
    return secs == static_cast<time_t>(-1) ? -1 : static_cast<int64_t>(secs);
}

}  // namespace platform
