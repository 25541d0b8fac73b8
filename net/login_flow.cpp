#include "net/login_flow.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <vector>

#include "core/account_data.h"
#include "core/crash_report.h"
#include "core/log.h"
#include "core/login_key.h"
#include "core/md5.h"
#include "core/text_util.h"
#include "core/update_config.h"
#include "display/include/display.h"
#include "gfx/picture_decode.h"
#include "net/game_recorder.h"
#include "net/launch_mode.h"
#include "net/login_digest.h"
#include "net/login_records.h"
#include "net/net_client.h"
#include "net/proto/proxy.h"
#include "net/proto/socket_url.h"
#include "net/secu_lock.h"
#include "net/version_check.h"
#include "net/world/world_message_features.h"
#include "platform/clock.h"
#include "platform/system_info.h"
#include "platform/thread.h"
#include "ui/widget/ui_glue.h"
#include "uires/ui_event_ids.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/game_services.h"

namespace {

constexpr uint32_t kSliceMs = 100;
constexpr int kSignOnNeedsCode = 2;

// Worker bookkeeping; touched by the main thread only, except the atomics.
struct Workers {
    std::jthread login, dir, zone, change;
    std::atomic<bool> loginBusy{false};
    std::atomic<bool> zoneBusy{false};
    std::atomic<bool> zoneCancellable{true};
    // Every stop moves the generation on; events of an older one are stale.
    std::atomic<uint32_t> generation{1};
    std::string zoneAddress;
    bool skipVersionCheck = false;
};

Workers& W() {
    static Workers w;
    return w;
}

LoginTimings g_timings;
LoginRetryState g_retry;

// Sleeps in slices; false when the worker was asked to stop.
bool Wait(const std::stop_token& st, uint32_t ms) {
    const uint32_t start = platform::NowMs();
    while (!st.stop_requested()) {
        const uint32_t spent = platform::NowMs() - start;
        if (spent >= ms) return true;
        platform::SleepMs(std::min(kSliceMs, ms - spent));
    }
    return false;
}

void Post(LoginEvent e) { GetLoginEventQueue().Push(std::move(e)); }

void PostState(int32_t state, uint32_t gen) {
    LoginEvent e;
    e.kind = LoginEvent::kState;
    e.code = state;
    e.generation = gen;
    Post(std::move(e));
}

void PostBox(int32_t code, const char* text, int32_t value, uint32_t gen) {
    LoginEvent e;
    e.kind = LoginEvent::kBox;
    e.code = code;
    e.value = value;
    e.text = text ? text : "";
    e.generation = gen;
    Post(std::move(e));
}

// The address a zone worker chose after measuring (for the retry).
void PostZoneAddress(const std::string& address, uint32_t gen) {
    LoginEvent e;
    e.kind = LoginEvent::kZoneAddress;
    e.text = address;
    e.generation = gen;
    Post(std::move(e));
}

void PostLink(NetLinkPtr link, int32_t state, int32_t codecVersion, uint32_t gen, int32_t dirIndex = -1) {
    LoginEvent e;
    e.kind = LoginEvent::kInstallLink;
    e.link = std::move(link);
    e.code = state;
    e.codecVersion = codecVersion;
    e.generation = gen;
    e.value = dirIndex;
    Post(std::move(e));
}

void PostNumbered(int code) { PushLoginEvent(code, nullptr); }

// A connect, through the proxy of proxy.cfg when one is set, that gives up
// within one slice of being asked to stop, a host look-up included: the stop
// functions join on the main thread, which must not wait on the system.
int ConnectCancellable(NetLinkPtr* link, const char* url, int timeoutMs, const std::stop_token& st) {
    SocketUrl u;
    SocketAddress a;
    if (!url || ParseSocketUrl(&u, url) != 0 || ResolveAddress(u.address, &a, st) != 0) {
        LogMessage("vnet_connect: %s failed", url ? url : "(no url)");
        return -1;
    }
    platform::SocketHandle s = platform::kInvalidSocket;
    ProxyWait wait;
    wait.stepMs = timeoutMs;
    wait.stop = st;
    const int rc = ConnectViaProxyConfigFile(&s, a, kProxyConfigFile, wait);
    if (rc == kProxyOk) {
        *link = NetLinkAdopt(s, LinkRole::kClient);
        return 0;
    }
    if (s >= 0) platform::CloseSocket(s);
    LogMessage("vnet_connect: %s failed (%d)", url, rc);
    return -1;
}

// What a directory read needs, copied by the main thread when it starts one:
// the cluster's addresses in the directory's round-robin order, from the one
// that answered last, each with its index in the cluster.
struct DirJob {
    std::vector<std::string> addresses;
    std::vector<int> indices;
    int cursor = 0;
    bool cached = false;
    uint32_t cachedStamp = 0;
    uint32_t generation = 0;
};

DirJob MakeDirJob() {
    DirJob job;
    if (CServerDirectory* d = GetServerDirectory()) {
        // A whole round leaves the directory's cursor where it was.
        for (int i = 0; i < d->GetDirAddressCount(); ++i) {
            job.indices.push_back(d->GetDirCursor());
            job.addresses.push_back(d->NextDirAddress());
        }
    }
    AccountData* a = g_pGameData ? g_pGameData->accountData() : nullptr;
    if (a && a->HasServerList()) {
        job.cached = true;
        std::memcpy(&job.cachedStamp, a->GetServerList() + kServerListSize - 4, 4);
    }
    job.generation = W().generation.load();
    return job;
}

bool ConnectDirServer(DirJob& job, NetLinkPtr* link, int* usedIndex, const std::stop_token& st) {
    const int n = static_cast<int>(job.addresses.size());
    for (int attempt = 0; attempt < n; ++attempt) {
        const int i = job.cursor % n;
        job.cursor = (job.cursor + 1) % n;
        LogMessage("Connect dirserver: %s", job.addresses[i].c_str());
        if (ConnectCancellable(link, job.addresses[i].c_str(), g_timings.connectTimeoutMs, st) == 0) {
            (*link)->codecVersion = kClientProtocolVersion;
            *usedIndex = job.indices[i];
            return true;
        }
        if (st.stop_requested()) return false;
    }
    return false;
}

// The directory request 240 on the worker's own link (the stamp of the
// world list it may answer with "unchanged"), then the link goes to the main
// thread with state 4, where the answering address is kept first.
void RequestWorldList(NetLinkPtr link, uint32_t stamp, const DirJob& job, int dirIndex) {
    uint8_t request[8];
    const uint32_t version = kClientProtocolVersion;
    std::memcpy(request, &version, 4);
    std::memcpy(request + 4, &stamp, 4);
    if (SendClientMessagePlain(link.get(), 240, request, sizeof request, 10000, 0, 0) < 0) {
        PostBox(102, nullptr, 0, job.generation);
        LogMessage("connectlost: server kick");
        return;
    }
    PostLink(std::move(link), kStateZoneSelect, kClientProtocolVersion, job.generation, dirIndex);
}

// The directory read of the log-in, the refresh and the way back from the
// world: the connect, retried every 15 s until one answers unless a world
// list is kept, then the request.
void ReadServerDirectory(int reason, DirJob job, const std::stop_token& st) {
    if (reason == 3 && !job.cached) PostNumbered(6);
    if (reason & 0x0A) PostNumbered(7);
    if (job.addresses.empty()) {
        LogError("no directory server address");
        return;
    }
    NetLinkPtr link;
    int used = 0;
    if (job.cached) {
        if (!ConnectDirServer(job, &link, &used, st)) return;
    } else {
        while (!ConnectDirServer(job, &link, &used, st)) {
            if (st.stop_requested()) return;
            PostNumbered(8);
            if (!Wait(st, g_timings.retryMs)) return;
            PostNumbered(7);
        }
    }
    if (!job.cached) PostNumbered(9);
    RequestWorldList(std::move(link), (reason & 2) ? 0 : job.cachedStamp, job, used);
}

// The zone page's directory retry: one round of the cluster's addresses,
// whether a world list is kept or not; a round that finds none answering
// says so once and ends.
void RetryDirServerPass(DirJob job, const std::stop_token& st) {
    NetLinkPtr link;
    int used = 0;
    if (!ConnectDirServer(job, &link, &used, st)) {
        if (st.stop_requested()) return;
        PostBox(102, nullptr, 0, job.generation);
        LogMessage("connectlost: cmd get game zone");
        return;
    }
    RequestWorldList(std::move(link), job.cachedStamp, job, used);
}

struct ZoneJob {
    ZoneAddressPick pick;
    bool versionCheck = false;
    int zoneVersion = 0;
    uint32_t account = 0;
    uint32_t worldId = 0;
    uint32_t generation = 0;
    uint8_t clientType = 0;
    // The signed-on account's ticket (none for a test account, whose record
    // holds its own).
    std::vector<uint8_t> ticket;
};

void ZoneConnectProc(const std::stop_token& st, ZoneJob job) {
    Workers& w = W();
    const uint32_t gen = job.generation;
    PostState(kStateZoneConnecting, gen);
    if (!Wait(st, g_timings.pauseMs)) return;
    w.zoneCancellable = true;
    if (job.versionCheck && job.zoneVersion > kClientProtocolVersion) {
        VersionCheckHooks hooks;
        hooks.box = [gen](int code, const char* text, int value) { PostBox(code, text, value, gen); };
        hooks.sleep = [&st](uint32_t ms) { Wait(st, ms); };
        hooks.stopped = [&st] { return st.stop_requested(); };
        hooks.stop = st;
        VersionReply reply;
        if (VersionServerCheck(job.account, job.worldId, hooks, &reply) >= 0 && reply.noticeLength != 0 &&
            g_UpdateConfig.version < reply.requiredVersion) {
            // The updater gets this reply if the player agrees.
            KeepUpgradeReply(reply);
            PostBox(kZoneUpgradeBox, "登录到此区需要升级，升级后可能无法进入旧区，或者在旧区出现异常。请确认是否关闭客户端并升级?", 0, gen);
            return;
        }
        if (st.stop_requested()) return;
    }
    // The faster of two addresses is measured here, off the main thread.
    const std::string address = job.pick.Resolve(st);
    if (st.stop_requested()) return;
    PostZoneAddress(address, gen);
    PostBox(108, "正在连接游戏服务器", 10, gen);
    NetLinkPtr link;
    while (ConnectCancellable(&link, address.c_str(), g_timings.connectTimeoutMs, st) != 0) {
        if (st.stop_requested()) return;
        PostBox(110, "连接游戏服务器/C20失败!/C00\n    将在/C1615秒/C00后重新建立连接。", 10, gen);
        if (!Wait(st, g_timings.retryMs)) return;
        PostBox(108, "正在连接游戏服务器", 10, gen);
    }
    PostBox(108, "正在登录游戏", 10, gen);
    w.zoneCancellable = false;
    // The picture belongs to the main thread: it goes there, before this
    // log-in's own picture can arrive.
    LoginEvent release;
    release.kind = LoginEvent::kReleaseZoneImage;
    release.generation = gen;
    Post(std::move(release));
    if (!Wait(st, g_timings.pauseMs)) return;
    ZoneLoginRecord rec;
    {
        std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
        rec = GetLoginAccountInfo().ToZoneLogin();
    }
    const int rc = SendZoneLogin(link.get(), &rec, 10000, job.clientType, 0, job.ticket.empty() ? nullptr : job.ticket.data(),
                                 static_cast<int>(job.ticket.size()));
    {
        std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
        GetLoginAccountInfo().FromZoneLogin(rec);
    }
    if (rc < 0) {
        link.reset();
        PostState(kStateZoneFailed, gen);
        PostBox(0, GetCLInfoText("connectfail"), 0, gen);
        return;
    }
    platform::SetNoDelay(link->socket, true);
    PostLink(std::move(link), kStateZoneConnected, 0, gen);
}

struct ZoneChangeJob {
    ZoneAddressPick pick;
    int timeoutMs = 0;
    uint8_t source[64] = {};
    ZoneLoginRecord rec;
    uint32_t generation = 0;
    std::vector<uint8_t> ticket;  // as the zone log-in's
};

void ZoneChangeProc(const std::stop_token& st, ZoneChangeJob job) {
    const std::string address = job.pick.Resolve(st);
    if (st.stop_requested()) return;
    NetLinkPtr link;
    if (ConnectCancellable(&link, address.c_str(), job.timeoutMs, st) != 0 || !link) {
        if (st.stop_requested()) return;
        LogMessage("connectlost: change zone");
        PostBox(102, nullptr, 0, job.generation);
        PostState(kStateConnectionLost, job.generation);
        return;
    }
    if (g_timings.zoneChangeConnected) g_timings.zoneChangeConnected(link->socket);
    if (SendZoneChangeLogin(link.get(), &job.rec, job.source, 10000, job.ticket.empty() ? nullptr : job.ticket.data(),
                            static_cast<int>(job.ticket.size())) < 0) {
        // A target that drops the log-in is a failed connect: state 13 would
        // wait for its answer for ever.
        link.reset();
        if (st.stop_requested()) return;
        LogMessage("connectlost: change zone login");
        PostBox(102, nullptr, 0, job.generation);
        PostState(kStateConnectionLost, job.generation);
        return;
    }
    platform::SetNoDelay(link->socket, true);
    PostLink(std::move(link), kStateZoneChange, 0, job.generation);
}

bool SignOnLogin(const std::stop_token& st, const std::string& account, const uint8_t* digest, uint8_t key[16]);

bool IsTestAccountNumber(uint32_t number) {
    const auto& hooks = GetNetClientHooks();
    return hooks.isTestAccount ? hooks.isTestAccount(number) : (number >= 4000 && number <= 8000);
}

// The log-in record of a test account: its game key, ticket and nickname,
// sealed with the machine key. The caller holds the record's lock.
void FillTestAccountInfo(LoginAccountInfo& info, uint32_t number) {
    const auto& hooks = GetNetClientHooks();
    uint8_t machine[16];
    GetMachineKey(machine);
    const std::string key = hooks.testKey ? hooks.testKey() : std::string();
    std::memcpy(info.bytes + kLaiKey, key.data(), std::min<size_t>(key.size(), 16));
    // The password fields of the UI encipher under the log-in's key.
    ::SetLoginKey(key.data(), std::min<size_t>(key.size(), kLoginKeySize));
    info.FillTestTicket(number, key, hooks.testNick ? hooks.testNick() : std::string());
    ZoneLoginRecord rec = info.ToZoneLogin();
    SetLoginKey(&rec, machine, 16);
    info.FromZoneLogin(rec);
}

void LoginProc(const std::stop_token& st, std::string account, std::vector<uint8_t> digest, DirJob job) {
    Workers& w = W();
    const uint32_t number = static_cast<uint32_t>(std::strtoul(account.c_str(), nullptr, 10));
    const bool test = IsTestAccountNumber(number);
    if (!IsAllDigits(account.c_str()) || account.empty() || (number < 10001 && !test)) {
        PostBox(0, GetCLInfoText("notyx"), 0, job.generation);
        w.loginBusy = false;
        return;
    }
    uint8_t machine[16];
    GetMachineKey(machine);
    {
        std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
        LoginAccountInfo& info = GetLoginAccountInfo();
        info.Clear();
        std::memcpy(info.bytes, &number, 4);
        std::memcpy(info.bytes + kLaiDigest, digest.data(), 16);
        if (test) FillTestAccountInfo(info, number);
    }
    if (!test) {
        uint8_t key[16] = {};
        const bool verified = SignOnLogin(st, account, digest.data(), key);
        // The in-game password check compares with this copy.
        if (verified) KeepLoginDigest(digest.data());
        std::fill(digest.begin(), digest.end(), 0);
        if (!verified) {
            std::memset(key, 0, sizeof key);
            w.loginBusy = false;
            return;
        }
        std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
        LoginAccountInfo& info = GetLoginAccountInfo();
        std::memcpy(info.bytes + kLaiKey, key, 16);
        ::SetLoginKey(key, kLoginKeySize);
        // The verifier's key stands in the ticket as the test key does.
        info.FillTestTicket(number, std::string(reinterpret_cast<const char*>(key), 16), std::string());
        ZoneLoginRecord rec = info.ToZoneLogin();
        SetLoginKey(&rec, machine, 16);
        info.FromZoneLogin(rec);
        std::memset(key, 0, sizeof key);
    }
    std::fill(digest.begin(), digest.end(), 0);
    // The account data and the crash report belong to the main thread. The
    // account is named there before the world list comes (kept or sent):
    // the world and zone it remembers are this account's.
    LoginEvent named;
    named.kind = LoginEvent::kLoggedIn;
    named.code = static_cast<int32_t>(number);
    named.text = account;
    named.generation = job.generation;
    Post(std::move(named));
    LogMessage("Begin GetGameZone");
    if (job.cached) {
        LoginEvent e;
        e.kind = LoginEvent::kDirectoryCache;
        e.generation = job.generation;
        Post(std::move(e));
    }
    const uint32_t generation = job.generation;
    ReadServerDirectory(3, std::move(job), st);
    LogMessage("CmdLogin OK");
    // The sign-on session ends with this account handed back to it.
    LoginEvent end;
    end.kind = LoginEvent::kSignOnEnd;
    end.text = account;
    end.generation = generation;
    Post(std::move(end));
    w.loginBusy = false;
}

// The sign-on component and the code the log-in page hands its worker.
struct SignOnState {
    ISignOn* component = nullptr;
    std::mutex mutex;
    std::condition_variable_any typed;
    std::string code;
    bool hasCode = false;
};

SignOnState& SignOn() {
    static SignOnState s;
    return s;
}

// Verifies a non-test account through the component; true with the key.
bool SignOnLogin(const std::stop_token& st, const std::string& account, const uint8_t* digest, uint8_t key[16]) {
    SignOnState& so = SignOn();
    ISignOn* c = so.component;
    if (!c) {
        LogMessage("Init API Failed...");
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(so.mutex);
        so.hasCode = false;
        std::fill(so.code.begin(), so.code.end(), '\0');
        so.code.clear();
    }
    c->Release();
    PostNumbered(1);
    int status = c->Login(account, digest, key, st);
    // An unreachable verifier is asked again every 15 s until the log-in stops.
    while (status < 0) {
        PostNumbered(3);
        if (!Wait(st, g_timings.retryMs)) return false;
        PostNumbered(1);
        status = c->Login(account, digest, key, st);
    }
    while (status == kSignOnNeedsCode) {
        LogMessage("sign-on: the verifier asks for the picture's code");
        std::string code;
        {
            std::unique_lock<std::mutex> lock(so.mutex);
            // One wait of at most 15 s at a time; the stop request ends it early.
            while (!so.hasCode && !st.stop_requested())
                so.typed.wait_for(lock, st, std::chrono::milliseconds(kSignOnWaitMs), [&] { return so.hasCode; });
            if (!so.hasCode) return false;
            code.swap(so.code);
            so.hasCode = false;
        }
        status = c->SubmitCode(code, key, st);
        std::fill(code.begin(), code.end(), '\0');
        if (status < 0) {
            PostNumbered(14);
            return false;
        }
    }
    if (status != 0) {
        LogMessage("sign-on: refused (%d)", status);
        return false;
    }
    PostNumbered(2);
    return true;
}

// A new directory pass ends the one running first.
void StopDirWorker() {
    Workers& w = W();
    if (!w.dir.joinable()) return;
    w.dir.request_stop();
    w.dir.join();
}

// A new directory attempt (another cluster, a refresh, the way back from the
// world): the attempt before it goes first, its worker, the link it may
// have posted and the link already in, so a world list that answers the
// earlier cluster never lands in the one chosen now.
void BeginDirAttempt() {
    StopDirWorker();
    ++W().generation;
    FreeGameLink();
}

bool Stale(const LoginEvent& e) { return e.generation != 0 && e.generation != W().generation.load(); }

// The world list the account data keeps goes into the directory, on the
// world and zone the log-in record remembers; false when none is kept.
bool TakeKeptWorldList() {
    CServerDirectory* d = GetServerDirectory();
    AccountData* a = g_pGameData ? g_pGameData->accountData() : nullptr;
    if (!d || !a || !a->HasServerList()) return false;
    d->StoreWorldList(a->GetServerList(), kServerListSize);
    if (LoginRecord* r = a->GetLoginRecord()) {
        d->SelectWorldById(r->lastWorld);
        d->SelectZoneById(r->lastZone);
    }
    return true;
}

// The account data files the character's settings, mails and block list
// under the cluster, world and zone connected to, by the names a recording
// of this session carries; a playback keeps the names of its recording.
void FileSettingsUnderChosenZone() {
    if (!g_pGameData || g_pGameData->services().RecorderMode() == CGameRecorder::kPlayback) return;
    AccountData* a = g_pGameData->accountData();
    const CServerDirectory* d = GetServerDirectory();
    if (a && d) a->SetCurrentServerNames(d->GetCurrentClusterName(), d->GetWorldName(), d->GetZoneName());
}

// Applies one control event; false for a numbered one (handled by the caller).
void ApplyControl(LoginEvent& e) {
    switch (e.kind) {
    case LoginEvent::kState:
        if (!Stale(e)) SetGameState(e.code, 0, 0);
        break;
    case LoginEvent::kBox:
        if (!Stale(e) && g_pGameData) g_pGameData->ShowMessageBox(e.code, e.code == 102 && e.text.empty() ? nullptr : e.text.c_str(), e.value);
        break;
    case LoginEvent::kInstallLink:
        if (Stale(e) || !g_pNetClient) {
            // A link made for an attempt that was stopped meanwhile.
            e.link.reset();
            break;
        }
        // Keep the directory address that answered first for next time.
        if (e.value >= 0)
            if (CServerDirectory* d = GetServerDirectory()) d->SetDirCursor(e.value);
        e.link->codecVersion = e.codecVersion;
        g_pNetClient->InstallLink(std::move(e.link));
        SetGameState(e.code, 0, 0);
        if (e.code == kStateZoneConnected) g_pNetClient->KeepNetAlive();
        break;
    case LoginEvent::kFreeLink:
        if (!Stale(e)) FreeGameLink();
        break;
    case LoginEvent::kZoneAddress:
        if (!Stale(e)) W().zoneAddress = e.text;
        break;
    case LoginEvent::kReleaseZoneImage:
        if (!Stale(e)) MessageFeatures().ReleaseZoneVerifyImage();
        break;
    case LoginEvent::kLoggedIn:
        if (Stale(e)) break;
        if (AccountData* a = g_pGameData ? g_pGameData->accountData() : nullptr) a->loginName = e.text;
        SetCrashReportUser(e.code, e.text.c_str());
        break;
    case LoginEvent::kSignOnEnd:
        // Also for a log-in stopped since: its session ends all the same.
        if (ISignOn* c = SignOn().component) c->EndSession(e.text);
        break;
    case LoginEvent::kDirectoryCache:
        if (Stale(e)) break;
        if (TakeKeptWorldList()) ShowScreen("zonesel");
        break;
    default: break;
    }
}

// Event 10: the verifier's picture becomes a surface for the log-in page.
void ShowVerifyImage() {
    ISignOn* c = SignOn().component;
    const std::vector<uint8_t> bytes = c ? c->VerificationImage() : std::vector<uint8_t>();
    RgbaPicture picture;
    ImagePtr image;
    IDisplay* display = g_pGameData ? g_pGameData->services().Display() : nullptr;
    int surface = 0;
    if (!bytes.empty() && DecodePictureBytes(bytes, &picture, "verification image")) image = MakeHalfAlphaImage(picture);
    if (image && display) surface = display->CreateSurfaceFromImage(image.get());
    if (surface == 0) {
        g_pGameData->ShowMessageBox(5, "验证码拉取出错！", 0);
        SetGameState(kStateLoginPage, 0, 0);
        return;
    }
    ReleaseVerifyImage();
    VerifyImageRecord& r = GetVerifyImage();
    LogMessage("verification image %dx%d", picture.width, picture.height);
    r.width = picture.width;
    r.height = picture.height;
    r.surface = surface;
    const int32_t box = g_pGameData->messageBoxCode();
    if (box == 108 || box == 109) {
        UiMessageBox(0, "", "Message", 0);
        g_pGameData->ForgetMessageBox();
    }
    FireUiEvent(kUiOnVerifyImage, UiEventArgs());
}

bool OnLoginPage() {
    const char* s = GetCurScreenName();
    return s && std::strcmp(s, "entry") == 0 && GetGameState() == kStateLoginPage;
}

void HandleNumbered(const LoginEvent& e) {
    struct Row {
        int code;
        bool pageOnly;
        int box;
        const char* text;
        int value;
    };
    static const Row kRows[] = {
        {1, true, 109, "正在连接密码验证服务器", 0},
        {2, true, 109, "连接密码验证服务器/C16成功/C00！\n    正在验证帐号密码", 0},
        {3, true, 110, "连接密码验证服务器/C20失败!/C00\n    将在/C1615秒/C00后重新建立连接。", 10},
        {4, true, 0, "帐号密码验证/C20失败！/C00\n    请检查输入的帐号与密码是否正确!", 11},
        {5, false, 109, "正在读取服务器目录", 0},
        {6, true, 109, "帐号密码验证/C16成功！/C00\n    正在连接目录服务器", 0},
        {7, false, 109, "正在连接目录服务器", 0},
        {8, false, 110, "连接目录服务器/C20失败!/C00\n    将在/C1615秒/C00后重新建立连接。", 12},
        {9, false, 109, "连接目录服务器/C16成功！/C00\n    正在读取服务器目录", 0},
        {14, true, 0, "网络连接失败", 11},
        {15, true, 0, "用户输入图片验证码或密保卡超时，请重新启动App重试", 11},
        {16, true, 0, "验证码输入错误", 11},
        {17, true, 0, "您的帐号为黑名单用户", 11},
        {18, true, 0, "您的帐号已经被冻结", 11},
        {19, true, 0, "您的帐号被禁止游戏", 11},
        {20, true, 0, "您的帐号被限制", 11},
    };
    if (!g_pGameData) return;
    if (e.code == 21) {
        g_pGameData->ShowMessageBox(5, e.text.c_str(), 0);
        SetGameState(kStateLoginPage, 0, 0);
        return;
    }
    if (e.code == 22) {
        g_pGameData->ShowMessageBox(0, e.text.c_str(), 11);
        return;
    }
    if (e.code == 10) {
        ShowVerifyImage();
        return;
    }
    for (const Row& r : kRows) {
        if (r.code != e.code) continue;
        if (r.pageOnly && !OnLoginPage()) return;
        g_pGameData->ShowMessageBox(r.box, r.text, r.value);
        return;
    }
}

}  // namespace

void LoginEventQueue::Push(LoginEvent e) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(e));
}

bool LoginEventQueue::Pop(LoginEvent* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (events_.empty()) return false;
    *out = std::move(events_.front());
    events_.pop_front();
    return true;
}

size_t LoginEventQueue::Size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_.size();
}

void LoginEventQueue::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
}

LoginEventQueue& GetLoginEventQueue() {
    static LoginEventQueue q;
    return q;
}

void PushLoginEvent(int code, const char* text) {
    LoginEvent e;
    e.kind = LoginEvent::kNumbered;
    e.code = code;
    if (text) e.text.assign(text, strnlen(text, 1023));
    GetLoginEventQueue().Push(std::move(e));
}

void ProcessLoginEvents() {
    LoginEvent e;
    // Control events apply in order as they come; a numbered event ends the
    // frame's share, so numbered boxes still show one per frame.
    while (GetLoginEventQueue().Pop(&e)) {
        if (e.kind == LoginEvent::kNumbered) {
            HandleNumbered(e);
            return;
        }
        ApplyControl(e);
    }
}

bool StartLoginThread(const char* account, const uint8_t digest[16], int) {
    Workers& w = W();
    bool expected = false;
    if (!w.loginBusy.compare_exchange_strong(expected, true)) return false;
    if (w.login.joinable()) w.login.join();
    WipeLoginDigest();
    std::string acc(account ? account : "", account ? strnlen(account, 63) : 0);
    std::vector<uint8_t> key(digest ? digest : nullptr, digest ? digest + 16 : nullptr);
    key.resize(16);
    DirJob job = MakeDirJob();
    w.login = platform::StartJThread(LoginProc, std::move(acc), std::move(key), std::move(job));
    // A new log-in: the lock holds again, and the web check is asked anew.
    SetSecuUnlocked(false);
    SetSecuVerifyDone(false);
    return true;
}

void StartDirServerThread(int reason) {
    Workers& w = W();
    BeginDirAttempt();
    DirJob job = MakeDirJob();
    w.dir = platform::StartJThread([reason, job](std::stop_token st) mutable {
        if (reason == 12) {
            PostBox(110, "服务器目录读取/C20失败!/C00\n    将在/C1615秒/C00后重新建立连接。", 12, job.generation);
            if (!Wait(st, g_timings.retryMs)) return;
        }
        ReadServerDirectory(reason, std::move(job), st);
    });
}

// The ticket a zone log-in of the account carries: the sign-on's, for an
// account outside the test range (a test account's is in its record).
std::vector<uint8_t> ZoneTicket(uint32_t account) {
    if (IsTestAccountNumber(account)) return {};
    ISignOn* c = SignOn().component;
    std::vector<uint8_t> ticket = c ? c->ServiceTicket() : std::vector<uint8_t>();
    if (ticket.size() > static_cast<size_t>(kMaxTicketLength)) ticket.resize(static_cast<size_t>(kMaxTicketLength));
    return ticket;
}

bool StartLauncherZoneConnect(const char* handOff) {
    // "<zone address> <account>": the launcher has logged the account in.
    const std::string text = handOff ? handOff : "";
    const size_t blank = text.find(' ');
    const std::string address = text.substr(0, blank);
    const std::string account = blank == std::string::npos ? std::string() : text.substr(blank + 1);
    const uint32_t number = static_cast<uint32_t>(std::strtoul(account.c_str(), nullptr, 10));
    LogMessage("launcher: the zone %s", address.c_str());
    if (IsAllDigits(account.c_str()) && !account.empty()) {
        // The kept world and zone are this account's.
        if (AccountData* a = g_pGameData ? g_pGameData->accountData() : nullptr) a->loginName = account;
        std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
        LoginAccountInfo& info = GetLoginAccountInfo();
        info.Clear();
        std::memcpy(info.bytes, &number, 4);
        // A test account's key and ticket are the client's own; any other
        // account's ticket is the launcher's, which this client is not given.
        if (IsTestAccountNumber(number))
            FillTestAccountInfo(info, number);
        else
            LogMessage("launcher: account %u brings no ticket; the zone will refuse it", number);
    } else {
        LogError("launcher: the hand-off names no account: \"%s\"", text.c_str());
    }
    return StartZoneConnect(address.c_str(), true, true);
}

bool StartZoneConnect(const char* address, bool reread, bool launcher) {
    ZoneAddressPick pick;
    pick.main = address ? address : "";
    return StartZoneConnect(pick, reread, launcher);
}

bool StartZoneConnect(const ZoneAddressPick& pick, bool reread, bool launcher) {
    Workers& w = W();
    const bool handOff = g_pGameData && g_pGameData->services().LauncherLogin();
    if (reread && handOff) {
        // The launcher chose the zone; the zone page shows the world list
        // this computer kept, while the connect goes on beneath it.
        LogMessage("Begin GetGameZone");
        AccountData* a = g_pGameData->accountData();
        if (a && a->HasServerList()) {
            g_pGameData->ShowMessageBox(109, "正在读取服务器目录", 0);
            TakeKeptWorldList();
            FreeGameLink();
            ShowScreen("zonesel");
        }
    }
    w.skipVersionCheck = launcher || handOff;
    // The last zone's safe mode is not this zone's: its map entry says anew.
    if (g_pGameData) g_pGameData->SetSafeMode(0);
    // The worker names the address it chose once it has measured.
    w.zoneAddress = pick.main;
    bool expected = false;
    if (!w.zoneBusy.compare_exchange_strong(expected, true)) return false;
    FileSettingsUnderChosenZone();
    if (w.zone.joinable()) w.zone.join();
    // The old link goes now, on this thread; the worker makes its own.
    FreeGameLink();
    ZoneJob job;
    job.pick = pick;
    job.versionCheck = !w.skipVersionCheck && GetLaunchMode() == 1;
    job.generation = ++w.generation;
    // client.typ tells the zone what kind of client logs in.
    if (g_pGameData) job.clientType = static_cast<uint8_t>(g_pGameData->clientType());
    if (CServerDirectory* d = GetServerDirectory()) {
        job.zoneVersion = d->GetZoneVersion();
        job.worldId = static_cast<uint32_t>(d->GetWorldId());
        SetWorldFlag(d->IsMergedWorld() ? 1 : 0);
    }
    {
        std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
        job.account = GetLoginAccountInfo().account();
    }
    job.ticket = ZoneTicket(job.account);
    w.zone = platform::StartJThread([job](std::stop_token st) {
        ZoneConnectProc(st, job);
        W().zoneBusy = false;
    });
    return true;
}

void RetryDirServerRequest() {
    // The directory connect blocks (up to 10 s an address): it runs on the
    // directory worker like every other connect, and its box and log line
    // are posted from there.
    BeginDirAttempt();
    W().dir = platform::StartJThread([job = MakeDirJob()](std::stop_token st) mutable { RetryDirServerPass(std::move(job), st); });
}

void StartZoneChangeConnect(const ZoneAddressPick& pick, int timeoutMs, const uint8_t source[64], const ZoneLoginRecord& rec) {
    StopZoneChangeConnect();
    ZoneChangeJob job;
    job.pick = pick;
    job.timeoutMs = timeoutMs;
    std::memcpy(job.source, source, sizeof job.source);
    job.rec = rec;
    job.ticket = ZoneTicket(static_cast<uint32_t>(rec.account));
    job.generation = ++W().generation;
    W().change = platform::StartJThread(ZoneChangeProc, std::move(job));
}

void StopZoneChangeConnect() {
    Workers& w = W();
    if (!w.change.joinable()) return;
    ++w.generation;
    w.change.request_stop();
    w.change.join();
}

void ConnectSelectedZone() {
    SetCharListOffset(0);
    CServerDirectory* d = GetServerDirectory();
    if (d && g_retry.directoryOpen) {
        if (AccountData* a = g_pGameData ? g_pGameData->accountData() : nullptr)
            if (LoginRecord* r = a->GetLoginRecord()) {
                r->lastWorld = d->GetWorldId();
                r->lastZone = d->GetZoneId();
            }
        ZoneAddressPick pick;
        if (d->PickZoneAddress(d->GetWorldId(), d->GetZoneId(), &pick)) StartZoneConnect(pick, false, false);
        return;
    }
    if (g_pGameData) g_pGameData->ShowMessageBox(5, g_retry.directoryClosedText.c_str(), 0);
}

void PollLoginRetry() {
    if (!g_retry.retryStopped) {
        const uint32_t since = platform::NowMs() - g_retry.retryTick;
        if (g_retry.retryMode == 1 && since > g_timings.retryMs) {
            ConnectSelectedZone();
            g_retry.retryStopped = true;
        } else if (g_retry.retryMode == 2 && since > g_timings.retryMs) {
            StartZoneConnect(W().zoneAddress.c_str(), false, false);
            g_retry.retryStopped = true;
        }
        if (g_retry.retryStopped) g_retry.retryMode = 0;
    }
}

void StopLoginThreads(int stop) {
    if ((stop & 0xFF) == 0) return;
    Workers& w = W();
    ++w.generation;
    for (std::jthread* t : {&w.login, &w.dir, &w.zone, &w.change}) {
        if (t->joinable()) {
            t->request_stop();
            t->join();
        }
    }
    w.loginBusy = false;
    w.zoneBusy = false;
    g_retry.retryStopped = true;
}

namespace {
// The log-in road's boxes: closing one that tells of a failure (and of a
// retry to come) stops the road; the progress box of the zone connect
// (108/10) only goes away.
void StopLoginRoad(bool, const BoxContext&) { StopLoginThreads(1); }
void StopZoneConnect(bool, const BoxContext&) { StopZoneConnectThread(); }
void CloseProgressBox(bool, const BoxContext&) {}
}  // namespace

void ClaimLoginBoxes() {
    ClaimBoxAnswer(kZoneUpgradeBox, kAnyBoxSub, &AnswerZoneUpgradeBox);
    ClaimBoxAnswer(108, kAnyBoxSub, &CloseProgressBox);
    for (int32_t sub = 1; sub <= 4; ++sub) ClaimBoxAnswer(108, sub, &StopLoginRoad);
    ClaimBoxAnswer(109, kAnyBoxSub, &StopZoneConnect);
    ClaimBoxAnswer(110, kAnyBoxSub, &CloseProgressBox);
    for (int32_t sub : {10, 12, 13}) ClaimBoxAnswer(110, sub, &StopLoginRoad);
}

void AnswerZoneUpgradeBox(bool yes, const BoxContext&) {
    const std::string address = W().zoneAddress;
    if (!yes) {
        StopLoginThreads(1);
        StartZoneConnect(address.c_str(), false, true);
        return;
    }
    uint32_t account = 0;
    {
        std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
        account = GetLoginAccountInfo().account();
    }
    char text[kHandOffTextBytes]{};
    std::snprintf(text, sizeof text, "%s %u", address.c_str(), account);
    uint8_t record[kVersionReplyArea];
    WriteVersionReplyArea(KeptUpgradeReply(), record);
    if (!g_pGameData) return;
    if (g_pGameData->services().StartZoneUpdate(text, record)) {
        LogMessage("zone update handed to the updater: %s", text);
        return;
    }
    // No updater here: the player installs the new client by hand.
    g_pGameData->ShowMessageBox(0, kNoUpdaterText, 0);
}

void StopZoneConnectThread() {
    Workers& w = W();
    if (!w.zone.joinable() || !w.zoneCancellable) return;
    ++w.generation;
    w.zone.request_stop();
    w.zone.join();
    g_retry.retryStopped = true;
    w.zoneBusy = false;
}

void JoinLoginThreads() {
    Workers& w = W();
    ++w.generation;
    for (std::jthread* t : {&w.login, &w.dir, &w.zone, &w.change}) {
        if (t->joinable()) {
            t->request_stop();
            t->join();
        }
    }
    w.loginBusy = false;
    w.zoneBusy = false;
    GetLoginEventQueue().Clear();
}

const char* GetZoneAddress() { return W().zoneAddress.c_str(); }
bool IsZoneConnectCancellable() { return W().zoneCancellable; }
void SetZoneConnectCancellable(bool on) { W().zoneCancellable = on; }

bool IsAllDigits(const char* text) {
    if (!text) return true;
    for (; *text; ++text)
        if (*text < '0' || *text > '9') return false;
    return true;
}

void GetMachineKey(uint8_t out[16]) {
    uint8_t mac[6];
    if (platform::GetNetworkCardAddress(mac))
        Md5Buffer(out, mac, sizeof mac);
    else
        std::memset(out, 0, 16);
}

LoginRetryState& GetLoginRetry() { return g_retry; }

void SetSignOn(ISignOn* signOn) { SignOn().component = signOn; }

void SubmitSignOnCode(const std::string& code) {
    SignOnState& so = SignOn();
    {
        std::lock_guard<std::mutex> lock(so.mutex);
        so.code = code;
        so.hasCode = true;
    }
    so.typed.notify_all();
}

VerifyImageRecord& GetVerifyImage() {
    static VerifyImageRecord record;
    return record;
}

void ReleaseVerifyImage() {
    VerifyImageRecord& r = GetVerifyImage();
    IDisplay* display = g_pGameData ? g_pGameData->services().Display() : nullptr;
    if (r.surface && display) display->ReleaseSurface(r.surface);
    r = VerifyImageRecord();
}
LoginTimings& GetLoginTimings() { return g_timings; }
