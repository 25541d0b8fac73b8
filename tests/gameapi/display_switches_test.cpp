// The actor display switches as the scripts call them: the other-player
// mode with its system lines and the pets-in-view limit it holds back, the
// two name switches and the HP bars.
#include <gtest/gtest.h>

#include <string>

#include "gameapi/chat_lines.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/actor_mgr.h"
#include "world/effect/effect_mgr.h"
#include "world/world_features.h"

namespace apitest {
namespace {

class DisplaySwitchesWatching : public WorldFeatures {
public:
    bool IsArenaWatching() override { return watching; }
    bool watching = false;
};

class DisplaySwitchesTest : public GameApiTest {
protected:
    void SetUp() override {
        GameApiTest::SetUp();
        Make();
        ShowScreen("entry");
        SetChatPlayerNameSource([]() -> const char* { return "我"; });
        ASSERT_NE(g_pActorMgr, nullptr);
        ResetActorDisplayOptions();
        SetWorldFeatures(&features);
    }
    void TearDown() override {
        SetWorldFeatures(nullptr);
        ResetActorDisplayOptions();
        GameApiTest::TearDown();
    }
    // The system line the call showed ("" when none).
    std::string Toggle() {
        Run("fired = ''");
        Run("ToggleOtherPlayer()");
        return Global("fired");
    }

    DisplaySwitchesWatching features;
};

TEST_F(DisplaySwitchesTest, OtherPlayerModesCycleWithTheirLinesAndHoldBackPets) {
    g_pActorMgr->SetPetMaxNumInView(7);
    const char* labels[6] = {"显示全部玩家", "隐藏玩家名字", "隐藏玩家身体", "隐藏非队友玩家", "隐藏所有玩家脚印",
                             "隐藏所有玩家"};
    for (int i = 1; i <= 6; ++i) {
        const int mode = i % 6;
        SCOPED_TRACE(mode);
        EXPECT_NE(Toggle().find(labels[mode]), std::string::npos);
        EXPECT_EQ(ActorDisplay().mode, mode);
        EXPECT_EQ(ActorDisplay().arenaRestoreMode, mode);
        // No pet is made while players are hidden; mode 0 gives the limit back.
        EXPECT_EQ(g_pActorMgr->GetPetMaxNumInView(), mode == 0 ? 7 : 0);
    }
    Run("a = IsHidePlayer(0)");
    EXPECT_EQ(Global("a"), "1");
}

TEST_F(DisplaySwitchesTest, ASpectatorsSwitchingLeavesTheModeTheArenaRestores) {
    Toggle();
    features.watching = true;
    Toggle();
    EXPECT_EQ(ActorDisplay().mode, 2);
    EXPECT_EQ(ActorDisplay().arenaRestoreMode, 1);
}

TEST_F(DisplaySwitchesTest, TheNameSwitchesFlipEachTime) {
    ASSERT_TRUE(ActorDisplay().showActorNames);
    ASSERT_TRUE(ActorDisplay().showItemNames);
    Run("ToggleActorName()");
    EXPECT_FALSE(ActorDisplay().showActorNames);
    EXPECT_TRUE(ActorDisplay().showItemNames);
    Run("ToggleItemName() ToggleItemName() ToggleItemName()");
    EXPECT_FALSE(ActorDisplay().showItemNames);
    Run("ToggleActorName()");
    EXPECT_TRUE(ActorDisplay().showActorNames);
}

TEST_F(DisplaySwitchesTest, TheHpBarSwitchFlipsEachTime) {
    EffectMgr* fx = EffectMgr::Instance();
    ASSERT_NE(fx, nullptr);
    ASSERT_TRUE(fx->DrawOverlay());
    Run("ToggleHPBar()");
    EXPECT_FALSE(fx->DrawOverlay());
    Run("ToggleHPBar()");
    EXPECT_TRUE(fx->DrawOverlay());
}

}  // namespace
}  // namespace apitest
