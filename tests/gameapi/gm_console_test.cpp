// The game master's console as the chat input reaches it: which lines the
// client runs itself (and so does not send), their texts, the help read from
// res\gmcommand.lua, and the map click of the test accounts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/profiler.h"
#include "gfx/path/path_finder.h"
#include "gameapi/console/gm_command_list.h"
#include "gameapi/console/gm_console.h"
#include "net/login_records.h"
#include "net/requests/request_writer.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "tests/support/test_support.h"
#include "ui/script/script_value.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/actor_mgr.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/world_context.h"

namespace apitest {
namespace {

// A help file of two classes: the first claims 60 commands and lists 52, the
// second claims 1 of its 2. A class named in Chinese is no Lua name: the file
// sets that global through _G.
std::string HelpFile() {
    std::string f = "gmcommand = { {classname = '物品', num = 60}, {classname = 'move', num = 1} }\n_G['物品'] = {";
    for (int i = 0; i < 52; ++i) f += "{cmd = '//item" + std::to_string(i) + "', desc = 'd" + std::to_string(i) + "'},";
    f += "}\nmove = { {cmd = '//goto', desc = '去'}, {cmd = '//walk', desc = '走'} }\n";
    return f;
}

class GmConsoleTest : public GameApiTest {
protected:
    void SetUp() override {
        GameApiTest::SetUp();
        Put("res/gmcommand.lua", HelpFile());
        Make();
        ShowScreen("entry");
        me = data->CreateMainPlayer(-1);
        ASSERT_NE(me, nullptr);
        me->SetName("管理员");
        me->SetGameMaster(true);
        ASSERT_NE(g_pItemMgr, nullptr);
        g_pItemMgr->CreateContainers();
        World().chat = ChatState();
        SetRequestObserver([this](int id, const uint8_t* r) {
            if (id == 12) chats.push_back(std::string(reinterpret_cast<const char*>(r + 1), strnlen(reinterpret_cast<const char*>(r + 1), 256)));
        });
    }
    void TearDown() override {
        SetRequestObserver(nullptr);
        GmCommands() = GmCommandList();
        World().chat = ChatState();
        GameApiTest::TearDown();
    }
    // Runs a typed line as the chat input does; what it showed.
    std::string Type(const std::string& line) {
        clock.AdvanceMs(10001);
        chats.clear();
        Run("fired = ''");
        Run("Chat('', '" + line + "')");
        return Global("fired");
    }

    CMainPlayer* me = nullptr;
    std::vector<std::string> chats;
};

// The console over a demo map (its grid) and the game's action table.
class GmConsoleMapTest : public GmConsoleTest {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        CopyDemoMaps();
        fs::create_directories(dir_.path() / "resbin");
        fs::copy_file(yxtest::GameDir() / "resbin/ov_action.bin", dir_.path() / "resbin/ov_action.bin");
        GmConsoleTest::SetUp();
    }
};

// "//walk x y" on a map: the typed cells are clamped to the map before they
// become pixels, so no typed number overflows and the walk ends on the map.
TEST_F(GmConsoleMapTest, WalkStaysOnTheMap) {
    ASSERT_TRUE(data->EnterMap("qw0001", "东门镇", 1, 1)) << Log();
    const PathFinder* grid = data->mapGrid();
    ASSERT_NE(grid, nullptr);
    const int right = grid->PixelWidth() - 1, bottom = grid->PixelHeight() - 1;
    ASSERT_GT(right, 400);
    me->Attrib().SetValue(28, 200);     // a walking speed
    me->Attrib().SetValue(40, 100000);  // a load limit: never overweight
    ASSERT_TRUE(me->CanWalk());
    const struct {
        const char* line;
        int x, y;
    } cases[] = {
        {"//walk 3 4", 120, 160},
        {"//walk -3 0", 0, 0},
        {"//walk 99999999999999999999 -99999999999999999999", right, 0},
        {"//walk 230584300921369395 230584300921369396", right, bottom},  // 40 times either passes 2^63
        {"//walk 9223372036854775807 x", right, 0},
    };
    for (const auto& c : cases) {
        me->ClearTasks();
        Type(c.line);
        EXPECT_TRUE(chats.empty()) << c.line << ": run here, not sent";
        const QueuedTask* walk = me->Tasks().Front();
        ASSERT_NE(walk, nullptr) << c.line << Log();
        EXPECT_EQ(walk->GetArg(0), c.x) << c.line;
        EXPECT_EQ(walk->GetArg(1), c.y) << c.line;
    }
}

TEST_F(GmConsoleTest, EachCommandIsRunOrPassedOnByItsArguments) {
    struct Case {
        const char* line;
        bool sent;         // the line went on to the server
        const char* shows; // part of the system line ("" when none is needed)
    } cases[] = {
        {"//clearcool", true, ""},
        {"//CLEARCOOL", true, ""},  // commands are compared in lower case
        {"//clearcool 1", false, "参数错误"},
        {"//seteffect 2", false, "执行GM指令 [ seteffect 2 ] 成功!"},
        {"//seteffect 4", false, "执行GM指令 [ seteffect 4 ], 参数错误!"},
        {"//seteffect", false, "参数错误"},
        {"//seteffect 1 2", false, "参数错误"},
        {"//startprofile 1", false, "参数范围必须在[2,3000]之间!"},
        {"//startprofile 3001", false, "参数范围必须在[2,3000]之间!"},
        {"//petstate", false, "当前没有带宠物!"},
        {"//petstate 1", false, "参数错误"},
        {"//itemnum 10001", false, "物品10001的数量 0"},
        {"//itemnum", false, "参数错误"},
        {"//getfamily 青龙帮", false, "没有找到家族青龙帮!"},
        {"//getfamily", false, "参数错误"},
        {"//getmygroup", false, "NULL"},
        {"//getmyfriends", false, "NULL"},
        {"//getmyoverman", false, "NULL"},
        {"//showgoal", false, "成功"},
        {"//showgoal x", false, "参数错误"},
        {"//setpetmaxnum 5", false, "成功"},
        {"//setpetmaxnum", false, ""},
        {"//goto 1 2 3", true, ""},  // the server's own command
        {"//exmonster", false, ""},
        {"//walk 10 10", true, ""},  // no map: the console leaves it to the server
        {"//attack 0", false, "执行GM指令 [ attack 0 ] 成功!"},  // also with no monster near
        {"//attack 2", false, "参数错误"},
        {"//attack", false, "参数错误"},
        {"//useskill 4 1", false, "参数错误"},
        {"//useskill 1", false, "参数错误"},
        {"//arm", false, "参数错误"},
        {"//arm -1", false, "参数错误"},
        {"//arm 9999", false, "参数错误"},
        {"//arm 0", false, ""},  // an empty slot: handled, nothing said
    };
    for (const Case& c : cases) {
        const std::string shown = Type(c.line);
        EXPECT_EQ(chats.size(), c.sent ? 1u : 0u) << c.line;
        if (c.sent && !chats.empty()) {
            EXPECT_EQ(chats[0], c.line);
        }
        EXPECT_NE(shown.find(c.shows), std::string::npos) << c.line << " showed " << shown;
    }
    // Another player's "//" line is only chat.
    me->SetGameMaster(false);
    Type("//seteffect 2");
    EXPECT_EQ(chats.size(), 1u);
}

TEST_F(GmConsoleTest, ArmShowsDurabilityWeightAndTheAttributeLines) {
    CItem* item = g_pItemMgr->GetContainer(3)->SetAt(1, 1002, kItemBag, 1);
    ASSERT_NE(item, nullptr);
    uint8_t* a = item->MutableAttribs();
    const auto put16 = [](uint8_t* at, int v) { at[0] = static_cast<uint8_t>(v & 0xFF), at[1] = static_cast<uint8_t>(v >> 8); };
    put16(a + itemattr::kDurability, 37);
    put16(a + itemattr::kDurabilityMax, 40);
    put16(a + itemattr::kBaseAttribs, 30);
    put16(a + itemattr::kBaseAttribs + 2, 12);
    put16(a + itemattr::kBaseAttribs + 4, 32);
    put16(a + itemattr::kBaseAttribs + 6, 18);
    const std::string shown = Type("//arm 1");
    EXPECT_EQ(chats.size(), 0u);
    EXPECT_NE(shown.find("耐久度 37 / 40\n重量 "), std::string::npos) << shown;
    EXPECT_NE(shown.find("攻击 12~18"), std::string::npos) << shown;
}

TEST_F(GmConsoleTest, EffectLevelAndPetLimitTakeOnlyTheirRange) {
    ASSERT_NE(EffectMgr::Instance(), nullptr);
    Type("//seteffect 3");
    EXPECT_EQ(EffectMgr::Instance()->GetPerform(), 3);
    Type("//seteffect 4");
    EXPECT_EQ(EffectMgr::Instance()->GetPerform(), 3);
    Type("//setpetmaxnum 500");
    EXPECT_EQ(g_pActorMgr->GetPetMaxNumInView(), 10);
    Type("//setpetmaxnum 7");
    EXPECT_EQ(g_pActorMgr->GetPetMaxNumInView(), 7);
    Type("//setpetmaxnum 7 8");  // handled, nothing changes
    EXPECT_EQ(g_pActorMgr->GetPetMaxNumInView(), 7);
    Type("//showgoal");
    EXPECT_TRUE(me->showGoal);
}

TEST_F(GmConsoleTest, HelpListsClassesAndTheClaimedCommandsReadingTheFileOnce) {
    std::string shown = Type("//help");
    EXPECT_NE(shown.find("输入以下分类:"), std::string::npos) << shown;
    EXPECT_NE(shown.find("//help 物品"), std::string::npos);
    EXPECT_NE(shown.find("//help move"), std::string::npos);
    // The file is gone: the list read the first time stays.
    std::filesystem::remove("res/gmcommand.lua");
    shown = Type("//help move");
    EXPECT_NE(shown.find("//goto 去"), std::string::npos);
    EXPECT_EQ(shown.find("//walk"), std::string::npos);  // num 1
    // num 60, 52 listed: a class holds 50.
    shown = Type("//help 物品");
    EXPECT_NE(shown.find("//item49 d49"), std::string::npos);
    EXPECT_EQ(shown.find("//item50"), std::string::npos);
    EXPECT_NE(Type("//help nothing").find("没有找到该GM指令分类!"), std::string::npos);
    EXPECT_NE(Type("//help a b").find("参数错误"), std::string::npos);
    EXPECT_TRUE(chats.empty());
}

TEST_F(GmConsoleTest, AMissingHelpFileSaysSoEachTime) {
    std::filesystem::remove("res/gmcommand.lua");
    EXPECT_NE(Type("//help").find("载入GM指令失败!"), std::string::npos);
    Put("res/gmcommand.lua", HelpFile());
    EXPECT_NE(Type("//help").find("//help move"), std::string::npos);
}

TEST_F(GmConsoleTest, LongNamesAreCutAtACharacterBoundary) {
    ScriptList classes("gmcommand");
    ASSERT_TRUE(LoadScriptGlobalFromText(("gmcommand = {{classname = 'x" + std::string(200, 'a') + "', num = 1}}").c_str(), &classes));
    GmCommandList list;
    ScriptList commands("c");
    std::string wide;
    for (int i = 0; i < 300; ++i) wide += "好";
    ASSERT_TRUE(LoadScriptGlobalFromText(("c = {{cmd = 'xy" + wide + "', desc = 'xy" + wide + "'}}").c_str(), &commands));
    list.Load(classes, [&](const std::string&) { return &commands; });
    ASSERT_TRUE(list.loaded());
    ASSERT_EQ(list.classes().size(), 1u);
    EXPECT_EQ(list.classes()[0].name.size(), 127u);
    // "xy" then whole characters: 127 and 511 bytes would split one.
    EXPECT_EQ(list.classes()[0].commands[0].command.size(), 126u);
    EXPECT_EQ(list.classes()[0].commands[0].desc.size(), 510u);
}

// The monster lookup itself is played by the whole client on the demo table.
TEST_F(GmConsoleTest, WithoutAMonsterTableExmonsterDoesNothing) {
    ASSERT_EQ(g_pActorMgr->MonsterTable(), nullptr);
    EXPECT_EQ(Type("//exmonster 灰狼").find("正在查找怪物"), std::string::npos);
    EXPECT_TRUE(chats.empty());
}

TEST_F(GmConsoleTest, ProfileWithoutArgumentsRunsTenSeconds) {
    EXPECT_NE(Type("//startprofile").find("成功"), std::string::npos);
    EXPECT_NE(Type("//stopprofile").find("成功"), std::string::npos);
}

TEST_F(GmConsoleTest, MapClicksMoveOnlyTestAccountsBetween4000And5000) {
    struct Case {
        uint32_t account;
        bool sent;
    } cases[] = {{4000, false}, {4001, true}, {4999, true}, {5000, false}};
    for (const Case& c : cases) {
        {
            std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
            std::memcpy(GetLoginAccountInfo().bytes, &c.account, 4);
        }
        clock.AdvanceMs(10001);
        chats.clear();
        Run("GMMoveToPos(0, 0)");
        ASSERT_EQ(chats.size(), c.sent ? 1u : 0u) << c.account;
        if (c.sent) {
            EXPECT_EQ(chats[0].rfind("//goto ", 0), 0u);
        }
    }
    std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
    GetLoginAccountInfo().Clear();
}

}  // namespace
}  // namespace apitest
