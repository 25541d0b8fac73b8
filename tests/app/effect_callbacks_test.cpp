// The effects' callbacks as the game loop installs them, over the real game
// data and feature modules.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/feature_table.h"
#include "app/game_loop.h"
#include "features/base/feature_modules.h"
#include "net/world/world_message_features.h"
#include "tests/support/logged_test.h"
#include "world/effect/effect_seams.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/world_features.h"

namespace {

// Puts the hub and the effect callbacks in place around each test and takes them down in the
// opposite order, because the callbacks, the installed features and the working directory are
// state for the whole process and would leak into the next test.
class LoopCallbacksTest : public yxtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        FeatureHub().Install();
        SetEffectCallbacks(GameEffectCallbacks());
    }
    void TearDown() override {
        SetEffectCallbacks({});
        FeatureHub().Uninstall();
        std::filesystem::current_path(old_);
        LoggedTest::TearDown();
    }
    GameServices services;
    std::filesystem::path old_;
};

TEST_F(LoopCallbacksTest, LeavingTheWorldEndsTheRiverBattle) {
    // The game data is built on the fixture's services, and it is destroyed by hand before Log()
    // is read so that lines written during its destruction are searched too.
    auto data = std::make_unique<GameData>(services);
    MessageFeatures().SetMatchFlag(true);  // message 1113 sub 3
    ASSERT_TRUE(Features().IsShanheInBattle());
    // Leaving the world has to reach the battle module through the installed callbacks; the
    // missing "not available" line shows that the call found its receiver.
    data->OnLeaveWorld();
    EXPECT_FALSE(Features().IsShanheInBattle());
    data.reset();
    const std::string log = Log();
    EXPECT_NE(log.find("ShanheBattle: battle off"), std::string::npos);
    EXPECT_EQ(log.find("SetInBattle not available"), std::string::npos);
}

}  // namespace
