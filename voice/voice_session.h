#pragma once
// CNewVoiceTalk, the one voice session: the network component, the team and
// whisper talks, the optional test talker, the event queue and the notices.
// The network and talker components only append records to the queue; the
// game's per-frame UpdateVoiceTalk drains it on the game thread.
//
// Threads: PostMessage, GetChannelKind and the VoiceNetCallback operations
// from any thread (one lock guards the queue and the channel-kind map);
// everything else on the game thread.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/random.h"
#include "voice/user_message.h"
#include "voice/voice_components.h"

class CTeamTalk;
class CWhisperTalk;
class CTalker;

using VoiceTextCallback = void (*)(const char* text);
// A display name for a uin (null: "[uin]").
using VoiceNameCallback = const char* (*)(int32_t uin);

enum VoiceEventType : int32_t { kEventTalker = 0, kEventChannel = 1, kEventNotice = 2, kEventUserMsg = 3 };

// One queued record: a header (type, length) and the type's fields.
struct VoiceEvent {
    int32_t type = 0;
    int32_t length = 0;
    // kEventTalker: a = message code, b = channel.
    // kEventChannel: a = channel, b = event, c = w, d = l.
    int32_t a = 0, b = 0, c = 0, d = 0;
    // kEventNotice
    int32_t noticeKind = 0;
    std::string text;
    // kEventUserMsg
    UserMsg msg;
};

// Deployment values of the voice service, from voice.cfg in the game folder.
struct VoiceConfig {
    std::string relay = "127.0.0.1";  // relay server, dotted
    uint16_t relayPort = 8000;        // port of the relay server and of the relay hosts
    std::string relayHost1 = "localhost", relayHost2 = "localhost";
    std::string talkerServer = "127.0.0.1";  // the talkers' call server, dotted
};
inline constexpr const char* kVoiceConfigFile = "voice.cfg";
// key=value lines: relay, relay_port, relay_host1, relay_host2, talker. A
// missing file or key keeps the defaults; bad values are logged and skipped.
VoiceConfig ReadVoiceConfig(const char* path);

// Return codes of CNewVoiceTalk::Init.
inline constexpr int kVoiceInitRunning = -1000;
inline constexpr int kVoiceNoComponent = -998;
inline constexpr int kVoiceComponentInitFailed = -999;
inline constexpr int kVoiceKeyTooLong = -997;
inline constexpr int kVoiceKeyMax = 128;
// Notices held before the game screen opens; older ones give way.
inline constexpr size_t kHeldNoticeCap = 256;

class CNewVoiceTalk final : public VoiceNetCallback {
public:
    CNewVoiceTalk();
    ~CNewVoiceTalk();
    CNewVoiceTalk(const CNewVoiceTalk&) = delete;
    CNewVoiceTalk& operator=(const CNewVoiceTalk&) = delete;

    int Init(int32_t appValue, int32_t uin, const uint8_t* sig, int32_t sigLen, const uint8_t* key, int32_t keyLen);
    void Stop();
    void StopVoiceTalk();
    void Update();

    // VoiceNetCallback (component threads).
    int32_t OnChannelMessage(int32_t channel, int32_t event, int32_t w, int32_t l) override;
    int32_t OnRecvData(int32_t channel, const uint8_t* data, int32_t length) override;

    void PostMessage(std::unique_ptr<VoiceEvent> e);
    void PostNotice(int32_t kind, const std::string& text);
    void PostTalkerMessage(int32_t code, int32_t channel);
    int32_t GetChannelKind(int32_t channel);
    void SetChannelKind(int32_t channel, int32_t kind);
    size_t QueueSize();

    // Notices.
    void SetTextHold(uint8_t hold);
    void DisplayNotice(std::unique_ptr<VoiceEvent> e);
    void ShowNotice(const VoiceEvent& e);
    void SetCallbacks(VoiceTextCallback a, VoiceTextCallback third, VoiceTextCallback b) {
        callbackA_ = a;
        callbackThird_ = third;
        callbackB_ = b;
    }
    void SetTextCallback(int flags, VoiceTextCallback cb);
    void SetNameCallback(VoiceNameCallback cb) { nameCallback_ = cb; }
    std::string Name(int32_t uin) const;

    // Caller lists: add 1 (0 when present), remove 1 (0 when absent).
    static int AddCaller(std::vector<int32_t>& list, int32_t uin);
    static int RemoveCaller(std::vector<int32_t>& list, int32_t uin);
    static bool HasCaller(const std::vector<int32_t>& list, int32_t uin);
    std::vector<int32_t>& TeamCallers() { return teamCallers_; }
    std::vector<int32_t>& WhisperCallers() { return whisperCallers_; }

    void StartVoiceTest();
    void StopVoiceTest();
    void SetAudio(uint8_t on);

    VoiceNetComponent* Net() const { return net_; }
    CTeamTalk* Team() const { return team_.get(); }
    CWhisperTalk* Whisper() const { return whisper_.get(); }
    int32_t Uin() const { return uin_; }
    int32_t AppValue() const { return appValue_; }
    uint8_t ServiceByte() const { return service_; }
    uint8_t AudioFlag() const { return audio_; }
    uint8_t AudioModeFlag() const { return audioMode_; }
    bool IsReady() const { return initialised_ != 0; }
    const std::string& LocalIpText() const { return localIp_; }
    const std::string& TalkerServer() const { return config_.talkerServer; }
    uint16_t FirstLocalPort() const { return port1_; }
    // The module's library folder (empty: the program folder).
    static const std::string& ComponentFolder();

    // The held notices (the whole program run); tests look at them.
    static std::vector<std::unique_ptr<VoiceEvent>>& HeldNotices();

private:
    void ProcessChannel(const VoiceEvent& e);
    void ProcessTalkerMessage(const VoiceEvent& e);
    void RouteUserMessage(const VoiceEvent& e);
    void FreeQueue();
    std::string GetLocalIpText();

    ComModule module_;
    int32_t appValue_ = 0;
    int32_t uin_ = 0;
    VoiceNetComponent* net_ = nullptr;
    uint8_t hold_ = 1;
    CTalker* testTalker_ = nullptr;
    std::map<int32_t, int32_t> channelKinds_;
    std::unique_ptr<CWhisperTalk> whisper_;
    std::unique_ptr<CTeamTalk> team_;
    std::deque<std::unique_ptr<VoiceEvent>> queue_;
    std::mutex lock_;  // the queue and the channel-kind map
    std::vector<int32_t> teamCallers_, whisperCallers_;
    std::string localIp_;
    uint16_t port1_ = 0;
    uint8_t initialised_ = 0;
    VoiceConfig config_;
    uint8_t service_ = 18;
    uint16_t loopbackPort_ = 9999;
    uint16_t port2_ = 0;
    uint8_t audio_ = 1;
    uint8_t audioMode_ = 0;
    VoiceTextCallback callbackA_ = nullptr, callbackThird_ = nullptr, callbackB_ = nullptr;
    VoiceNameCallback nameCallback_ = nullptr;
    RandomGenerator random_;
};

// Points the component libraries at a folder (tests); empty: the program folder.
void SetVoiceComponentFolder(const std::string& folder);
