// The talker component over the relay and the network component, under
// SDL's dummy audio: the call's events at both ends, the process sink fed
// from the audio thread, a conference member sending only between start and
// stop, the other end hanging up, the talker options and a 24 kHz call heard
// at the speaker, a lost link, an unknown channel, capture and playback
// devices that cannot open, and the local loop-back of the test talker.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>

#include "platform/clock.h"
#include "tests/support/test_support.h"
#include "tests/voice/relay_support.h"
#include "tests/voice/tone_support.h"
#include "voice/relay/relay_server.h"
#include "voice/voice_blocks.h"
#include "voice/voice_components.h"

namespace {

using voicetest::Block;
using voicetest::NetEvent;
using voicetest::RecordingCallback;

// The CTalker's part: records events, installs itself as the process sink
// at event 528 and counts the frames it is given.
class TalkerRecorder final : public TalkerEventSink, public AudioProcessSink {
public:
    HResult QueryInterface(const Iid&, void** object) override {
        if (object) *object = nullptr;
        return kENoInterface;
    }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    int32_t OnEvent(int32_t event, intptr_t p1, intptr_t) override {
        if (event == kTalkerEventSetMediaProcess && component) {
            TalkerMediaObject* media = nullptr;
            if (component->GetMediaObject(&media) == kSOk && media) {
                media->SetAudioProcess(1, 2, p1, this);
                media->Release();
            }
        }
        std::lock_guard<std::mutex> g(lock);
        events.push_back(event);
        p1s.push_back(p1);
        cv.notify_all();
        return 0;
    }
    int Process(int16_t* samples, int32_t count, int32_t rate) override {
        if (count != 320 || rate != 16000) ++badFrames;
        lastCount = count;
        lastRate = rate;
        // As a voice would: a tone at the frame's own rate, or silence.
        for (int32_t i = 0; i < count && (toneHz > 0 || silent); ++i, ++toneAt)
            samples[i] = silent ? 0 : static_cast<int16_t>(8000 * std::sin(2 * M_PI * toneHz * double(toneAt) / rate));
        ++frames;
        return 0;
    }
    bool Wait(int32_t event, int ms = 5000) {
        std::unique_lock<std::mutex> g(lock);
        return cv.wait_for(g, std::chrono::milliseconds(ms), [&] {
            return std::find(events.begin(), events.end(), event) != events.end();
        });
    }
    std::vector<int32_t> Events() {
        std::lock_guard<std::mutex> g(lock);
        return events;
    }
    // The facilities of the error events (488) so far.
    std::vector<int32_t> ErrorFacilities() {
        std::lock_guard<std::mutex> g(lock);
        std::vector<int32_t> out;
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i] == kTalkerEventError) out.push_back((static_cast<int32_t>(p1s[i]) >> 16) & 0x1FFF);
        return out;
    }
    intptr_t P1Of(int32_t event) {
        std::lock_guard<std::mutex> g(lock);
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i] == event) return p1s[i];
        return 0;
    }
    // Frames processed over ms.
    int FramesOver(int ms) {
        const int before = frames.load();
        platform::SleepMs(ms);
        return frames.load() - before;
    }

    std::atomic<uint32_t> refs{0};
    std::atomic<int> frames{0}, badFrames{0}, lastCount{0}, lastRate{0};
    int toneHz = 0;      // set before the call: the voice this end sends
    bool silent = false;
    uint64_t toneAt = 0;
    TalkerComponent* component = nullptr;
    std::mutex lock;
    std::condition_variable cv;
    std::vector<int32_t> events;
    std::vector<intptr_t> p1s;
};

class VidmoraTalk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(relay_.Start(0, &why_)) << why_;
        netA_ = MakeNet(5001, "k1", &cbA_);
        netB_ = MakeNet(5002, "k2", &cbB_);
        ASSERT_TRUE(netA_ && netB_);
        ASSERT_EQ(netA_->CreateChannel(5002, &idA_, 18, kNetKindWhisper), kSOk);
        ASSERT_TRUE(cbA_.Wait(CHANNEL_CREATEOK));
        NetEvent connect;
        ASSERT_TRUE(cbB_.Wait(CHANNEL_CONNECT, &connect));
        idB_ = connect.channel;
    }
    void TearDown() override {
        for (auto& [t, sink] : talkers_) {
            t->Uninit();
            EXPECT_EQ(sink->refs.load(), 0u) << "Uninit drops the component's hold on the sink";
            t->Release();
        }
        talkers_.clear();
        for (VoiceNetComponent* n : nets_) {
            n->Uninit();
            n->Release();
        }
        nets_.clear();
        for (ComModule& m : modules_) FreeComDll(&m);
    }
    template <class T>
    T* Load(const char* file, const Clsid& clsid, const Iid& iid) {
        modules_.emplace_back();
        void* object = nullptr;
        EXPECT_EQ(CreateComObjectFromFullPath(&modules_.back(), (yxtest::GameDir() / file).c_str(), nullptr, clsid, iid,
                                              &object),
                  kSOk)
            << file << " is built into the game folder";
        return static_cast<T*>(object);
    }
    VoiceNetComponent* MakeNet(int32_t uin, const std::string& key, RecordingCallback* cb) {
        auto* n = Load<VoiceNetComponent>("Proxilon.so", kClsidVoiceNet, kIidVoiceNetComponent);
        if (!n) return nullptr;
        nets_.push_back(n);
        const auto block = Block(uin, key, relay_.Port());
        EXPECT_EQ(n->Init(block.data(), static_cast<int32_t>(block.size()), cb), kSOk);
        EXPECT_TRUE(cb->Wait(INIT_OK));
        return n;
    }
    // A talker on a channel (0 with a null network: the test talker).
    TalkerComponent* MakeTalker(VoiceNetComponent* net, int32_t channel, TalkerRecorder* sink, int32_t audioMode = 3) {
        auto* t = Load<TalkerComponent>("Vidmora.so", kClsidTalker, kIidTalkerComponent);
        if (!t) return nullptr;
        TalkerParamValues v;
        v.localIp = "127.0.0.1";
        v.uin = 5001;
        v.audioMode = audioMode;
        v.testMode = net == nullptr;
        v.channel = channel;
        const auto params = BuildTalkerParams(v);
        EXPECT_GE(t->Init(params.data(), static_cast<int32_t>(params.size()), net), 0);
        sink->component = t;
        t->SetEventSink(sink);
        talkers_.emplace_back(t, sink);
        return t;
    }
    // A calls B; both see the call connected.
    void Call(TalkerComponent** a, TalkerComponent** b) {
        *b = MakeTalker(netB_, idB_, &sinkB_);
        *a = MakeTalker(netA_, idA_, &sinkA_);
        ASSERT_TRUE(*a && *b);
        ASSERT_EQ((*a)->Connect("127.0.0.1", "8010", 5060, 0), kSOk);
        ASSERT_TRUE(sinkA_.Wait(kTalkerEventSetMediaProcess));
        ASSERT_TRUE(sinkB_.Wait(kTalkerEventSetMediaProcess));
    }

    std::string why_;
    relay::RelayServer relay_{{{5001, "k1"}, {5002, "k2"}}};
    std::vector<ComModule> modules_;
    std::vector<VoiceNetComponent*> nets_;
    std::vector<std::pair<TalkerComponent*, TalkerRecorder*>> talkers_;
    RecordingCallback cbA_, cbB_;
    VoiceNetComponent *netA_ = nullptr, *netB_ = nullptr;
    int32_t idA_ = 0, idB_ = 0;
    TalkerRecorder sinkA_, sinkB_, sinkC_;  // outlive the talkers, which TearDown ends
};

TEST_F(VidmoraTalk, ACallConnectsWithTheEventsOfEachEnd) {
    TalkerComponent *a, *b;
    Call(&a, &b);
    EXPECT_EQ(sinkA_.Events(), (std::vector<int32_t>{498, 515, 500, 528}));
    EXPECT_EQ(sinkB_.Events(), (std::vector<int32_t>{499, 500, 528}));
    // A plain call sends at both ends from the start: each end's sink runs
    // on every captured frame.
    EXPECT_GT(sinkA_.FramesOver(300), 5);
    EXPECT_GT(sinkB_.FramesOver(300), 5);
    EXPECT_EQ(sinkA_.badFrames.load(), 0) << "frames of 320 samples at 16 kHz";
    EXPECT_TRUE(relay_.WaitLine("MEDIA 5001 -> 5002 (first)", 5000));
    EXPECT_TRUE(relay_.WaitLine("MEDIA 5002 -> 5001 (first)", 5000));
    EXPECT_FALSE(cbB_.Wait(-1, nullptr, 100)) << "media never reaches the session's data";
}

TEST_F(VidmoraTalk, AConferenceMemberSendsOnlyWithTheMicrophone) {
    TalkerComponent *a, *b;
    Call(&a, &b);
    ASSERT_GE(a->JoinConference(), 0);
    platform::SleepMs(100);  // the CONFERENCE frame reaches B
    EXPECT_EQ(sinkB_.FramesOver(300), 0) << "a member without the microphone is quiet";
    EXPECT_GT(sinkA_.FramesOver(300), 5) << "the leader always sends";
    ASSERT_EQ(b->StartSending(401, 0), kSOk);
    EXPECT_GT(sinkB_.FramesOver(300), 5);
    ASSERT_EQ(b->StopSending(401, 0), kSOk);
    platform::SleepMs(60);
    EXPECT_EQ(sinkB_.FramesOver(300), 0);
    EXPECT_GE(a->LeaveConference(), 0) << "the leader left its conference";
    EXPECT_LT(a->LeaveConference(), 0) << "not in one any more";
}

TEST_F(VidmoraTalk, TheOtherEndHangingUpIsReported) {
    TalkerComponent *a, *b;
    Call(&a, &b);
    ASSERT_EQ(a->Hangup(0), kSOk);
    EXPECT_TRUE(sinkB_.Wait(kTalkerEventSockClose)) << "a hang-up reaches the other end as a closed call";
    EXPECT_FALSE(sinkA_.Wait(kTalkerEventSockClose, 300)) << "the end that hung up is not told";
    EXPECT_EQ(sinkB_.FramesOver(200), 0) << "nothing more is sent on an ended call";
}

// The options the module sets before connecting: their sizes are checked, and
// 404's codec (the talker's block from offset 4) replaces Init's.
TEST_F(VidmoraTalk, TalkerOptionsAndTheCodecTheyName) {
    TalkerComponent* a = MakeTalker(netA_, idA_, &sinkA_);
    ASSERT_TRUE(a);
    TalkerParamValues v;
    v.audioMode = 4;  // codec 100, 24 kHz
    v.channel = idA_;
    const std::vector<uint8_t> params = BuildTalkerParams(v);
    struct Case {
        int32_t option, size;
        bool ok;
    };
    const Case cases[] = {{401, 96, true}, {400, 96, true}, {404, 96, false}, {401, 120, false}, {402, 96, false},
                          {404, 120, true}};
    for (const Case& c : cases) EXPECT_EQ(a->SetTalkerOption(c.option, params.data() + 4, c.size) >= 0, c.ok) << c.option << "/" << c.size;
    EXPECT_EQ(a->SetTalkerOption(401, nullptr, 96), kEPointer);
    TalkerComponent* b = MakeTalker(netB_, idB_, &sinkB_);
    ASSERT_TRUE(b);
    ASSERT_EQ(a->Connect("127.0.0.1", "8010", 5060, 0), kSOk);
    ASSERT_TRUE(sinkA_.Wait(kTalkerEventSetMediaProcess));
    ASSERT_GT(sinkA_.FramesOver(200), 3);
    EXPECT_EQ(sinkA_.lastRate.load(), 24000);
    EXPECT_EQ(sinkA_.lastCount.load(), 480) << "20 ms at 24 kHz";
    EXPECT_EQ(sinkB_.lastRate.load(), 16000);
}

// Codec 100 end to end: A codes its voice at 24 kHz, B decodes it at the
// devices' 16 kHz and plays it; the disk driver's speaker file holds A's tone.
TEST_F(VidmoraTalk, ATwentyFourKilohertzCallCarriesTheVoice) {
    const char* oldDriver = std::getenv("SDL_AUDIODRIVER");
    const std::string keep = oldDriver ? oldDriver : "";
    yxtest::TempDir dir;
    const std::filesystem::path heard = dir.path() / "out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", (dir.path() / "missing.raw").c_str(), 1);  // the voices come from the sinks
    setenv("SDL_DISKAUDIOFILE", heard.c_str(), 1);
    sinkA_.toneHz = 600;
    sinkB_.silent = true;
    TalkerComponent* b = MakeTalker(netB_, idB_, &sinkB_);
    TalkerComponent* a = MakeTalker(netA_, idA_, &sinkA_, 4);
    setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->Connect("127.0.0.1", "8010", 5060, 0), kSOk);
    ASSERT_TRUE(sinkB_.Wait(kTalkerEventSetMediaProcess));
    // The disk driver plays in real time: two seconds of the call.
    const uintmax_t want = std::filesystem::file_size(heard) + 2 * 2 * voicetest::kToneRate;
    for (int waited = 0; waited < 20000 && std::filesystem::file_size(heard) < want; waited += 50) platform::SleepMs(50);
    EXPECT_EQ(sinkA_.lastRate.load(), 24000);
    const std::vector<int16_t> samples = voicetest::ReadSamples(heard);
    size_t start = 0;
    ASSERT_GT(voicetest::LoudestSecond(samples, &start), 1000) << "B plays A's voice";
    EXPECT_NEAR(voicetest::PeakHz(samples, start), 600, 3);
}

TEST_F(VidmoraTalk, ALostRelayLinkAndAnUnknownChannel) {
    TalkerRecorder& nowhere = sinkC_;
    TalkerComponent* lost = MakeTalker(netA_, idA_ + 77, &nowhere);
    ASSERT_TRUE(lost);
    ASSERT_EQ(lost->Connect("127.0.0.1", "8010", 5060, 0), kSOk);
    EXPECT_TRUE(nowhere.Wait(kTalkerEventNull)) << "an unknown channel gives 501";

    TalkerComponent *a, *b;
    Call(&a, &b);
    relay_.Stop();
    EXPECT_TRUE(sinkA_.Wait(kTalkerEventSockClose));
    EXPECT_TRUE(sinkB_.Wait(kTalkerEventSockClose));
}

TEST_F(VidmoraTalk, TheTestTalkerLoopsBackLocally) {
    TalkerRecorder& local = sinkC_;
    TalkerComponent* t = MakeTalker(nullptr, 0, &local);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->Connect("127.0.0.1", "8010", 5060, 0), kSOk);
    ASSERT_TRUE(local.Wait(kTalkerEventSetMediaProcess));
    EXPECT_EQ(local.Events(), (std::vector<int32_t>{500, 528}));
    EXPECT_GT(local.FramesOver(300), 5);
}

TEST_F(VidmoraTalk, ACaptureDeviceThatCannotOpenGivesFacility29) {
    // The disk driver reads its input from a file; a missing one fails the
    // capture device, while output to a file still works.
    const char* oldDriver = std::getenv("SDL_AUDIODRIVER");
    const std::string keep = oldDriver ? oldDriver : "";
    yxtest::TempDir dir;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", (dir.path() / "missing.raw").c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", (dir.path() / "out.raw").c_str(), 1);
    TalkerComponent *a, *b;
    Call(&a, &b);
    setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
    ASSERT_TRUE(sinkA_.Wait(kTalkerEventError));
    const auto code = static_cast<int32_t>(sinkA_.P1Of(kTalkerEventError));
    EXPECT_LT(code, 0);
    EXPECT_EQ((code >> 16) & 0x1FFF, kFacilityAudioIn);
    EXPECT_TRUE(sinkB_.Wait(kTalkerEventError)) << "one engine for both talkers";
}

TEST_F(VidmoraTalk, APlaybackDeviceThatCannotOpenGivesFacility28) {
    // The disk driver writes its output to a file: a folder that does not
    // exist fails the playback device, while the capture file still works.
    const char* oldDriver = std::getenv("SDL_AUDIODRIVER");
    const std::string keep = oldDriver ? oldDriver : "";
    yxtest::TempDir dir;
    voicetest::WriteTone(dir.path() / "in.raw", 440, 5, 8000);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", (dir.path() / "in.raw").c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", (dir.path() / "no-such-folder" / "out.raw").c_str(), 1);
    TalkerComponent *a, *b;
    Call(&a, &b);
    setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
    ASSERT_TRUE(sinkA_.Wait(kTalkerEventError));
    EXPECT_EQ(sinkA_.ErrorFacilities(), std::vector<int32_t>{kFacilityAudioOut});
    EXPECT_LT(static_cast<int32_t>(sinkA_.P1Of(kTalkerEventError)), 0);
    ASSERT_TRUE(sinkB_.Wait(kTalkerEventError));
    EXPECT_EQ(sinkB_.ErrorFacilities(), std::vector<int32_t>{kFacilityAudioOut});
}

}  // namespace
