/*
 * Builds the packets that prove knowledge of a password, opens the reply to them and fetches two
 * data blocks from a list server. The builders lay out their fields themselves or through
 * FixedPacket and take the enciphered proof from Proof. ParseLoginReply yields a server list in
 * the layout that FetchFromServerList reads, which tries the entries in random order through
 * FetchFromServer. Integers on the wire are big-endian.
 */
#include "net/proto/login_packets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "core/cipher.h"
#include "core/md5.h"
#include "core/item_id_ranges.h"
#include "core/random.h"
#include "net/proto/proxy.h"
#include "net/proto/socket_url.h"
#include "platform/clock.h"

namespace {

// E2 of the password proof: D = MD5(digest), E1 = TEA of nothing under D,
// E2 = TEA of {18, E1} under the packet key. Returns E2's length (32).
int Proof(const uint8_t digest[16], const uint8_t key[16], uint8_t e2[32], uint8_t* keysOut) {
    uint8_t d[16];
    // The digest is hashed once more, so the key D that keysOut reports differs from the digest
    // the caller passed.
    Md5Buffer(d, digest, 16);
    RandomGenerator rng(platform::NowMs());
    uint8_t e1[32];
    int n1 = 0;
    TeaEncrypt(nullptr, 0, d, e1, &n1, rng);
    // The marker byte and the 16 bytes of E1 make 17 bytes, which encipher to the 32 bytes copied
    // out below.
    uint8_t plain[17];
    plain[0] = 18;
    std::memcpy(plain + 1, e1, 16);
    int n2 = 0;
    uint8_t out[48];
    TeaEncrypt(plain, sizeof plain, key, out, &n2, rng);
    std::memcpy(e2, out, 32);
    // keysOut may be null; otherwise it needs room for 32 bytes.
    if (keysOut) {
        std::memcpy(keysOut, d, 16);
        std::memcpy(keysOut + 16, key, 16);
    }
    return n2;
}

// Writes all 64 bytes, so nothing from the caller's buffer remains: the packet key fills 15 to 30,
// the proof 31 to 62 and the end byte sits at 63. The length comes before the start byte here,
// unlike in the list-server frames.
void FixedPacket(uint8_t* p, uint8_t kind, uint16_t command, uint32_t account, const uint8_t key[16], const uint8_t digest[16],
                 uint8_t* keysOut) {
    bytes::StoreBe16(p, kLoginPacketSize);
    p[2] = 2;
    p[3] = kind;
    p[4] = 0;
    bytes::StoreBe16(p + 5, command);
    bytes::StoreBe16(p + 7, 1);
    bytes::StoreBe32(p + 9, account);
    bytes::StoreBe16(p + 13, 1);
    std::memcpy(p + 15, key, 16);
    Proof(digest, key, p + 31, keysOut);
    p[63] = 3;
}

// Whole frame of a list-server reply: its head, then the rest up to the
// announced length, all within the one time-out.
int ReceiveReply(platform::SocketHandle s, std::vector<uint8_t>& buf, int timeoutMs, const std::stop_token& stop) {
    constexpr size_t kHead = 3;  // start byte and the length
    buf.assign(kListReplyLimit, 0);
    const uint32_t start = platform::NowMs();
    if (!RecvExact(s, buf.data(), kHead, timeoutMs, stop)) return -1;
    const int total = bytes::LoadBe16(buf.data() + 1);
    // The announced length counts the whole frame, head included. At least 16 bytes are needed so
    // that the fixed fields and the first block's length at offset 14 are present.
    if (total > kListReplyLimit || total < 16) return -1;
    // The body gets what the head left of the time: of 5000 ms with 1200 used, 3800 remain. The
    // unsigned difference stays right when the millisecond counter wraps.
    const int left = timeoutMs - static_cast<int>(platform::NowMs() - start);
    if (left < 0 || !RecvExact(s, buf.data() + kHead, static_cast<size_t>(total) - kHead, left, stop)) return -1;
    return total;
}

}  // namespace

const uint8_t* DefaultLoginKey() {
    // Composed at run time rather than kept as one literal.
    static uint8_t key[16];
    // Each row has a fifth byte for its terminator; the copy takes four, so the 16-byte key has
    // none and must not be handled as a string.
    static const char parts[4][5] = {"YxSt", "arWi", "ckLo", "g1nK"};
    for (int i = 0; i < 4; ++i) std::memcpy(key + 4 * i, parts[i], 4);
    return key;
}

int BuildLoginPacket(uint8_t* packet, uint32_t account, const uint8_t digest[16], uint8_t* keysOut) {
    FixedPacket(packet, 11, 130, account, DefaultLoginKey(), digest, keysOut);
    return 0;
}

int BuildLoginPacketCopy(uint8_t* packet, uint32_t account, const uint8_t digest[16], uint8_t* keysOut) {
    return BuildLoginPacket(packet, account, digest, keysOut);
}

// The generated key goes into the packet at offset 15, and keysOut also hands it to the caller,
// after D.
int BuildLoginPacketRandomKey(uint8_t* packet, uint32_t account, const uint8_t digest[16], uint8_t* keysOut) {
    std::memset(packet, 0, kLoginPacketSize);
    char key[17];  // the code and its terminator
    MakeRandomCode(key, 16);
    FixedPacket(packet, 9, 55, account, reinterpret_cast<const uint8_t*>(key), digest, keysOut);
    return 0;
}

// With a name of 5 bytes and data of 10 the total is 86: the data length sits at 24, the data at
// 26, the key at 36, the proof at 52, the zero byte at 84 and the end byte at 85.
int BuildLoginPacketWithName(uint8_t* packet, int* length, const char* name, const uint8_t* data, int dataLength,
                             uint32_t account, const uint8_t digest[16], uint8_t* keysOut) {
    const int l1 = name ? static_cast<int>(std::min<size_t>(std::strlen(name), 65535)) : 0;
    // Null data counts as empty whatever dataLength says, and a negative length becomes 0.
    const int l2 = data ? std::clamp(dataLength, 0, 65535) : 0;
    const int total = kLoginPacketNameBase + l1 + l2;
    uint8_t* p = packet;
    bytes::StoreBe16(p, static_cast<uint16_t>(total));
    p[2] = 2;
    p[3] = 11;
    p[4] = 0;
    bytes::StoreBe16(p + 5, 130);
    bytes::StoreBe16(p + 7, 1);
    bytes::StoreBe32(p + 9, account);
    bytes::StoreBe16(p + 13, 2);
    bytes::StoreBe16(p + 15, 1);
    bytes::StoreBe16(p + 17, static_cast<uint16_t>(l1));
    if (l1) std::memcpy(p + 19, name, l1);
    uint8_t* q = p + 19 + l1;
    bytes::StoreBe16(q, static_cast<uint16_t>(l2));
    if (l2) std::memcpy(q + 2, data, l2);
    q += 2 + l2;
    std::memcpy(q, DefaultLoginKey(), 16);
    Proof(digest, DefaultLoginKey(), q + 16, keysOut);
    // The announced total is one byte longer than the fields: a zero byte
    // before the end byte keeps the frame as long as it says.
    q[48] = 0;
    q[49] = 3;
    if (length) *length = total;
    return 0;
}

// The reply is two enciphered blocks, each behind a 16-bit length. The first only has to decipher
// under the key; its plain text is then overwritten by the second, which holds the list.
int ParseLoginReply(const uint8_t* reply, int replyLength, const uint8_t key[16], uint8_t* list, int listCapacity, int* status) {
    if (!reply || replyLength < 2) return -3;
    const int l1 = bytes::LoadBe16(reply);
    // Makes sure that the second length field lies inside the reply before it is read: a first
    // block of 32 bytes needs at least 36.
    if (2 + l1 + 2 > replyLength) return -3;
    std::vector<uint8_t> plain(kLoginReplyPlainLimit);
    int room = kLoginReplyPlainLimit;
    if (!TeaDecrypt(reply + 2, l1, key, plain.data(), &room)) return -3;
    const uint8_t* b2 = reply + 2 + l1;
    const int l2 = bytes::LoadBe16(b2);
    if (2 + l1 + 2 + l2 > replyLength) return -3;
    // room is both input and output and now holds the first block's length, so it must be reset
    // before the second decipher.
    room = kLoginReplyPlainLimit;
    if (!TeaDecrypt(b2 + 2, l2, key, plain.data(), &room)) return -3;
    if (room < 2 || room > listCapacity) return -3;
    const int n = bytes::LoadBe16(plain.data());
    // The count must be covered by the deciphered bytes: three entries need 20.
    if (room < 6 * n + 2) return -3;
    std::memcpy(list, plain.data(), room);
    if (status) *status = 0;
    return -5;
}

// Tries each server at most once and moves on only when no connection was made. Once a server has
// answered the connection, its result is final, even if the exchange then fails. An empty list
// gives -1.
int FetchFromServerList(const uint8_t* list, int listLength, uint32_t account, uint8_t* blockA, int* capacityA, uint8_t* blockB,
                        int* capacityB, int timeoutMs, std::stop_token stop) {
    if (!list || listLength < 2) return -1;
    const int n = bytes::LoadBe16(list);
    if (n > kServerListMax || 2 + 6 * n > listLength) return -1;
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) order[i] = i;
    // Its own generator: the walk order is nobody else's business.
    RandomGenerator rng(platform::NowMs());
    // Shuffles from the end downwards, swapping each place with one at or below it.
    for (int i = n - 1; i > 0; --i) std::swap(order[i], order[rng.Next() % (i + 1)]);
    for (int i : order) {
        if (stop.stop_requested()) return -1;
        const uint8_t* e = list + 2 + 6 * i;
        char url[64];
        std::snprintf(url, sizeof url, "tcp://%u.%u.%u.%u:%d", e[0], e[1], e[2], e[3], bytes::LoadBe16(e + 4));
        // Each try works on copies, so the caller's capacities change only on success and a failed
        // try does not shrink the room of the next.
        int a = capacityA ? *capacityA : 0, b = capacityB ? *capacityB : 0;
        const int rc = FetchFromServer(url, account, blockA, &a, blockB, &b, timeoutMs, stop);
        if (rc != -2) {
            if (rc == 0) {
                if (capacityA) *capacityA = a;
                if (capacityB) *capacityB = b;
            }
            return rc;
        }
    }
    return -1;
}

int FetchFromServer(const char* url, uint32_t account, uint8_t* blockA, int* capacityA, uint8_t* blockB, int* capacityB,
                    int timeoutMs, std::stop_token stop) {
    platform::SocketHandle s = ConnectUrl(url, timeoutMs, stop);
    // A stop during the connect is reported as -1, not -2, so the list walk ends instead of trying
    // the next server.
    if (s < 0) return stop.stop_requested() ? -1 : -2;
    int rc = -1;
    // The loop runs once; break is the common way out, so the socket is closed on every path after
    // the connect.
    do {
        uint8_t req[kListRequestSize];
        req[0] = 2;
        bytes::StoreBe16(req + 1, kListRequestSize);
        req[3] = 1;
        req[4] = 1;
        bytes::StoreBe16(req + 5, 1);
        bytes::StoreBe16(req + 7, 1);
        bytes::StoreBe32(req + 9, account);
        req[13] = 3;
        if (!SendExact(s, req, sizeof req, timeoutMs, stop)) break;
        std::vector<uint8_t> buf;
        const int total = ReceiveReply(s, buf, timeoutMs, stop);
        if (total < 0) break;
        if (bytes::LoadBe16(buf.data() + 5) != 1 || buf[13] != 0) break;
        const int n = bytes::LoadBe16(buf.data() + 14);
        // Each length is checked against the frame before it is used. With blocks of 100 and 40
        // bytes, the second length sits at 116, its data at 118, and the frame needs at least 158
        // bytes.
        if (16 + n + 2 > total) break;
        const int m = bytes::LoadBe16(buf.data() + 16 + n);
        if (16 + n + 2 + m > total) break;
        // Room for both blocks is checked before either is copied, so a failure leaves both
        // buffers as they were.
        if (!capacityA || !capacityB || n > *capacityA || m > *capacityB) break;
        std::memcpy(blockA, buf.data() + 16, n);
        std::memcpy(blockB, buf.data() + 18 + n, m);
        *capacityA = n;
        *capacityB = m;
        rc = 0;
    } while (false);
    ::OsCloseSocket(s);
    return rc;
}
