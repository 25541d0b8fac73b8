#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/e2e/client_support.h"

namespace {

TEST(ClientStartup, RunsFramesAndShutsDownInOrderOnClose) {
    yxtest::ClientRun client;
    EXPECT_EQ(client.Run(4), 0) << client.Log() << yxtest::ReadFile(client.folder() / "stderr.txt");
    EXPECT_TRUE(client.LogHasInOrder({"Start Client", "Start GameDevice", "GameDevice Init Succeeded",
                                      "gamedevice new--", "GameData Init Succeeded", "gamedata new--",
                                      "begin gamedevice destruction"}))
        << client.Log();
}

TEST(ClientStartup, MissingUpdateConfigEndsWithMinusOne) {
    yxtest::ClientRun client;
    std::filesystem::remove(client.folder() / "update.cfg");
    EXPECT_EQ(client.Run(10), 255);
    EXPECT_TRUE(client.LogHasInOrder({"Failed to load update.cfg"})) << client.Log();
}

}  // namespace

namespace {

// The start-up scene as a player sees it: the real client in a real X window
// (the test runs under Xvfb, screen 1920x1080x24), grabbed from the screen.
TEST(ClientStartup, StartupSceneMatchesGolden) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (the test command provides Xvfb)";
    yxtest::ClientRun client;
    const std::string shot = (client.folder() / "shot.png").string();
    // Grab the screen while the client runs, then let it close.
    std::string grab = "(sleep 4; import -window root '" + shot + "') &";
    ASSERT_EQ(std::system(grab.c_str()), 0);
    EXPECT_EQ(client.Run(6, "", "SDL_VIDEODRIVER=x11"), 0) << client.Log();
    ASSERT_TRUE(std::filesystem::exists(shot));
    // The window is centred on the screen; its title area never changes.
    const std::string golden = (yxtest::SourceDir() / "tests/e2e/golden/startup_title.png").string();
    std::string cmd = "convert '" + shot + "' -crop 512x100+704+456 +repage '" + shot + ".crop.png' && " +
                      "compare -metric AE '" + shot + ".crop.png' '" + golden + "' null: 2>'" + shot + ".ae'";
    int rc = std::system(cmd.c_str());
    EXPECT_EQ(rc, 0) << "differing pixels: " << yxtest::ReadFile(shot + ".ae");
}

}  // namespace
