/*
 * Drives whisper calls through a voice session whose network, talker and clock the tests control,
 * from the side of the caller as well as the callee. The helpers bring up a session and inject a
 * channel event, on the callee's side also a call request. The tests then feed in answers, closes
 * or talker codes and compare the sent messages, the notices and the record kept for the other
 * player. Posted work shows its result after a tick, so such steps tick before they check. Tests
 * that loop destroy the session and reset the controls between rounds.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/voice/voice_test_env.h"
#include "voice/talker.h"
#include "voice/whisper_talk.h"

namespace {

class WhisperTalkTest : public VoiceTest {
protected:
    // Fetched from the session on each use, because the looping tests destroy the session and
    // create another one; don't keep the reference across DestroyVoiceTalk().
    CWhisperTalk& Whisper() { return *GetVoiceSession()->Whisper(); }
    // 1000 calls 2000 ("Bo") on channel 100.
    void Call() {
        CreateReady(1000);
        SetWhisperName("Bo", 2000);
        // A failed ASSERT leaves Call() alone, not the test that called it.
        ASSERT_EQ(StartWhisper(2000), 1);
        Event(100, CHANNEL_CREATEOK, 2000, kNetKindWhisper);
    }
    // 2000 is called by 1000 ("Al") on channel 200.
    void Called(bool allowed = true) {
        CreateReady(2000);
        SetWhisperName("Al", 1000);
        // Has to come before the request, because the answer depends on whether 1000 is on the
        // caller list when the request arrives.
        if (allowed) AddWhisperCaller(1000);
        Event(200, CHANNEL_CONNECT, 1000, kNetKindWhisper);
        Receive(200, CallRequestMsg({{1000, 4}}, 2, 0, 30000, 2, 0));
    }
    // Collects the answer codes sent on one channel in the order of SentCode. Answers to earlier
    // requests stay in the list, so a repeated request makes it longer.
    std::vector<int32_t> Answers(int32_t channel) {
        std::vector<int32_t> out;
        for (const UserMsg& m : SentCode(channel, MSG_USER_CALL_REQUEST_ACK)) out.push_back(m.Get(umsg::kAnswer));
        return out;
    }
};

TEST_F(WhisperTalkTest, TheCallerSendsItsOwnUinOnly) {
    Call();
    const std::vector<UserMsg> calls = SentCode(100, MSG_USER_CALL_REQUEST);
    ASSERT_EQ(calls.size(), 1u);
    // The list holds the caller and not the called player 2000.
    EXPECT_EQ(ListOf(calls[0]), (std::vector<std::pair<int32_t, int32_t>>{{1000, 4}}));
    EXPECT_EQ(calls[0].Get(umsg::kCallMicNum), 2);
    EXPECT_EQ(calls[0].Get(umsg::kCallRemaining), 2);
    EXPECT_EQ(calls[0].Get(umsg::kCallTeam), 0);
    EXPECT_EQ(GetVoiceSession()->GetChannelKind(100), kChannelKindWhisper);
    EXPECT_EQ(StartWhisper(1000), 0);  // never oneself
    EXPECT_EQ(NetCalls("CreateChannel", 1000), 0);
}

TEST_F(WhisperTalkTest, CallerHandshakeTable) {
    struct Case {
        const char* name;
        std::function<void(WhisperTalkTest&)> step;
        std::vector<std::string> notices;
        int state;  // of 2000 afterwards, 0 without a record
        int running;
    };
    // Answer 1 keeps the record and moves it to state 5. The codes 3, 2 and 0 remove it, each with
    // its own notice, and so does a failed or closed channel.
    const Case cases[] = {
        {"accept", [](WhisperTalkTest& t) { t.Receive(100, UserMsg::MakeAnswer(1)); }, {}, 5, 1},
        {"refuse", [](WhisperTalkTest& t) { t.Receive(100, UserMsg::MakeAnswer(3)); }, {"Bo 拒绝加入聊天！"}, 0, 0},
        {"device", [](WhisperTalkTest& t) { t.Receive(100, UserMsg::MakeAnswer(2)); }, {"Bo 音频设备初始化失败！"}, 0, 0},
        {"no answer", [](WhisperTalkTest& t) { t.Receive(100, UserMsg::MakeAnswer(0)); }, {"Bo 连接超时！"}, 0, 0},
        {"create fail", [](WhisperTalkTest& t) { t.Event(100, CHANNEL_CREATEFAIL, 2000, 2); }, {"和 Bo 语音通道创建失败！"}, 0,
         0},
        // Before any answer the close is not shown.
        {"close before answer", [](WhisperTalkTest& t) { t.Event(100, CHANNEL_CLOSE, 2000, 2); }, {}, 0, 0},
        {"close after answer",
         [](WhisperTalkTest& t) {
             // The answer comes first because the same close without it shows no notice, as the
             // row before this one checks.
             t.Receive(100, UserMsg::MakeAnswer(1));
             t.Event(100, CHANNEL_CLOSE, 2000, 2);
         },
         {"Bo 结束语音交谈！"}, 0, 0},
        {"talker connected",
         [](WhisperTalkTest& t) {
             t.Receive(100, UserMsg::MakeAnswer(1));
             TalkerControl().Event(0, kTalkerEventConnected, 0, 0);
             // The talker's event needs ticks to travel through the session before the notice
             // appears.
             t.Tick();
             t.Tick();
         },
         {"和 Bo 开始语音交谈！"}, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Call() relies on getting channel 100, so each row needs the network control in its
        // starting state.
        NetControl().Reset();
        Call();
        // Drops whatever the setup showed, so that the comparison sees the notices of the step
        // alone.
        NoticesB().clear();
        c.step(*this);
        EXPECT_EQ(NoticesB(), c.notices);
        EXPECT_EQ(Whisper().GetWhisperState(2000), c.state);
        EXPECT_EQ(Whisper().Count(), c.running);
        EXPECT_EQ(IsWhisperActive(), c.running != 0);
        // Rows without a close leave a running talk behind; ending the session keeps its record
        // out of the next row.
        DestroyVoiceTalk();
        TalkerControl().Reset();
    }
}

// A second call to a player still being called opens no second channel
// (the registry holds one record per player, so nobody would close it).
TEST_F(WhisperTalkTest, ASecondCallWhileCallingOpensNoChannel) {
    Call();
    // Forgets the CreateChannel made by Call(), which would otherwise be counted below.
    NetControl().ClearCalls();
    StartWhisper(2000);
    EXPECT_EQ(NetCalls("CreateChannel", 2000), 0);
    // The first call's record is untouched: still 4, waiting for an answer, and still on channel
    // 100.
    EXPECT_EQ(Whisper().GetWhisperState(2000), 4);
    EXPECT_EQ(Whisper().FindTalkerByUin(2000)->channel, 100);
    // Ending them all closes the unanswered call's channel.
    Receive(100, UserMsg::MakeAnswer(1));
    NetControl().ClearCalls();
    SetWhisperName("Cy", 3000);
    ASSERT_EQ(StartWhisper(3000), 1);  // 3000 on 101, not answered
    // The result tells that there was something to end, not how many: it is 1 although two
    // channels get closed.
    EXPECT_EQ(EndAllWhisper(), 1);
    EXPECT_EQ(NetCalls("CloseNetChannel", 101), 1);
    EXPECT_EQ(NetCalls("CloseNetChannel", 100), 1);
}

// The handshake table checks that no notice appears; this checks that the close was handled and
// logged as not to be shown.
TEST_F(WhisperTalkTest, CloseBeforeAnswerLogsShowMsgFalse) {
    Call();
    Event(100, CHANNEL_CLOSE, 2000, 2);
    EXPECT_TRUE(LogHas("ShowMsg = false"));
}

TEST_F(WhisperTalkTest, CalleeAcceptsOnceThenRefusesTheSameCaller) {
    Called();
    // One request is answered twice with the same code, so a single accepted call leaves {1, 1}.
    EXPECT_EQ(Answers(200), (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(Whisper().Count(), 1);
    // On the called side an accepted talk is in state 4, whereas the caller's record goes to 5 on
    // the answer.
    EXPECT_EQ(Whisper().GetWhisperState(1000), 4);
    EXPECT_EQ(IsWhisperCaller(1000), 0);  // taken off the list
    EXPECT_EQ(IsInVoiceTalk(1000, 2), 1);
    EXPECT_EQ(IsInVoiceTalkByName("Al", 2), 1);
    EXPECT_EQ(TalkerCalls("Connect"), 0);
    // The caller ends; the close is shown.
    Event(200, CHANNEL_CLOSE, 1000, 2);
    EXPECT_EQ(NoticesB(), std::vector<std::string>{"Al 结束语音交谈！"});
    EXPECT_EQ(Whisper().Count(), 0);
    // A later call from the same uin on a new channel is refused.
    Event(201, CHANNEL_CONNECT, 1000, 2);
    Receive(201, CallRequestMsg({{1000, 4}}, 2, 0, 30000, 2, 0));
    // The first call used up the entry on the caller list, so the same uin now counts as a
    // stranger and gets 3, again sent twice.
    EXPECT_EQ(Answers(201), (std::vector<int32_t>{3, 3}));
}

TEST_F(WhisperTalkTest, CalleeRefusesAStrangerAndRepeatsTheAnswer) {
    Called(false);
    EXPECT_EQ(Answers(200), (std::vector<int32_t>{3, 3}));
    Receive(200, CallRequestMsg({{1000, 4}}, 2, 0, 30000, 2, 0));
    // The repeated request gets the same refusal again, two more messages on top of the first two.
    EXPECT_EQ(Answers(200), (std::vector<int32_t>{3, 3, 3, 3}));
    // A refused caller isn't counted as a running talk, although its record remains until the
    // channel closes.
    EXPECT_EQ(Whisper().Count(), 0);
    EXPECT_EQ(IsWhisperActive(), 0);
    // A close after the refusal (record in state 3) is shown.
    Event(200, CHANNEL_CLOSE, 1000, 2);
    EXPECT_EQ(NoticesB(), std::vector<std::string>{"Al 结束语音交谈！"});
    EXPECT_EQ(Whisper().Count(), 0);
}

TEST_F(WhisperTalkTest, DuplicateConnectAndTalkerCodes) {
    Called();
    NoticesB().clear();
    // Player 1000 already has a record on channel 200, so the new channel is the one to be closed.
    Event(201, CHANNEL_CONNECT, 1000, 2);
    EXPECT_EQ(NoticesB(), std::vector<std::string>{"重复的用户连接！"});
    EXPECT_EQ(NetCalls("CloseNetChannel", 201), 1);
    struct Case {
        int32_t code;
        const char* notice;
        bool closes;
    };
    // All rows share the talk on channel 200, so the code that closes it has to stay last. A null
    // notice means that nothing is shown; that code is checked through the log at the end.
    const Case cases[] = {
        {MSG_TALKER_AUDIOIN_FAIL, "声音输入设备问题，Al 可能听不到你的声音！", false},
        {MSG_TALKER_JOINCONF_FAIL, nullptr, false},
        {MSG_TALKER_OTHER_ERROR, "出现未知错误，无法和 Al 语音聊天！", true},
    };
    for (const Case& c : cases) {
        NoticesB().clear();
        GetVoiceSession()->PostTalkerMessage(c.code, 200);
        Tick();
        Tick();
        EXPECT_EQ(NoticesB().size(), c.notice ? 1u : 0u) << c.code;
        if (c.notice && !NoticesB().empty()) {
            EXPECT_EQ(NoticesB()[0], c.notice);
        }
        EXPECT_EQ(Whisper().FindTalkerByChannel(200) == nullptr, c.closes) << c.code;
    }
    EXPECT_EQ(Whisper().Count(), 0);
    EXPECT_TRUE(LogHas("error : whisper channel receive MSG_TALKER_JOINCONF_FAIL!"));
}

TEST_F(WhisperTalkTest, TalkerCodesThreeAndSevenClose) {
    // Each code ends the talk, so each needs a fresh call, unlike the codes above that leave it
    // open.
    for (int32_t code : {MSG_TALKER_AUDIOOUT_FAIL, MSG_TALKER_NOT_EXIST_OR_NOT_INIT}) {
        NetControl().Reset();
        Called();
        NoticesB().clear();
        GetVoiceSession()->PostTalkerMessage(code, 200);
        Tick();
        Tick();
        EXPECT_EQ(NoticesB(), std::vector<std::string>{code == MSG_TALKER_AUDIOOUT_FAIL ? "声音输出设备问题，无法和 Al 语音聊天！"
                                                                                         : "Al 没有初始化！"});
        EXPECT_EQ(Whisper().FindTalkerByChannel(200), nullptr);
        DestroyVoiceTalk();
        TalkerControl().Reset();
    }
}

TEST_F(WhisperTalkTest, EndingTalks) {
    Called();
    EXPECT_EQ(EndWhisper(4242), 0);  // no record: nothing posted
    Tick();
    EXPECT_TRUE(NoticesB().empty());
    // EndWhisper only posts the request; the notice and the removal are checked after the tick.
    EXPECT_EQ(EndWhisper(1000), 1);
    Tick();
    EXPECT_EQ(NoticesB(), std::vector<std::string>{"结束和 Al的语音交谈！"});
    // Ending the talk also drops the name, so a further call would have to set it again.
    EXPECT_EQ(HasWhisperName("Al"), 0);
    EXPECT_EQ(Whisper().Count(), 0);
    EXPECT_EQ(EndAllWhisper(), 0);
    EXPECT_EQ(TalkerControl().Live(), 0);
}

// The answer ends the call request's resends; a call nobody answers is
// resent three times, 500 ms apart, then given up.
TEST_F(WhisperTalkTest, AnAnswerEndsTheCallRequestsResends) {
    Call();
    // One millisecond past the resend interval, so that the tick finds the message due.
    clock_.AdvanceMs(501);
    Tick();
    ASSERT_EQ(SentCode(100, MSG_USER_CALL_REQUEST).size(), 2u);  // one resend before the answer
    Receive(100, UserMsg::MakeAnswer(1));
    EXPECT_TRUE(Whisper().UserMessages().Pending().empty());
    // Five intervals are more than the resends still left, so a request still pending would push
    // the count above 2.
    for (int i = 0; i < 5; ++i) {
        clock_.AdvanceMs(501);
        Tick();
    }
    EXPECT_EQ(SentCode(100, MSG_USER_CALL_REQUEST).size(), 2u);
    EXPECT_EQ(Whisper().GetWhisperState(2000), 5);

    DestroyVoiceTalk();
    TalkerControl().Reset();
    NetControl().Reset();
    Call();
    for (int i = 0; i < 5; ++i) {
        clock_.AdvanceMs(501);
        Tick();
    }
    // The first send plus three resends. The loop runs five intervals, so the later rounds also
    // show that nothing more goes out.
    EXPECT_EQ(SentCode(100, MSG_USER_CALL_REQUEST).size(), 4u);
    EXPECT_TRUE(Whisper().UserMessages().Pending().empty());
}

}  // namespace
