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
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/proto/net_link.h"
#include "net/server_directory.h"
#include "world/box_answers.h"

struct LoginEvent {
    // kLoggedIn: the account verified, before its world list: the account
    // (text) and its number (code). kSignOnEnd: the log-in went through;
    // the sign-on session ends with the account (text).
    enum Kind {
        kNumbered, kState, kBox, kInstallLink, kFreeLink, kTimers, kShowScreen, kDirectoryCache, kLog, kZoneAddress,
        kLoggedIn, kReleaseZoneImage, kSignOnEnd
    };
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
// Connects to a zone on a worker, which measures the pick's addresses
// first when it has to choose (the frames go on meanwhile). With reread and
// a launcher hand-off, the zone page first shows the world list the account
// data keeps (box 109 over it); a hand-off or the launcher flag skips the
// version check.
bool StartZoneConnect(const ZoneAddressPick& pick, bool reread, bool launcher);
bool StartZoneConnect(const char* address, bool reread, bool launcher);
// The launcher's hand-off ("<zone address> <account>"): the account's log-in
// record, then the zone connection with the launcher flag.
bool StartLauncherZoneConnect(const char* handOff);
// The zone page's retry (its cluster rows): one round of the cluster's
// directory addresses on the directory worker, from the one that answered
// last; the world list request and state 4, or box 102 and the log line
// "connectlost: cmd get game zone", and no second round.
void RetryDirServerRequest();
// The zone change's move (server message 33): connects to the new zone on a
// worker within timeoutMs and sends the zone-change log-in there; the link
// arrives as an event with state 13, a failure as box 102 and state 15.
void StartZoneChangeConnect(const ZoneAddressPick& pick, int timeoutMs, const uint8_t source[64], const ZoneLoginRecord& rec);
void StopZoneChangeConnect();
void ConnectSelectedZone();
void PollLoginRetry();
void StopLoginThreads(int stop);
void StopZoneConnectThread();
// Box 114 (the zone needs a newer client): yes hands the zone and the
// version check's reply to the updater (the game loop then ends with the
// hand-back), or says what to do when there is no updater; no connects to
// the zone all the same, without the check. Claimed by the network client.
void AnswerZoneUpgradeBox(bool yes, const BoxContext& context);
inline constexpr int32_t kZoneUpgradeBox = 114;
// Claims the answers of the log-in road's boxes (108, 109, 110, 114).
void ClaimLoginBoxes();
// The launcher block's hand-off text: the zone address and the account.
inline constexpr int kHandOffTextBytes = 512;
inline constexpr const char* kNoUpdaterText =
    "没有找到升级程序，无法自动升级。请从官方网站下载新版本客户端安装后再登录此区，或选择其它区。";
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

// The single-sign-on component that verifies accounts which are not test
// accounts, installed by the program (none: "Init API Failed..."). Login and
// SubmitCode run on the log-in worker: 0 verified (key filled), 2 a code must
// be typed first, -1 the verifier could not be reached, another status when
// refused (the component has posted its log-in event).
class ISignOn {
public:
    virtual ~ISignOn() = default;
    // The stop request ends the verifier's exchange and the wait for the
    // main thread's result within a slice (then below 0).
    virtual int Login(const std::string& account, const uint8_t digest[16], uint8_t key[16], std::stop_token stop) = 0;
    virtual int SubmitCode(const std::string& code, uint8_t key[16], std::stop_token stop) = 0;
    // The verification picture's encoded bytes (log-in event 10).
    virtual std::vector<uint8_t> VerificationImage() = 0;
    // Ends the component's log-in (before a new one and after the worker ends).
    virtual void Release() = 0;
    // Main thread: the ticket of the signed-on account that the zone log-ins
    // carry (empty before a sign-on).
    virtual std::vector<uint8_t> ServiceTicket() = 0;
    // Main thread, once a log-in has gone through: the account goes to the
    // sign-on layer and its session ends, handing that account back.
    virtual void EndSession(const std::string& account) = 0;
};
void SetSignOn(ISignOn* signOn);
// The code typed on the log-in page goes to the waiting worker.
void SubmitSignOnCode(const std::string& code);
// Each wait for a typed code is this long before the worker looks again.
inline constexpr uint32_t kSignOnWaitMs = 15000;

// The verification picture of the log-in page (event 10): its size and surface.
struct VerifyImageRecord {
    int width = 0;
    int height = 0;
    int surface = 0;
};
VerifyImageRecord& GetVerifyImage();
// Releases the picture's surface (the code was typed or the page left).
void ReleaseVerifyImage();

// Test-time knobs: the waits of the retry loops (15 s) and the small pauses
// (300 ms) of the zone connect; tests shorten them.
struct LoginTimings {
    uint32_t retryMs = 15000;
    uint32_t pauseMs = 300;
    int connectTimeoutMs = 10000;
    // Runs on the zone-change worker between its connect and its log-in, with
    // the new link's socket (tests let the new zone drop the link there).
    std::function<void(platform::SocketHandle)> zoneChangeConnected;
};
LoginTimings& GetLoginTimings();
