// The chat panel's switches as the UI script reaches them: the filter word's
// nine switches, the enabled channels, and the game-master flag; each change
// leaves as chat request kind 9 with the word.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "net/requests/request_writer.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "world/game_data.h"
#include "world/player/main_player.h"
#include "world/world_context.h"

namespace apitest {
namespace {

class ChatFilterTest : public GameApiTest {
protected:
    void SetUp() override {
        GameApiTest::SetUp();
        Make();
        World().chat = ChatState();
        SetRequestObserver([this](int id, const uint8_t* record) {
            sent.push_back({id, record[0], static_cast<int>(record[1] | record[2] << 8)});
        });
    }
    void TearDown() override {
        SetRequestObserver(nullptr);
        World().chat = ChatState();
        GameApiTest::TearDown();
    }
    std::string Call(const std::string& expr) {
        Run("r = " + expr);
        return Global("r");
    }
    struct Sent {
        int id, kind, word;
    };
    std::vector<Sent> sent;
};

TEST_F(ChatFilterTest, TheNineSwitchesReadAndWriteTheFilterWord) {
    struct Case {
        int16_t before;
        const char* call;
        int16_t after;  // also the word sent
    } cases[] = {
        {0, "SetChannelFilter(1, 0, 1)", 0x005},
        {0, "SetChannelFilter(1, 1, 1, 1, 1, 1, 1, 1, 1)", 0x1FF},
        {0x1FF, "SetChannelFilter()", 0},                             // missing switches are off
        {static_cast<int16_t>(0xC0FF), "SetChannelFilter(0, 7)", static_cast<int16_t>(0xC002)},  // bits above 8 stay
        {0, "SetChannelFilter(nil, 'x', 1, 1, 1, 1, 1, 1, 1, 1)", 0x1FC},  // a tenth argument is no switch
    };
    for (const Case& c : cases) {
        World().chat.channelFilter = c.before;
        World().chat.enabledChannels = 0x20;
        sent.clear();
        Run(c.call);
        EXPECT_EQ(World().chat.channelFilter, c.after) << c.call;
        EXPECT_EQ(World().chat.enabledChannels, 0x20) << c.call;
        ASSERT_EQ(sent.size(), 1u) << c.call;
        EXPECT_EQ(sent[0].id, 12);
        EXPECT_EQ(sent[0].kind, 9);
        EXPECT_EQ(sent[0].word, static_cast<uint16_t>(c.after)) << c.call;
    }
    World().chat.channelFilter = 0x105;
    Run("a, b, c, d, e, f, g, h, i, j = GetChannelFilter()");
    EXPECT_EQ(Global("a") + Global("b") + Global("c") + Global("d") + Global("e") + Global("f") + Global("g") +
                  Global("h") + Global("i"),
              "101000001");
    EXPECT_EQ(Global("j"), "nil");
}

TEST_F(ChatFilterTest, EnabledChannelsAreAllOnWhileTheMaskIsZero) {
    for (int channel : {0, 3, 20, 31, 35}) EXPECT_EQ(Call("IsChatEnable(" + std::to_string(channel) + ")"), "true");
    EXPECT_TRUE(sent.empty());
    // Channel 3 on mask 0: bit 3 and the change bit 14 go to the server.
    Run("EnableChat(3, true)");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, 9);
    EXPECT_EQ(sent[0].word, 0x4008);
    EXPECT_EQ(World().chat.channelFilter, 0);  // the filter word waits for the server
    struct Case {
        const char* call;
        const char* answer;
    } cases[] = {{"IsChatEnable(3)", "true"}, {"IsChatEnable(35)", "true"}, {"IsChatEnable(4)", "false"},
                 {"IsChatEnable(14)", "true"}, {"IsChatEnable()", "false"}};
    for (const Case& c : cases) EXPECT_EQ(Call(c.call), c.answer) << c.call;
    // The second argument is a Lua truth value: 0 switches on, nil off.
    Run("EnableChat(4, 0)");
    EXPECT_EQ(Call("IsChatEnable(4)"), "true");
    Run("EnableChat(3)");
    EXPECT_EQ(Call("IsChatEnable(3)"), "false");
    EXPECT_EQ(sent.back().word, 0x4010);
}

TEST_F(ChatFilterTest, IsGmAnswersTheMainPlayersFlag) {
    EXPECT_EQ(Call("IsGm()"), "0");  // no main player
    CMainPlayer* me = data->CreateMainPlayer(-1);
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(Call("IsGm()"), "0");
    me->SetGameMaster(true);
    EXPECT_EQ(Call("IsGm()"), "1");
}

}  // namespace
}  // namespace apitest
