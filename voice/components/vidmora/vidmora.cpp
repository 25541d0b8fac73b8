// Vidmora: the voice talker component. Every talker of the process shares
// one audio engine: one capture device whose frames go to every talker that
// sends, and one playback device that mixes every talker's voice (a desktop
// has one microphone and one speaker). Each talker codes its channel's voice
// with Opus and carries it, and its call control, over the network
// component's media link.
//
// Path of a frame: capture -> the talker's process sink (the pitch effect)
// -> encode -> MEDIA -> (the other end) jitter buffer -> decode -> mix ->
// play. A conference leader's talkers also carry the other members' voices,
// so each member hears the leader mixed with the rest.
//
// Threads: the module calls on its game thread; media arrives on the network
// component's reader thread; the engine thread runs the 20 ms frames and
// fires every talker's events. The engine lock guards the talker list; each
// talker's lock its own state; events fire with neither held.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "core/byte_reader.h"
#include "platform/thread.h"
#include "platform/audio_stream.h"
#include "voice/components/component_factory.h"
#include "voice/components/component_trace.h"
#include "voice/components/vidmora/voice_codec.h"
#include "voice/voice_components.h"

namespace {

using namespace vidmora;

// The error codes of event 488: facility 29 audio input, 28 audio output.
constexpr int32_t kAudioInFailed = static_cast<int32_t>(0x801D0001u);
constexpr int32_t kAudioOutFailed = static_cast<int32_t>(0x801C0001u);
constexpr int kCallRetryMs = 300;
constexpr int kCallTries = 20;
constexpr size_t kPlaybackCap = kDeviceFrame * 10;  // 200 ms queued at most
constexpr size_t kCaptureCap = kDeviceFrame * 10;
// SetTalkerOption's options and their sizes.
constexpr int32_t kOptionMediaOut = 400, kOptionMedia = 401, kOptionOwn = 404;
constexpr int32_t kOptionOwnSize = 120, kOptionMediaSize = 96;
constexpr int32_t kOptionOwnCodec = 72 - 4;  // the codec value inside option 404
constexpr HResult kOptionRefused = static_cast<HResult>(0x80070057u);  // an invalid argument

class Talker;

// The process-wide engine: devices, the frame clock and the talker list.
class Engine {
public:
    static Engine* Acquire();
    static void Release();
    void Add(Talker* t);
    // Returns when the engine no longer uses t (neither in a frame nor
    // firing its events).
    void Remove(Talker* t);
    bool CaptureFailed() const { return !capture_; }
    bool PlaybackFailed() const { return !playback_; }

private:
    Engine();
    ~Engine();
    void Run(std::stop_token st);
    void Frame();
    bool MicFrame(int16_t* out);

    std::mutex lock_;  // talkers_
    std::vector<Talker*> talkers_;
    std::mutex firing_;  // held while events fire
    std::unique_ptr<platform::AudioCapture> capture_;
    std::unique_ptr<platform::AudioPlayback> playback_;
    bool primed_ = false;
    std::jthread thread_;
};

std::mutex g_engineLock;
Engine* g_engine = nullptr;
int g_engineUsers = 0;

class Talker;

class MediaObject final : public TalkerMediaObject {
public:
    explicit MediaObject(Talker* t) : talker_(t) {}
    HResult QueryInterface(const Iid& iid, void** object) override {
        return AnswerQuery(this, iid, object, {{kIidTalkerMediaObject, static_cast<TalkerMediaObject*>(this)}});
    }
    uint32_t AddRef() override;
    uint32_t Release() override;
    HResult SetAudioProcess(int32_t a, int32_t b, intptr_t value, AudioProcessSink* sink) override;

private:
    Talker* talker_;
};

class Talker final : public CountedComponent<Talker, TalkerComponent, VoiceMediaSink, VoiceComponentTrace> {
public:
    Talker() : media_(this) {}
    ~Talker() override { Uninit(); }

    HResult QueryInterface(const Iid& iid, void** object) override {
        return AnswerQuery(static_cast<TalkerComponent*>(this), iid, object,
                           {{kIidTalkerComponent, static_cast<TalkerComponent*>(this)},
                            {kIidVoiceComponentTrace, static_cast<VoiceComponentTrace*>(this)}});
    }
    HResult SetTraceWriter(VoiceTraceWriter writer) override { return component_trace::SetWriter(writer); }

    HResult Init(const uint8_t* params, int32_t size, VoiceNetComponent* net) override;
    HResult Uninit() override;
    HResult Connect(const char* server, const char* port, int32_t localPort, int32_t flags) override;
    HResult Hangup(int32_t flags) override;
    HResult SetEventSink(TalkerEventSink* sink) override;
    HResult StartSending(int32_t, int32_t) override {
        std::lock_guard<std::mutex> g(lock_);
        sendingOn_ = true;
        return kSOk;
    }
    HResult StopSending(int32_t, int32_t) override {
        std::lock_guard<std::mutex> g(lock_);
        sendingOn_ = false;
        return kSOk;
    }
    HResult SetTalkerOption(int32_t option, const uint8_t* data, int32_t size) override;
    HResult JoinConference() override;
    HResult LeaveConference() override;
    HResult SetAudioEnabled(int32_t on) override {
        std::lock_guard<std::mutex> g(lock_);
        audioOn_ = on != 0;
        return kSOk;
    }
    HResult GetMediaObject(TalkerMediaObject** out) override {
        if (!out) return kEPointer;
        media_.AddRef();
        *out = &media_;
        return kSOk;
    }

    void OnMedia(int32_t channel, const uint8_t* data, int32_t length) override;
    void OnMediaLost(int32_t channel) override;

    void SetProcess(AudioProcessSink* sink) {
        std::lock_guard<std::mutex> g(lock_);
        process_ = sink;
    }

    // The engine's frame, in three steps over every talker: receive (decode
    // this frame's voice), then send (given the others' decoded voices).
    void ReceiveFrame();
    bool Played(int16_t* mix);  // adds this talker's voice; false when muted or silent
    bool Bridges();
    bool Decoded(int16_t* out);
    void SendFrame(const int16_t* mic, bool micOk, const std::vector<Talker*>& all);
    // Events queued since the last call.
    std::deque<std::pair<int32_t, intptr_t>> TakeEvents();
    TalkerEventSink* Sink() { return sink_.load(); }

private:
    enum State { kIdle, kCalling, kConnected };
    void Queue(int32_t event, intptr_t p1 = 0) { events_.emplace_back(event, p1); }
    void ConnectedLocked();
    bool SendControl(MediaKind kind);

    MediaObject media_;
    std::mutex lock_;
    Engine* engine_ = nullptr;
    VoiceNetComponent* net_ = nullptr;
    VoiceMediaLink* link_ = nullptr;
    int32_t channel_ = 0;
    bool test_ = false;
    std::atomic<TalkerEventSink*> sink_{nullptr};
    AudioProcessSink* process_ = nullptr;
    State state_ = kIdle;
    bool conference_ = false;  // this end joined the call to its conference (the leader)
    bool member_ = false;      // the other end did: send only while allowed
    bool sendingOn_ = false;
    bool audioOn_ = true;
    bool alerted_ = false;
    int callTries_ = 0;
    uint32_t framesToRetry_ = 0;
    VoiceEncoder encoder_;
    VoiceDecoder decoder_;
    JitterBuffer jitter_;
    uint16_t seq_ = 0;
    int16_t decoded_[kDeviceFrame] = {};
    bool hasVoice_ = false;
    std::deque<std::pair<int32_t, intptr_t>> events_;
};

uint32_t MediaObject::AddRef() { return talker_->AddRef(); }
uint32_t MediaObject::Release() { return talker_->Release(); }
HResult MediaObject::SetAudioProcess(int32_t, int32_t, intptr_t, AudioProcessSink* sink) {
    talker_->SetProcess(sink);
    return kSOk;
}

// ---- the talker --------------------------------------------------------------------

HResult Talker::Init(const uint8_t* params, int32_t size, VoiceNetComponent* net) {
    if (engine_) return kEFail;
    if (!params || size < 1692) return kEPointer;
    test_ = bytes::LoadLeI32(params + 1680) == 203;
    channel_ = bytes::LoadLeI32(params + 1688);
    audioOn_ = bytes::LoadLeI32(params + 164) != 0;  // the session's audio flag at the talker's start
    const int rate = CodecRate(bytes::LoadLeI32(params + 72));
    if (!encoder_.Open(rate) || !decoder_.Open()) {
        ComponentTrace("Vidmora: the Opus codec could not be opened");
        return kEFail;
    }
    if (!test_) {
        if (!net) return kEPointer;
        void* link = nullptr;
        if (net->QueryInterface(kIidVoiceMediaLink, &link) != kSOk || !link) {
            ComponentTrace("Vidmora: the network component carries no media");
            return kENoInterface;
        }
        link_ = static_cast<VoiceMediaLink*>(link);
        // A channel the network component does not know fails the call
        // (event 501) rather than the talker.
        if (link_->SetMediaSink(channel_, this) != kSOk)
            ComponentTrace("Vidmora: channel %d is not open", channel_);
        net_ = net;
        net_->AddRef();
    }
    engine_ = Engine::Acquire();
    engine_->Add(this);
    return kSOk;
}

HResult Talker::Uninit() {
    if (!engine_) return kSOk;
    engine_->Remove(this);
    Engine::Release();
    engine_ = nullptr;
    if (link_) {
        link_->SetMediaSink(channel_, nullptr);  // waits for a media call under way
        link_->Release();
        link_ = nullptr;
    }
    if (net_) {
        net_->Release();
        net_ = nullptr;
    }
    {
        std::lock_guard<std::mutex> g(lock_);
        process_ = nullptr;
        state_ = kIdle;
        events_.clear();
    }
    if (TalkerEventSink* s = sink_.exchange(nullptr)) s->Release();
    return kSOk;
}

// The options the module sets before it connects: 404 the talker's own
// block (address, uin, codec: TalkerParams from offset 4), 400 and 401 the
// media block (from offset 124). A codec given by 404 before the call replaces
// Init's; the media block holds nothing this engine uses, so it is checked
// and traced only.
HResult Talker::SetTalkerOption(int32_t option, const uint8_t* data, int32_t size) {
    int32_t want = 0;
    switch (option) {
    case kOptionOwn: want = kOptionOwnSize; break;
    case kOptionMedia:
    case kOptionMediaOut: want = kOptionMediaSize; break;
    default: break;
    }
    if (want == 0 || size != want) {
        ComponentTrace("Vidmora: option %d of %d bytes refused", option, size);
        return kOptionRefused;
    }
    if (!data) return kEPointer;
    ComponentTrace("Vidmora: option %d set (%d bytes)", option, size);
    if (option != kOptionOwn) return kSOk;
    const int rate = CodecRate(bytes::LoadLeI32(data + kOptionOwnCodec));
    std::lock_guard<std::mutex> g(lock_);
    if (rate == encoder_.Rate()) return kSOk;
    if (state_ != kIdle) return kSFalse;  // not in the middle of a call
    if (!encoder_.Open(rate)) {
        ComponentTrace("Vidmora: the Opus encoder could not be opened at %d Hz", rate);
        return kEFail;
    }
    ComponentTrace("Vidmora: coding at %d Hz", rate);
    return kSOk;
}

HResult Talker::SetEventSink(TalkerEventSink* sink) {
    if (sink) sink->AddRef();
    if (TalkerEventSink* old = sink_.exchange(sink)) old->Release();
    return kSOk;
}

bool Talker::SendControl(MediaKind kind) {
    if (!link_) return false;
    const std::vector<uint8_t> b = EncodeMediaControl(kind);
    return link_->SendMedia(channel_, b.data(), static_cast<int32_t>(b.size())) == kSOk;
}

void Talker::ConnectedLocked() {
    state_ = kConnected;
    jitter_.Reset();
    Queue(kTalkerEventConnected);
    Queue(kTalkerEventSetMediaProcess, 1);
    if (engine_->CaptureFailed()) Queue(kTalkerEventError, kAudioInFailed);
    if (engine_->PlaybackFailed()) Queue(kTalkerEventError, kAudioOutFailed);
}

HResult Talker::Connect(const char*, const char*, int32_t, int32_t) {
    std::lock_guard<std::mutex> g(lock_);
    if (!engine_) return kEFail;
    if (test_) {
        // The local loop-back: capture, effect, code and play here.
        ConnectedLocked();
        return kSOk;
    }
    if (state_ != kIdle) return kSFalse;
    state_ = kCalling;
    alerted_ = false;
    callTries_ = 1;
    framesToRetry_ = kCallRetryMs / kFrameMs;
    Queue(kTalkerEventCallMake);
    if (!SendControl(kMediaCall)) {
        state_ = kIdle;
        Queue(kTalkerEventNull);
    }
    return kSOk;
}

HResult Talker::Hangup(int32_t) {
    std::lock_guard<std::mutex> g(lock_);
    if (state_ != kIdle && !test_) SendControl(kMediaHangup);
    state_ = kIdle;
    return kSOk;
}

HResult Talker::JoinConference() {
    std::lock_guard<std::mutex> g(lock_);
    if (state_ != kConnected || test_) return kEFail;
    if (!SendControl(kMediaConference)) return kEFail;
    conference_ = true;
    return kSOk;
}

HResult Talker::LeaveConference() {
    std::lock_guard<std::mutex> g(lock_);
    if (!conference_ && !member_) return kEFail;
    if (conference_ && state_ != kIdle) SendControl(kMediaLeave);
    conference_ = member_ = false;
    return kSOk;
}

void Talker::OnMedia(int32_t, const uint8_t* data, int32_t length) {
    MediaView m;
    if (length <= 0 || !ParseMedia(data, static_cast<size_t>(length), &m)) {
        ComponentTrace("Vidmora: a bad media frame on channel %d dropped", channel_);
        return;
    }
    std::lock_guard<std::mutex> g(lock_);
    if (!engine_) return;
    switch (m.kind) {
    case kMediaAudio:
        if (state_ == kConnected) jitter_.Push(m.seq, m.data, m.length);
        break;
    case kMediaCall:
        // Our answer may have been lost: answer again without new events.
        if (state_ == kConnected) {
            SendControl(kMediaAnswer);
            break;
        }
        if (state_ == kCalling) break;  // both called: the caller's side wins
        Queue(kTalkerEventNewCall);
        SendControl(kMediaAlert);
        SendControl(kMediaAnswer);
        ConnectedLocked();
        break;
    case kMediaAlert:
        if (state_ == kCalling && !alerted_) {
            alerted_ = true;
            Queue(kTalkerEventAlerting);
        }
        break;
    case kMediaAnswer:
        if (state_ == kCalling) ConnectedLocked();
        break;
    case kMediaConference: member_ = true; break;
    case kMediaLeave: member_ = false; break;
    case kMediaHangup:
        // The other end hung up: as for a lost link, the owner hears of it.
        if (state_ != kIdle) {
            state_ = kIdle;
            Queue(kTalkerEventSockClose);
        }
        break;
    default: break;
    }
}

void Talker::OnMediaLost(int32_t) {
    std::lock_guard<std::mutex> g(lock_);
    if (!engine_ || state_ == kIdle) return;
    state_ = kIdle;
    Queue(kTalkerEventSockClose);
}

void Talker::ReceiveFrame() {
    std::lock_guard<std::mutex> g(lock_);
    hasVoice_ = state_ == kConnected && jitter_.Pop(decoder_, decoded_);
    if (state_ == kCalling && --framesToRetry_ == 0) {
        if (++callTries_ > kCallTries) {
            state_ = kIdle;
            Queue(kTalkerEventNull);  // nobody took the call
        } else {
            framesToRetry_ = kCallRetryMs / kFrameMs;
            if (!SendControl(kMediaCall)) {
                state_ = kIdle;
                Queue(kTalkerEventNull);
            }
        }
    }
}

bool Talker::Played(int16_t* mix) {
    std::lock_guard<std::mutex> g(lock_);
    if (!hasVoice_ || !audioOn_) return false;
    for (int i = 0; i < kDeviceFrame; ++i) mix[i] = static_cast<int16_t>(std::clamp(mix[i] + decoded_[i], -32768, 32767));
    return true;
}

bool Talker::Bridges() {
    std::lock_guard<std::mutex> g(lock_);
    return conference_ && state_ == kConnected;
}

bool Talker::Decoded(int16_t* out) {
    std::lock_guard<std::mutex> g(lock_);
    if (!hasVoice_) return false;
    std::memcpy(out, decoded_, sizeof decoded_);
    return true;
}

void Talker::SendFrame(const int16_t* mic, bool, const std::vector<Talker*>& all) {
    // The other members' voices a leader passes on, gathered before this
    // talker's lock is taken (each Decoded takes its own).
    int16_t others[kDeviceFrame] = {};
    bool bridged = false;
    if (Bridges()) {
        int16_t v[kDeviceFrame];
        for (Talker* t : all) {
            if (t == this || !t->Bridges() || !t->Decoded(v)) continue;
            for (int i = 0; i < kDeviceFrame; ++i) others[i] = static_cast<int16_t>(std::clamp(others[i] + v[i], -32768, 32767));
            bridged = true;
        }
    }
    std::lock_guard<std::mutex> g(lock_);
    if (state_ != kConnected || (member_ && !sendingOn_)) return;
    int16_t frame[kMaxFrame];
    const int n = encoder_.FrameSamples();
    if (n == kDeviceFrame) std::memcpy(frame, mic, sizeof(int16_t) * kDeviceFrame);
    else Resample(mic, kDeviceFrame, frame, n);
    if (process_) process_->Process(frame, n, encoder_.Rate());
    if (bridged) {
        int16_t up[kMaxFrame];
        const int16_t* add = others;
        if (n != kDeviceFrame) {
            Resample(others, kDeviceFrame, up, n);
            add = up;
        }
        for (int i = 0; i < n; ++i) frame[i] = static_cast<int16_t>(std::clamp(frame[i] + add[i], -32768, 32767));
    }
    uint8_t packet[kMaxPacket];
    const int bytes = encoder_.Encode(frame, packet, kMaxPacket);
    if (bytes <= 0) return;
    const uint16_t seq = seq_++;
    if (test_) {
        jitter_.Push(seq, packet, static_cast<size_t>(bytes));
        return;
    }
    const std::vector<uint8_t> m = EncodeMediaAudio(seq, packet, static_cast<size_t>(bytes));
    if (link_) link_->SendMedia(channel_, m.data(), static_cast<int32_t>(m.size()));
}

std::deque<std::pair<int32_t, intptr_t>> Talker::TakeEvents() {
    std::lock_guard<std::mutex> g(lock_);
    std::deque<std::pair<int32_t, intptr_t>> out;
    out.swap(events_);
    return out;
}

// ---- the engine --------------------------------------------------------------------

Engine* Engine::Acquire() {
    std::lock_guard<std::mutex> g(g_engineLock);
    if (!g_engine) g_engine = new Engine();
    ++g_engineUsers;
    return g_engine;
}

void Engine::Release() {
    Engine* gone = nullptr;
    {
        std::lock_guard<std::mutex> g(g_engineLock);
        if (--g_engineUsers == 0) {
            gone = g_engine;
            g_engine = nullptr;
        }
    }
    delete gone;
}

Engine::Engine() {
    std::string why;
    capture_ = platform::AudioCapture::Open(kDeviceRate, &why);
    if (!capture_) ComponentTrace("Vidmora: no audio input: %s", why.c_str());
    why.clear();
    playback_ = platform::AudioPlayback::Open(kDeviceRate, &why);
    if (!playback_) ComponentTrace("Vidmora: no audio output: %s", why.c_str());
    thread_ = platform::StartJThread([this](std::stop_token st) { Run(st); });
}

Engine::~Engine() {
    thread_.request_stop();
    // The last talker may go while its events fire on this thread.
    if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
    else if (thread_.joinable()) thread_.join();
    capture_.reset();
    playback_.reset();
}

void Engine::Add(Talker* t) {
    std::lock_guard<std::mutex> g(lock_);
    talkers_.push_back(t);
}

void Engine::Remove(Talker* t) {
    {
        std::lock_guard<std::mutex> g(lock_);
        talkers_.erase(std::remove(talkers_.begin(), talkers_.end(), t), talkers_.end());
    }
    // Events taken before the removal may be firing now.
    if (std::this_thread::get_id() != thread_.get_id()) std::lock_guard<std::mutex> f(firing_);
}

void Engine::Run(std::stop_token st) {
    auto next = std::chrono::steady_clock::now();
    while (!st.stop_requested()) {
        next += std::chrono::milliseconds(kFrameMs);
        const auto now = std::chrono::steady_clock::now();
        if (next < now - std::chrono::milliseconds(200)) next = now;  // a long stall: do not catch up
        std::this_thread::sleep_until(next);
        Frame();
    }
}

bool Engine::MicFrame(int16_t* out) {
    std::memset(out, 0, sizeof(int16_t) * kDeviceFrame);
    if (!capture_) return false;
    // Two frames of cushion first, so the device's bursts do not starve a frame.
    const size_t have = capture_->Available();
    if (have > kCaptureCap) {
        int16_t drop[kDeviceFrame];
        for (size_t extra = have - kDeviceFrame * 2; extra >= kDeviceFrame; extra -= kDeviceFrame)
            capture_->Read(drop, kDeviceFrame);
    }
    if (!primed_) {
        if (capture_->Available() < kDeviceFrame * 2) return false;
        primed_ = true;
    }
    if (capture_->Available() < kDeviceFrame) {
        primed_ = false;
        return false;
    }
    capture_->Read(out, kDeviceFrame);
    return true;
}

void Engine::Frame() {
    std::vector<std::pair<Talker*, std::deque<std::pair<int32_t, intptr_t>>>> fire;
    std::unique_lock<std::mutex> firing(firing_);
    {
        std::lock_guard<std::mutex> g(lock_);
        int16_t mic[kDeviceFrame];
        const bool micOk = MicFrame(mic);
        int16_t mix[kDeviceFrame] = {};
        for (Talker* t : talkers_) t->ReceiveFrame();
        bool any = false;
        for (Talker* t : talkers_) any |= t->Played(mix);
        for (Talker* t : talkers_) t->SendFrame(mic, micOk, talkers_);
        if (playback_ && playback_->Queued() < kPlaybackCap) playback_->Write(mix, kDeviceFrame);
        (void)any;
        for (Talker* t : talkers_) {
            auto events = t->TakeEvents();
            if (events.empty()) continue;
            t->AddRef();  // kept until its events have fired
            fire.emplace_back(t, std::move(events));
        }
    }
    for (auto& [t, events] : fire) {
        for (const auto& [event, p1] : events) {
            TalkerEventSink* sink = t->Sink();
            if (!sink) break;
            sink->AddRef();
            sink->OnEvent(event, p1, 0);
            sink->Release();
        }
    }
    firing.unlock();
    for (auto& [t, events] : fire) t->Release();
}

SingleClassFactory<Talker> g_factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) HResult DllGetClassObject(const Clsid& clsid, const Iid& iid,
                                                                            void** object) {
    return g_factory.GetClassObject(kClsidTalker, clsid, iid, object);
}
