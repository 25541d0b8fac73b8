#pragma once
// The network client: the one game link, the one request buffer and send
// routine, the receive pump with its dispatch table, the keep-alive, the
// server directory and cs.log. The game data owns one instance through its
// services; the free functions below reach it through g_pNetClient and do
// nothing (or return their failure value) without one. Everything here runs on
// the main thread; the log-in workers (net/login_flow.h) hand their results
// over through the log-in event queue.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "net/dropped_messages.h"
#include "net/proto/net_link.h"
#include "net/server_directory.h"

class CZonePinger;
class SignOnBridge;

inline constexpr int kRequestBufferSize = 32768;
inline constexpr int kKeepAlivePeriodMs = 15000;
inline constexpr int kKeepAliveMinuteMs = 60000;
inline constexpr uint32_t kLoginAnswerTimeoutMs = 60000;
// The protocol version this client speaks; zones above it ask the version server.
inline constexpr int kClientProtocolVersion = 614;

// What the network client asks of the layers above it. Each default logs "not
// available" once and returns its failure value.
struct NetClientHooks {
    // Map entry (server message 2) in place of the client's own handler
    // (tests record what arrives): body and decoded length.
    std::function<void(const uint8_t* body, int length)> mapEnter;
    // Test accounts and their key and nickname (testuin.cfg).
    std::function<bool(uint32_t account)> isTestAccount;
    std::function<std::string()> testKey;
    std::function<std::string()> testNick;
    // Each received message as it goes to its handler: id and decoded record
    // (tests compare a live session with its playback).
    std::function<void(int id, const uint8_t* record, int length)> dispatched;
};
void SetNetClientHooks(const NetClientHooks& hooks);
NetClientHooks& GetNetClientHooks();

struct SendRequestArgs {
    int32_t id = 0;
    int32_t timeoutMs = 500;
    bool plain = false;
    // The record holds a password, its digest or a code: cs.log names the
    // request by id and sub-command (-1: it has none) and shows no field.
    // The builder says so (RequestWriter::SendAndWipe), not a list of ids.
    bool secret = false;
    int32_t secretSub = -1;
};

class NetClient {
public:
    struct Options {
        std::string csLogPath = "cs.log";
        std::string tablePath = "resbin/ov_cs.bin";
        std::string dirPath = "svaddr.txt";
        int cluster = 0;
        // The password verifier of accounts that are not test accounts
        // (empty: update.cfg's log-in server, addr and port).
        std::string signOnUrl;
    };

    NetClient();
    ~NetClient();
    NetClient(const NetClient&) = delete;
    NetClient& operator=(const NetClient&) = delete;

    // Start-up steps; false when cs.log or the message tables fail (the
    // network keeps working without what failed).
    bool Init(const Options& options);
    void Release();

    NetLink* link() { return link_.get(); }
    // Replaces the game link (the old one is closed).
    void InstallLink(NetLinkPtr link);
    void FreeGameLink();
    void DropGameLink();
    CServerDirectory* directory() { return directory_.get(); }
    // How far each world of the list is (measured in the background).
    CZonePinger* pinger() { return pinger_.get(); }
    SignOnBridge* signOn() { return signOn_.get(); }
    // The log-in server address ("host:port", SplitHostPort) the sign-on
    // asks from now on, in place of update.cfg's; false (logged) for an
    // address that does not parse, which leaves the one in use.
    bool SetLoginServerAddress(const std::string& address);
    bool tablesLoaded() const { return tablesLoaded_; }

    uint8_t* requestBuffer() { return request_; }
    // Zeroes the record before a builder fills it, so no bytes of an earlier
    // request (a password, a name) leave with this one.
    uint8_t* BeginRequest(int id);
    void SendRequest(SendRequestArgs args);
    bool KeepNetAlive();
    void PumpNetMessages();
    // Handles one decoded server message (the pump's dispatch; fuzzers and
    // tests feed bodies here directly).
    void Dispatch(int id, const uint8_t* body, int length);

    void SetCsLogDump(bool on) { csLogDump_ = on; }
    bool csLogDump() const { return csLogDump_; }
    std::FILE* csLog() { return csLog_; }
    int32_t lastRoundTripMs() const { return lastRoundTripMs_; }

    // The log-in reply block of message 0 (result 0), kept for the lock and
    // the ping display.
    const uint8_t* loginReplyBlock() const { return loginReply_; }
    static constexpr int kLoginReplySize = 4115;
    uint8_t* mutableLoginReplyBlock() { return loginReply_; }

private:
    void Dump(bool server, int id, const uint8_t* record, int length);
    // The line of a message whose fields are secret: id and sub-command only.
    void DumpWithheld(bool server, int id, int sub);

    NetLinkPtr link_;
    std::unique_ptr<CZonePinger> pinger_;
    std::unique_ptr<SignOnBridge> signOn_;
    std::unique_ptr<CServerDirectory> directory_;
    std::FILE* csLog_ = nullptr;
    DroppedMessages dropped_;
    bool csLogDump_ = false;
    bool tablesLoaded_ = false;
    bool ownsTables_ = false;
    uint32_t keepAliveMinuteTick_ = 0;
    uint32_t keepAliveTick_ = 0;
    int32_t lastRoundTripMs_ = 0;
    uint32_t timeSyncTick_ = 0;
    alignas(8) uint8_t request_[kRequestBufferSize] = {};
    std::unique_ptr<uint8_t[]> receive_;
    uint8_t loginReply_[kLoginReplySize] = {};
};

// The one network client while it exists.
extern NetClient* g_pNetClient;

// Module-level operations over g_pNetClient.
void DropGameLink();
// The sign-on session starts again (the player went back to the log-in page).
void RestartSignOn();
// NetClient::SetLoginServerAddress of the one client (false without one).
bool SetLoginServerAddress(const char* address);
void FreeGameLink();
CServerDirectory* GetServerDirectory();
bool KeepNetAlive();
void SendRequest(SendRequestArgs args);
inline void SendRequest(int id, int timeoutMs = 500, bool plain = false) { SendRequest(SendRequestArgs{id, timeoutMs, plain}); }
uint8_t* GetRequestBuffer();
uint8_t* BeginRequest(int id);
void PumpNetMessages();
// Marks the server clock started at the device tick, before the world is
// entered: the map entry's server time is then taken against the tick every
// request's time stamp reads.
void StartServerClock();
// The game data's per-frame network step: log-in events, then the pump
// (outside state 15 and a leave without log-out), then the automatic retry.
void NetClientFrame();
int32_t GetLastRoundTrip();

// Bounded copy of a text into a len-byte request field: at most len - 1
// bytes, always terminated, one trailing newline removed. Returns the last
// character of the result (dst when empty); len <= 0 writes nothing.
char* SafeCopyLine(char* dst, int len, const char* src);
int32_t ContainerToPackType(int32_t kind);
int32_t PackTypeToContainer(int32_t code);
// World messages are held back while a server-ordered exit counts down.
bool IsWorldMessage(int id);
// The i/o timestamp text of cs.log's banner.
void WriteCsLogBanner(std::FILE* f);
