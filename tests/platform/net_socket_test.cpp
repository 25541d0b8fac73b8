// Socket tests talk only to 127.0.0.1.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/net_socket.h"

namespace {

using platform::SocketHandle;

// Owns a handle for the length of a test, so that it is closed even when a failed ASSERT returns
// early. A test that closes the handle itself must then set s to kInvalidSocket, or the destructor
// would close the same number again, which by then may belong to another socket.
struct Socket {
    SocketHandle s;
    explicit Socket(SocketHandle h) : s(h) {}
    ~Socket() { platform::CloseSocket(s); }
};

TEST(NetSocket, AddressesParseAndFormat) {
    struct Case {
        const char* text;
        bool ok;
    };
    // Only four complete decimal parts pass: no names, ports, leading spaces or short forms such
    // as 1.2.3, which some system parsers accept.
    const Case cases[] = {{"127.0.0.1", true}, {"10.1.2.3", true},     {"255.255.255.255", true},
                          {"256.1.1.1", false}, {"1.2.3", false},       {"localhost", false},
                          {"", false},          {"1.2.3.4:80", false},  {" 1.2.3.4", false}};
    for (const Case& c : cases) {
        uint32_t a = 0;
        EXPECT_EQ(platform::ParseIpv4(c.text, &a), c.ok) << c.text;
        if (c.ok) {
            // Formatting must give back the very text, so both directions agree on the byte order
            // of the number.
            EXPECT_EQ(platform::FormatIpv4(a), c.text);
        }
    }
    uint32_t lo = 0;
    ASSERT_TRUE(platform::ResolveIpv4("localhost", &lo));
    EXPECT_EQ(lo, platform::LoopbackAddress());
    EXPECT_EQ(platform::FormatIpv4(platform::LoopbackAddress()), "127.0.0.1");
    EXPECT_FALSE(platform::ResolveIpv4("", &lo));
    EXPECT_FALSE(platform::LocalHostName().empty());
}

TEST(NetSocket, TcpExchangeOverLoopback) {
    Socket listener(platform::OpenTcpSocket());
    ASSERT_NE(listener.s, platform::kInvalidSocket);
    ASSERT_TRUE(platform::SetReuseAddress(listener.s, true));
    // Port 0 lets the system pick a free port, which LocalPort reads back; a fixed number could
    // clash with another program.
    ASSERT_TRUE(platform::BindListen(listener.s, platform::LoopbackAddress(), 0, 4));
    uint16_t port = platform::LocalPort(listener.s);
    ASSERT_NE(port, 0);

    // Nobody connects: accept times out.
    EXPECT_EQ(platform::AcceptWithTimeout(listener.s, nullptr, nullptr, 50), platform::kInvalidSocket);

    Socket client(platform::OpenTcpSocket());
    // The system completes the connection into the listener's queue before anyone accepts it, so
    // one thread can play both ends.
    ASSERT_TRUE(platform::ConnectWithTimeout(client.s, platform::LoopbackAddress(), port, 2000));
    EXPECT_TRUE(platform::SetNoDelay(client.s, true));
    uint32_t peer = 0;
    uint16_t peerPort = 0;
    Socket server(platform::AcceptWithTimeout(listener.s, &peer, &peerPort, 2000));
    ASSERT_NE(server.s, platform::kInvalidSocket);
    EXPECT_EQ(peer, platform::LoopbackAddress());
    EXPECT_NE(peerPort, 0);

    std::string big(200000, 'x');
    // The pattern runs through all 256 byte values before it repeats, so a lost or shifted byte
    // shows up in the comparison.
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7);
    ASSERT_EQ(platform::SendAll(client.s, big.data(), 1000, 2000), 1000);
    std::string got(1000, 0);
    ASSERT_EQ(platform::RecvAll(server.s, got.data(), got.size(), 2000), 1000);
    EXPECT_EQ(got, big.substr(0, 1000));

    char buf[16];
    EXPECT_EQ(platform::RecvOnce(server.s, buf, sizeof(buf), 20), 0);  // nothing: time-out
    // Asking for more than arrives gives what came before the wait ran out.
    ASSERT_EQ(platform::SendOnce(client.s, "abc", 3, 1000), 3);
    // The buffer has room for 16 bytes, but 3 have come when the 100 ms end, and the partial count
    // is returned instead of an error.
    EXPECT_EQ(platform::RecvAll(server.s, buf, sizeof(buf), 100), 3);

    platform::CloseSocket(client.s);
    client.s = platform::kInvalidSocket;
    // A closed connection must be told apart from silence: -1 here, against 0 for the time-out
    // above.
    EXPECT_EQ(platform::RecvOnce(server.s, buf, sizeof(buf), 1000), -1);  // closed by the peer
}

TEST(NetSocket, RefusedAndInvalid) {
    // A port that was just free: nothing listens there.
    Socket probe(platform::OpenTcpSocket());
    // Binding first finds a port number that was free a moment ago; closing the probe leaves it
    // without a listener, so the connection below is refused.
    ASSERT_TRUE(platform::BindListen(probe.s, platform::LoopbackAddress(), 0, 1));
    uint16_t port = platform::LocalPort(probe.s);
    platform::CloseSocket(probe.s);
    probe.s = platform::kInvalidSocket;
    Socket client(platform::OpenTcpSocket());
    EXPECT_FALSE(platform::ConnectWithTimeout(client.s, platform::LoopbackAddress(), port, 1000));
    char c;
    // An invalid handle is an ordinary failure for sending and receiving, while closing it counts
    // as success, which the Socket destructor relies on.
    EXPECT_EQ(platform::RecvOnce(platform::kInvalidSocket, &c, 1, 10), -1);
    EXPECT_EQ(platform::SendOnce(platform::kInvalidSocket, &c, 1, 10), -1);
    EXPECT_EQ(platform::CloseSocket(platform::kInvalidSocket), 0);
    EXPECT_FALSE(platform::ConnectWithTimeout(platform::kInvalidSocket, platform::LoopbackAddress(), 1, 10));
}

TEST(NetSocket, UdpDatagrams) {
    Socket a(platform::OpenUdpSocket());
    Socket b(platform::OpenUdpSocket());
    ASSERT_TRUE(platform::Bind(a.s, platform::LoopbackAddress(), 0));
    // The sender is bound as well, so that its port is known and can be compared with the one the
    // receiver reports.
    ASSERT_TRUE(platform::Bind(b.s, platform::LoopbackAddress(), 0));
    uint16_t portA = platform::LocalPort(a.s);
    ASSERT_EQ(platform::SendTo(b.s, "ping", 4, platform::LoopbackAddress(), portA), 4);
    char buf[8] = {};
    uint32_t from = 0;
    uint16_t fromPort = 0;
    ASSERT_EQ(platform::RecvFrom(a.s, buf, sizeof(buf), &from, &fromPort, 1000), 4);
    EXPECT_EQ(std::string(buf, 4), "ping");
    EXPECT_EQ(fromPort, platform::LocalPort(b.s));
    // The single datagram was consumed above, so this times out with 0. The sender's address and
    // port may be null when they are not wanted.
    EXPECT_EQ(platform::RecvFrom(a.s, buf, sizeof(buf), nullptr, nullptr, 20), 0);
}

TEST(NetSocket, ChecksumVerifiesToZero) {
    // Bytes 2 and 3 are the checksum field and must be zero while the sum is made. The odd length
    // tests the padding: the last byte counts as the word 0x6300. The words add up to 0xDE97,
    // whose complement is 0x2168; with that in the field the total is 0xFFFF, and its complement
    // is 0.
    unsigned char msg[11] = {8, 0, 0, 0, 0x12, 0x34, 0, 1, 'a', 'b', 'c'};
    uint16_t sum = platform::InternetChecksum(msg, sizeof(msg));
    // The sum is copied as it lies in memory; swapping its bytes here would break the check that
    // follows.
    std::memcpy(msg + 2, &sum, 2);
    EXPECT_EQ(platform::InternetChecksum(msg, sizeof(msg)), 0);
    const unsigned char zeros[4] = {0, 0, 0, 0};
    EXPECT_EQ(platform::InternetChecksum(zeros, 4), 0xFFFF);
}

TEST(NetSocket, IcmpEchoToLoopback) {
    platform::IcmpSocket icmp;
    if (!icmp.Open()) GTEST_SKIP() << "no ICMP socket allowed here";
    // An echo request: type 8, code 0, the checksum, identifier 0x1234, sequence 7, then eight
    // bytes of payload.
    unsigned char request[16] = {8, 0, 0, 0, 0x12, 0x34, 0, 7, 'y', 'x', 'p', 'i', 'n', 'g', 0, 0};
    ASSERT_TRUE(icmp.Send(platform::LoopbackAddress(), request, sizeof(request)));
    bool replied = false;
    for (int i = 0; i < 10 && !replied; ++i) {
        unsigned char reply[256];
        uint32_t from = 0;
        int n = icmp.Receive(reply, sizeof(reply), 2000, &from);
        ASSERT_GT(n, 0);
        // A raw socket delivers the IP header too. The low four bits of its first byte give its
        // length in 32-bit words, so 0x45 means 5 times 4, or 20 bytes to skip.
        size_t skip = icmp.IsRaw() ? size_t(reply[0] & 0x0F) * 4 : 0;
        ASSERT_GE(size_t(n), skip + sizeof(request));
        if (reply[skip] != 0) continue;  // a raw socket also sees the request itself
        replied = true;
        EXPECT_EQ(from, platform::LoopbackAddress());
        // Only the payload after the 8-byte ICMP header is compared, since type and checksum
        // differ between request and reply.
        EXPECT_EQ(std::memcmp(reply + skip + 8, request + 8, sizeof(request) - 8), 0);
        EXPECT_EQ(reply[skip + 7], 7);  // the sequence comes back
    }
    EXPECT_TRUE(replied);
}

// Once a raw socket awaits an echo's reply, nothing else reaches it: not the
// request itself, not a reply with another sequence or from another address.
TEST(NetSocket, IcmpAwaitedReplyIsAllARawSocketKeeps) {
    platform::IcmpSocket icmp;
    ASSERT_TRUE(icmp.Open()) << "no ICMP socket: tests run as root";
    // This differs from the awaited echo in sequence, 8 against 7, and in payload, so its reply
    // must not be taken for the right one.
    unsigned char other[16] = {8, 0, 0, 0, 0x12, 0x34, 0, 8, 'o', 't', 'h', 'e', 'r', 0, 0, 0};
    unsigned char awaited[16] = {8, 0, 0, 0, 0x12, 0x34, 0, 7, 'y', 'x', 'p', 'i', 'n', 'g', 0, 0};
    ASSERT_TRUE(icmp.Send(platform::LoopbackAddress(), other, sizeof(other)));  // queued before: dropped
    ASSERT_TRUE(icmp.AwaitEchoReply(platform::LoopbackAddress(), awaited, sizeof(awaited)));
    uint32_t elsewhere = 0;
    ASSERT_TRUE(platform::ParseIpv4("127.0.0.2", &elsewhere));
    ASSERT_TRUE(icmp.Send(elsewhere, awaited, sizeof(awaited)));
    ASSERT_TRUE(icmp.Send(platform::LoopbackAddress(), other, sizeof(other)));
    // The wanted request goes out last: if the first reply received is its own, the earlier ones
    // were filtered out and not just slower.
    ASSERT_TRUE(icmp.Send(platform::LoopbackAddress(), awaited, sizeof(awaited)));
    unsigned char reply[256];
    uint32_t from = 0;
    int n = icmp.Receive(reply, sizeof(reply), 5000, &from);
    // A datagram socket (where the system allows one) is matched to its own
    // replies by the system, which also sets their identifier: all of them come.
    while (!icmp.IsRaw() && n > 7 && (reply[7] != 7 || from != platform::LoopbackAddress()))
        n = icmp.Receive(reply, sizeof(reply), 5000, &from);
    const size_t skip = icmp.IsRaw() ? size_t(reply[0] & 0x0F) * 4 : 0;
    ASSERT_GE(n, int(skip + sizeof(awaited)));
    EXPECT_EQ(from, platform::LoopbackAddress());
    EXPECT_EQ(reply[skip], 0);  // an echo reply
    // The comparison starts at the sequence, byte 6, because a datagram socket may have changed
    // the identifier in bytes 4 and 5.
    EXPECT_EQ(std::memcmp(reply + skip + 6, awaited + 6, sizeof(awaited) - 6), 0);
    if (icmp.IsRaw()) {
        EXPECT_EQ(reply[skip + 4], 0x12);  // the identifier, as sent
        // A further 200 ms of silence shows that no unwanted packet was merely waiting behind the
        // reply.
        EXPECT_EQ(icmp.Receive(reply, sizeof(reply), 200, &from), 0);
    }
    EXPECT_FALSE(icmp.AwaitEchoReply(platform::LoopbackAddress(), awaited, 7));  // shorter than an echo header
}

}  // namespace
