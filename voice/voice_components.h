#pragma once
// The two outside components of the voice chat and the interfaces between
// them and the module. The network component carries channels and small user
// messages between players through a relay; one talker component per channel
// captures, encodes, sends, receives and plays the audio. Both are made from
// libraries in the program folder ("Proxilon.dll" -> Proxilon.so,
// "Vidmora.dll" -> Vidmora.so) through their class factories; the class and
// interface ids below are ours.
//
// Operations are declared in their slot order; the numbers in the comments
// are the slots the module relies on (slots 0-2 are IUnknown's).
//
// Threads: the module calls the components on the game thread. The network
// component calls VoiceNetCallback, and the talker component calls
// TalkerEventSink and AudioProcessSink, from their own threads.
#include <cstdint>

#include "core/component.h"

// ---- kinds: four schemes that must not be mixed -------------------------------
// The session's channel-kind map.
enum VoiceChannelKind : int32_t { kChannelKindNone = 0, kChannelKindTeam = 2, kChannelKindWhisper = 3 };
// The l value of channel events and the kind passed to CreateChannel.
enum VoiceNetTalkKind : int32_t { kNetKindTeam = 1, kNetKindWhisper = 2 };
// The talk objects' own kind, also the kind argument of SetVoicePitch.
enum VoiceTalkKind : int32_t { kTalkKindTeam = 1, kTalkKindWhisper = 2 };
// Who shows a notice.
enum VoiceNoticeKind : int32_t { kNoticeSession = 0, kNoticeTeam = 1, kNoticeWhisper = 2 };

// Channel events (the event of OnChannelMessage).
enum VoiceChannelEvent : int32_t {
    INIT_OK = 0,
    INIT_FAIL = 1,
    CHANNEL_CREATEOK = 2,
    CHANNEL_CREATEFAIL = 3,
    CHANNEL_CLOSE = 4,
    CHANNEL_CONNECT = 5,
};

// Events the talker component reports to its sink.
enum TalkerEvent : int32_t {
    kTalkerEventError = 488,  // p1: an error code; facility 28 audio out, 29 audio in
    kTalkerEventCallMake = 498,
    kTalkerEventNewCall = 499,
    kTalkerEventConnected = 500,
    kTalkerEventNull = 501,  // no such talker
    kTalkerEventSockClose = 505,
    kTalkerEventAlerting = 515,
    kTalkerEventSetMediaProcess = 528,  // p1: the value to hand to SetAudioProcess
};
inline constexpr int32_t kFacilityAudioOut = 28;
inline constexpr int32_t kFacilityAudioIn = 29;

// Sizes of the parameter blocks handed to the components' Init.
inline constexpr int kVoiceNetInitSize = 943;
inline constexpr int kTalkerParamsSize = 6212;

// ---- the network component -------------------------------------------------------

// The session's callback, given to the network component's Init.
class VoiceNetCallback {
public:
    // A channel event: w is the uin at the other end, l the channel's
    // VoiceNetTalkKind. Returns 0.
    virtual int32_t OnChannelMessage(int32_t channel, int32_t event, int32_t w, int32_t l) = 0;
    // The bytes the other end passed to one SendData, whole. Returns 0.
    virtual int32_t OnRecvData(int32_t channel, const uint8_t* data, int32_t length) = 0;

protected:
    ~VoiceNetCallback() = default;
};

class VoiceNetComponent : public IUnknown {
public:
    // 3: the VoiceNetInit block and the callback (the block's own callback
    // field stays 0). 0 on success; INIT_OK or INIT_FAIL follow later.
    virtual HResult Init(const uint8_t* block, int32_t size, VoiceNetCallback* callback) = 0;
    // 4: stops every thread; no callback runs after it returns.
    virtual HResult Uninit() = 0;
    // 5: opens a channel to uin; 0 with the channel id written, which later
    // channel events and data carry.
    virtual HResult CreateChannel(int32_t uin, int32_t* channel, uint8_t service, int32_t kind) = 0;
    // 6: a closed channel delivers nothing more.
    virtual HResult CloseNetChannel(int32_t channel) = 0;
    // 7: delivered whole to the other end's OnRecvData.
    virtual HResult SendData(int32_t channel, const uint8_t* data, int32_t length) = 0;
    // 10: the session stops listening (its callback, 0).
    virtual HResult DetachCallback(VoiceNetCallback* callback, int32_t flags) = 0;
};

// ---- the talker component -------------------------------------------------------

// The pitch effect's entry in the media path: 16-bit samples changed in place.
class AudioProcessSink {
public:
    virtual int Process(int16_t* samples, int32_t count, int32_t rate) = 0;
    virtual ~AudioProcessSink() = default;
};

// The talker's events (the CTalker), reference counted by the component.
class TalkerEventSink : public IUnknown {
public:
    // 3: returns 0.
    virtual int32_t OnEvent(int32_t event, intptr_t p1, intptr_t p2) = 0;
};

class TalkerMediaObject : public IUnknown {
public:
    // 75: installs the sink in the media path (1, 2, the value of event 528,
    // the sink); the component calls sink->Process from its audio thread
    // until its Uninit returns.
    virtual HResult SetAudioProcess(int32_t a, int32_t b, intptr_t value, AudioProcessSink* sink) = 0;
};

class TalkerComponent : public IUnknown {
public:
    // 3: the TalkerParams block and the network component carrying the
    // channel (null in test mode, where the block's mode is 203). Negative on
    // failure.
    virtual HResult Init(const uint8_t* params, int32_t size, VoiceNetComponent* net) = 0;
    // 4: joins the component's threads and drops the sink and the media
    // sink before returning.
    virtual HResult Uninit() = 0;
    // 5: connects (talker server address, port text "8010", 5060, 0).
    virtual HResult Connect(const char* server, const char* port, int32_t localPort, int32_t flags) = 0;
    // 7: ends the call (0).
    virtual HResult Hangup(int32_t flags) = 0;
    // 8: the sink takes a reference, dropped by Uninit.
    virtual HResult SetEventSink(TalkerEventSink* sink) = 0;
    // 10 / 11: start and stop sending the voice (401, 0).
    virtual HResult StartSending(int32_t what, int32_t flags) = 0;
    virtual HResult StopSending(int32_t what, int32_t flags) = 0;
    // 17: 404 with 120 bytes, 401 and 400 with 96 bytes.
    virtual HResult SetTalkerOption(int32_t option, const uint8_t* data, int32_t size) = 0;
    // 25: negative when joining failed.
    virtual HResult JoinConference() = 0;
    // 26: not negative when the talker left.
    virtual HResult LeaveConference() = 0;
    // 28: 0 or 1.
    virtual HResult SetAudioEnabled(int32_t on) = 0;
    // 36: the media object with a reference for the caller.
    virtual HResult GetMediaObject(TalkerMediaObject** out) = 0;
};

// ---- ours: the media path between the two components ----------------------------
// The talker component reaches it by QueryInterface on the network component
// it was given. Media never reaches the session's OnRecvData.
class VoiceMediaSink {
public:
    // The bytes the other end passed to one SendMedia on this channel.
    virtual void OnMedia(int32_t channel, const uint8_t* data, int32_t length) = 0;
    // The relay link is gone: nothing more arrives on the channel.
    virtual void OnMediaLost(int32_t channel) = 0;

protected:
    ~VoiceMediaSink() = default;
};

class VoiceMediaLink : public IUnknown {
public:
    // 0, or a failure for an unknown channel, a link that is down or more
    // than kVoiceMediaMax bytes.
    virtual HResult SendMedia(int32_t channel, const uint8_t* data, int32_t length) = 0;
    // One sink per channel (null removes it); returns when no call of the
    // earlier sink runs any more.
    virtual HResult SetMediaSink(int32_t channel, VoiceMediaSink* sink) = 0;
};
inline constexpr int32_t kVoiceMediaMax = 4091;  // what one relay frame carries
// SendMedia's answer for a channel the network component does not know.
inline constexpr HResult kVoiceMediaNoChannel = static_cast<HResult>(0x80040A11u);

// ---- ours: the components' trace lines go to the module's voice log -------------
// The module hands each component it makes a writer for one line (no
// newline); a component without one writes its lines to stderr.
using VoiceTraceWriter = int (*)(const char* line);
class VoiceComponentTrace : public IUnknown {
public:
    virtual HResult SetTraceWriter(VoiceTraceWriter writer) = 0;
};

// ---- ids -----------------------------------------------------------------------
inline constexpr const char* kVoiceNetLibrary = "Proxilon.dll";
inline constexpr const char* kTalkerLibrary = "Vidmora.dll";
inline constexpr Clsid kClsidVoiceNet{0x5F1A7C30, 0x2B61, 0x4E0D, {0x9A, 0x47, 0x31, 0xC2, 0x58, 0x0E, 0x6D, 0x11}};
inline constexpr Iid kIidVoiceNetComponent{0x5F1A7C31, 0x2B61, 0x4E0D, {0x9A, 0x47, 0x31, 0xC2, 0x58, 0x0E, 0x6D, 0x11}};
inline constexpr Clsid kClsidTalker{0x7A03E950, 0x81D4, 0x4B2C, {0xB6, 0x1E, 0x0C, 0x93, 0x7F, 0x24, 0xA5, 0x62}};
inline constexpr Iid kIidTalkerComponent{0x7A03E951, 0x81D4, 0x4B2C, {0xB6, 0x1E, 0x0C, 0x93, 0x7F, 0x24, 0xA5, 0x62}};
inline constexpr Iid kIidTalkerMediaObject{0x7A03E952, 0x81D4, 0x4B2C, {0xB6, 0x1E, 0x0C, 0x93, 0x7F, 0x24, 0xA5, 0x62}};
inline constexpr Iid kIidVoiceMediaLink{0x5F1A7C32, 0x2B61, 0x4E0D, {0x9A, 0x47, 0x31, 0xC2, 0x58, 0x0E, 0x6D, 0x11}};
inline constexpr Iid kIidVoiceComponentTrace{0x5F1A7C33, 0x2B61, 0x4E0D, {0x9A, 0x47, 0x31, 0xC2, 0x58, 0x0E, 0x6D, 0x11}};
