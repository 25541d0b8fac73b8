// The game events through the real dispatcher into the built game folder's
// "gameui" screen: every row of the dispatcher's table and the feature hooks'
// ids reach the screen's handlers with the values the row makes, input and
// unknown ids reach only the root, and the screen's panels (chat window,
// private chat, target, trade, shop, storage, mail, the message box) show
// what they were given.
#include <gtest/gtest.h>

#include <lua.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/file_mgr.h"
#include "gameapi/chat_lines.h"
#include "gameapi/game_event_dispatch.h"
#include "gameapi/game_event_tables.h"
#include "gameapi/game_event_world.h"
#include "gameapi/ui_hook_table.h"
#include "platform/clock.h"
#include "tests/gameapi/support/fake_event_world.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "tests/support/logged_test.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_event_args.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_hooks.h"
#include "ui/widget/ui_root.h"
#include "ui/widget/widget.h"
#include "uires/ui_event_ids.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/world_context.h"

namespace apitest {
namespace {

namespace fs = std::filesystem;

const char* g_screenPlayer = "我";

// Reads back what the screen's handlers kept: "index(values)" for each
// handler called since the last read, in index order.
const char* const kReadBack = R"lua(
function TestFired()
  local out = ""
  for i, name in ipairs(UiEventNames()) do
    local t = GameUiLast[name]
    if t then
      local s = ""
      for k = 1, t.n do
        if k > 1 then s = s .. "," end
        s = s .. tostring(t[k])
      end
      out = out .. (i + 44) .. "(" .. s .. ")"
    end
  end
  GameUiLast = {}
  return out
end
)lua";

class BuiltGameUiTest : public yxtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        const fs::path game = yxtest::GameDir();
        ASSERT_TRUE(fs::exists(game / "data/demo.pak")) << "the demo archive is not built into " << game;
        saved_ = fs::current_path();
        fs::current_path(game);
        platform::SetClock(&clock_);
        clock_.AdvanceMs(1000);
        files_ = std::make_unique<FileMgr>();
        InstallGameApiEvents();
        data_ = std::make_unique<GameData>(services_);
        ASSERT_NE(GetUiRoot(), nullptr) << Log();
        ShowScreen("gameui");
        ASSERT_EQ(std::string(GetCurScreenName()), "gameui");
        SetGameEventWorld(&world_);
        SetChatPlayerNameSource([]() -> const char* { return g_screenPlayer; });
        g_screenPlayer = "我";
        Run(kReadBack);
        Fired();
    }
    void TearDown() override {
        data_.reset();
        files_.reset();
        ResetGameEventState();
        ClearGlobalQueries();
        SetGameEventWorld(nullptr);
        SetChatPlayerNameSource(nullptr);
        SetGameEventSink(nullptr);
        ClearUiHooks();
        ClientInfos().Clear();
        platform::SetClock(nullptr);
        fs::current_path(saved_);
        LoggedTest::TearDown();
    }
    void Run(const std::string& chunk) {
        ASSERT_EQ(ScriptHost::kOk, data_->scriptHost()->DoString(chunk.c_str())) << data_->scriptHost()->LastError();
    }
    std::string Eval(const std::string& expr) {
        Run("test_result = " + expr);
        lua_State* L = data_->scriptHost()->GetLuaState();
        lua_getglobal(L, "test_result");
        std::string out = lua_isnil(L, -1) ? "nil" : (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
        lua_pop(L, 1);
        return out;
    }
    std::string Fired() { return Eval("TestFired()"); }
    std::string Fired(uint32_t id, int32_t a, int32_t b) {
        Fired();
        DispatchGameEvent(id, a, b);
        return Fired();
    }
    std::string Fired(uint32_t id, const GameEventArgs& g) {
        Fired();
        DispatchGameEvent(id, g);
        return Fired();
    }
    std::string Text(const std::string& path) { return Eval("Win_GetText('" + path + "')"); }
    bool Visible(const std::string& path) { return Eval("tostring(Win_IsVisible('" + path + "'))") == "true"; }
    int Lines(const std::string& path) { return std::stoi(Eval("Win_GetValue('" + path + "', 32)")); }
    std::string Line(const std::string& path, int i) {
        return Eval("Win_GetText('" + path + "', 405, " + std::to_string(i) + ")");
    }
    void Click(int x, int y) {
        const intptr_t at = (static_cast<intptr_t>(y) << 16) | x;
        UiRootInput(512, 0, at);
        UiRootInput(513, 1, at);
        UiRootInput(514, 0, at);
    }

    fs::path saved_;
    platform::ManualClock clock_;
    FakeServices services_;
    std::unique_ptr<FileMgr> files_;
    std::unique_ptr<GameData> data_;
    FakeWorld world_;
};

TEST_F(BuiltGameUiTest, EveryRowReachesTheScreensHandlerWithItsValues) {
    struct Case {
        uint32_t id;
        int32_t a, b;
        const char* fired;
    } cases[] = {
        {1124, 2, 7, "45(2,7)"},       {1126, 0, 0, "48()"},          {1226, 0, 0, "46(1)"},
        {1226, -1, 0, "46(0)"},        {1227, -1, 0, "50(0,-1,0,,0)"}, {1231, 0, 1, "53(1,0,1)"},
        {1231, -1, 0, "53(0,0,0)"},    {1231, 9, 4, "53(1,9,4)"},     {1233, 15, 0, "56(1,2,4,8)"},
        {1236, 1, 7, "57(5)"},         {1236, 1, 0, "57(0)"},         {1237, 0, 0, "58(1)"},
        {1238, 0, 0, "59()"},          {1239, 0, 0, "61(1)"},         {1240, 2, 0, "60(1,2)"},
        {1240, -1, 0, "60(0,0)"},      {1241, 1, static_cast<int32_t>(0xFFFF0001), "62(1,-1,1)"},
        {1242, 2, 6, "63(1,2,6)"},     {1243, 4, 500, "64(3,4,500)"}, {1274, 3, 0, "66(3)"},
        {1277, 12, 1, "68(12)"},       {1284, -1, 0, "70(-1)"},       {1285, 0, 0, "71()"},
        {1286, 2, 0, "72(2)"},         {1290, 0, 0, "74(0,0)"},       {1304, -1, 1, "75(0,3)"},
        {1304, 2, 0, "75(1,2)"},       {1306, 2, 5, "77(2,5)"},       {1307, 1, 0, "78(1)"},
        {1308, 0, 0, "79(0)"},         {1309, 1, 0, "80(1)"},         {1315, 1, 6, "82(1,6)"},
        {1316, 3, 0, "83(3)"},         {1317, 0, 0, "84()"},          {1339, -1, 0, "90(0)"},
        {1340, 0, 0, ""},              {1344, 1, 2, "95(1,2)"},       {1424, -3, 0, "96(-3)"},
        {1436, 0, 0, "99(1)"},         {1437, 0, 0, "101()"},         {1444, 0, 0, "231()"},
        {1445, 0, 0, "235()"},         {1447, 4, 0, "253(4)"},        {1448, 0, 0, "254(0)"},
        {1449, 2, 0, "255(2)"},        {1450, 9, 0, "256(9)"},
        // Input codes and ids without a row reach only the root.
        {514, 0, 0, ""},               {135, 4, 5, ""},               {1245, 1, 0, ""},
        {1228, 0, 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Fired(c.id, c.a, c.b), c.fired) << c.id << " " << c.a << " " << c.b;
    EXPECT_EQ(world_.repairChecks, 1);

    // Every row of the table has a handler on the screen.
    int n = 0;
    const GameEventRow* rows = GameEventRows(&n);
    for (int i = 0; i < n; ++i) {
        if (rows[i].uiEvent < 0) continue;
        EXPECT_EQ(Eval("type(UI.children.gameui." + Eval("UiEventNames()[" + std::to_string(rows[i].uiEvent - 44) + "]") + ")"),
                  "function")
            << rows[i].id;
    }
}

TEST_F(BuiltGameUiTest, TextRowsAndTheTargetPanel) {
    EXPECT_EQ(Fired(1229, GameEventArgs::IntText(0, "张三")), "55(1,张三)");
    EXPECT_TRUE(Visible("UI.gameui.trade"));
    EXPECT_EQ(Text("UI.gameui.trade.partner"), "张三");
    EXPECT_EQ(Fired(1233, 5, 0), "56(1,0,4,0)");
    EXPECT_EQ(Text("UI.gameui.trade.progress"), "1 0 4 0");
    EXPECT_EQ(Fired(1229, GameEventArgs::IntText(-1, nullptr)), "55(0,)");
    EXPECT_FALSE(Visible("UI.gameui.trade"));
    EXPECT_EQ(Fired(1230, GameEventArgs::IntText(0x00010005, "药水")), "51(5,1,药水)");
    EXPECT_EQ(Fired(1232, GameEventArgs::IntText(0, "李四", 30 << 16 | 40)), "52(李四)");
    EXPECT_EQ(Fired(1279, GameEventArgs::IntText(0, "王五")), "69(王五)");

    world_.npcName = "老王";
    world_.param = 0x20;
    EXPECT_EQ(Fired(1227, 0, 5), "50(1,0,5,老王的出售商店,1)");
    EXPECT_TRUE(Visible("UI.gameui.shop"));
    EXPECT_EQ(Text("UI.gameui.shop.title"), "老王的出售商店");
    EXPECT_EQ(Fired(1227, -1, 0), "50(0,-1,0,老王的收购商店,1)");
    EXPECT_FALSE(Visible("UI.gameui.shop"));

    EXPECT_EQ(Fired(1231, 9, 4), "53(1,9,4)");
    EXPECT_TRUE(Visible("UI.gameui.storage"));
    EXPECT_EQ(Text("UI.gameui.storage.kind"), "9 4");

    EXPECT_EQ(Fired(1287, GameEventArgs::Texts("", "", 4)), "73(4,家族成员,)");
    EXPECT_TRUE(Visible("UI.gameui.mail"));
    EXPECT_EQ(Text("UI.gameui.mail.result"), "4 家族成员");

    // The target panel: the main player, an NPC, a vanished id, and nothing
    // for a monster without a main player.
    world_.actors = {{1, EventTarget{true, 0, "我", 80, 12, 3, ""}}, {2, EventTarget{false, 1, "老王", 55, 9, 2, ""}},
                     {4, EventTarget{false, 2, "狼", 40, 5, 4, "我"}}};
    EXPECT_EQ(Fired(1314, GameEventArgs::Actor(1)), "81(0,我,/<talkto=我>我/<>,80,12,0,3,1,0)");
    EXPECT_TRUE(Visible("UI.gameui.target"));
    EXPECT_EQ(Text("UI.gameui.target.name"), "我");
    EXPECT_EQ(Text("UI.gameui.target.info"), "生命 80%    等级 12");
    EXPECT_EQ(Fired(1314, GameEventArgs::Actor(2)), "81(1,老王,老王,0,0,1,2,1,0)");
    // A townsperson comes with no life or level: the panel names his kind.
    EXPECT_EQ(Text("UI.gameui.target.info"), "NPC");
    EXPECT_EQ(Fired(1314, GameEventArgs::Actor(99)), "81(0,,,0,0,0,0,0,0)");
    EXPECT_FALSE(Visible("UI.gameui.target"));
    g_screenPlayer = nullptr;
    EXPECT_EQ(Fired(1314, GameEventArgs::Actor(4)), "");
}

TEST_F(BuiltGameUiTest, TheFeatureHooksIdsReachTheScreen) {
    // Recording hooks standing in for the feature modules.
    AddGameEventHook(GameEventHookSlot::kFamily, [](uint32_t id, const GameEventArgs& g) {
        if (id == 1324) FireUiEvent(85, UiEventArgs::Of(g.a));
        if (id == 1329) FireUiEvent(86, UiEventArgs::Of(g.a));
        if (id == 1330) FireUiEvent(87, UiEventArgs::Of(g.a));
        if (id == 1334) FireUiEvent(89, UiEventArgs::Of(g.a == 0 || g.a == 4 ? 0 : g.a, g.b));
        if (id == 1341) FireUiEvent(92);
    });
    AddGameEventHook(GameEventHookSlot::kMaster, [](uint32_t id, const GameEventArgs& g) {
        if (id == 1332) FireUiEvent(88, UiEventArgs::Of(g.a));
    });
    AddGameEventHook(GameEventHookSlot::kOtherPlayer, [](uint32_t id, const GameEventArgs& g) {
        if (id == 1342) FireUiEvent(93, UiEventArgs::Of(g.a));
    });
    AddGameEventHook(GameEventHookSlot::kTitle, [](uint32_t id, const GameEventArgs&) {
        if (id == 1343) FireUiEvent(94);
    });
    const struct {
        uint32_t id;
        int32_t a, b;
        const char* fired;
    } cases[] = {{1324, 7, 0, "85(7)"}, {1329, 1, 0, "86(1)"}, {1330, 2, 0, "87(2)"}, {1334, 4, 2, "89(0,2)"},
                 {1334, 6, 2, "89(6,2)"}, {1341, 0, 0, "92()"}, {1332, 1, 0, "88(1)"}, {1342, 2, 0, "93(2)"},
                 {1343, 0, 0, "94()"}};
    for (const auto& c : cases) EXPECT_EQ(Fired(c.id, c.a, c.b), c.fired) << c.id;
}

TEST_F(BuiltGameUiTest, EveryFeatureEventHasAKeepingHandlerOnTheWorldPage) {
    // The feature modules fire these by name; a row missing from the list, or
    // a page without the handler, would run nothing.
    const int feature[] = {
        kUiOnStallBuyPrompt, kUiOnRepairCost, kUiOnArousalOffers, kUiOnStateIcon, kUiOnRefineDialog, kUiOnRefineSlots,
        kUiOnRefineResult, kUiOnUpgradeDialog, kUiOnUpgradeSlots, kUiOnReplenishDialog, kUiOnReplenishSlots,
        kUiOnBeatAwayGem, kUiOnFlyEquipDialog, kUiOnFlyEquipSlots, kUiOnQuizWindow, kUiOnQuizHistory, kUiOnQuizList1,
        kUiOnQuizClock, kUiOnQuizContest, kUiOnQuizWindowScored, kUiOnArenaList, kUiOnArenaRoom, kUiOnArenaRoomRefresh,
        kUiOnArenaCreated, kUiOnArenaFight, kUiOnArenaDamage, kUiOnArenaStart, kUiOnFightRunning, kUiOnRadioText,
        kUiOnRadioPlaying, kUiOnSpecialBook, kUiOnBookOpen, kUiOnWarVote, kUiOnQuizList2, kUiOnQuizWindowClosed,
        kUiOnLiveVideoFailed, kUiOnTeamListDone, kUiOnFireworkPattern, kUiOnMallCatalogue, kUiOnFamilyVoteRanking,
        kUiOnFamilyBonusRanking, kUiOnFamilyActivityMembers, kUiOnFamilyActivityRegistered, kUiOnFamilyPointsExchange,
        kUiOnFamilyPointsExchangeB, kUiOnCoinBalance, kUiOnFamilyPkEntry, kUiOnFamilyPkVotes, kUiOnFamilyPkBonus,
        kUiOnFamilyPkRegistered, kUiOnFamilyPkLimits, kUiOnFamilyPkGoods, kUiOnStateIconMore, kUiOnBuddyRequest,
        kUiOnTeamJoinRequest, kUiOnTeamInviteRequest, kUiOnFamilyJoinRequest, kUiOnFamilyInviteRequest,
        kUiOnFamilyFieldRanking, kUiOnFamilyPkEditList, kUiOnBattleFieldInfo, kUiOnHonourExchange,
        kUiOnHonourOfferChosen, kUiOnBattleFieldReady, kUiOnMasterRequest, kUiOnApprenticeRequest, kUiOnLetterUse,
        kUiOnTransportUse, kUiOnCallNpcUse, kUiOnBattleFieldEntered, kUiOnSoulDialogA, kUiOnSoulDialogB,
        kUiOnSoulDialogC, kUiOnLandVoteList, kUiOnLandList, kUiOnFamilyRevenue, kUiOnMallOpen, kUiOnLandWarInfo,
        kUiOnLandFamilyCard, kUiOnPendingRequest1441, kUiOnWageBook, kUiOnLandHistory, kUiOnLandHistoryDetail,
        kUiOnTreasuryResult, kUiOnPendingRequest1443, kUiOnWeddingHourFree, kUiOnWeddingHourFull, kUiOnWeddingGuests,
        kUiOnWeddingSettings, kUiOnWeddingInvited, kUiOnWeddingInvitedTo, kUiOnWeddingRefresh, kUiOnTextNotice,
        kUiOnPWorldEvent, kUiOnPWorldRanking, kUiOnPWorldInside, kUiOnArousalSlots, kUiOnArousalResult, kUiOnCoinText,
        kUiOnRingSoul, kUiOnItemWindow, kUiOnFightTeamState, kUiOnFightTeamChat, kUiOnFightTeamTournament,
        kUiOnStoreMode, kUiOnWardrobeStore, kUiOnTaijiPoints, kUiOnTaijiConfirmed, kUiOnTaijiWash, kUiOnLotteryStopped,
        kUiOnSendFlowerDialog, kUiOnRecvFlowerDialog, kUiOnFlowerNotice, kUiOnScreenEffect79, kUiOnTimedItems,
        kUiOnHealerQuiz, kUiOnGiftCodes};
    for (int index : feature) {
        Fired();
        FireUiEvent(index, UiEventArgs::Of(index, "它"));
        EXPECT_EQ(Fired(), std::to_string(index) + "(" + std::to_string(index) + ",它)") << index;
    }
}

TEST_F(BuiltGameUiTest, NewbieTipsAreTakenAtOnceAndShownInTheChatWindow) {
    data_->PostChatMsg(1307, "", "第一条提示", 0, 0);
    EXPECT_EQ(Fired(), "78(1)");
    EXPECT_EQ(data_->GetMsgQueue(1307).Size(), 0);
    // The queue is empty again, so the next tip is announced as well.
    data_->PostChatMsg(1307, "", "第二条提示", 0, 0);
    EXPECT_EQ(Fired(), "78(1)");
    ASSERT_EQ(Lines("UI.gameui.chat.lines"), 2);
    EXPECT_EQ(Line("UI.gameui.chat.lines", 0), "/C20第一条提示");
    EXPECT_EQ(Line("UI.gameui.chat.lines", 1), "/C20第二条提示");
    // An empty queue shows nothing.
    EXPECT_EQ(Fired(1307, 0, 0), "78(0)");
    EXPECT_EQ(Lines("UI.gameui.chat.lines"), 2);
}

TEST_F(BuiltGameUiTest, TheOpenMailBoxAsksForListRefreshesThroughQueryOne) {
    EXPECT_EQ(GetGlobalQuery(1, 0, nullptr), 0.0f);
    Run("Win_ShowWidget('UI.gameui.mail', true)");
    EXPECT_EQ(GetGlobalQuery(1, 0, nullptr), 1.0f);
    Run("Win_ShowWidget('UI.gameui.mail', false)");
    EXPECT_EQ(GetGlobalQuery(1, 0, nullptr), 0.0f);
}

// The PK panel comes with a battle map and shows the zone the entry told
// after the battle map's event; the next map entry without that event is
// another map, and the panel goes.
TEST_F(BuiltGameUiTest, ThePkPanelStaysOnTheBattleMapAndGoesWithTheNextMap) {
    // The PK manager's answers, as the entry leaves them.
    Run("testPkZone = false function IsShowMapPkDesc() return testPkZone end "
        "function GetMapPkDesc() return testPkZone and '联盟PK区域' or '安全区域' end function GetPkMode() return 3 end");
    const std::string panel = "UI.gameui.pkmode";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        FireUiEvent(kUiOnBattleMapEnter, UiEventArgs::Of(""));
        EXPECT_TRUE(Visible(panel));
        Run("testPkZone = true");
        DispatchGameEvent(1424, 1, 0);
        EXPECT_TRUE(Visible(panel));
        EXPECT_EQ(Text(panel + ".zone"), "联盟PK区域");
        EXPECT_EQ(Text(panel + ".mode"), "当前模式: 家族");
        // Another map: the panel goes, and a later entry keeps it gone.
        Run("testPkZone = false");
        DispatchGameEvent(1424, 1, 0);
        EXPECT_FALSE(Visible(panel));
        DispatchGameEvent(1424, 0, 0);
        EXPECT_FALSE(Visible(panel));
    }
    // The page still keeps the entry's value.
    EXPECT_EQ(Eval("tostring(GameUiLast.OnWorldEntered and GameUiLast.OnWorldEntered[1])"), "0");
}

TEST_F(BuiltGameUiTest, ChatLinesFillTheChatWindowAndPrivateLinesTheirOwn) {
    // The window appears with its first line.
    EXPECT_FALSE(Visible("UI.gameui.chat"));
    AddChatLine(8, 16, "大家好", "张三", nullptr);
    EXPECT_TRUE(Visible("UI.gameui.chat"));
    EXPECT_EQ(Fired(), "47(8,0,/C26/<talkto=张三>张三/<>/C00:大家好,/C01【队伍】,/C01【队伍】/C26/<talkto=张三>张三/<>/C00:大家好)");
    ASSERT_EQ(Lines("UI.gameui.chat.lines"), 1);
    EXPECT_EQ(Line("UI.gameui.chat.lines", 0), "/C01【队伍】/C26/<talkto=张三>张三/<>/C00:大家好");
    // A masked channel still fires its line, but the window leaves it out.
    World().chat.channelFilter = 8;
    AddChatLine(8, 16, "看不见", "张三", nullptr);
    EXPECT_EQ(Fired().rfind("47(8,-1,", 0), 0u);
    EXPECT_EQ(Lines("UI.gameui.chat.lines"), 1);
    World().chat.channelFilter = 0;
    AddArenaChatLine(kArenaSystem, "开战", nullptr);
    EXPECT_EQ(Fired(), "132(/C22开战,/C22【系统】,/C22开战,1)");
    EXPECT_EQ(Lines("UI.gameui.chat.lines"), 2);

    // A private line opens the private-chat window on its partner, and query
    // 15 then says a window is open for that name.
    EXPECT_EQ(GetGlobalQuery(15, 0, "乙"), 0.0f);
    EXPECT_EQ(Fired(1276, GameEventArgs::Texts("乙", "嗨")), "67(乙,/C26/<talkto=乙>乙/<>/C00,嗨)");
    EXPECT_TRUE(Visible("UI.gameui.whisper"));
    EXPECT_EQ(Text("UI.gameui.whisper.partner"), "乙");
    EXPECT_EQ(Line("UI.gameui.whisper.lines", 0), "/C26/<talkto=乙>乙/<>/C00:嗨");
    EXPECT_EQ(GetGlobalQuery(15, 0, "乙"), 1.0f);
    EXPECT_EQ(GetGlobalQuery(15, 0, "丙"), 0.0f);
    // Another partner starts the window afresh.
    Fired(1275, GameEventArgs::Texts("丙", "你好"));
    EXPECT_EQ(Lines("UI.gameui.whisper.lines"), 1);
    EXPECT_EQ(Line("UI.gameui.whisper.lines", 0), "我:你好");
}

// The count prompt answers SetInputNumber and the stall's price prompt
// AddShopItem, each with what was typed into it.
TEST_F(BuiltGameUiTest, TheCountAndPricePromptsAnswerWithWhatWasTyped) {
    Run("typed = '' "
        "SetInputNumber = function(n) typed = typed .. ' n' .. n end "
        "AddShopItem = function(p, c) typed = typed .. ' ' .. p .. 'x' .. c end");
    DispatchGameEvent(1230, GameEventArgs::IntText(0x10005, "药水"));
    ASSERT_TRUE(Visible("UI.gameui.countask"));
    EXPECT_EQ(Text("UI.gameui.countask.amount"), "5") << "the prompt starts at the most there is";
    Run("Win_SetText('UI.gameui.countask.amount', '3')");
    Click(412 + 16 + 28, 300 + 100 + 12);  // its OK button
    EXPECT_FALSE(Visible("UI.gameui.countask"));

    FireUiEvent(76, UiEventArgs::Of(50, 299, "大还丹"));
    ASSERT_TRUE(Visible("UI.gameui.priceask"));
    EXPECT_EQ(Text("UI.gameui.priceask.price"), "50");
    EXPECT_EQ(Text("UI.gameui.priceask.amount"), "299");
    Run("Win_SetText('UI.gameui.priceask.amount', '2')");
    Click(392 + 16 + 28, 280 + 130 + 12);
    EXPECT_FALSE(Visible("UI.gameui.priceask"));
    EXPECT_EQ(Eval("typed"), " n3 50x2");
}

// The dialogue's option buttons answer with the option's number at the
// eighth character (what the request reads to find a flagged option), and its
// answer button with every input as "<variable>=<number>" within the field's
// bounds.
TEST_F(BuiltGameUiTest, TheDialogueAnswersNameTheOptionAndCarryEveryInput) {
    Run("said = '' NpcDialog = function(t) said = said .. '|' .. tostring(t) end "
        "GetCurDlgInfo = function() return { type = 1, noption = 2, ninput = 0, sentence = '你好' }, "
        "{ '去城里', '再见' }, {} end");
    DispatchGameEvent(1226, 0, 0);
    ASSERT_TRUE(Visible("UI.gameui.dialog"));
    EXPECT_EQ(Text("UI.gameui.dialog.option2"), "再见");
    Click(300 + 16 + 196, 120 + 124 + 28 + 12);  // the second option
    EXPECT_EQ(Eval("said"), "|option_1");

    Run("said = '' GetCurDlgInfo = function() return { type = 2, noption = 0, ninput = 3, sentence = '几个?' }, {}, "
        "{ { showname = '数量', varname = 'n', minvalue = 1, maxvalue = 10, inputtype = 0 }, "
        "{ showname = '次数', varname = 'k', minvalue = 0, maxvalue = 0, inputtype = 0 }, "
        "{ showname = '等级', varname = 'lv', minvalue = 5, maxvalue = 9, inputtype = 0 } } end");
    DispatchGameEvent(1226, 0, 0);
    ASSERT_TRUE(Visible("UI.gameui.dialog.input3"));
    Run("Win_SetText('UI.gameui.dialog.input1', '99') Win_SetText('UI.gameui.dialog.input2', '7')");
    Click(300 + 16 + 28, 120 + 296 + 12);  // the answer button
    EXPECT_EQ(Eval("said"), "|n=10;k=7;lv=5") << "above, unbounded and empty (below the least)";
}

// The quiz window's options are rows of its list (UI.gameui.quiz at
// (260, 90), the list at (40, 136) in it, rows 21 high, 25 apart from 2
// down): a click on a row chooses that option, the fifth (giving the
// question up) included, and below the last option nothing. A closed
// question's rows take clicks too: the two-choice offer comes as one, its
// rows join or give up (the game decides what a choice does).
int QuizRowY(int row) { return 90 + 136 + 2 + 25 * row + 10; }

TEST_F(BuiltGameUiTest, AClickOnAQuizOptionsRowAnswersWithIt) {
    Run("picked = '' SetAnswerOption = function(i) picked = picked .. i .. ' ' end");
    FireUiEvent(128, UiEventArgs::Of("第二关", "三加三", 5, 0, 0, 0, 0, 0, 0));
    ASSERT_TRUE(Visible("UI.gameui.quiz"));
    ASSERT_EQ(Lines("UI.gameui.quiz.options"), 5);
    for (int row : {1, 4, 0}) Click(260 + 40 + 100, QuizRowY(row));
    EXPECT_EQ(Eval("picked"), "1 4 0 ");
    Click(260 + 40 + 100, QuizRowY(5));
    EXPECT_EQ(Eval("picked"), "1 4 0 ") << "below the options";
    FireUiEvent(122, UiEventArgs::Of("第二关", "本关通过", 2, 1, 0, 0));
    Click(260 + 40 + 100, QuizRowY(0));
    Click(260 + 40 + 100, QuizRowY(2));
    EXPECT_EQ(Eval("picked"), "1 4 0 0 ") << "a closed question's first row, none below its two";
}

// The mountain-team list's rows (list kind 197 at (230, 154), 20 high, 24
// apart from 2 down): a click on a row chooses the team "加入" (at
// (362, 428), 60 x 24) asks to join, the first until one is clicked. A
// difficulty's button (from (230, 390), 64 x 24, 70 apart; as many as the
// instance has) filters the list by it and chooses it for a new team; 全部
// (at (510, 390)) shows every team.
TEST_F(BuiltGameUiTest, AClickOnAMountainTeamsRowChoosesTheTeamToJoin) {
    Run("joined = '' typed = '' GetMtTeamListNum = function() return 3 end "
        "GetMtTeamListAt = function(i) if i >= 0 and i < 3 then return { teamctime = 100 + i, teamcid = 500 + i } end end "
        "Mt_GetYHFFBName = function() return '天山' end Mt_GetYHFDifNum = function() return 2 end "
        "Mt_GetYHFDifAt = function(i) return ({ '普通', '困难' })[i + 1] end "
        "SetMtTeamType = function(mode, _, name) typed = typed .. mode .. name .. ' ' end "
        "SendJoinMtTeam = function(a, b) joined = joined .. a .. ':' .. b .. ' ' end "
        "UI.children.gameui.ShowMtTeamListdlg()");
    ASSERT_TRUE(Visible("UI.gameui.mtlist"));
    ASSERT_EQ(Lines("UI.gameui.mtlist.teams"), 3);
    Click(392, 440);
    Click(300, 154 + 2 + 24 * 2 + 10);
    Click(392, 440);
    Click(300, 154 + 2 + 24 * 4 + 10);  // no team there: the choice stays
    Click(392, 440);
    EXPECT_EQ(Eval("joined"), "100:500 102:502 102:502 ");
    EXPECT_EQ(Eval("Win_GetText('UI.gameui.mtlist.dif1')"), "困难");
    for (int x : {230 + 70 + 32, 230 + 140 + 32, 510 + 32}) Click(x, 390 + 12);
    EXPECT_EQ(Eval("typed"), "0困难 1困难 0 ") << "the second difficulty, none third, all";
    Run("UI.children.gameui.ShowHideMtTeamdlg(0, 0)");
}

// The marriage pages: "求婚" above the team row (910, 704 + 2, 54 x 24)
// opens the proposal page filled and a second press closes it; a proposal
// popped from the queue (UI event 232) raises the answer panel, whose
// "答应" (362 + 10, 200 + 140, 70 x 24) answers yes with the proposal's id
// and the proposer's name.
TEST_F(BuiltGameUiTest, TheMarriageOpenerAndTheAnswerToAProposal) {
    Run("answered = '' GetFriendsList = function() return { 'Lily' }, 1 end "
        "GetMarriageConfig = function() return { '普通求婚' }, 1 end GetMarriageMoney = function() return 500 end "
        "GetLovewords = function() return 'marry me' end "
        "AcceptProposeMarriage = function(yes, id, name) answered = answered .. yes .. ':' .. id .. ':' .. name end");
    ASSERT_FALSE(Visible("UI.gameui.propose"));
    Click(937, 718);
    EXPECT_TRUE(Visible("UI.gameui.propose"));
    EXPECT_EQ(Text("UI.gameui.propose.target"), "求婚对象: Lily");
    Click(937, 718);
    EXPECT_FALSE(Visible("UI.gameui.propose"));
    FireUiEvent(232, UiEventArgs::Of("Lily", 7, 0));
    ASSERT_TRUE(Visible("UI.gameui.proposal"));
    EXPECT_EQ(Text("UI.gameui.proposal.who"), "Lily向你求婚");
    Click(407, 352);
    EXPECT_EQ(Eval("answered"), "1:7:Lily");
    EXPECT_FALSE(Visible("UI.gameui.proposal"));
}

// The buttons at the page's bottom left open the flower dialog (filled), the
// ranking (asked of the server) and the radio (its playbill loaded), and a
// second press closes the panel again.
TEST_F(BuiltGameUiTest, TheMediaButtonsOpenTheirPanels) {
    Run("asked = '' OpenFlowerRank = function() asked = asked .. 'rank ' end "
        "GetFlowerNumber = function() return 4 end GetSendFlowerFriendsList = function() return {}, 0 end "
        "YxBroadcastLoadPlaybill = function(c) asked = asked .. 'bill' .. c .. ' ' end "
        "YxBroadcastGetPlaybillCount = function() return 0 end");
    Click(27, 748);
    EXPECT_TRUE(Visible("UI.gameui.sendflower"));
    EXPECT_EQ(Text("UI.gameui.sendflower.count"), "鲜花: 4");
    Click(84, 748);
    EXPECT_TRUE(Visible("UI.gameui.flowerrank"));
    Click(141, 748);
    EXPECT_TRUE(Visible("UI.gameui.radio"));
    EXPECT_EQ(Eval("asked"), "rank bill0 ");
    Click(141, 748);
    EXPECT_FALSE(Visible("UI.gameui.radio"));
}

// A bag item let go where no panel is lands on the world, the ground
// (container 113); let go over an empty bag slot it names that slot.
TEST_F(BuiltGameUiTest, AnItemLetGoOverTheWorldIsDroppedOnTheGround) {
    std::vector<std::pair<int, int>> drops;
    SetUiHook(kHookItemQuery, [](void* record, WIDGET*) {
        auto* q = static_cast<UiItemQueryRecord*>(record);
        q->dragAllowed = q->ids.dragtype == 1;
        return 0;
    });
    SetUiHook(kHookDrop, [&drops](void* record, WIDGET*) {
        const auto* d = static_cast<UiDropRecord*>(record);
        drops.emplace_back(d->target.dragtype, d->target.index);
        return 0;
    });
    Run("Win_ShowWidget('UI.gameui.bag', true)");
    auto drag = [](int x0, int y0, int x1, int y1) {
        UiRootInput(512, 0, (static_cast<intptr_t>(y0) << 16) | x0);
        UiRootInput(513, 1, (static_cast<intptr_t>(y0) << 16) | x0);
        UiRootInput(512, 1, (static_cast<intptr_t>(y1) << 16) | x1);
        UiRootInput(514, 0, (static_cast<intptr_t>(y1) << 16) | x1);
    };
    // The consumables' first slot (the bag at 620, 400; slots from 8, 32,
    // 38 apart) to the world, then to the row's seventh slot.
    drag(646, 450, 100, 300);
    drag(646, 450, 646 + 6 * 38, 450);
    EXPECT_EQ(drops, (std::vector<std::pair<int, int>>{{113, 0}, {1, 6}}));
}

// Picked up by a click and put down by the next, a bag item lands on the
// storage cell clicked (the storage open over the bag's left edge), on the
// shop's basket and on the trade's own offer.
TEST_F(BuiltGameUiTest, AnItemPutDownOnAnExchangeCellNamesThatCell) {
    std::vector<std::pair<int, int>> drops;
    SetUiHook(kHookItemQuery, [](void* record, WIDGET*) {
        auto* q = static_cast<UiItemQueryRecord*>(record);
        q->dragAllowed = q->ids.dragtype == 1;
        q->dropOnClick = true;
        return 0;
    });
    SetUiHook(kHookDrop, [&drops](void* record, WIDGET*) {
        const auto* d = static_cast<UiDropRecord*>(record);
        drops.emplace_back(d->target.dragtype, d->target.index);
        return 0;
    });
    auto click = [](int x, int y) {
        UiRootInput(512, 0, (static_cast<intptr_t>(y) << 16) | x);
        UiRootInput(513, 1, (static_cast<intptr_t>(y) << 16) | x);
        UiRootInput(514, 0, (static_cast<intptr_t>(y) << 16) | x);
    };
    Run("Win_ShowWidget('UI.gameui.bag', true)");
    Run("Win_ShowWidget('UI.gameui.storage', true)");
    click(646 + 2 * 38, 450);
    click(280 + 16 + 5 * 38 + 18, 220 + 110 + 18);
    Run("Win_ShowWidget('UI.gameui.storage', false) Win_ShowWidget('UI.gameui.shop', true)");
    click(646, 450);
    click(540 + 6 + 18, 80 + 268 + 18);  // the basket's first cell
    Run("Win_ShowWidget('UI.gameui.shop', false) Win_ShowWidget('UI.gameui.trade', true)");
    click(646 + 38, 450);
    click(280 + 16 + 18, 80 + 148 + 18);  // the own offer's first cell
    EXPECT_EQ(drops, (std::vector<std::pair<int, int>>{{7, 5}, {9, 0}, {12, 0}}));
}

TEST_F(BuiltGameUiTest, TheMessageBoxShowsItsTextWithoutColourMarks) {
    DispatchGameEvent(1125, GameEventArgs::IntText(0, "/C20失败！/C00", 107));
    EXPECT_TRUE(Visible("UI.SysMsgbox"));
    EXPECT_EQ(Text("UI.SysMsgbox.text"), "失败！");
    DispatchGameEvent(1125, GameEventArgs::Ints(kHideBox));
    EXPECT_FALSE(Visible("UI.SysMsgbox"));
}

// The answer to a box may show the next box (a second offer after a
// declined one) at the same place: the player's second click on 取消 comes
// quickly after the first, and the platform hands it over as a double
// click. It is taken like the first one.
int ShowSecondBox(lua_State*) {
    DispatchGameEvent(1125, GameEventArgs::IntText(0, "第二个", 108));
    return 0;
}

TEST_F(BuiltGameUiTest, ABoxShownFromTheCancelOfAnotherTakesItsOwnCancel) {
    lua_register(data_->scriptHost()->GetLuaState(), "TestShowSecondBox", &ShowSecondBox);
    Run("answers = '' MsgBoxReturn = function(v) answers = answers .. v if answers == '0' then TestShowSecondBox() end end");
    DispatchGameEvent(1125, GameEventArgs::IntText(0, "第一个", 107));
    ASSERT_TRUE(Visible("UI.SysMsgbox"));
    const WIDGET* cancel = FindUiWidget("UI.SysMsgbox.cancel");
    ASSERT_NE(cancel, nullptr);
    const Rect r = cancel->GetRect();
    Click(r.x + r.w / 2, r.y + r.h / 2);
    EXPECT_EQ(Eval("answers"), "0");
    ASSERT_TRUE(Visible("UI.SysMsgbox"));
    EXPECT_EQ(Text("UI.SysMsgbox.text"), "第二个");
    const intptr_t at = (static_cast<intptr_t>(r.y + r.h / 2) << 16) | (r.x + r.w / 2);
    UiRootInput(515, 1, at);  // the second press: a double click
    UiRootInput(514, 0, at);
    EXPECT_EQ(Eval("answers"), "00");
    EXPECT_FALSE(Visible("UI.SysMsgbox"));
}

// A double click (press, release, the platform's double click, release) on
// the page's buttons. A button that took the first press and stays shown
// acts once, and its double click goes to its OnDBClick; a button the
// first press's answer brought under the pointer (another one moved there,
// or the same one hidden and shown again) takes the second press as the
// player's first on it.
TEST_F(BuiltGameUiTest, ADoubleClickPressesAButtonOnce) {
    const std::string bar = "UI.children.gameui.children.bar.children.";
    const std::string row = "UI.children.gameui.children.team.children.m0";
    struct Case {
        const char* what;
        const char* setUp;  // Lua: the buttons' handlers count into clicks
        int x, y;           // where the player double-clicks
        const char* counted;
    } cases[] = {
        {"the bag's opener", "", 656, 749, "bag 1 shown"},
        {"a team row with its own double click",
         "Win_ShowWidget('UI.gameui.team', true) "
         "ROW.OnClick = function() clicks = clicks .. ' row' end "
         "ROW.OnDBClick = function() clicks = clicks .. ' rowdouble' end",
         382, 185, " row rowdouble"},
        {"the equipment's opener moved under the pointer by the first click",
         "BAR.bagbtn.OnClick = function() clicks = clicks .. ' bag' "
         "Win_SetPos('UI.gameui.bar.bagbtn', 232 + 384, 730 - 100) Win_SetPos('UI.gameui.bar.equipbtn', 232 + 384, 730 + 5) end "
         "BAR.equipbtn.OnClick = function() clicks = clicks .. ' equip' end",
         656, 749, " bag equip"},
        {"the bag's opener hidden and shown again by the first click",
         "BAR.bagbtn.OnClick = function() clicks = clicks .. ' bag' "
         "Win_ShowWidget('UI.gameui.bar', false) Win_ShowWidget('UI.gameui.bar', true) end",
         656, 749, " bag bag"},
    };
    auto expand = [&](std::string text) {
        for (auto [from, to] : {std::pair<std::string, std::string>{"BAR.", bar}, {"ROW", row}})
            for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
                text.replace(at, from.size(), to);
        return text;
    };
    Run(expand("TestKept = { bag = BAR.bagbtn.OnClick, equip = BAR.equipbtn.OnClick }"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Run("clicks = '' Win_ShowWidget('UI.gameui.bag', false) Win_ShowWidget('UI.gameui.bar', true)");
        if (*c.setUp) Run(expand(c.setUp));
        const intptr_t at = (static_cast<intptr_t>(c.y) << 16) | c.x;
        UiRootInput(512, 0, at);
        UiRootInput(513, 1, at);
        UiRootInput(514, 0, at);
        UiRootInput(515, 1, at);
        UiRootInput(514, 0, at);
        if (std::string(c.counted) == "bag 1 shown")
            EXPECT_TRUE(Visible("UI.gameui.bag"));
        else
            EXPECT_EQ(Eval("clicks"), c.counted);
        // The page as it was, for the next case.
        Run(expand("BAR.bagbtn.OnClick = TestKept.bag BAR.equipbtn.OnClick = TestKept.equip "
                   "Win_SetPos('UI.gameui.bar.bagbtn', 232 + 384, 730 + 5) "
                   "Win_SetPos('UI.gameui.bar.equipbtn', 232 + 472, 730 + 5) Win_ShowWidget('UI.gameui.team', false)"));
    }
}

TEST_F(BuiltGameUiTest, TheBoxesButtonsPlayTheirSoundCues) {
    DispatchGameEvent(1229, GameEventArgs::IntText(0, "张三"));
    ASSERT_TRUE(Visible("UI.gameui.trade"));
    // The trade box's close button (280 + 136, 80 + 94, 96 x 28).
    Click(280 + 136 + 48, 80 + 94 + 14);
    EXPECT_FALSE(Visible("UI.gameui.trade"));
    DispatchGameEvent(1287, GameEventArgs::Texts("x", "y", 0));
    ASSERT_TRUE(Visible("UI.gameui.mail"));
    // The mail box's send button (170 + 16, 220 + 282, 96 x 28).
    Click(170 + 16 + 48, 220 + 282 + 14);
    EXPECT_EQ(services_.sounds, (std::vector<int>{1, 2}));
}

TEST_F(BuiltGameUiTest, TheReviveBoxListsTheRevivesThePlayerMayUse) {
    // dolls: which of the three doll buttons (substitute, soul-return,
    // cypress) show, "" when not looked at.
    struct Case {
        int event;
        std::vector<int> args;
        bool shown;
        const char* text;
        const char* dolls;
    } cases[] = {
        {102, {0}, true, "复活:", "000"},
        {102, {3}, true, "复活: 替身娃娃 回魂娃娃", "110"},
        {164, {1, 1}, true, "复活: 替身娃娃 家族屋", "100"},
        {163, {2, 1}, true, "复活: 回魂娃娃 柏奚娃娃", "011"},
        {163, {2, 0}, true, "复活: 回魂娃娃", "010"},
        {102, {99}, false, nullptr, ""},  // the level-99 celebration takes the choices down
        {250, {1, 1, 1}, true, "副本复活 彩玉", ""},
        {250, {1, 0, 1}, true, "副本复活", ""},
        {250, {0}, false, nullptr, ""},
    };
    for (const Case& c : cases) {
        UiEventArgs args;
        for (int a : c.args) args.Add(a);
        FireUiEvent(c.event, args);
        SCOPED_TRACE(testing::Message() << c.event << " " << testing::PrintToString(c.args));
        EXPECT_EQ(Visible("UI.gameui.revive"), c.shown);
        if (c.text) {
            EXPECT_EQ(Text("UI.gameui.revive.wait"), c.text);
        }
        for (int i = 0; c.dolls[i]; ++i)
            EXPECT_EQ(Visible("UI.gameui.revive.doll" + std::to_string(i + 1)), c.dolls[i] == '1') << "doll " << i + 1;
    }
}

}  // namespace
}  // namespace apitest
