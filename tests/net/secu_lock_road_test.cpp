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
    // The key map named no held request, so the box it opened asks as for
    // the server's own question (kind 1): the password comes as 23. The
    // right password as 24 is refused by the server, as is a wrong one.
    CmdSecuVerifyGate("abc123");
    ASSERT_TRUE(RunUntil([&] { return SecuLock().promptByGate == 0; })) << Log();
    EXPECT_FALSE(IsSecuUnlocked());
    SecuLock().promptByGate = 1;
    CmdSecuVerifyLock("abc124");
    ASSERT_TRUE(RunUntil([&] { return SecuLock().promptByGate == 0; })) << Log();
    EXPECT_FALSE(IsSecuUnlocked());
    EXPECT_EQ(SecuLock().pendingType, kSecuParkedEnter);
    EXPECT_TRUE(mapEntries.empty());
    // The right one: the held request leaves and the map is entered.
    SecuLock().promptByGate = 1;
    CmdSecuVerifyLock("abc123");
    ASSERT_TRUE(RunUntil([&] { return !mapEntries.empty(); })) << Log();
    EXPECT_TRUE(IsSecuUnlocked());
    EXPECT_EQ(GetServerClock().synced, 1);
    const auto echo = server->Echo();
    int enters = 0, refused = 0;
    for (const std::string& line : echo) {
        enters += line.rfind("[CltCharName]", 0) == 0 ? 1 : 0;
        refused += line.rfind("[SecuRefused]: a password as 24 where 23 was asked", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(enters, 1);  // held once, sent once
    EXPECT_EQ(refused, 1) << ::testing::PrintToString(echo);
}

// The set-up, change and level requests count only with the session of the
// last key map: one with an older session is refused.
TEST_F(SecuLockRoadTest, LockRequestsCarryTheLastKeyMapsSession) {
    ASSERT_NO_FATAL_FAILURE(LogInToCharacterList("4002"));
    CmdSelectChar(0);
    ASSERT_TRUE(RunUntil([&] { return Fired(kUiSecuPassword); })) << Log();
    const int32_t first = SecuLock().sessionId;
    ASSERT_NE(first, 0);
    CmdSecuSetLevel(1);  // no session: never refused
    RequestSecuKeyMap();
    ASSERT_TRUE(RunUntil([&] { return SecuLock().sessionId != first; })) << Log();
    SecuLock().sessionId = first;
    CmdSecuResetLock("abc123", "xyz789", "xyz789");
    SecuLock().sessionId = first + 7;
    CmdSecuResetLock("abc123", "xyz789", "xyz789");
    ASSERT_TRUE(RunUntil([&] {
        int n = 0;
        for (const std::string& line : server->Echo()) n += line.rfind("[CltSecu]", 0) == 0 && line.find("sub=0x16 ") != std::string::npos;
        return n == 2;
    })) << Log();
    int refused = 0;
    for (const std::string& line : server->Echo())
        refused += line.rfind("[SecuRefused]: request 22 with session " + std::to_string(first) + ",", 0) == 0 ? 1 : 0;
    EXPECT_EQ(refused, 1) << ::testing::PrintToString(server->Echo());
    for (const std::string& line : server->Echo())
        EXPECT_EQ(line.find("session " + std::to_string(first + 7) + ","), std::string::npos) << line;
}

}  // namespace
}  // namespace nettest
