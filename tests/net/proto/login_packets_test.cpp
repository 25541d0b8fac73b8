/*
 * Builds login packets and checks them at fixed byte offsets, parses enciphered replies, and
 * fetches two blocks from list servers on loopback. CheckProof plays the server's part for the
 * packet tests: it deciphers what the builder enciphered, so both sides must use the same kDigest.
 * Reply makes input for the parser, while ListReply and ServerList make what the fetch tests serve
 * and walk. ListServer answers one connection on its own thread and is joined when the test ends.
 * Sizes such as room and ca go in as a buffer's capacity and come back as the length written.
 */
#include "net/proto/login_packets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <cstring>
#include <string>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/cipher.h"
#include "core/md5.h"
#include "net/proto/socket_url.h"
#include "platform/clock.h"
#include "platform/net_socket.h"
#include "tests/net/proto/loopback_servers.h"
#include "tests/support/test_support.h"

namespace {

const uint8_t kDigest[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

int BE16(const uint8_t* p) { return p[0] << 8 | p[1]; }

// The server's side of the proof: E2 deciphers under the packet key into
// {18, E1}, and E1 into nothing under D.
void CheckProof(const uint8_t* key, const uint8_t* e2) {
    uint8_t plain[64];
    // room goes in as the 64 bytes available and comes back as the plain length: 32 cipher bytes
    // give 17, the marker and the 16 bytes of E1. A failed ASSERT returns from this helper only;
    // the calling test runs on, already marked as failed.
    int room = sizeof plain;
    ASSERT_EQ(TeaDecrypt(e2, 32, key, plain, &room), 1);
    ASSERT_EQ(room, 17);
    EXPECT_EQ(plain[0], 18);
    uint8_t d[16];
    // D is the MD5 of the digest's 16 bytes, not the digest itself, so a builder that used kDigest
    // directly as the key would fail the decryption below.
    Md5Buffer(d, kDigest, 16);
    uint8_t none[16];
    int n = sizeof none;
    ASSERT_EQ(TeaDecrypt(plain + 1, 16, d, none, &n), 1);
    // E1 holds no text: that its 16 bytes decipher under D to a length of 0 is itself the proof.
    EXPECT_EQ(n, 0);
}

TEST(LoginPackets, FixedPacketIsSixtyFourFramedBytes) {
    uint8_t p[64], keys[32];
    ASSERT_EQ(BuildLoginPacket(p, 123456, kDigest, keys), 0);
    // The length in bytes 0 and 1 counts the whole packet, itself and the closing 3 included.
    EXPECT_EQ(BE16(p), 64);
    EXPECT_EQ(p[2], 2);
    EXPECT_EQ(p[3], 11);
    EXPECT_EQ(BE16(p + 5), 130);
    // The number goes high byte first: 123456 is 0x0001E240, so bytes 9 to 12 hold 0, 1, 0xE2 and
    // 0x40.
    EXPECT_EQ(p[9] << 24 | p[10] << 16 | p[11] << 8 | p[12], 123456);
    EXPECT_EQ(p[63], 3);
    // The packet key travels in the packet: 16 bytes from 15, then the 32 bytes of E2 from 31,
    // which leaves byte 63 for the closing 3. The second half of keys must hand the same key back
    // to the caller.
    EXPECT_EQ(std::memcmp(p + 15, DefaultLoginKey(), 16), 0);
    EXPECT_EQ(std::memcmp(keys + 16, DefaultLoginKey(), 16), 0);
    CheckProof(p + 15, p + 31);
}

TEST(LoginPackets, RandomKeyPacketLeavesNoCallerBytes) {
    uint8_t p[64];
    std::memset(p, 0xAB, sizeof p);
    // The keys buffer may be null; the key can still be read from the packet at 15.
    ASSERT_EQ(BuildLoginPacketRandomKey(p, 7, kDigest, nullptr), 0);
    EXPECT_EQ(p[3], 9);
    EXPECT_EQ(BE16(p + 5), 55);
    // Bytes the packet does not write are zero, not the buffer's old ones.
    EXPECT_EQ(p[4], 0);
    EXPECT_EQ(p[7], 0);
    EXPECT_EQ(p[13], 0);
    for (int i = 15; i < 31; ++i) EXPECT_TRUE(std::isalnum(p[i])) << i;
    CheckProof(p + 15, p + 31);
    // The key is a random code: letters and digits a person cannot misread
    // (no L, O, l, o, 0 or 1 in any of 20 keys).
    std::string keys;
    // A single key could lack the banned characters by luck, so 20 keys of 16 are gathered and the
    // 320 characters are searched together.
    for (int k = 0; k < 20; ++k) {
        ASSERT_EQ(BuildLoginPacketRandomKey(p, 7, kDigest, nullptr), 0);
        keys.append(reinterpret_cast<const char*>(p + 15), 16);
    }
    EXPECT_EQ(keys.find_first_of("LOlo01"), std::string::npos) << keys;
    EXPECT_EQ(std::count_if(keys.begin(), keys.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }), 320);
}

TEST(LoginPackets, NamePacketLengths) {
    std::vector<uint8_t> p(200);
    int length = 0;
    // Null data goes with length 0. With neither name nor data the packet has 71 bytes, which puts
    // the closing 3 at 70.
    ASSERT_EQ(BuildLoginPacketWithName(p.data(), &length, "", nullptr, 0, 1, kDigest, nullptr), 0);
    EXPECT_EQ(length, 71);
    EXPECT_EQ(BE16(p.data()), 71);
    EXPECT_EQ(p[70], 3);
    const uint8_t data[3] = {9, 8, 7};
    ASSERT_EQ(BuildLoginPacketWithName(p.data(), &length, "abcd", data, 3, 1, kDigest, nullptr), 0);
    // The 71 bytes grow by 4 of name and 3 of data to 78, and the later offsets move with them:
    // the name's length is at 17, the data's at 17 + 2 + 4 = 23, the key at 23 + 2 + 3 = 28 and E2
    // 16 bytes on, at 44.
    EXPECT_EQ(length, 78);
    EXPECT_EQ(BE16(p.data() + 17), 4);
    EXPECT_EQ(BE16(p.data() + 23), 3);
    EXPECT_EQ(p[77], 3);
    CheckProof(p.data() + 28, p.data() + 44);
}

// A verification reply: block 1 and block 2 enciphered under key.
std::vector<uint8_t> Reply(const uint8_t key[16], const std::vector<uint8_t>& plain2) {
    // Each block goes out as a two-byte big-endian length of its enciphered bytes, then the bytes.
    // buf serves both blocks, so the first must be copied out before the second is enciphered.
    std::vector<uint8_t> out;
    uint8_t buf[4096];
    int n = 0;
    const uint8_t one[4] = {1, 2, 3, 4};
    TeaEncrypt(one, 4, key, buf, &n);
    out.push_back(uint8_t(n >> 8));
    out.push_back(uint8_t(n));
    out.insert(out.end(), buf, buf + n);
    TeaEncrypt(plain2.data(), static_cast<int>(plain2.size()), key, buf, &n);
    out.push_back(uint8_t(n >> 8));
    out.push_back(uint8_t(n));
    out.insert(out.end(), buf, buf + n);
    return out;
}

TEST(LoginPackets, ReplyParsing) {
    const uint8_t* key = DefaultLoginKey();
    // A count of 2 in two bytes, then six bytes per server: four of address and a big-endian port,
    // 0x1F90 being 8080.
    std::vector<uint8_t> list = {0, 2, 127, 0, 0, 1, 0x1F, 0x90, 127, 0, 0, 1, 0x1F, 0x91};
    uint8_t out[256];
    int status = 9;
    std::vector<uint8_t> reply = Reply(key, list);
    // Here -5 comes with status 0 and the list copied to out, so it marks a reply that was read in
    // full.
    EXPECT_EQ(ParseLoginReply(reply.data(), static_cast<int>(reply.size()), key, out, sizeof out, &status), -5);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::memcmp(out, list.data(), list.size()), 0);
    // Block 2 announces three entries but holds two.
    list[1] = 3;
    reply = Reply(key, list);
    EXPECT_EQ(ParseLoginReply(reply.data(), static_cast<int>(reply.size()), key, out, sizeof out, &status), -3);
    // Cut short, or under another key.
    list[1] = 2;
    reply = Reply(key, list);
    // Block 2's length prefix still counts the dropped byte, so it now reaches past the end of the
    // input.
    EXPECT_EQ(ParseLoginReply(reply.data(), static_cast<int>(reply.size()) - 1, key, out, sizeof out, &status), -3);
    uint8_t other[16] = {};
    EXPECT_EQ(ParseLoginReply(reply.data(), static_cast<int>(reply.size()), other, out, sizeof out, &status), -3);
    EXPECT_EQ(ParseLoginReply(reply.data(), 1, key, out, sizeof out, &status), -3);
}

// A list server on 127.0.0.1 that answers one request with reply, sent in
// two pieces so the reader must gather it.
class ListServer {
public:
    explicit ListServer(std::vector<uint8_t> reply) : reply_(std::move(reply)) {
        // Port 0 lets the system pick a free port. It is read back before the thread starts, so
        // port() is valid as soon as the constructor returns.
        listener_ = ListenUrl("tcp://127.0.0.1:0?reuse=1", 4);
        port_ = platform::LocalPort(listener_);
        thread_ = std::thread([this] {
            // The accept gives up after 3 s, so the destructor's join also ends when no client
            // ever connects.
            platform::SocketHandle s = ::AcceptWithTimeout(listener_, nullptr, 3000);
            if (s < 0) return;
            uint8_t req[14];
            if (::RecvAll(s, req, sizeof req, 2000) == 14) {
                request_.assign(req, req + 14);
                const size_t half = reply_.size() / 2;
                ::SendAll(s, reply_.data(), half, 2000);
                platform::SleepMs(30);
                ::SendAll(s, reply_.data() + half, reply_.size() - half, 2000);
            }
            platform::SleepMs(50);
            ::OsCloseSocket(s);
        });
    }
    ~ListServer() {
        // The thread uses listener_ and both vectors, so it is joined before the socket is closed
        // and the members go.
        thread_.join();
        ::OsCloseSocket(listener_);
    }
    int port() const { return port_; }
    std::vector<uint8_t> request_;

private:
    std::vector<uint8_t> reply_;
    platform::SocketHandle listener_;
    int port_ = 0;
    std::thread thread_;
};

std::vector<uint8_t> ListReply(uint8_t status, const std::string& a, const std::string& b) {
    std::vector<uint8_t> r(16, 0);
    r[5] = 0;
    r[6] = 1;
    r[13] = status;
    r[14] = uint8_t(a.size() >> 8);
    r[15] = uint8_t(a.size());
    r.insert(r.end(), a.begin(), a.end());
    r.push_back(uint8_t(b.size() >> 8));
    r.push_back(uint8_t(b.size()));
    r.insert(r.end(), b.begin(), b.end());
    // Filled in last, once r has its final size: "blockA" and "second block" give 16 + 6 + 2 + 12
    // = 36.
    r[1] = uint8_t(r.size() >> 8);
    r[2] = uint8_t(r.size());
    return r;
}

std::vector<uint8_t> ServerList(std::initializer_list<int> ports) {
    std::vector<uint8_t> l = {0, static_cast<uint8_t>(ports.size())};
    for (int p : ports) {
        const uint8_t e[6] = {127, 0, 0, 1, uint8_t(p >> 8), uint8_t(p)};
        l.insert(l.end(), e, e + 6);
    }
    return l;
}

// A loopback port with nothing listening.
int ClosedPort() {
    platform::SocketHandle s = ListenUrl("tcp://127.0.0.1:0", 1);
    const int port = platform::LocalPort(s);
    ::OsCloseSocket(s);
    return port;
}

TEST(LoginPackets, FetchReadsBothBlocksWhateverTheOrder) {
    ListServer server(ListReply(0, "blockA", "second block"));
    // The closed port comes first, so the walk has to get past a failed connect before it reaches
    // the real server.
    const std::vector<uint8_t> list = ServerList({ClosedPort(), server.port()});
    uint8_t a[64], b[64];
    int ca = sizeof a, cb = sizeof b;
    ASSERT_EQ(FetchFromServerList(list.data(), static_cast<int>(list.size()), 4242, a, &ca, b, &cb, 2000), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(a), ca), "blockA");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b), cb), "second block");
    ASSERT_EQ(server.request_.size(), 14u);
    EXPECT_EQ(server.request_[0], 2);
    EXPECT_EQ(BE16(server.request_.data() + 1), 14);
    // 4242 is 0x1092, and byte 12 holds its low byte, 0x92.
    EXPECT_EQ(server.request_[12], 4242 & 255);
    EXPECT_EQ(server.request_[13], 3);
}

TEST(LoginPackets, BadReplyEndsTheWalk) {
    // Status 1 makes the fetch fail although both blocks are well formed.
    ListServer server(ListReply(1, "x", "y"));
    uint8_t a[8], b[8];
    int ca = sizeof a, cb = sizeof b;
    const std::string url = "tcp://127.0.0.1:" + std::to_string(server.port());
    EXPECT_EQ(FetchFromServer(url.c_str(), 1, a, &ca, b, &cb, 2000), -1);
}

TEST(LoginPackets, BlockLargerThanItsRoomFails) {
    // 40 bytes cannot fit the 8 of a; the fetch must fail and not hand back a shortened block.
    ListServer server(ListReply(0, std::string(40, 'a'), "b"));
    uint8_t a[8], b[8];
    int ca = sizeof a, cb = sizeof b;
    const std::string url = "tcp://127.0.0.1:" + std::to_string(server.port());
    EXPECT_EQ(FetchFromServer(url.c_str(), 1, a, &ca, b, &cb, 2000), -1);
}

// A list server that takes the request and never answers holds the fetch for
// its whole time-out (10 s here); a stop request ends it within a slice, at
// the reply and, through a silent proxy, at the connect.
TEST(LoginPackets, AStopEndsTheFetchWhileTheServerIsSilent) {
    yxtest::TempDir dir;
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    std::atomic<int> requests{0};
    prototest::LoopbackServer silent([&](platform::SocketHandle c) {
        // The count rises once the client's first bytes are in, which tells the test that the
        // fetch is now waiting for an answer. The second receive then holds the connection open
        // without replying.
        uint8_t b[64];
        if (platform::RecvOnce(c, b, sizeof b, 3000) > 0) ++requests;
        platform::RecvOnce(c, b, sizeof b, 3000);  // until the client goes
    });
    ASSERT_TRUE(silent.ok());
    const std::string url = "tcp://127.0.0.1:" + std::to_string(silent.port());
    const std::vector<uint8_t> list = ServerList({silent.port()});
    for (const bool throughProxy : {false, true}) {
        SCOPED_TRACE(throughProxy ? "a silent proxy" : "a silent list server");
        if (throughProxy)
            yxtest::WriteFile(dir / "proxy.cfg",
                              "proxy_type=socks5\n[socks5]\nserver=127.0.0.1\nport=" + std::to_string(silent.port()) + "\n");
        for (const bool walk : {false, true}) {
            const int before = requests;
            // Starts at 1 so that the -1 checked below must come from the fetch.
            std::atomic<int> rc{1};
            std::jthread fetch([&](std::stop_token st) {
                uint8_t a[8], b[8];
                int ca = sizeof a, cb = sizeof b;
                rc = walk ? FetchFromServerList(list.data(), static_cast<int>(list.size()), 1, a, &ca, b, &cb, 10000, st)
                          : FetchFromServer(url.c_str(), 1, a, &ca, b, &cb, 10000, st);
            });
            const uint32_t deadline = platform::NowMs() + 5000;
            while (requests == before && platform::NowMs() < deadline) platform::SleepMs(5);
            // If this fails, the jthread's destructor still requests a stop and joins, so the
            // lambda's references stay valid.
            ASSERT_GT(requests, before);  // the server (or proxy) holds the request now
            const uint32_t stopAt = platform::NowMs();
            fetch.request_stop();
            fetch.join();
            // The 2 s bound lies far below the fetch's own 10 s, so a fetch that merely timed out
            // cannot pass.
            EXPECT_LT(platform::NowMs() - stopAt, 2000u);
            EXPECT_EQ(rc, -1);
        }
    }
    std::filesystem::current_path(old);
}

TEST(LoginPackets, ListLimitsAndUnreachableServers) {
    std::vector<uint8_t> big(2 + 257 * 6, 0);
    big[0] = 1;
    big[1] = 1;  // 257 entries: refused before any connect
    uint8_t a[8], b[8];
    int ca = sizeof a, cb = sizeof b;
    EXPECT_EQ(FetchFromServerList(big.data(), static_cast<int>(big.size()), 1, a, &ca, b, &cb, 500), -1);
    const std::vector<uint8_t> none = ServerList({ClosedPort(), ClosedPort()});
    EXPECT_EQ(FetchFromServerList(none.data(), static_cast<int>(none.size()), 1, a, &ca, b, &cb, 500), -1);
    // A single server that cannot be reached gives -2, while a list in which no server can be
    // reached gives -1.
    EXPECT_EQ(FetchFromServer("tcp://127.0.0.1:1", 1, a, &ca, b, &cb, 500), -2);
}

}  // namespace
