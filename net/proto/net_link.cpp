/*
 * Carries protocol messages over a stream socket as frames of a header and a body. A message send
 * encodes the record into frameArea, enciphers it into sendArea and writes it out; a message
 * receive gathers the frame in receiveArea, deciphers it into frameArea and decodes it into the
 * caller's buffer. Headers are in host order in callers' buffers and in network order on the wire.
 * The link holds the session key, the codec version and the partly received frame, and receiving
 * certain messages changes the first two for later traffic. Both message paths use frameArea
 * without a lock, so they must take turns on one link.
 */
#include "net/proto/net_link.h"

#include <algorithm>
#include <cstring>

#include "core/byte_reader.h"
#include "core/cipher.h"
#include "core/log.h"
#include "net/proto/codec.h"
#include "platform/clock.h"

namespace {

// Both ends must mix the same bytes into DeriveSessionKey, or their session keys differ and
// nothing deciphers after the key change.
const uint8_t kSessionKeyConstant[16] = {'k', '4', 'v', 'm', 'q', '8', 't', 'z', '1', 'p', 'x', 'e', '7', 'h', 'r', 'n'};

// Sizes of a link's areas by role: the receive area holds the role's largest
// frame; the send area a header plus the largest enciphered body.
size_t ReceiveLimit(LinkRole r) { return r == LinkRole::kClient ? kClientReceiveLimit : kServerReceiveLimit; }
size_t SendAreaSize(LinkRole r) {
    return r == LinkRole::kClient ? kMessageHeaderSize + TeaEncryptedLength(kClientMessageCapacity)
                                  : kMessageHeaderSize + TeaEncryptedLength(kServerMessageCapacity);
}

// One receive may bring in several small frames; the surplus waits here, and later calls take it
// without asking the socket.
constexpr size_t kInboxSize = 65536;

// How a role receives: its limit on header + body and its decipher capacity.
struct RecvRules {
    // limit is compared with the lengths a header announces, before the body is read;
    // decipherCapacity bounds the plain text together with any header bytes beyond the standard
    // ones.
    int limit;
    int decipherCapacity;
};
// The rules follow from which receive function is called, not from the link's role, so Gather also
// checks against the area the link really has.
constexpr RecvRules kAsClient{kClientReceiveLimit, kDecipherCapacity};
constexpr RecvRules kAsListener{kServerReceiveLimit, kClientMessageCapacity};

}  // namespace

namespace {

// One byte order for the header's fields; host order is little-endian.
struct ByteOrder {
    // Choosing the four functions as a set lets one ReadHeader and one WriteHeader serve both
    // orders.
    uint16_t (*load16)(const void*);
    uint32_t (*load32)(const void*);
    void (*store16)(void*, uint16_t);
    void (*store32)(void*, uint32_t);
};
constexpr ByteOrder kHostOrder{bytes::LoadLe16, bytes::LoadLe32, bytes::StoreLe16, bytes::StoreLe32};
constexpr ByteOrder kNetOrder{bytes::LoadBe16, bytes::LoadBe32, bytes::StoreBe16, bytes::StoreBe32};

MessageHeader ReadHeader(const uint8_t* at, const ByteOrder& order) {
    MessageHeader h;
    h.headerLength = order.load16(at);
    h.bodyLength = order.load16(at + 2);
    h.id = order.load16(at + 4);
    // The two time fields start at offsets 6 and 10, which are not multiples of four, so they go
    // through the byte loaders and not through a pointer cast.
    h.seconds = order.load32(at + 6);
    h.microseconds = order.load32(at + 10);
    // The reserved bytes are copied unchanged in both orders.
    std::memcpy(h.reserved, at + 14, 2);
    return h;
}

void WriteHeader(const MessageHeader& h, uint8_t* at, const ByteOrder& order) {
    order.store16(at, h.headerLength);
    order.store16(at + 2, h.bodyLength);
    order.store16(at + 4, h.id);
    order.store32(at + 6, h.seconds);
    order.store32(at + 10, h.microseconds);
    std::memcpy(at + 14, h.reserved, 2);
}

}  // namespace

MessageHeader MessageHeader::ReadHost(const uint8_t* at) { return ReadHeader(at, kHostOrder); }
void MessageHeader::WriteHost(uint8_t* at) const { WriteHeader(*this, at, kHostOrder); }
MessageHeader MessageHeader::ReadNet(const uint8_t* at) { return ReadHeader(at, kNetOrder); }
void MessageHeader::WriteNet(uint8_t* at) const { WriteHeader(*this, at, kNetOrder); }

// The header is read completely into a value before anything is written, which is why source and
// target may be the same bytes.
void MessageHeaderToNet(uint8_t* header) { MessageHeader::ReadHost(header).WriteNet(header); }
void MessageHeaderToHost(uint8_t* header) { MessageHeader::ReadNet(header).WriteHost(header); }

// Expects a host-order header. It uses the header's own length, so a header longer than the
// standard one is skipped correctly.
const uint8_t* FrameBody(const uint8_t* frame) { return frame + bytes::LoadLe16(frame); }
int FrameLength(const uint8_t* frame) { return bytes::LoadLe16(frame) + bytes::LoadLe16(frame + 2); }

// The four buffers are allocated once here; the send and receive functions check against their
// sizes and do not grow them.
NetLink::NetLink(LinkRole r, uint32_t seed)
    : role(r),
      random(seed),
      receiveArea(ReceiveLimit(r)),
      sendArea(SendAreaSize(r)),
      frameArea(kClientReceiveLimit),
      inbox(kInboxSize) {}

NetLink::~NetLink() {
    if (socket != platform::kInvalidSocket) platform::CloseSocket(socket);
}

// Takes ownership of the socket, which the link's destructor closes. The seed mixes both halves of
// the clock with the handle, so two links adopted in the same microsecond still get different
// seeds.
NetLinkPtr NetLinkAdopt(platform::SocketHandle s, LinkRole role) {
    const uint64_t now = platform::NowUs();
    auto link = std::make_unique<NetLink>(role, static_cast<uint32_t>(now ^ (now >> 32) ^ static_cast<uint32_t>(s)));
    link->socket = s;
    return link;
}

// *link changes only on success. A link it held before is then destroyed, which closes that link's
// socket.
int vnet_connect(NetLinkPtr* link, const char* url, int timeoutMs, std::stop_token stop) {
    platform::SocketHandle s = ConnectUrl(url, timeoutMs, std::move(stop));
    if (s < 0) {
        LogMessage("vnet_connect: %s failed", url ? url : "(no url)");
        return -1;
    }
    *link = NetLinkAdopt(s, LinkRole::kClient);
    return 0;
}

platform::SocketHandle vnet_listen(const char* url, int backlog) {
    platform::SocketHandle s = ListenUrl(url, backlog);
    if (s < 0) LogMessage("vnet_listen: %s failed", url ? url : "(no url)");
    return s;
}

// The returned handle is the one the new link owns, so the caller must not close it separately.
platform::SocketHandle vnet_accept(NetLinkPtr* link, platform::SocketHandle listener, SocketAddress* from, int timeoutMs) {
    platform::SocketHandle s = AcceptWithTimeout(listener, from, timeoutMs);
    if (s < 0) return -1;
    *link = NetLinkAdopt(s, LinkRole::kListening);
    return s;
}

// The constant null result lets a caller clear its raw pointer in the same statement.
NetLink* vnet_close(NetLinkPtr* link) {
    if (link) link->reset();
    return nullptr;
}

// Replaces the key for both directions at once: SendFrame and RecvFrame read the same sessionKey.
void vnet_set_key(NetLink* link, const uint8_t key[16]) {
    if (link && key) std::memcpy(link->sessionKey, key, 16);
}

// ---------------------------------------------------------------------------
// Frames out.

namespace {

// Sends H + E bytes; anything short of all of them is a lost connection, so
// a half-sent frame is never reported as sent.
int SendWhole(NetLink* link, const uint8_t* data, int length, int timeoutMs) {
    int n = SendAll(link->socket, data, static_cast<size_t>(length), timeoutMs);
    return n == length ? n : -1;
}

// Client messages 0 and 33 carry a payload their builders enciphered; every
// other body, and every body the listening side sends (the client deciphers
// all server messages, 0 and 33 included), is enciphered here.
int SendFrame(NetLink* link, const uint8_t* frame, int timeoutMs, bool asServer) {
    if (!link || !frame) return -1;
    MessageHeader h = MessageHeader::ReadHost(frame);
    const int hl = h.headerLength, bl = h.bodyLength;
    // A header may be longer than the standard one; its extra bytes are sent as they are, without
    // enciphering.
    if (hl < kMessageHeaderSize) return -1;
    uint8_t* area = link->sendArea.data();
    const int room = static_cast<int>(link->sendArea.size());
    int e = bl;
    // For these two client ids the body keeps its length and goes out unchanged, as
    // SendLoginMessage has already enciphered the part that needs it.
    if (!asServer && (h.id == kZoneLoginMessageId || h.id == kZoneChangeLoginMessageId)) {
        if (hl + bl > room) return -1;
        std::memcpy(area, frame, static_cast<size_t>(hl + bl));
    } else {
        e = TeaEncryptedLength(bl);
        // Enciphering lengthens the body, a 17-byte one to 32 for example, so room is checked on
        // the enciphered length. That length must also fit the header's 16-bit field.
        if (hl + e > room || e > 0xFFFF) return -1;
        std::memcpy(area, frame, static_cast<size_t>(hl));
        int written = 0;
        TeaEncrypt(frame + hl, bl, link->sessionKey, area + hl, &written, link->random);
        // The wire header announces the enciphered length. Only the copy in the send area is
        // changed; the caller's frame keeps its plain length.
        h.bodyLength = static_cast<uint16_t>(written);
    }
    h.WriteNet(area);
    return SendWhole(link, area, hl + e, timeoutMs);
}

// Converts the caller's header in place, so afterwards the frame is in network order and must be
// converted back before it can be sent or read as a host-order frame again.
int SendFramePlain(NetLink* link, uint8_t* frame, int timeoutMs) {
    if (!link || !frame) return -1;
    MessageHeader h = MessageHeader::ReadHost(frame);
    if (h.headerLength < kMessageHeaderSize) return -1;
    const int total = h.headerLength + h.bodyLength;
    MessageHeaderToNet(frame);
    return SendWhole(link, frame, total, timeoutMs);
}

using EncodeFn = int (*)(int, void*, int, const void*, int, int);

// Shared by the four message senders. An id without a description encodes to 0 bytes and is still
// sent, as a frame with an empty body. An encoder's negative result is passed on and nothing is
// sent.
int SendMessage(NetLink* link, int id, const void* record, int recordSize, int timeoutMs, uint32_t seconds, uint32_t microseconds,
                EncodeFn encode, int capacity, bool plain, bool asServer) {
    if (!link) return -1;
    // The encoding goes into the frame area, which a send never shares with a receive.
    uint8_t* frame = link->frameArea.data();
    const int room = std::min(capacity, static_cast<int>(link->frameArea.size()) - kMessageHeaderSize);
    int n = encode(id, frame + kMessageHeaderSize, room, record, recordSize, link->codecVersion);
    if (n < 0) return n;
    // Server records may encode to more than the 16-bit length can say. Without this check a body
    // of 70000 bytes would be announced as 4464.
    if (n > 0xFFFF) return -1;
    // headerLength keeps the default of MessageHeader, which has to match the offset at which the
    // body was just encoded.
    MessageHeader h;
    h.bodyLength = static_cast<uint16_t>(n);
    h.id = static_cast<uint16_t>(id);
    h.seconds = seconds;
    h.microseconds = microseconds;
    h.WriteHost(frame);
    if (plain) return SendFramePlain(link, frame, timeoutMs);
    return SendFrame(link, frame, timeoutMs, asServer);
}

}  // namespace

int SendClientFrame(NetLink* link, const uint8_t* frame, int timeoutMs) { return SendFrame(link, frame, timeoutMs, false); }
int SendClientFramePlain(NetLink* link, uint8_t* frame, int timeoutMs) { return SendFramePlain(link, frame, timeoutMs); }
// Enciphers ids 0 and 33 like all others, which SendClientFrame does not.
int SendServerFrame(NetLink* link, const uint8_t* frame, int timeoutMs) { return SendFrame(link, frame, timeoutMs, true); }
int SendServerFramePlain(NetLink* link, uint8_t* frame, int timeoutMs) { return SendFramePlain(link, frame, timeoutMs); }

// For ids 0 and 33 this path adds no cipher; the log-in messages go through SendZoneLogin and
// SendZoneChangeLogin, which build their own bodies.
int SendClientMessage(NetLink* link, int id, const void* record, int recordSize, int timeoutMs, uint32_t seconds, uint32_t microseconds) {
    return SendMessage(link, id, record, recordSize, timeoutMs, seconds, microseconds, EncodeClientMessage, kClientMessageCapacity, false, false);
}
int SendClientMessagePlain(NetLink* link, int id, const void* record, int recordSize, int timeoutMs, uint32_t seconds, uint32_t microseconds) {
    return SendMessage(link, id, record, recordSize, timeoutMs, seconds, microseconds, EncodeClientMessage, kClientMessageCapacity, true, false);
}
int SendServerMessage(NetLink* link, int id, const void* record, int recordSize, int timeoutMs, uint32_t seconds, uint32_t microseconds) {
    return SendMessage(link, id, record, recordSize, timeoutMs, seconds, microseconds, EncodeServerMessage, kServerMessageCapacity, false, true);
}
int SendServerMessagePlain(NetLink* link, int id, const void* record, int recordSize, int timeoutMs, uint32_t seconds, uint32_t microseconds) {
    return SendMessage(link, id, record, recordSize, timeoutMs, seconds, microseconds, EncodeServerMessage, kServerMessageCapacity, true, true);
}

// ---------------------------------------------------------------------------
// Frames in.

namespace {

// Up to want bytes of the stream into dst: from the bytes read ahead, else
// from one receive on the socket. Bytes moved, 0 on time-out, -1 when lost.
int Pull(NetLink* link, uint8_t* dst, int want, int timeoutMs) {
    // The socket is asked only when the inbox is empty, so bytes already read are returned without
    // waiting. Resetting both positions makes the whole inbox available to the receive.
    if (link->inboxStart == link->inboxEnd) {
        link->inboxStart = link->inboxEnd = 0;
        int n = RecvOnce(link->socket, link->inbox.data(), link->inbox.size(), timeoutMs);
        if (n <= 0) return n;
        link->inboxEnd = static_cast<size_t>(n);
    }
    // May move less than want, and leaves the rest: with 40 bytes waiting and 16 wanted, 24 stay
    // for the next call.
    const size_t n = std::min(static_cast<size_t>(want), link->inboxEnd - link->inboxStart);
    std::memcpy(dst, link->inbox.data() + link->inboxStart, n);
    link->inboxStart += n;
    return static_cast<int>(n);
}

// Gathers one frame in the receive area. 1 complete, 0 not yet, -1 lost.
int Gather(NetLink* link, int timeoutMs, const RecvRules& rules) {
    // progress lives in the link, so a time-out in the middle of a frame loses nothing: the next
    // call goes on at the same byte. One call waits on the socket at most twice, once for the
    // header and once for the body.
    uint8_t* area = link->receiveArea.data();
    if (link->progress < kMessageHeaderSize) {
        int n = Pull(link, area + link->progress, kMessageHeaderSize - link->progress, timeoutMs);
        if (n < 0) return -1;
        link->progress += n;
        if (link->progress < kMessageHeaderSize) return 0;
        // The area keeps the header in network order, so the receive functions convert their own
        // copy.
        MessageHeader h = MessageHeader::ReadNet(area);
        link->headerLength = h.headerLength;
        link->bodyLength = h.bodyLength;
        const int limit = std::min(rules.limit, static_cast<int>(link->receiveArea.size()));
        // Checked before any body byte is stored, so an announced length cannot run past the area.
        // The stream has no marker to find the next frame by, hence a failure and not a skip.
        if (link->headerLength < kMessageHeaderSize || link->headerLength + link->bodyLength > limit) {
            link->progress = 0;
            return -1;
        }
    }
    // For a frame without a body the total is already reached, so the loop does not run and the
    // frame is complete at once.
    const int total = link->headerLength + link->bodyLength;
    while (link->progress < total) {
        // Bytes already read ahead are taken in full; the socket is asked once.
        const bool fromInbox = link->inboxStart != link->inboxEnd;
        int n = Pull(link, area + link->progress, total - link->progress, timeoutMs);
        if (n < 0) return -1;
        link->progress += n;
        if (!fromInbox) break;
    }
    if (link->progress < total) return 0;
    // Zero marks the frame as finished. The area and the two lengths stay as they are, which is
    // what a later read with reuse works from.
    link->progress = 0;
    return 1;
}

// progress is 0 before a frame begins as well as after one is complete; the header length, set
// once a header has been read, tells the two apart.
bool FrameComplete(const NetLink* link) {
    return link->progress == 0 && link->headerLength >= kMessageHeaderSize;
}

// Gathers the next frame into the receive area or, to read the last one
// again, checks that it is whole: 1 when a frame is there, else what the
// receive answers (0 not yet, -1 failed).
int NextFrame(NetLink* link, int timeoutMs, bool reuse, const RecvRules& rules) {
    // Does not touch the socket. If a further frame has been started, the previous one is already
    // being overwritten, so the answer is -1 and not 0.
    if (reuse) return FrameComplete(link) ? 1 : -1;
    return Gather(link, timeoutMs, rules);
}

// Gives the caller a host-order header, any extra header bytes and the deciphered body. A frame
// that does not decipher has been consumed and returns -1, the same as a lost connection.
int RecvFrame(NetLink* link, uint8_t* out, int outSize, int timeoutMs, bool reuse, const RecvRules& rules) {
    if (!link || !out) return -1;
    const int ready = NextFrame(link, timeoutMs, reuse, rules);
    if (ready <= 0) return ready;
    const uint8_t* area = link->receiveArea.data();
    const int hl = link->headerLength, bl = link->bodyLength;
    // Only the header must fit in full here; the space for the body is passed to the decipher as
    // its limit.
    if (outSize < hl) return -1;
    std::memcpy(out, area, kMessageHeaderSize);
    MessageHeaderToHost(out);
    // A bare header has nothing to decipher and is returned before the cipher is called.
    if (hl + bl == kMessageHeaderSize) return kMessageHeaderSize;
    if (hl > kMessageHeaderSize) std::memcpy(out + kMessageHeaderSize, area + kMessageHeaderSize, static_cast<size_t>(hl - kMessageHeaderSize));
    // Extra header bytes count against the decipher capacity: on the listening side, 4 of them
    // leave 32763 of 32767 bytes for the body.
    int room = std::min(rules.decipherCapacity - (hl - kMessageHeaderSize), outSize - hl);
    if (room < 0) room = 0;
    if (!TeaDecrypt(area + hl, bl, link->sessionKey, out + hl, &room)) {
        LogError("server link: message %d does not decipher", bytes::LoadLe16(out + 4));
        return -1;
    }
    // The output now announces the plain length, so FrameBody and FrameLength are right for the
    // deciphered frame.
    bytes::StoreLe16(out + 2, static_cast<uint16_t>(room));
    return hl + room;
}

// Leaves the body as it arrived, so the buffer must hold the complete frame as announced.
int RecvFramePlain(NetLink* link, uint8_t* out, int outSize, int timeoutMs, bool reuse, const RecvRules& rules) {
    if (!link || !out) return -1;
    const int ready = NextFrame(link, timeoutMs, reuse, rules);
    if (ready <= 0) return ready;
    const int total = link->headerLength + link->bodyLength;
    if (outSize < total) return -1;
    std::memcpy(out, link->receiveArea.data(), static_cast<size_t>(total));
    MessageHeaderToHost(out);
    return total;
}

using DecodeFn = int (*)(int, void*, int, const void*, int, int);

// Receives a frame into the frame area, decodes its body behind a copy of the header in out, and
// then applies what the message means for the link: a new session key or codec version.
int RecvMessage(NetLink* link, uint8_t* out, int outSize, int timeoutMs, bool reuse, const RecvRules& rules, DecodeFn decode, int capacity,
                bool plain) {
    if (!link || !out) return -1;
    uint8_t* frame = link->frameArea.data();
    const int frameSize = static_cast<int>(link->frameArea.size());
    int r = plain ? RecvFramePlain(link, frame, frameSize, timeoutMs, reuse, rules) : RecvFrame(link, frame, frameSize, timeoutMs, reuse, rules);
    if (r < 1) return r;
    const int hl = bytes::LoadLe16(frame);
    if (outSize < hl) return -1;
    std::memcpy(out, frame, static_cast<size_t>(hl));
    // The id is taken as signed: 0xFFFF becomes -1, which the codec lookup rejects, so ids above
    // 32767 count as having no description and give a header without a record.
    const int id = static_cast<int16_t>(bytes::LoadLe16(frame + 4));
    // Set before the decode, so the mark is right even when the record cannot be decoded.
    link->lastMessageSecret = link->role == LinkRole::kClient && id == kSessionKeyMessageId;
    const int room = std::min(capacity, outSize - hl);
    int d = decode(id, out + hl, room, frame + hl, r - hl, link->codecVersion);
    // Tells a message that failed to decode from one that simply has no record; both return just
    // the header length.
    link->lastDecodeFailed = d < 0;
    if (d < 0) {
        // Delivered without a record, never with the area's old bytes.
        LogError("link: message %d does not decode; dropped", id);
        bytes::StoreLe16(out + 2, 0);
        return hl;
    }
    const uint8_t* rec = out + hl;
    // The key material is the 16 bytes at offset 8 of the record, hence the minimum of 24. The
    // frame itself was deciphered under the old key; the new one serves the traffic after it, in
    // both directions.
    if (!plain && id == kSessionKeyMessageId && d >= 24) {
        uint8_t key[16];
        DeriveSessionKey(rec + 8, key);
        std::memcpy(link->sessionKey, key, 16);
    }
    // With 6 and 14 in the two bytes the version becomes 614. It is taken only when the record's
    // first byte is 0, and governs later encodes and decodes on this link.
    if (!plain && id == kZoneLoginMessageId && d >= 4 && rec[0] == 0)
        link->codecVersion = static_cast<int8_t>(rec[2]) * 100 + static_cast<int8_t>(rec[3]);
    // The record's length is the result less the header length. The header's body length still
    // counts the encoded body, so FrameLength does not fit this output.
    return hl + d;
}

}  // namespace

// The name tells whose frames are read: server frames under the client's limits, client frames
// under the listener's.
int RecvServerFrame(NetLink* link, uint8_t* out, int outSize, int timeoutMs, bool reuse) {
    return RecvFrame(link, out, outSize, timeoutMs, reuse, kAsClient);
}
int RecvServerFramePlain(NetLink* link, uint8_t* out, int outSize, int timeoutMs, bool reuse) {
    return RecvFramePlain(link, out, outSize, timeoutMs, reuse, kAsClient);
}
int RecvClientFrame(NetLink* link, uint8_t* out, int outSize, int timeoutMs, bool reuse) {
    return RecvFrame(link, out, outSize, timeoutMs, reuse, kAsListener);
}
int RecvClientFramePlain(NetLink* link, uint8_t* out, int outSize, int timeoutMs, bool reuse) {
    return RecvFramePlain(link, out, outSize, timeoutMs, reuse, kAsListener);
}
int RecvServerMessage(NetLink* link, uint8_t* out, int outSize, int timeoutMs, bool reuse) {
    return RecvMessage(link, out, outSize, timeoutMs, reuse, kAsClient, DecodeServerMessage, kServerMessageCapacity, false);
}
// The plain variants decode the record but do not take a session key or codec version from it.
int RecvServerMessagePlain(NetLink* link, uint8_t* out, int outSize, int timeoutMs, bool reuse) {
    return RecvMessage(link, out, outSize, timeoutMs, reuse, kAsClient, DecodeServerMessage, kServerMessageCapacity, true);
}
int RecvClientMessage(NetLink* link, uint8_t* out, int outSize, int timeoutMs, bool reuse) {
    return RecvMessage(link, out, outSize, timeoutMs, reuse, kAsListener, DecodeClientMessage, kClientMessageCapacity, false);
}
int RecvClientMessagePlain(NetLink* link, uint8_t* out, int outSize, int timeoutMs, bool reuse) {
    return RecvMessage(link, out, outSize, timeoutMs, reuse, kAsListener, DecodeClientMessage, kClientMessageCapacity, true);
}

// ---------------------------------------------------------------------------
// Session key and the log-in messages.

void DeriveSessionKey(const uint8_t d[16], uint8_t key[16]) {
    // All arithmetic wraps at 256: for a byte 30 and a constant byte 107 the first step gives 377,
    // kept as 121, and the second 12947, kept as 147. The input is read again after key has been
    // written, so the two buffers must not overlap.
    const uint8_t* c = kSessionKeyConstant;
    for (int i = 0; i < 16; ++i) {
        uint8_t k = static_cast<uint8_t>(d[i] * 9 + c[i]);
        key[i] = static_cast<uint8_t>(k * c[i]);
    }
    XteaTransform(d, key, c);
    for (int i = 0; i < 16; ++i) key[i] = static_cast<uint8_t>(key[i] * 33 + c[i]);
}

int SetLoginKey(ZoneLoginRecord* record, const uint8_t* key, int length) {
    if (!record || !key || length < 1 || length > 16) return -1;
    // Clearing the field first keeps the end of an earlier, longer key out of the record. The key
    // is sent with the login block, so it must be set before the log-in call.
    std::memset(record->loginBlock + kLoginKeyOffset, 0, 16);
    std::memcpy(record->loginBlock + kLoginKeyOffset, key, static_cast<size_t>(length));
    return 0;
}

namespace {

// Body head of both log-in messages: 6, 14, the ticket length and the ticket.
// Test accounts use the ticket stored in their record.
int LoginBodyHead(const ZoneLoginRecord& rec, const uint8_t* ticket, int ticketLength, uint8_t* body) {
    // For accounts in this range the caller's ticket and length are ignored, and the record's own
    // are checked by the same rules.
    const bool stored = rec.account >= kTestAccountFirst && rec.account <= kTestAccountLast;
    const uint8_t* t = stored ? rec.ticket : ticket;
    const int len = stored ? rec.ticketLength : ticketLength;
    // An empty ticket may be null; a null ticket with a length is refused.
    if (len < 0 || len > kMaxTicketLength || (len > 0 && !t)) return -1;
    body[0] = 6;
    body[1] = 14;
    body[2] = static_cast<uint8_t>(len);
    if (len) std::memcpy(body + 3, t, static_cast<size_t>(len));
    return 3 + len;
}

using BlockEncodeFn = int (*)(void*, int, const void*, int);

// Builds a whole frame on the stack: the ticket goes in readable, the block behind it enciphered
// under the account key. SendClientFrame then adds no further cipher for these ids.
int SendLoginMessage(NetLink* link, ZoneLoginRecord* rec, int id, uint32_t seconds, const uint8_t* block, BlockEncodeFn encode,
                     const uint8_t* ticket, int ticketLength, int timeoutMs) {
    constexpr int kBlockRoom = 256;
    // The last 17 bytes leave room for what enciphering adds to the block.
    uint8_t frame[kMessageHeaderSize + 3 + kMaxTicketLength + kBlockRoom + 17];
    uint8_t* body = frame + kMessageHeaderSize;
    int n = LoginBodyHead(*rec, ticket, ticketLength, body);
    if (n < 0) return -1;
    uint8_t encoded[kBlockRoom];
    // Uses the fixed log-in version and not the link's, because the link takes its version from
    // the reply to the log-in.
    int e = encode(encoded, kBlockRoom, block, kLoginCodecVersion);
    if (e < 0) return e;
    int written = 0;
    TeaEncrypt(encoded, e, rec->accountKey, body + n, &written, link->random);
    MessageHeader h;
    h.bodyLength = static_cast<uint16_t>(n + written);
    h.id = static_cast<uint16_t>(id);
    h.seconds = seconds;
    h.WriteHost(frame);
    return SendClientFrame(link, frame, timeoutMs);
}

}  // namespace

int SendZoneLogin(NetLink* link, ZoneLoginRecord* record, int timeoutMs, uint8_t flag, int32_t value, const uint8_t* ticket, int ticketLength) {
    if (!link || !record) return -1;
    // The account key serves as session key until a session key message replaces it, so this must
    // happen before the reply is read.
    std::memcpy(link->sessionKey, record->accountKey, 16);
    // Flag and value are written into the caller's record and stay there, so a later
    // SendZoneChangeLogin sends them too.
    record->loginBlock[kLoginFlagOffset] = flag;
    bytes::StoreLe32(record->loginBlock + kLoginValueOffset, static_cast<uint32_t>(value));
    // This message carries the account number in the header's seconds field.
    return SendLoginMessage(link, record, kZoneLoginMessageId, static_cast<uint32_t>(record->account), record->loginBlock, EncodeLoginBlock,
                            ticket, ticketLength, timeoutMs);
}

int SendZoneChangeLogin(NetLink* link, ZoneLoginRecord* record, const uint8_t source[64], int timeoutMs, const uint8_t* ticket,
                        int ticketLength) {
    if (!link || !record || !source) return -1;
    std::memcpy(link->sessionKey, record->accountKey, 16);
    // Byte 0 stays zero, the two halves of source take 1 to 32 and 33 to 64, and the login block
    // follows at 65; 65 + 62 gives the block's 127 bytes.
    uint8_t block[kZoneChangeBlockSize] = {};
    std::memcpy(block + 1, source, 32);
    block[32] = 0;  // the name holds at most 31 characters
    std::memcpy(block + 33, source + 32, 32);
    std::memcpy(block + 65, record->loginBlock, kLoginBlockSize);
    return SendLoginMessage(link, record, kZoneChangeLoginMessageId, 0, block, EncodeZoneChangeBlock, ticket, ticketLength, timeoutMs);
}

// The receiving counterpart of SendLoginMessage: splits off the ticket and opens the block with
// the account key. Parts of out may be filled before a later step fails, so it is valid only when
// the result is 0.
int ReadZoneLoginBody(int id, const uint8_t* body, int length, const uint8_t accountKey[16], ZoneLoginBody* out) {
    if (!body || !out || length < 3 || body[0] != 6 || body[1] != 14) return -1;
    const int t = body[2];
    if (3 + t > length) return -1;
    out->ticketLength = t;
    std::memcpy(out->ticket, body + 3, static_cast<size_t>(t));
    uint8_t plain[256 + 17];
    // Holds the buffer size on entry and the plain length afterwards, which the block decoder
    // takes as its input length.
    int room = sizeof plain;
    if (!TeaDecrypt(body + 3 + t, length - 3 - t, accountKey, plain, &room)) return -1;
    // Cleared first, so bytes that the decoder does not write read as zero.
    std::memset(out->block, 0, sizeof out->block);
    int n = id == kZoneLoginMessageId ? DecodeLoginBlock(out->block, kLoginBlockSize, plain, room, kLoginCodecVersion)
                                      : DecodeZoneChangeBlock(out->block, kZoneChangeBlockSize, plain, room, kLoginCodecVersion);
    if (n < 0) return -1;
    out->blockLength = n;
    return 0;
}
