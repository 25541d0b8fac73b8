/*
 * Fills one request record in place and hands it to the send routine. Writes pass through Fits,
 * which turns a field beyond the record's limit into a lasting refusal, so builders can chain
 * calls without checking them and Send drops the whole request. An observer, when set, sees the
 * record just before it is sent.
 */
#include "net/requests/request_writer.h"

#include <algorithm>
#include <cstring>

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/md5.h"
#include "net/net_client.h"
#include "net/proto/codec.h"

namespace {
RequestObserver& Observer() {
    static RequestObserver observer;
    return observer;
}
}  // namespace

void SetRequestObserver(RequestObserver observer) { Observer() = std::move(observer); }

void WipeBytes(void* p, int n) {
    volatile uint8_t* v = static_cast<volatile uint8_t*>(p);
    for (int i = 0; i < n; ++i) v[i] = 0;
}

namespace {
// With tables loaded, an id they do not describe gets size 0, so its first field is refused.
int DescribedRecordSize(int id) {
    if (!CodecLoaded()) return kRequestBufferSize;
    const TypeMeta meta = ClientMessageMeta(id);
    return meta ? std::min(meta.RecordSize(), kRequestBufferSize) : 0;
}
}  // namespace

RequestWriter::RequestWriter(int id) : id_(id), rec_(BeginRequest(id)), limit_(DescribedRecordSize(id)) {}

bool RequestWriter::Fits(int at, int n) {
    // Comparing with limit_ - at avoids the overflow that at + n could cause. With a limit of 10,
    // two bytes at 8 fit and three do not.
    if (at >= 0 && n >= 0 && n <= limit_ - at) return true;
    if (!refused_)
        LogError("request %d: a write of %d bytes at %d ends past its %d-byte record; the request is not sent", id_, n, at,
                 limit_);
    refused_ = true;
    return false;
}

uint8_t* RequestWriter::Span(int at, int n) { return Fits(at, n) ? rec_ + at : nullptr; }

RequestWriter& RequestWriter::U8(int at, int32_t v) {
    if (!Fits(at, 1)) return *this;
    rec_[at] = static_cast<uint8_t>(v);
    // Just U8 sets this; a record that begins with a U16 or I32 keeps sub_ at -1.
    if (at == 0) sub_ = rec_[0];
    return *this;
}

RequestWriter& RequestWriter::U16(int at, int32_t v) {
    if (Fits(at, 2)) bytes::StoreLe16(rec_ + at, static_cast<uint16_t>(v));
    return *this;
}

RequestWriter& RequestWriter::I32(int at, int32_t v) {
    if (Fits(at, 4)) bytes::StoreLe32(rec_ + at, static_cast<uint32_t>(v));
    return *this;
}

RequestWriter& RequestWriter::Bytes(int at, const void* src, int n) {
    if (src && n > 0 && Fits(at, n)) std::memcpy(rec_ + at, src, static_cast<size_t>(n));
    return *this;
}

RequestWriter& RequestWriter::Line(int at, int len, const char* text) {
    if (Fits(at, len)) SafeCopyLine(reinterpret_cast<char*>(rec_ + at), len, text);
    return *this;
}

// Both ranges are checked before anything is stored. A text shorter than n gets a 0 after it, one
// that fills the field gets none, and endAt may lie on the field's last byte to cut it there.
RequestWriter& RequestWriter::Raw(int at, int n, const char* text, int endAt) {
    if (!Fits(at, n) || (endAt >= 0 && !Fits(endAt, 1))) return *this;
    if (text) {
        const size_t len = strnlen(text, static_cast<size_t>(n));
        std::memcpy(rec_ + at, text, len);
        if (len < static_cast<size_t>(n)) rec_[at + static_cast<int>(len)] = 0;
    }
    if (endAt >= 0) rec_[endAt] = 0;
    return *this;
}

RequestWriter& RequestWriter::Digest(int at, const char* password) {
    if (!Fits(at, 16)) return *this;
    const char* p = password ? password : "";
    const size_t len = strnlen(p, 16);
    Md5Context ctx;
    Md5Init(&ctx);
    Md5Update(&ctx, p, len);
    Md5Final(rec_ + at, &ctx);
    // The hash context has taken in password bytes, so it must not stay on the stack.
    WipeBytes(&ctx, sizeof ctx);
    return *this;
}

// Since to is included, Clear(4, 7) zeroes four bytes; a reversed range does nothing and is no
// refusal.
RequestWriter& RequestWriter::Clear(int from, int to) {
    if (to >= from && Fits(from, to - from + 1)) std::memset(rec_ + from, 0, static_cast<size_t>(to - from + 1));
    return *this;
}

void RequestWriter::Send() { Send(false); }

void RequestWriter::Send(bool secret) {
    if (refused_) {
        LogMessage("request %d not sent: a field lay past its record", id_);
        return;
    }
    if (Observer()) Observer()(id_, rec_);
    SendRequest(SendRequestArgs{id_, 500, false, secret, sub_});
}

void RequestWriter::SendAndWipe(int wipeBytes) {
    Send(true);
    // Runs after a refused send too, so the secret is erased either way; the clamp keeps the wipe
    // inside the buffer.
    WipeBytes(rec_, std::clamp(wipeBytes, 0, kRequestBufferSize));
}

void SendSub(int id, int sub) {
    RequestWriter w(id);
    w.U8(0, sub);
    w.Send();
}

void SendSubName(int id, int sub, const char* name, int nameLen) {
    RequestWriter w(id);
    w.U8(0, sub).Line(1, nameLen, name);
    w.Send();
}
