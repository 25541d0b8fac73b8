/*
 * Runs a team voice talk, as its leader or as a member. The leader opens a channel to each member;
 * a created channel carries a call request, an accepted one gets a talker, and the report that it
 * joined triggers a state broadcast. The leader's records say who holds a microphone and
 * remaining_ how many are free for members. Members just ask, and take over the leader's lists
 * when a state message arrives. UpdateTeamTalk must be called regularly: it drives both the
 * microphone time limit and the message queue.
 */
#include "voice/team_talk.h"

#include <cstring>

#include "platform/clock.h"
#include "voice/talker.h"
#include "voice/voice_log.h"
#include "voice/voice_session.h"

CTeamTalk::CTeamTalk(CNewVoiceTalk* session) : CTalkerMgr(kTalkKindTeam, session) {
    VLOG("CTeamTalk::CTeamTalk");
    userMsg_ = std::make_unique<CUserMessage>(session, this);
}

CTeamTalk::~CTeamTalk() {
    VLOG("CTeamTalk::~CTeamTalk");
    // EndTeamTalk does nothing without an active talk, so the steps below still clear what a
    // refused or unanswered call left behind.
    EndTeamTalk();
    userMsg_->ClearPending();
    answers_.clear();
    RemoveAllTalkers();
}

namespace {

// A negative request counts as a large one; none leaves the leader without
// the microphone every talk keeps for it.
int32_t ClampMicNum(int32_t micnum) {
    // As unsigned, -1 is 4294967295 and so gives kMaxMics; 0 passes this test and becomes 1 below.
    if (static_cast<uint32_t>(micnum) > static_cast<uint32_t>(kMaxMics)) return kMaxMics;
    return micnum < 1 ? 1 : micnum;
}

}  // namespace

int CTeamTalk::StartTeamTalk(const int32_t* uins, int32_t micnum, int32_t micmode, int32_t seconds) {
    if (active_) {
        Notice("已经开启组队语音聊天！");
        EndTeamTalk();
    }
    // This comes after the running talk was ended, so a start while disabled still stops that
    // talk.
    if (!enable_) return 0;
    active_ = 1;
    // At least one microphone (the leader's), at most five.
    micnum_ = ClampMicNum(micnum);
    // remaining_ leaves out the leader's own microphone: with micnum_ 3 there are 2 for the
    // members.
    remaining_ = micnum_ - 1;
    micmode_ = micmode;
    leader_ = 1;
    gathertime_ = seconds * 1000;
    userMsg_->SetParam(500, 3);
    // The counts and mode above must be set by now, because CHANNEL_CREATEOK copies them into the
    // call request.
    CreateTeamChannels(uins, kTeamListMax);
    Notice("开启组队语音聊天！");
    VLOG("开始组队语音聊天！");
    VLOG("剩余话筒个数 = %d :: 最大话筒个数 = %d!", remaining_, micnum_);
    return 1;
}

int CTeamTalk::CreateTeamChannels(const int32_t* uins, int count) {
    VoiceNetComponent* net = session_->Net();
    if (!net || !uins) return 0;
    int made = 0;
    // A zero uin ends the list before count is reached; a full list needs no terminator.
    for (int i = 0; i < count && uins[i] != 0; ++i) {
        const int32_t uin = uins[i];
        // This player and those already on record are passed over: a second channel to the same
        // uin would find no place in uinMap_.
        if (uin == session_->Uin() || FindTalkerByUin(uin)) continue;
        int32_t channel = 0;
        if (net->CreateChannel(uin, &channel, session_->ServiceByte(), kNetKindTeam) != 0) {
            Notice("和 " + session_->Name(uin) + " 语音通道创建失败！");
            continue;
        }
        VLOG("create a channel %d!", channel);
        // State 0 marks a member that has not answered yet. The result counts new records, not
        // members that accepted.
        if (AddTalker(uin, channel, 0, nullptr)) ++made;
    }
    return made;
}

int CTeamTalk::EndTeamTalk() {
    if (!active_) return 0;
    Notice("结束组队语音聊天！");
    CloseAllTeamChannels();
    active_ = 0;
    leader_ = 0;
    return 1;
}

void CTeamTalk::CloseAllTeamChannels() {
    // Pending messages are cleared while their channels still exist. uins_ and states_ keep their
    // old contents, which is harmless because their readers test active_ first.
    userMsg_->ClearPending();
    RemoveAllTalkers();
    active_ = 0;
    leader_ = 0;
    myState_ = 0;
    answers_.clear();
    VLOG("关闭组队语音聊天!");
}

int CTeamTalk::JoinToTeamTalk(int32_t uin) {
    if (!active_ || !leader_) return 0;
    // The list has no terminator, so the count of 1 below is what bounds it. A channel that fails
    // is told by a notice and does not change the result.
    const int32_t one[1] = {uin};
    CreateTeamChannels(one, 1);
    VLOG("%s加入组队语音聊天！", session_->Name(uin).c_str());
    return 1;
}

int CTeamTalk::KickFromTeamTalk(int32_t uin) {
    if (!active_ || !leader_) return 0;
    TalkerInfo* info = FindTalkerByUin(uin);
    if (!info) return 0;
    // This frees the record, so the text below is built from the uin argument and not from info.
    CloseChannel(info->channel);
    const std::string text = session_->Name(uin) + " 离开组队语音聊天！";
    Notice(text);
    VLOG("%s", text.c_str());
    return 1;
}

int CTeamTalk::CloseChannel(int32_t channel) {
    // A channel without a record returns 0 with no broadcast, so a close event for one already
    // removed does nothing more here.
    if (!FindTalkerByChannel(channel)) return 0;
    // The order matters: messages to the channel are settled first, then the record goes, and just
    // then is the state broadcast, so the list no longer names the departed member and nothing is
    // sent to it.
    userMsg_->MarkAckedByChannel(channel);
    RemoveTalkerByChannel(channel);
    if (leader_) {
        BroadcastTalkerState();
    } else {
        // A member's talk runs over its channel to the leader, so closing it ends the talk on this
        // side.
        active_ = 0;
        myState_ = 0;
    }
    DropStoredAnswer(channel);
    VLOG("CloseChannel, delete channel %d!", channel);
    return 1;
}

// Fills the message and this side's own uins_ and states_ in one pass, so what GetTalkerState
// tells the leader is what was last put into a message. Entry n lies 4 * n bytes into each list,
// so the third uin is at kStateUins + 8.
int CTeamTalk::FillTalkerState(UserMsg& msg) {
    msg.Set(umsg::kStateRemaining, remaining_);
    msg.Set(umsg::kStateMicNum, micnum_);
    msg.Set(umsg::kStateMicMode, micmode_);
    msg.Set(umsg::kStateGather, gathertime_);
    std::memset(uins_, 0, sizeof uins_);
    std::memset(states_, 0, sizeof states_);
    int n = 0;
    auto put = [&](int32_t uin, int32_t state) {
        uins_[n] = uin;
        states_[n] = state;
        msg.Set(umsg::kStateUins + 4 * n, uin);
        msg.Set(umsg::kStateStates + 4 * n, state);
        ++n;
    };
    // The leader goes first: OnUpdateTalkerState takes entry 0 as the leader's uin.
    put(session_->Uin(), TALKER_ST_HAVEMIC);
    for (const auto& [uin, info] : uinMap_) {
        if (n >= kTeamListMax) break;
        put(uin, info->state);
    }
    uins_[n] = 0;
    return n;
}

int CTeamTalk::BroadcastTalkerState() {
    // Members get 0 and send nothing, so shared paths such as CHANNEL_CREATEFAIL can call this
    // without asking who leads.
    if (!leader_) return 0;
    UserMsg msg = UserMsg::MakeState();
    FillTalkerState(msg);
    VLOG("发出更新话筒状态的消息！");
    int sent = 0;
    for (const auto& [channel, info] : channelMap_) {
        userMsg_->Send(channel, msg);
        ++sent;
    }
    return sent;
}

// Sends the state to a single member, used when its request does not fit its record and the others
// have nothing new to learn.
void CTeamTalk::SendTalkerState(int32_t channel) {
    UserMsg msg = UserMsg::MakeState();
    FillTalkerState(msg);
    userMsg_->Send(channel, std::move(msg));
    VLOG("向频道%d发出更新话筒状态的消息！", channel);
}

bool CTeamTalk::GiveMicToUin(int32_t uin) {
    VLOG("GiveMicToUin %d!", uin);
    if (!active_ || !leader_ || remaining_ <= 0) return false;
    TalkerInfo* info = FindTalkerByUin(uin);
    if (!info) {
        VLOG("UIN 错误！");
        return false;
    }
    // A member still in state 0 has not accepted the call and gets no microphone either.
    if (info->state != TALKER_ST_NOMIC) return false;
    info->state = TALKER_ST_HAVEMIC;
    // The holding time measured by UpdateTeamTalk starts here.
    info->micTick = platform::NowMs();
    --remaining_;
    // State and count have both changed by now, so members never see one without the other.
    BroadcastTalkerState();
    const std::string text = "分配话筒给 " + session_->Name(uin);
    Notice(text);
    VLOG("%s", text.c_str());
    return true;
}

bool CTeamTalk::GetMicFromUin(int32_t uin) {
    VLOG("GetMicFromUin %d!", uin);
    if (!active_ || !leader_ || remaining_ > micnum_ - 1) return false;
    TalkerInfo* info = FindTalkerByUin(uin);
    if (!info) {
        VLOG("通道错误！");
        return false;
    }
    // Checking the state keeps the count right: a member without a microphone must not add one to
    // the pool. With micnum_ 3 and one holder, remaining_ goes from 1 to 2.
    if (info->state != TALKER_ST_HAVEMIC) return false;
    info->state = TALKER_ST_NOMIC;
    ++remaining_;
    BroadcastTalkerState();
    const std::string text = "从 " + session_->Name(uin) + " 收回话筒";
    Notice(text);
    VLOG("%s", text.c_str());
    return true;
}

void CTeamTalk::RequestMic() {
    if (!active_ || leader_) return;
    if (channelMap_.empty()) {
        VLOG("获得MIC时，找不到队长！");
        return;
    }
    // A member's first record is taken as the leader's. Nothing changes locally: the microphone is
    // held once a state message says so.
    userMsg_->Send(channelMap_.begin()->first, UserMsg::Make(MSG_USER_GET_MIC));
    VLOG("发出申请话筒消息！");
}

void CTeamTalk::PutMic() {
    if (!active_ || leader_) return;
    if (channelMap_.empty()) {
        VLOG("放下话筒时，找不到队长！");
        return;
    }
    // Sending goes on until the leader's state message comes back and OnUpdateTalkerState stops
    // it.
    userMsg_->Send(channelMap_.begin()->first, UserMsg::Make(MSG_USER_PUT_MIC));
    VLOG("发出放下话筒消息！");
}

// Takes the microphone from each member and refills the pool. It tells nobody, so the caller
// broadcasts afterwards.
void CTeamTalk::ResetMics() {
    for (auto& [uin, info] : uinMap_) info->state = TALKER_ST_NOMIC;
    remaining_ = micnum_ - 1;
}

int CTeamTalk::ChangeTeamParam(int32_t micnum, int32_t micmode, int32_t seconds) {
    const int32_t g = seconds * 1000;
    micnum = ClampMicNum(micnum);
    // The clamped number is compared, so asking for 9 when five are set counts as no change. A
    // member in a running talk may not change the leader's settings.
    if ((micnum == micnum_ && micmode == micmode_ && g == gathertime_) || (active_ && !leader_)) return 0;
    micmode_ = micmode;
    gathertime_ = g;
    if (micnum_ < micnum) {
        // New microphones go straight to the pool: from 3 to 5 with 1 free leaves 3 free, and
        // holders keep theirs.
        remaining_ += micnum - micnum_;
    } else if (micnum < micnum_) {
        // Fewer microphones: the free ones go first; when the holders exceed
        // what is left, every member gives its microphone back.
        const int32_t holders = micnum_ - 1 - remaining_;
        remaining_ = micnum - 1 - holders;
        if (remaining_ < 0) {
            VLOG("调整了话筒个数，重新分配话筒！");
            // ResetMics reckons from micnum_, so the new number must be in place first; 3 then
            // gives 2 free.
            micnum_ = micnum;
            ResetMics();
        }
    }
    micnum_ = micnum;
    VLOG("Change Team Param : micnum = %d, micmode = %d, gathertime = %d", micnum_, micmode_, gathertime_);
    if (active_ && leader_) BroadcastTalkerState();
    return 1;
}

// Answers from the list last sent or received, which includes this player. Without a talk, or for
// a uin not listed, it returns 1, which is none of the team states 0, 2 and 3.
int CTeamTalk::GetTalkerState(int32_t uin) const {
    if (!active_) return 1;
    for (int i = 0; i < kTeamListMax && uins_[i] != 0; ++i) {
        if (uins_[i] == uin) return states_[i];
    }
    return 1;
}

void CTeamTalk::GetTeamParam(int32_t* micnum, int32_t* micmode, int32_t* seconds) const {
    // Each pointer may be null when the caller does not want that value.
    if (micnum) *micnum = micnum_;
    if (micmode) *micmode = micmode_;
    if (seconds) *seconds = gathertime_ / 1000;
}

bool CTeamTalk::IsTeamMember(int32_t uin) const {
    if (!active_) return false;
    for (int i = 0; i < kTeamListMax && uins_[i] != 0; ++i) {
        if (uins_[i] == uin) return true;
    }
    return false;
}

bool CTeamTalk::IsTeamMemberByName(const char* name) const {
    if (!active_ || !name) return false;
    for (const auto& [uin, info] : uinMap_) {
        if (session_->Name(uin) == name) return true;
    }
    return false;
}

void CTeamTalk::UpdateTeamTalk() {
    // The time limit applies in mode 0 alone, and the leader alone enforces it; members learn of
    // it by the broadcast.
    if (active_ && leader_ && micmode_ == 0) {
        const uint32_t now = platform::NowMs();
        for (auto& [uin, info] : uinMap_) {
            if (info->state != TALKER_ST_HAVEMIC || uin == session_->Uin()) continue;
            // Unsigned subtraction survives the clock's wrap: now 5 and micTick 4294967290 give 11
            // ms. With a limit of 30000 a microphone is kept at exactly 30000 and taken at 30001.
            if (now - info->micTick <= static_cast<uint32_t>(gathertime_)) continue;
            info->state = TALKER_ST_NOMIC;
            ++remaining_;
            const std::string text = session_->Name(uin) + " 时间到，话筒被收回！";
            Notice(text);
            VLOG("%s", text.c_str());
            if (remaining_ > micnum_ - 1) {
                VLOG("话筒个数不对，已经重新分配！");
                // Changing the states does not disturb the loop over uinMap_; members still to
                // come are found without a microphone and passed over.
                ResetMics();
            }
            BroadcastTalkerState();
        }
    }
    // Runs for members and without an active talk too, since a member's requests go through the
    // same queue.
    userMsg_->Update();
}

// ---- channel events ------------------------------------------------------------

int CTeamTalk::ProcessChannel(const VoiceEvent& e) {
    const int32_t channel = e.a, event = e.b, w = e.c;
    // Events above CHANNEL_CONNECT are reported as consumed with nothing done; for a connect, w is
    // the uin at the other end.
    if (event > CHANNEL_CONNECT) return 1;
    switch (event) {
    case CHANNEL_CREATEOK: {
        VLOG("CHANNEL_CREATEOK %d!", channel);
        // CTalker::OnEvent looks this kind up when the call connects; without it the talker would
        // not join the conference.
        session_->SetChannelKind(channel, kChannelKindTeam);
        UserMsg msg = UserMsg::Make(MSG_USER_CALL_REQUEST);
        int n = 0;
        auto put = [&](int32_t uin, int32_t state) {
            msg.Set(umsg::kCallUins + 4 * n, uin);
            msg.Set(umsg::kCallStates + 4 * n, state);
            ++n;
        };
        // OnCallRequest reads entry 0 as the caller. The called player's own record is in uinMap_
        // as well, so it finds itself in the list.
        put(session_->Uin(), TALKER_ST_HAVEMIC);
        for (const auto& [uin, info] : uinMap_) {
            if (n >= kTeamListMax) break;
            put(uin, info->state);
        }
        msg.Set(umsg::kCallMicNum, micnum_);
        msg.Set(umsg::kCallMicMode, micmode_);
        msg.Set(umsg::kCallGather, gathertime_);
        msg.Set(umsg::kCallRemaining, remaining_);
        msg.Set(umsg::kCallTeam, 1);
        userMsg_->Send(channel, std::move(msg));
        VLOG("向对方发出呼叫，并更新用户%d个", n);
        return 1;
    }
    case CHANNEL_CREATEFAIL: {
        VLOG("CHANNEL_CREATEFAIL %d!", channel);
        TalkerInfo* info = FindTalkerByChannel(channel);
        if (!info) return 0;
        // Copied out because removing the record frees it before the notice is built.
        const int32_t uin = info->uin;
        VLOG("CHANNEL_CREATEFAIL, delete channel %d!", channel);
        RemoveTalkerByChannel(channel);
        BroadcastTalkerState();
        Notice("和 " + session_->Name(uin) + " 语音通道创建失败！");
        return 1;
    }
    case CHANNEL_CLOSE: {
        VLOG("CTeamTalk::ProcessChannel...::CHANNEL_CLOSE");
        if (!leader_) {
            const UserMsg* answer = StoredAnswer(channel);
            // A stored answer other than accept means this side turned the call down, so the close
            // is expected and goes without notice. Otherwise the leader has ended the talk and the
            // player is told.
            if (answer && answer->Get(umsg::kAnswer) != kAnswerAccept) {
                CloseChannel(channel);
            } else {
                active_ = 0;
                answers_.clear();
                Notice("队长结束组队语音聊天！");
                CloseChannel(channel);
            }
        } else {
            // The record is still there when the other end or the network closed the channel.
            // After a kick it is already gone, and no second notice appears.
            if (TalkerInfo* info = FindTalkerByChannel(channel)) {
                const std::string text = "和 " + session_->Name(info->uin) + " 通道关闭！";
                Notice(text);
                VLOG("%s", text.c_str());
            }
            CloseChannel(channel);
        }
        return 1;
    }
    case CHANNEL_CONNECT: {
        VLOG("CHANNEL_CONNECT, add channel %d!", channel);
        // The side that opens a channel is the leader, which holds a microphone, hence the
        // starting state.
        OnConnect(channel, w, kChannelKindTeam, TALKER_ST_HAVEMIC, "重复的用户连接！");
        return 1;
    }
    default: return 0;  // INIT_OK, INIT_FAIL: the session's
    }
}

// ---- user messages -------------------------------------------------------------

void CTeamTalk::OnGetMic(int32_t channel) {
    VLOG("MSG_USER_GET_MIC %d!", channel);
    VLOG("剩余话筒个数 = %d!", remaining_);
    // With no microphone free the request gets no state message; the member keeps its state and
    // may ask again.
    if (!active_ || !leader_ || remaining_ <= 0) return;
    TalkerInfo* info = FindTalkerByChannel(channel);
    if (!info) {
        VLOG("通道错误！");
        return;
    }
    // Testing the state makes a repeated request harmless: the second finds the microphone already
    // held, takes nothing from the pool and just gets the current state.
    if (info->state == TALKER_ST_NOMIC) {
        info->state = TALKER_ST_HAVEMIC;
        info->micTick = platform::NowMs();
        --remaining_;
        BroadcastTalkerState();
    } else {
        VLOG("对方状态不是TALKER_ST_NOMIC，而是%d，重新更新其状态!", info->state);
        SendTalkerState(channel);
    }
}

void CTeamTalk::OnPutMic(int32_t channel) {
    VLOG("MSG_USER_PUT_MIC %d!", channel);
    VLOG("剩余话筒个数 = %d!", remaining_);
    if (!active_ || !leader_ || remaining_ > micnum_ - 1) return;
    TalkerInfo* info = FindTalkerByChannel(channel);
    if (!info) {
        VLOG("通道错误！");
        return;
    }
    // The same test guards the way back: with remaining_ at 1, a first message makes it 2 and a
    // repeat leaves it there.
    if (info->state == TALKER_ST_HAVEMIC) {
        info->state = TALKER_ST_NOMIC;
        ++remaining_;
        BroadcastTalkerState();
    } else {
        VLOG("对方状态不是TALKER_ST_HAVEMIC，而是%d，重新更新其状态!", info->state);
        SendTalkerState(channel);
    }
}

int CTeamTalk::OnUserMessage(const UserMsg& msg) {
    const int32_t channel = msg.From();
    switch (msg.Code()) {
    case MSG_USER_CALL_REQUEST:
        VLOG("MSG_USER_CALL_REQUEST %d!", channel);
        OnCallRequest(msg);
        break;
    case MSG_USER_CALL_REQUEST_ACK:
        VLOG("MSG_USER_ANSWER %d!", channel);
        // Each answer other than accept, be it a refusal, a device failure or an unknown code,
        // takes the failure path.
        if (msg.Get(umsg::kAnswer) == kAnswerAccept) OnAccept(msg);
        else OnAcceptFail(msg);
        break;
    case MSG_USER_UPDATE_TALKER_STATE:
        VLOG("MSG_USER_UPDATE_TALKER_STATE %d!", channel);
        OnUpdateTalkerState(msg);
        break;
    case MSG_USER_GET_MIC: OnGetMic(channel); break;
    case MSG_USER_PUT_MIC: OnPutMic(channel); break;
    default: break;
    }
    // The queue sees the message after its handler has run, and sees codes unknown to the switch
    // too.
    userMsg_->OnReceive(msg);
    return 1;
}

void CTeamTalk::OnCallRequest(const UserMsg& msg) {
    const int32_t channel = msg.From();
    VLOG("OnCallRequest by channel %d", channel);
    VLOG("收到连结请求！");
    const int32_t caller = msg.Get(umsg::kCallUins);
    bool accept = false;
    if (enable_) {
        // This must come before the test of active_: once the first request was accepted, a repeat
        // would otherwise be refused as if the player were busy. It also keeps a repeat from
        // making a second talker.
        if (const UserMsg* old = StoredAnswer(channel)) {
            VLOG("old answer to call request!");
            userMsg_->SendDirect(channel, *old);
            return;
        }
        // A call is taken when no talk is running and the caller is on the session's list.
        accept = !active_ && CNewVoiceTalk::HasCaller(session_->TeamCallers(), caller);
    }
    if (!accept) {
        VLOG("refuse call request!");
        // The channel stays open here; the leader closes it on the refusal, and the stored answer
        // then keeps that close silent.
        Answer(channel, kAnswerRefuse);
        return;
    }
    VLOG("accept call request!");
    TalkerInfo* info = FindTalkerByChannel(channel);
    if (!info || !FindTalkerByUin(info->uin)) return;
    // The record was made under the uin of the connect event. Later lookups use the one in the
    // message, so both must agree.
    if (!RekeyTalker(info, caller)) {
        // Another channel already speaks for this caller.
        VLOG("OnCallRequest: uin %d already on another channel, channel %d refused", caller, channel);
        // Answer before closing: CloseChannel takes the channel away and drops the stored answer.
        Answer(channel, kAnswerRefuse);
        CloseChannel(channel);
        return;
    }
    VLOG("OnCallRequest accept new call, delete temp channel %d!", channel);
    leader_ = 0;
    std::memset(uins_, 0, sizeof uins_);
    std::memset(states_, 0, sizeof states_);
    int n = 0;
    for (; n < kTeamListMax; ++n) {
        const int32_t uin = msg.Get(umsg::kCallUins + 4 * n);
        if (uin == 0) break;
        uins_[n] = uin;
        states_[n] = msg.Get(umsg::kCallStates + 4 * n);
        // The player's own starting state comes from the caller's list, 0 for a member that has
        // not answered yet, so the first state message counts as a change.
        if (uin == session_->Uin()) myState_ = states_[n];
    }
    uins_[n] = 0;
    micnum_ = msg.Get(umsg::kCallMicNum);
    remaining_ = msg.Get(umsg::kCallRemaining);
    micmode_ = msg.Get(umsg::kCallMicMode);
    gathertime_ = msg.Get(umsg::kCallGather);
    // Leave to call is used up by one accepted request; the next call needs the caller listed
    // again.
    session_->TeamCallers().clear();
    CTalker* talker = MakeTalker(channel, false);
    if (!talker) {
        Answer(channel, kAnswerDeviceFailed);
        Notice("音频设备初始化失败！");
        return;
    }
    info->talker = talker;
    VLOG("OnCallRequest accept new call, add channel %d!", channel);
    // The talker has to be ready before this goes out, because the leader's OnAccept starts
    // connecting to it.
    Answer(channel, kAnswerAccept);
    active_ = 1;
    Notice("加入组队聊天频道！");
}

int CTeamTalk::OnAccept(const UserMsg& msg) {
    const int32_t channel = msg.From();
    TalkerInfo* info = FindTalkerByChannel(channel);
    if (!info) {
        VLOG("CTeamTalk::OnAccept channel already delete!");
        return 0;
    }
    // A repeated accept finds the talker in place and starts no second one.
    if (info->talker) return 0;
    CTalker* talker = MakeTalker(channel, true);
    if (!talker) {
        Notice("和 " + session_->Name(info->uin) + " " + " 初始化聊天失败！");
        return 0;
    }
    info->talker = talker;
    // From here the member may ask for a microphone, even before its conference is reported
    // joined.
    info->state = TALKER_ST_NOMIC;
    return 1;
}

int CTeamTalk::OnAcceptFail(const UserMsg& msg) {
    const int32_t channel = msg.From();
    TalkerInfo* info = FindTalkerByChannel(channel);
    if (!info) return 0;
    // The name and reason are put together while the record still exists; CloseChannel frees it
    // and tells the other members.
    Notice(session_->Name(info->uin) + AcceptFailText(msg.Get(umsg::kAnswer)));
    CloseChannel(channel);
    VLOG("OnAcceptFail, delete channel %d!", channel);
    return 1;
}

int CTeamTalk::OnUpdateTalkerState(const UserMsg& msg) {
    if (leader_) return 0;
    VLOG("收到更新话筒状态的信息！");
    remaining_ = msg.Get(umsg::kStateRemaining);
    micnum_ = msg.Get(umsg::kStateMicNum);
    micmode_ = msg.Get(umsg::kStateMicMode);
    gathertime_ = msg.Get(umsg::kStateGather);
    int n = 0;
    for (; n < kTeamListMax; ++n) {
        const int32_t uin = msg.Get(umsg::kStateUins + 4 * n);
        if (uin == 0) break;
        const int32_t state = msg.Get(umsg::kStateStates + 4 * n);
        uins_[n] = uin;
        VLOG("uin[%d]=%d, myuin=%d", n, uin, session_->Uin());
        if (uin == session_->Uin()) {
            // Entry 0 was stored earlier in this loop, or just now if n is 0. Without a record for
            // the leader the list is cut off here and the rest of the message ignored.
            TalkerInfo* leaderInfo = FindTalkerByUin(uins_[0]);
            if (!leaderInfo) {
                uins_[n] = 0;
                return 0;
            }
            VLOG("pInfo->talker:%p", static_cast<void*>(leaderInfo->talker));
            TalkerComponent* c = leaderInfo->talker ? leaderInfo->talker->Component() : nullptr;
            // Acting on a change alone keeps repeated broadcasts from restarting the sending or
            // repeating the notice. From 0 to 2, the usual first step, nothing is told.
            if (leaderInfo->talker && state != myState_) {
                if (state == TALKER_ST_HAVEMIC) {
                    VLOG("收到申请话筒消息！");
                    Notice("拿到话筒！");
                    if (c) c->StartSending(401, 0);
                } else if (state == TALKER_ST_NOMIC && myState_ == TALKER_ST_HAVEMIC) {
                    // Only a microphone held is put down: a member that joined
                    // without one (state 0 in the call) is not told so.
                    VLOG("收到放下话筒消息！");
                    Notice("放下话筒！");
                    if (c) c->StopSending(401, 0);
                }
            }
            // Set after the comparison, and also when there is no talker to switch.
            myState_ = state;
        }
        states_[n] = state;
    }
    uins_[n] = 0;
    // A shorter list than before would otherwise leave old states behind its end.
    for (int i = n; i < kTeamListMax; ++i) states_[i] = 0;
    return 1;
}

// ---- talker records --------------------------------------------------------------

int CTeamTalk::OnTalkerMessage(const VoiceEvent& e) {
    const int32_t code = e.a, channel = e.b;
    TalkerInfo* info = FindTalkerByChannel(channel);
    // A message still queued when its channel was removed finds no record and is dropped.
    if (!info) return 0;
    // A copy, since several cases below close the channel and free the record.
    const std::string name = session_->Name(info->uin);
    switch (code) {
    case MSG_TALKER_CHANNEL_CLOSE: VLOG("MSG_TALKER_CHANNEL_CLOSE %d!", channel); break;
    case MSG_TALKER_OTHER_ERROR:
        VLOG("MSG_TALKER_OTHER_ERROR %d!", channel);
        Notice("出现未知错误，无法和 " + name + " 语音聊天！");
        CloseChannel(channel);
        break;
    case MSG_TALKER_AUDIOIN_FAIL:
        VLOG("MSG_TALKER_AUDIOIN_FAIL %d!", channel);
        // The channel is kept, because a failed input device still lets the player hear; the
        // output failure below closes it.
        Notice("声音输入设备问题，" + name + " 可能听不到你的声音！");
        break;
    case MSG_TALKER_AUDIOOUT_FAIL:
        VLOG("MSG_TALKER_AUDIOOUT_FAIL %d!", channel);
        Notice("声音输出设备问题，无法和 " + name + " 语音聊天！");
        CloseChannel(channel);
        break;
    case MSG_TALKER_JOINCONF_FAIL:
        VLOG("MSG_TALKER_JOINCONF_FAIL %d!", channel);
        Notice(name + " 加入组队语音聊天失败！");
        break;
    case MSG_TALKER_JOINCONF_OK:
        VLOG("MSG_TALKER_JOINCONF_OK %d!", channel);
        Notice(name + " 成功加入组队语音聊天！");
        // A member may ask for a microphone before its conference is
        // reported joined: it keeps it (taking it here would lose it from
        // the count, remaining staying one short for the rest of the talk).
        if (info->state != TALKER_ST_HAVEMIC) {
            info->state = TALKER_ST_NOMIC;
            info->micTick = platform::NowMs();
        }
        // This gives the new member its first real state and shows it to the others.
        BroadcastTalkerState();
        break;
    case MSG_TALKER_NOT_EXIST_OR_NOT_INIT:
        VLOG("MSG_TALKER_NOT_EXIST_OR_NOT_INIT %d!", channel);
        Notice(name + " 没有初始化！");
        CloseChannel(channel);
        break;
    default: return 0;
    }
    return 1;
}
