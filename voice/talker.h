#pragma once
// CTalker: the audio end of one voice channel. It makes a talker component,
// ties it to the network component and the channel, connects it and turns
// the component's events into talker records for the talk that owns the
// channel. Its owner holds one reference and the component another while it
// uses the sink, so a talker released mid-callback stays alive until the
// component's Uninit has joined its threads.
//
// Threads: Init, Start and UnInit on the game thread; OnEvent, AddRef and
// Release from the component's threads too.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "voice/pitch_effect.h"
#include "voice/voice_components.h"

class CNewVoiceTalk;

// Codes of the talker records.
enum TalkerMsgCode : int32_t {
    MSG_TALKER_CHANNEL_CLOSE = 0,
    MSG_TALKER_OTHER_ERROR = 1,
    MSG_TALKER_AUDIOIN_FAIL = 2,
    MSG_TALKER_AUDIOOUT_FAIL = 3,
    MSG_TALKER_JOINCONF_FAIL = 4,
    MSG_TALKER_JOINCONF_OK = 5,
    MSG_TALKER_LEFT = 6,  // no talk handles it
    MSG_TALKER_NOT_EXIST_OR_NOT_INIT = 7,
};

inline constexpr int kTalkerNoComponent = -1998;
inline constexpr int kTalkerInitFailed = -1999;
inline constexpr const char* kTalkerPortText = "8010";
inline constexpr int32_t kTalkerLocalPort = 5060;

class CTalker final : public TalkerEventSink {
public:
    // A new talker with one reference, held by the caller.
    static CTalker* Create(CNewVoiceTalk* session, int32_t channel);

    HResult QueryInterface(const Iid& iid, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    int32_t OnEvent(int32_t event, intptr_t p1, intptr_t p2) override;

    int Init(bool testMode);
    HResult Start();
    int UnInit();

    int32_t Channel() const { return channel_; }
    TalkerComponent* Component() const { return component_; }
    PitchSink* Sink() { return &sink_; }

private:
    CTalker(CNewVoiceTalk* session, int32_t channel);
    ~CTalker() override;

    std::atomic<uint32_t> refs_{0};
    ComModule module_;
    CNewVoiceTalk* session_;
    std::vector<uint8_t> params_;
    TalkerComponent* component_ = nullptr;
    int32_t channel_;
    std::atomic<uint8_t> outgoing_{1};
    int32_t audioMode_;
    PitchSink sink_;  // this talker's own shifter state
};

// UnInit and drop the owner's reference; the pointer is emptied.
void ReleaseTalker(CTalker*& talker);
