/*
 * Runs the one-to-one calls as a small state machine over the talker registry inherited from
 * CTalkerMgr. An outgoing call opens a channel, sends a request once the channel is up, and makes
 * its talker when the other side accepts. An incoming call is recorded on connect, then accepted
 * or refused when its request arrives. count_ is the number of records that hold a talker, so each
 * path that attaches or removes one must adjust it. Single talks end through CloseWhisperChannel,
 * which keeps registry, count, pending messages and stored answers in step.
 */
#include "voice/whisper_talk.h"

#include "voice/talker.h"
#include "voice/voice_log.h"
#include "voice/voice_session.h"

namespace {
constexpr int32_t kWhisperCalled = 3;   // the other side opened the channel
constexpr int32_t kWhisperCalling = 4;  // calling, or called and accepted
// Set by OnAccept on the calling side. The called side copies its state from the request, which
// carries kWhisperCalling.
constexpr int32_t kWhisperTalking = 5;
}  // namespace

CWhisperTalk::CWhisperTalk(CNewVoiceTalk* session) : CTalkerMgr(kTalkKindWhisper, session) {
    userMsg_ = std::make_unique<CUserMessage>(session, this);
}

CWhisperTalk::~CWhisperTalk() {
    // Returns at once when no talk is running, so the steps below are still needed for calls
    // without a talker.
    EndAllWhisper();
    userMsg_->ClearPending();
    names_.clear();
    answers_.clear();
    RemoveAllTalkers();
}

int32_t CWhisperTalk::GetWhisperUin(const std::string& name) const {
    auto it = names_.find(name);
    return it == names_.end() ? 0 : it->second;
}

// Searches by value. If several names share a uin, the first in name order wins; an unnamed uin
// gives an empty string.
std::string CWhisperTalk::GetWhisperName(int32_t uin) const {
    for (const auto& [name, u] : names_) {
        if (u == uin) return name;
    }
    return std::string();
}

// count_ covers all whisper talks, not this uin alone: with none running the answer is false even
// for a uin being called, and with one running any recorded uin matches.
bool CWhisperTalk::IsInWhisper(int32_t uin) { return count_ != 0 && FindTalkerByUin(uin); }

bool CWhisperTalk::IsInWhisperByName(const char* name) {
    if (count_ == 0 || !name) return false;
    for (const auto& [uin, info] : uinMap_) {
        if (GetWhisperName(uin) == name) return true;
    }
    return false;
}

int CWhisperTalk::GetWhisperState(int32_t uin) {
    TalkerInfo* info = FindTalkerByUin(uin);
    return info ? info->state : 0;
}

// The result of CreateWhisperChannel is not passed on, so 1 means the call was tried. A channel
// that cannot be created is reported to the player by notice.
int CWhisperTalk::StartWhisper(int32_t uin) {
    if (!enable_ || uin == session_->Uin() || IsInWhisper(uin)) return 0;
    userMsg_->SetParam(500, 3);
    CreateWhisperChannel(uin);
    VLOG("开始语音交谈");
    return 1;
}

int CWhisperTalk::CreateWhisperChannel(int32_t uin) {
    VoiceNetComponent* net = session_->Net();
    if (!net) return 0;
    // Any record of the uin counts, a call still unanswered too: a second
    // channel would find no place in the registry and stay open.
    if (FindTalkerByUin(uin)) {
        VLOG("重复创建语音交谈通道！");
        return 0;
    }
    int32_t channel = 0;
    if (net->CreateChannel(uin, &channel, session_->ServiceByte(), kNetKindWhisper) == 0) {
        VLOG("create a whisper channel %d!", channel);
        // The record starts without a talker, which is made only after the other side accepts. If
        // the registry takes no record, nothing would own the channel, so it is closed here.
        if (AddTalker(uin, channel, kWhisperCalling, nullptr)) return 1;
        net->CloseNetChannel(channel);
        return 0;
    }
    const std::string text = "和 " + GetWhisperName(uin) + " 语音通道创建失败！";
    Notice(text);
    VLOG("%s", text.c_str());
    return 0;
}

int CWhisperTalk::EndWhisper(int32_t uin) {
    if (count_ == 0) return 0;
    TalkerInfo* info = FindTalkerByUin(uin);
    if (!info) return 0;  // nothing to end: no notice for a stranger
    // Copied first, because the notice and the removal of the map entry both need it.
    const std::string name = GetWhisperName(uin);
    Notice("结束和 " + name + "的语音交谈！");
    // The name goes with the talk, so the game must set it again before the next call for notices
    // to show it.
    RemoveWhisperName(name);
    CloseWhisperChannel(info, true);
    return 1;
}

int CWhisperTalk::EndAllWhisper() {
    if (count_ == 0) return 0;
    Notice("结束所有语音交谈！");
    CloseAllWhisper();
    count_ = 0;
    ClearWhisperNames();
    return 1;
}

void CWhisperTalk::CloseAllWhisper() {
    // Pending messages are dropped before the channels they belong to.
    userMsg_->ClearPending();
    for (auto& [channel, info] : channelMap_) {
        if (info->talker) --count_;
    }
    RemoveAllTalkers();
    count_ = 0;
    answers_.clear();
    VLOG("关闭所有语音交谈!");
}

// The one exit for a single record. The channel is copied and the talker tested before
// RemoveTalkerByChannel, since info must not be used afterwards. count_ falls only if a talker was
// attached; byUin merely picks the log text.
int CWhisperTalk::CloseWhisperChannel(TalkerInfo* info, bool byUin) {
    if (!info) return 0;
    const int32_t channel = info->channel;
    userMsg_->MarkAckedByChannel(channel);
    if (info->talker) --count_;
    RemoveTalkerByChannel(channel);
    DropStoredAnswer(channel);
    if (byUin) VLOG("CloseWhisperChannel, delete channel %d!", channel);
    else VLOG("CloseChannel, delete channel %d!", channel);
    return 1;
}

int CWhisperTalk::ProcessChannel(const VoiceEvent& e) {
    const int32_t channel = e.a, event = e.b, w = e.c;
    // Relies on the order of the event values: anything above CHANNEL_CONNECT counts as handled
    // and does nothing.
    if (event > CHANNEL_CONNECT) return 1;
    switch (event) {
    case CHANNEL_CREATEOK: {
        VLOG("WHISPER_CHANNEL_CREATEOK %d!", channel);
        // Set before the request goes out, so the channel's kind is known by the time an answer
        // can arrive.
        session_->SetChannelKind(channel, kChannelKindWhisper);
        UserMsg msg = UserMsg::Make(MSG_USER_CALL_REQUEST);
        // The called side reads this as the caller, checks it against its whisper callers and keys
        // its record by it.
        msg.Set(umsg::kCallUins, session_->Uin());
        msg.Set(umsg::kCallStates, kWhisperCalling);
        msg.Set(umsg::kCallMicNum, 2);
        msg.Set(umsg::kCallMicMode, 0);
        msg.Set(umsg::kCallGather, 30000);
        msg.Set(umsg::kCallRemaining, 2);
        msg.Set(umsg::kCallTeam, 0);
        userMsg_->Send(channel, std::move(msg));
        VLOG("向对方发出语音交谈呼叫");
        return 1;
    }
    case CHANNEL_CREATEFAIL: {
        VLOG("WHISPER_CHANNEL_CREATEFAIL %d!", channel);
        TalkerInfo* info = FindTalkerByChannel(channel);
        if (!info) return 0;
        // Kept because the notice needs the uin after the record is removed. The name stays in the
        // map, so a new attempt can still use it.
        const int32_t uin = info->uin;
        VLOG("WHISPER_CHANNEL_CREATEFAIL, delete channel %d!", channel);
        RemoveTalkerByChannel(channel);
        Notice("和 " + GetWhisperName(uin) + " 语音通道创建失败！");
        return 1;
    }
    case CHANNEL_CLOSE: {
        VLOG("CWhisperTalk::ProcessChannel...::CHANNEL_CLOSE");
        if (TalkerInfo* info = FindTalkerByChannel(channel)) {
            const UserMsg* answer = StoredAnswer(channel);
            // A call that never became a talk closes silently: state 4 without a stored acceptance
            // gives false. State 4 with kAnswerAccept stored is a call accepted here and gives
            // true, as does state 5. This must be worked out before CloseWhisperChannel drops the
            // stored answer.
            const bool show = !(info->state == kWhisperCalling && (!answer || answer->Get(umsg::kAnswer) != kAnswerAccept));
            VLOG("ShowMsg = %s", show ? "true" : "false");
            const std::string name = GetWhisperName(info->uin);
            if (show) Notice(name + " 结束语音交谈！");
            RemoveWhisperName(name);
            CloseWhisperChannel(info, false);
        }
        return 1;
    }
    case CHANNEL_CONNECT: {
        VLOG("WHISPER_CHANNEL_CONNECT, add channel %d!", channel);
        OnConnect(channel, w, kChannelKindWhisper, kWhisperCalled, "重复的用户连接，直接删除重复通道！");
        return 1;
    }
    default: return 0;
    }
}

int CWhisperTalk::OnUserMessage(const UserMsg& msg) {
    const int32_t channel = msg.From();
    switch (msg.Code()) {
    case MSG_USER_CALL_REQUEST:
        VLOG("MSG_USER_CALL_REQUEST %d!", channel);
        OnCallRequest(msg);
        break;
    case MSG_USER_CALL_REQUEST_ACK:
        VLOG("MSG_USER_ANSWER %d!", channel);
        if (msg.Get(umsg::kAnswer) == kAnswerAccept) OnAccept(msg);
        else OnAcceptFail(msg);
        break;
    default: VLOG("Whisper channel %d recive error message!", channel); break;
    }
    // Runs after the handler and for unknown codes too, so the message layer sees every message.
    userMsg_->OnReceive(msg);
    return 1;
}

// A request from someone already in state kWhisperTalking is ignored without an answer. Otherwise
// whisper must be enabled, the caller listed and not yet in a whisper; anything else is refused.
void CWhisperTalk::OnCallRequest(const UserMsg& msg) {
    const int32_t channel = msg.From();
    VLOG("OnCallRequest by whisper channel %d", channel);
    const int32_t caller = msg.Get(umsg::kCallUins);
    if (TalkerInfo* running = FindTalkerByUin(caller); running && running->state == kWhisperTalking) return;
    VLOG("收到连结请求！");
    bool accept = false;
    if (enable_) {
        // A request that arrives again on the channel gets the first answer again, so it cannot
        // make a second talker or count twice.
        if (const UserMsg* old = StoredAnswer(channel)) {
            VLOG("old answer to call request!");
            userMsg_->SendDirect(channel, *old);
            return;
        }
        accept = !IsInWhisper(caller) && CNewVoiceTalk::HasCaller(session_->WhisperCallers(), caller);
    }
    if (!accept) {
        VLOG("refuse call request!");
        Answer(channel, kAnswerRefuse);
        return;
    }
    VLOG("accept whisper call request!");
    TalkerInfo* info = FindTalkerByChannel(channel);
    if (!info) return;
    // The record made on connect is now keyed by the uin the request names. This fails if that uin
    // already has another channel; the refusal is sent before the close, which would drop the
    // stored answer.
    if (!RekeyTalker(info, caller)) {
        VLOG("OnCallRequest: uin %d already on another channel, channel %d refused", caller, channel);
        Answer(channel, kAnswerRefuse);
        CloseWhisperChannel(info, false);
        return;
    }
    info->state = msg.Get(umsg::kCallStates);
    VLOG("OnCallRequest accept new call, delete temp channel %d!", channel);
    // The permission is used up here, before the talker is made, so a device failure spends it as
    // well.
    CNewVoiceTalk::RemoveCaller(session_->WhisperCallers(), caller);
    CTalker* talker = MakeTalker(channel, false);
    if (!talker) {
        // The record stays without a talker and count_ is unchanged; the caller's side closes its
        // call on this answer.
        Answer(channel, kAnswerDeviceFailed);
        Notice("音频设备初始化失败！");
        return;
    }
    info->talker = talker;
    VLOG("OnCallRequest accept new call, add channel %d!", channel);
    // Acceptance is sent only once the talker exists, because the other side starts its own on
    // receiving it.
    Answer(channel, kAnswerAccept);
    ++count_;
}

int CWhisperTalk::OnAccept(const UserMsg& msg) {
    const int32_t channel = msg.From();
    TalkerInfo* info = FindTalkerByChannel(channel);
    if (!info) {
        VLOG("CWhisperTalk::OnAccept channel already delete!");
        return 0;
    }
    // A repeated acceptance finds the talker in place and is ignored, so count_ rises once per
    // talk.
    if (info->talker) return 0;
    CTalker* talker = MakeTalker(channel, true);
    if (!talker) {
        Notice("和 " + GetWhisperName(info->uin) + " " + " 初始化聊天失败！");
        return 0;
    }
    info->talker = talker;
    ++count_;
    info->state = kWhisperTalking;
    return 1;
}

// Handles every answer other than acceptance, with the reason taken from the answer code. The
// notice comes first because closing ends the use of info.
int CWhisperTalk::OnAcceptFail(const UserMsg& msg) {
    const int32_t channel = msg.From();
    TalkerInfo* info = FindTalkerByChannel(channel);
    if (!info) return 0;
    Notice(GetWhisperName(info->uin) + AcceptFailText(msg.Get(umsg::kAnswer)));
    CloseWhisperChannel(info, false);
    VLOG("OnAcceptFail, delete whisper channel %d!", channel);
    return 1;
}

// Failures that make the talk impossible close the channel. An input device failure only warns,
// since the player can still listen, and MSG_TALKER_CHANNEL_CLOSE is only logged because the
// network's own close event removes the record.
int CWhisperTalk::OnTalkerMessage(const VoiceEvent& e) {
    const int32_t code = e.a, channel = e.b;
    TalkerInfo* info = FindTalkerByChannel(channel);
    if (!info) return 0;
    const std::string name = GetWhisperName(info->uin);
    switch (code) {
    case MSG_TALKER_CHANNEL_CLOSE: VLOG("MSG_TALKER_CHANNEL_CLOSE %d !", channel); break;
    case MSG_TALKER_OTHER_ERROR:
        VLOG("MSG_TALKER_OTHER_ERROR %d!", channel);
        Notice("出现未知错误，无法和 " + name + " 语音聊天！");
        CloseWhisperChannel(info, false);
        break;
    case MSG_TALKER_AUDIOIN_FAIL:
        VLOG("MSG_TALKER_AUDIOIN_FAIL %d!", channel);
        Notice("声音输入设备问题，" + name + " 可能听不到你的声音！");
        break;
    case MSG_TALKER_AUDIOOUT_FAIL:
        VLOG("MSG_TALKER_AUDIOOUT_FAIL %d!", channel);
        Notice("声音输出设备问题，无法和 " + name + " 语音聊天！");
        CloseWhisperChannel(info, false);
        break;
    case MSG_TALKER_JOINCONF_FAIL: VLOG("error : whisper channel receive MSG_TALKER_JOINCONF_FAIL!"); break;
    case MSG_TALKER_JOINCONF_OK: Notice("和 " + name + " 开始语音交谈！"); break;
    case MSG_TALKER_NOT_EXIST_OR_NOT_INIT:
        VLOG("MSG_TALKER_NOT_EXIST_OR_NOT_INIT %d!", channel);
        Notice(name + " 没有初始化！");
        CloseWhisperChannel(info, false);
        break;
    default: return 0;
    }
    return 1;
}
