#pragma once
// CWhisperTalk: the one-to-one voice talks, one channel to one other player
// each, several at once, no microphone rules. The game names the other
// players through the name map. Every text for the player is a whisper notice.
//
// Threads: the game thread.
#include <cstdint>
#include <map>
#include <string>

#include "voice/talker_mgr.h"

class CWhisperTalk final : public CTalkerMgr {
public:
    explicit CWhisperTalk(CNewVoiceTalk* session);
    ~CWhisperTalk() override;

    int StartWhisper(int32_t uin);
    int EndWhisper(int32_t uin);
    int EndAllWhisper();
    int GetWhisperState(int32_t uin);

    void SetWhisperName(const std::string& name, int32_t uin) { names_[name] = uin; }
    void RemoveWhisperName(const std::string& name) { names_.erase(name); }
    void ClearWhisperNames() { names_.clear(); }
    bool HasWhisperName(const std::string& name) const { return names_.count(name) != 0; }
    int32_t GetWhisperUin(const std::string& name) const;
    std::string GetWhisperName(int32_t uin) const;

    bool IsInWhisper(int32_t uin);
    bool IsInWhisperByName(const char* name);
    void Update() { userMsg_->Update(); }

    int OnTalkerMessage(const VoiceEvent& e) override;
    int ProcessChannel(const VoiceEvent& e) override;
    int OnUserMessage(const UserMsg& msg) override;
    int FillTalkerState(UserMsg&) override { return 0; }

    bool Enabled() const { return enable_ != 0; }
    void SetEnable(uint8_t on) { enable_ = on; }
    int32_t Count() const { return count_; }
    CUserMessage& UserMessages() { return *userMsg_; }

private:
    int CreateWhisperChannel(int32_t uin);
    int CloseWhisperChannel(TalkerInfo* info, bool byUin);
    void CloseAllWhisper();
    void OnCallRequest(const UserMsg& msg);
    int OnAccept(const UserMsg& msg);
    int OnAcceptFail(const UserMsg& msg);

    uint8_t enable_ = 1;
    int32_t count_ = 0;
    std::map<std::string, int32_t> names_;
};
