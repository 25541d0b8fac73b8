/*
 * Drives CTalker between a session and a test talker component that records its calls. Calls go
 * down from Init, Start and UnInit and are read back through TalkerControl; events go up from
 * TalkerControl().Event through the talker into the session's queue, where they are counted.
 * CreateReady comes first in each test, because talkers are created over the session it sets up.
 * Components are numbered in the order they were made, and most tests end by checking that none is
 * left alive.
 */
#include <gtest/gtest.h>

#include "tests/voice/voice_test_env.h"
#include "voice/talker.h"
#include "voice/team_talk.h"
#include "voice/voice_blocks.h"

namespace {

using TalkerTest = VoiceTest;

TEST_F(TalkerTest, InitHandsTheBlockAndTheNetworkComponent) {
    CreateReady(1000);
    CTalker* t = CTalker::Create(GetVoiceSession(), 105);
    ASSERT_EQ(t->Init(false), 0);
    // A copy of the record so far. Start's calls are read from a fresh copy, in which Init's two
    // keep places 0 and 1 and Start's four follow at 2 to 5.
    const std::vector<TalkerCall> calls = TalkerControl().Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].op, "Init");
    TalkerParamValues v;
    v.localIp = GetVoiceSession()->LocalIpText();
    v.uin = 1000;
    v.appValue = 7;
    v.channel = 105;
    EXPECT_EQ(calls[0].data, BuildTalkerParams(v));
    EXPECT_EQ(TalkerControl().NetOf(0), GetVoiceSession()->Net());
    EXPECT_EQ(calls[1].op, "SetEventSink");
    ASSERT_EQ(t->Start(), 0);
    std::vector<TalkerCall> after = TalkerControl().Calls();
    ASSERT_EQ(after.size(), 6u);
    EXPECT_EQ(after[2].a, 404);
    const std::vector<uint8_t> params = BuildTalkerParams(v);
    // Start passes on two neighbouring pieces of the same block: bytes 4 to 123 (120 bytes) and
    // then 124 to 219 (96 bytes, the length expected in b below). A change to the block's layout
    // moves both.
    EXPECT_EQ(after[2].data, std::vector<uint8_t>(params.begin() + 4, params.begin() + 124));
    EXPECT_EQ(after[3].data, std::vector<uint8_t>(params.begin() + 124, params.begin() + 220));
    EXPECT_EQ(after[3].a, 401);
    EXPECT_EQ(after[3].b, 96);
    EXPECT_EQ(after[4].a, 400);
    EXPECT_EQ(after[5].op, "Connect");
    EXPECT_EQ(after[5].text, "127.0.0.1:8010");
    EXPECT_EQ(after[5].a, 5060);
    // UnInit: leave (6 posted), hang up, release, close the channel.
    EXPECT_EQ(t->UnInit(), 3);
    EXPECT_EQ(NetCalls("CloseNetChannel", 105), 1);
    // The component is gone after UnInit already, before the talker's own last reference is
    // released.
    EXPECT_EQ(TalkerControl().Live(), 0);
    t->Release();
}

TEST_F(TalkerTest, InitFailures) {
    CreateReady(1000);
    // Channel 0 means no channel, and a talker that isn't a test talker can't start without one.
    CTalker* noChannel = CTalker::Create(GetVoiceSession(), 0);
    EXPECT_EQ(noChannel->Init(false), kTalkerInitFailed);
    // Without a component UnInit only closes the channel.
    EXPECT_EQ(noChannel->UnInit(), 2);
    noChannel->Release();
    // The component's own code is not passed through: -5 comes out as kTalkerInitFailed.
    TalkerControl().SetInitResult(-5);
    CTalker* failing = CTalker::Create(GetVoiceSession(), 3);
    EXPECT_EQ(failing->Init(false), kTalkerInitFailed);
    ReleaseTalker(failing);
    // A folder without the component gives a code of its own, so a missing library can be told
    // from one that fails to start.
    SetVoiceComponentFolder((dir_ / "none").string());
    CTalker* missing = CTalker::Create(GetVoiceSession(), 3);
    EXPECT_EQ(missing->Init(false), kTalkerNoComponent);
    ReleaseTalker(missing);
    EXPECT_EQ(TalkerControl().Live(), 0);
    // The test talker runs without a channel, with the network component left out.
    SetVoiceComponentFolder(TEST_VOICE_COMPONENTS);
    // Takes back the failure set above, and Reset starts the count of made components afresh, so
    // Made() below counts the test talker alone.
    TalkerControl().SetInitResult(0);
    TalkerControl().Reset();
    StartVoiceTest();
    ASSERT_EQ(TalkerControl().Made(), 1);
    EXPECT_EQ(TalkerControl().NetOf(0), nullptr);
    EXPECT_EQ(TalkerCalls("Connect"), 1);
    StopVoiceTest();
    EXPECT_EQ(TalkerControl().Live(), 0);
}

TEST_F(TalkerTest, EventsBecomeTalkerRecords) {
    CreateReady(1000);
    // The kind of the channel decides what a connected call does: a team talker joins the
    // conference, a whisper talker reports success without joining.
    GetVoiceSession()->SetChannelKind(105, kChannelKindTeam);
    GetVoiceSession()->SetChannelKind(106, kChannelKindWhisper);
    CTalker* team = CTalker::Create(GetVoiceSession(), 105);
    CTalker* whisper = CTalker::Create(GetVoiceSession(), 106);
    ASSERT_EQ(team->Init(false), 0);
    ASSERT_EQ(whisper->Init(false), 0);
    struct Case {
        int component;
        int32_t event;
        intptr_t p1;
        int32_t code;  // -1: nothing posted
    };
    // The rows build on each other, so their order matters: kTalkerEventNewCall turns component 0
    // into the called side, which is why its second Connected posts nothing. Error values count as
    // failures only when negative: 0x801C0001 cast to int32_t is -2145648639, while 5 is ignored.
    const Case cases[] = {
        {0, kTalkerEventError, static_cast<int32_t>(0x801C0001u), MSG_TALKER_AUDIOOUT_FAIL},
        {0, kTalkerEventError, static_cast<int32_t>(0x801D0001u), MSG_TALKER_AUDIOIN_FAIL},
        {0, kTalkerEventError, kEFail, MSG_TALKER_OTHER_ERROR},
        {0, kTalkerEventError, 5, -1},
        {0, kTalkerEventNull, 0, MSG_TALKER_NOT_EXIST_OR_NOT_INIT},
        {0, kTalkerEventSockClose, 0, MSG_TALKER_CHANNEL_CLOSE},
        {0, kTalkerEventCallMake, 0, -1},
        {0, kTalkerEventAlerting, 0, -1},
        {0, kTalkerEventConnected, 0, MSG_TALKER_JOINCONF_OK},  // outgoing team call joins
        {1, kTalkerEventConnected, 0, MSG_TALKER_JOINCONF_OK},  // whisper: no join
        {0, kTalkerEventNewCall, 0, -1},
        {0, kTalkerEventConnected, 0, -1},  // incoming team call: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        const size_t before = GetVoiceSession()->QueueSize();
        TalkerControl().Event(c.component, c.event, c.p1, 0);
        // One record or none: a code of -1 expects the queue not to grow.
        EXPECT_EQ(GetVoiceSession()->QueueSize() - before, c.code < 0 ? 0u : 1u);
    }
    EXPECT_EQ(TalkerCalls("JoinConference"), 1);
    TalkerControl().SetJoinResult(-1);
    // A fresh talker is needed, since the first now counts as called and would no longer try to
    // join. It is the third component made, hence index 2 in the event below.
    CTalker* second = CTalker::Create(GetVoiceSession(), 105);
    ASSERT_EQ(second->Init(false), 0);
    const size_t before = GetVoiceSession()->QueueSize();
    TalkerControl().Event(2, kTalkerEventConnected, 0, 0);
    EXPECT_EQ(GetVoiceSession()->QueueSize() - before, 1u);  // JOINCONF_FAIL
    // Media processing: each talker hands its own sink.
    TalkerControl().Event(0, kTalkerEventSetMediaProcess, 42, 0);
    TalkerControl().Event(1, kTalkerEventSetMediaProcess, 43, 0);
    EXPECT_EQ(TalkerControl().SinkOf(0), team->Sink());
    EXPECT_EQ(TalkerControl().SinkOf(1), whisper->Sink());
    EXPECT_NE(team->Sink(), whisper->Sink());
    ReleaseTalker(team);
    ReleaseTalker(whisper);
    ReleaseTalker(second);
}

TEST_F(TalkerTest, SetVoiceAudioReachesEveryRunningTalker) {
    CreateReady(1000);
    const int32_t uins[] = {2000, 0};
    StartTeamTalk(uins, 2, 0, 30);
    Event(100, CHANNEL_CREATEOK, 2000, 1);
    // The member's acceptance is what makes the leader's talker run; before it there would be no
    // component for the audio setting to reach.
    Receive(100, UserMsg::MakeAnswer(1));
    SetVoiceAudio(1);  // unchanged: nothing
    EXPECT_EQ(TalkerCalls("SetAudioEnabled"), 0);
    SetVoiceAudio(0);
    EXPECT_EQ(TalkerCalls("SetAudioEnabled"), 1);
    EXPECT_EQ(SetVoicePitch(1, 20), 1);
    EXPECT_EQ(SetVoicePitch(3, 5), 0);
}

}  // namespace
