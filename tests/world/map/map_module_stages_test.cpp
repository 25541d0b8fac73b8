// The feature modules' share of a frame on a loaded map: their timers every
// frame, their world tick only in the game, and their four draw stages in
// order (over the ticker, over the wear warnings, before the UI, over it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gfx/fake_display.h"
#include "tests/world/map/map_fixture.h"
#include "world/world_modules.h"

namespace maptest {
namespace {

std::vector<std::string> g_stageCalls;

class StageRecordingModules : public WorldModules {
public:
    void Tick(uint32_t ms) override { g_stageCalls.push_back("Tick" + std::to_string(ms)); }
    void TickWorld(uint32_t ms) override { g_stageCalls.push_back("TickWorld" + std::to_string(ms)); }
    void Draw(WorldDrawStage s) override { g_stageCalls.push_back("Draw" + std::to_string(static_cast<int>(s))); }
};

class MapModuleStagesTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        g_stageCalls.clear();
        SetWorldModules(&modules);
        Make();
        data->SetDisplay(&display);
        ASSERT_TRUE(data->EnterMap("qw0001", "东门镇", 1, 1));
    }
    void TearDown() override {
        data.reset();
        SetWorldModules(nullptr);
        MapTest::TearDown();
    }
    StageRecordingModules modules;
    gfxtest::FakeDisplay display;
};

TEST_F(MapModuleStagesTest, InTheGameTheTimersRunBeforeTheWorldTick) {
    SetGameState(kStateInGame);
    clock.AdvanceMs(services.frameMs);
    data->Update();
    EXPECT_EQ(g_stageCalls, (std::vector<std::string>{"Tick29", "TickWorld29"}));
    // Leaving (a log-out pending): the map still shows, but only the timers run.
    g_stageCalls.clear();
    SetGameState(kStateLeaving, kLeaveToLogin, kLogoutPending);
    clock.AdvanceMs(services.frameMs);
    data->Update();
    EXPECT_EQ(g_stageCalls, (std::vector<std::string>{"Tick29"}));
}

TEST_F(MapModuleStagesTest, AllFourStagesAreDrawnInOrderOverAPlacedPlayer) {
    SetGameState(kStateInGame);
    data->Draw();
    EXPECT_EQ(g_stageCalls, (std::vector<std::string>{"Draw0", "Draw1", "Draw2", "Draw3"}));
    // A player not placed yet: nothing of the map, so only the whole-screen stages.
    g_stageCalls.clear();
    px = -1;
    data->Draw();
    EXPECT_EQ(g_stageCalls, (std::vector<std::string>{"Draw2", "Draw3"}));
}

}  // namespace
}  // namespace maptest
