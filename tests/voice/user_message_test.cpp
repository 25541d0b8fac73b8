/*
 * Feeds raw bytes to the user message parser, then drives the resend list of unanswered messages.
 * The parser tests start from well-formed messages and spoil one thing at a time. The resend tests
 * create a ready session and start a team talk before any event or send, then move the fixture's
 * clock by hand, and a pass happens only inside Tick, so the counts of sent messages are exact.
 */
#include <gtest/gtest.h>

#include "core/byte_reader.h"
#include "tests/voice/voice_test_env.h"
#include "voice/team_talk.h"

namespace {

TEST(UserMessageParse, HeaderChecksAndSizes) {
    UserMsg state = UserMsg::MakeState();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    std::vector<uint8_t> wrongKind = state.Bytes();
    // Each bad copy differs from a good message in one byte, so a refusal can be pinned on that
    // field: kind at 0, magic from 8, code at 16.
    wrongKind[0] = 2;
    std::vector<uint8_t> wrongMagic = state.Bytes();
    wrongMagic[8] = 0;
    std::vector<uint8_t> unknownCode = UserMsg::Make(MSG_USER_GET_MIC).Bytes();
    unknownCode[16] = 6;
    const Case cases[] = {
        {"state", state.Bytes(), true},
        {"kind 2", wrongKind, false},
        {"magic", wrongMagic, false},
        {"code 6", unknownCode, false},
        {"header only", std::vector<uint8_t>(state.Data(), state.Data() + 20), false},
        {"short header", std::vector<uint8_t>(state.Data(), state.Data() + 19), false},
        {"get mic", UserMsg::Make(MSG_USER_GET_MIC).Bytes(), true},
    };
    for (const Case& c : cases) {
        auto m = ParseUserMessage(77, c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        EXPECT_EQ(m != nullptr, c.accepted) << c.name;
        if (m) {
            EXPECT_EQ(m->From(), 77);
            // The code alone fixes the size a parsed message must have.
            EXPECT_EQ(m->Size(), UserMsgSize(m->Code()));
        }
    }
    // A null pointer is refused even though the size claims 50 bytes.
    EXPECT_EQ(ParseUserMessage(1, nullptr, 50), nullptr);
}

TEST(UserMessageParse, AnAnswerIsRebuiltAtItsOwnSize) {
    UserMsg answer = UserMsg::MakeAnswer(3);
    std::vector<uint8_t> longer = answer.Bytes();
    longer.resize(64, 0xEE);
    // The length field at offset 4 is raised to match the padded buffer, so the extra bytes are
    // declared. The parsed message still comes back as 24 bytes with its length field rewritten to
    // 24, dropping the 0xEE padding.
    bytes::StoreLe32(longer.data() + 4, 64);
    auto m = ParseUserMessage(5, longer.data(), 64);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Size(), 24);
    EXPECT_EQ(m->LengthField(), 24);
    EXPECT_EQ(m->Get(umsg::kAnswer), 3);
    const uint8_t magic[] = {0x52, 0x45, 0x53, 0x55};
    EXPECT_EQ(std::vector<uint8_t>(m->Data() + 8, m->Data() + 12), std::vector<uint8_t>(magic, magic + 4));
}

using UserMessageResend = VoiceTest;

TEST_F(UserMessageResend, ResentEveryPassAfterTheIntervalThenDropped) {
    CreateReady(1000);
    const int32_t uins[] = {2000, 0};
    StartTeamTalk(uins, 2, 0, 30);
    Event(100, CHANNEL_CREATEOK, 2000, 1);  // sends the call request, kept pending
    CUserMessage& um = GetVoiceSession()->Team()->UserMessages();
    ASSERT_EQ(um.Pending().size(), 1u);
    const size_t sent = SentCode(100, MSG_USER_CALL_REQUEST).size();
    ASSERT_EQ(sent, 1u);
    clock_.AdvanceMs(500);
    Tick();
    EXPECT_EQ(SentCode(100, MSG_USER_CALL_REQUEST).size(), 1u);  // not more than the interval yet
    // 500 + 1 = 501 ms: the wait must exceed 500 ms, not just reach it.
    clock_.AdvanceMs(1);
    Tick();
    EXPECT_EQ(SentCode(100, MSG_USER_CALL_REQUEST).size(), 2u);
    EXPECT_TRUE(LogHas("UserMessage::重复发消息！"));
    // Two more passes, each 501 ms after the last, bring the total to 1 first send + 3 resends =
    // 4.
    for (int i = 0; i < 2; ++i) {
        clock_.AdvanceMs(501);
        Tick();
    }
    EXPECT_EQ(SentCode(100, MSG_USER_CALL_REQUEST).size(), 4u);  // three resends
    EXPECT_EQ(um.Pending().size(), 1u);
    clock_.AdvanceMs(501);
    Tick();  // the fourth pass gives up
    EXPECT_EQ(SentCode(100, MSG_USER_CALL_REQUEST).size(), 4u);
    EXPECT_TRUE(um.Pending().empty());
}

TEST_F(UserMessageResend, AnAnswerAcknowledgesTheCall) {
    CreateReady(1000);
    const int32_t uins[] = {2000, 0};
    StartTeamTalk(uins, 2, 0, 30);
    Event(100, CHANNEL_CREATEOK, 2000, 1);
    // The answer comes in on channel 100, where the request went out, and clears it with no Tick
    // in between.
    Receive(100, UserMsg::MakeAnswer(3));
    EXPECT_TRUE(GetVoiceSession()->Team()->UserMessages().Pending().empty());
}

TEST_F(UserMessageResend, AnEmptyListLeavesTheTimer) {
    CreateReady(1000);
    const int32_t uins[] = {0};
    StartTeamTalk(uins, 2, 0, 30);  // sets the pass time
    CUserMessage& um = GetVoiceSession()->Team()->UserMessages();
    clock_.AdvanceMs(10000);
    Tick();  // nothing pending: the pass time stays
    // Send transmits at once and also queues, so the resend below makes two. Had the idle Tick
    // moved the pass time, 1 ms would be too short for it.
    um.Send(55, UserMsg::Make(MSG_USER_GET_MIC));
    clock_.AdvanceMs(1);
    Tick();  // 10001 ms since the last pass: resent at once
    EXPECT_EQ(SentCode(55, MSG_USER_GET_MIC).size(), 2u);
}

}  // namespace
