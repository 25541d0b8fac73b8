#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <filesystem>
#include <thread>

#include "core/account_data.h"
#include "net/proto/codec.h"
#include "net/proto/net_link.h"
#include "platform/clock.h"
#include "platform/gbk.h"
#include "platform/net_socket.h"
#include "platform/shared_memory.h"
#include "tests/e2e/client_support.h"
#include "tests/e2e/server_run.h"

namespace {

using yxtest::ClientRun;

TEST(ClientStartup, RunsFramesAndShutsDownInOrderOnClose) {
    ClientRun client;
    client.Start();
    ASSERT_TRUE(client.WaitForLog("GameData Init Succeeded", 120)) << client.Log() << client.Stderr();
    std::this_thread::sleep_for(std::chrono::seconds(1));  // a few paced frames
    EXPECT_EQ(client.Close(), 0) << client.Log() << client.Stderr();
    // The string table loads right after the file manager: a display that
    // falls back needs its text.
    EXPECT_TRUE(client.LogHasInOrder({"Start Client", "Start GameDevice", "Init FileMgr succeeded",
                                      "Init CLString succeeded", "Load config succeeded", "CreateImageLib succeeded",
                                      "CreateDisplay succeeded", "CreateSoundMgr succeeded",
                                      "Create InputMgr succeeded", "GameDevice Init Succeeded",
                                      "gamedevice new--", "ResTemplateMgr Init succeeded", "ItemMgr Init succeeded",
                                      "SkillMgr Init succeeded", "All Other Mgr Init succeeded",
                                      "NetClient Init succeeded", "NetClient Init succeeded", "GameData Init Succeeded",
                                      "gamedata new--", "begin gamedata destruction", "release netclient",
                                      "delete account", "delete msgque", "delete skillmgr", "delete itemmgr",
                                      "delete ResTemplateMgr", "GameData destroyed", "begin gamedevice destruction",
                                      "delete inputmgr", "delete soundmgr", "delete imagelib", "delete display",
                                      "release CLString"}))
        << client.Log();
    // The embedded pages asked the component framework, which is not there.
    EXPECT_NE(client.Stderr().find("[Quillon_Error] Load Morrowit.dll Fail.\n"), std::string::npos) << client.Stderr();
}

TEST(ClientStartup, MissingUpdateConfigEndsWithMinusOne) {
    ClientRun client;
    std::filesystem::remove(client.folder() / "update.cfg");
    client.Start();
    EXPECT_EQ(client.Wait(60), 255);
    EXPECT_TRUE(client.LogHasInOrder({"Failed to load update.cfg"})) << client.Log();
    EXPECT_FALSE(client.LogHasInOrder({"Start Client"}));
}

// The first frames as a player sees them: the real client in a real X window
// (an X server of the test's own, Xvfb 1920x1080x24) shows the title page;
// its emblem and name are compared, the mouse resting outside them.
TEST(ClientStartup, TitlePageIsTheFirstScreen) {
    ClientRun client;
    ASSERT_TRUE(client.UsePrivateDisplay()) << "no X server of our own (Xvfb)";
    client.Start("", "SDL_VIDEODRIVER=x11");
    ASSERT_TRUE(client.WaitForLog("GameData Init Succeeded", 120)) << client.Log() << client.Stderr();
    ASSERT_TRUE(client.FindWindow()) << "no client window";
    std::string why;
    // On a loaded machine the first frames and the grab itself can take long,
    // so the limit is generous.
    EXPECT_TRUE(client.MatchesGolden("startup_title", 120, &why, [&client] { client.MouseTo(1000, 740); },
                                     "1024x300+0+100"))
        << why;
    EXPECT_EQ(client.Close(), 0) << client.Log();
}

// The launcher's side of its block, as the launcher leaves it before it
// starts the client: a tick stamp it keeps fresh until the client takes the
// block, and the hand-off text naming the zone and the account. The client
// is started with "-fromlauncher" beside our test server (its zone G1 is the
// handed zone) and links its test agent to the case.
class LauncherStart {
public:
    explicit LauncherStart(const std::string& serverArgs = "") {
        EXPECT_EQ(CodecLoad((yxtest::GameDir() / "resbin" / "ov_cs.bin").string()), 0);
        serverUp_ = server.Start(serverArgs);
        std::istringstream ports(yxtest::ReadFile(client.folder() / "ready.txt"));
        for (std::string word; ports >> word;)
            if (word.rfind("g1=", 0) == 0) zonePort = std::atoi(word.c_str() + 3);
        zone = "127.0.0.1:" + std::to_string(zonePort);
        listener_ = vnet_listen("tcp://127.0.0.1:0?reuse=1", 1);
        yxtest::WriteFile(client.folder() / "atptest.cfg",
                          "valid=3\r\nhost=127.0.0.1\r\nport=" + std::to_string(platform::LocalPort(listener_)) + "\r\n");
    }
    ~LauncherStart() {
        vnet_close(&agent);
        if (listener_ >= 0) platform::CloseSocket(listener_);
        CodecRelease();
        block_.Close();
        platform::SharedMemory::Remove(kBlock);
    }
    bool Ready() const { return serverUp_ && zonePort > 0 && listener_ >= 0; }
    // Writes the block for the account, starts the client and waits for its
    // agent; false when no agent came.
    bool Start(const std::string& account) {
        platform::SharedMemory::Remove(kBlock);
        if (!block_.Open(kBlock, kBlockSize)) return false;
        auto* bytes = static_cast<uint8_t*>(block_.data());
        const std::string text = zone + " " + account;
        std::memcpy(bytes + kTextAt, text.c_str(), text.size() + 1);
        std::atomic<bool> stop{false};
        std::thread launcher([&] {
            // State 1: the client has taken the block.
            for (uint32_t state = 0; !stop && state != 1; std::memcpy(&state, bytes, 4)) {
                const uint32_t stamp = platform::NowMs();
                std::memcpy(bytes + kStampAt, &stamp, 4);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
        client.Start("-fromlauncher");
        const bool linked = vnet_accept(&agent, listener_, nullptr, 120000) >= 0;
        stop = true;
        launcher.join();
        if (linked) agent->codecVersion = 614;
        return linked;
    }
    // Waits until the server has the zone log-in.
    bool ZoneLogInArrived() {
        for (int i = 0; i < 1200 && client.Running(); ++i) {
            for (const std::string& line : server.Echo())
                if (line.rfind("[CltZoneLogin]: ", 0) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // The snippet's texts go as the client's scripts hold them (GBK).
    int Query(const std::string& snippet) { return yxtest::AgentQuery(agent.get(), client, platform::Utf8ToGbk(snippet)); }

    ClientRun client;
    yxtest::ServerRun server{client.folder()};
    NetLinkPtr agent;
    int zonePort = 0;
    std::string zone;

private:
    static constexpr const char* kBlock = "AE5BFC84_8563_0143_4B00_0B87316C82F5";  // the launcher's block
    static constexpr size_t kStampAt = 426, kTextAt = 446, kBlockSize = 2198;
    bool serverUp_ = false;
    platform::SocketHandle listener_ = -1;
    platform::SharedMemory block_;
};

// Started by the launcher, the client shows no title page and logs in to
// the handed zone.
TEST(ClientStartup, ALauncherStartLogsInToTheHandedZoneAtOnce) {
    LauncherStart run;
    ASSERT_TRUE(run.Ready()) << yxtest::ReadFile(run.client.folder() / "testserver.txt");
    ASSERT_TRUE(run.Start("4001")) << run.client.Log() << run.client.Stderr();
    EXPECT_TRUE(run.ZoneLogInArrived()) << run.client.Log() << run.client.Stderr();
    EXPECT_TRUE(run.client.LogHasInOrder({"launcher: the zone " + run.zone})) << run.client.Log();
    EXPECT_EQ(run.Query("string.find(Win_GetCurScreen() or '', 'titleui', 1, true) and 1 or 0"), 0);
    EXPECT_EQ(run.Query("6 * 7"), 42) << "the agent answers";
    EXPECT_EQ(run.client.Close(), 0) << run.client.Log();
}

// A computer that kept the world list of an earlier log-in (account.dat):
// the launcher's start shows the zone page with that list, on the world the
// account last played, while the handed zone takes the log-in (the zone
// here never answers it, so the page stays).
TEST(ClientStartup, ALauncherStartShowsTheKeptWorldListOnTheZonePage) {
    LauncherStart run("--scenario silent");
    ASSERT_TRUE(run.Ready()) << yxtest::ReadFile(run.client.folder() / "testserver.txt");
    {
        // One world, 晨星, of two zones, as the directory sent it last time.
        std::vector<uint8_t> list(kServerListSize, 0);
        list[0] = 1;
        uint8_t* world = list.data() + 17;
        world[0] = 7;
        const std::string worldName = platform::Utf8ToGbk("晨星");
        std::memcpy(world + 1, worldName.data(), worldName.size());
        world[17] = 2;
        for (int z = 0; z < 2; ++z) {
            uint8_t* zone = world + 18 + z * 56;
            zone[0] = static_cast<uint8_t>(z + 1);
            const std::string zoneName = platform::Utf8ToGbk(z == 0 ? "东区" : "西区");
            std::memcpy(zone + 1, zoneName.data(), zoneName.size());
            zone[17] = 2;
            zone[19] = 1;
            const uint32_t ip = 0x7F000001;
            const uint16_t port = static_cast<uint16_t>(run.zonePort), version = 614;
            std::memcpy(zone + 20, &ip, 4);
            std::memcpy(zone + 24, &port, 2);
            std::memcpy(zone + 26, &version, 2);
            zone[29] = 1;
        }
        std::memcpy(world + 354, "127.0.0.1", 9);
        AccountData::Options options;
        options.path = (run.client.folder() / "accounts" / "account.dat").string();
        AccountData kept(options);
        kept.loginName = "4001";
        kept.GetLoginRecord()->lastWorld = 7;
        kept.GetLoginRecord()->lastZone = 2;
        kept.StoreServerList(list.data());  // saves
    }
    ASSERT_TRUE(run.Start("4001")) << run.client.Log() << run.client.Stderr();
    EXPECT_TRUE(run.ZoneLogInArrived()) << run.client.Log() << run.client.Stderr();
    EXPECT_TRUE(run.client.LogHasInOrder({"launcher: the zone " + run.zone, "Begin GetGameZone"})) << run.client.Log();
    EXPECT_EQ(run.Query("Win_GetCurScreen() == 'zonesel' and 1 or 0"), 1) << run.client.Log();
    EXPECT_EQ(run.Query("Win_IsVisible('UI.zonesel.panel.world1') and string.find(Win_GetText('UI.zonesel.panel.world1'), '晨星', 1, true) and 1 or 0"), 1);
    EXPECT_EQ(run.Query("GetWorldServer(GetCurWorldIndex()) == '晨星' and 1 or 0"), 1);
    EXPECT_EQ(run.client.Close(), 0) << run.client.Log();
}

}  // namespace
