#include <gtest/gtest.h>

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
