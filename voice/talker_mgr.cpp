/*
 * Keeps the records of a talk under two keys: channelMap_ owns each record, uinMap_ points at the
 * same one. Adding, rekeying and removing must change both together, or a uin would lead to a
 * freed record. Removing a record also closes its network channel, through the talker's UnInit if
 * it has one and directly if not. Answers are stored apart from the records, by channel, and
 * outlive them until dropped or cleared.
 */
#include "voice/talker_mgr.h"

#include "voice/pitch_effect.h"
#include "voice/talker.h"
#include "voice/voice_log.h"
#include "voice/voice_session.h"

CTalkerMgr::~CTalkerMgr() { RemoveAllTalkers(); }

int CTalkerMgr::SetVoicePitch(int32_t steps) { return SetGlobalPitch(steps); }

int CTalkerMgr::GetStoredAnswer(int32_t channel, UserMsg& answer) {
    const UserMsg* stored = StoredAnswer(channel);
    if (!stored) return 0;
    // The caller gets a copy; without a stored answer its message is left untouched.
    answer = *stored;
    return 1;
}

// The pointer leads into answers_, so it must be used before the channel's answer is dropped or
// the map cleared.
const UserMsg* CTalkerMgr::StoredAnswer(int32_t channel) const {
    auto it = answers_.find(channel);
    return it == answers_.end() ? nullptr : &it->second;
}

void CTalkerMgr::DropStoredAnswer(int32_t channel) {
    if (answers_.erase(channel)) VLOG("close channel : delete old answer");
}

void CTalkerMgr::Answer(int32_t channel, int32_t answer) {
    const UserMsg msg = UserMsg::MakeAnswer(answer);
    // Storing what was sent lets a repeated call request get the same reply, and lets the team
    // talk tell a refused call from an ended talk when the channel closes.
    userMsg_->SendDirect(channel, msg);
    StoreAnswer(channel, msg);
}

void CTalkerMgr::Notice(const std::string& text) {
    session_->PostNotice(kind_ == kTalkKindTeam ? kNoticeTeam : kNoticeWhisper, text);
}

void CTalkerMgr::OnConnect(int32_t channel, int32_t uin, int32_t channelKind, int32_t state, const char* duplicateLine) {
    session_->SetChannelKind(channel, channelKind);
    // The older record wins: the new channel is closed and gets no record. Otherwise the record
    // starts without a talker, which is added once a call is accepted.
    if (FindTalkerByUin(uin)) {
        Notice("重复的用户连接！");
        VLOG("%s", duplicateLine);
        if (VoiceNetComponent* net = session_->Net()) net->CloseNetChannel(channel);
        return;
    }
    AddTalker(uin, channel, state, nullptr);
}

CTalker* CTalkerMgr::MakeTalker(int32_t channel, bool start) {
    CTalker* talker = CTalker::Create(session_, channel);
    // Start is reached just when Init returned 0. On either failure ReleaseTalker undoes what was
    // set up and also closes the channel.
    if (talker->Init(false) != 0 || (start && talker->Start() != 0)) {
        ReleaseTalker(talker);
        return nullptr;
    }
    return talker;
}

const char* CTalkerMgr::AcceptFailText(int32_t answer) {
    // Codes other than these two, unknown ones included, read as a timeout. The leading space
    // separates the text from the name before it.
    return answer == kAnswerDeviceFailed ? " 音频设备初始化失败！" : answer == kAnswerRefuse ? " 拒绝加入聊天！" : " 连接超时！";
}

int CTalkerMgr::AddTalker(int32_t uin, int32_t channel, int32_t state, CTalker* talker) {
    // Both keys are checked before either map changes. On 0 the caller keeps its talker reference.
    if (channelMap_.count(channel) || uinMap_.count(uin)) return 0;
    auto info = std::make_unique<TalkerInfo>();
    info->uin = uin;
    info->channel = channel;
    info->state = state;
    info->talker = talker;
    VLOG("Add Talker(uin=%d, channel=%d) to ChannelMap & UinMap!", uin, channel);
    // The raw pointer must be taken before the move below empties info.
    uinMap_[uin] = info.get();
    channelMap_[channel] = std::move(info);
    return 1;
}

TalkerInfo* CTalkerMgr::FindTalkerByUin(int32_t uin) {
    auto it = uinMap_.find(uin);
    return it == uinMap_.end() ? nullptr : it->second;
}

TalkerInfo* CTalkerMgr::FindTalkerByChannel(int32_t channel) {
    auto it = channelMap_.find(channel);
    return it == channelMap_.end() ? nullptr : it->second.get();
}

int CTalkerMgr::RemoveRecord(std::map<int32_t, std::unique_ptr<TalkerInfo>>::iterator it) {
    TalkerInfo& info = *it->second;
    int result = 1;
    auto u = uinMap_.find(info.uin);
    // The uin entry goes just when it points at this very record. The result is 2 if both maps
    // held it, 1 if channelMap_ alone did.
    if (u != uinMap_.end() && u->second == &info) {
        uinMap_.erase(u);
        result = 2;
    }
    if (info.talker) {
        ReleaseTalker(info.talker);  // also closes the channel
    } else if (VoiceNetComponent* net = session_->Net()) {
        net->CloseNetChannel(info.channel);
    }
    // Erasing frees the record info refers to, so it comes last.
    channelMap_.erase(it);
    return result;
}

int CTalkerMgr::RemoveTalkerByChannel(int32_t channel) {
    VLOG("CTalkerMgr::RemoveTalkerByChannel(%d)", channel);
    auto it = channelMap_.find(channel);
    if (it == channelMap_.end()) return 0;
    return RemoveRecord(it);
}

int CTalkerMgr::RemoveTalkerByUin(int32_t uin) {
    auto u = uinMap_.find(uin);
    if (u == uinMap_.end()) return 0;
    auto it = channelMap_.find(u->second->channel);
    if (it == channelMap_.end()) {
        uinMap_.erase(u);
        return 1;
    }
    return RemoveRecord(it);
}

int CTalkerMgr::RemoveAllTalkers() {
    // A record without a talker (a call not answered yet) still holds its
    // channel: left open, the other side would keep its record and refuse
    // every later call from this player as a duplicate.
    VoiceNetComponent* net = session_ ? session_->Net() : nullptr;
    for (auto& [channel, info] : channelMap_) {
        if (info->talker) ReleaseTalker(info->talker);  // also closes the channel
        else if (net) net->CloseNetChannel(channel);
    }
    uinMap_.clear();
    channelMap_.clear();
    return 1;
}

bool CTalkerMgr::RekeyTalker(TalkerInfo* info, int32_t uin) {
    if (info->uin == uin) return true;
    if (uinMap_.count(uin)) return false;
    auto u = uinMap_.find(info->uin);
    // channelMap_ needs no change, its key being the channel. Moving uin 10 to 20 erases entry 10
    // and adds 20 for the same record.
    if (u != uinMap_.end() && u->second == info) uinMap_.erase(u);
    info->uin = uin;
    uinMap_[uin] = info;
    return true;
}
