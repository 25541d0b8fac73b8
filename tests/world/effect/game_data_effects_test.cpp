// The game data makes the effect manager and the HUD objects in its order,
// logs each, ticks them with the frame and deletes them at teardown.
#include <cstring>

#include "platform/clock.h"
#include "tests/world/effect/effect_fixture.h"
#include "world/effect/effect_mgr.h"
#include "world/effect/hud.h"
#include "world/game_data.h"
#include "world/game_services.h"

namespace effecttest {
namespace {

class Services : public GameServices {
public:
    // Ticks come from the platform clock, which SetUp points at pclock, so they follow the manual
    // clock and not real time.
    uint32_t GetTick() override { return platform::NowMs(); }
    // The fixed 100 ms frame makes the results below countable: a 150 ms text outlives one Update
    // and goes in the second, and a countdown of 5000 stands at 4800 after two.
    uint32_t GetFrameTime() override { return 100; }
    IDisplay* Display() override { return display; }
    bool NetClientInit() override { return true; }
    IDisplay* display = nullptr;
};

// Each search starts behind the end of the previous match, so other log text may lie in between,
// but a line that comes too early does not count.
bool InOrder(const std::string& log, std::initializer_list<const char*> lines) {
    size_t at = 0;
    for (const char* l : lines) {
        at = log.find(l, at);
        if (at == std::string::npos) return false;
        at += std::strlen(l);
    }
    return true;
}

class GameDataEffectsTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        platform::SetClock(&pclock);
        pclock.AdvanceMs(1000);
        services.display = &display;
    }
    void TearDown() override {
        // The installed clock is a member of this fixture, so the pointer is taken back before the
        // fixture goes.
        platform::SetClock(nullptr);
        EffectTest::TearDown();
    }
    platform::ManualClock pclock;
    Services services;
};

TEST_F(GameDataEffectsTest, CreationAndTeardownLines) {
    {
        // The inner block ends the life of GameData, so the checks after it can find the
        // singletons gone and the deletion lines logged.
        GameData data(services);
        ASSERT_NE(EffectMgr::Instance(), nullptr);
        EXPECT_EQ(EffectMgr::Instance()->Display(), &display);
        EXPECT_NE(HudPainter::Instance(), nullptr);
        EXPECT_NE(HudTextList::Instance(), nullptr);
        EXPECT_NE(HudCountdownList::Instance(), nullptr);
    }
    EXPECT_EQ(EffectMgr::Instance(), nullptr);
    EXPECT_EQ(HudPainter::Instance(), nullptr);
    EXPECT_EQ(HudTextList::Instance(), nullptr);
    EXPECT_TRUE(InOrder(Log(), {"load ploader ok.", "load 7777777777777 ok.", "load 999999999999 ok.",
                                "load 10000000000 ok.", "EffectMgr Init succeeded", "FontMgr Init succeeded",
                                "FontEffectMgr Init succeeded", "FontTimeMgr Init succeeded",
                                "ResTemplateMgr Init succeeded", "begin gamedata destruction", "delete ResTemplateMgr",
                                "delete EffectMgr", "delete FontMgr"}))
        << Log();
}

TEST_F(GameDataEffectsTest, FrameTicksTheHudListsAndLeavingTheMapClearsThem) {
    GameData data(services);
    data.state().SetState(1);
    HudTextList::Instance()->Add("x", 0, 0, 0, 150, 12);
    HudCountdownList::Instance()->Add(5000, 0, 0, 0, 10000, 12, 0);
    const int slot = EffectMgr::Instance()->AddFlyingNumber(5, 0, 0, 0, 0, 0, 0);
    data.Update();
    EXPECT_EQ(HudTextList::Instance()->Entries().size(), 1u);
    data.Update();
    EXPECT_TRUE(HudTextList::Instance()->Entries().empty());
    EXPECT_EQ(HudCountdownList::Instance()->Entries()[0].shown, 4800);
    // With the two updates above this makes 13 frames or 1300 ms, past the 1200 ms that a number
    // still survives in DelayedNumberWaitsThenLivesItsDuration.
    for (int i = 0; i < 11; ++i) data.Update();
    EXPECT_EQ(EffectMgr::Instance()->CountObjects(), 0) << slot;
    // The countdown was given 10000 ms and has used 1300, so its entry goes because of this call
    // and not by age.
    data.OnLeaveWorld();
    EXPECT_TRUE(HudCountdownList::Instance()->Entries().empty());
}

}  // namespace
}  // namespace effecttest
