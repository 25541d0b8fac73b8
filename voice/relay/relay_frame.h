#pragma once
// The voice relay's framing, shared by the network component and the relay
// server: every frame is {u32 length, u8 type, body}, little-endian, where
// length counts the type byte and the body and is at most kRelayFrameMax.
//
// A link starts with HELLO (uin, key, signature, service) and the relay's
// INIT_OK or INIT_FAIL. OPEN asks for a channel to another uin under the
// opener's own id; the relay answers CREATEOK or CREATEFAIL with that id and
// gives the other end CONNECT with an id of that end's own. DATA carries one
// user message whole, MEDIA the talkers' frames; both name the channel by the
// receiving (or sending) end's own id. CLOSE ends a channel.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace relay {

inline constexpr uint32_t kRelayFrameMax = 4096;
inline constexpr size_t kRelayHeaderSize = 4;
inline constexpr size_t kRelayBlobMax = 128;  // key and signature

enum FrameType : uint8_t {
    kHello = 1,
    kInitOk = 2,
    kInitFail = 3,
    kOpen = 4,
    kCreateOk = 5,
    kCreateFail = 6,
    kConnect = 7,
    kData = 8,
    kMedia = 9,
    kClose = 10,
};
// The type's name for logs ("HELLO", ...); "?" for an unknown one.
const char* FrameTypeName(uint8_t type);
bool IsKnownFrameType(uint8_t type);

struct Frame {
    uint8_t type = 0;
    std::vector<uint8_t> body;
};

// Reasons of INIT_FAIL.
enum InitFailReason : uint32_t { kFailBadKey = 1, kFailUnknownUin = 2, kFailAlreadyOnline = 3, kFailBadHello = 4 };
// Reasons of CREATEFAIL.
enum CreateFailReason : uint32_t { kFailPeerOffline = 1, kFailBadOpen = 2, kFailDuplicateId = 3 };

struct Hello {
    uint32_t uin = 0;
    std::vector<uint8_t> key, sig;  // at most kRelayBlobMax each
    uint8_t service = 0;
};
struct Open {
    uint32_t id = 0;  // the opener's own channel id
    uint32_t peer = 0;
    uint8_t kind = 0;  // the talk kind, returned as the l of the channel's events
    uint8_t service = 0;
};
struct Connect {
    uint32_t id = 0;  // the receiving end's own id for the new channel
    uint32_t from = 0;
    uint8_t kind = 0;
};
// CREATEOK, CREATEFAIL, CLOSE, INIT_FAIL: one id or reason (and a reason).
struct IdReason {
    uint32_t id = 0;
    uint32_t reason = 0;
};
// DATA and MEDIA: the channel and the bytes after it.
struct Payload {
    uint32_t channel = 0;
    const uint8_t* data = nullptr;
    size_t length = 0;
};

// Whole frames, header included.
std::vector<uint8_t> EncodeFrame(uint8_t type, const uint8_t* body, size_t length);
std::vector<uint8_t> EncodeHello(const Hello& h);
std::vector<uint8_t> EncodeOpen(const Open& o);
std::vector<uint8_t> EncodeConnect(const Connect& c);
std::vector<uint8_t> EncodeIdReason(uint8_t type, const IdReason& r);
std::vector<uint8_t> EncodePayload(uint8_t type, uint32_t channel, const uint8_t* data, size_t length);
// The largest DATA or MEDIA payload a frame carries.
inline constexpr size_t kRelayPayloadMax = kRelayFrameMax - 1 - 4;

// Bodies; false when the body is short, long or its inner lengths do not
// fit (nothing is read outside it).
bool ParseHello(const Frame& f, Hello* out);
bool ParseOpen(const Frame& f, Open* out);
bool ParseConnect(const Frame& f, Connect* out);
bool ParseIdReason(const Frame& f, IdReason* out);
bool ParsePayload(const Frame& f, Payload* out);

// Cuts a byte stream into frames. Feed what arrived, then take frames until
// Next says kNeedMore; kBad means the link must close (Error() says why).
class FrameReader {
public:
    enum Result { kFrame, kNeedMore, kBad };
    void Feed(const uint8_t* data, size_t length);
    Result Next(Frame* out);
    // Bytes of an unfinished frame: a link that ends with some was cut short.
    size_t Pending() const { return buffer_.size() - start_; }
    const std::string& Error() const { return error_; }

private:
    std::vector<uint8_t> buffer_;
    size_t start_ = 0;
    std::string error_;
};

}  // namespace relay
