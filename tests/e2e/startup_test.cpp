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

}  // namespace
