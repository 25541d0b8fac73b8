#pragma once
// Controls of the recording voice components the voice tests load in place
// of the real libraries (Proxilon.so and Vidmora.so built from this folder).
// A test opens the same library file first, takes the control from its
// export and sets results before the session loads it; the session's load
// then shares that library instance.
#include <cstdint>
#include <string>
#include <vector>

#include "voice/voice_components.h"

struct NetCall {
    std::string op;  // "Init", "Uninit", "CreateChannel", "CloseNetChannel", "SendData", "DetachCallback"
    int32_t a = 0, b = 0, c = 0;  // CreateChannel: uin, service, kind; others: channel
    std::vector<uint8_t> data;
};

class RecordingNetControl {
public:
    virtual void Reset() = 0;
    virtual void SetInitResult(HResult r) = 0;
    virtual void SetCreateChannelResult(HResult r) = 0;
    virtual std::vector<NetCall> Calls() = 0;
    virtual void ClearCalls() = 0;
    virtual std::vector<uint8_t> InitBlock() = 0;
    virtual bool HasCallback() = 0;
    virtual int Live() = 0;  // components alive
    // Calls the session's callback from a thread of the component and waits for it.
    virtual void Event(int32_t channel, int32_t event, int32_t w, int32_t l) = 0;
    virtual void Data(int32_t channel, const std::vector<uint8_t>& bytes) = 0;

protected:
    ~RecordingNetControl() = default;
};

struct TalkerCall {
    int component = 0;  // creation index
    std::string op;     // "Init", "Uninit", "Connect", "Hangup", "SetEventSink", "StartSending", "StopSending",
                        // "SetTalkerOption", "JoinConference", "LeaveConference", "SetAudioEnabled", "GetMediaObject",
                        // "SetAudioProcess"
    int32_t a = 0, b = 0;
    std::vector<uint8_t> data;
    std::string text;
};

class RecordingTalkerControl {
public:
    virtual void Reset() = 0;
    virtual void SetInitResult(HResult r) = 0;
    virtual void SetJoinResult(HResult r) = 0;
    virtual void SetConnectResult(HResult r) = 0;
    virtual std::vector<TalkerCall> Calls() = 0;
    virtual void ClearCalls() = 0;
    virtual int Made() = 0;  // components made so far
    virtual int Live() = 0;
    virtual VoiceNetComponent* NetOf(int component) = 0;
    virtual AudioProcessSink* SinkOf(int component) = 0;
    // Calls the sink's OnEvent from a thread of the component: Event waits
    // for it, EventBurst starts count calls and returns at once (Uninit joins).
    virtual void Event(int component, int32_t event, intptr_t p1, intptr_t p2) = 0;
    virtual void EventBurst(int component, int32_t event, intptr_t p1, int count) = 0;

protected:
    ~RecordingTalkerControl() = default;
};

using RecordingNetControlFn = RecordingNetControl* (*)();
using RecordingTalkerControlFn = RecordingTalkerControl* (*)();
inline constexpr const char* kRecordingNetControl = "YxRecordingNetControl";
inline constexpr const char* kRecordingTalkerControl = "YxRecordingTalkerControl";
