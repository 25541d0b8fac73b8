// What the game data's start-up hands the network: the test agent's link
// (connected on the main thread before its pump runs) and the client type
// read from client.typ, as the zone server receives it.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <string>
#include <thread>

#include "core/atp_agent.h"
#include "net/proto/atp_net_link.h"
#include "platform/quit_signals.h"
#include "tests/net/net_fixture.h"
#include "tests/net/proto/loopback_servers.h"

namespace nettest {
namespace {

class StartUpTest : public NetTest {
protected:
    void TearDown() override {
        SetAtpLinkFactory(nullptr);
        NetTest::TearDown();
    }
};

// The controller sits behind a proxy that takes the greeting and never
// answers, so the connect would wait its whole 10 s: a quit signal ends it
// at once, and the start-up goes on to the pump that ends the client.
TEST_F(StartUpTest, AQuitSignalEndsTheTestAgentsConnect) {
    std::atomic<bool> greeted{false};
    prototest::LoopbackServer silentProxy([&](platform::SocketHandle c) {
        uint8_t b[16];
        if (platform::RecvOnce(c, b, sizeof b, 3000) > 0) greeted = true;
        platform::RecvOnce(c, b, sizeof b, 5000);  // until the client goes
    });
    ASSERT_TRUE(silentProxy.ok());
    Put("proxy.cfg", "proxy_type=socks5\n[socks5]\nserver=127.0.0.1\nport=" + std::to_string(silentProxy.port()) + "\n");
    Put("atptest.cfg", "valid=1\r\nhost=127.0.0.1\r\nport=4999\r\n");
    InstallAtpNetLink();
    struct sigaction before {};
    sigaction(SIGTERM, nullptr, &before);
    platform::InstallQuitSignals();
    platform::ResetQuitSignalForTests();
    std::thread signaller([&] {
        for (int i = 0; i < 500 && !greeted; ++i) platform::SleepMs(10);
        raise(SIGTERM);
    });
    const uint32_t start = platform::NowMs();
    MakeGame();
    const uint32_t spent = platform::NowMs() - start;
    signaller.join();
    sigaction(SIGTERM, &before, nullptr);
    platform::ResetQuitSignalForTests();
    EXPECT_TRUE(greeted);
    EXPECT_LT(spent, 6000u);  // the greeting wait (at most 5 s), then one slice
    EXPECT_NE(Log().find("Test agent: the connect to 127.0.0.1:4999 gave way to a quit signal"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Test agent: cannot connect"), std::string::npos) << Log();
}

// client.typ's number leaves in the zone log-in's flag byte.
TEST_F(StartUpTest, TheClientTypeReachesTheZoneServer) {
    Put("client.typ", "7\n");
    StartServer();
    MakeGame();
    EXPECT_EQ(data->clientType(), 7);
    LogInToCharacterList();
    std::string login;
    for (const std::string& line : server->Echo())
        if (line.rfind("[CltZoneLogin]: ", 0) == 0) login = line;
    ASSERT_FALSE(login.empty());
    EXPECT_NE(login.find(" flag=7 "), std::string::npos) << login;
}

}  // namespace
}  // namespace nettest
