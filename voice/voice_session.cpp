/*
 * Runs the voice session: it loads the network component, starts it with a filled block and feeds
 * its events to the team and whisper talks. Component callbacks just pack their arguments into
 * records on a queue under lock_; Update, called on the game thread, takes them off and routes
 * them by channel kind. Notices use the same queue, so even a failed Init shows its text through a
 * later Update. Init returning 0 means the component accepted the block; the session counts as
 * initialised once Update has handled INIT_OK. Stop undoes Init in a fixed order and may be called
 * repeatedly.
 */
#include "voice/voice_session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/update_config.h"
#include "net/proto/proxy.h"
#include "platform/local_route.h"
#include "platform/net_socket.h"
#include "voice/talker.h"
#include "voice/team_talk.h"
#include "voice/voice_blocks.h"
#include "voice/voice_log.h"
#include "voice/whisper_talk.h"

namespace {

std::string& Folder() {
    static std::string folder;
    return folder;
}

// Accepts 1 to 65535 with nothing after the digits: "8000" passes, "8000x", "0" and "65536" do
// not. The port is left untouched on failure, so callers keep their default.
bool ParsePort(const char* text, uint16_t* port) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end || v <= 0 || v > 65535) return false;
    *port = static_cast<uint16_t>(v);
    return true;
}

}  // namespace

HResult CreateVoiceComponent(ComModule* module, const char* dllName, const Clsid& clsid, const Iid& iid, void** object);

void SetVoiceComponentFolder(const std::string& folder) { Folder() = folder; }
const std::string& CNewVoiceTalk::ComponentFolder() { return Folder(); }

// A file that cannot be opened gives the defaults. Unknown keys are skipped, and a repeated key
// takes its last valid value.
VoiceConfig ReadVoiceConfig(const char* path) {
    VoiceConfig c;
    std::FILE* f = path ? std::fopen(path, "r") : nullptr;
    if (!f) return c;
    char line[kConfigLineMax + 1];
    while (ReadConfigLine(f, line)) {
        // Split at the first '=', so a value may itself contain one.
        char* eq = std::strchr(line, '=');
        if (!eq || line[0] == '#' || line[0] == ';') continue;
        *eq = 0;
        const std::string key = line;
        const char* value = eq + 1;
        uint32_t address = 0;
        if (key == "relay" || key == "talker") {
            if (!platform::ParseIpv4(value, &address)) {
                VLOG("voice.cfg: %s=%s is not a dotted address", key.c_str(), value);
                continue;
            }
            (key == "relay" ? c.relay : c.talkerServer) = value;
        } else if (key == "relay_port") {
            if (!ParsePort(value, &c.relayPort)) VLOG("voice.cfg: relay_port=%s is not a port", value);
        } else if (key == "relay_host1") {
            c.relayHost1 = value;
        } else if (key == "relay_host2") {
            c.relayHost2 = value;
        }
    }
    std::fclose(f);
    return c;
}

CNewVoiceTalk::CNewVoiceTalk() = default;

CNewVoiceTalk::~CNewVoiceTalk() {
    // Must come first: once it returns the component is gone and no callback can reach the members
    // freed below.
    Stop();
    teamCallers_.clear();
    whisperCallers_.clear();
    team_.reset();
    whisper_.reset();
    // Takes lock_ itself, so it has to run before the guard below.
    FreeQueue();
    std::lock_guard<std::mutex> guard(lock_);
    channelKinds_.clear();
}

// One list for the whole process: held notices outlive a session and are shown through the
// callbacks of whichever session releases them.
std::vector<std::unique_ptr<VoiceEvent>>& CNewVoiceTalk::HeldNotices() {
    static std::vector<std::unique_ptr<VoiceEvent>> held;
    return held;
}

std::string CNewVoiceTalk::GetLocalIpText() {
    // The address our relay traffic leaves from; the host name's address
    // when no route is known (which on many systems is a loopback alias).
    uint32_t relay = 0;
    if (platform::ParseIpv4(config_.relay, &relay)) {
        const uint32_t local = platform::LocalAddressToward(relay, config_.relayPort);
        if (local != 0) return platform::FormatIpv4(local);
    }
    uint32_t address = 0;
    const std::string host = platform::LocalHostName();
    if (!host.empty() && platform::ResolveIpv4(host, &address)) return platform::FormatIpv4(address);
    // Nothing found: the earlier value is returned, so Init's assignment leaves localIp_ as it
    // was.
    return localIp_;
}

int CNewVoiceTalk::Init(int32_t appValue, int32_t uin, const uint8_t* sig, int32_t sigLen, const uint8_t* key,
                        int32_t keyLen) {
    // initialised_ is set when INIT_OK is handled, so a second Init before that is not refused; it
    // tears the first one down and starts again.
    if (initialised_) return kVoiceInitRunning;
    uin_ = uin;
    // From here notices are held back until SetTextHold(0).
    hold_ = 1;
    appValue_ = appValue;
    // Clears what an earlier Init left behind, whether it failed or is still waiting for INIT_OK.
    Stop();
    random_.Seed(static_cast<uint32_t>(std::time(nullptr)));
    loopbackPort_ = 9999;
    // The two ranges lie apart, so the ports cannot be equal: a remainder of 45 in both draws
    // gives 13045 and 12045.
    port1_ = static_cast<uint16_t>(13000 + random_.Next() % 255);
    port2_ = static_cast<uint16_t>(12000 + random_.Next() % 255);
    config_ = ReadVoiceConfig(kVoiceConfigFile);

    // The block holds 128 bytes of each; a longer one would be cut and the
    // relay would refuse a signature we never sent whole.
    if (keyLen < 0 || keyLen > kVoiceKeyMax || sigLen < 0 || sigLen > kVoiceKeyMax || (keyLen && !key) ||
        (sigLen && !sig)) {
        // A negative length, or a length without its buffer, ends here too, before any component
        // is made.
        VLOG("CreateVoiceTalk: key (%d bytes) or signature (%d bytes) over %d bytes", keyLen, sigLen, kVoiceKeyMax);
        LogError("voice: key or signature longer than %d bytes refused", kVoiceKeyMax);
        return kVoiceKeyTooLong;
    }

    void* object = nullptr;
    const HResult made = CreateVoiceComponent(&module_, kVoiceNetLibrary, kClsidVoiceNet, kIidVoiceNetComponent, &object);
    if (made != kSOk || !object) {
        FreeComDll(&module_);
        char text[64];
        std::snprintf(text, sizeof text, "开启聊天功能失败2[0x%x]！", static_cast<uint32_t>(made));
        PostNotice(kNoticeSession, text);
        return kVoiceNoComponent;
    }
    // The session holds this reference until Stop releases it.
    net_ = static_cast<VoiceNetComponent*>(object);
    localIp_ = GetLocalIpText();

    VoiceNetInitValues v;
    v.uin = uin_;
    v.localIp = localIp_;
    v.port1 = port1_;
    v.port2 = port2_;
    v.loopbackPort = loopbackPort_;
    v.relay = config_.relay;
    v.relayPort = config_.relayPort;
    // The separator is written even when a host is empty: "a" and "" give "a;".
    v.relayHosts = config_.relayHost1 + ";" + config_.relayHost2;
    v.relayHostPort = config_.relayPort;
    // With length 0 the pointer may be null, so it is not touched.
    if (keyLen) v.key.assign(key, key + keyLen);
    if (sigLen) v.sig.assign(sig, sig + sigLen);
    v.service = service_;
    TheVoiceLog().Write("Key Buf Len: %d", keyLen);
    TheVoiceLog().DumpBytes("Key Buf:", key, keyLen);
    TheVoiceLog().Write("Sig Buf Len: %d", sigLen);
    TheVoiceLog().DumpBytes("Sig Buf:", sig, sigLen);
    ProxyConfig proxy{};
    // With any other result the block keeps kVoiceProxyNone.
    if (ReadProxyConfig(&proxy, kProxyConfigFile) == 1) SetVoiceProxy(v, proxy);
    const std::vector<uint8_t> block = BuildVoiceNetInit(v);

    // Callbacks may arrive from the component's thread from here on, before the talks below exist.
    // That works because they just queue records, which Update handles later on the game thread.
    const HResult r = net_->Init(block.data(), static_cast<int32_t>(block.size()), this);
    // net_ stays set after a failure; the next Stop, which Init also calls, takes it down.
    if (r != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "开启聊天功能失败1[0x%x]！", static_cast<uint32_t>(r));
        PostNotice(kNoticeSession, text);
        return kVoiceComponentInitFailed;
    }
    if (!team_) team_ = std::make_unique<CTeamTalk>(this);
    if (!whisper_) whisper_ = std::make_unique<CWhisperTalk>(this);
    return 0;
}

void CNewVoiceTalk::StopVoiceTalk() {
    if (team_) team_->EndTeamTalk();
    if (whisper_) whisper_->EndAllWhisper();
    // Drops records not yet handled, unseen notices included; notices already held stay.
    FreeQueue();
}

// The order matters: the talks end and the callback is detached while the component still runs,
// then Uninit stops its threads, and just then are the reference and the library given up.
void CNewVoiceTalk::Stop() {
    StopVoiceTalk();
    if (net_) {
        net_->DetachCallback(this, 0);
        // The talks close their channels while the component still runs.
        team_.reset();
        whisper_.reset();
        if (testTalker_) ReleaseTalker(testTalker_);
        net_->Uninit();
        VoiceNetComponent* net = net_;
        net_ = nullptr;
        // Release runs code inside the library, so the library is freed after it.
        net->Release();
        FreeComDll(&module_);
        // Records the component posted before it stopped name channels that
        // are gone.
        FreeQueue();
    }
    // Outside the block, so that Init is accepted again even when no component was there.
    initialised_ = 0;
}

void CNewVoiceTalk::FreeQueue() {
    std::lock_guard<std::mutex> guard(lock_);
    queue_.clear();
}

// ---- the queue -----------------------------------------------------------------

void CNewVoiceTalk::PostMessage(std::unique_ptr<VoiceEvent> e) {
    size_t size = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        queue_.push_back(std::move(e));
        size = queue_.size();
    }
    // Logged after the guard is gone, so the log's lock and file write never hold up the queue.
    VLOG("PostMessage (size=%d)", static_cast<int>(size));
}

void CNewVoiceTalk::PostNotice(int32_t kind, const std::string& text) {
    auto e = std::make_unique<VoiceEvent>();
    e->type = kEventNotice;
    // Counts bytes, not characters, plus the terminator: a 4-byte text gives 17.
    e->length = static_cast<int32_t>(12 + text.size() + 1);
    e->noticeKind = kind;
    e->text = text;
    PostMessage(std::move(e));
}

void CNewVoiceTalk::PostTalkerMessage(int32_t code, int32_t channel) {
    auto e = std::make_unique<VoiceEvent>();
    e->type = kEventTalker;
    e->length = 16;
    e->a = code;
    // Talker records carry the channel in b, channel records in a; the handlers depend on this.
    e->b = channel;
    PostMessage(std::move(e));
}

size_t CNewVoiceTalk::QueueSize() {
    std::lock_guard<std::mutex> guard(lock_);
    return queue_.size();
}

int32_t CNewVoiceTalk::GetChannelKind(int32_t channel) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = channelKinds_.find(channel);
    // An unknown channel gives kChannelKindNone, which the routing below drops. find is used
    // because indexing would add an entry.
    return it == channelKinds_.end() ? kChannelKindNone : it->second;
}

void CNewVoiceTalk::SetChannelKind(int32_t channel, int32_t kind) {
    std::lock_guard<std::mutex> guard(lock_);
    channelKinds_[channel] = kind;
}

int32_t CNewVoiceTalk::OnChannelMessage(int32_t channel, int32_t event, int32_t w, int32_t l) {
    VLOG("OnChannelMessage");
    auto e = std::make_unique<VoiceEvent>();
    e->type = kEventChannel;
    e->length = 24;
    // ProcessChannel reads these back as a channel, b event, c w and d l.
    e->a = channel;
    e->b = event;
    e->c = w;
    e->d = l;
    PostMessage(std::move(e));
    return 0;
}

int32_t CNewVoiceTalk::OnRecvData(int32_t channel, const uint8_t* data, int32_t length) {
    std::unique_ptr<UserMsg> msg = ParseUserMessage(channel, data, length);
    // Bytes that do not parse are dropped, and the component still gets 0.
    if (!msg) return 0;
    auto e = std::make_unique<VoiceEvent>();
    e->type = kEventUserMsg;
    e->length = msg->Size();
    e->msg = std::move(*msg);
    PostMessage(std::move(e));
    return 0;
}

void CNewVoiceTalk::Update() {
    if (team_) team_->UpdateTeamTalk();
    if (whisper_) whisper_->Update();
    // The count is taken once, so records posted by the handlers wait for the next Update. With 3
    // queued and one handler posting a notice, 3 are handled and 1 remains.
    size_t n = QueueSize();
    while (n-- > 0) {
        std::unique_ptr<VoiceEvent> e;
        size_t left = 0;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // A handler can empty the queue through FreeQueue, so the count may be too high by
            // now.
            if (queue_.empty()) break;
            e = std::move(queue_.front());
            queue_.pop_front();
            left = queue_.size();
        }
        // Handled with lock_ free, because handlers post notices and look up channel kinds, which
        // lock it again.
        VLOG("PopMessage (size=%d)", static_cast<int>(left));
        switch (e->type) {
        case kEventTalker: ProcessTalkerMessage(*e); break;
        case kEventChannel: ProcessChannel(*e); break;
        // Moved, since a held notice has to outlive this loop.
        case kEventNotice: DisplayNotice(std::move(e)); break;
        case kEventUserMsg: RouteUserMessage(*e); break;
        default: break;
        }
    }
}

void CNewVoiceTalk::ProcessTalkerMessage(const VoiceEvent& e) {
    VLOG("ProcessTalkerMessage!");
    const int32_t kind = GetChannelKind(e.b);
    if (kind == kChannelKindTeam && team_) {
        team_->OnTalkerMessage(e);
    } else if (kind == kChannelKindWhisper && whisper_) {
        VLOG("转发Talker消息给m_pWhisperTalk!");
        whisper_->OnTalkerMessage(e);
    }
}

void CNewVoiceTalk::RouteUserMessage(const VoiceEvent& e) {
    // The value of From() is looked up in the same channel map as a talker record's channel.
    const int32_t kind = GetChannelKind(e.msg.From());
    if (kind == kChannelKindTeam && team_) team_->OnUserMessage(e.msg);
    else if (kind == kChannelKindWhisper && whisper_) whisper_->OnUserMessage(e.msg);
}

void CNewVoiceTalk::ProcessChannel(const VoiceEvent& e) {
    const int32_t event = e.b, w = e.c, l = e.d;
    // l follows VoiceNetTalkKind, not the channel map: 2 means whisper here but team in the map. A
    // talk that does not exist gives null and the event falls through to the session.
    CTalkerMgr* talk = l == kNetKindTeam ? static_cast<CTalkerMgr*>(team_.get())
                       : l == kNetKindWhisper ? static_cast<CTalkerMgr*>(whisper_.get())
                                              : nullptr;
    // A talk that returns true has dealt with the event; otherwise the session looks at it below.
    if (talk && talk->ProcessChannel(e)) return;
    switch (event) {
    case INIT_OK:
        VLOG("INIT_OK (w:=%d;l:=%d)!", w, l);
        // A repeated INIT_OK gives no second notice.
        if (initialised_) return;
        initialised_ = 1;
        PostNotice(kNoticeSession, "语音通道初始化成功！");
        break;
    case INIT_FAIL:
        VLOG("INIT_FAIL (w:=%d;l:=%d)!", w, l);
        initialised_ = 0;
        PostNotice(kNoticeSession, "语音通道初始化失败！");
        break;
    case CHANNEL_CLOSE: VLOG("CNewVoiceTalk::ProcessChannel...::CHANNEL_CLOSE"); break;
    default: break;
    }
}

// ---- notices -------------------------------------------------------------------

void CNewVoiceTalk::SetTextHold(uint8_t hold) {
    if (hold == 0 && hold_) {
        // Cleared before the call, since DisplayNotice with null returns at once while the hold is
        // on.
        hold_ = 0;
        DisplayNotice(nullptr);
        return;
    }
    hold_ = hold;
}

// A null record means just showing what is held.
void CNewVoiceTalk::DisplayNotice(std::unique_ptr<VoiceEvent> e) {
    auto& held = HeldNotices();
    if (hold_) {
        if (!e) return;
        // At the cap the oldest notice gives way to the new one, and its text goes to the voice
        // log.
        if (held.size() >= kHeldNoticeCap) {
            VLOG("held notice dropped: %s", held.front()->text.c_str());
            held.erase(held.begin());
        }
        held.push_back(std::move(e));
        return;
    }
    // Held notices go first, so the texts appear in the order they were handled.
    for (auto& h : held) ShowNotice(*h);
    held.clear();
    if (e) ShowNotice(*e);
}

// Without a callback the text is dropped. The pointer passed on is valid as long as the record
// lives, so a callback that keeps the text must copy it.
void CNewVoiceTalk::ShowNotice(const VoiceEvent& e) {
    switch (e.noticeKind) {
    case kNoticeSession:
    case kNoticeTeam:
        if (callbackA_) callbackA_(e.text.c_str());
        break;
    case kNoticeWhisper:
        if (callbackB_) callbackB_(e.text.c_str());
        break;
    default: VLOG("%s", e.text.c_str()); break;
    }
}

// 0 sets the session and team callback, 2 the whisper one, 1 the third; 3 sets the last two and
// leaves the first alone. A null cb clears the chosen ones.
void CNewVoiceTalk::SetTextCallback(int flags, VoiceTextCallback cb) {
    if (flags == 0) callbackA_ = cb;
    if (flags & 2) callbackB_ = cb;
    if (flags & 1) callbackThird_ = cb;
}

std::string CNewVoiceTalk::Name(int32_t uin) const {
    if (nameCallback_) {
        const char* name = nameCallback_(uin);
        // A callback that knows no name gives an empty text; the "[123]" form is for when no
        // callback is set.
        return name ? name : "";
    }
    return "[" + std::to_string(uin) + "]";
}

int CNewVoiceTalk::AddCaller(std::vector<int32_t>& list, int32_t uin) {
    if (HasCaller(list, uin)) return 0;
    list.push_back(uin);
    return 1;
}

int CNewVoiceTalk::RemoveCaller(std::vector<int32_t>& list, int32_t uin) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == uin) {
            list.erase(it);
            // Returns at once: erase invalidates the iterator, and AddCaller lets no uin in twice.
            return 1;
        }
    }
    return 0;
}

bool CNewVoiceTalk::HasCaller(const std::vector<int32_t>& list, int32_t uin) {
    for (int32_t u : list) {
        if (u == uin) return true;
    }
    return false;
}

// ---- test talker and audio ----------------------------------------------------

void CNewVoiceTalk::StartVoiceTest() {
    // One test talker at a time; the earlier one is let go first.
    if (testTalker_) ReleaseTalker(testTalker_);
    testTalker_ = CTalker::Create(this, 0);
    testTalker_->Init(true);
    testTalker_->Start();
}

void CNewVoiceTalk::StopVoiceTest() {
    if (testTalker_) ReleaseTalker(testTalker_);
}

void CNewVoiceTalk::SetAudio(uint8_t on) {
    // Compares the raw values, so going from 1 to 2 still runs the loop, though the components get
    // 1 both times.
    if (on == audio_) return;
    audio_ = on;
    for (CTalkerMgr* talk : {static_cast<CTalkerMgr*>(team_.get()), static_cast<CTalkerMgr*>(whisper_.get())}) {
        if (!talk) continue;
        for (const auto& [channel, info] : talk->ChannelMap()) {
            // Channels whose talker or component does not exist yet are skipped; the choice stays
            // in audio_.
            if (info->talker && info->talker->Component()) info->talker->Component()->SetAudioEnabled(on ? 1 : 0);
        }
    }
}
