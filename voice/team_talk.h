#pragma once
// CTeamTalk: the team voice conference. The leader opens a channel to every
// member and calls it; accepted members run a talker on that channel. The
// talk has micnum microphones (at most 5), the leader always holds one and
// hands the others out, takes them back, and in micmode 0 takes them back
// after gathertime. Every text for the player is a team notice.
//
// Threads: the game thread.
#include <cstdint>

#include "voice/talker_mgr.h"

inline constexpr int32_t kMaxMics = 5;
inline constexpr int kTeamListMax = 10;

class CTeamTalk final : public CTalkerMgr {
public:
    explicit CTeamTalk(CNewVoiceTalk* session);
    ~CTeamTalk() override;

    int StartTeamTalk(const int32_t* uins, int32_t micnum, int32_t micmode, int32_t seconds);
    int EndTeamTalk();
    int JoinToTeamTalk(int32_t uin);
    int KickFromTeamTalk(int32_t uin);
    bool GiveMicToUin(int32_t uin);
    bool GetMicFromUin(int32_t uin);
    int ChangeTeamParam(int32_t micnum, int32_t micmode, int32_t seconds);
    void RequestMic();
    void PutMic();
    int GetTalkerState(int32_t uin) const;
    void GetTeamParam(int32_t* micnum, int32_t* micmode, int32_t* seconds) const;
    bool IsTeamMember(int32_t uin) const;
    bool IsTeamMemberByName(const char* name) const;
    void UpdateTeamTalk();

    int OnTalkerMessage(const VoiceEvent& e) override;
    int ProcessChannel(const VoiceEvent& e) override;
    int OnUserMessage(const UserMsg& msg) override;
    int FillTalkerState(UserMsg& msg) override;

    int CloseChannel(int32_t channel);
    int BroadcastTalkerState();

    bool Active() const { return active_ != 0; }
    bool Leader() const { return leader_ != 0; }
    bool Enabled() const { return enable_ != 0; }
    void SetEnable(uint8_t on) { enable_ = on; }
    int32_t Remaining() const { return remaining_; }
    int32_t MicNum() const { return micnum_; }
    int32_t MicMode() const { return micmode_; }
    int32_t GatherTime() const { return gathertime_; }
    CUserMessage& UserMessages() { return *userMsg_; }

private:
    int CreateTeamChannels(const int32_t* uins, int count);
    void CloseAllTeamChannels();
    void SendTalkerState(int32_t channel);
    void OnCallRequest(const UserMsg& msg);
    int OnAccept(const UserMsg& msg);
    int OnAcceptFail(const UserMsg& msg);
    int OnUpdateTalkerState(const UserMsg& msg);
    void OnGetMic(int32_t channel);
    void OnPutMic(int32_t channel);
    // Every record to no microphone and remaining to micnum - 1.
    void ResetMics();

    uint8_t active_ = 0;
    uint8_t leader_ = 0;
    uint8_t enable_ = 1;
    int32_t remaining_ = 1;
    int32_t micnum_ = 2;
    int32_t micmode_ = 0;
    int32_t gathertime_ = 30000;
    int32_t uins_[kTeamListMax + 1] = {};
    int32_t states_[kTeamListMax] = {};
    // A member's own state as the leader last told it (not a list index:
    // joins move the index).
    int32_t myState_ = 0;
};
