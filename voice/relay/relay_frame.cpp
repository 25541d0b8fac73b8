/*
 * Builds and parses the relay's frames and cuts a received byte stream back into them. The
 * encoders write their fields in the order in which the matching parsers read them through Cursor,
 * so both sides must change together. FrameReader checks only the length and the type; what a body
 * holds is judged later by the Parse function for its type.
 */
#include "voice/relay/relay_frame.h"

#include <cstdio>

#include "core/byte_reader.h"

namespace relay {

// The table is indexed by the FrameType value, so its order must follow the enum.
const char* FrameTypeName(uint8_t type) {
    static constexpr const char* kNames[] = {"?",         "HELLO",   "INIT_OK", "INIT_FAIL", "OPEN", "CREATEOK",
                                             "CREATEFAIL", "CONNECT", "DATA",    "MEDIA",     "CLOSE"};
    return type < sizeof kNames / sizeof kNames[0] ? kNames[type] : "?";
}

bool IsKnownFrameType(uint8_t type) { return type >= kHello && type <= kClose; }

// A body of 3 bytes gives 8 bytes in all, with 4 in the length field. FrameReader refuses a body
// over 4095 bytes, so callers must stay within that.
std::vector<uint8_t> EncodeFrame(uint8_t type, const uint8_t* body, size_t length) {
    std::vector<uint8_t> out(kRelayHeaderSize + 1 + length);
    bytes::StoreLe32(out.data(), static_cast<uint32_t>(1 + length));
    out[4] = type;
    if (length) std::copy(body, body + length, out.begin() + 5);
    return out;
}

namespace {

void Put32(std::vector<uint8_t>& b, uint32_t v) {
    uint8_t raw[4];
    bytes::StoreLe32(raw, v);
    b.insert(b.end(), raw, raw + 4);
}

// The length goes out as one byte. A longer blob is cut to kRelayBlobMax without notice: 200 bytes
// become 128.
void PutBlob(std::vector<uint8_t>& b, const std::vector<uint8_t>& blob) {
    const size_t n = blob.size() < kRelayBlobMax ? blob.size() : kRelayBlobMax;
    b.push_back(static_cast<uint8_t>(n));
    b.insert(b.end(), blob.begin(), blob.begin() + static_cast<ptrdiff_t>(n));
}

// A reader over a body that fails, rather than reads past it.
struct Cursor {
    const std::vector<uint8_t>& b;
    size_t at = 0;
    bool ok = true;
    // After one failed read each later one gives 0 and moves nothing, so a parser can read all its
    // fields and ask End() once. at never passes b.size(), which keeps the subtraction from
    // wrapping.
    uint32_t U32() {
        if (!ok || b.size() - at < 4) return ok = false, 0;
        const uint32_t v = bytes::LoadLe32(b.data() + at);
        at += 4;
        return v;
    }
    uint8_t U8() {
        if (!ok || at >= b.size()) return ok = false, 0;
        return b[at++];
    }
    std::vector<uint8_t> Blob() {
        const size_t n = U8();
        // ok is tested again because a failed U8 also returns 0, which would pass for an empty
        // blob.
        if (!ok || n > kRelayBlobMax || b.size() - at < n) return ok = false, std::vector<uint8_t>{};
        std::vector<uint8_t> v(b.begin() + static_cast<ptrdiff_t>(at), b.begin() + static_cast<ptrdiff_t>(at + n));
        at += n;
        return v;
    }
    // Bytes left over count as failure too, not just missing ones.
    bool End() const { return ok && at == b.size(); }
};

}  // namespace

std::vector<uint8_t> EncodeHello(const Hello& h) {
    std::vector<uint8_t> b;
    Put32(b, h.uin);
    PutBlob(b, h.key);
    PutBlob(b, h.sig);
    b.push_back(h.service);
    return EncodeFrame(kHello, b.data(), b.size());
}

std::vector<uint8_t> EncodeOpen(const Open& o) {
    std::vector<uint8_t> b;
    Put32(b, o.id);
    Put32(b, o.peer);
    b.push_back(o.kind);
    b.push_back(o.service);
    return EncodeFrame(kOpen, b.data(), b.size());
}

std::vector<uint8_t> EncodeConnect(const Connect& c) {
    std::vector<uint8_t> b;
    Put32(b, c.id);
    Put32(b, c.from);
    b.push_back(c.kind);
    return EncodeFrame(kConnect, b.data(), b.size());
}

std::vector<uint8_t> EncodeIdReason(uint8_t type, const IdReason& r) {
    std::vector<uint8_t> b;
    Put32(b, r.id);
    Put32(b, r.reason);
    return EncodeFrame(type, b.data(), b.size());
}

// Written straight into one buffer, without a separate body: length at 0, type at 4, channel at 5,
// data from 9.
std::vector<uint8_t> EncodePayload(uint8_t type, uint32_t channel, const uint8_t* data, size_t length) {
    std::vector<uint8_t> out(kRelayHeaderSize + 1 + 4 + length);
    bytes::StoreLe32(out.data(), static_cast<uint32_t>(1 + 4 + length));
    out[4] = type;
    bytes::StoreLe32(out.data() + 5, channel);
    if (length) std::copy(data, data + length, out.begin() + 9);
    return out;
}

// Fills a local first, so *out stays as it was when the body is bad.
bool ParseHello(const Frame& f, Hello* out) {
    if (f.type != kHello) return false;
    Cursor c{f.body};
    Hello h;
    h.uin = c.U32();
    h.key = c.Blob();
    h.sig = c.Blob();
    h.service = c.U8();
    if (!c.End()) return false;
    *out = std::move(h);
    return true;
}

bool ParseOpen(const Frame& f, Open* out) {
    if (f.type != kOpen) return false;
    Cursor c{f.body};
    Open o;
    o.id = c.U32();
    o.peer = c.U32();
    o.kind = c.U8();
    o.service = c.U8();
    if (!c.End()) return false;
    *out = o;
    return true;
}

bool ParseConnect(const Frame& f, Connect* out) {
    if (f.type != kConnect) return false;
    Cursor c{f.body};
    Connect v;
    v.id = c.U32();
    v.from = c.U32();
    v.kind = c.U8();
    if (!c.End()) return false;
    *out = v;
    return true;
}

bool ParseIdReason(const Frame& f, IdReason* out) {
    if (f.type != kCreateOk && f.type != kCreateFail && f.type != kClose && f.type != kInitFail) return false;
    Cursor c{f.body};
    IdReason r;
    r.id = c.U32();
    r.reason = c.U32();
    if (!c.End()) return false;
    *out = r;
    return true;
}

// out->data points into f.body, so the payload is valid only while the frame lives unchanged. A
// body of exactly 4 bytes is an empty payload.
bool ParsePayload(const Frame& f, Payload* out) {
    if ((f.type != kData && f.type != kMedia) || f.body.size() < 4) return false;
    out->channel = bytes::LoadLe32(f.body.data());
    out->data = f.body.data() + 4;
    out->length = f.body.size() - 4;
    return true;
}

void FrameReader::Feed(const uint8_t* data, size_t length) {
    // Taken frames stay at the front until everything is used or they pass 64 KiB, which avoids
    // shifting the buffer for each frame.
    if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    } else if (start_ > 64 * 1024) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(start_));
        start_ = 0;
    }
    buffer_.insert(buffer_.end(), data, data + length);
}

FrameReader::Result FrameReader::Next(Frame* out) {
    // An error is final: once the framing is lost, there is no telling where the next frame
    // starts.
    if (!error_.empty()) return kBad;
    const size_t have = buffer_.size() - start_;
    if (have < kRelayHeaderSize) return kNeedMore;
    const uint32_t length = bytes::LoadLe32(buffer_.data() + start_);
    char why[96];
    // Checked before the rest has arrived, so a bad length fails at once instead of waiting for
    // bytes that may never come.
    if (length == 0 || length > kRelayFrameMax) {
        std::snprintf(why, sizeof why, "frame length %u outside 1..%u", length, kRelayFrameMax);
        error_ = why;
        return kBad;
    }
    if (have < kRelayHeaderSize + length) return kNeedMore;
    const uint8_t* at = buffer_.data() + start_ + kRelayHeaderSize;
    if (!IsKnownFrameType(at[0])) {
        std::snprintf(why, sizeof why, "unknown frame type %u", at[0]);
        error_ = why;
        return kBad;
    }
    out->type = at[0];
    // length includes the type byte: for length 5 the body is 4 bytes and start_ moves on by 9.
    out->body.assign(at + 1, at + length);
    start_ += kRelayHeaderSize + length;
    return kFrame;
}

}  // namespace relay
