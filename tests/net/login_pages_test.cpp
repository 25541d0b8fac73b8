// The script functions of the zone and character pages, called from Lua as
// the pages call them, over the road to our test server.
#include <gtest/gtest.h>

#include <lua.h>

#include "gameapi/game_api.h"
#include "gameapi/login_bindings.h"
#include "tests/net/net_fixture.h"
#include "ui/script/script_host.h"

namespace nettest {
namespace {

class BoxTexts : public worldtest::RecordingEvents {
public:
    using RecordingEvents::DispatchGameEvent;
    intptr_t DispatchGameEvent(uint32_t id, const GameEventArgs& g) override {
        if (id == 1125) texts.push_back(g.text1 ? g.text1 : "");
        return RecordingEvents::DispatchGameEvent(id, g);
    }
    std::vector<std::string> texts;
};

class LoginPagesTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        SetGameEventSink(&boxes);
        RegisterGameApiTable(host);
    }
    // Runs a chunk; the global r (and r2) afterwards.
    std::string Run(const std::string& chunk) {
        EXPECT_EQ(ScriptHost::kOk, host.DoString(chunk.c_str())) << chunk;
        return Global("r");
    }
    std::string Global(const char* name) {
        lua_State* L = host.GetLuaState();
        lua_getglobal(L, name);
        std::string v = lua_isnil(L, -1) ? "nil" : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false") : lua_tostring(L, -1);
        lua_pop(L, 1);
        return v;
    }
    // A character list of n characters straight into the dispatch.
    void CharList(int n) {
        std::vector<uint8_t> body(1 + 9 * kCharEntrySize + 5, 0);
        body[0] = static_cast<uint8_t>(n);
        for (int i = 0; i < n; ++i) std::snprintf(reinterpret_cast<char*>(body.data() + 1 + i * kCharEntrySize), 32, "c%d", i);
        services.net->Dispatch(8, body.data(), static_cast<int>(body.size()));
    }

    ScriptHost host;
    BoxTexts boxes;
};

TEST_F(LoginPagesTest, ZonePageSelectsAndConnects) {
    StartServer();
    MakeGame();
    uint8_t digest[16];
    Digest("pw", digest);
    ASSERT_TRUE(StartLoginThread("4001", digest, 0));
    ASSERT_TRUE(RunUntil([] { return GetServerDirectory()->GetWorldCount() > 0; }));
    EXPECT_EQ(Run("r = GetNumCluster()"), "1");
    EXPECT_EQ(Run("r = GetNumWorldServer()"), "2");
    EXPECT_EQ(Run("r = GetNumServerByType(1)"), "1");
    EXPECT_EQ(Run("r = GetNumServerByType(7)"), "0");
    EXPECT_EQ(Run("r, r2 = GetWorldServerByType(0, 5)"), "");
    EXPECT_EQ(Run("r = GetWorldServer(0)"), "星河");
    EXPECT_EQ(Run("r = GetWorldServer(99)"), "晨风");
    Run("SelectIDCType(1) SelectWorldServer(1)");
    EXPECT_EQ(GetServerDirectory()->GetWorldId(), 1);
    EXPECT_EQ(Run("r = GetNumZoneServer()"), "2");
    EXPECT_EQ(Run("r = GetZoneServer(2)"), "二区");
    EXPECT_EQ(Run("r = HasExtZoneServerConn(0)"), "0");
    EXPECT_EQ(Run("r, r2 = GetServerBusy(2)"), "2");
    EXPECT_EQ(Global("r2"), "false");
    Run("SelectZoneServer(1)");
    EXPECT_EQ(Run("r = GetCurZoneIndex()"), "1");
    EXPECT_EQ(Run("r = CanMsgBoxCancel()"), "true");
    Run("ConnectZoneServer()");
    ASSERT_TRUE(RunUntilState(kStateActorSelect));
    EXPECT_EQ(Run("r = LogGetNumChar()"), "3");
    EXPECT_EQ(Run("r = SetNextChar()"), "-1");  // three characters fit the page
    EXPECT_EQ(Run("local t = LogGetCharInfo(0) r = t.name .. '/' .. t.LEVEL .. '/' .. t.suitid"), "青锋/12/0");
    EXPECT_EQ(Run("r = LogGetCharInfo(9).name"), "nil");
    Run("LogSelectChar(0)");
    ASSERT_TRUE(RunUntil([&] { return !mapEntries.empty(); }));
}

TEST_F(LoginPagesTest, CharacterPaging) {
    MakeGame();
    CharList(5);
    EXPECT_EQ(Run("r = SetPreChar()"), "-1");
    EXPECT_EQ(Run("r = SetNextChar()"), "1");
    EXPECT_EQ(Run("r = SetNextChar()"), "2");
    EXPECT_EQ(Run("r = SetNextChar()"), "-1");
    EXPECT_EQ(Run("r = GetCurCharOffset()"), "2");
    EXPECT_EQ(Run("r = SetPreChar()"), "1");
}

TEST_F(LoginPagesTest, NewNamesAreChecked) {
    MakeGame();
    Run("LogCreateChar({ name = 'abcdefghijklm', race = 0, gender = 0 })");
    EXPECT_EQ(boxes.texts.back(), "角色名字太长，请重新输入名字");
    Run("LogCreateChar({ name = 'ab\\tc', race = 0, gender = 0 })");
    EXPECT_EQ(boxes.texts.back(), "名字中含有非法字符，请重新输入！");
    Run("LogCreateChar({ name = 'a\\129', race = 0, gender = 0 })");
    EXPECT_EQ(boxes.texts.back(), "名字中含有非法字符，请重新输入！");
    EXPECT_TRUE(IsValidRoleName("青锋 a"));
    EXPECT_FALSE(IsValidRoleName("\x80x"));
}

TEST_F(LoginPagesTest, VerificationCodeLengths) {
    MakeGame();
    SetGameState(kStateZoneSelect);
    Run("YxAuthReturn('')");
    EXPECT_EQ(boxes.texts.back(), "验证码输入错误！");
    EXPECT_EQ(GetGameState(), kStateLoginPage);
}

TEST_F(LoginPagesTest, LatencyGateRefusesSlowWorlds) {
    MakeGame();
    std::vector<uint8_t> list(1 + kWorldListSize, 0);
    list[1] = 1;
    list[1 + 17] = 1;
    const int32_t limit = 100;
    std::memcpy(list.data() + 1 + 17 + 96 * kWorldRecordSize, &limit, 4);
    services.net->Dispatch(240, list.data(), static_cast<int>(list.size()));
    Run("ConnectZoneServer()");  // unmeasured worlds count as 2000 ms
    EXPECT_EQ(boxes.texts.back(), "对不起，网络繁忙，连接失败，请稍后再试！");
}

}  // namespace
}  // namespace nettest
