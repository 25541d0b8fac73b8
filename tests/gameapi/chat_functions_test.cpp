// The chat line functions as the UI script calls them: shortcuts and goals,
// the loudspeaker and master checks, hand-typed links, recent partners and
// the goal list; each line that leaves is read back from its chat record.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/profiler.h"
#include "net/requests/request_writer.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "tests/support/link_tag_hook.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_hooks.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/world_context.h"
#include "world/actor/actor_mgr.h"

namespace apitest {
namespace {

struct Line {
    int kind;
    std::string target, text;
};

std::string Field(const uint8_t* r, int at, int n) { return std::string(reinterpret_cast<const char*>(r + at), strnlen(reinterpret_cast<const char*>(r + at), n)); }

class ChatFunctionsTest : public GameApiTest {
protected:
    void SetUp() override {
        GameApiTest::SetUp();
        ClientInfos().AddText("team", "队伍");
        ClientInfos().AddText("clan", "家族");
        ClientInfos().AddText("chatlimit", "说话太快");
        Make();
        ShowScreen("entry");
        SetUiHook(kHookTagParse, GameLinkTagHook);
        me = data->CreateMainPlayer(-1);
        ASSERT_NE(me, nullptr);
        me->SetName("小明");
        ASSERT_NE(g_pItemMgr, nullptr);
        g_pItemMgr->CreateContainers();
        World().chat = ChatState();
        SetRequestObserver([this](int id, const uint8_t* r) {
            if (id != 12) return;
            Line l{r[0], "", ""};
            switch (l.kind) {
            case 2: case 11: l.text = Field(r, 5, 4096); break;
            case 3: case 4: l.target = Field(r, 1, 32), l.text = Field(r, 33, 4096); break;
            case 8: l.text = Field(r, 3, 4096); break;
            default: l.text = Field(r, 1, 4096); break;
            }
            if (l.kind == 17) l.target = std::to_string(r[4097]);
            sent.push_back(l);
        });
    }
    void TearDown() override {
        SetRequestObserver(nullptr);
        World().chat = ChatState();
        GameApiTest::TearDown();
    }
    // Runs one call past the rate limit; the lines it sent.
    std::vector<Line> Say(const std::string& call) {
        clock.AdvanceMs(10001);
        sent.clear();
        Run(call);
        return sent;
    }
    bool Shown(const std::string& text) { return Global("fired").find(text) != std::string::npos; }

    CMainPlayer* me = nullptr;
    std::vector<Line> sent;
};

TEST_F(ChatFunctionsTest, ShortcutsAndGoalsPickTheChannel) {
    struct Case {
        const char* call;
        int kind;
        const char* text;
    } cases[] = {
        {"Chat('', '/F 喇叭')", 17, "喇叭"},  // upper case, and no loudspeaker needed
        {"Chat('世界', '   /b  word  ')", 5, " word"},
        {"Chat('', '/e hello')", 8, "hello"},
        {"Chat('', '/d 师父')", 11, "师父"},  // typed: no membership check
        {"Chat('', 'hi')", 0, "hi"},
        {"Chat('附近', 'hi')", 0, "hi"},
        {"Chat('世界', ' hi ')", 8, " hi "},  // the goal sends the whole line
        {"Chat('战队', 'hi')", 19, "hi"},
        {"Chat('领地', 'hi')", 14, "hi"},
        {"Chat('队伍', 'hi')", 5, "hi"},
        {"Chat('家族', 'hi')", 6, "hi"},
        {"Chat('战场', 'hi')", 20, "hi"},
        {"Say('a')", 0, "a"},
        {"ChatSay('a')", 0, "a"},
        {"ChatYell('a')", 1, "a"},
        {"ChatTeam('a')", 5, "a"},
        {"ChatChannel('交易', 'a')", 4, "a"},
    };
    for (const Case& c : cases) {
        const std::vector<Line> lines = Say(c.call);
        ASSERT_EQ(lines.size(), 1u) << c.call;
        EXPECT_EQ(lines[0].kind, c.kind) << c.call;
        EXPECT_EQ(lines[0].text, c.text) << c.call;
    }
}

TEST_F(ChatFunctionsTest, LongLinesAreCutByTheRequestOrTheWorkingCopy) {
    const std::string a200(200, 'a');
    auto lines = Say("Chat('世界', '" + a200 + "')");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, std::string(115, 'a'));
    // Behind a shortcut the working copy keeps 119 bytes, 116 after it.
    lines = Say("Chat('', '/e " + a200 + "')");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_LE(lines[0].text.size(), 116u);
    // The line sent never ends inside a double-byte character.
    std::string wide;
    for (int i = 0; i < 70; ++i) wide += "好";
    lines = Say("Chat('', '/e x" + wide + "')");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text.size() % 2, 1u);  // "x" and whole characters
}

TEST_F(ChatFunctionsTest, LoudspeakersDecideTheBroadcastGoals) {
    EXPECT_TRUE(Say("Chat('广播', 'hi')").empty());
    EXPECT_TRUE(Shown("您没有大喇叭或者体验大喇叭道具，无法使用广播频道。"));
    g_pItemMgr->GetContainer(1)->SetAt(0, 10145, 1, 1);  // a trial loudspeaker only
    auto lines = Say("Chat('广播', 'hi')");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, 17);
    EXPECT_EQ(lines[0].target, "0");
    EXPECT_TRUE(Say("Chat('黄金龙', 'hi')").empty());
    EXPECT_TRUE(Shown("您没有大喇叭道具"));
    g_pItemMgr->GetContainer(1)->SetAt(1, 10144, 1, 1);
    lines = Say("Chat('高富帅', 'hi')");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, 17);
    EXPECT_EQ(lines[0].target, "14");  // the decoration's style code
}

TEST_F(ChatFunctionsTest, NamesWhisperOrTalkAndRefusalsSendNothing) {
    auto lines = Say("Chat('小红', 'hi')");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, 3);
    EXPECT_EQ(lines[0].target, "小红");
    Say("Chat('小刚', 'hi')");
    // Talking (third argument false) leaves the partners as they are; nobody
    // named so is in view, so nothing leaves.
    EXPECT_TRUE(Say("Chat('小红', 'hi', false)").empty());
    Run("n, goals, labels, keys, upper = GetChatGoal()");
    EXPECT_EQ(Global("n"), "10");
    Run("g1, g2, g3, l3, k2, k3, u10 = goals[1], goals[2], goals[3], labels[3], keys[2], keys[3], upper[10]");
    EXPECT_EQ(Global("g1"), "小刚");
    EXPECT_EQ(Global("g2"), "小红");
    EXPECT_EQ(Global("g3"), "附近");
    EXPECT_EQ(Global("l3"), "附近  /C02(/a)  ");
    EXPECT_EQ(Global("k2"), "");
    EXPECT_EQ(Global("k3"), "/a");
    EXPECT_EQ(Global("u10"), "/H");

    EXPECT_TRUE(Say("Chat('小明', 'hi')").empty());
    EXPECT_TRUE(Shown("不能向自己发送聊天消息"));
    EXPECT_TRUE(Say("Chat('师徒', 'hi')").empty());
    EXPECT_TRUE(Shown("对不起，您现在没有师父或者徒弟，无法使用师徒频道。"));
    EXPECT_TRUE(Say("Chat('', '')").empty());
}

TEST_F(ChatFunctionsTest, HandTypedLinksAreDroppedButTheLineStillGoes) {
    auto lines = Say("Chat('', 'look /Lsword; here')");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "look  here");
    EXPECT_TRUE(Shown("系统已屏蔽您的超链接信息!"));
    // A command line keeps its link as typed: only item links travel in the
    // attachment.
    lines = Say("Chat('', '//goto /Lx;')");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "//goto /Lx;");
}

// A game master's profile commands are run by the client, not sent; the
// profiler counts the world's actors. Anyone else's line goes out as chat.
TEST_F(ChatFunctionsTest, GameMasterProfileCommandsReachTheProfiler) {
    EXPECT_EQ(Say("Chat('', '//startprofile')").size(), 1u);  // not a game master
    EXPECT_FALSE(GetProfiler().Active());
    me->SetGameMaster(true);
    struct Case {
        const char* line;
        const char* shown;
    } refused[] = {
        {"//startprofile 1", "执行GM指令 [ startprofile 1 ], 参数错误!\n参数范围必须在[2,3000]之间!"},
        {"//startprofile 3001", "执行GM指令 [ startprofile 3001 ], 参数错误!\n参数范围必须在[2,3000]之间!"},
    };
    for (const Case& c : refused) {
        Run("fired = ''");
        EXPECT_TRUE(Say(std::string("Chat('', '") + c.line + "')").empty()) << c.line;
        EXPECT_TRUE(Shown(c.shown)) << Global("fired");
        EXPECT_FALSE(GetProfiler().Active());
    }
    Run("fired = ''");
    EXPECT_TRUE(Say("Chat('', '//StartProfile')").empty());
    EXPECT_TRUE(Shown("执行GM指令 [ StartProfile ] 成功!")) << Global("fired");
    ASSERT_TRUE(GetProfiler().Active());
    for (int ms = 0; ms <= 10200; ms += 100) GetProfiler().Tick(100);  // ten seconds of frames
    EXPECT_TRUE(Say("Chat('', '//stopprofile')").empty());
    EXPECT_FALSE(GetProfiler().Active());
    const std::string file = yxtest::ReadFile("profile.txt");
    // The header, then one row: time 10, ..., players, pets, monsters and NPCs, effects.
    const size_t row = file.find('\n');
    ASSERT_NE(row, std::string::npos) << file;
    int fields[10] = {};
    ASSERT_EQ(10, std::sscanf(file.c_str() + row + 1, "%d %d %d %d %d %d %d %d %d %d", &fields[0], &fields[1],
                              &fields[2], &fields[3], &fields[4], &fields[5], &fields[6], &fields[7], &fields[8],
                              &fields[9]))
        << file;
    EXPECT_EQ(fields[0], 10);
    EXPECT_EQ(fields[3], 10);  // 100 ms a frame
    EXPECT_EQ(fields[6], data->actorMgr()->CountPlayers());
    EXPECT_GE(fields[6], 1);  // the main player
    EXPECT_EQ(Log().find("Profiler: object counts not available"), std::string::npos);
}

}  // namespace
}  // namespace apitest
