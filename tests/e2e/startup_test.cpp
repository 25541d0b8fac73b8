#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <filesystem>
#include <thread>

#include "net/proto/codec.h"
#include "net/proto/net_link.h"
#include "platform/clock.h"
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
// block, and the hand-off text naming the zone and the account. Started with
// "-fromlauncher", the client shows no title page and logs in to that zone.
TEST(ClientStartup, ALauncherStartLogsInToTheHandedZoneAtOnce) {
    constexpr const char* kBlock = "AE5BFC84_8563_0143_4B00_0B87316C82F5";  // the launcher's block
    constexpr size_t kStampAt = 426, kTextAt = 446, kBlockSize = 2198;
    ASSERT_EQ(CodecLoad((yxtest::GameDir() / "resbin" / "ov_cs.bin").string()), 0);
    ClientRun client;
    yxtest::ServerRun server(client.folder());
    ASSERT_TRUE(server.Start()) << yxtest::ReadFile(client.folder() / "testserver.txt");
    int zonePort = 0;
    std::istringstream ports(yxtest::ReadFile(client.folder() / "ready.txt"));
    for (std::string word; ports >> word;)
        if (word.rfind("g1=", 0) == 0) zonePort = std::atoi(word.c_str() + 3);
    ASSERT_GT(zonePort, 0);
    platform::SocketHandle listener = vnet_listen("tcp://127.0.0.1:0?reuse=1", 1);
    ASSERT_GE(listener, 0);
    yxtest::WriteFile(client.folder() / "atptest.cfg",
                      "valid=3\r\nhost=127.0.0.1\r\nport=" + std::to_string(platform::LocalPort(listener)) + "\r\n");

    platform::SharedMemory::Remove(kBlock);
    platform::SharedMemory block;
    ASSERT_TRUE(block.Open(kBlock, kBlockSize));
    auto* bytes = static_cast<uint8_t*>(block.data());
    const std::string zone = "127.0.0.1:" + std::to_string(zonePort);
    const std::string text = zone + " 4001";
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
    NetLinkPtr agent;
    const bool linked = vnet_accept(&agent, listener, nullptr, 120000) >= 0;
    stop = true;
    launcher.join();
    ASSERT_TRUE(linked) << client.Log() << client.Stderr();
    agent->codecVersion = 614;
    bool loggedIn = false;
    for (int i = 0; i < 1200 && !loggedIn && client.Running(); ++i) {
        for (const std::string& line : server.Echo()) loggedIn |= line.rfind("[CltZoneLogin]: ", 0) == 0;
        if (!loggedIn) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(loggedIn) << client.Log() << client.Stderr();
    EXPECT_TRUE(client.LogHasInOrder({"launcher: the zone " + zone})) << client.Log();
    EXPECT_EQ(yxtest::AgentQuery(agent.get(), client, "string.find(Win_GetCurScreen() or '', 'titleui', 1, true) and 1 or 0"), 0);
    EXPECT_EQ(yxtest::AgentQuery(agent.get(), client, "6 * 7"), 42) << "the agent answers";
    EXPECT_EQ(client.Close(), 0) << client.Log();
    vnet_close(&agent);
    platform::CloseSocket(listener);
    CodecRelease();
    block.Close();
    platform::SharedMemory::Remove(kBlock);
}

}  // namespace
