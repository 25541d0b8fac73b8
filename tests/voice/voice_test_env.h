#pragma once
// The voice suites' fixture: the recording components loaded and reset, the
// working folder a fresh temporary one (voice.cfg, proxy.cfg), the voice log
// open on a file there, a manual clock, the notices captured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/support/test_support.h"
#include "tests/voice/components/recording_components.h"
#include "voice/user_message.h"
#include "voice/voice_talk.h"

RecordingNetControl& NetControl();
// A call request as a caller sends it: uins[i] with states[i], ended by 0.
UserMsg CallRequestMsg(std::vector<std::pair<int32_t, int32_t>> list, int32_t micnum = 3, int32_t micmode = 0,
                       int32_t gatherMs = 30000, int32_t remaining = 2, int32_t team = 1);
// A leader's state message.
UserMsg StateMsg(std::vector<std::pair<int32_t, int32_t>> list, int32_t remaining = 1, int32_t micnum = 3);
// The uins and states of a call request or state message.
std::vector<std::pair<int32_t, int32_t>> ListOf(const UserMsg& msg);
RecordingTalkerControl& TalkerControl();

class VoiceTest : public ::testing::Test {
public:
    static std::vector<std::string>& NoticesA();
    static std::vector<std::string>& NoticesB();

public:
    void SetUp() override;
    void TearDown() override;

    // CreateVoiceTalk with a 3-byte key and signature.
    int Create(int32_t uin = 1000);
    // A session that saw INIT_OK, its notices shown as they come.
    void CreateReady(int32_t uin = 1000);
    // Runs one UpdateVoiceTalk.
    void Tick() { UpdateVoiceTalk(); }
    std::string Log();
    bool LogHas(const std::string& text) { return Log().find(text) != std::string::npos; }
    // The user messages sent on a channel, in order.
    std::vector<UserMsg> Sent(int32_t channel);
    std::vector<UserMsg> SentCode(int32_t channel, int32_t code);
    int NetCalls(const std::string& op, int32_t a);
    int TalkerCalls(const std::string& op);
    // A message from the other end of a channel, queued and drained.
    void Receive(int32_t channel, const UserMsg& msg);
    void Event(int32_t channel, int32_t event, int32_t w, int32_t l);

    yxtest::TempDir dir_;
    platform::ManualClock clock_;
    std::filesystem::path oldCwd_;
};
