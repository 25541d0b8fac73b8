#include "net/requests/request_writer.h"

#include <algorithm>
#include <cstring>

#include "core/byte_reader.h"
#include "core/md5.h"
#include "net/net_client.h"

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

RequestWriter::RequestWriter(int id) : id_(id), rec_(BeginRequest(id)) {}

RequestWriter& RequestWriter::U8(int at, int32_t v) {
    rec_[at] = static_cast<uint8_t>(v);
    return *this;
}

RequestWriter& RequestWriter::U16(int at, int32_t v) {
    bytes::StoreLe16(rec_ + at, static_cast<uint16_t>(v));
    return *this;
}

RequestWriter& RequestWriter::I32(int at, int32_t v) {
    bytes::StoreLe32(rec_ + at, static_cast<uint32_t>(v));
    return *this;
}

RequestWriter& RequestWriter::Bytes(int at, const void* src, int n) {
    if (src && n > 0) std::memcpy(rec_ + at, src, static_cast<size_t>(n));
    return *this;
}

RequestWriter& RequestWriter::Line(int at, int len, const char* text) {
    SafeCopyLine(reinterpret_cast<char*>(rec_ + at), len, text);
    return *this;
}

RequestWriter& RequestWriter::Raw(int at, int n, const char* text, int endAt) {
    if (text) {
        const size_t len = strnlen(text, static_cast<size_t>(n));
        std::memcpy(rec_ + at, text, len);
        if (len < static_cast<size_t>(n)) rec_[at + static_cast<int>(len)] = 0;
    }
    if (endAt >= 0) rec_[endAt] = 0;
    return *this;
}

RequestWriter& RequestWriter::Digest(int at, const char* password) {
    const char* p = password ? password : "";
    const size_t len = strnlen(p, 16);
    Md5Context ctx;
    Md5Init(&ctx);
    Md5Update(&ctx, p, len);
    Md5Final(rec_ + at, &ctx);
    WipeBytes(&ctx, sizeof ctx);
    return *this;
}

RequestWriter& RequestWriter::Clear(int from, int to) {
    if (to >= from) std::memset(rec_ + from, 0, static_cast<size_t>(to - from + 1));
    return *this;
}

void RequestWriter::Send() {
    if (Observer()) Observer()(id_, rec_);
    SendRequest(SendRequestArgs{id_, 500, false});
}

void RequestWriter::SendAndWipe(int wipeBytes) {
    Send();
    WipeBytes(rec_, wipeBytes);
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
