// The saved settings over the game data: the pets-in-view limit at start;
// the effect mode: the saved mode acts from the start,
// both setters are stored by the account write, and the throttle follows
// each frame's instant rate and the machine's CPU meter.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/account_data.h"
#include "core/profiler.h"
#include "gameapi/console/gm_console.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "world/actor/actor_mgr.h"
#include "world/effect/effect_mgr.h"
#include "world/effect/effect_seams.h"
#include "world/game_data.h"

namespace apitest {
namespace {

// A machine that turns 10 of every 40 ticks idle between readings: 75 % busy.
class SteadyCpu : public ICpuSource {
public:
    bool SystemTimes(uint64_t* idle, uint64_t* total) override {
        idle_ += 10;
        total_ += 40;
        *idle = idle_;
        *total = total_;
        return true;
    }
    bool ProcessTimes(uint64_t*, uint64_t*) override { return false; }

private:
    uint64_t idle_ = 0, total_ = 0;
};

class EffectModeTest : public GameApiTest {
protected:
    void TearDown() override {
        SetEffectCallbacks({});
        GetProfiler().SetMeter(std::make_unique<CpuMeter>());
        GameApiTest::TearDown();
    }
    // A saved account whose login record holds the mode.
    static void SaveMode(int mode) {
        AccountData saved;
        saved.GetLoginRecord();
        saved.perform = mode;
        ASSERT_TRUE(saved.Save());
    }
    static int SavedMode() {
        AccountData saved;
        return saved.perform;
    }
    EffectObject* OwnedEffect() { return EffectMgr::Instance()->CreateEffectByKind(2, 0, 10, 10, -1, 0, 5); }
};

TEST_F(EffectModeTest, TheSavedModeActsFromTheStartAndBothSettersAreSaved) {
    SaveMode(2);
    Make();
    Run("r = GetGameVar('perform')");
    EXPECT_EQ(Global("r"), "2");
    EXPECT_EQ(OwnedEffect(), nullptr);

    bool handled = false;
    RunGmCommand("//seteffect 1", &handled);
    EXPECT_TRUE(handled);
    data.reset();
    EXPECT_EQ(SavedMode(), 1);

    Make();
    Run("r = GetGameVar('perform'); SetGameVar('perform', 3)");
    EXPECT_EQ(Global("r"), "1");
    data.reset();
    EXPECT_EQ(SavedMode(), 3);
}

// The saved pets setting reaches the actor manager the game data makes.
TEST_F(EffectModeTest, TheSavedPetsSettingActsFromTheStart) {
    services.pets = 3;
    Make();
    ASSERT_NE(g_pActorMgr, nullptr);
    EXPECT_EQ(g_pActorMgr->GetPetMaxNumInView(), 3);
}

TEST_F(EffectModeTest, TheThrottleFollowsTheFrameRateAndTheCpuMeter) {
    Make();
    std::vector<std::string> lines;
    EffectCallbacks cb;
    cb.showSysMsg = [&](const char* text) { lines.push_back(text); };
    SetEffectCallbacks(cb);
    GetProfiler().SetMeter(std::make_unique<CpuMeter>(std::make_unique<SteadyCpu>()));
    GetSystemCpuUsage();  // the meter's first reading only starts it
    SetGameState(kStateLoginPage);

    struct Case {
        uint32_t frameMs;
        bool created;
        const char* capacity;
    };
    const Case cases[] = {{250, false, nullptr}, {55, true, "当前容量:10"}, {30, true, "当前容量:120"}};
    for (int mode : {1, 3}) {
        Run("SetGameVar('perform', " + std::to_string(mode) + ")");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(c.frameMs));
            services.frameMs = c.frameMs;
            clock.AdvanceMs(c.frameMs);
            data->Update();
            lines.clear();
            EffectObject* o = OwnedEffect();
            EXPECT_EQ(o != nullptr, c.created);
            delete o;
            if (mode == 1 || !c.capacity) {
                EXPECT_TRUE(lines.empty());
                continue;
            }
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("cpu占用率:75,"), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(c.capacity), std::string::npos) << lines[0];
        }
    }
}

}  // namespace
}  // namespace apitest
