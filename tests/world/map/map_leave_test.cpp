// Leaving the game for the character page: after the log-out wait nothing of
// the world stays loaded, drawn or heard.
#include <gtest/gtest.h>

#include "tests/world/map/map_fixture.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/effect/effect_mgr.h"
#include "world/effect/hud.h"
#include "world/map/map_state.h"

namespace maptest {
namespace {

class GameDataMapTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        UseGameFiles({"avatar/npc/_npc_.txt", "resbin/ov_cmon.bin", "resbin/ov_npc.bin"});
    }
};

TEST_F(GameDataMapTest, LeavingFromTheGameResetsTheWorld) {
    px = 1200 + 250;  // by the fountain: its sound plays
    py = 600;
    Make();
    SetGameState(kStateLoadingMap);
    ASSERT_TRUE(data->EnterMap("qw0001", "东门镇", 1, 1));
    SetGameState(kStateInGame);
    data->OnEnterWorld("hero");
    ASSERT_NE(data->actorMgr()->CreateActor(40001, kActorMonster, 1001, 0, 0), nullptr);
    EffectMgr::Instance()->AddFlyingNumber(5, 0, px, py, 0, 0, 0);
    HudTextList::Instance()->Add("x", 0, 0, 0, 150000, 12);
    data->PostChatMsg(1228, "amy", "trade?", 0, 0);
    clock.AdvanceMs(29);
    data->Update();
    ASSERT_EQ(services.played.size(), 1u);
    ASSERT_EQ(services.playing.size(), 1u);
    ASSERT_GT(EffectMgr::Instance()->CountObjects(), 0);

    data->LeaveGame(kLeaveToActorSelect);
    ASSERT_EQ(GetGameState(), kStateLeaving);
    // The log-out request waits; the world stays meanwhile.
    services.frameMs = 1000;
    for (int i = 0; i < 10 && GetGameState() == kStateLeaving; ++i) {
        clock.AdvanceMs(services.frameMs);
        data->Update();
    }
    EXPECT_EQ(GetGameState(), kStateActorSelect);
    EXPECT_FALSE(data->mapLoaded());
    EXPECT_STREQ(data->mapIdText(), "");
    EXPECT_EQ(data->mainPlayer(), nullptr);
    EXPECT_TRUE(data->actorMgr()->Actors().empty());
    EXPECT_EQ(EffectMgr::Instance()->CountObjects(), 0);
    EXPECT_TRUE(HudTextList::Instance()->Entries().empty());
    EXPECT_EQ(data->GetMsgQueue(1228).Size(), 0);
    // The map's own sounds stop, every other effect with them, and music 0 plays.
    EXPECT_TRUE(services.playing.empty());
    EXPECT_EQ(services.stoppedAll, 1);
    ASSERT_FALSE(services.music.empty());
    EXPECT_EQ(services.music.back(), (std::vector<int>{0, -1, 0}));

    // Entering again starts from a clean world.
    SetGameState(kStateLoadingMap);
    ASSERT_TRUE(data->EnterMap("qw0001", "东门镇", 1, 1));
    EXPECT_TRUE(data->mapLoaded());
    EXPECT_TRUE(data->actorMgr()->Actors().empty());
}

// Each destination's page and state; only the way back to the log-in page
// starts the log-in objects again.
TEST_F(GameDataMapTest, EachDestinationHasItsPageAndOnlyTheLogInPageRestartsTheSignOn) {
    struct Case {
        int32_t destination;
        const char* screen;
        int32_t state;
        int restarts;
    };
    const Case cases[] = {{kLeaveToActorSelect, "actorsel", kStateActorSelect, 0},
                          {kLeaveToEntry, "entry", kStateLoginPage, 1},
                          {kLeaveToLogin, "zonesel", kStateLoginPage, 0},
                          {2, "zonesel", kStateLoginPage, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        Make();
        services.signOnRestarts = 0;
        SetGameState(kStateLoadingMap);
        ASSERT_TRUE(data->EnterMap("qw0001", "东门镇", 1, 1));
        SetGameState(kStateInGame);
        data->OnEnterWorld("hero");
        data->LeaveGame(c.destination);
        services.frameMs = 1000;
        for (int i = 0; i < 10 && GetGameState() == kStateLeaving; ++i) {
            clock.AdvanceMs(services.frameMs);
            data->Update();
        }
        EXPECT_EQ(GetGameState(), c.state);
        EXPECT_STREQ(GetCurScreenName(), c.screen);
        EXPECT_FALSE(data->mapLoaded());
        EXPECT_EQ(services.signOnRestarts, c.restarts);
        data.reset();
    }
}

}  // namespace
}  // namespace maptest
