#include <gtest/gtest.h>

#include <functional>

#include "tests/voice/voice_test_env.h"
#include "voice/talker.h"
#include "voice/team_talk.h"

namespace {

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

class TeamTalkTest : public VoiceTest {
protected:
    CTeamTalk& Team() { return *GetVoiceSession()->Team(); }
    // The leader (1000) calls 2000 and 3000 on channels 100 and 101.
    void Lead(int32_t micnum = 3, int32_t micmode = 0) {
        CreateReady(1000);
        const int32_t uins[] = {2000, 3000, 0};
        ASSERT_EQ(StartTeamTalk(uins, micnum, micmode, 30), 1);
        Event(100, CHANNEL_CREATEOK, 2000, kNetKindTeam);
        Event(101, CHANNEL_CREATEOK, 3000, kNetKindTeam);
    }
    // Both members accept.
    void LeadAccepted(int32_t micnum = 3, int32_t micmode = 0) {
        Lead(micnum, micmode);
        Receive(100, UserMsg::MakeAnswer(kAnswerAccept));
        Receive(101, UserMsg::MakeAnswer(kAnswerAccept));
        NoticesA().clear();
        NetControl().ClearCalls();
        TalkerControl().ClearCalls();
    }
    // The member (2000) is called by 1000 on channel 200.
    void Member(bool allowed = true) {
        CreateReady(2000);
        if (allowed) AddTeamCaller(1000);
        Event(200, CHANNEL_CONNECT, 1000, kNetKindTeam);
        Receive(200, CallRequestMsg({{1000, 3}, {2000, 2}, {3000, 2}}));
    }
    std::vector<int32_t> Answers(int32_t channel) {
        std::vector<int32_t> out;
        for (const UserMsg& m : SentCode(channel, MSG_USER_CALL_REQUEST_ACK)) out.push_back(m.Get(umsg::kAnswer));
        return out;
    }
};

TEST_F(TeamTalkTest, TheLeaderCallsEveryMemberWithItsState) {
    Lead(8);
    EXPECT_EQ(GetMicNum(), 5);  // at most five
    EXPECT_EQ(GetRemainingMics(), 4);
    const std::vector<UserMsg> calls = SentCode(100, MSG_USER_CALL_REQUEST);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(ListOf(calls[0]), (Pairs{{1000, 3}, {2000, 0}, {3000, 0}}));
    EXPECT_EQ(calls[0].Get(umsg::kCallMicNum), 5);
    EXPECT_EQ(calls[0].Get(umsg::kCallGather), 30000);
    EXPECT_EQ(calls[0].Get(umsg::kCallRemaining), 4);
    EXPECT_EQ(calls[0].Get(umsg::kCallTeam), 1);
    EXPECT_EQ(GetVoiceSession()->GetChannelKind(100), kChannelKindTeam);
    EXPECT_EQ(NoticesA(), std::vector<std::string>{"开启组队语音聊天！"});
    EXPECT_EQ(IsTeamLeader(), 1);
    EXPECT_EQ(IsInVoiceTalk(2000, 1), 0);  // the list is built when a state message is filled
}

// The leader's side of the handshake: each answer or channel event and what it leaves.
TEST_F(TeamTalkTest, LeaderHandshakeTable) {
    struct Case {
        const char* name;
        std::function<void(TeamTalkTest&)> step;
        const char* notice;   // null: none
        bool recordKept;
        int talkers;          // talker components made
        bool closed;          // channel 100 closed at the component
    };
    const Case cases[] = {
        {"accept", [](TeamTalkTest& t) { t.Receive(100, UserMsg::MakeAnswer(1)); }, nullptr, true, 1, false},
        {"refuse", [](TeamTalkTest& t) { t.Receive(100, UserMsg::MakeAnswer(3)); }, "[2000] 拒绝加入聊天！", false, 0, true},
        {"device", [](TeamTalkTest& t) { t.Receive(100, UserMsg::MakeAnswer(2)); }, "[2000] 音频设备初始化失败！", false, 0,
         true},
        {"no answer", [](TeamTalkTest& t) { t.Receive(100, UserMsg::MakeAnswer(0)); }, "[2000] 连接超时！", false, 0, true},
        {"create fail", [](TeamTalkTest& t) { t.Event(100, CHANNEL_CREATEFAIL, 2000, 1); }, "和 [2000] 语音通道创建失败！",
         false, 0, true},
        {"close before answer", [](TeamTalkTest& t) { t.Event(100, CHANNEL_CLOSE, 2000, 1); }, "和 [2000] 通道关闭！", false,
         0, true},
        {"close after answer",
         [](TeamTalkTest& t) {
             t.Receive(100, UserMsg::MakeAnswer(1));
             t.Event(100, CHANNEL_CLOSE, 2000, 1);
         },
         "和 [2000] 通道关闭！", false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetControl().Reset();
        Lead();
        NoticesA().clear();
        NetControl().ClearCalls();
        c.step(*this);
        if (c.notice) {
            EXPECT_EQ(NoticesA(), std::vector<std::string>{c.notice});
        } else {
            EXPECT_TRUE(NoticesA().empty());
        }
        EXPECT_EQ(Team().FindTalkerByChannel(100) != nullptr, c.recordKept);
        EXPECT_EQ(TalkerControl().Made(), c.talkers);
        EXPECT_EQ(NetCalls("CloseNetChannel", 100) > 0, c.closed);
        if (c.recordKept) {
            EXPECT_EQ(Team().FindTalkerByChannel(100)->state, TALKER_ST_NOMIC);
            EXPECT_EQ(TalkerCalls("Connect"), 1);  // the leader's talker starts
        }
        DestroyVoiceTalk();
        EXPECT_EQ(TalkerControl().Live(), 0);
        TalkerControl().Reset();
    }
}

// The member's side: accept, refuse, refuse again, a failing device.
TEST_F(TeamTalkTest, MemberAcceptsACallerItKnows) {
    Member();
    // Answered by the talk and again by the user-message layer.
    EXPECT_EQ(Answers(200), (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(NoticesA(), std::vector<std::string>{"加入组队聊天频道！"});
    EXPECT_EQ(IsTeamTalkActive(), 1);
    EXPECT_EQ(IsTeamLeader(), 0);
    EXPECT_EQ(IsTeamCaller(1000), 0);  // the caller list is emptied
    EXPECT_EQ(TalkerControl().Made(), 1);
    EXPECT_EQ(TalkerCalls("Connect"), 0);  // the member's talker is initialised only
    EXPECT_EQ(GetTalkerState(3000), 2);
    EXPECT_EQ(GetTalkerState(1000), 3);
    EXPECT_EQ(GetTalkerState(4000), 1);
    EXPECT_EQ(GetMicNum(), 3);
    EXPECT_TRUE(LogHas("OnCallRequest accept new call, add channel 200!"));
    // The leader ends: the member is told.
    NoticesA().clear();
    Event(200, CHANNEL_CLOSE, 1000, 1);
    EXPECT_EQ(NoticesA(), std::vector<std::string>{"队长结束组队语音聊天！"});
    EXPECT_EQ(IsTeamTalkActive(), 0);
    EXPECT_EQ(TalkerControl().Live(), 0);
}

TEST_F(TeamTalkTest, MemberRefusesAStrangerAndRepeatsItsAnswer) {
    Member(false);
    EXPECT_EQ(Answers(200), (std::vector<int32_t>{3, 3}));
    EXPECT_TRUE(LogHas("refuse call request!"));
    Receive(200, CallRequestMsg({{1000, 3}, {2000, 2}}));
    EXPECT_EQ(Answers(200), (std::vector<int32_t>{3, 3, 3, 3}));
    EXPECT_TRUE(LogHas("old answer to call request!"));
    EXPECT_EQ(TalkerControl().Made(), 0);
    // A close after the refusal shows nothing and leaves the member idle.
    Event(200, CHANNEL_CLOSE, 1000, 1);
    EXPECT_TRUE(NoticesA().empty());
    EXPECT_EQ(Team().FindTalkerByChannel(200), nullptr);
}

TEST_F(TeamTalkTest, MemberWithAFailingDeviceAnswersTwo) {
    TalkerControl().SetInitResult(-1);
    Member();
    EXPECT_EQ(Answers(200), (std::vector<int32_t>{2, 2}));
    EXPECT_EQ(NoticesA(), std::vector<std::string>{"音频设备初始化失败！"});
    EXPECT_EQ(IsTeamTalkActive(), 0);
    EXPECT_EQ(TalkerControl().Live(), 0);
}

TEST_F(TeamTalkTest, ADuplicateConnectIsClosed) {
    Member();
    NoticesA().clear();
    Event(201, CHANNEL_CONNECT, 1000, 1);
    EXPECT_EQ(NoticesA(), std::vector<std::string>{"重复的用户连接！"});
    EXPECT_EQ(NetCalls("CloseNetChannel", 201), 1);
    EXPECT_EQ(Team().FindTalkerByUin(1000)->channel, 200);
}

TEST_F(TeamTalkTest, ARekeyToAUinAnotherChannelHoldsIsRefused) {
    CreateReady(2000);
    AddTeamCaller(1000);
    Event(200, CHANNEL_CONNECT, 1000, 1);
    Event(201, CHANNEL_CONNECT, 1500, 1);
    Receive(201, CallRequestMsg({{1000, 3}, {2000, 2}}));
    EXPECT_EQ(Answers(201).front(), 3);
    EXPECT_EQ(NetCalls("CloseNetChannel", 201), 1);
    EXPECT_EQ(Team().FindTalkerByChannel(201), nullptr);
    EXPECT_EQ(Team().FindTalkerByUin(1500), nullptr);
    ASSERT_NE(Team().FindTalkerByUin(1000), nullptr);
    EXPECT_EQ(Team().FindTalkerByUin(1000)->channel, 200);
    EXPECT_EQ(Team().UinMap().size(), Team().ChannelMap().size());
}

TEST_F(TeamTalkTest, TalkerCodesOnTheLeadersSide) {
    struct Case {
        int32_t code;
        const char* notice;
        bool closes;
    };
    const Case cases[] = {
        {MSG_TALKER_OTHER_ERROR, "出现未知错误，无法和 [2000] 语音聊天！", true},
        {MSG_TALKER_AUDIOIN_FAIL, "声音输入设备问题，[2000] 可能听不到你的声音！", false},
        {MSG_TALKER_AUDIOOUT_FAIL, "声音输出设备问题，无法和 [2000] 语音聊天！", true},
        {MSG_TALKER_NOT_EXIST_OR_NOT_INIT, "[2000] 没有初始化！", true},
        {MSG_TALKER_JOINCONF_OK, "[2000] 成功加入组队语音聊天！", false},
        {MSG_TALKER_JOINCONF_FAIL, "[2000] 加入组队语音聊天失败！", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        NetControl().Reset();
        LeadAccepted();
        GetVoiceSession()->PostTalkerMessage(c.code, 100);
        Tick();
        Tick();
        EXPECT_EQ(NoticesA(), std::vector<std::string>{c.notice});
        EXPECT_EQ(Team().FindTalkerByChannel(100) == nullptr, c.closes);
        DestroyVoiceTalk();
        TalkerControl().Reset();
    }
}

TEST_F(TeamTalkTest, GivingAndTakingMicrophones) {
    LeadAccepted(2);
    EXPECT_EQ(GetRemainingMics(), 1);
    EXPECT_EQ(GiveMicToUin(2000), 1);
    EXPECT_EQ(Team().FindTalkerByUin(2000)->state, TALKER_ST_HAVEMIC);
    EXPECT_EQ(GetTalkerState(2000), TALKER_ST_HAVEMIC);
    EXPECT_EQ(GetRemainingMics(), 0);
    // Every member hears the new holder list.
    const std::vector<UserMsg> states = SentCode(101, MSG_USER_UPDATE_TALKER_STATE);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(ListOf(states[0]), (Pairs{{1000, 3}, {2000, 3}, {3000, 2}}));
    EXPECT_EQ(states[0].Get(umsg::kStateRemaining), 0);
    // None left.
    EXPECT_EQ(GiveMicToUin(3000), 0);
    EXPECT_EQ(Team().FindTalkerByUin(3000)->state, TALKER_ST_NOMIC);
    EXPECT_EQ(GetMicFromUin(3000), 0);
    EXPECT_EQ(GetMicFromUin(2000), 1);
    EXPECT_EQ(GetRemainingMics(), 1);
    Tick();
    EXPECT_EQ(NoticesA(), (std::vector<std::string>{"分配话筒给 [2000]", "从 [2000] 收回话筒"}));
    // A member's request over the wire; the leader's own view follows it.
    Receive(101, UserMsg::Make(MSG_USER_GET_MIC));
    EXPECT_EQ(Team().FindTalkerByUin(3000)->state, TALKER_ST_HAVEMIC);
    EXPECT_EQ(GetTalkerState(3000), TALKER_ST_HAVEMIC);
    EXPECT_EQ(GetTalkerState(1000), TALKER_ST_HAVEMIC);
    Receive(101, UserMsg::Make(MSG_USER_PUT_MIC));
    EXPECT_EQ(Team().FindTalkerByUin(3000)->state, TALKER_ST_NOMIC);
    EXPECT_EQ(GetTalkerState(3000), TALKER_ST_NOMIC);
    EXPECT_EQ(GetRemainingMics(), 1);
}

// The member asks for a microphone before its talker reports the conference
// joined (the relay carries the request faster than the call connects): the
// join leaves the microphone with it and the count whole.
TEST_F(TeamTalkTest, AMicrophoneTakenBeforeTheJoinIsKept) {
    LeadAccepted(2);
    Receive(100, UserMsg::Make(MSG_USER_GET_MIC));
    ASSERT_EQ(GetTalkerState(2000), TALKER_ST_HAVEMIC);
    ASSERT_EQ(GetRemainingMics(), 0);
    NetControl().ClearCalls();
    GetVoiceSession()->PostTalkerMessage(MSG_TALKER_JOINCONF_OK, 100);
    Tick();
    Tick();
    EXPECT_EQ(NoticesA(), std::vector<std::string>{"[2000] 成功加入组队语音聊天！"});
    EXPECT_EQ(GetTalkerState(2000), TALKER_ST_HAVEMIC);
    EXPECT_EQ(GetRemainingMics(), 0);
    const std::vector<UserMsg> states = SentCode(100, MSG_USER_UPDATE_TALKER_STATE);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(ListOf(states[0]), (Pairs{{1000, 3}, {2000, 3}, {3000, 2}}));
    // Returned, the microphone is free again.
    Receive(100, UserMsg::Make(MSG_USER_PUT_MIC));
    EXPECT_EQ(GetTalkerState(2000), TALKER_ST_NOMIC);
    EXPECT_EQ(GetRemainingMics(), 1);
}

TEST_F(TeamTalkTest, MicrophonesExpireInUinOrderAcrossTheTickWrap) {
    // The clock runs 10 s short of the 32-bit wrap.
    clock_.AdvanceMs(static_cast<uint32_t>(0xFFFFFFFFu - 10000u - platform::NowMs()));
    LeadAccepted(3);
    ASSERT_EQ(GiveMicToUin(3000), 1);
    ASSERT_EQ(GiveMicToUin(2000), 1);
    Tick();
    NoticesA().clear();
    clock_.AdvanceMs(30000);  // past the wrap, exactly the gathering time
    Tick();
    EXPECT_EQ(GetRemainingMics(), 0);
    clock_.AdvanceMs(1);
    Tick();
    Tick();
    EXPECT_EQ(NoticesA(), (std::vector<std::string>{"[2000] 时间到，话筒被收回！", "[3000] 时间到，话筒被收回！"}));
    EXPECT_EQ(GetRemainingMics(), 2);
}

TEST_F(TeamTalkTest, MicmodeOneKeepsMicrophones) {
    LeadAccepted(3, 1);
    ASSERT_EQ(GiveMicToUin(2000), 1);
    clock_.AdvanceMs(3600 * 1000);
    Tick();
    EXPECT_EQ(Team().FindTalkerByUin(2000)->state, TALKER_ST_HAVEMIC);
}

TEST_F(TeamTalkTest, ChangeTeamParam) {
    LeadAccepted(5);
    Tick();
    const std::string before = Log();
    EXPECT_EQ(ChangeTeamParam(5, 0, 30), 0);  // the same values: silent
    EXPECT_EQ(Log(), before);
    // 5 -> 2 with no holders.
    EXPECT_EQ(ChangeTeamParam(2, 0, 30), 1);
    EXPECT_EQ(GetRemainingMics(), 1);
    DestroyVoiceTalk();
    TalkerControl().Reset();

    // 5 -> 2 with three holders: all give theirs back.
    NetControl().Reset();
    CreateReady(1000);
    const int32_t uins[] = {2000, 3000, 4000, 0};
    StartTeamTalk(uins, 5, 0, 30);
    for (int32_t ch : {100, 101, 102}) {
        Event(ch, CHANNEL_CREATEOK, 0, 1);
        Receive(ch, UserMsg::MakeAnswer(1));
    }
    for (int32_t u : {2000, 3000, 4000}) ASSERT_EQ(GiveMicToUin(u), 1);
    EXPECT_EQ(GetRemainingMics(), 1);
    EXPECT_EQ(ChangeTeamParam(2, 1, 10), 1);
    EXPECT_EQ(GetRemainingMics(), 1);
    for (int32_t u : {2000, 3000, 4000}) EXPECT_EQ(Team().FindTalkerByUin(u)->state, TALKER_ST_NOMIC);
    EXPECT_TRUE(LogHas("调整了话筒个数，重新分配话筒！"));
    int32_t m, mode, g;
    GetTeamParam(&m, &mode, &g);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(g, 10);
}

TEST_F(TeamTalkTest, AMemberStartsSendingOnceWhenItsStateStaysThree) {
    Member();
    Receive(200, StateMsg({{1000, 3}, {2000, 3}, {3000, 2}}));
    Receive(200, StateMsg({{1000, 3}, {3000, 2}, {4000, 2}, {2000, 3}}));
    EXPECT_EQ(TalkerCalls("StartSending"), 1);
    EXPECT_EQ(GetTalkerState(4000), 2);
    Receive(200, StateMsg({{1000, 3}, {2000, 2}}));
    EXPECT_EQ(TalkerCalls("StopSending"), 1);
    EXPECT_EQ(IsInVoiceTalk(4000, 1), 0);  // no stale uins from the longer list
    EXPECT_EQ(NoticesA(), (std::vector<std::string>{"加入组队聊天频道！", "拿到话筒！", "放下话筒！"}));
    // Each state message is acknowledged.
    EXPECT_EQ(SentCode(200, MSG_USER_UPDATE_TALKER_STATE_ACK).size(), 3u);
}

// Called before the leader's talker joined it (its own state 0 in the call),
// the member hears its first state without a microphone: nothing was put down.
TEST_F(TeamTalkTest, AMemberJoiningWithoutAMicrophoneIsNotToldItPutOneDown) {
    CreateReady(2000);
    AddTeamCaller(1000);
    Event(200, CHANNEL_CONNECT, 1000, kNetKindTeam);
    Receive(200, CallRequestMsg({{1000, 3}, {2000, 0}}));
    Receive(200, StateMsg({{1000, 3}, {2000, 2}}));
    EXPECT_EQ(NoticesA(), std::vector<std::string>{"加入组队聊天频道！"});
    EXPECT_EQ(TalkerCalls("StopSending"), 0);
    EXPECT_EQ(GetTalkerState(2000), TALKER_ST_NOMIC);
    Receive(200, StateMsg({{1000, 3}, {2000, 3}}));
    Receive(200, StateMsg({{1000, 3}, {2000, 2}}));
    EXPECT_EQ(NoticesA(), (std::vector<std::string>{"加入组队聊天频道！", "拿到话筒！", "放下话筒！"}));
    EXPECT_EQ(TalkerCalls("StartSending"), 1);
    EXPECT_EQ(TalkerCalls("StopSending"), 1);
}

TEST_F(TeamTalkTest, AMemberAsksTheLeaderForAMicrophone) {
    Member();
    RequestMic();
    PutMic();
    EXPECT_EQ(SentCode(200, MSG_USER_GET_MIC).size(), 1u);
    EXPECT_EQ(SentCode(200, MSG_USER_PUT_MIC).size(), 1u);
    // A state message without the member marks the put acknowledged; the get stays.
    Receive(200, StateMsg({}));
    int pending = 0;
    for (const PendingMessage& p : Team().UserMessages().Pending()) pending += p.msg.Code() == MSG_USER_GET_MIC;
    EXPECT_EQ(pending, 1);
    EXPECT_EQ(Team().UserMessages().Pending().size(), 1u);
}

TEST_F(TeamTalkTest, ATalkerReleasedWhileItsComponentCallsBack) {
    LeadAccepted();
    TalkerControl().EventBurst(0, kTalkerEventError, kEFail, 2000);
    EXPECT_EQ(KickFromTeamTalk(2000), 1);
    EXPECT_EQ(Team().FindTalkerByUin(2000), nullptr);
    Tick();
    Tick();
    EXPECT_EQ(TalkerControl().Live(), 1);
}

// Ending or restarting a talk closes the channel of a member who has not
// answered yet, as it does a talker's: left open, that member would keep
// its record and refuse every later call from this leader as a duplicate.
TEST_F(TeamTalkTest, EndingOrRestartingClosesTheChannelsOfMembersNotYetAnswered) {
    Lead();  // 2000 on 100 and 3000 on 101, neither answered
    Receive(101, UserMsg::MakeAnswer(kAnswerAccept));
    NetControl().ClearCalls();
    EXPECT_EQ(EndTeamTalk(), 1);
    EXPECT_EQ(NetCalls("CloseNetChannel", 100), 1) << "the unanswered member's";
    EXPECT_EQ(NetCalls("CloseNetChannel", 101), 1) << "the talker's";
    // A new talk (2000 on 102) started again while it runs.
    const int32_t uins[] = {2000, 0};
    ASSERT_EQ(StartTeamTalk(uins, 2, 0, 30), 1);
    ASSERT_EQ(StartTeamTalk(uins, 2, 0, 30), 1);
    EXPECT_EQ(NetCalls("CloseNetChannel", 102), 1);
    EXPECT_NE(Team().FindTalkerByChannel(103), nullptr) << "the new talk's channel";
    EXPECT_EQ(NetCalls("CloseNetChannel", 103), 0);
}

TEST_F(TeamTalkTest, KickAndEndTellThePlayer) {
    LeadAccepted();
    EXPECT_EQ(KickFromTeamTalk(9999), 0);
    EXPECT_EQ(KickFromTeamTalk(3000), 1);
    EXPECT_EQ(EndTeamTalk(), 1);
    EXPECT_EQ(EndTeamTalk(), 0);
    Tick();
    EXPECT_EQ(NoticesA(), (std::vector<std::string>{"[3000] 离开组队语音聊天！", "结束组队语音聊天！"}));
    EXPECT_EQ(TalkerControl().Live(), 0);
    EXPECT_EQ(GetTalkerState(2000), 1);
}

}  // namespace
