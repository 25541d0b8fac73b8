// The log-in workers' stops end a connect that waits on a host look-up the
// system takes its time over (here held for 5 s): the directory, zone and
// verifier connects each give way at once, so the stop functions, which
// join on the main thread, never freeze the window.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "net/proto/socket_url.h"
#include "tests/net/net_fixture.h"

namespace nettest {
namespace {

std::atomic<int> g_heldLookups{0};
bool HeldLookup(const std::string&, uint32_t* address) {
    ++g_heldLookups;
    platform::SleepMs(5000);
    *address = 0x0100007F;
    return true;
}

class LoginStopTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        SetHostLookup(&HeldLookup);
        g_heldLookups = 0;
    }
    void TearDown() override {
        data.reset();
        SetHostLookup(nullptr);
        NetTest::TearDown();
    }
};

TEST_F(LoginStopTest, AHeldHostLookUpGivesWayToEachStop) {
    struct Case {
        const char* connect;
        std::function<void()> start;
        std::function<void()> stop;
    };
    const std::string host = "directory.yx.invalid";
    const Case cases[] = {
        {"directory", [] { StartDirServerThread(2); }, [] { StopLoginThreads(1); }},
        {"zone", [] { ASSERT_TRUE(StartZoneConnect("zone.yx.invalid:8611", false, false)); }, [] { StopZoneConnectThread(); }},
        {"verifier",
         [] {
             uint8_t digest[16] = {1};
             ASSERT_TRUE(StartLoginThread("20001", digest, 0));
         },
         [] { StopLoginThreads(1); }},
    };
    yxtest::WriteFile(dir_ / "svaddr.txt", "diraddr = { { name = 'c', addr = { 'tcp://" + host + ":8610' } } }\n");
    services.options.signOnUrl = "tcp://verifier.yx.invalid:8601";
    MakeGame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connect);
        const int before = g_heldLookups;
        c.start();
        const uint32_t waitFrom = platform::NowMs();
        while (g_heldLookups == before && platform::NowMs() - waitFrom < 8000) {
            data->Update();
            platform::SleepMs(5);
        }
        ASSERT_GT(g_heldLookups, before) << Log();
        platform::SleepMs(100);
        const uint32_t start = platform::NowMs();
        c.stop();
        EXPECT_LT(platform::NowMs() - start, 1000u) << Log();
    }
}

}  // namespace
}  // namespace nettest
