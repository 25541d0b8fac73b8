/*
 * Builds, validates and resends the fixed-size messages two talkers exchange on a channel.
 * ParseUserMessage turns received bytes into an owned UserMsg stamped with its channel; OnReceive
 * then settles the pending messages it answers and sends any reply due. Send keeps a copy in
 * pending_, Update repeats it on a shared timer, and an acknowledgement only sets a flag, which
 * the next Update turns into removal. Replies go through SendDirect and are not kept, so a lost
 * one is replaced only when the other side repeats its message.
 */
#include "voice/user_message.h"

#include "core/byte_reader.h"
#include "platform/clock.h"
#include "voice/talker_mgr.h"
#include "voice/voice_log.h"
#include "voice/voice_session.h"

namespace {

struct CodeRow {
    int size;
    const char* name;
};
// Indexed by message code, so the rows must follow the order of UserMsgCode; a new code needs a
// row here and a higher bound in both lookups below.
constexpr CodeRow kCodes[] = {
    {124, "MSG_USER_CALL_REQUEST"},
    {24, "MSG_USER_ANSWER"},
    {120, "MSG_USER_UPDATE_TALKER_STATE"},
    {20, "MSG_USER_UPDATE_TALKER_STATE_ACK"},
    {20, "MSG_USER_GET_MIC"},
    {20, "MSG_USER_PUT_MIC"},
};

}  // namespace

int UserMsgSize(int32_t code) { return code >= 0 && code < 6 ? kCodes[code].size : 0; }
const char* UserMsgName(int32_t code) { return code >= 0 && code < 6 ? kCodes[code].name : nullptr; }

// An offset outside the buffer reads as 0, and Set ignores it. The sign is tested before the cast,
// since a negative offset would become a huge size_t.
int32_t UserMsg::Get(int at) const {
    return at >= 0 && static_cast<size_t>(at) + 4 <= b_.size() ? bytes::LoadLeI32(b_.data() + at) : 0;
}

void UserMsg::Set(int at, int32_t v) {
    if (at >= 0 && static_cast<size_t>(at) + 4 <= b_.size()) bytes::StoreLe32(b_.data() + at, static_cast<uint32_t>(v));
}

// An unknown code has size 0, so the Set calls fall outside the buffer and the result is an empty
// message.
UserMsg UserMsg::Make(int32_t code) {
    const int size = UserMsgSize(code);
    UserMsg m(std::vector<uint8_t>(static_cast<size_t>(size), 0));
    m.Set(umsg::kKind, kUserMsgKind);
    m.Set(umsg::kLength, size);
    m.Set(umsg::kMagic, static_cast<int32_t>(kUserMsgMagic));
    m.Set(umsg::kCode, code);
    return m;
}

UserMsg UserMsg::MakeState() {
    UserMsg m = Make(MSG_USER_UPDATE_TALKER_STATE);
    m.Set(umsg::kStateRemaining, 2);
    m.Set(umsg::kStateMicNum, 2);
    m.Set(umsg::kStateMicMode, 0);
    m.Set(umsg::kStateGather, 30000);
    return m;
}

UserMsg UserMsg::MakeAnswer(int32_t answer) {
    UserMsg m = Make(MSG_USER_CALL_REQUEST_ACK);
    m.Set(umsg::kAnswer, answer);
    return m;
}

std::unique_ptr<UserMsg> ParseUserMessage(int32_t channel, const uint8_t* data, int32_t length) {
    VLOG("OnRecvData");
    if (!data || length < kUserMsgHeaderSize) return nullptr;
    if (bytes::LoadLe32(data + umsg::kMagic) != kUserMsgMagic || bytes::LoadLeI32(data + umsg::kKind) != kUserMsgKind)
        return nullptr;
    VLOG("##########OnReceiveData##########");
    const int32_t code = bytes::LoadLeI32(data + umsg::kCode);
    const char* name = UserMsgName(code);
    if (!name) return nullptr;
    VLOG("OnRecvData::%s", name);
    const int size = UserMsgSize(code);
    // An answer is rebuilt whatever length its sender wrote; every other code
    // is copied at its own size, so shorter data would be read past its end.
    const int need = code == MSG_USER_CALL_REQUEST_ACK ? umsg::kAnswer + 4 : size;
    if (length < need) {
        VLOG("OnRecvData: %s of %d bytes dropped, %d needed", name, length, need);
        return nullptr;
    }
    std::unique_ptr<UserMsg> m;
    if (code == MSG_USER_CALL_REQUEST_ACK) {
        m = std::make_unique<UserMsg>(UserMsg::MakeAnswer(bytes::LoadLeI32(data + umsg::kAnswer)));
    } else {
        m = std::make_unique<UserMsg>(std::vector<uint8_t>(data, data + size));
    }
    m->SetFrom(channel);
    return m;
}

// ---- CUserMessage -------------------------------------------------------------

CUserMessage::CUserMessage(CNewVoiceTalk* session, CTalkerMgr* owner)
    : session_(session), owner_(owner), lastPass_(platform::NowMs()) {}

// Messages still waiting for an acknowledgement are dropped, not carried over to the new settings.
void CUserMessage::SetParam(int32_t intervalMs, int32_t retries) {
    pending_.clear();
    intervalMs_ = intervalMs;
    retries_ = retries;
    lastPass_ = platform::NowMs();
}

void CUserMessage::SendDirect(int32_t channel, const UserMsg& msg) {
    if (VoiceNetComponent* net = session_->Net()) net->SendData(channel, msg.Data(), msg.LengthField());
}

// The message is queued first and sent from the list, because msg has been moved from by then. The
// result is 1 even when the session has no network component.
int CUserMessage::Send(int32_t channel, UserMsg msg) {
    VLOG("UserMessage::Send(%d)", channel);
    PendingMessage p;
    p.channel = channel;
    p.retriesLeft = retries_;
    p.msg = std::move(msg);
    pending_.push_back(std::move(p));
    SendDirect(channel, pending_.back().msg);
    return 1;
}

void CUserMessage::Update() {
    if (pending_.empty()) return;
    const uint32_t now = platform::NowMs();
    // One timer serves the whole list, so a message's first resend can come sooner than
    // intervalMs_ after Send. The unsigned difference survives a clock wrap: from 0xFFFFFF00 to
    // 0x00000200 it gives 768.
    if (now - lastPass_ > static_cast<uint32_t>(intervalMs_)) {
        for (PendingMessage& p : pending_) {
            if (p.acked) continue;
            // With 3 retries, three passes resend and the fourth gives up, so a message goes out
            // at most four times. A pass without a network component uses up a retry too.
            if (p.retriesLeft == 0) {
                p.acked = true;  // given up
                continue;
            }
            --p.retriesLeft;
            if (session_->Net()) {
                VLOG("UserMessage::重复发消息！");
                SendDirect(p.channel, p.msg);
            }
        }
        lastPass_ = now;
    }
    pending_.remove_if([](const PendingMessage& p) { return p.acked; });
}

void CUserMessage::OnReceive(const UserMsg& msg) {
    const int32_t channel = msg.From();
    switch (msg.Code()) {
    case MSG_USER_CALL_REQUEST: ReceiveMsgSendAck(msg); return;
    // Any answer ends the call's resends, in a whisper too: a resent request
    // after the answer only makes the callee answer it twice more.
    case MSG_USER_CALL_REQUEST_ACK: MarkAcked(channel, MSG_USER_CALL_REQUEST); return;
    default: break;
    }
    // For a whisper, only call requests and their answers are handled.
    if (owner_->Kind() == kTalkKindWhisper) return;
    switch (msg.Code()) {
    case MSG_USER_UPDATE_TALKER_STATE: {
        // A state message doubles as the reply to a microphone request. With uins {111, 222, 0}
        // and own uin 222, i is 1: the uin is read at 40 and its state at 84. TALKER_ST_HAVEMIC
        // settles a pending GET_MIC; another state, or absence from the list, settles PUT_MIC and
        // leaves GET_MIC to be resent.
        bool holds = false;
        for (int i = 0; i < umsg::kListUins; ++i) {
            const int32_t uin = msg.Get(umsg::kStateUins + 4 * i);
            if (uin == 0) break;
            if (uin == session_->Uin()) {
                // There are 11 uin slots but 10 states, so a match in the last slot counts as no
                // microphone.
                holds = i < umsg::kListStates && msg.Get(umsg::kStateStates + 4 * i) == TALKER_ST_HAVEMIC;
                break;
            }
        }
        MarkAcked(channel, holds ? MSG_USER_GET_MIC : MSG_USER_PUT_MIC);
        ReceiveMsgSendAck(msg);
        break;
    }
    case MSG_USER_GET_MIC:
    case MSG_USER_PUT_MIC: ReceiveMsgSendAck(msg); break;
    case MSG_USER_UPDATE_TALKER_STATE_ACK: MarkAcked(channel, MSG_USER_UPDATE_TALKER_STATE); break;
    default: break;
    }
}

void CUserMessage::ReceiveMsgSendAck(const UserMsg& msg) {
    const int32_t channel = msg.From();
    switch (msg.Code()) {
    case MSG_USER_CALL_REQUEST: {
        VLOG("CUserMessage::ReceiveMsgSendAck::MSG_USER_CALL_REQUEST!");
        UserMsg answer = UserMsg::MakeAnswer(kAnswerNone);
        owner_->GetStoredAnswer(channel, answer);
        VLOG("Send ANSWER = %d", answer.Get(umsg::kAnswer));
        SendDirect(channel, answer);
        break;
    }
    case MSG_USER_UPDATE_TALKER_STATE:
        VLOG("CUserMessage::ReceiveMsgSendAck::MSG_USER_UPDATE_TALKER_STATE!");
        SendDirect(channel, UserMsg::Make(MSG_USER_UPDATE_TALKER_STATE_ACK));
        break;
    case MSG_USER_GET_MIC:
    case MSG_USER_PUT_MIC: {
        VLOG("CUserMessage::ReceiveMsgSendAck::MSG_USER_GET/PUT_MIC!");
        UserMsg state = UserMsg::MakeState();
        owner_->FillTalkerState(state);
        SendDirect(channel, state);
        break;
    }
    default: break;
    }
}

// Matching is by channel and code alone, so one acknowledgement settles every pending message of
// that code there. The count includes entries already flagged but not yet removed.
int CUserMessage::MarkAcked(int32_t channel, int32_t code) {
    int n = 0;
    for (PendingMessage& p : pending_) {
        if (p.channel == channel && p.msg.Code() == code) {
            p.acked = true;
            ++n;
        }
    }
    return n;
}

int CUserMessage::MarkAckedByChannel(int32_t channel) {
    int n = 0;
    for (PendingMessage& p : pending_) {
        if (p.channel == channel) {
            p.acked = true;
            ++n;
        }
    }
    return n;
}

int CUserMessage::ClearPending() {
    const int n = static_cast<int>(pending_.size());
    pending_.clear();
    return n;
}
