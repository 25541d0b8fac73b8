/*
 * Drives a voice session through its public functions while a recording network component stands
 * in for the real one. Calls go down into the component, where the tests read them back; events
 * and data come up from it, wait in the session's queue and are handled by a tick. Notices take
 * the same queue and then either reach the capture lists or are held until SetVoiceTextHold(0).
 * Several tests therefore depend on the exact order of event, tick and release.
 */
#include <gtest/gtest.h>

#include "core/byte_reader.h"
#include "tests/voice/voice_test_env.h"
#include "voice/voice_log.h"

namespace {

using VoiceSession = VoiceTest;

TEST_F(VoiceSession, CreateLoadsTheComponentAndHandsItTheBlock) {
    // The session finds voice.cfg in the working folder, which SetUp has moved to dir_, so the
    // file must be there before Create.
    yxtest::WriteFile(dir_ / "voice.cfg", "relay=127.0.0.1\nrelay_port=8123\nrelay_host1=r1\nrelay_host2=r2\n");
    ASSERT_EQ(Create(4242), 0);
    const std::vector<uint8_t> block = NetControl().InitBlock();
    ASSERT_EQ(block.size(), 943u);
    // The block mixes byte orders: the uin is little-endian, the ports are big-endian.
    EXPECT_EQ(bytes::LoadLeI32(block.data() + 1), 4242);
    EXPECT_EQ(bytes::LoadBe16(block.data() + 145), 8123);
    // The two relay hosts arrive as one zero-terminated string joined by a semicolon.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data() + 147)), "r1;r2");
    EXPECT_TRUE(NetControl().HasCallback());
    // The ports come from the module's generator, first then second.
    const uint16_t first = bytes::LoadBe16(block.data() + 9), second = bytes::LoadBe16(block.data() + 15);
    EXPECT_GE(first, 13000);
    EXPECT_LE(first, 13254);
    EXPECT_GE(second, 12000);
    EXPECT_LE(second, 12254);
    EXPECT_EQ(GetVoiceSession()->FirstLocalPort(), first);
    // The relay socket's local address; our route to 127.0.0.1 leaves from it.
    EXPECT_EQ(GetVoiceSession()->LocalIpText(), "127.0.0.1");
    // The key and signature reach the voice log only.
    EXPECT_TRUE(LogHas("Key Buf Len: 3"));
    EXPECT_TRUE(LogHas("Sig Buf:"));
    EXPECT_EQ(GetVoiceUin(), 4242);
    EXPECT_EQ(GetVoiceServiceByte(), 18);
    // Creating a session does not make it ready; that takes an INIT_OK event.
    EXPECT_EQ(IsVoiceReady(), 0);
    // A second create keeps the first session.
    EXPECT_EQ(Create(5), 0);
    EXPECT_EQ(GetVoiceUin(), 4242);
    EXPECT_EQ(NetControl().Live(), 1);
}

TEST_F(VoiceSession, FailuresReturnTheirCodesWithTheirNotices) {
    // No component library.
    SetVoiceComponentFolder((dir_ / "empty").string());
    EXPECT_EQ(Create(), kVoiceNoComponent);
    // The tick moves the notice from the queue to the held list, and the release then shows it.
    Tick();
    SetVoiceTextHold(0);
    ASSERT_EQ(NoticesA().size(), 1u);
    EXPECT_EQ(NoticesA()[0], "开启聊天功能失败2[0x80004005]！");
    // A failed Create is cleaned up as well, since a session left in place would make the next
    // Create return 0 without trying anything.
    DestroyVoiceTalk();
    NoticesA().clear();

    SetVoiceComponentFolder(TEST_VOICE_COMPONENTS);
    NetControl().SetInitResult(kEFail);
    EXPECT_EQ(Create(), kVoiceComponentInitFailed);
    // The reverse order works too: with the hold already released, the tick shows the notice
    // directly.
    SetVoiceTextHold(0);
    Tick();
    ASSERT_EQ(NoticesA().size(), 1u);
    EXPECT_EQ(NoticesA()[0], "开启聊天功能失败1[0x80004005]！");
    DestroyVoiceTalk();
    NetControl().SetInitResult(0);

    // The record is emptied first, so the check for no calls covers this attempt alone.
    NetControl().ClearCalls();
    const std::vector<uint8_t> longKey(129, 1);
    // The 3-byte signature is acceptable; the 129-byte key is what gets refused.
    EXPECT_EQ(CreateVoiceTalk(0, 1, longKey.data(), 3, longKey.data(), 129, nullptr, nullptr, nullptr), kVoiceKeyTooLong);
    EXPECT_TRUE(NetControl().Calls().empty());  // nothing handed on cut short
    DestroyVoiceTalk();

    ASSERT_EQ(Create(), 0);
    Event(0, INIT_OK, 0, 0);
    // A second Init on a running session is refused by its own code, whatever its arguments.
    EXPECT_EQ(GetVoiceSession()->Init(0, 1, nullptr, 0, nullptr, 0), kVoiceInitRunning);
}

TEST_F(VoiceSession, InitNoticesOnceAndInitFailClearsTheFlag) {
    ASSERT_EQ(Create(), 0);
    SetVoiceTextHold(0);
    Event(0, INIT_OK, 0, 0);
    // The repeated INIT_OK must add no second notice.
    Event(0, INIT_OK, 0, 0);
    EXPECT_EQ(NoticesA(), std::vector<std::string>{"语音通道初始化成功！"});
    EXPECT_EQ(IsVoiceReady(), 1);
    Event(0, INIT_FAIL, 0, 0);
    EXPECT_EQ(IsVoiceReady(), 0);
    EXPECT_EQ(NoticesA().back(), "语音通道初始化失败！");
    EXPECT_TRUE(LogHas("INIT_FAIL (w:=0;l:=0)!"));
    // Before INIT_OK the talks do not start.
    const int32_t uins[] = {5, 0};
    EXPECT_EQ(StartTeamTalk(uins, 2, 0, 30), 0);
    EXPECT_EQ(StartWhisper(5), 0);
    Tick();
    EXPECT_EQ(NoticesA().back(), "初始化未成功，不能开启语音！");
}

TEST_F(VoiceSession, ARecordPostedWhileDrainingWaitsATick) {
    CreateReady();
    GetVoiceSession()->PostNotice(kNoticeSession, "first");
    Tick();
    EXPECT_EQ(NoticesA(), std::vector<std::string>{"first"});
    // A channel event whose handling posts a notice: the notice shows a tick later.
    NetControl().Event(0, INIT_FAIL, 0, 0);
    Tick();
    EXPECT_EQ(NoticesA().size(), 1u);
    // The tick has handled the event, and the notice it posted now waits in the queue.
    EXPECT_EQ(GetVoiceSession()->QueueSize(), 1u);
    Tick();
    EXPECT_EQ(NoticesA().back(), "语音通道初始化失败！");
}

TEST_F(VoiceSession, HeldNoticesShowInOrderAndTheOldestGiveWay) {
    ASSERT_EQ(Create(), 0);
    // Even numbers go out as team notices and reach list A, odd ones as whisper notices and reach
    // list B.
    for (int i = 0; i < 300; ++i) GetVoiceSession()->PostNotice(i % 2 ? kNoticeWhisper : kNoticeTeam, std::to_string(i));
    Tick();
    EXPECT_TRUE(NoticesA().empty());
    EXPECT_EQ(CNewVoiceTalk::HeldNotices().size(), kHeldNoticeCap);
    SetVoiceTextHold(0);
    ASSERT_EQ(NoticesA().size() + NoticesB().size(), kHeldNoticeCap);
    // Numbers 0 to 43 gave way, so 44 is the oldest left and, being even, opens list A.
    EXPECT_EQ(NoticesA().front(), "44");  // 300 - 256 dropped from the front
    EXPECT_EQ(NoticesB().front(), "45");
    EXPECT_EQ(NoticesA().back(), "298");
    EXPECT_TRUE(LogHas("held notice dropped: 0"));
    // Releasing again with nothing held only stores the flag.
    SetVoiceTextHold(0);
    EXPECT_EQ(NoticesA().size() + NoticesB().size(), kHeldNoticeCap);
}

TEST_F(VoiceSession, CallerListsRefuseDuplicates) {
    CreateReady();
    EXPECT_EQ(AddTeamCaller(5), 1);
    EXPECT_EQ(AddTeamCaller(5), 0);
    EXPECT_EQ(IsTeamCaller(5), 1);
    // The team and whisper lists are separate: a uin on one is not on the other.
    EXPECT_EQ(IsWhisperCaller(5), 0);
    EXPECT_EQ(RemoveTeamCaller(5), 1);
    EXPECT_EQ(RemoveTeamCaller(5), 0);
    EXPECT_EQ(AddWhisperCaller(6), 1);
    ClearWhisperCallers();
    EXPECT_EQ(IsWhisperCaller(6), 0);
}

TEST_F(VoiceSession, DestroyDetachesUninitialisesAndReleases) {
    CreateReady();
    DestroyVoiceTalk();
    const std::vector<NetCall> calls = NetControl().Calls();
    ASSERT_GE(calls.size(), 2u);
    // The callback has to be detached before Uninit, so the component no longer holds it while
    // shutting down.
    EXPECT_EQ(calls[calls.size() - 2].op, "DetachCallback");
    EXPECT_EQ(calls.back().op, "Uninit");
    EXPECT_EQ(NetControl().Live(), 0);
    EXPECT_FALSE(HasVoiceTalk());
}

TEST_F(VoiceSession, ShortUserMessagesAreDroppedWithALogLine) {
    CreateReady();
    UserMsg state = UserMsg::MakeState();
    std::vector<uint8_t> cut(state.Data(), state.Data() + 40);
    // Length is checked on arrival, not while draining: the queue is still empty without a tick,
    // and a full message is queued at once.
    NetControl().Data(100, cut);
    EXPECT_EQ(GetVoiceSession()->QueueSize(), 0u);
    EXPECT_TRUE(LogHas("MSG_USER_UPDATE_TALKER_STATE of 40 bytes dropped, 120 needed"));
    NetControl().Data(100, state.Bytes());
    EXPECT_EQ(GetVoiceSession()->QueueSize(), 1u);
}

}  // namespace
