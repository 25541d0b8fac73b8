// Account 4002 has a property lock of level 2 on the test server: entering
// the world waits for the password dialog, a wrong password is refused, the
// right one lets the held enter request go and the map is entered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/secu_lock.h"
#include "world/game_util.h"
#include "tests/gfx/fake_display.h"
#include "tests/net/net_fixture.h"

namespace nettest {
namespace {

std::vector<int> g_events;
int Record(int index, const UiEventArgs&) {
    g_events.push_back(index);
    return 0;
}

class DisplayServices : public NetServices {
public:
    IDisplay* Display() override { return &display; }
    gfxtest::FakeDisplay display;
};

class SecuLockRoadTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        g_events.clear();
        SetSecuLockUiEvents(Record);
        StartServer();
        ASSERT_TRUE(server->LoadKeyImages((yxtest::GameDir() / "secukeys").string()))
            << "key images missing: build target game_secu_keys";
        data = std::make_unique<GameData>(display);
    }
    void TearDown() override {
        SetSecuLockUiEvents(nullptr);
        data.reset();
        ClearSecuLockState();
        NetTest::TearDown();
    }
    bool Fired(int index) const { return std::find(g_events.begin(), g_events.end(), index) != g_events.end(); }

    DisplayServices display;
};

TEST_F(SecuLockRoadTest, EnteringWaitsForTheRightPassword) {
    ASSERT_NO_FATAL_FAILURE(LogInToCharacterList("4002"));
    EXPECT_TRUE(HasSecuLock());
    EXPECT_EQ(GetSecuLevel(), 2);
    // The enter request is held; the key map arrives and the dialog opens.
    // The server clock waits for the request to leave.
    GetServerClock() = ServerClock();
    EXPECT_TRUE(SecuLockHoldsEnterWorld());
    CmdSelectChar(0);
    EXPECT_EQ(SecuLock().pendingType, kSecuParkedEnter);
    EXPECT_EQ(GetServerClock().synced, 0);
    ASSERT_TRUE(RunUntil([&] { return Fired(kUiSecuPassword); })) << Log();
    for (int i = 0; i < kSecuKeyCount; ++i) ASSERT_NE(GetSecuKeyImage(i), 0) << i;
    EXPECT_TRUE(mapEntries.empty());
    // A wrong password: refused, still held.
    CmdSecuVerifyGate("abc124");
    ASSERT_TRUE(RunUntil([&] { return SecuLock().promptByGate == 0; })) << Log();
    EXPECT_FALSE(IsSecuUnlocked());
    EXPECT_EQ(SecuLock().pendingType, kSecuParkedEnter);
    EXPECT_TRUE(mapEntries.empty());
    // The right one: the held request leaves and the map is entered.
    SecuLock().promptByGate = 1;
    CmdSecuVerifyGate("abc123");
    ASSERT_TRUE(RunUntil([&] { return !mapEntries.empty(); })) << Log();
    EXPECT_TRUE(IsSecuUnlocked());
    EXPECT_EQ(GetServerClock().synced, 1);
    const auto echo = server->Echo();
    int enters = 0;
    for (const std::string& line : echo) enters += line.rfind("[CltCharName]", 0) == 0 ? 1 : 0;
    EXPECT_EQ(enters, 1);  // held once, sent once
}

}  // namespace
}  // namespace nettest
