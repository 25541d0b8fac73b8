/*
 * Checks socket URLs in two stages: as text, where parsing, table lookups and address resolving
 * are compared with fixed answers, and as live sockets, where a listener, a client and an accepted
 * socket pass bytes over loopback in one thread. A result of -1 stands for a refusal, a failure or
 * a closed peer, while 0 from a single receive means only that the wait ran out. Two text helpers,
 * for time stamps and include guard names, are tested at the end.
 */
#include "net/proto/socket_url.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/proto/os_util.h"
#include "platform/clock.h"

namespace {

TEST(SocketUrl, Parse) {
    struct Case {
        const char* name;
        std::string text;
        int result;
        const char* protocol;
        // Null leaves the address comparison out; the row of 127 letters uses it and checks only
        // the protocol and the parameter count.
        const char* address;
        int params;
    };
    std::string p16;
    // Gives "k0=v&k1=v" and so on up to "k15=v": the first piece goes without "&", because a
    // leading one would make an empty piece, which ends the list.
    for (int i = 0; i < 16; ++i) p16 += (i ? "&k" : "k") + std::to_string(i) + "=v";
    const std::string p17 = p16 + "&k16=v";
    const Case cases[] = {
        {"with protocol", "tcp://10.0.0.1:80", 0, "tcp", "10.0.0.1:80", 0},
        {"without protocol", "10.0.0.1:80", 0, "tcp", "10.0.0.1:80", 0},
        {"udp", "udp://h:1?reuse=1", 0, "udp", "h:1", 1},
        {"empty address", "tcp://", 0, "tcp", "", 0},
        {"empty protocol", "://h:1", -1, "", "", 0},
        {"protocol of 15", std::string(15, 'p') + "://h", 0, "ppppppppppppppp", "h", 0},
        {"protocol of 16", std::string(16, 'p') + "://h", -1, "", "", 0},
        {"address of 127", std::string(127, 'a'), 0, "tcp", nullptr, 0},
        {"address of 128", std::string(128, 'a'), -1, "", "", 0},
        {"key of 31", "h?" + std::string(31, 'k') + "=1", 0, "tcp", "h", 1},
        {"key of 32", "h?" + std::string(32, 'k') + "=1", -1, "", "", 0},
        {"value of 255", "h?k=" + std::string(255, 'v'), 0, "tcp", "h", 1},
        {"value of 256", "h?k=" + std::string(256, 'v'), -1, "", "", 0},
        {"second without =", "h?a=1&b", 0, "tcp", "h", 2},
        {"empty piece ends the list", "h?a=1&&b=2", 0, "tcp", "h", 1},
        {"empty key kept", "h?=5", 0, "tcp", "h", 1},
        {"16 parameters", "h?" + p16, 0, "tcp", "h", 16},
        {"17 parameters refused", "h?" + p17, -1, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocketUrl u;
        EXPECT_EQ(ParseSocketUrl(&u, c.text.c_str()), c.result);
        // For refused text only the result counts; the protocol, address and count columns of
        // those rows are not compared.
        if (c.result != 0) continue;
        EXPECT_STREQ(u.protocol, c.protocol);
        if (c.address) {
            EXPECT_STREQ(u.address, c.address);
        }
        EXPECT_EQ(u.paramCount, c.params);
    }
    SocketUrl u;
    // With a repeated key the first one wins, so "a" gives "1" and not "2". A key without "=" is
    // found with an empty value, and the lookup minds upper and lower case.
    ASSERT_EQ(ParseSocketUrl(&u, "h?a=1&b&a=2"), 0);
    ASSERT_TRUE(FindUrlParam(u, "a"));
    EXPECT_STREQ(FindUrlParam(u, "a")->value, "1");
    ASSERT_TRUE(FindUrlParam(u, "b"));
    EXPECT_STREQ(FindUrlParam(u, "b")->value, "");
    EXPECT_EQ(FindUrlParam(u, "A"), nullptr);
}

TEST(SocketUrl, Tables) {
    const struct { const char* name; int id; } protos[] = {{"tcp", 1}, {"udp", 2}, {"unix", 3}, {"pipe", 4}, {"file", 5}, {"shm", 6}};
    for (auto p : protos) {
        ASSERT_TRUE(FindSocketProtocol(p.name)) << p.name;
        EXPECT_EQ(FindSocketProtocol(p.name)->id, p.id);
    }
    EXPECT_EQ(FindSocketProtocol("TCP"), nullptr);
    const struct { const char* name; int type; } types[] = {{"stream", 1}, {"dgram", 2}, {"seqpacket", 5}, {"raw", 3}, {"rdm", 4}};
    for (auto t : types) EXPECT_EQ(FindSocketType(t.name)->type, t.type);
    EXPECT_EQ(FindSocketType("x"), nullptr);
    // The first three names are in the protocol table above, yet opening them gives the same -1 as
    // a name that is not.
    for (const char* u : {"pipe://a", "file://a", "shm://a", "bogus://a"}) EXPECT_EQ(OpenUrlSocket(u), -1) << u;
    // A unix URL does yield a handle, which has to be closed here, but listening on it or
    // connecting to it fails.
    platform::SocketHandle s = OpenUrlSocket("unix://x");
    EXPECT_GE(s, 0);
    OsCloseSocket(s);
    EXPECT_EQ(ListenUrl("unix://x", 1), -1);
    EXPECT_EQ(ConnectUrl("unix://x", 100), -1);
}

TEST(SocketUrl, ResolveAddress) {
    SocketAddress a;
    ASSERT_EQ(ResolveAddress("127.0.0.1:8080", &a), 0);
    EXPECT_EQ(a.addressNet, platform::LoopbackAddress());
    EXPECT_EQ(a.Port(), 8080);
    ASSERT_EQ(ResolveAddress("127.0.0.1", &a), 0);
    EXPECT_EQ(a.Port(), 0);
    // Digits and dots are never handed to the name service.
    EXPECT_EQ(ResolveAddress("999.1.1.1:80", &a), -1);
    EXPECT_EQ(ResolveAddress("1.2.3:80", &a), -1);
    EXPECT_EQ(ResolveAddress("localhost:81", &a), 0);
    EXPECT_EQ(a.addressNet, platform::LoopbackAddress());
    EXPECT_EQ(ResolveAddress("127.0.0.1:99999", &a), -1);
    EXPECT_EQ(ResolveAddress((std::string(128, 'h') + ":1").c_str(), &a), -1);
}

TEST(SocketUrl, TransfersAndConnects) {
    // Port 0 lets the system pick a free port; the real one is read back from the listener to
    // build the client's URL.
    platform::SocketHandle l = ListenUrl("tcp://127.0.0.1:0?reuse=1", 2);
    ASSERT_GE(l, 0);
    const uint16_t port = platform::LocalPort(l);
    const std::string url = "tcp://127.0.0.1:" + std::to_string(port);
    // Connecting before the accept works in one thread, because the system completes the
    // connection into the listener's queue.
    platform::SocketHandle c = ConnectUrl(url.c_str(), 2000);
    ASSERT_GE(c, 0);
    SocketAddress from;
    platform::SocketHandle a = AcceptWithTimeout(l, &from, 2000);
    ASSERT_GE(a, 0);
    EXPECT_EQ(from.addressNet, platform::LoopbackAddress());
    char buf[8];
    EXPECT_EQ(RecvOnce(a, buf, sizeof buf, 50), 0);  // nothing yet: keep waiting
    EXPECT_EQ(SendAll(c, "hello", 5, 1000), 5);
    EXPECT_EQ(RecvAll(a, buf, 5, 1000), 5);
    EXPECT_EQ(std::memcmp(buf, "hello", 5), 0);
    OsCloseSocket(c);
    // A closed peer gives -1, unlike the 0 of a wait that ran out above, so a reading loop can
    // tell when to stop.
    EXPECT_EQ(RecvOnce(a, buf, sizeof buf, 1000), -1);  // the peer closed
    OsCloseSocket(a);
    OsCloseSocket(l);
    EXPECT_EQ(AcceptWithTimeout(-1, nullptr, 10), -1);

    // A refused port fails at once, not after the time-out.
    const uint64_t t0 = platform::NowUs();
    // The listener is closed by now, so its old port refuses; the 2 s bound lies well below the 5
    // s time-out.
    EXPECT_EQ(ConnectUrl(url.c_str(), 5000), -1);
    EXPECT_LT(platform::NowUs() - t0, 2000000u);
}

TEST(OsUtil, TimeStampAndGuardName) {
    char buf[64];
    EXPECT_EQ(FormatTimeStamp(nullptr, 10), -1);
    EXPECT_EQ(FormatTimeStamp(buf, 0), -1);
    // 26 characters are 10 of date, a separator, 8 of time, the dot at index 19 and 6 digits of
    // fraction.
    ASSERT_EQ(FormatTimeStamp(buf, sizeof buf), 26);
    EXPECT_EQ(buf[4], '-');
    EXPECT_EQ(buf[19], '.');
    EXPECT_EQ(std::string(buf + 23), "000");  // milliseconds x 1000
    char small[5];
    // Room for 5 holds 4 characters and the NUL; the return value counts what was written, not
    // what was wanted.
    EXPECT_EQ(FormatTimeStamp(small, sizeof small), 4);
    EXPECT_EQ(std::strlen(small), 4u);
    EXPECT_EQ(MakeGuardName("c:\\inc\\ov_cs.h", 31), "OV_CS_H");
    EXPECT_EQ(MakeGuardName("out/my.layout.h", 31), "MY_LAYOUT_H");
    EXPECT_EQ(MakeGuardName("abcdef.h", 3), "ABC");
}

}  // namespace
