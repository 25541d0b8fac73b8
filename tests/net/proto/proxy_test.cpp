// proxy.cfg, base64, the reply parsers and the handshakes against a scripted
// fake proxy on 127.0.0.1: replies byte by byte, tunnel bytes in the reply's
// segment, silence, refusals and the HTTP attempt order.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/log.h"
#include "net/proto/proxy.h"
#include "tests/net/proto/loopback_servers.h"
#include "tests/net/proto/proto_test_util.h"
#include "tests/support/test_support.h"

namespace {

using prototest::Loopback;
using prototest::LoopbackServer;

// ---- proxy.cfg ----

TEST(ProxyConfig, FileCases) {
    // A result of 1 means a usable proxy, -2 a known type whose own section lacks a valid server
    // or port, and -3 no known proxy_type. Section names match in any case ([SOCKS4] works) while
    // keys do not (PROXY_TYPE is ignored, which gives -3). Each failing row must leave the type at
    // kProxyNone.
    struct Case {
        const char* text;
        int result;
        uint16_t type;
    } cases[] = {
        {"proxy_type=socks5\n[socks5]\nserver=127.0.0.1\nport=1080\n", 1, kProxySocks5},
        {"proxy_type=socks5\n[socks5]\nserver=127.0.0.1\n", -2, kProxyNone},  // no port: direct
        {"  proxy_type = socks4 \r\n[SOCKS4]\r\n server = 10.1.2.3 \r\n port = 99\r\n", 1, kProxySocks4},
        {"PROXY_TYPE=socks4\n[socks4]\nserver=10.1.2.3\nport=99\n", -3, kProxyNone},  // keys are case-sensitive
        {"proxy_type=https\n[https]\nserver=proxy.example\nport=8080\n", -2, kProxyNone},  // names are not looked up
        {"proxy_type=https\n[https]\nserver=127.0.0.1\nport=8080\n[other]\nport=1\n", 1, kProxyHttps},
        {"proxy_type=ftp\n[https]\nserver=127.0.0.1\nport=8080\n", -3, kProxyNone},
        {"[socks5]\nserver=127.0.0.1\nport=1080\nproxy_type=socks5\n", 1, kProxySocks5},  // type in any section
        {"proxy_type=socks4\nserver=127.0.0.1\nport=1080\n", -2, kProxyNone},  // keys outside their section
        {"", -3, kProxyNone},
    };
    for (const Case& c : cases) {
        // A new object per row, so a type left by an earlier row cannot satisfy the check.
        ProxyConfig cfg;
        EXPECT_EQ(ParseProxyConfigText(&cfg, c.text), c.result) << c.text;
        EXPECT_EQ(cfg.type, c.type) << c.text;
    }
    ProxyConfig cfg;
    // A file that cannot be opened has its own code, -1, apart from the parser's -2 and -3, and
    // the type is still set.
    EXPECT_EQ(ReadProxyConfig(&cfg, "/nonexistent/proxy.cfg"), -1);
    EXPECT_EQ(cfg.type, kProxyNone);
}

TEST(ProxyConfig, LongTextsAreCutAndLinesBounded) {
    ProxyConfig cfg;
    const std::string longUser(400, 'u');
    // The line is 9 + 400 = 409 characters long, so 154 of them lie beyond the cut.
    ParseProxyConfigText(&cfg, "proxy_type=socks5\n[socks5]\nserver=127.0.0.1\nport=1\nusername=" + longUser + "\n");
    // The line itself is cut at 255 characters before its value is read.
    EXPECT_EQ(std::strlen(cfg.socks5.username), 255u - std::strlen("username="));
    // The flags record which keys were found. Comparing the whole value also shows that the 154
    // characters past the cut set no further flag, and that the absent password has none.
    EXPECT_EQ(cfg.socks5.flags, kProxyHasServer | kProxyHasPort | kProxyHasUser);
}

TEST(ProxyConfig, WriteThenRead) {
    yxtest::TempDir dir;
    ProxyConfig cfg;
    std::memset(&cfg, 0, sizeof cfg);
    cfg.type = kProxyHttps;
    platform::ParseIpv4("127.0.0.9", &cfg.https.server);
    cfg.https.port = 3128;
    std::strcpy(cfg.https.username, "alice");
    std::strcpy(cfg.https.password, "s3cret");
    std::strcpy(cfg.https.domain, "HOME");
    platform::ParseIpv4("127.0.0.5", &cfg.socks5.server);
    cfg.socks5.port = 1080;
    const std::string path = (dir / "proxy.cfg").string();
    ASSERT_EQ(WriteProxyConfig(cfg, path.c_str()), 1);
    // The whole text is compared, which fixes the order of sections and keys and shows that empty
    // values keep their "username=" line.
    EXPECT_EQ(yxtest::ReadFile(path),
              "proxy_type=https\n\n[socks5]\nserver=127.0.0.5\nport=1080\nusername=\npassword=\n\n[socks4]\nserver=0.0.0.0\n"
              "port=0\n\n[https]\nserver=127.0.0.9\nport=3128\nusername=alice\npassword=s3cret\ndomain=HOME\n");
    // Not cleared, so the values checked below have to come from the file.
    ProxyConfig back;
    ASSERT_EQ(ReadProxyConfig(&back, path.c_str()), 1);
    EXPECT_EQ(back.type, kProxyHttps);
    EXPECT_EQ(back.https.server, cfg.https.server);
    EXPECT_EQ(back.https.port, 3128);
    EXPECT_STREQ(back.https.username, "alice");
    EXPECT_STREQ(back.https.password, "s3cret");
    EXPECT_STREQ(back.https.domain, "HOME");
    // The reader fills the sections of the types not in use as well: the file says https, yet the
    // SOCKS5 port comes back.
    EXPECT_EQ(back.socks5.port, 1080);
    // The writer does not create a missing folder; it reports -1.
    EXPECT_EQ(WriteProxyConfig(cfg, (dir / "missing/proxy.cfg").string().c_str()), -1);
}

// ---- text helpers ----

TEST(ProxyText, Base64) {
    // Each row is encoded and then decoded again. The "Zg" row therefore also shows that the
    // decoder accepts text without its padding.
    struct Case {
        std::string in;
        int flags;
        std::string out;
    } cases[] = {
        {"", 0, ""},
        {"f", 0, "Zg=="},
        {"fo", 0, "Zm8="},
        {"foo", 0, "Zm9v"},
        {"f", kBase64NoPad, "Zg"},
        {"user:pass", kBase64NoLines, "dXNlcjpwYXNz"},
    };
    for (const Case& c : cases) {
        char out[64];
        // The size goes in as the room in the buffer and comes out as the length written, so it
        // has to be set again before each call.
        size_t size = sizeof out;
        ASSERT_EQ(Base64Encode(c.in.data(), c.in.size(), out, &size, c.flags), 1);
        EXPECT_EQ(std::string(out, size), c.out);
        uint8_t back[64];
        size_t n = sizeof back;
        ASSERT_EQ(Base64Decode(c.out.data(), c.out.size(), back, &n), 1);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back), n), c.in);
    }
    // Line breaks after 76 characters, none at the end.
    const std::string block(57 * 2, 'x');
    char out[256];
    size_t size = sizeof out;
    ASSERT_EQ(Base64Encode(block.data(), block.size(), out, &size, 0), 1);
    // 57 input bytes give 76 characters, so 114 bytes give two full lines, 152 characters, with
    // one two-byte break between them: 154.
    EXPECT_EQ(size, 76u * 2 + 2);
    EXPECT_EQ(std::string(out + 76, 2), "\r\n");
    // Too little room is refused, not overrun.
    size = 3;
    // "foo" needs four characters and the buffer is said to hold three.
    EXPECT_EQ(Base64Encode("foo", 3, out, &size, 0), 0);
    uint8_t small[2];
    size_t n = sizeof small;
    // "Zm9v" decodes to three bytes and there is room for two.
    EXPECT_EQ(Base64Decode("Zm9v", 4, small, &n), 0);
    // Characters outside the alphabet are skipped.
    n = sizeof small;
    // Besides the skipped line break, a single "=" is enough here where full padding would have
    // two. Z is 25 and m is 38, so the byte is 25 * 4 + 38 / 16 = 102, which is 'f'.
    ASSERT_EQ(Base64Decode("Z\r\nm=", 5, small, &n), 1);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(small[0], 'f');
}

TEST(ProxyText, ReplyParsers) {
    EXPECT_EQ(HttpStatusCode("HTTP/1.1 200 Connection established\r\n"), 200);
    EXPECT_EQ(HttpStatusCode("HTTP/1.0 407\r\n"), 407);
    // Text that does not start with a status line gives 0, which no real status equals.
    EXPECT_EQ(HttpStatusCode("garbage"), 0);
    const uint8_t v4[] = {5, 0, 0, 1, 1, 2, 3, 4, 5, 6};
    const uint8_t name[] = {5, 0, 0, 3, 9};
    const uint8_t v6[] = {5, 0, 0, 4};
    const uint8_t odd[] = {5, 0, 0, 7};
    const uint8_t v4bad[] = {4, 0, 0, 1};
    // 0 asks for more bytes, -1 marks a reply that cannot be valid, and a positive value is the
    // full length of the reply including its first four bytes.
    EXPECT_EQ(Socks5ReplyLength(v4, 3), 0);
    // Four header bytes, four of IPv4 address and two of port. The length is known as soon as the
    // address type is there, before the rest has arrived.
    EXPECT_EQ(Socks5ReplyLength(v4, 4), 10);
    EXPECT_EQ(Socks5ReplyLength(name, 4), 0);
    // A name needs a fifth byte, its length: 4 + 1 + 9 + 2 = 16. With four bytes the answer above
    // is still 0.
    EXPECT_EQ(Socks5ReplyLength(name, 5), 16);
    // Four header bytes, 16 of IPv6 address and two of port.
    EXPECT_EQ(Socks5ReplyLength(v6, 4), 22);
    EXPECT_EQ(Socks5ReplyLength(odd, 4), -1);
    EXPECT_EQ(Socks5ReplyLength(v4bad, 4), -1);
    const uint8_t granted[] = {0, 0x5A, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(Socks4Granted(granted, 8));
    // 0x5A means granted, but an incomplete reply does not count as a grant.
    EXPECT_FALSE(Socks4Granted(granted, 7));
    // The lower-case content-length is deliberate input: header names have to match in any case.
    // The four characters after the blank line stand for a body.
    const std::string h = "HTTP/1.1 407 Auth\r\ncontent-length: 3057\r\nProxy-Authenticate: NTLM TlRMTVNTUAACAAAA\r\n\r\nbody";
    // The result is the offset just past the blank line, so the body begins there. 0 means that
    // the end has not been seen, as with the first 20 bytes below.
    EXPECT_EQ(HttpHeaderEnd(h.data(), h.size()), h.size() - 4);
    EXPECT_EQ(HttpHeaderEnd(h.data(), 20), 0u);
    EXPECT_EQ(HttpContentLength(h), 3057);
    // A number too large to hold gives the same -1 as a missing header.
    EXPECT_EQ(HttpContentLength("HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n"), -1);
    EXPECT_EQ(HttpContentLength("HTTP/1.1 200 OK\r\n\r\n"), -1);
    // What a refusal's body may make the client read: up to 32 KiB.
    const std::pair<const char*, long long> drains[] = {
        {"", 0}, {"Content-Length: 0", 0}, {"Content-Length: 3057", 3057}, {"Content-Length: 32768", 32768},
        {"Content-Length: 32769", -1}, {"Content-Length: 2147483647", -1}, {"Content-Length: 99999999999", 0},
        {"Content-Length: x", 0}};
    // 32768 is the last length accepted and 32769 the first refused with -1. An absent, unreadable
    // or overflowing length counts as nothing to drain, so 99999999999 gives 0 while 2147483647,
    // which can be read, gives -1.
    for (const auto& [line, drain] : drains)
        EXPECT_EQ(HttpBodyToDrain(std::string("HTTP/1.1 407 No\r\n") + line + "\r\n\r\n"), drain) << line;
    EXPECT_EQ(HttpNtlmChallenge(h), "TlRMTVNTUAACAAAA");
    // A refusal that offers another scheme yields an empty string, not an error.
    EXPECT_EQ(HttpNtlmChallenge("HTTP/1.1 407\r\nProxy-Authenticate: Basic realm=x\r\n\r\n"), "");
}

// ---- handshakes against a fake proxy ----

ProxyConfig Socks5At(uint16_t port, const char* user = "", const char* password = "") {
    // The SOCKS4 and HTTPS sections stay zero, so a handshake that read the wrong section would
    // find no server there.
    ProxyConfig c;
    std::memset(&c, 0, sizeof c);
    c.type = kProxySocks5;
    c.socks5.server = platform::LoopbackAddress();
    c.socks5.port = port;
    std::strcpy(c.socks5.username, user);
    std::strcpy(c.socks5.password, password);
    return c;
}

// Takes no user name, so the user id in the request is empty and the request has a fixed length of
// nine bytes.
ProxyConfig Socks4At(uint16_t port) {
    ProxyConfig c;
    std::memset(&c, 0, sizeof c);
    c.type = kProxySocks4;
    c.socks4.server = platform::LoopbackAddress();
    c.socks4.port = port;
    return c;
}

// The domain stays empty, and without a user name the client makes fewer attempts, which the
// connection counts in the tests below depend on.
ProxyConfig HttpsAt(uint16_t port, const char* user = "", const char* password = "") {
    ProxyConfig c;
    std::memset(&c, 0, sizeof c);
    c.type = kProxyHttps;
    c.https.server = platform::LoopbackAddress();
    c.https.port = port;
    std::strcpy(c.https.username, user);
    std::strcpy(c.https.password, password);
    return c;
}

// Returns what arrived within three seconds, cut to the count received, and an empty string when
// the count is zero or negative. A client that sends too little therefore shows up as a short
// string in a check instead of hanging the server.
std::string RecvN(platform::SocketHandle c, size_t n) {
    std::string s(n, '\0');
    const int got = platform::RecvAll(c, s.data(), n, 3000);
    s.resize(got > 0 ? size_t(got) : 0);
    return s;
}

// The pause gives each byte the chance to travel alone, so the client has to put the reply
// together from several reads.
void SendBytesOneByOne(platform::SocketHandle c, const std::string& bytes) {
    for (char ch : bytes) {
        platform::SendAll(c, &ch, 1, 1000);
        platform::SleepMs(2);
    }
}

// Reads single bytes so that nothing after the blank line is taken from the socket. If the peer
// closes or stays quiet for three seconds, the part read so far is returned.
std::string ReadHeaders(platform::SocketHandle c) {
    std::string h;
    char ch;
    while (h.find("\r\n\r\n") == std::string::npos && platform::RecvAll(c, &ch, 1, 3000) == 1) h += ch;
    return h;
}

// A SOCKS5 proxy that answers each reply one byte at a time, with user name
// and password, then sends tunnel bytes in the segment of its connect reply.
TEST(ProxyHandshake, Socks5ByteByByteWithTunnelBytesInTheReply) {
    // The handler fills both before it sends the reply that lets ConnectViaProxy return, so they
    // are complete when the test checks them.
    std::string seenAuth, seenRequest;
    LoopbackServer proxy([&](platform::SocketHandle c) {
        // Version 5 and two offered methods: 0 for no authentication and 2 for user name and
        // password.
        EXPECT_EQ(RecvN(c, 4), std::string("\x05\x02\x00\x02", 4));
        SendBytesOneByOne(c, std::string("\x05\x02", 2));
        // Version, name length, "bob", password length, "pw12": ten bytes.
        seenAuth = RecvN(c, 1 + 1 + 3 + 1 + 4);
        SendBytesOneByOne(c, std::string("\x01\x00", 2));
        seenRequest = RecvN(c, 10);
        // A domain-name bound address, then the first tunnel bytes, all at once.
        const std::string reply = std::string("\x05\x00\x00\x03\x04host\x12\x34", 11) + "GAME";
        // The reply proper is 4 + 1 + 4 + 2 = 11 bytes long. The client must take exactly these
        // and leave the other four of the 15 in the socket, as they already belong to the tunnel.
        platform::SendAll(c, reply.data(), reply.size(), 1000);
        prototest::Echo(c);
    });
    ASSERT_TRUE(proxy.ok());
    platform::SocketHandle s = -1;
    const SocketAddress target = Loopback(5000);
    ASSERT_EQ(ConnectViaProxy(&s, target, Socks5At(proxy.port(), "bob", "pw12")), kProxyOk);
    // The literals are split because a hex escape runs on as long as hex digits follow: "\x03bob"
    // in one piece would take the 'b' into the escape.
    EXPECT_EQ(seenAuth, std::string("\x01\x03" "bob" "\x04" "pw12", 10));
    EXPECT_EQ(prototest::Hex(seenRequest.data(), seenRequest.size()), "050100017f0000011388");
    char first[4];
    // These bytes have to be read before the echo exchange, which would otherwise receive them as
    // its first answer.
    ASSERT_EQ(platform::RecvAll(s, first, 4, 2000), 4);
    EXPECT_EQ(std::string(first, 4), "GAME");
    prototest::ExpectEchoThrough(s, 5000);
    platform::CloseSocket(s);
}

TEST(ProxyHandshake, Socks5NoAuthMethodSendsNoCredentials) {
    std::string after;
    LoopbackServer proxy([&](platform::SocketHandle c) {
        RecvN(c, 4);
        // Picks method 0 although the configuration has a user name and the client offered both
        // methods.
        platform::SendAll(c, "\x05\x00", 2, 1000);
        after = RecvN(c, 10);
        // The length is given by hand, as the reply contains zero bytes that would end it as a C
        // string.
        platform::SendAll(c, "\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10, 1000);
        prototest::Echo(c);
    });
    platform::SocketHandle s = -1;
    ASSERT_EQ(ConnectViaProxy(&s, Loopback(7), Socks5At(proxy.port(), "bob", "pw")), kProxyOk);
    ASSERT_EQ(after.size(), 10u);
    // A user name and password message would start with its own version byte, 1.
    EXPECT_EQ(after[0], 5);  // straight to the connect request
    platform::CloseSocket(s);
}

// Refusals and hostile replies each give their own code.
TEST(ProxyHandshake, Socks5Refusals) {
    // Each row plays the proxy's side up to the step that fails, and later replies stay empty.
    // Failures in the method step, the password step and the connect step map to one code each,
    // whatever the exact cause.
    struct Case {
        std::string methodReply, authReply, connectReply;
        int result;
    } cases[] = {
        {std::string("\x04\x00", 2), "", "", kSocksBadMethodReply},
        {std::string("\x05\xFF", 2), "", "", kSocksBadMethodReply},
        {std::string("\x05", 1), "", "", kSocksBadMethodReply},  // closes after one byte
        {std::string("\x05\x02", 2), std::string("\x01\x01", 2), "", kSocks5AuthRefused},
        {std::string("\x05\x00", 2), "", std::string("\x05\x05\x00\x01\0\0\0\0\0\0", 10), kSocks5ConnectRefused},
        {std::string("\x05\x00", 2), "", std::string("\x05\x00\x00\x09", 4), kSocks5ConnectRefused},  // unknown ATYP
        {std::string("\x05\x00", 2), "", std::string("\x05\x00\x00\x01\0\0", 6), kSocks5ConnectRefused},  // short
    };
    for (const Case& c : cases) {
        LoopbackServer proxy([&](platform::SocketHandle k) {
            RecvN(k, 4);
            platform::SendAll(k, c.methodReply.data(), c.methodReply.size(), 1000);
            // Returning ends the connection, so the client meets the end of the stream in the
            // middle of a two-byte reply.
            if (c.methodReply.size() < 2) return;
            if (!c.authReply.empty()) {
                // Version, name length, "u", password length, "p".
                RecvN(k, 2 + 1 + 1 + 1);
                platform::SendAll(k, c.authReply.data(), c.authReply.size(), 1000);
                return;
            }
            // In the rows with a bad method reply of two bytes the client has already given up, so
            // this comes back short and the empty connect reply sends nothing.
            RecvN(k, 10);
            platform::SendAll(k, c.connectReply.data(), c.connectReply.size(), 1000);
        });
        platform::SocketHandle s = -1;
        EXPECT_EQ(ConnectViaProxy(&s, Loopback(7), Socks5At(proxy.port(), "u", "p")), c.result)
            << prototest::Hex(c.methodReply.data(), c.methodReply.size()) << " / "
            << prototest::Hex(c.connectReply.data(), c.connectReply.size());
        platform::CloseSocket(s);
    }
}

TEST(ProxyHandshake, Socks4ExactEightBytesThenTunnel) {
    std::string request;
    LoopbackServer proxy([&](platform::SocketHandle c) {
        request = RecvN(c, 9);
        // A SOCKS4 reply has no length field and is always eight bytes. "XY" follows directly, so
        // reading even one byte too many would lose tunnel data.
        SendBytesOneByOne(c, std::string("\x00\x5A\x00\x00\x00\x00\x00\x00", 8) + "XY");
        prototest::Echo(c);
    });
    platform::SocketHandle s = -1;
    ASSERT_EQ(ConnectViaProxy(&s, Loopback(0x1388), Socks4At(proxy.port())), kProxyOk);
    EXPECT_EQ(prototest::Hex(request.data(), request.size()), "040113887f00000100");
    char xy[2];
    ASSERT_EQ(platform::RecvAll(s, xy, 2, 2000), 2);
    EXPECT_EQ(std::string(xy, 2), "XY");
    platform::CloseSocket(s);

    LoopbackServer refusing([&](platform::SocketHandle c) {
        RecvN(c, 9);
        platform::SendAll(c, "\x00\x5B\0\0\0\0\0\0", 8, 1000);
    });
    s = -1;
    // 0x5B is a refusal. SOCKS4 reports it with the same code that SOCKS5 uses for a bad method
    // reply.
    EXPECT_EQ(ConnectViaProxy(&s, Loopback(1), Socks4At(refusing.port())), kSocksBadMethodReply);
    platform::CloseSocket(s);
}

// A proxy that accepts and then says nothing fails at the step limit, and a
// stop request ends the wait at once.
TEST(ProxyHandshake, SilenceEndsAtTheStepLimitOrTheStopRequest) {
    // Takes the greeting and then keeps the connection open for longer than the 300 ms step, so
    // the first wait below is ended by the limit and not by a close.
    LoopbackServer silent([&](platform::SocketHandle c) {
        char b[64];
        platform::RecvOnce(c, b, sizeof b, 3000);
        platform::SleepMs(1500);
    });
    ProxyWait wait;
    wait.stepMs = 300;
    platform::SocketHandle s = -1;
    uint32_t start = platform::NowMs();
    EXPECT_EQ(ConnectViaProxy(&s, Loopback(1), Socks5At(silent.port()), wait), kSocksBadMethodReply);
    // Ten milliseconds below the step leave room for the coarseness of the clock and the timers.
    EXPECT_GE(platform::NowMs() - start, 290u);
    platform::CloseSocket(s);

    std::stop_source source;
    ProxyWait stopping;
    stopping.stop = source.get_token();
    std::thread stopper([&] {
        platform::SleepMs(100);
        source.request_stop();
    });
    s = -1;
    start = platform::NowMs();
    // A stop during a SOCKS handshake gives the same code as silence; the HTTP path has a separate
    // kProxyStopped.
    EXPECT_EQ(ConnectViaProxy(&s, Loopback(1), Socks4At(silent.port()), stopping), kSocksBadMethodReply);
    EXPECT_LT(platform::NowMs() - start, 1000u);
    // A std::thread that is still joinable when destroyed terminates the program.
    stopper.join();
    platform::CloseSocket(s);
}

// The HTTP attempts in order: none, none on 443, Basic, Basic on 443. A
// refusal's body is read away on the kept-alive connection.
TEST(ProxyHandshake, HttpAttemptOrderAndBasic) {
    // Filled by the server's handler while the client runs, hence the mutex, which the checks at
    // the end take as well.
    std::vector<std::string> requests;
    std::mutex m;
    LoopbackServer proxy([&](platform::SocketHandle c) {
        const std::string h = ReadHeaders(c);
        {
            std::lock_guard<std::mutex> lock(m);
            requests.push_back(h);
        }
        // Just the fourth attempt carries both the Basic header and port 443, so the three before
        // it are refused and the whole order is run through.
        if (h.find("Basic ") != std::string::npos && h.find(":443 ") != std::string::npos) {
            // The 200 and the tunnel's first bytes in one segment.
            const std::string ok = "HTTP/1.1 200 Connection established\r\n\r\nHELLO";
            platform::SendAll(c, ok.data(), ok.size(), 1000);
            prototest::Echo(c);
            return;
        }
        const std::string body(3057, 'z');
        const std::string no = "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 3057\r\n\r\n" + body;
        // The first 40 bytes end inside the status line, so the client has to collect even the
        // status from pieces before the rest arrives at once.
        SendBytesOneByOne(c, no.substr(0, 40));
        platform::SendAll(c, no.data() + 40, no.size() - 40, 1000);
    });
    platform::SocketHandle s = -1;
    const SocketAddress target = Loopback(5000);
    ASSERT_EQ(ConnectViaProxy(&s, target, HttpsAt(proxy.port(), "alice", "pw")), kProxyOk);
    char hello[5];
    ASSERT_EQ(platform::RecvAll(s, hello, 5, 2000), 5);
    EXPECT_EQ(std::string(hello, 5), "HELLO");
    prototest::ExpectEchoThrough(s, 4000);
    platform::CloseSocket(s);
    std::lock_guard<std::mutex> lock(m);
    // Has to be fatal, since the checks below index the four entries.
    ASSERT_EQ(requests.size(), 4u);
    // Compared as a whole, which fixes the header order and spelling that proxies get to see. The
    // first attempt carries no credentials even though some are configured.
    EXPECT_EQ(requests[0],
              "CONNECT 127.0.0.1:5000 HTTP/1.1\r\nAccept: */*\r\nContent-Type: text/html\r\nProxy-Connection: "
              "Keep-Alive\r\nContent-length: 0\r\n\r\n");
    EXPECT_NE(requests[1].find("CONNECT 127.0.0.1:443 HTTP/1.1\r\n"), std::string::npos);
    // The Authorization header comes right after the request line. Its value is "alice:pw" in
    // base64, and the port is the target's own again.
    EXPECT_EQ(requests[2],
              "CONNECT 127.0.0.1:5000 HTTP/1.1\r\nProxy-Authorization: Basic YWxpY2U6cHc=\r\nAccept: */*\r\n"
              "Content-Type: text/html\r\nProxy-Connection: Keep-Alive\r\nContent-length: 0\r\n\r\n");
    EXPECT_NE(requests[3].find("CONNECT 127.0.0.1:443 HTTP/1.1\r\nProxy-Authorization: Basic "), std::string::npos);
}

// A proxy dripping its reply a byte per 250 ms: each reply has one step,
// whatever the bytes, so the four HTTP attempts (none, none on 443, Basic,
// Basic on 443) end after about four steps; a stop ends the drip at once.
TEST(ProxyHandshake, DrippingReplyHasOneStepPerLeg) {
    std::atomic<int> legs{0};
    LoopbackServer proxy([&](platform::SocketHandle c) {
        ++legs;
        ReadHeaders(c);
        // The reply is 110 bytes long, about 27 seconds at this pace. Its status is 200, yet no
        // attempt may succeed, because the blank line does not arrive within the step.
        const std::string ok = "HTTP/1.1 200 Connection established\r\nProxy-Agent: drip\r\nX-Filler: " + std::string(40, 'f') + "\r\n\r\n";
        for (char ch : ok) {
            // Leaving the handler as soon as the send fails frees the server for the client's next
            // attempt.
            if (platform::SendAll(c, &ch, 1, 1000) != 1) return;  // the client gave up
            platform::SleepMs(250);
        }
    });
    ProxyWait wait;
    // Twice the pause between bytes: a limit that started again with each byte would not run out
    // while the reply is dripping.
    wait.stepMs = 500;
    platform::SocketHandle s = -1;
    uint32_t start = platform::NowMs();
    EXPECT_EQ(ConnectViaProxy(&s, Loopback(80), HttpsAt(proxy.port()), wait), kHttpGaveUp);
    const uint32_t took = platform::NowMs() - start;
    // Four steps of 500 ms with 50 ms of tolerance each: at least 1800 ms. The upper bound of 3500
    // ms leaves 1500 ms for connecting and slow machines.
    EXPECT_GE(took, 4u * 450u);
    EXPECT_LT(took, 4u * 500u + 1500u) << "a step per byte";
    platform::CloseSocket(s);

    std::stop_source source;
    ProxyWait stopping;
    stopping.stop = source.get_token();
    std::thread stopper([&] {
        platform::SleepMs(300);
        source.request_stop();
    });
    s = -1;
    start = platform::NowMs();
    // The stop also cancels the attempts still to come; if they went on, the result would be
    // kHttpGaveUp after several more steps.
    EXPECT_EQ(ConnectViaProxy(&s, Loopback(80), HttpsAt(proxy.port()), stopping), kProxyStopped);
    EXPECT_LT(platform::NowMs() - start, 1000u);
    stopper.join();
    platform::CloseSocket(s);
}

// A refusal announcing a body of 2^31 - 1 bytes is not read away: the
// attempt fails at the drain cap and the next one starts. With no user name
// the NTLM attempts are not made: four connections, each with its CONNECT.
TEST(ProxyHandshake, HugeRefusalBodyFailsAtTheDrainCap) {
    // `legs` counts CONNECT requests and `connections` counts all connections, so a connection
    // opened without a request would show as a difference.
    std::atomic<int> legs{0}, connections{0};
    std::atomic<bool> marked{false};
    LoopbackServer proxy([&](platform::SocketHandle c) {
        ++connections;
        const std::string head = ReadHeaders(c);
        if (head.rfind("MARK", 0) == 0) marked = true;
        if (head.rfind("CONNECT ", 0) != 0) return;
        ++legs;
        const std::string no = "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 2147483647\r\n\r\n";
        platform::SendAll(c, no.data(), no.size(), 1000);
        // 64 KiB is more than the 32 KiB drain cap but far less than announced, so a client that
        // tried to read the whole body would not get it. The send may fail because the client has
        // already left, and its result is ignored.
        const std::string body(64 * 1024, 'z');
        platform::SendAll(c, body.data(), body.size(), 1000);
    });
    platform::SocketHandle s = -1;
    const uint32_t start = platform::NowMs();
    EXPECT_EQ(ConnectViaProxy(&s, Loopback(80), HttpsAt(proxy.port())), kHttpGaveUp);
    EXPECT_LT(platform::NowMs() - start, 5000u);
    platform::CloseSocket(s);
    // The server takes connections in turn: once it has seen this last one,
    // it has seen every connection the attempts opened.
    platform::SocketHandle mark = platform::OpenTcpSocket();
    ASSERT_TRUE(platform::ConnectWithTimeout(mark, platform::LoopbackAddress(), proxy.port(), 2000));
    platform::SendAll(mark, "MARK\r\n\r\n", 8, 1000);
    // Waits in 10 ms looks for at most ten seconds, and ends as soon as the handler has seen the
    // mark.
    for (int waited = 0; !marked && waited < 10000; waited += 10) platform::SleepMs(10);
    platform::CloseSocket(mark);
    ASSERT_TRUE(marked);
    EXPECT_EQ(legs, 4);
    EXPECT_EQ(connections, 5) << "four attempts and the mark";
}

// Headers without an end are refused at the cap instead of read for ever.
TEST(ProxyHandshake, HttpHeaderCapAndGivingUp) {
    std::atomic<int> connections{0};
    LoopbackServer proxy([&](platform::SocketHandle c) {
        ++connections;
        ReadHeaders(c);
        // Exceeds the cap by 100 bytes and contains no blank line, so the header can never be
        // complete.
        const std::string junk(kHttpHeaderCap + 100, 'h');
        platform::SendAll(c, junk.data(), junk.size(), 1000);
        // Keeps the connection open for a moment, so that the client meets the cap before it meets
        // a close.
        platform::SleepMs(50);
    });
    platform::SocketHandle s = -1;
    EXPECT_EQ(ConnectViaProxy(&s, Loopback(80), HttpsAt(proxy.port(), "u", "p")), kHttpGaveUp);
    EXPECT_GE(s, 0);  // replaced once more, left for the caller
    platform::CloseSocket(s);
    // With a user name the NTLM attempts are made too, which adds two connections to the four of a
    // configuration without one.
    EXPECT_EQ(connections, 6);
}

TEST(ProxyHandshake, UnreachableProxiesAndDirect) {
    // Nothing listens on this port, so connects to it fail. Both SOCKS types share one code for
    // that, while HTTPS and the direct connect each have their own.
    const uint16_t closed = prototest::FreePort();
    platform::SocketHandle s = -1;
    EXPECT_EQ(ConnectViaProxy(&s, Loopback(1), Socks5At(closed)), kSocksConnectFailed);
    platform::CloseSocket(s);
    s = -1;
    EXPECT_EQ(ConnectViaProxy(&s, Loopback(1), Socks4At(closed)), kSocksConnectFailed);
    platform::CloseSocket(s);
    s = -1;
    EXPECT_EQ(ConnectViaProxy(&s, Loopback(1), HttpsAt(closed)), kHttpConnectFailed);
    platform::CloseSocket(s);
    ProxyConfig none;
    // An all-zero configuration means no proxy: ConnectViaProxy goes straight to the target.
    std::memset(&none, 0, sizeof none);
    s = -1;
    // The closed port is now the target itself, as there is no proxy in between.
    EXPECT_EQ(ConnectViaProxy(&s, Loopback(closed), none), kProxyDirectFailed);
    platform::CloseSocket(s);
    LoopbackServer target(prototest::Echo);
    s = -1;
    ASSERT_EQ(ConnectViaProxy(&s, Loopback(target.port()), none), kProxyOk);
    prototest::ExpectEchoThrough(s, 1000);
    platform::CloseSocket(s);
    // A type outside the known ones is an error of its own and does not fall back to a direct
    // connect.
    none.type = 9;
    s = -1;
    EXPECT_EQ(ConnectViaProxy(&s, Loopback(1), none), kProxyUnknownType);
    platform::CloseSocket(s);
}

// The wire layer's connect reads proxy.cfg from the working folder each time.
TEST(ProxyHandshake, ConnectUrlFollowsProxyCfg) {
    yxtest::TempDir dir;
    // The working folder belongs to the whole process, so it is kept here and put back at the end,
    // before the temporary folder is removed.
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    std::atomic<int> tunnels{0};
    LoopbackServer proxy([&](platform::SocketHandle c) {
        ++tunnels;
        RecvN(c, 9);
        platform::SendAll(c, "\x00\x5A\0\0\0\0\0\0", 8, 1000);
        prototest::Echo(c);
    });
    yxtest::WriteFile(dir / "proxy.cfg",
                      "proxy_type=socks4\n[socks4]\nserver=127.0.0.1\nport=" + std::to_string(proxy.port()) + "\n");
    // The fake proxy does not connect to port 4999; it grants the request and echoes by itself. A
    // working echo together with one counted tunnel shows that the connect went through proxy.cfg.
    platform::SocketHandle s = ConnectUrl("tcp://127.0.0.1:4999", 2000);
    ASSERT_GE(s, 0);
    prototest::ExpectEchoThrough(s, 2000);
    platform::CloseSocket(s);
    EXPECT_EQ(tunnels, 1);
    // Without the file the same call connects directly (and here fails).
    std::filesystem::remove(dir / "proxy.cfg");
    // The proxy is still running, so a negative handle here means that it was not used once the
    // file was gone.
    EXPECT_LT(ConnectUrl(("tcp://127.0.0.1:" + std::to_string(prototest::FreePort())).c_str(), 500), 0);
    std::filesystem::current_path(old);
}

// Exact reads take what arrives in pieces; a limit of 0 still allows one look.
TEST(ProxyHandshake, ExactTransfers) {
    LoopbackServer peer([&](platform::SocketHandle c) {
        SendBytesOneByOne(c, "abcdef");
        // Keeps the connection open after the last byte, so that the read with a limit of 0 below
        // finds an open but empty socket and not a closed one.
        platform::SleepMs(200);
    });
    platform::SocketHandle s = platform::OpenTcpSocket();
    ASSERT_TRUE(platform::ConnectWithTimeout(s, platform::LoopbackAddress(), peer.port(), 1000));
    char buf[8] = {};
    size_t got = 0;
    // Asks for four of the six bytes; "ef" has to stay in the socket for the next read.
    ASSERT_TRUE(RecvExact(s, buf, 4, 1000, {}, &got));
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    // The last two bytes are sent 2 ms apart, so 50 ms is ample for them to arrive.
    platform::SleepMs(50);
    EXPECT_TRUE(RecvExact(s, buf, 2, 0, {}, &got));  // already there: one look is enough
    EXPECT_EQ(std::string(buf, 2), "ef");
    EXPECT_FALSE(RecvExact(s, buf, 1, 0, {}, &got));  // nothing more within no time
    EXPECT_EQ(got, 0u);
    // The limit of 300 ms is longer than the peer's remaining wait, so this read ends with the
    // close. On failure the count is set as well, here to 0.
    EXPECT_FALSE(RecvExact(s, buf, 3, 300, {}, &got));  // the peer closes first
    EXPECT_EQ(got, 0u);
    platform::CloseSocket(s);
}

// Credentials never reach the log, whatever fails.
TEST(ProxyHandshake, CredentialsStayOutOfTheLog) {
    // Static so that the echo function, a lambda without captures, can reach it. It survives a
    // repeated run of the test, which is why it is cleared first.
    static std::vector<std::string> lines;
    lines.clear();
    ClientLog::SetEcho([](const char* line) { lines.emplace_back(line); });
    LoopbackServer proxy([&](platform::SocketHandle c) {
        RecvN(c, 4);
        platform::SendAll(c, "\x05\x02", 2, 1000);
        // Version and name length, the ten characters of the user name, the password length and
        // the twelve of the password: 25 bytes. The credentials have thus really been sent before
        // the refusal.
        RecvN(c, 2 + 10 + 1 + 12);
        platform::SendAll(c, "\x01\x01", 2, 1000);
    });
    platform::SocketHandle s = -1;
    EXPECT_EQ(ConnectViaProxy(&s, Loopback(1), Socks5At(proxy.port(), "SecretUser", "SecretPass12")), kSocks5AuthRefused);
    platform::CloseSocket(s);
    // The echo is taken away before the lines are read, so that no later log call adds to them.
    ClientLog::SetEcho(nullptr);
    // Without at least one logged line the loop below would pass without having checked anything.
    ASSERT_FALSE(lines.empty());
    for (const std::string& l : lines) {
        EXPECT_EQ(l.find("SecretUser"), std::string::npos) << l;
        EXPECT_EQ(l.find("SecretPass12"), std::string::npos) << l;
    }
}

}  // namespace
