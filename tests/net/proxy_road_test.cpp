// The log-in road through the proxy of proxy.cfg: the directory and the game
// zone are reached through a SOCKS5 relay on 127.0.0.1, and a proxy that
// never answers gives way at once when the zone connect is cancelled.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "tests/net/net_fixture.h"
#include "tests/net/proto/loopback_servers.h"

namespace nettest {
namespace {

// A SOCKS5 proxy without authentication that relays one connection at a time.
void Socks5Relay(platform::SocketHandle c, std::atomic<int>* tunnels, const std::atomic<bool>* stop) {
    uint8_t hello[2 + 255];
    if (platform::RecvAll(c, hello, 2, 3000) != 2 || hello[0] != 5) return;
    if (platform::RecvAll(c, hello + 2, hello[1], 3000) != hello[1]) return;
    const uint8_t method[2] = {5, 0};
    platform::SendAll(c, method, 2, 3000);
    uint8_t req[10];
    if (platform::RecvAll(c, req, 10, 3000) != 10 || req[1] != 1 || req[3] != 1) return;
    uint32_t address = 0;
    std::memcpy(&address, req + 4, 4);
    const uint16_t port = static_cast<uint16_t>(req[8] << 8 | req[9]);
    platform::SocketHandle t = platform::OpenTcpSocket();
    if (t < 0 || !platform::ConnectWithTimeout(t, address, port, 3000)) {
        const uint8_t refused[10] = {5, 5, 0, 1};
        platform::SendAll(c, refused, 10, 3000);
        platform::CloseSocket(t);
        return;
    }
    const uint8_t granted[10] = {5, 0, 0, 1};
    platform::SendAll(c, granted, 10, 3000);
    ++*tunnels;
    // Either side closing ends the tunnel.
    char buf[8192];
    auto pass = [&](platform::SocketHandle from, platform::SocketHandle to) {
        const int r = platform::WaitReadable(from, 20);
        if (r == 0) return true;
        if (r < 0) return false;
        const int n = platform::RecvOnce(from, buf, sizeof buf, 0);
        return n > 0 && platform::SendAll(to, buf, size_t(n), 3000) == n;
    };
    while (!*stop && pass(c, t) && pass(t, c)) {
    }
    platform::CloseSocket(t);
}

class ProxyRoadTest : public NetTest {
protected:
    void WriteProxy(uint16_t port) {
        std::ofstream(dir_.path() / "proxy.cfg") << "proxy_type=socks5\n[socks5]\nserver=127.0.0.1\nport=" << port << "\n";
    }
};

TEST_F(ProxyRoadTest, DirectoryAndZoneThroughSocks5) {
    std::atomic<int> tunnels{0};
    std::atomic<bool> stop{false};
    prototest::LoopbackServer relay([&](platform::SocketHandle c) { Socks5Relay(c, &tunnels, &stop); });
    // The game link still holds a tunnel when the case ends.
    struct StopOnExit {
        std::atomic<bool>& stop;
        ~StopOnExit() { stop = true; }
    } stopOnExit{stop};
    ASSERT_TRUE(relay.ok());
    WriteProxy(relay.port());
    StartServer();
    MakeGame();
    ASSERT_NO_FATAL_FAILURE(LogInToCharacterList());
    EXPECT_EQ(GetCharCount(), 3);
    EXPECT_EQ(tunnels.load(), 2);
}

TEST_F(ProxyRoadTest, SilentProxyGivesWayToTheStopRequest) {
    std::atomic<bool> held{false};
    prototest::LoopbackServer silent([&](platform::SocketHandle c) {
        held = true;
        char b[16];
        // Takes the greeting and never answers until the client goes.
        while (platform::RecvOnce(c, b, sizeof b, 100) != 0 && held) {
        }
    });
    ASSERT_TRUE(silent.ok());
    WriteProxy(silent.port());
    MakeGame();
    ASSERT_TRUE(StartZoneConnect("tcp://127.0.0.1:9", false, false));
    const uint32_t start = platform::NowMs();
    while (!held && platform::NowMs() - start < 3000) platform::SleepMs(5);
    ASSERT_TRUE(held.load());
    platform::SleepMs(50);
    const uint32_t t0 = platform::NowMs();
    StopZoneConnectThread();
    EXPECT_LT(platform::NowMs() - t0, 500u);
    held = false;
    EXPECT_EQ(services.net->link(), nullptr);
}

}  // namespace
}  // namespace nettest
