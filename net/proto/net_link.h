#pragma once
// One protocol connection and its frames: a 16-byte header in network order,
// then a body enciphered with the chained TEA mode under the link's session
// key and encoded by the message descriptions. The same code serves both
// roles: the client (sends client messages, receives server messages) and
// the listening side (the reverse), with the role's own limits.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/random.h"
#include "net/proto/socket_url.h"

inline constexpr int kMessageHeaderSize = 16;
inline constexpr int kClientSendCapacity = 32783;
inline constexpr int kClientReceiveLimit = 150016;
inline constexpr int kServerSendCapacity = 150016;
inline constexpr int kServerReceiveLimit = 32783;
inline constexpr int kDecipherCapacity = 150000;
inline constexpr int kLoginCodecVersion = 614;
inline constexpr int kTestAccountFirst = 4000;
inline constexpr int kTestAccountLast = 8000;
inline constexpr int kMaxTicketLength = 255;
inline constexpr int kZoneLoginMessageId = 0;
inline constexpr int kZoneChangeLoginMessageId = 33;
inline constexpr int kSessionKeyMessageId = 37;
// Area a caller hands to a message receive: header plus the largest record.
inline constexpr int kReceiveAreaSize = kMessageHeaderSize + 150000;

// The header as a record; host order in memory areas, network order on the wire.
struct MessageHeader {
    uint16_t headerLength = kMessageHeaderSize;
    uint16_t bodyLength = 0;
    uint16_t id = 0;
    uint32_t seconds = 0;
    uint32_t microseconds = 0;
    uint8_t reserved[2] = {};

    static MessageHeader ReadHost(const uint8_t* at);
    void WriteHost(uint8_t* at) const;
    static MessageHeader ReadNet(const uint8_t* at);
    void WriteNet(uint8_t* at) const;
};
// In-place conversions of a 16-byte header; bytes 14-15 are never touched.
void MessageHeaderToNet(uint8_t* header);
void MessageHeaderToHost(uint8_t* header);
// A received frame in an out area: its body and header + body length.
const uint8_t* FrameBody(const uint8_t* frame);
int FrameLength(const uint8_t* frame);

enum class LinkRole { kClient, kListening };

struct NetLink {
    platform::SocketHandle socket = platform::kInvalidSocket;
    int progress = 0;      // bytes of the current frame received so far
    int headerLength = 0;  // of the frame being received
    int bodyLength = 0;
    uint8_t sessionKey[16] = {};
    int codecVersion = 0;  // 0: every field is encoded whatever its version
    LinkRole role = LinkRole::kClient;
    // The last message received did not decode: it was delivered as its
    // header alone (body length 0), and the pump drops it.
    bool lastDecodeFailed = false;
    // The last server message received carries the seed of the session key
    // (message 37): the traffic log must not show it.
    bool lastMessageSecret = false;
    // Own generator: log-in messages are enciphered on worker threads, and
    // the process generator is not synchronised.
    RandomGenerator random;
    std::vector<uint8_t> receiveArea;  // the frame as it arrives, sized to the role's limit
    std::vector<uint8_t> sendArea;     // header + enciphered body
    std::vector<uint8_t> frameArea;    // header + plain body of a received message
    // Bytes read from the socket ahead of the current frame: one receive
    // takes whatever has arrived, so a burst of small messages costs one
    // system call instead of two per message.
    std::vector<uint8_t> inbox;
    size_t inboxStart = 0, inboxEnd = 0;

    explicit NetLink(LinkRole r, uint32_t seed = 1);
    ~NetLink();
    NetLink(const NetLink&) = delete;
    NetLink& operator=(const NetLink&) = delete;
};
using NetLinkPtr = std::unique_ptr<NetLink>;

// Connection (ended soon after stop is requested).
int vnet_connect(NetLinkPtr* link, const char* url, int timeoutMs, std::stop_token stop = {});
platform::SocketHandle vnet_listen(const char* url, int backlog);
platform::SocketHandle vnet_accept(NetLinkPtr* link, platform::SocketHandle listener, SocketAddress* from, int timeoutMs);
// Closes the socket and frees the link; returns null.
NetLink* vnet_close(NetLinkPtr* link);
void vnet_set_key(NetLink* link, const uint8_t key[16]);
// A link over a socket made elsewhere (a socket pair, an accepted socket).
NetLinkPtr NetLinkAdopt(platform::SocketHandle s, LinkRole role);

// Client role. Sends return the bytes sent, or -1 unless every byte went out
// (or the encoder's negative result). recordSize bounds what the encoder reads.
int SendClientMessage(NetLink* link, int id, const void* record, int recordSize, int timeoutMs, uint32_t seconds, uint32_t microseconds);
int SendClientMessagePlain(NetLink* link, int id, const void* record, int recordSize, int timeoutMs, uint32_t seconds, uint32_t microseconds);
// frame: host-order header then the plain body.
int SendClientFrame(NetLink* link, const uint8_t* frame, int timeoutMs);
int SendClientFramePlain(NetLink* link, uint8_t* frame, int timeoutMs);
// 0 frame incomplete, -1 lost connection, else header length + decoded length.
// out receives the host-order header, then the record (outSize bytes at most).
int RecvServerMessage(NetLink* link, uint8_t* out, int outSize, int timeoutMs, bool reuse);
int RecvServerMessagePlain(NetLink* link, uint8_t* out, int outSize, int timeoutMs, bool reuse);
int RecvServerFrame(NetLink* link, uint8_t* out, int outSize, int timeoutMs, bool reuse);
int RecvServerFramePlain(NetLink* link, uint8_t* out, int outSize, int timeoutMs, bool reuse);

// Listening role.
int SendServerMessage(NetLink* link, int id, const void* record, int recordSize, int timeoutMs, uint32_t seconds, uint32_t microseconds);
int SendServerMessagePlain(NetLink* link, int id, const void* record, int recordSize, int timeoutMs, uint32_t seconds, uint32_t microseconds);
int SendServerFrame(NetLink* link, const uint8_t* frame, int timeoutMs);
int SendServerFramePlain(NetLink* link, uint8_t* frame, int timeoutMs);
int RecvClientMessage(NetLink* link, uint8_t* out, int outSize, int timeoutMs, bool reuse);
int RecvClientMessagePlain(NetLink* link, uint8_t* out, int outSize, int timeoutMs, bool reuse);
int RecvClientFrame(NetLink* link, uint8_t* out, int outSize, int timeoutMs, bool reuse);
int RecvClientFramePlain(NetLink* link, uint8_t* out, int outSize, int timeoutMs, bool reuse);

// The account's log-in data that opens a zone connection.
inline constexpr int kLoginKeyOffset = 42;
inline constexpr int kLoginFlagOffset = 41;
inline constexpr int kLoginValueOffset = 58;
struct ZoneLoginRecord {
    int32_t account = 0;
    int ticketLength = 0;  // the stored ticket (test accounts)
    uint8_t ticket[kMaxTicketLength] = {};
    uint8_t accountKey[16] = {};
    uint8_t loginBlock[62] = {};
};
// Message 0 and message 33.
int SendZoneLogin(NetLink* link, ZoneLoginRecord* record, int timeoutMs, uint8_t flag, int32_t value, const uint8_t* ticket, int ticketLength);
// source: the 32-byte zone name followed by the 32 bytes behind it.
int SendZoneChangeLogin(NetLink* link, ZoneLoginRecord* record, const uint8_t source[64], int timeoutMs, const uint8_t* ticket,
                        int ticketLength);
// The listening side's reading of a message 0 or 33 body: the ticket, then
// the block deciphered with the account key and decoded (log-in block for 0,
// zone-change block for 33). 0, or -1 when any part does not check.
struct ZoneLoginBody {
    int ticketLength = 0;
    uint8_t ticket[kMaxTicketLength] = {};
    uint8_t block[127] = {};
    int blockLength = 0;
};
int ReadZoneLoginBody(int id, const uint8_t* body, int length, const uint8_t accountKey[16], ZoneLoginBody* out);
// Stores key (1..16 bytes, zero-padded) in the log-in block's key field.
int SetLoginKey(ZoneLoginRecord* record, const uint8_t* key, int length);

// The session key derived from message 37's decoded bytes 8..23.
void DeriveSessionKey(const uint8_t d[16], uint8_t key[16]);
