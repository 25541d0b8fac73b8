#pragma once
// The voice chat's C functions: every call goes to the one session when it
// exists and otherwise returns its default and changes nothing. The client
// never creates a session, so the game's calls (team events, the per-frame
// update, leaving the game) are wired but do nothing; a voice tool creates
// one with CreateVoiceTalk.
//
// Threads: the game thread.
#include <cstdint>

#include "voice/voice_session.h"

// The session, or null.
CNewVoiceTalk* GetVoiceSession();
bool HasVoiceTalk();

int CreateVoiceTalk(int32_t appValue, int32_t uin, const uint8_t* sig, int32_t sigLen, const uint8_t* key,
                    int32_t keyLen, VoiceTextCallback noticeA, VoiceTextCallback noticeB, VoiceNameCallback name);
// Stops and frees the session when one exists.
void DestroyVoiceTalk();
void SetVoiceTextHold(int flag);
int32_t GetVoiceUin();
void StartVoiceTest();
void StopVoiceTest();
int IsVoiceReady();
void SetVoiceAudio(uint8_t on);

int AddTeamCaller(int32_t uin);
int RemoveTeamCaller(int32_t uin);
int ClearTeamCallers();
int IsTeamCaller(int32_t uin);
int AddWhisperCaller(int32_t uin);
int RemoveWhisperCaller(int32_t uin);
int ClearWhisperCallers();
int IsWhisperCaller(int32_t uin);

// uins: up to 10, ended by 0.
int StartTeamTalk(const int32_t* uins, int32_t micnum, int32_t micmode, int32_t gatherSeconds);
int EndTeamTalk();
int JoinToTeamTalk(int32_t uin);
int KickFromTeamTalk(int32_t uin);
int GetTalkerState(int32_t uin);
void RequestMic();
void PutMic();
int GetMicFromUin(int32_t uin);
int GiveMicToUin(int32_t uin);
int ChangeTeamParam(int32_t micnum, int32_t micmode, int32_t gatherSeconds);
void GetTeamParam(int32_t* micnum, int32_t* micmode, int32_t* gatherSeconds);
int GetRemainingMics();
int GetMicNum();
int GetMicMode();
int GetGatherTime();

int StartWhisper(int32_t uin);
int EndWhisper(int32_t uin);
int EndAllWhisper();
int GetWhisperState(int32_t uin);
int SetWhisperName(const char* name, int32_t uin);
int RemoveWhisperName(const char* name);
int32_t GetWhisperUin(const char* name);
int HasWhisperName(const char* name);

void StopVoiceTalk();
int IsTeamTalkActive();
// The network client's name for it: a team voice talk is running.
inline bool IsInTeamTalk() { return IsTeamTalkActive() != 0; }
int IsWhisperActive();
int IsTeamLeader();
int IsTeamTalkEnabled();
int IsWhisperEnabled();
// flags bit 0: in the active team talk; bit 1: in a whisper talk.
int IsInVoiceTalk(int32_t uin, int flags);
int IsInVoiceTalkByName(const char* name, int flags);
void SetEnableTalk(int team, int whisper);
// kind 1 team, 2 whisper: sets the one global pitch and returns 1.
int SetVoicePitch(int32_t kind, int32_t steps);
void UpdateVoiceTalk();
// flags 0: notice callback A; bit 1: B; bit 0: the third slot.
void SetVoiceTextCallback(int flags, VoiceTextCallback callback);
void SetVoiceNameCallback(VoiceNameCallback callback);
int GetVoiceServiceByte();
