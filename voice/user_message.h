#pragma once
// The user messages two talkers exchange on their channel (little-endian
// int32 fields after a 20-byte header) and CUserMessage, the per-talk sender
// that keeps each message until the other side acknowledges it and resends
// it a bounded number of times.
//
// Threads: the game thread, except ParseUserMessage (network threads).
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class CNewVoiceTalk;
class CTalkerMgr;

inline constexpr int32_t kUserMsgKind = 3;
inline constexpr uint32_t kUserMsgMagic = 0x55534552;  // "RESU" on the wire
inline constexpr int kUserMsgHeaderSize = 20;

enum UserMsgCode : int32_t {
    MSG_USER_CALL_REQUEST = 0,
    MSG_USER_CALL_REQUEST_ACK = 1,
    MSG_USER_UPDATE_TALKER_STATE = 2,
    MSG_USER_UPDATE_TALKER_STATE_ACK = 3,
    MSG_USER_GET_MIC = 4,
    MSG_USER_PUT_MIC = 5,
};

// Offsets of the fields after the header.
namespace umsg {
inline constexpr int kKind = 0, kLength = 4, kMagic = 8, kFrom = 12, kCode = 16;
// MSG_USER_CALL_REQUEST
inline constexpr int kCallUins = 20, kCallStates = 64, kCallMicNum = 104, kCallMicMode = 108, kCallGather = 112,
                     kCallRemaining = 116, kCallTeam = 120;
// MSG_USER_CALL_REQUEST_ACK
inline constexpr int kAnswer = 20;
// MSG_USER_UPDATE_TALKER_STATE
inline constexpr int kStateRemaining = 20, kStateMicNum = 24, kStateMicMode = 28, kStateGather = 32, kStateUins = 36,
                     kStateStates = 80;
inline constexpr int kListUins = 11;   // the uin lists hold 10 uins and a closing 0
inline constexpr int kListStates = 10;
}  // namespace umsg

// Answers of MSG_USER_CALL_REQUEST_ACK.
enum CallAnswer : int32_t { kAnswerNone = 0, kAnswerAccept = 1, kAnswerDeviceFailed = 2, kAnswerRefuse = 3 };

// The size of a code's message, 0 for an unknown code.
int UserMsgSize(int32_t code);
// The message name used in the trace lines ("MSG_USER_CALL_REQUEST"), or null.
const char* UserMsgName(int32_t code);

// One user message: its bytes, owned.
class UserMsg {
public:
    UserMsg() = default;
    explicit UserMsg(std::vector<uint8_t> bytes) : b_(std::move(bytes)) {}
    // A fresh message of the code's size with its header written (from 0).
    static UserMsg Make(int32_t code);
    // A state message as made before the talk fills it: remaining 2, micnum
    // 2, micmode 0, gathertime 30000, empty lists.
    static UserMsg MakeState();
    static UserMsg MakeAnswer(int32_t answer);

    int32_t Get(int at) const;
    void Set(int at, int32_t v);
    int32_t Code() const { return Get(umsg::kCode); }
    int32_t From() const { return Get(umsg::kFrom); }
    void SetFrom(int32_t channel) { Set(umsg::kFrom, channel); }
    int32_t LengthField() const { return Get(umsg::kLength); }
    const uint8_t* Data() const { return b_.data(); }
    uint8_t* Data() { return b_.data(); }
    int Size() const { return static_cast<int>(b_.size()); }
    const std::vector<uint8_t>& Bytes() const { return b_; }

private:
    std::vector<uint8_t> b_;
};

// Checks and copies received bytes as the session queues them: null for
// data shorter than the header, a wrong magic or kind, an unknown code or
// fewer bytes than the code's size (that last one logged). An answer is
// rebuilt at its own size whatever length its sender wrote. The from field
// becomes the channel.
std::unique_ptr<UserMsg> ParseUserMessage(int32_t channel, const uint8_t* data, int32_t length);

struct PendingMessage {
    int32_t channel = 0;
    int32_t retriesLeft = 3;
    UserMsg msg;
    bool acked = false;
};

class CUserMessage {
public:
    CUserMessage(CNewVoiceTalk* session, CTalkerMgr* owner);
    void SetParam(int32_t intervalMs, int32_t retries);
    int Send(int32_t channel, UserMsg msg);
    void Update();
    void OnReceive(const UserMsg& msg);
    void ReceiveMsgSendAck(const UserMsg& msg);
    int MarkAcked(int32_t channel, int32_t code);
    int MarkAckedByChannel(int32_t channel);
    int ClearPending();

    // Sends bytes on a channel without keeping them (replies, answers).
    void SendDirect(int32_t channel, const UserMsg& msg);
    const std::list<PendingMessage>& Pending() const { return pending_; }

private:
    CNewVoiceTalk* session_;
    CTalkerMgr* owner_;
    int32_t retries_ = 3;
    int32_t intervalMs_ = 500;
    uint32_t lastPass_ = 0;
    std::list<PendingMessage> pending_;
};
