#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/e2e/client_support.h"

namespace {

using yxtest::ClientRun;

TEST(ClientStartup, RunsFramesAndShutsDownInOrderOnClose) {
    ClientRun client;
    client.Start();
    ASSERT_TRUE(client.WaitForLog("GameData Init Succeeded", 120)) << client.Log() << client.Stderr();
    std::this_thread::sleep_for(std::chrono::seconds(1));  // a few paced frames
    EXPECT_EQ(client.Close(), 0) << client.Log() << client.Stderr();
    EXPECT_TRUE(client.LogHasInOrder({"Start Client", "Start GameDevice", "Init FileMgr succeeded",
                                      "Load config succeeded", "CreateDisplay succeeded",
                                      "CreateSoundMgr succeeded", "Init CLString succeeded",
                                      "Create InputMgr succeeded", "GameDevice Init Succeeded",
                                      "gamedevice new--", "ResTemplateMgr Init succeeded", "ItemMgr Init succeeded",
                                      "SkillMgr Init succeeded", "All Other Mgr Init succeeded",
                                      "NetClient Init succeeded", "NetClient Init succeeded", "GameData Init Succeeded",
                                      "gamedata new--", "begin gamedata destruction", "release netclient",
                                      "delete account", "delete msgque", "delete skillmgr", "delete itemmgr",
                                      "delete ResTemplateMgr", "GameData destroyed", "begin gamedevice destruction",
                                      "delete inputmgr", "release CLString"}))
        << client.Log();
}

TEST(ClientStartup, MissingUpdateConfigEndsWithMinusOne) {
    ClientRun client;
    std::filesystem::remove(client.folder() / "update.cfg");
    client.Start();
    EXPECT_EQ(client.Wait(60), 255);
    EXPECT_TRUE(client.LogHasInOrder({"Failed to load update.cfg"})) << client.Log();
    EXPECT_FALSE(client.LogHasInOrder({"Start Client"}));
}

// The start-up scene as a player sees it: the real client in a real X window
// (the test runs under Xvfb, screen 1920x1080x24), grabbed from the screen.
// The window is centred; the panel's title area never changes between frames.
TEST(ClientStartup, StartupSceneMatchesGolden) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (the test command provides Xvfb)";
    ClientRun client;
    client.Start("", "SDL_VIDEODRIVER=x11");
    ASSERT_TRUE(client.WaitForLog("GameData Init Succeeded", 120)) << client.Log() << client.Stderr();
    const std::string shot = (client.folder() / "shot.png").string();
    const std::string golden = (yxtest::SourceDir() / "tests/e2e/golden/startup_title.png").string();
    const std::string grab = "import -window root '" + shot + "' && convert '" + shot +
                             "' -crop 512x100+704+456 +repage '" + shot + ".crop.png' && compare -metric AE '" +
                             shot + ".crop.png' '" + golden + "' null: 2>'" + shot + ".ae'";
    // Keep grabbing until the scene matches: on a loaded machine the first
    // frames and the grab itself can take long, so the limit is generous.
    bool same = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!same && client.Running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        same = yxtest::Shell(grab);
    }
    EXPECT_TRUE(same) << "differing pixels: " << yxtest::ReadFile(shot + ".ae");
    EXPECT_EQ(client.Close(), 0) << client.Log();
}

}  // namespace
