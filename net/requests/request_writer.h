#pragma once
// The one writer every request builder fills its record through: the record
// starts zeroed (BeginRequest), fields go in at their offsets little-endian,
// texts by the three copy rules, and Send hands the record to the send
// routine. A record that carries a password, its digest or a code leaves
// through SendAndWipe: cs.log then shows only its id and sub-command (the U8
// written at 0, where the builder writes one), and the record is wiped after
// sending.
//
// Every write must end inside the record the message tables describe for the
// id (the whole buffer while no tables are loaded): a write past it is
// refused and logged, and the record is then never sent, since the codec
// would not carry the bytes and the server would act on a cut request.
#include <cstdint>
#include <functional>

class RequestWriter {
public:
    // Starts the record of message id (zeroed by the send buffer's owner).
    explicit RequestWriter(int id);

    uint8_t* data() { return rec_; }
    int id() const { return id_; }
    // The described record's size, and whether a write was refused.
    int limit() const { return limit_; }
    bool refused() const { return refused_; }
    // The n bytes at at for a field filled in place; null (and the record
    // refused) when they do not lie inside the record.
    uint8_t* Span(int at, int n);
    // A byte at 0 is the request's sub-command.
    RequestWriter& U8(int at, int32_t v);
    RequestWriter& U16(int at, int32_t v);
    RequestWriter& I32(int at, int32_t v);
    RequestWriter& Bytes(int at, const void* src, int n);
    // Bounded, terminated copy into a len-byte field; one trailing newline dropped.
    RequestWriter& Line(int at, int len, const char* text);
    // At most n bytes of the text, no terminator added; endAt >= 0 stores 0 there.
    RequestWriter& Raw(int at, int n, const char* text, int endAt = -1);
    // The MD5 of the first 16 characters of a password.
    RequestWriter& Digest(int at, const char* password);
    // Zeroes [from, to] inclusive.
    RequestWriter& Clear(int from, int to);
    // Sends with the usual 500 ms time-out, enciphered.
    void Send();
    // Sends a record that holds a secret (cs.log withholds its fields),
    // then overwrites the first wipeBytes of it (the whole described record
    // without an argument) so the secret does not stay in the buffer.
    void SendAndWipe(int wipeBytes);
    void SendAndWipe() { SendAndWipe(limit_); }

private:
    bool Fits(int at, int n);
    void Send(bool secret);

    int id_;
    uint8_t* rec_;
    int limit_;
    bool refused_ = false;
    int sub_ = -1;
};

// The many requests that are only a sub-code, or a sub-code and a name.
void SendSub(int id, int sub);
void SendSubName(int id, int sub, const char* name, int nameLen);

// Tests see every record as it leaves (id, record bytes); null removes.
using RequestObserver = std::function<void(int id, const uint8_t* record)>;
void SetRequestObserver(RequestObserver observer);

// Zeroes n bytes through volatile stores, so the compiler cannot drop them.
void WipeBytes(void* p, int n);
// The record sizes of the requests whose tail is a fixed capacity.
inline constexpr int kRecordSize23 = 226;
inline constexpr int kRecordSize35 = 3916;
inline constexpr int kChatLinkBlockAt = 4132;
inline constexpr int kChatLinkBlockMax = 1024;
