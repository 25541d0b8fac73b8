#include "net/game_recorder.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/account_data.h"
#include "core/byte_reader.h"
#include "core/file_path.h"
#include "core/log.h"
#include "core/session_seed.h"
#include "net/net_client.h"
#include "net/proto/net_link.h"
#include "net/server_directory.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/safe_file.h"
#include "ui/classes/edit.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_picture.h"
#include "ui/widget/ui_root.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/map/map_state.h"
#include "world/player/main_player.h"
#include "world/world_context.h"
#include "world/game_event.h"
#include "world/game_services.h"
#include "world/input_mgr.h"

namespace {

// Fixed bytes of each event kind after its 12-byte head.
constexpr size_t kEventHead = 12;
constexpr size_t kInputPayload = 12;
constexpr size_t kFramePrefix = 12;
constexpr size_t kTaskPayload = 24;
constexpr size_t kPathPayload = 255;
// The storage handed out when a recording starts: what the first frames
// take while the storage's worker starts.
constexpr size_t kFirstPages = size_t(256) << 10;
// Recordings start this far into their time line.
constexpr uint32_t kFirstEventTick = 3000;

void CopyText(char* out, size_t width, const std::string& text) {
    const size_t n = std::min(text.size(), width - 1);
    std::memcpy(out, text.data(), n);
    std::memset(out + n, 0, width - n);
}

// A fixed-width text field, forced terminated within its width.
void ReadText(ByteReader& in, char* out, size_t width) {
    std::memset(out, 0, width);
    if (in.Bytes(out, width)) out[width - 1] = '\0';
}

// The payload bytes of an event of this type after its head.
size_t PayloadSize(int32_t type) {
    switch (type) {
    case ReplayEvent::kInput: return kInputPayload;
    case ReplayEvent::kNetFrame: return kFramePrefix;  // the frame's bytes follow
    case ReplayEvent::kTask: return kTaskPayload;
    case ReplayEvent::kPath: return kPathPayload;
    default: return 0;
    }
}

int32_t LoadI32(const uint8_t* at) { return static_cast<int32_t>(bytes::LoadLe32(at)); }

}  // namespace

// The running client's host.
uint32_t RecorderHost::GetTick() { return g_pGameData ? g_pGameData->services().GetTick() : platform::NowMs(); }
int RecorderHost::GetConfigValue(const char* name) {
    return g_pGameData ? g_pGameData->services().GetConfigValue(name) : 0;
}
std::vector<uint8_t> RecorderHost::AccountBytes() {
    AccountData* account = GetAccountData();
    return account ? account->WriteBytes() : std::vector<uint8_t>();
}
std::string RecorderHost::AccountName() {
    AccountData* account = GetAccountData();
    return account ? account->loginName : std::string();
}
bool RecorderHost::ServerNames(std::string& cluster, std::string& world, std::string& zone) {
    CServerDirectory* dir = GetServerDirectory();
    if (!dir) return false;
    const char* c = dir->GetCurrentClusterName();
    cluster = c ? c : "";
    world = dir->GetWorldName();
    zone = dir->GetZoneName();
    return true;
}
std::string RecorderHost::ProgramDir() { return GetPathDir(platform::ProgramPath()); }
void RecorderHost::LocalTime(int out[6]) {
    const platform::LocalTime t = platform::GetLocalTime();
    const int v[6] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
    std::copy(v, v + 6, out);
}
void RecorderHost::ShowSysMsg(const char* text) { ::ShowSysMsg("%s", text); }
bool RecorderHost::MainPlayerPose(int& x, int& y, float& facing) {
    CMainPlayer* me = GetMainPlayer();
    if (!me) return false;
    x = me->X();
    y = me->Y();
    facing = me->GetDirection();
    return true;
}
void RecorderHost::PushInput(int32_t kind, uint32_t data0, uint32_t data1) {
    if (g_pInputMgr) g_pInputMgr->PushEvent({kind, static_cast<int32_t>(data0), static_cast<int32_t>(data1)});
}
bool RecorderHost::ApplyPath(const uint8_t* record) {
    CMainPlayer* me = GetMainPlayer();
    if (!me) return false;
    // The move request's layout: sequence, kind, x, y, then the kind's body
    // (a stand's facing, or a walk's count and waypoints).
    me->SetMoveSequence(static_cast<int32_t>(bytes::LoadLe32(record)));
    const int32_t x = static_cast<int32_t>(bytes::LoadLe32(record + 5));
    const int32_t y = static_cast<int32_t>(bytes::LoadLe32(record + 9));
    ApplyMoveMsg(*me, record[4], std::span<const uint8_t>(record + 13, 255 - 13), x, y);
    return true;
}
void RecorderHost::BeginSession(const char* accountNumber) {
    if (AccountData* account = GetAccountData()) {
        account->GetLoginRecordByName(accountNumber);
        account->loginName = accountNumber;
    }
    SetGameState(kStateLoginWait, 0, 0);
}
void RecorderHost::SeedGenerators(uint32_t seed) {
    SetFixedSeeding(true);
    YxSrand(seed);
    World().random.Seed(seed);
    if (g_pGameData) {
        g_pGameData->mapState().targetMover.random().Seed(seed);
        if (EffectMgr* effects = g_pGameData->effectMgr()) {
            effects->SetWeatherSeed(seed);
            if (FallingParticles* w = effects->MapWeather()) w->Seed(seed);
            if (FallingParticles* w = effects->SpecialWeather()) w->Seed(seed);
        }
    }
    if (g_pNetClient && g_pNetClient->link()) g_pNetClient->link()->random.Seed(seed);
}
bool RecorderHost::CurrentCursor(std::string& name, uint32_t& phaseMs) {
    const UiRoot* root = GetUiRoot();
    const AnimatedPicture* cursor = root ? root->GetCurrentCursor() : nullptr;
    if (!cursor) return false;
    name = cursor->GetName();
    phaseMs = static_cast<uint32_t>(std::max(0.0f, cursor->elapsed_) * 1000.0f + 0.5f);
    return true;
}
void RecorderHost::RestoreCursor(const std::string& name, uint32_t phaseMs) {
    UiRoot* root = GetUiRoot();
    if (root && !root->RestoreCursor(name, static_cast<float>(phaseMs) / 1000.0f))
        LogMessage("replay: the recorded cursor %s is not in the interface", name.c_str());
}
void RecorderHost::EndSession() {
    if (g_pGameData) g_pGameData->LeaveGame(kLeaveQuit);
}

CGameRecorder::CGameRecorder() = default;
CGameRecorder::~CGameRecorder() = default;

RecorderHost& CGameRecorder::RunningHost() {
    static RecorderHost running;
    return running;
}

void CGameRecorder::SetHost(RecorderHost* host) { host_ = host; }

void CGameRecorder::SetMode(int mode) {
    mode_ = mode;
    active_ = false;
}

void CGameRecorder::Clear() {
    // The storage keeps its memory for the next recording: filling fresh
    // pages again costs more than the recording itself.
    store_.Resize(0);
    offsets_.clear();
    indexed_ = 0;
    dueNetEvents_.clear();
    dueNext_ = 0;
    packedAccount_.clear();
    packedAccount_.shrink_to_fit();
    speed_ = 1;
    accountSize_ = 0;
    markerCount_ = 0;
    inputMasked_ = 0;
    eventBytes_ = 0;
    full_ = false;
    std::memset(cursorName_, 0, sizeof cursorName_);
    cursorPhaseMs_ = 0;
}

void CGameRecorder::StartRecording() {
    if (mode_ != kRecording) return;
    Clear();
    // The storage's first pages are handed out here and the next ones on
    // its worker from now on, so the first frames do not pay for them; the
    // events are staged in a ring the recording thread keeps in its cache
    // (a failure here shows when the first event is taken).
    store_.Start(kFirstPages);
    // The account copy is compressed straight from memory: no working files.
    const std::vector<uint8_t> account = host().AccountBytes();
    uLongf packed = compressBound(account.size());
    packedAccount_.resize(packed);
    if (compress(packedAccount_.data(), &packed, account.data(), account.size()) == Z_OK) {
        packedAccount_.resize(packed);
        accountSize_ = static_cast<uint32_t>(account.size());
    } else {
        LogError("recorder: the account settings did not compress; the replay carries none");
        packedAccount_.clear();
        accountSize_ = 0;
    }
    frame_ = 0;
    active_ = true;
    if (testClock_) {
        // A playback of this clock falls due one step after each event's
        // time, at origin + time: live frames must show that tick too.
        testClock_->SetTick(kTestClockOrigin + kFirstEventTick + testClock_->StepMs());
    }
    clock_ = static_cast<int32_t>(host().GetTick() - kFirstEventTick);
    CopyText(accountNumber_, sizeof accountNumber_, host().AccountName());
    std::string cluster, world, zone;
    if (host().ServerNames(cluster, world, zone)) {
        CopyText(clusterName_, sizeof clusterName_, cluster);
        CopyText(worldName_, sizeof worldName_, world);
        CopyText(zoneName_, sizeof zoneName_, zone);
    }
    screenType_ = host().GetConfigValue("screentype");
    fullScreen_ = host().GetConfigValue("fullscreen");
    std::string cursor;
    uint32_t phase = 0;
    if (host().CurrentCursor(cursor, phase)) {
        CopyText(cursorName_, sizeof cursorName_, cursor);
        cursorPhaseMs_ = phase;
    }
    host().SeedGenerators(kSessionSeed);
}

void CGameRecorder::SetKey(const uint8_t* key, int length) {
    if (!key || length <= 0) return;
    std::memcpy(sessionKey_, key, std::min<size_t>(size_t(length), sizeof sessionKey_));
}

void CGameRecorder::NoteFull() {
    if (!full_) {
        // Memory is not unbounded: keep what was taken, take nothing more.
        full_ = true;
        LogMessage("recorder: the recording reached %llu bytes and stops taking events",
                   static_cast<unsigned long long>(eventBytes_));
        host().ShowSysMsg("游戏录像已达到最大长度，之后的内容不再录制");
    }
}

uint8_t* CGameRecorder::Append(int32_t type, size_t payload) {
    const size_t size = kEventHead + payload;
    uint8_t* at = store_.Append(size);
    if (!at) {
        if (!full_) {
            full_ = true;
            LogError("recorder: no memory for more events; the recording stops taking them");
            host().ShowSysMsg("游戏录像已达到最大长度，之后的内容不再录制");
        }
        return nullptr;
    }
    bytes::StoreLe32(at, static_cast<uint32_t>(type));
    bytes::StoreLe32(at + 4, host().GetTick() - static_cast<uint32_t>(clock_));
    bytes::StoreLe32(at + 8, static_cast<uint32_t>(frame_));
    eventBytes_ += size;
    if (eventBytes_ >= eventLimit_) NoteFull();
    return at + kEventHead;
}

bool CGameRecorder::MasksInput(int32_t kind) const {
    if (inputMasked_) return true;
    const bool key = kind == kInKeyDown || kind == kInKeyUp || kind == kInKeyTap || kind == kInKeyRepeat || kind == kInChar;
    if (!key) return false;
    const auto* edit = dynamic_cast<const EDIT*>(GetUiFocus());
    return edit && edit->IsPassword();
}

void CGameRecorder::AddInputEvent(int32_t kind, uint32_t data0, uint32_t data1) {
    if (!Taking() || MasksInput(kind)) return;
    uint8_t* p = Append(ReplayEvent::kInput, kInputPayload);
    if (!p) return;
    bytes::StoreLe32(p, static_cast<uint32_t>(kind));
    bytes::StoreLe32(p + 4, data0);
    bytes::StoreLe32(p + 8, data1);
}

void CGameRecorder::AddNetEvent(const NetLink& link) {
    if (!Taking()) return;
    const size_t length = size_t(std::max(0, link.headerLength)) + size_t(std::max(0, link.bodyLength));
    if (link.headerLength < kMessageHeaderSize || length > link.receiveArea.size()) {
        LogError("recorder: a frame of %d + %d bytes does not fit the receive area; not recorded", link.headerLength,
                 link.bodyLength);
        return;
    }
    // The frame's one copy: from the receive area straight into the storage.
    uint8_t* p = Append(ReplayEvent::kNetFrame, kFramePrefix + length);
    if (!p) return;
    bytes::StoreLe32(p, static_cast<uint32_t>(link.headerLength));
    bytes::StoreLe32(p + 4, static_cast<uint32_t>(link.bodyLength));
    bytes::StoreLe32(p + 8, static_cast<uint32_t>(link.codecVersion));
    std::memcpy(p + kFramePrefix, link.receiveArea.data(), length);
}

void CGameRecorder::AddPathEvent(int32_t sequence, const int32_t (*points)[2], int count) {
    if (!Taking()) return;
    std::array<uint8_t, 255> rec{};
    bytes::StoreLe32(rec.data(), static_cast<uint32_t>(sequence));
    if (points && count > 0) {
        rec[4] = 0;
        bytes::StoreLe32(rec.data() + 5, static_cast<uint32_t>(points[0][0]));
        bytes::StoreLe32(rec.data() + 9, static_cast<uint32_t>(points[0][1]));
        const int further = std::min(count - 1, 30);
        rec[13] = static_cast<uint8_t>(further);
        for (int i = 0; i < further; ++i) {
            bytes::StoreLe32(rec.data() + 14 + i * 8, static_cast<uint32_t>(points[i + 1][0]));
            bytes::StoreLe32(rec.data() + 18 + i * 8, static_cast<uint32_t>(points[i + 1][1]));
        }
    } else {
        int x = 0, y = 0;
        float facing = 0;
        if (host().MainPlayerPose(x, y, facing)) {
            rec[4] = 99;
            bytes::StoreLe32(rec.data() + 5, static_cast<uint32_t>(x));
            bytes::StoreLe32(rec.data() + 9, static_cast<uint32_t>(y));
            rec[13] = static_cast<uint8_t>(static_cast<int>(facing * 0.5f));
        }
    }
    if (uint8_t* p = Append(ReplayEvent::kPath, kPathPayload)) std::memcpy(p, rec.data(), kPathPayload);
}

void CGameRecorder::AdjustStartTick(int32_t ms) {
    if (!IsRecording()) return;
    // The room is for the real time a map load adds to a playback's clock.
    // A test clock's playback steps the same time per frame whatever a load
    // takes, so the time line stays as the frames were.
    if (testClock_) return;
    const int32_t d = 10000 - ms;
    if (d > 0) clock_ -= d;
}

void CGameRecorder::Tick(uint32_t frameMs) {
    if (mode_ == kRecording) {
        if (active_) ++frame_;
        return;
    }
    if (mode_ != kPlayback) return;
    if (endRequested_.exchange(false)) {
        if (active_) EndPlayback();
        return;
    }
    if (!active_ || paused_) return;
    ++frame_;
    // A recording's ticks may lie anywhere up to 2^32 ms: the clock stops at
    // its top instead of wrapping back before events already played.
    clock_ = static_cast<int32_t>(std::min<int64_t>(int64_t(clock_) + frameMs, INT32_MAX));
    if (!startSeeded_ && clock_ > static_cast<int32_t>(kFirstEventTick)) {
        // The recording seeded its generators where its time line starts; the
        // frames before it here (the account's pages) drew numbers of their own.
        startSeeded_ = true;
        host().SeedGenerators(kSessionSeed);
        // The cursor too is taken up where the recording's time line starts
        // (an older replay carries none: the cursor shown stays).
        if (cursorName_[0]) host().RestoreCursor(cursorName_, cursorPhaseMs_);
    }
    dueNetEvents_.clear();
    dueNext_ = 0;
    const size_t count = EventCount();
    while (static_cast<size_t>(cursor_) < count) {
        const ReplayEvent e = EventAt(size_t(cursor_));
        if (static_cast<int64_t>(e.tick) >= clock_) return;
        switch (e.type) {
        case ReplayEvent::kInput: host().PushInput(e.kind, e.data0, e.data1); break;
        case ReplayEvent::kNetFrame: dueNetEvents_.push_back(size_t(cursor_)); break;
        case ReplayEvent::kPath:
            if (e.path.size() == kPathPayload) host().ApplyPath(e.path.data());
            break;
        default: break;  // task events are read, never replayed
        }
        ++cursor_;
    }
    EndPlayback();
}

void CGameRecorder::BeginPlayback() {
    if (mode_ != kPlayback) return;
    host().BeginSession(accountNumber_);
    host().SeedGenerators(kSessionSeed);
    cursor_ = 0;
    clock_ = 0;
    dueNetEvents_.clear();
    dueNext_ = 0;
    speed_ = 1;
    active_ = true;
    paused_ = false;
    endRequested_ = false;
    startSeeded_ = false;
    frame_ = 0;
}

bool CGameRecorder::NextNetMessage(NetLink& link) {
    if (dueNext_ >= dueNetEvents_.size()) return false;
    const ReplayEvent e = EventAt(dueNetEvents_[dueNext_++]);
    const size_t length = e.frameBytes.size();
    if (length > link.receiveArea.size()) return false;
    std::memcpy(link.receiveArea.data(), e.frameBytes.data(), length);
    link.headerLength = e.headerLength;
    link.bodyLength = e.bodyLength;
    link.progress = 0;
    // Each frame decodes under the version its link had: version 0 would
    // read fields that version left out.
    link.codecVersion = e.codecVersion;
    return true;
}

void CGameRecorder::SpeedUp() {
    if (IsPlaying() && speed_ < 2) ++speed_;
}

void CGameRecorder::SlowDown() {
    if (IsPlaying() && speed_ > 1) --speed_;
}

void CGameRecorder::EndPlayback() {
    // Frames that fell due with the last event still reach this frame's pump.
    clock_ = 0;
    cursor_ = 0;
    paused_ = false;
    if (endNotice_) endNotice_();
    host().EndSession();
    active_ = false;
    SetFixedSeeding(false);
}

void CGameRecorder::EndRecording() {
    if (!IsRecording()) return;
    active_ = false;
    // The staged events reach the storage now, not at the first read.
    store_.Flush();
    SetFixedSeeding(false);
    int t[6];
    host().LocalTime(t);
    char name[64];
    std::snprintf(name, sizeof name, "record/%d_%.2d_%.2d/%.2d_%.2d_%.2d.wqp", t[0], t[1], t[2], t[3], t[4], t[5]);
    filePath_ = host().ProgramDir() + name;
}

void CGameRecorder::WriteHead(ByteWriter& out) const {
    out.I32(kVersion);
    out.I32(screenType_);
    out.I32(fullScreen_);
    out.U32(static_cast<uint32_t>(packedAccount_.size()));
    out.U32(accountSize_);
    out.U32(static_cast<uint32_t>(EventCount()));
    out.Bytes(accountNumber_, sizeof accountNumber_);
    out.Bytes(clusterName_, sizeof clusterName_);
    out.Bytes(worldName_, sizeof worldName_);
    out.Bytes(zoneName_, sizeof zoneName_);
    out.Bytes(sessionKey_, sizeof sessionKey_);
    out.Bytes(packedAccount_.data(), packedAccount_.size());
}

void CGameRecorder::WriteCursorTrailer(ByteWriter& out) const {
    out.Bytes(kCursorTrailerTag, sizeof kCursorTrailerTag);
    out.Bytes(cursorName_, sizeof cursorName_);
    out.U32(cursorPhaseMs_);
}

std::vector<uint8_t> CGameRecorder::Serialize() const {
    ByteWriter out(kHeaderSize + packedAccount_.size() + store_.size() + kCursorTrailerSize);
    WriteHead(out);
    out.Bytes(store_.data(), store_.size());
    WriteCursorTrailer(out);
    return out.Take();
}

bool CGameRecorder::WriteFile() {
    if (mode_ != kRecording || filePath_.empty()) return false;
    // Written beside the target and renamed into place only when whole: a
    // failed write leaves neither a partial replay nor a working file. The
    // events are stored as the file holds them: one write.
    platform::SafeFileWriter file;
    bool good = file.Open(filePath_);
    if (good) {
        ByteWriter head(kHeaderSize + packedAccount_.size());
        WriteHead(head);
        ByteWriter trailer(kCursorTrailerSize);
        WriteCursorTrailer(trailer);
        good = file.Write(head.Data(), head.Size()) && file.Write(store_.data(), store_.size()) &&
               file.Write(trailer.Data(), trailer.Size()) && file.Commit();
    }
    if (!good) {
        file.Abandon();
        LogMessage("recorder: cannot write the replay %s", filePath_.c_str());
        host().ShowSysMsg("游戏录像失败，请检查重新录制!");
        return false;
    }
    char line[512];
    std::snprintf(line, sizeof line, "游戏录像成功，存储为%s", filePath_.c_str());
    host().ShowSysMsg(line);
    return true;
}

std::string CGameRecorder::WriteTextLog() {
    if (filePath_.empty()) return filePath_;
    std::string path = filePath_ + ".txt";
    if (path.size() > 259) path.resize(259);
    std::FILE* f = std::fopen(platform::NormalizeSeparators(path).c_str(), "w");
    if (!f) return filePath_;
    std::fprintf(f, "版本号:%d\n", version_);
    std::fprintf(f, "ScreenType:%d\n", screenType_);
    std::fprintf(f, "FullScreen:%d\n", fullScreen_);
    std::fprintf(f, "压缩后的account大小:%u\n", packedAccountSize());
    std::fprintf(f, "压缩之前的原始account大小:%u\n", accountSize_);
    std::fprintf(f, "总录像记录数:%u\n", static_cast<unsigned>(EventCount()));
    std::fprintf(f, "录像的Yx号码:%s\n", accountNumber_);
    std::fprintf(f, "cluster:%s\n", clusterName_);
    std::fprintf(f, "world:%s\n", worldName_);
    std::fprintf(f, "zone:%s\n", zoneName_);
    std::fprintf(f, "key:略\n");
    for (const ReplayEvent e : events()) {
        std::fprintf(f, "时序: %u 帧序: %u ", e.tick, e.frame);
        switch (e.type) {
        case ReplayEvent::kInput:
            std::fprintf(f, "输入操作: type=%d data[0]=%u data[1]=%u", e.kind, e.data0, e.data1);
            break;
        case ReplayEvent::kNetFrame:
            std::fprintf(f, "网络操作: HeadLen=%d BodyLen=%d Version=%d 包缓存内容略", e.headerLength, e.bodyLength,
                         e.codecVersion);
            break;
        case ReplayEvent::kTask:
            std::fprintf(f, "主玩家任务队列: typeid=%d ", e.taskTypeId);
            for (int i = 0; i < 4; ++i) std::fprintf(f, "userdata.%d=%d ", i, e.taskUserData[i]);
            std::fprintf(f, "pushtype=%d", e.taskPushType);
            break;
        case ReplayEvent::kPath: std::fprintf(f, "主玩家移动路径: 略"); break;
        default: break;
        }
        std::fputc('\n', f);
    }
    std::fclose(f);
    char line[600];
    std::snprintf(line, sizeof line, "游戏录像成功，录像LOG存储为%s", path.c_str());
    host().ShowSysMsg(line);
    return filePath_;
}

bool CGameRecorder::ReadFile(const std::string& path) {
    // Read in place from the page cache: a long recording is not copied twice.
    platform::MappedFile file;
    if (!file.Open(platform::ResolvePath(path))) return false;
    return ReadBytes(file.data(), file.size());
}

bool CGameRecorder::ReadBytes(const uint8_t* data, size_t size) {
    Clear();
    ByteReader in(data, size);
    int32_t version = 0;
    int32_t screenType = 0, fullScreen = 0;
    uint32_t packed = 0, account = 0, count = 0;
    in.I32(version);
    if (version > 100) {
        in.I32(screenType);
        in.I32(fullScreen);
    }
    in.U32(packed);
    in.U32(account);
    in.U32(count);
    ReadText(in, accountNumber_, sizeof accountNumber_);
    ReadText(in, clusterName_, sizeof clusterName_);
    ReadText(in, worldName_, sizeof worldName_);
    ReadText(in, zoneName_, sizeof zoneName_);
    in.Bytes(sessionKey_, sizeof sessionKey_);
    if (version >= 102) {
        ReadText(in, cursorName_, sizeof cursorName_);
        in.U32(cursorPhaseMs_);
    }
    // Sizes come from the file: each is checked against what the file holds.
    if (!in.Ok() || packed > in.Remaining() || account > kMaxAccountSize) {
        if (in.Ok()) LogError("replay: the account copy (%u of %u bytes) does not fit the file", packed, account);
        Clear();
        return false;
    }
    version_ = version;
    screenType_ = screenType;
    fullScreen_ = fullScreen;
    packedAccount_.assign(in.Rest().data(), in.Rest().data() + packed);
    in.Skip(packed);
    accountSize_ = account;
    // The count sizes nothing: events are read until it is reached, each
    // checked against the bytes left. They are taken in as the file holds
    // them, with one copy of the whole block once every event has passed.
    const uint8_t* first = in.Rest().data();
    offsets_.reserve(std::min<size_t>(count, in.Remaining() / kEventHead));
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = size_t(in.Rest().data() - first);
        int32_t type = 0;
        uint32_t tick = 0, frame = 0;
        in.I32(type);
        in.U32(tick);
        in.U32(frame);
        if (type == ReplayEvent::kNetFrame) {
            int32_t h = 0, b = 0, v = 0;
            in.I32(h);
            in.I32(b);
            in.I32(v);
            const int64_t length = int64_t(h) + b;
            if (!in.Ok() || h < kMessageHeaderSize || b < 0 || length > kMaxFrameLength || !in.Skip(size_t(length))) {
                if (in.Ok()) LogError("replay: event %u has a frame of %d + %d bytes", i, h, b);
                else LogError("replay: the file ends inside event %u of %u", i, count);
                Clear();
                return false;
            }
        } else {
            in.Skip(PayloadSize(type));
        }
        if (!in.Ok()) {
            LogError("replay: the file ends inside event %u of %u", i, count);
            Clear();
            return false;
        }
        offsets_.push_back(at);
    }
    const size_t used = size_t(in.Rest().data() - first);
    // The cursor trailer after the events (files of version 102 carry the
    // cursor in their header instead).
    if (version < 102 && in.Remaining() >= kCursorTrailerSize &&
        std::memcmp(in.Rest().data(), kCursorTrailerTag, sizeof kCursorTrailerTag) == 0) {
        in.Skip(sizeof kCursorTrailerTag);
        ReadText(in, cursorName_, sizeof cursorName_);
        in.U32(cursorPhaseMs_);
    }
    if (!store_.Resize(used)) {
        LogError("replay: no memory for %zu bytes of events", used);
        Clear();
        return false;
    }
    if (used) std::memcpy(store_.room(), first, used);
    indexed_ = used;
    return true;
}

void CGameRecorder::IndexEvents() const {
    // Every stored event was checked whole when it was taken or read.
    const uint8_t* data = store_.data();
    while (indexed_ < store_.size()) {
        const uint8_t* p = data + indexed_;
        const int32_t type = LoadI32(p);
        size_t size = kEventHead + PayloadSize(type);
        if (type == ReplayEvent::kNetFrame)
            size += size_t(LoadI32(p + kEventHead)) + size_t(LoadI32(p + kEventHead + 4));
        offsets_.push_back(indexed_);
        indexed_ += size;
    }
}

ReplayEvent CGameRecorder::EventAt(size_t i) const {
    ReplayEvent e;
    if (i >= EventCount()) return e;
    // Every stored event was checked whole when it was taken or read.
    const uint8_t* p = store_.data() + offsets_[i];
    e.type = LoadI32(p);
    e.tick = bytes::LoadLe32(p + 4);
    e.frame = bytes::LoadLe32(p + 8);
    p += kEventHead;
    switch (e.type) {
    case ReplayEvent::kInput:
        e.kind = LoadI32(p);
        e.data0 = bytes::LoadLe32(p + 4);
        e.data1 = bytes::LoadLe32(p + 8);
        break;
    case ReplayEvent::kNetFrame:
        e.headerLength = LoadI32(p);
        e.bodyLength = LoadI32(p + 4);
        e.codecVersion = LoadI32(p + 8);
        e.frameBytes = {p + kFramePrefix, size_t(e.headerLength) + size_t(e.bodyLength)};
        break;
    case ReplayEvent::kTask:
        e.taskTypeId = LoadI32(p);
        for (int k = 0; k < 4; ++k) e.taskUserData[k] = LoadI32(p + 4 + 4 * k);
        e.taskPushType = LoadI32(p + 20);
        break;
    case ReplayEvent::kPath: e.path = {p, kPathPayload}; break;
    default: break;
    }
    return e;
}

size_t ReplayEvents::size() const { return rec_->EventCount(); }
ReplayEvent ReplayEvents::operator[](size_t i) const { return rec_->EventAt(i); }

std::vector<uint8_t> CGameRecorder::ReplayAccount(std::string& cluster, std::string& world, std::string& zone) const {
    cluster = GetClusterName();
    world = GetWorldName();
    zone = GetZoneName();
    return ExtractAccountBytes();
}

std::vector<uint8_t> CGameRecorder::ExtractAccountBytes() const {
    std::vector<uint8_t> out(accountSize_);
    uLongf size = accountSize_;
    if (accountSize_ == 0 ||
        uncompress(out.data(), &size, packedAccount_.data(), packedAccount_.size()) != Z_OK || size != accountSize_) {
        LogError("replay: the account copy does not decompress to its %u bytes", accountSize_);
        return {};
    }
    return out;
}

std::FILE* CGameRecorder::ExtractAccountFile() const {
    const std::vector<uint8_t> bytes = ExtractAccountBytes();
    if (bytes.empty()) return nullptr;
    return platform::OpenPrivateCopy(host().ProgramDir(), bytes.data(), bytes.size());
}

void CGameRecorder::CopyKeyTo(uint8_t* out, int length) const {
    if (!out || length <= 0) return;
    std::memcpy(out, sessionKey_, std::min<size_t>(size_t(length), sizeof sessionKey_));
}

bool RecordingOptionOn() {
    const AccountData* account = GetAccountData();
    return account && account->record != 0;
}

void SetRecordingOption(bool on) {
    if (AccountData* account = GetAccountData()) account->record = on ? 1 : 0;
}

CGameRecorder& GameRecorder() {
    static CGameRecorder recorder;
    return recorder;
}
