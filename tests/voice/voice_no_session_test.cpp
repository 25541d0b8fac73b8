/*
 * Calls the voice interface while no session exists and checks three things: the returned values,
 * the output parameters and the silence of the voice log. The calls that return a number run from
 * one table, and those without a result follow by hand. The log is opened on a temporary file
 * first, and its text from before the calls is compared with its text after them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/test_support.h"
#include "voice/voice_log.h"
#include "voice/voice_talk.h"

namespace {

// Without a session every function answers its default, changes nothing and
// writes nothing to the voice log.
TEST(VoiceNoSession, EveryFunctionAnswersItsDefaultSilently) {
    yxtest::TempDir dir;
    // The session is global to the process. One left over from another test would make the answers
    // below mean something else, so the test stops here.
    ASSERT_FALSE(HasVoiceTalk());
    // The log has to be open, or a trace line would be lost and the comparison at the end would
    // prove nothing.
    ASSERT_TRUE(TheVoiceLog().Open((dir / "voice.log").c_str(), false));
    const std::string before = yxtest::ReadFile(dir / "voice.log");
    // The StartTeamTalk entry captures this array by reference, so it has to live until the table
    // has run.
    const int32_t uins[] = {5, 6, 0};
    struct Case {
        const char* name;
        std::function<int()> call;
        int expect;
    };
    // GetTalkerState is the one entry that expects -1; the others expect 0.
    const Case cases[] = {
        {"GetVoiceUin", [] { return GetVoiceUin(); }, 0},
        {"IsVoiceReady", [] { return IsVoiceReady(); }, 0},
        {"AddTeamCaller", [] { return AddTeamCaller(5); }, 0},
        {"RemoveTeamCaller", [] { return RemoveTeamCaller(5); }, 0},
        {"ClearTeamCallers", [] { return ClearTeamCallers(); }, 0},
        {"IsTeamCaller", [] { return IsTeamCaller(5); }, 0},
        {"AddWhisperCaller", [] { return AddWhisperCaller(5); }, 0},
        {"RemoveWhisperCaller", [] { return RemoveWhisperCaller(5); }, 0},
        {"ClearWhisperCallers", [] { return ClearWhisperCallers(); }, 0},
        {"IsWhisperCaller", [] { return IsWhisperCaller(5); }, 0},
        {"StartTeamTalk", [&] { return StartTeamTalk(uins, 2, 0, 30); }, 0},
        {"EndTeamTalk", [] { return EndTeamTalk(); }, 0},
        {"JoinToTeamTalk", [] { return JoinToTeamTalk(5); }, 0},
        {"KickFromTeamTalk", [] { return KickFromTeamTalk(5); }, 0},
        {"GetTalkerState", [] { return GetTalkerState(5); }, -1},
        {"GetMicFromUin", [] { return GetMicFromUin(5); }, 0},
        {"GiveMicToUin", [] { return GiveMicToUin(5); }, 0},
        {"ChangeTeamParam", [] { return ChangeTeamParam(3, 1, 20); }, 0},
        {"GetRemainingMics", [] { return GetRemainingMics(); }, 0},
        {"GetMicNum", [] { return GetMicNum(); }, 0},
        {"GetMicMode", [] { return GetMicMode(); }, 0},
        {"GetGatherTime", [] { return GetGatherTime(); }, 0},
        {"StartWhisper", [] { return StartWhisper(5); }, 0},
        {"EndWhisper", [] { return EndWhisper(5); }, 0},
        {"EndAllWhisper", [] { return EndAllWhisper(); }, 0},
        {"GetWhisperState", [] { return GetWhisperState(5); }, 0},
        {"SetWhisperName", [] { return SetWhisperName("n", 5); }, 0},
        {"RemoveWhisperName", [] { return RemoveWhisperName("n"); }, 0},
        {"GetWhisperUin", [] { return GetWhisperUin("n"); }, 0},
        {"HasWhisperName", [] { return HasWhisperName("n"); }, 0},
        {"IsTeamTalkActive", [] { return IsTeamTalkActive(); }, 0},
        {"IsWhisperActive", [] { return IsWhisperActive(); }, 0},
        {"IsTeamLeader", [] { return IsTeamLeader(); }, 0},
        {"IsTeamTalkEnabled", [] { return IsTeamTalkEnabled(); }, 0},
        {"IsWhisperEnabled", [] { return IsWhisperEnabled(); }, 0},
        {"IsInVoiceTalk", [] { return IsInVoiceTalk(5, 3); }, 0},
        {"IsInVoiceTalkByName", [] { return IsInVoiceTalkByName("n", 3); }, 0},
        {"SetVoicePitch", [] { return SetVoicePitch(1, 5); }, 0},
        {"GetVoiceServiceByte", [] { return GetVoiceServiceByte(); }, 0},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, and the name tells which
    // entry failed.
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.expect) << c.name;
    // The 9s are there to be overwritten: a GetTeamParam that returned without touching its
    // outputs would leave them and fail.
    int32_t m = 9, mode = 9, g = 9;
    GetTeamParam(&m, &mode, &g);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(g, 0);
    // The calls without a result.
    DestroyVoiceTalk();
    SetVoiceTextHold(0);
    StartVoiceTest();
    StopVoiceTest();
    SetVoiceAudio(0);
    RequestMic();
    PutMic();
    StopVoiceTalk();
    SetEnableTalk(0, 0);
    UpdateVoiceTalk();
    SetVoiceTextCallback(0, nullptr);
    SetVoiceNameCallback(nullptr);
    // None of the calls above may create a session as a side effect, the setters and
    // StartVoiceTest included.
    EXPECT_FALSE(HasVoiceTalk());
    // The comparison comes before Close because closing appends the end banner. It is made with
    // the earlier text, not with an empty one, since Open has already written the start banner.
    EXPECT_EQ(yxtest::ReadFile(dir / "voice.log"), before);
    // The log is shared by the whole process, so it is closed before the temporary folder goes.
    TheVoiceLog().Close();
}

}  // namespace
