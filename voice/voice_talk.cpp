/*
 * Forwards the voice chat's C functions to one session held in a static slot. CreateVoiceTalk
 * fills that slot and DestroyVoiceTalk empties it; without a session, calls fall through to a
 * default result. Small helpers resolve the session, then its team or whisper talk, and return
 * null at the first gap. Functions that act on a running talk use the Active helpers, while
 * settings, names and start calls need just the talk object. Starting a talk also requires that
 * Init succeeded.
 */
#include "voice/voice_talk.h"

#include <memory>

#include "voice/team_talk.h"
#include "voice/voice_log.h"
#include "voice/whisper_talk.h"

namespace {

// The slot is built on first use and outlives each session, so a session can be created again
// after DestroyVoiceTalk.
std::unique_ptr<CNewVoiceTalk>& Session() {
    static std::unique_ptr<CNewVoiceTalk> session;
    return session;
}

CNewVoiceTalk* S() { return Session().get(); }
// Null without a session and also while the session holds no team talk, so callers need a single
// test.
CTeamTalk* Team() { return S() ? S()->Team() : nullptr; }
CWhisperTalk* Whisper() { return S() ? S()->Whisper() : nullptr; }
// The team talk while it runs.
CTeamTalk* ActiveTeam() { return Team() && Team()->Active() ? Team() : nullptr; }
// CWhisperTalk counts a talk once its talker is made, so a lone call still waiting for an answer
// does not make whisper active.
CWhisperTalk* ActiveWhisper() { return Whisper() && Whisper()->Count() != 0 ? Whisper() : nullptr; }

}  // namespace

CNewVoiceTalk* GetVoiceSession() { return S(); }
bool HasVoiceTalk() { return S() != nullptr; }

// A second call while a session exists returns 0 and leaves the old callbacks in place. The new
// session stays whatever Init returns: after a failed Init, HasVoiceTalk is true, IsVoiceReady
// decides whether talks may start, and a retry needs DestroyVoiceTalk first.
int CreateVoiceTalk(int32_t appValue, int32_t uin, const uint8_t* sig, int32_t sigLen, const uint8_t* key,
                    int32_t keyLen, VoiceTextCallback noticeA, VoiceTextCallback noticeB, VoiceNameCallback name) {
    if (S()) return 0;
    OpenVoiceLogFromEnvironment();
    // Stored before Init runs, so code reached from Init can already find the session through
    // GetVoiceSession.
    Session() = std::make_unique<CNewVoiceTalk>();
    // noticeA serves both the first and the third slot; SetVoiceTextCallback can part them later.
    S()->SetCallbacks(noticeA, noticeA, noticeB);
    S()->SetNameCallback(name);
    return S()->Init(appValue, uin, sig, sigLen, key, keyLen);
}

void DestroyVoiceTalk() {
    if (!S()) return;
    // Stop runs while the global functions still reach the session; reset empties the slot and
    // then destroys the object.
    S()->Stop();
    Session().reset();
}

void SetVoiceTextHold(int flag) {
    if (S()) S()->SetTextHold(static_cast<uint8_t>(flag));
}
int32_t GetVoiceUin() { return S() ? S()->Uin() : 0; }
void StartVoiceTest() {
    if (S()) S()->StartVoiceTest();
}
void StopVoiceTest() {
    if (S()) S()->StopVoiceTest();
}
int IsVoiceReady() { return S() && S()->IsReady() ? 1 : 0; }
void SetVoiceAudio(uint8_t on) {
    if (S()) S()->SetAudio(on);
}

int AddTeamCaller(int32_t uin) { return S() ? CNewVoiceTalk::AddCaller(S()->TeamCallers(), uin) : 0; }
int RemoveTeamCaller(int32_t uin) { return S() ? CNewVoiceTalk::RemoveCaller(S()->TeamCallers(), uin) : 0; }
int ClearTeamCallers() {
    if (S()) S()->TeamCallers().clear();
    return 0;
}
int IsTeamCaller(int32_t uin) { return S() && CNewVoiceTalk::HasCaller(S()->TeamCallers(), uin) ? 1 : 0; }
// An entry admits one incoming whisper: CWhisperTalk refuses callers who are not listed and
// removes the entry when it accepts a call.
int AddWhisperCaller(int32_t uin) { return S() ? CNewVoiceTalk::AddCaller(S()->WhisperCallers(), uin) : 0; }
int RemoveWhisperCaller(int32_t uin) { return S() ? CNewVoiceTalk::RemoveCaller(S()->WhisperCallers(), uin) : 0; }
int ClearWhisperCallers() {
    if (S()) S()->WhisperCallers().clear();
    return 0;
}
int IsWhisperCaller(int32_t uin) { return S() && CNewVoiceTalk::HasCaller(S()->WhisperCallers(), uin) ? 1 : 0; }

int StartTeamTalk(const int32_t* uins, int32_t micnum, int32_t micmode, int32_t gatherSeconds) {
    if (!S()) return 0;
    if (!S()->IsReady()) {
        // The player learns of the refusal through the notice queue, so the text appears on a
        // later update, not inside this call.
        S()->PostNotice(kNoticeSession, "初始化未成功，不能开启语音！");
        return 0;
    }
    return Team() ? Team()->StartTeamTalk(uins, micnum, micmode, gatherSeconds) : 0;
}

// Asks for the talk object, not a running talk, so what happens when none is running is left to
// CTeamTalk.
int EndTeamTalk() {
    if (!S()) return 0;
    if (!Team()) {
        VLOG("EndTeamTalk 之前未初始化！");
        return 0;
    }
    return Team()->EndTeamTalk();
}

int JoinToTeamTalk(int32_t uin) {
    if (!S()) return 0;
    if (!Team()) {
        VLOG("JoinToTeamTalk 之前未初始化！");
        return 0;
    }
    return Team()->JoinToTeamTalk(uin);
}

int KickFromTeamTalk(int32_t uin) {
    if (!S()) return 0;
    if (!Team()) {
        VLOG("KickFromTeamTalk 之前未初始化！");
        return 0;
    }
    return Team()->KickFromTeamTalk(uin);
}

// Two different defaults: -1 means there is no session, 1 means a session without a running team
// talk.
int GetTalkerState(int32_t uin) {
    if (!S()) return -1;
    return ActiveTeam() ? ActiveTeam()->GetTalkerState(uin) : 1;
}
void RequestMic() {
    if (ActiveTeam()) ActiveTeam()->RequestMic();
}
void PutMic() {
    if (ActiveTeam()) ActiveTeam()->PutMic();
}
int GetMicFromUin(int32_t uin) { return ActiveTeam() && ActiveTeam()->GetMicFromUin(uin) ? 1 : 0; }
int GiveMicToUin(int32_t uin) { return ActiveTeam() && ActiveTeam()->GiveMicToUin(uin) ? 1 : 0; }
int ChangeTeamParam(int32_t micnum, int32_t micmode, int32_t gatherSeconds) {
    return Team() ? Team()->ChangeTeamParam(micnum, micmode, gatherSeconds) : 0;
}
void GetTeamParam(int32_t* micnum, int32_t* micmode, int32_t* gatherSeconds) {
    if (Team()) {
        Team()->GetTeamParam(micnum, micmode, gatherSeconds);
        return;
    }
    // Without a team talk the outputs are still written, so callers never read stale values; here
    // each pointer may be null.
    if (micnum) *micnum = 0;
    if (micmode) *micmode = 0;
    if (gatherSeconds) *gatherSeconds = 0;
}
int GetRemainingMics() { return ActiveTeam() ? ActiveTeam()->Remaining() : 0; }
int GetMicNum() { return Team() ? Team()->MicNum() : 0; }
int GetMicMode() { return Team() ? Team()->MicMode() : 0; }
// Integer division drops the fraction: a stored 30500 is reported as 30.
int GetGatherTime() { return Team() ? Team()->GatherTime() / 1000 : 0; }

int StartWhisper(int32_t uin) {
    if (!S()) return 0;
    if (!S()->IsReady()) {
        S()->PostNotice(kNoticeSession, "初始化未成功，不能开启语音！");
        return 0;
    }
    return Whisper() ? Whisper()->StartWhisper(uin) : 0;
}
int EndWhisper(int32_t uin) { return ActiveWhisper() ? ActiveWhisper()->EndWhisper(uin) : 0; }
int EndAllWhisper() { return ActiveWhisper() ? ActiveWhisper()->EndAllWhisper() : 0; }
int GetWhisperState(int32_t uin) { return ActiveWhisper() ? ActiveWhisper()->GetWhisperState(uin) : 0; }
int SetWhisperName(const char* name, int32_t uin) {
    // The null test must come first, because the name becomes a std::string and building one from
    // null is undefined.
    if (!Whisper() || !name) return 0;
    Whisper()->SetWhisperName(name, uin);
    return 1;
}
// Returns 1 for a name that was not in the map too; 0 means no whisper talk or a null name.
int RemoveWhisperName(const char* name) {
    if (!Whisper() || !name) return 0;
    Whisper()->RemoveWhisperName(name);
    return 1;
}
int32_t GetWhisperUin(const char* name) { return Whisper() && name ? Whisper()->GetWhisperUin(name) : 0; }
int HasWhisperName(const char* name) { return Whisper() && name && Whisper()->HasWhisperName(name) ? 1 : 0; }

void StopVoiceTalk() {
    if (S()) S()->StopVoiceTalk();
}
int IsTeamTalkActive() { return ActiveTeam() ? 1 : 0; }
int IsWhisperActive() { return ActiveWhisper() ? 1 : 0; }
int IsTeamLeader() { return ActiveTeam() && ActiveTeam()->Leader() ? 1 : 0; }
int IsTeamTalkEnabled() { return Team() && Team()->Enabled() ? 1 : 0; }
int IsWhisperEnabled() { return Whisper() && Whisper()->Enabled() ? 1 : 0; }

int IsInVoiceTalk(int32_t uin, int flags) {
    if (!S()) return 0;
    if ((flags & 1) && ActiveTeam() && ActiveTeam()->IsTeamMember(uin)) return 1;
    // Uses Whisper, not ActiveWhisper, because IsInWhisper tests the count itself. With flags 3
    // the team is asked first and the whisper talks only if that fails.
    if ((flags & 2) && Whisper() && Whisper()->IsInWhisper(uin)) return 1;
    return 0;
}

int IsInVoiceTalkByName(const char* name, int flags) {
    if (!S() || !name) return 0;
    if ((flags & 1) && ActiveTeam() && ActiveTeam()->IsTeamMemberByName(name)) return 1;
    if ((flags & 2) && Whisper() && Whisper()->IsInWhisperByName(name)) return 1;
    return 0;
}

void SetEnableTalk(int team, int whisper) {
    if (!S()) return;
    if (Team()) Team()->SetEnable(static_cast<uint8_t>(team));
    else VLOG("SetEnableTalk时，未初始化！");
    // Switching whisper off blocks new outgoing calls and refuses incoming ones; talks already
    // running go on.
    if (Whisper()) Whisper()->SetEnable(static_cast<uint8_t>(whisper));
    else VLOG("SetEnableTalk时，未初始化！");
}

int SetVoicePitch(int32_t kind, int32_t steps) {
    // The casts give both arms the common base type. A null talk stays null through the cast, so a
    // missing talk and an unknown kind both end in 0.
    CTalkerMgr* talk = kind == kTalkKindTeam ? static_cast<CTalkerMgr*>(Team())
                       : kind == kTalkKindWhisper ? static_cast<CTalkerMgr*>(Whisper())
                                                  : nullptr;
    return talk ? talk->SetVoicePitch(steps) : 0;
}

void UpdateVoiceTalk() {
    if (S()) S()->Update();
}
void SetVoiceTextCallback(int flags, VoiceTextCallback callback) {
    // Without a session the callback is dropped, not kept for a later one.
    if (S()) S()->SetTextCallback(flags, callback);
}
void SetVoiceNameCallback(VoiceNameCallback callback) {
    if (S()) S()->SetNameCallback(callback);
}
int GetVoiceServiceByte() { return S() ? S()->ServiceByte() : 0; }
