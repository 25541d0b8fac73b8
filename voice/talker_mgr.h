#pragma once
// CTalkerMgr: the base of the team and whisper talks. One record per voice
// channel, found by the uin at the other end and by the channel id, and the
// operations through which the session and CUserMessage reach a talk.
//
// Threads: the game thread.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "voice/user_message.h"

class CNewVoiceTalk;
class CTalker;
struct VoiceEvent;

// Team states: 0 created, not answered; 2 no microphone; 3 holds one.
// Whisper states: 3 opened by the other side; 4 calling or called; 5 talking.
inline constexpr int32_t TALKER_ST_NOMIC = 2;
inline constexpr int32_t TALKER_ST_HAVEMIC = 3;

struct TalkerInfo {
    int32_t uin = 0;
    int32_t channel = 0;
    int32_t state = 0;
    uint32_t micTick = 0;
    CTalker* talker = nullptr;  // one reference, held by the record
};

class CTalkerMgr {
public:
    CTalkerMgr(int32_t kind, CNewVoiceTalk* session) : kind_(kind), session_(session) {}
    virtual ~CTalkerMgr();
    CTalkerMgr(const CTalkerMgr&) = delete;
    CTalkerMgr& operator=(const CTalkerMgr&) = delete;

    // 1: the one global pitch; returns 1.
    virtual int SetVoicePitch(int32_t steps);
    virtual int OnTalkerMessage(const VoiceEvent& e) = 0;
    // Non-zero when the talk consumed the channel event.
    virtual int ProcessChannel(const VoiceEvent& e) = 0;
    virtual int OnUserMessage(const UserMsg& msg) = 0;
    virtual int GetStoredAnswer(int32_t channel, UserMsg& answer);
    virtual int FillTalkerState(UserMsg& msg) = 0;

    int AddTalker(int32_t uin, int32_t channel, int32_t state, CTalker* talker);
    TalkerInfo* FindTalkerByUin(int32_t uin);
    TalkerInfo* FindTalkerByChannel(int32_t channel);
    int RemoveTalkerByChannel(int32_t channel);
    int RemoveTalkerByUin(int32_t uin);
    int RemoveAllTalkers();
    // Moves a record to another uin; false (nothing changed) when another
    // record holds that uin.
    bool RekeyTalker(TalkerInfo* info, int32_t uin);

    int32_t Kind() const { return kind_; }
    const std::map<int32_t, TalkerInfo*>& UinMap() const { return uinMap_; }
    const std::map<int32_t, std::unique_ptr<TalkerInfo>>& ChannelMap() const { return channelMap_; }

protected:
    int RemoveRecord(std::map<int32_t, std::unique_ptr<TalkerInfo>>::iterator it);
    // The answer stored for a channel (the 24 bytes last sent there).
    void StoreAnswer(int32_t channel, const UserMsg& answer) { answers_[channel] = answer; }
    const UserMsg* StoredAnswer(int32_t channel) const;
    void DropStoredAnswer(int32_t channel);
    // Sends an answer directly and stores it for the channel.
    void Answer(int32_t channel, int32_t answer);
    // Posts a text for the player as this talk's notice.
    void Notice(const std::string& text);
    // The other side opened a channel: a record in the given state, or the
    // new channel closed when its uin already has one.
    void OnConnect(int32_t channel, int32_t uin, int32_t channelKind, int32_t state, const char* duplicateLine);
    // A talker for an accepted call, initialised (and started on the calling
    // side); null, released, when the component failed.
    CTalker* MakeTalker(int32_t channel, bool start);
    // How a refused or failed call is told after the callee's name.
    static const char* AcceptFailText(int32_t answer);

    int32_t kind_;
    CNewVoiceTalk* session_;
    std::map<int32_t, TalkerInfo*> uinMap_;
    std::map<int32_t, std::unique_ptr<TalkerInfo>> channelMap_;
    std::map<int32_t, UserMsg> answers_;
    std::unique_ptr<CUserMessage> userMsg_;
};
