#pragma once
// The log-in workers and the log-in event queue. Everything that blocks
// during log-in (account check, directory connect, version check, zone
// connect) runs on a worker thread; a worker owns the link it makes and
// hands it over in an InstallLink event, and reports states and boxes as
// events too. The main thread drains the queue once per frame, applies the
// events in order (one numbered box event per frame) and is the only thread
// that touches the game link, the game state, the request buffer and the
// directory. Workers are std::jthreads: every wait is sliced (<= 100 ms) and
// ends when the worker is asked to stop; the stop functions stop and join.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "net/proto/net_link.h"

struct LoginEvent {
    enum Kind { kNumbered, kState, kBox, kInstallLink, kFreeLink, kTimers, kShowScreen, kDirectoryCache, kLog };
    Kind kind = kNumbered;
    int32_t code = 0;  // numbered event code, state, or box code
    int32_t value = 0;  // box value
    std::string text;
    NetLinkPtr link;
    int32_t codecVersion = 0;
    uint32_t generation = 0;
};

class LoginEventQueue {
public:
    void Push(LoginEvent e);
    bool Pop(LoginEvent* out);
    size_t Size();
    void Clear();

private:
    std::mutex mutex_;
    std::deque<LoginEvent> events_;
};
LoginEventQueue& GetLoginEventQueue();

// Code and text (null: empty; cut at 1023 bytes).
void PushLoginEvent(int code, const char* text = nullptr);
// Main thread, once per frame.
void ProcessLoginEvents();

bool StartLoginThread(const char* account, const uint8_t digest[16], int flag);
void StartDirServerThread(int reason);
bool StartZoneConnect(const char* address, bool reread, bool launcher);
void RetryDirServerRequest();
// The zone change's move (server message 33): connects to the new zone on a
// worker within timeoutMs and sends the zone-change log-in there; the link
// arrives as an event with state 13, a failure as box 102 and state 15.
void StartZoneChangeConnect(const char* address, int timeoutMs, const uint8_t source[64], const ZoneLoginRecord& rec);
void StopZoneChangeConnect();
void ConnectSelectedZone();
void PollLoginRetry();
void StopLoginThreads(int stop);
void StopZoneConnectThread();
// Joins every worker (release, tests).
void JoinLoginThreads();
const char* GetZoneAddress();
bool IsZoneConnectCancellable();
void SetZoneConnectCancellable(bool on);
bool IsAllDigits(const char* text);
// The machine key: the MD5 of the network card's address (16 zero bytes without one).
void GetMachineKey(uint8_t out[16]);

// Retry and directory state shared with the log-in result handlers.
struct LoginRetryState {
    bool retryStopped = true;
    uint32_t retryTick = 0;
    int32_t retryMode = 0;
    bool directoryOpen = true;
    std::string directoryClosedText = "目录服务器未开放";
};
LoginRetryState& GetLoginRetry();

// Test-time knobs: the waits of the retry loops (15 s) and the small pauses
// (300 ms) of the zone connect; tests shorten them.
struct LoginTimings {
    uint32_t retryMs = 15000;
    uint32_t pauseMs = 300;
    int connectTimeoutMs = 10000;
};
LoginTimings& GetLoginTimings();
