/*
 * Runs the client's one game link. Requests are built in a single shared buffer, pass the security
 * lock's gate and leave with a server time stamp; received frames are decoded, logged and handed
 * to a handler chosen by message id. NetClientFrame drives the receiving side: log-in events,
 * pinger and sign-on first, then the pump, then the log-in retry. The game state steers this,
 * deciding whether frames are read plain, whether keep-alives go out and when a lost link stops
 * the sending. Init must run first, because it sets g_pNetClient, through which the free functions
 * work.
 */
#include "net/net_client.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/account_data.h"
#include "core/byte_reader.h"
#include "core/log.h"
#include "core/msg_body.h"
#include "core/session_seed.h"
#include "core/text_util.h"
#include "core/update_config.h"
#include "net/game_recorder.h"
#include "net/login_flow.h"
#include "net/login_records.h"
#include "net/map_enter.h"
#include "net/world/actor_handlers.h"
#include "net/proto/codec.h"
#include "net/proto/socket_url.h"
#include "net/proto/zone_pinger.h"
#include "net/secu_lock.h"
#include "net/sign_on.h"
#include "net/world/social_msgs.h"
#include "net/world/world_handlers.h"
#include "net/world/world_message_features.h"
#include "net/world_requests_net.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "ui/widget/ui_glue.h"
#include "uires/ui_event_ids.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/game_util.h"

NetClient* g_pNetClient = nullptr;

namespace {

// A function-local static is built on first use, so hooks can be set before any NetClient exists.
NetClientHooks& Hooks() {
    static NetClientHooks hooks;
    return hooks;
}

uint32_t Now() { return platform::NowMs(); }

// A request's time stamp is the server's time at the device tick, the clock
// the world reads too (an expiry the server sets from the stamp then falls
// due when the world's own clock says so, even after frames were held).
uint32_t DeviceTick() { return g_pGameData ? g_pGameData->services().GetTick() : Now(); }

void Box(int32_t code, const char* text, int32_t value) {
    if (g_pGameData) g_pGameData->ShowMessageBox(code, text, value);
}

void EnterState(int32_t state) { SetGameState(state, 0, 0); }

// World messages wait while a server exit with a reason counts down.
bool WorldMessagesBlocked() {
    if (!IsInputAllowed()) return true;
    // Disallowed input blocks by itself. An exit reason blocks only if the state is not
    // kStateInGame and timer argument 1 is at or below kCountdownLimit.
    if (!g_pGameData || GetExitReason() == 0) return false;
    StateTimer& t = g_pGameData->state();
    return t.GetState() != kStateInGame && t.GetArg(1) <= kCountdownLimit;
}

// The smallest record each handled id is read as; shorter decodes are
// padded with zeros so a handler never reads past what arrived.
int MinimumRecord(int id) {
    switch (id) {
    case 0: return 2 + NetClient::kLoginReplySize;
    case 1: return 6;
    case 2: return map_enter::kBodySize;
    case 8: return 1 + kMaxCharacters * kCharEntrySize + 5;
    case 9: case 59: return 257;
    case 10: return 1025;
    case 11: return 13;
    case 20: return 33;
    case 33: return 100;
    case 240: return 1 + kWorldListSize;
    default:
        for (const ServerMessageRow& r : ActorMessageRows())
            if (r.id == id) return r.minimumRecord;
        // Zero turns the padding in Dispatch off: such a handler gets just the bytes that arrived
        // and has to go by the length.
        return 0;
    }
}

void OnExitNotice(const uint8_t* body, int) {
    const uint32_t seconds = static_cast<uint32_t>(bytes::LoadLeI32(body));
    const int reason = body[4] | body[5] << 8;
    if (!g_pGameData) return;
    StateTimer& t = g_pGameData->state();
    if (reason == 3) {
        // DropGameLink can itself enter the log-in page state, so it runs before the leaving
        // states are set and cannot replace them.
        DropGameLink();
        t.SetState(kStateLeaving);
        t.SetArg(0, 100);
        t.SetArg(1, 10);
        t.SetState(kStateIdleQuit);
        g_pGameData->LeaveGame(kLeaveQuit);
    } else if (reason == 2) {
        t.SetState(kStateInGame);
    } else {
        SetExitReason(reason);
        // The product is unsigned, so a huge count wraps instead of overflowing a signed int; 30
        // seconds become 30000 ms.
        g_pGameData->BeginServerExit(static_cast<int32_t>(seconds * 1000u));
    }
}

void OnCreateCharResult(const uint8_t* body, int length) {
    // Byte 0 is the result and the text follows it; 1 + 256 bytes is the 257 that MinimumRecord
    // gives for message 9.
    const std::string text = MsgBody(body, length).Text(1, 256);
    switch (body[0]) {
    case 0: break;
    case 1: Box(0, text.c_str(), 0); break;
    case 2: Box(0, GetCLInfoText("charfull"), 0); break;
    case 3: Box(0, GetCLInfoText("nameillegal"), 0); break;
    default:
        LogMessage("%s", text.c_str());
        Box(0, text.c_str(), 0);
        break;
    }
}

void OnServerText(const uint8_t* body, int length) { Box(0, MsgBody(body, length).Text(1, 1024).c_str(), 0); }

void OnDeleteCharResult(const uint8_t* body, int length) {
    // The one text field has two meanings: the role's name when byte 0 is zero, otherwise the text
    // shown to the player.
    const std::string name = MsgBody(body, length).Text(1, 32);
    if (body[0]) {
        Box(0, name.c_str(), 0);
        return;
    }
    if (AccountData* a = g_pGameData ? g_pGameData->accountData() : nullptr)
        if (ZoneRecord* z = a->GetZoneRecord()) z->RemoveRole(name.c_str());
    // Fired even when there was no account data or zone record to remove the role from, so
    // listeners must not count on that removal.
    FireUiEvent(kUiOnRoleDeleted, UiEventArgs::Of(name));
}

void OnRecoverCharResult(const uint8_t* body, int length) {
    if (body[0] == 0)
        Box(0, GetCLInfoText("recoversuccess"), 0);
    else
        Box(0, MsgBody(body, length).Text(1, 256).c_str(), 0);
}

// The zone's verification picture: the box on screen may be cancelled again
// while the player reads it; the picture itself is the verifier module's.
void OnVerifyImageMsg(const uint8_t* body, int length) {
    SetZoneConnectCancellable(true);
    KeepZoneVerifyPair(body, length);
    if (g_pGameData && (g_pGameData->messageBoxCode() == 108 || g_pGameData->messageBoxCode() == 109))
        UiMessageBox(0, "", "Message", 0);
    MessageFeatures().OnZoneVerifyImage(body, length);
}

void OnMapEnterMessage(const uint8_t* body, int length) {
    // The lock sees the message ahead of both branches, so a mapEnter hook replaces the client's
    // handler but not the lock's part.
    SecuLockOnMapEnter(body, length);
    // In the world nobody reads the speeds any more.
    if (g_pNetClient && g_pNetClient->pinger()) g_pNetClient->pinger()->Stop();
    if (Hooks().mapEnter)
        Hooks().mapEnter(body, length);
    else
        OnMapEnter(body, length);
}

using Handler = void (*)(const uint8_t* body, int length);
constexpr int kTableSize = 1126;
constexpr int kGiftCodesMessage = 57;

struct DispatchTable {
    // Slots start out null, and a null slot sends Dispatch on to the world and feature lookups.
    std::array<Handler, kTableSize> slots{};
    DispatchTable() {
        slots[0] = OnLoginResult;
        slots[1] = OnExitNotice;
        slots[2] = OnMapEnterMessage;
        // An empty handler is not the same as a null slot: it ends the message here, where null
        // would let it reach the later lookups and perhaps the unknown-command error.
        slots[3] = [](const uint8_t*, int) {};
        slots[8] = OnCharList;
        slots[9] = OnCreateCharResult;
        slots[10] = OnServerText;
        slots[20] = OnDeleteCharResult;
        slots[33] = CSChgZoneC;
        slots[37] = [](const uint8_t*, int) {};  // the link took the key
        slots[51] = OnVerifyImageMsg;
        slots[52] = OnSecuLockInfo;
        slots[53] = OnSecuLockMessage;
        slots[59] = OnRecoverCharResult;
        slots[116] = OnOldCharRename;
        slots[240] = OnWorldList;
        slots[1115] = OnRealNameAuth;
        // Row ids must lie within 0 to 1125, as the index is not checked. Rows are written last,
        // so a row with an id set above would replace that handler, while MinimumRecord would
        // still prefer its own case for the size.
        for (const ServerMessageRow& r : ActorMessageRows()) slots[r.id] = r.handler;
    }
};

const DispatchTable& Table() {
    static const DispatchTable table;
    return table;
}

}  // namespace

void SetNetClientHooks(const NetClientHooks& hooks) { Hooks() = hooks; }
NetClientHooks& GetNetClientHooks() { return Hooks(); }

void WriteCsLogBanner(std::FILE* f) {
    const platform::LocalTime t = platform::GetLocalTime();
    std::fprintf(f, "\n[%d-%.2d-%.2d %.2d:%.2d:%.2d]\n\n", t.year, t.month, t.day, t.hour, t.minute, t.second);
    std::fflush(f);
}

NetClient::NetClient() : receive_(new uint8_t[kReceiveAreaSize]) {}

NetClient::~NetClient() {
    // Release comes before the pointer is cleared, because it enters kStateReleased only while
    // g_pNetClient is still this object.
    Release();
    if (g_pNetClient == this) g_pNetClient = nullptr;
}

bool NetClient::Init(const Options& options) {
    g_pNetClient = this;
    InstallNetWorldRequests();
    ClaimLoginBoxes();
    // Only a failed table load turns this false; a cs.log that cannot be opened leaves it true.
    bool ok = true;
    if (platform::PathExists(options.csLogPath)) platform::SetNormalAttributes(options.csLogPath);
    csLog_ = std::fopen(options.csLogPath.c_str(), "a+");
    if (!csLog_) {
        // Without the traffic log the network still works.
        LogError("Open cs.log error");
    } else {
        WriteCsLogBanner(csLog_);
    }
    // Tables another user of this process loaded (a test server) stay theirs.
    ownsTables_ = !CodecLoaded();
    // Tables found already loaded count as loaded without a second CodecLoad. Release needs both
    // flags set before it frees them, so borrowed tables are left alone.
    tablesLoaded_ = !ownsTables_ || CodecLoad(options.tablePath) == 0;
    if (!tablesLoaded_) {
        LogError("failed to load ov_cs.bin");
        ok = false;
    } else {
        // Directory and pinger exist only when the tables loaded; otherwise their accessors return
        // null and callers have to check.
        directory_ = std::make_unique<CServerDirectory>(options.dirPath.c_str());
        directory_->SetClusterIndex(options.cluster);
        pinger_ = std::make_unique<CZonePinger>();
        DirectoryLatency& l = directory_->latency();
        // The lambdas below keep this bare pointer, so the directory must not call them once
        // pinger_ has been reset.
        CZonePinger* p = pinger_.get();
        l.worldLatency = [p](int worldId) { return p->GetWorldLatency(worldId); };
        l.measureUrl = [](const char* address, const std::stop_token& stop) { return MeasureUrlLatency(address, stop); };
        l.knownUrl = [](const char* address, int* ms) { return KnownUrlLatency(address, ms); };
        l.watchWorld = [p](int worldId, char* text, int length) { p->WatchWorld(worldId, text, length); };
        l.worldListStored = [p](const uint8_t* list, size_t size) {
            // The measuring workers start only when TakeWorldList returns exactly 1; other results
            // leave them as they are.
            if (p->TakeWorldList(list, size) == 1) p->StartWorkers();
        };
    }
    std::string url = options.signOnUrl;
    // An explicit sign-on url wins over the update configuration. If neither gives an address,
    // signOn_ stays null until SetLoginServerAddress creates it.
    if (url.empty() && g_UpdateConfig.addr[0] && g_UpdateConfig.port > 0)
        url = std::string("tcp://") + g_UpdateConfig.addr + ":" + std::to_string(g_UpdateConfig.port);
    if (!url.empty()) signOn_ = std::make_unique<SignOnBridge>(url);
    EnterState(kStateLoginPage);
    return ok;
}

bool NetClient::SetLoginServerAddress(const std::string& address) {
    // Longer than the 255 bytes a log-in server address keeps, or more than a
    // connect takes, is refused as much as a text without a port.
    if (!SplitHostPort(address, nullptr, nullptr)) {
        // The refused text is cut to 64 characters, so an overlong address cannot flood the log.
        LogError("log-in server address \"%s\" refused: not host:port; the sign-on keeps %s", address.substr(0, 64).c_str(),
                 signOn_ ? signOn_->VerifierUrl().c_str() : "none");
        return false;
    }
    const std::string url = "tcp://" + address;
    // An existing bridge gets the new url in place, so pointers handed out by signOn() stay valid.
    if (signOn_)
        signOn_->SetVerifierUrl(url);
    else
        signOn_ = std::make_unique<SignOnBridge>(url);
    LogMessage("sign-on: the log-in server address is %s", address.c_str());
    return true;
}

// Can run a second time from the destructor after an explicit call, which is why pointers and
// flags are cleared along the way.
void NetClient::Release() {
    RemoveNetWorldRequests();
    ReleaseBoxAnswer(kZoneUpgradeBox, kAnyBoxSub, &AnswerZoneUpgradeBox);
    // The log-in threads are joined before the members below are destroyed, so none of them is
    // still running when those go.
    JoinLoginThreads();
    if (pinger_) {
        // Its speed text points into the directory, which goes next.
        pinger_->WatchWorld(-1, nullptr, 0);
        pinger_->Stop();
        pinger_->Join();
    }
    pinger_.reset();
    signOn_.reset();
    DropGameLink();
    // DropGameLink does nothing below kStateZoneSelect, so this second call closes a link that is
    // still held in an earlier state.
    FreeGameLink();
    directory_.reset();
    if (tablesLoaded_ && ownsTables_) CodecRelease();
    tablesLoaded_ = false;
    if (g_pNetClient == this) EnterState(kStateReleased);
    if (csLog_) std::fclose(csLog_);
    csLog_ = nullptr;
}

void NetClient::InstallLink(NetLinkPtr link) {
    FreeGameLink();
    link_ = std::move(link);
}

// Leaves the game state alone, unlike DropGameLink; a caller that gives up an attempt has to enter
// the next state itself.
void NetClient::FreeGameLink() {
    if (link_) vnet_close(&link_);
    link_.reset();
}

void NetClient::DropGameLink() {
    // Below kStateZoneSelect both the link and the state stay as they are.
    if (GetGameState() < kStateZoneSelect) return;
    FreeGameLink();
    EnterState(kStateLoginPage);
}

// There is one buffer for all requests, so a record must be filled and sent before the next one is
// begun. The time sync reply in Dispatch writes into it too.
uint8_t* NetClient::BeginRequest(int) {
    std::memset(request_, 0, sizeof request_);
    return request_;
}

void NetClient::Dump(bool server, int id, const uint8_t* record, int length) {
    if (!csLog_ || !csLogDump_) return;
    const int version = link_ ? link_->codecVersion : 0;
    if (server)
        DumpServerMessage(id, record, length, csLog_, version);
    else
        DumpClientMessage(id, record, length, csLog_, version);
    std::fflush(csLog_);
}

void NetClient::DumpWithheld(bool server, int id, int sub) {
    if (!csLog_ || !csLogDump_) return;
    DumpMessageWithheld(server, id, sub, csLog_);
    std::fflush(csLog_);
}

void NetClient::SendRequest(SendRequestArgs args) {
    // During playback requests vanish silently, so handlers may call this freely while a recording
    // is replayed.
    if (GameRecorder().GetMode() == CGameRecorder::kPlayback) return;
    if (g_pGameData) {
        StateTimer& t = g_pGameData->state();
        if (t.GetState() == kStateLeaving && t.GetArg(1) > kCountdownLimit && args.id == 5) return;
    }
    // The refusing results return before anything is logged or sent, and as the function returns
    // void the caller is not told. Results without a case of their own go on to the send.
    switch (SecuLockSendGate(args.id, args.timeoutMs, args.plain ? 1 : 0, -1)) {
    case kSecuNeedPassword:
        SecuLock().promptByGate = 1;
        SecuLockPrompt(0, kSecuPromptTitle, kSecuPromptText);
        return;
    case kSecuRefused: return;
    case kSecuCardHold: SecuLockUiEvent(kUiSecuEnterHeld, UiEventArgs::Of(1)); return;
    case kSecuMessengerCheck: SecuLockMessengerCheck("需要进行Yx安全操作验证", ""); return;
    default: break;
    }
    if (!link_) return;
    if (GetGameState() == kStateConnectionLost) return;
    // Logged ahead of the send, so a request whose send fails still shows up in cs.log.
    if (args.secret)
        DumpWithheld(false, args.id, args.secretSub);
    else
        Dump(false, args.id, request_, kClientMessageCapacity);
    // Entering the world with the recording option on starts a recording,
    // unless the lock's highest level still holds the account closed.
    if (args.id == 10 && RecordingOptionOn() && (GetSecuLevel() != 2 || IsSecuUnlocked())) {
        // Recording begins before the request leaves, so the server's answer to it is already
        // captured. The session key is stored along with it because playback sets that key on its
        // substitute link.
        GameRecorder().SetMode(CGameRecorder::kRecording);
        GameRecorder().StartRecording();
        GameRecorder().SetKey(link_->sessionKey, sizeof link_->sessionKey);
    }
    int32_t sec = 0, usec = 0;
    GetServerClock().GetTime(DeviceTick(), sec, usec);
    const int rc = args.plain ? SendClientMessagePlain(link_.get(), args.id, request_, kClientMessageCapacity, args.timeoutMs,
                                                      static_cast<uint32_t>(sec), static_cast<uint32_t>(usec))
                              : SendClientMessage(link_.get(), args.id, request_, kClientMessageCapacity, args.timeoutMs,
                                                  static_cast<uint32_t>(sec), static_cast<uint32_t>(usec));
    // A request counts as traffic and restarts the 15 second period. The minute tick is not moved,
    // so a keep-alive still goes out each minute on a busy link.
    keepAliveTick_ = Now();
    if (rc < 0) {
        Box(102, nullptr, 0);
        LogMessage("connectlost: server kick");
        EnterState(kStateConnectionLost);
    }
}

// Returns false only when the send failed and the connection was declared lost; nothing due, or no
// link, is true.
bool NetClient::KeepNetAlive() {
    const uint32_t now = Now();
    if (GetGameState() < kStateLoginWait) {
        // Both ticks follow the clock until the log-in wait begins, so the first keep-alive falls
        // due 15 seconds after that, not at once.
        keepAliveMinuteTick_ = keepAliveTick_ = now;
        return true;
    }
    // On an otherwise idle link, messages go out 15, 30 and 45 seconds after the start, and at 60
    // this branch resets both ticks. With a request every 10 seconds only this branch fires. The
    // unsigned difference survives a tick wrap: now 5 minus tick 0xFFFFFFFB is 10.
    if (now - keepAliveMinuteTick_ >= static_cast<uint32_t>(kKeepAliveMinuteMs)) {
        keepAliveMinuteTick_ = keepAliveTick_ = now;
    } else if (now - keepAliveTick_ >= static_cast<uint32_t>(kKeepAlivePeriodMs)) {
        keepAliveTick_ = now;
    } else {
        return true;
    }
    int32_t sec = 0, usec = 0;
    GetServerClock().GetTime(DeviceTick(), sec, usec);
    if (!link_) return true;
    const int rc = SendClientMessage(link_.get(), 3, request_, kClientMessageCapacity, 500, static_cast<uint32_t>(sec),
                                     static_cast<uint32_t>(usec));
    if (rc < 0) {
        Box(102, nullptr, 0);
        EnterState(kStateConnectionLost);
        LogMessage("connectlost: in KeepNetAlive");
        return false;
    }
    return true;
}

void NetClient::PumpNetMessages() {
    const int32_t state = GetGameState();
    if (state < kStateZoneSelect) return;
    // A replay's frames come from the recording into a substitute link that
    // holds the recorded key; nothing is sent and nothing waits for a server.
    const bool playing = GameRecorder().GetMode() == CGameRecorder::kPlayback;
    if (playing && !link_) {
        link_ = std::make_unique<NetLink>(LinkRole::kClient);
        uint8_t key[16];
        GameRecorder().CopyKeyTo(key, sizeof key);
        vnet_set_key(link_.get(), key);
        link_->random.Seed(kSessionSeed);
    }
    // No answer to the log-in packet within a minute: give the attempt up
    // (state 7 has no cancel button, so it needs the limit as much as 8).
    if (!playing && (state == kStateLoginWait || state == kStateZoneConnected) && GetStateAge() > kLoginAnswerTimeoutMs) {
        // FreeGameLink is used here because DropGameLink would go to the log-in page instead of
        // kStateZoneFailed.
        FreeGameLink();
        EnterState(kStateZoneFailed);
        Box(0, GetCLInfoText("connectfail"), 0);
        return;
    }
    if (!link_) return;
    if (!playing && !KeepNetAlive()) return;
    for (;;) {
        // Checked on each pass, since a handler run by the previous one may have freed the link.
        if (!link_) return;
        if (playing && !GameRecorder().NextNetMessage(*link_)) return;
        // The state is read afresh because a handler may have moved it on; frames are plain only
        // during kStateZoneSelect, and reading one the wrong way would garble it.
        const bool plain = GetGameState() == kStateZoneSelect;
        const int rc = plain ? RecvServerMessagePlain(link_.get(), receive_.get(), kReceiveAreaSize, 0, playing)
                             : RecvServerMessage(link_.get(), receive_.get(), kReceiveAreaSize, 0, playing);
        if (rc < 0) {
            const int32_t box = g_pGameData ? g_pGameData->messageBoxCode() : -1;
            // A box already on screen is kept, as it may tell the player why the link ended; only
            // no box, or box 108, gives way to the connection-lost box.
            if (box < 0 || box == 108) {
                Box(102, nullptr, 0);
                LogMessage("connectlost: msglen < 0");
            }
            EnterState(kStateConnectionLost);
            return;
        }
        // Zero means no further message is ready, which ends the pump for this frame.
        if (rc == 0) return;
        // Handed to the recorder ahead of the checks below, so frames that fail to decode or are
        // held back are passed to it as well.
        GameRecorder().AddNetEvent(*link_);
        const MessageHeader h = MessageHeader::ReadHost(receive_.get());
        // The body lies in the receive area, which the next pass overwrites, so a handler must
        // copy what it wants to keep.
        const uint8_t* body = FrameBody(receive_.get());
        // The receive result counts the header too: 40 bytes with a header of 8 leave a record of
        // 32.
        const int length = rc - h.headerLength;
        if (link_->lastDecodeFailed) {
            // A record that failed to decode is counted by id and skipped; the link stays up.
            dropped_.Note(h.id);
            continue;
        }
        // The session key's seed opens the session to whoever holds a capture;
        // the gift codes of message 57 are redeemable by whoever reads them.
        if (link_->lastMessageSecret || h.id == kGiftCodesMessage)
            DumpWithheld(true, h.id, -1);
        else if (h.id != 6)
            Dump(true, h.id, body, length);
        if (csLog_) std::fflush(csLog_);
        if (const auto& seen = GetNetClientHooks().dispatched) seen(h.id, body, length);
        // A blocked message is passed over for good, not queued for later. The log and the
        // dispatched hook have already had it.
        if (IsWorldMessage(h.id) && WorldMessagesBlocked()) continue;
        if (h.id == 2) {
            // The recorded time line leaves room for loading the map.
            const uint32_t t0 = Now();
            Dispatch(h.id, body, length);
            // If handling took 2000 ms, the recording's start tick is adjusted by 2000.
            GameRecorder().AdjustStartTick(static_cast<int32_t>(Now() - t0));
            continue;
        }
        Dispatch(h.id, body, length);
    }
}

void NetClient::Dispatch(int id, const uint8_t* body, int length) {
    // Clamped so the comparison with the minimum and the copies below never work with a negative
    // size.
    if (length < 0) length = 0;
    if (id == 11) {
        // Time sync: adjust the server clock, then echo or measure.
        uint8_t rec[13] = {};
        // A short message leaves the rest of rec zero, so the fixed offsets below can be read
        // whatever arrived.
        if (body && length > 0) std::memcpy(rec, body, std::min(length, 13));
        GetServerClock().Adjust(bytes::LoadLeI32(rec + 5));
        // Type 0 is echoed and its tick noted; the type 1 that follows closes the measurement. An
        // echo at tick 1000 answered at 1080 gives 80 ms, sent back in bytes 9 to 12. A result of
        // 0 is not reported, and other types only adjust the clock.
        if (rec[0] == 0) {
            std::memcpy(request_, rec, 13);
            SendRequest({11, 500, false});
            timeSyncTick_ = Now();
        } else if (rec[0] == 1) {
            lastRoundTripMs_ = static_cast<int32_t>(Now() - timeSyncTick_);
            if (lastRoundTripMs_ > 0) {
                std::memcpy(request_, rec, 13);
                std::memcpy(request_ + 9, &lastRoundTripMs_, 4);
                SendRequest({11, 500, false});
            }
        }
        return;
    }
    // The range is tested before indexing, so ids past the table still reach the lookups below.
    Handler h = id >= 0 && id < kTableSize ? Table().slots[id] : nullptr;
    if (!h) h = WorldMessageHandler(id);
    if (!h) {
        // Feature rows go to their modules (logged once while unclaimed).
        if (IsFeatureServerMessage(id) || RegisteredServerMessage(id))
            DispatchFeatureMessage(id, body, length);
        else
            LogError("Unknown cmd type_%d", id);
        return;
    }
    const int need = MinimumRecord(id);
    if (length < need) {
        std::vector<uint8_t> padded(need, 0);
        if (body && length > 0) std::memcpy(padded.data(), body, length);
        // The handler gets the length that really arrived, not the padded size. For a 5-byte
        // message 9 the buffer holds those 5 bytes and 252 zeros while length stays 5. The buffer
        // dies when the handler returns.
        h(padded.data(), length);
        return;
    }
    h(body, length);
}

bool IsWorldMessage(int id) {
    // The gaps matter: ids 8 to 11, 20 and 33 are not world messages, so the character list, time
    // sync and zone change still get through while world messages are blocked.
    return (id >= 4 && id <= 7) || (id >= 12 && id <= 19) || (id >= 21 && id <= 32) || (id >= 34 && id <= 40);
}

void DropGameLink() {
    if (g_pNetClient) g_pNetClient->DropGameLink();
}

void FreeGameLink() {
    if (g_pNetClient) g_pNetClient->FreeGameLink();
}

void RestartSignOn() {
    if (SignOnBridge* s = g_pNetClient ? g_pNetClient->signOn() : nullptr) s->session().Restart();
}

bool SetLoginServerAddress(const char* address) {
    // A null address is refused here, before it could be turned into a std::string.
    return g_pNetClient && address && g_pNetClient->SetLoginServerAddress(address);
}

CServerDirectory* GetServerDirectory() { return g_pNetClient ? g_pNetClient->directory() : nullptr; }

// Without a client the answer is false, the same value as for a lost connection.
bool KeepNetAlive() { return g_pNetClient ? g_pNetClient->KeepNetAlive() : false; }

void SendRequest(SendRequestArgs args) {
    if (g_pNetClient) g_pNetClient->SendRequest(args);
}

uint8_t* GetRequestBuffer() {
    // The spare buffer lets request builders write without a null check when there is no client;
    // SendRequest then does nothing with the result.
    static uint8_t spare[kRequestBufferSize];
    return g_pNetClient ? g_pNetClient->requestBuffer() : spare;
}

uint8_t* BeginRequest(int id) {
    if (g_pNetClient) return g_pNetClient->BeginRequest(id);
    uint8_t* b = GetRequestBuffer();
    std::memset(b, 0, kRequestBufferSize);
    return b;
}

void StartServerClock() { GetServerClock().Start(DeviceTick()); }

void PumpNetMessages() {
    if (g_pNetClient) g_pNetClient->PumpNetMessages();
}

void NetClientFrame() {
    ProcessLoginEvents();
    if (g_pNetClient && g_pNetClient->pinger()) g_pNetClient->pinger()->Tick();
    if (g_pNetClient && g_pNetClient->signOn()) g_pNetClient->signOn()->Drain();
    if (g_pGameData) {
        StateTimer& t = g_pGameData->state();
        // A leave whose timer argument 1 is zero stops the pump; with another value messages are
        // still read while leaving.
        const bool leavingQuietly = t.GetState() == kStateLeaving && t.GetArg(1) == 0;
        if (t.GetState() != kStateConnectionLost && !leavingQuietly) PumpNetMessages();
    }
    // The retry is polled only outside the world, and also when there is no game data at all.
    if (!g_pGameData || !g_pGameData->inWorld()) PollLoginRetry();
}

// Zero stands for no client as well as for no measurement yet.
int32_t GetLastRoundTrip() { return g_pNetClient ? g_pNetClient->lastRoundTripMs() : 0; }

char* SafeCopyLine(char* dst, int len, const char* src) {
    if (!dst || len <= 0) return dst;
    if (!src) src = "";
    int n = 0;
    while (n < len - 1 && src[n]) {
        dst[n] = src[n];
        ++n;
    }
    dst[n] = 0;
    if (n == 0) return dst;
    // The newline is looked for at the end of what was copied, not of the source. With len 8,
    // "ab\n" becomes "ab" and dst + 1 is returned; with len 5, "abcdef" becomes "abcd" and dst + 3
    // is returned. A lone newline leaves an empty text and returns dst.
    if (dst[n - 1] == '\n') {
        dst[--n] = 0;
        if (n == 0) return dst;
    }
    return dst + n - 1;
}

int32_t ContainerToPackType(int32_t kind) {
    switch (kind) {
    case 0: return 5;
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 5: return 30;
    case 24: return 15;
    // Four kinds share code 10, so the code alone cannot tell which one it came from.
    case 99: case 100: case 101: case 102: return 10;
    default: return -1;
    }
}

// Not an exact inverse of ContainerToPackType: code 10 comes back as 100 for each of kinds 99 to
// 102, and code 30, given for kind 5, has no entry and yields -1.
int32_t PackTypeToContainer(int32_t code) {
    switch (code) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 5;
    case 5: return 0;
    case 10: return 100;
    case 15: return 24;
    default: return -1;
    }
}
