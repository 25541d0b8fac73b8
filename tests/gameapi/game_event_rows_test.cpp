// The dispatcher's rows through the real dispatcher and a recording screen:
// every row of the table, the feature hooks' ids, input and unknown ids
// reaching only the root, the target panel, the mail result, the shop title,
// private lines with the recent partners, and the integer form's refusal.
#include <gtest/gtest.h>

#include <cstring>

#include "core/account_data.h"
#include "gameapi/chat_lines.h"
#include "gameapi/game_event_dispatch.h"
#include "gameapi/game_event_tables.h"
#include "gameapi/game_event_world.h"
#include "tests/gameapi/support/fake_event_world.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_root.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/client_info.h"
#include "world/world_context.h"
#include "world/game_data.h"

namespace apitest {
namespace {

const char* g_player = "我";

class RowsTest : public GameApiTest {
protected:
    void SetUp() override {
        GameApiTest::SetUp();
        Make();
        ShowScreen("entry");
        SetGameEventWorld(&world);
        SetChatPlayerNameSource([]() -> const char* { return g_player; });
        g_player = "我";
        Run("fired = ''");
    }
    std::string Fired(uint32_t id, const GameEventArgs& g) {
        Run("fired = ''");
        DispatchGameEvent(id, g);
        return Global("fired");
    }
    std::string Fired(uint32_t id, int32_t a, int32_t b) {
        Run("fired = ''");
        DispatchGameEvent(id, a, b);
        return Global("fired");
    }
    int CountInLog(const std::string& text) {
        const std::string log = Log();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    std::string RecentNames() {
        std::string out;
        for (int i = 0; i < GetRecentChatPartners().Count(); ++i)
            out += std::string(i ? "|" : "") + GetRecentChatPartners().Name(i);
        return out;
    }
    FakeWorld world;
};

TEST_F(RowsTest, EveryNumberRowFiresItsUiEvent) {
    struct Case {
        uint32_t id;
        int32_t a, b;
        const char* fired;
    } cases[] = {
        {1124, 2, 7, "45(2,7)"},       {1126, 0, 0, "48()"},          {1226, 0, 0, "46(1)"},
        {1226, -1, 0, "46(0)"},        {1231, 0, 1, "53(1,0,1)"},     {1231, -1, 0, "53(0,0,0)"},
        {1231, 9, 4, "53(1,9,4)"},     {1233, 15, 0, "56(1,2,4,8)"},  {1233, 5, 0, "56(1,0,4,0)"},
        {1236, 1, 7, "57(5)"},         {1236, 1, 0, "57(0)"},         {1236, 0, 0, "57(0)"},
        {1237, 0, 0, "58(1)"},         {1238, 0, 0, "59()"},          {1239, 0, 0, "61(1)"},
        {1239, -1, 0, "61(0)"},        {1240, 2, 0, "60(1,2)"},       {1240, -1, 0, "60(0,0)"},
        {1241, 1, static_cast<int32_t>(0xFFFF0001), "62(1,-1,1)"},   {1241, 2, 0x00030000, "62(2,3,0)"},
        {1242, 2, 6, "63(1,2,6)"},     {1242, -1, 0, "63(0,-1,0)"},   {1243, 4, 500, "64(3,4,500)"},
        {1274, 3, 0, "66(3)"},         {1277, 12, 1, "68(12)"},       {1284, 4, 0, "70(4)"},
        {1284, -1, 0, "70(-1)"},       {1285, 0, 0, "71()"},          {1286, 2, 0, "72(2)"},
        {1290, 0, 0, "74(0,0)"},       {1290, -1, 0, "74(-1,0)"},     {1304, -1, 0, "75(0,2)"},
        {1304, -1, 1, "75(0,3)"},      {1304, 0, 0, "75(1,0)"},       {1304, 1, 1, "75(1,1)"},
        {1304, 2, 1, "75(1,3)"},       {1304, 2, 0, "75(1,2)"},       {1306, 2, 5, "77(2,5)"},
        {1307, 1, 0, "78(1)"},         {1308, 0, 0, "79(0)"},         {1309, 1, 0, "80(1)"},
        {1315, 1, 6, "82(1,6)"},       {1316, 3, 0, "83(3)"},         {1317, 0, 0, "84()"},
        {1339, 0, 0, "90(1)"},         {1339, -1, 0, "90(0)"},        {1340, 0, 0, ""},
        {1344, 1, 2, "95(1,2)"},       {1424, -3, 0, "96(-3)"},       {1436, 0, 0, "99(1)"},
        {1437, 0, 0, "101()"},         {1444, 0, 0, "231()"},         {1445, 0, 0, "235()"},
        {1447, 4, 0, "253(4)"},        {1448, 0, 0, "254(0)"},        {1449, 2, 0, "255(2)"},
        {1450, 9, 0, "256(9)"},
        // Input codes and ids without a row reach only the root.
        {514, 0, 0, ""},               {135, 4, 5, ""},               {1245, 1, 0, ""},
        {1324, 1, 0, ""},              {1228, 0, 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Fired(c.id, c.a, c.b), c.fired) << c.id << " " << c.a << " " << c.b;
    EXPECT_EQ(world.repairChecks, 1);
    EXPECT_EQ(GetHairChangeMode(), 1);
}

TEST_F(RowsTest, EveryRowOfTheTableIsReachedByATest) {
    // Each row either fires its UI event or is one of the rows of their own.
    int n = 0;
    const GameEventRow* rows = GameEventRows(&n);
    ASSERT_EQ(n, 50);
    for (int i = 0; i < n; ++i) {
        if (rows[i].values == EventValues::kSpecial) continue;
        GameEventArgs g = GameEventArgs::IntText(0, "名", 1);
        const std::string fired = Fired(rows[i].id, g);
        EXPECT_EQ(fired.rfind(std::to_string(rows[i].uiEvent) + "(", 0), 0u) << rows[i].id << ": " << fired;
        if (i) {
            EXPECT_LT(rows[i - 1].id, rows[i].id);
        }
    }
}

TEST_F(RowsTest, TextRowsTakeTheirTextsAsValues) {
    EXPECT_EQ(Fired(1229, GameEventArgs::IntText(0, "张三")), "55(1,张三)");
    EXPECT_EQ(Fired(1229, GameEventArgs::IntText(-1, nullptr)), "55(0,)");
    EXPECT_EQ(Fired(1230, GameEventArgs::IntText(0x00010005, "药水")), "51(5,1,药水)");
    EXPECT_EQ(Fired(1232, GameEventArgs::IntText(0, "李四", 30 << 16 | 40)), "52(李四)");
    EXPECT_EQ(Fired(1279, GameEventArgs::IntText(0, "王五")), "69(王五)");
}

TEST_F(RowsTest, TheIntegerFormRefusesIdsThatCarryTextsOrActors) {
    const uint32_t typed[] = {1125, 1229, 1230, 1232, 1245, 1275, 1276, 1279, 1282, 1287, 1314};
    for (uint32_t id : typed) {
        EXPECT_TRUE(IsTypedGameEvent(id));
        EXPECT_EQ(Fired(id, 0, 0), "") << id;
        Fired(id, 0, 0);
        EXPECT_EQ(CountInLog("game event " + std::to_string(id) + " carries texts or actors"), 1) << id;
    }
    EXPECT_FALSE(IsTypedGameEvent(1124));
}

TEST_F(RowsTest, TheShopTitleNamesTheNpcWhilePresent) {
    world.npcName = "老王";
    world.param = 0x20;
    EXPECT_EQ(Fired(1227, 0, 5), "50(1,0,5,老王的出售商店,1)");
    world.param = 0;
    EXPECT_EQ(Fired(1227, 1, 2), "50(1,1,2,老王的收购商店,0)");
    EXPECT_EQ(Fired(1227, -1, 0), "50(0,-1,0,老王的收购商店,0)");
    world.npcName.clear();
    EXPECT_EQ(Fired(1227, 0, 3), "50(1,0,3,,0)");
}

TEST_F(RowsTest, TheMailResult) {
    EXPECT_EQ(Fired(1287, GameEventArgs::Texts("收信人", "正文", 1)), "73(1,收信人,正文)");
    EXPECT_EQ(Fired(1287, GameEventArgs::Texts("", "", 4)), "73(4,家族成员,)");
    EXPECT_EQ(Fired(1287, GameEventArgs::Texts("x", "", 3)), "73(3,家族成员,)");
    EXPECT_EQ(Fired(1287, GameEventArgs::Texts("x", "y", 0)), "73(0,x,y)");
    EXPECT_EQ(world.cleared, (std::vector<int32_t>{26}));
    // In a town without mail: the client text as a system line, no 73, the
    // basket emptied.
    ClientInfos().AddText("mailincity", "城里不能寄信");
    world.mapFlags = 0;
    EXPECT_EQ(Fired(1287, GameEventArgs::Texts("a", "b", 2)), "47(1,0,/C22城里不能寄信,/C22【系统】,/C22【系统】城里不能寄信)");
    EXPECT_EQ(world.cleared, (std::vector<int32_t>{26, 28}));
    EXPECT_EQ(Fired(1287, GameEventArgs::Texts("a", "b", 5)), "73(5,家族成员,b)");
}

TEST_F(RowsTest, TheTargetPanelLooksTheActorUpWhenDispatched) {
    EventTarget self{true, 0, "我", 80, 12, 3, ""};
    EventTarget npc{false, 1, "老王", 55, 9, 2, ""};
    EventTarget friendly{false, 0, "张三", 90, 30, 1, ""};
    EventTarget monster{false, 2, "狼", 40, 5, 4, "我"};
    EventTarget claimed{false, 2, "熊", 70, 8, 4, "别人"};
    world.actors = {{1, self}, {2, npc}, {3, friendly}, {4, monster}, {5, claimed}};
    EXPECT_EQ(Fired(1314, GameEventArgs::Actor(1)), "81(0,我,/<talkto=我>我/<>,80,12,0,3,1,0)");
    EXPECT_EQ(Fired(1314, GameEventArgs::Actor(2)), "81(1,老王,老王,0,0,1,2,1,0)");
    EXPECT_EQ(Fired(1314, GameEventArgs::Actor(3)), "81(1,张三,/<talkto=张三>张三/<>,90,30,0,1,1,0)");
    EXPECT_EQ(Fired(1314, GameEventArgs::Actor(4)), "81(1,狼,狼,40,5,2,4,1,0)");
    EXPECT_EQ(Fired(1314, GameEventArgs::Actor(5)), "81(1,熊,熊,70,8,2,4,0,0)");
    // Gone by the time it is dispatched, or none: the empty panel.
    EXPECT_EQ(Fired(1314, GameEventArgs::Actor(99)), "81(0,,,0,0,0,0,0,0)");
    EXPECT_EQ(Fired(1314, GameEventArgs::NoActor()), "81(0,,,0,0,0,0,0,0)");
    // A monster without a main player fires nothing.
    g_player = nullptr;
    EXPECT_EQ(Fired(1314, GameEventArgs::Actor(4)), "");
    EXPECT_EQ(Fired(1314, GameEventArgs::Actor(2)), "81(1,老王,老王,0,0,1,2,1,0)");
}

TEST_F(RowsTest, TheTargetPanelThroughTheActorManager) {
    // The world's own view: actors by id from the actor manager, the main
    // player from the world context.
    SetGameEventWorld(nullptr);
    SetChatPlayerNameSource(nullptr);
    ActorMgr mgr(nullptr);
    WorldContext context;
    SetWorldContext(&context);
    auto self = RefPtr<PlayerActor>::Adopt(new PlayerActor(10, nullptr));
    self->SetName("主角");
    self->Attrib().SetValue(33, 90);
    self->Attrib().SetValue(42, 20);
    auto npc = RefPtr<NpcActor>::Adopt(new NpcActor(11, nullptr));
    npc->SetName("商人");
    npc->Attrib().SetValue(33, 50);
    auto wolf = RefPtr<MonsterActor>::Adopt(new MonsterActor(12, nullptr));
    wolf->SetName("狼");
    wolf->Attrib().SetValue(33, 40);
    wolf->SetCaption("别人");
    mgr.AddActor(self.get());
    mgr.AddActor(npc.get());
    mgr.AddActor(wolf.get());
    // A monster without a main player: nothing.
    EXPECT_EQ(Fired(1314, GameEventArgs::Actor(12)), "");
    context.mainPlayer = self.get();
    const std::string selfColour = std::to_string(static_cast<int32_t>(self->GetNameColor()));
    EXPECT_EQ(Fired(1314, GameEventArgs::Actor(10)), "81(0,主角,/<talkto=主角>主角/<>,90,20,0," + selfColour + ",1,0)");
    EXPECT_EQ(Fired(1314, GameEventArgs::Actor(11)),
              "81(1,商人,商人,0,0,1," + std::to_string(static_cast<int32_t>(npc->GetNameColor())) + ",1,0)");
    EXPECT_EQ(Fired(1314, GameEventArgs::Actor(12)),
              "81(1,狼,狼,40,0,2," + std::to_string(static_cast<int32_t>(wolf->GetNameColor())) + ",0,0)");
    // Gone between the raise and the dispatch: the empty panel.
    mgr.DeleteActor(11);
    EXPECT_EQ(Fired(1314, GameEventArgs::Actor(11)), "81(0,,,0,0,0,0,0,0)");
    mgr.RemoveAll(true);
    SetWorldContext(nullptr);
}

TEST_F(RowsTest, TheMessageBoxRow) {
    Run("boxes = {}; UI.SysMsgbox = nil");
    data->ShowMessageBox(107, nullptr, 0);
    EXPECT_EQ(data->messageBoxCode(), 107);
    DispatchGameEvent(1125, GameEventArgs::Ints(kHideBox));
    EXPECT_EQ(data->messageBoxCode(), -1);
}

TEST_F(RowsTest, FeatureHooksSeeEveryEventFirstInTheirOrder) {
    static std::string order;
    order.clear();
    // Recording hooks standing in for the feature modules: table B's rows.
    AddGameEventHook(GameEventHookSlot::kTitle, [](uint32_t id, const GameEventArgs&) {
        order += "T";
        if (id == 1343) FireUiEvent(94);
    });
    AddGameEventHook(GameEventHookSlot::kFamily, [](uint32_t id, const GameEventArgs& g) {
        order += "F";
        if (id == 1324) FireUiEvent(85, UiEventArgs::Of(g.a));
        if (id == 1334) FireUiEvent(89, UiEventArgs::Of(g.a == 0 || g.a == 4 ? 0 : g.a, g.b));
    });
    AddGameEventHook(GameEventHookSlot::kOtherPlayer, [](uint32_t id, const GameEventArgs& g) {
        order += "O";
        if (id == 1342) FireUiEvent(93, UiEventArgs::Of(g.a));
    });
    AddGameEventHook(GameEventHookSlot::kMaster, [](uint32_t id, const GameEventArgs& g) {
        order += "M";
        if (id == 1332) FireUiEvent(88, UiEventArgs::Of(g.a));
    });
    EXPECT_EQ(Fired(1324, 7, 0), "85(7)");
    EXPECT_EQ(order, "FMOT");
    EXPECT_EQ(Fired(1334, 4, 2), "89(0,2)");
    EXPECT_EQ(Fired(1334, 6, 2), "89(6,2)");
    EXPECT_EQ(Fired(1332, 1, 0), "88(1)");
    EXPECT_EQ(Fired(1342, 2, 0), "93(2)");
    EXPECT_EQ(Fired(1343, 0, 0), "94()");
    // Hooks see rows too, before the row fires.
    order.clear();
    EXPECT_EQ(Fired(1238, 0, 0), "59()");
    EXPECT_EQ(order, "FMOT");
    // And input: offered, then passed to the root.
    order.clear();
    Fired(514, 0, 0);
    EXPECT_EQ(order, "FMOT");
}

TEST_F(RowsTest, PrivateLinesAndTheRecentPartners) {
    // Said by the player: labelled with the own name, the partner remembered.
    EXPECT_EQ(Fired(1275, GameEventArgs::Texts("甲", "你好")), "67(甲,我,你好)");
    EXPECT_EQ(RecentNames(), "甲");
    // Received: a name link as the label.
    EXPECT_EQ(Fired(1276, GameEventArgs::Texts("乙", "嗨")), "67(乙,/C26/<talkto=乙>乙/<>/C00,嗨)");
    EXPECT_EQ(RecentNames(), "乙|甲");
    // A notice: labelled "系统", no partner remembered.
    EXPECT_EQ(Fired(1282, GameEventArgs::Texts("丙", "公告")), "67(丙,系统,公告)");
    EXPECT_EQ(RecentNames(), "乙|甲");
    // An empty said text: (a, "系统", ""), the list untouched.
    EXPECT_EQ(Fired(1275, GameEventArgs::Texts("丁", "")), "67(丁,系统,)");
    EXPECT_EQ(RecentNames(), "乙|甲");
    // A block of queued lines: one event per line; an empty block none.
    auto block = std::make_unique<ChatLineBlock>();
    block->AddLine("一");
    block->AddLine("二");
    EXPECT_EQ(Fired(1276, GameEventArgs::Block("甲", std::move(block))),
              "67(甲,/C26/<talkto=甲>甲/<>/C00,一)67(甲,/C26/<talkto=甲>甲/<>/C00,二)");
    EXPECT_EQ(RecentNames(), "甲|乙");
    EXPECT_EQ(Fired(1276, GameEventArgs::Block("甲", std::make_unique<ChatLineBlock>())), "");
    // While watching an arena fight: the name kept from before, nobody remembered.
    world.watching = true;
    EXPECT_EQ(Fired(1275, GameEventArgs::Texts("戊", "看")), "67(戊,原名,看)");
    EXPECT_EQ(RecentNames(), "甲|乙");
    world.watching = false;
    // Without a main player nothing is fired.
    g_player = nullptr;
    EXPECT_EQ(Fired(1276, GameEventArgs::Texts("乙", "嗨")), "");
}

TEST_F(RowsTest, RecentPartnersKeepTheRoleRecord) {
    auto names = [&] {
        std::string out;
        for (int i = 0; i < 5; ++i) out += world.role.GetSettingText(168 + i * 32, 32) + ";";
        return out;
    };
    for (const char* n : {"a", "b", "c", "d", "e"}) DispatchGameEvent(1276, GameEventArgs::Texts(n, "x"));
    EXPECT_EQ(names(), "e;d;c;b;a;");
    // A name already first leaves the role record byte-equal.
    const auto before = world.role.settings;
    world.role.settings[168 + 31] = 0x5A;  // a stray byte a rewrite would clear
    DispatchGameEvent(1276, GameEventArgs::Texts("e", "x"));
    EXPECT_EQ(world.role.settings[168 + 31], 0x5A);
    world.role.settings = before;
    // A sixth partner drops the oldest; a listed one moves to the front.
    DispatchGameEvent(1276, GameEventArgs::Texts("f", "x"));
    EXPECT_EQ(names(), "f;e;d;c;b;");
    DispatchGameEvent(1276, GameEventArgs::Texts("c", "x"));
    EXPECT_EQ(names(), "c;f;e;d;b;");
    // A 40-byte name is stored as 31 bytes and its terminator.
    const std::string longName(40, 'n');
    DispatchGameEvent(1276, GameEventArgs::Texts(longName.c_str(), "x"));
    EXPECT_EQ(world.role.GetSettingText(168, 32), std::string(31, 'n'));
    EXPECT_EQ(world.role.settings[168 + 31], 0);
    EXPECT_EQ(GetRecentChatPartners().Name(0), longName);
    // World entry reads the record back.
    GetRecentChatPartners().Clear();
    GetRecentChatPartners().LoadFromRole();
    EXPECT_EQ(RecentNames(), std::string(31, 'n') + "|c|f|e|d");
}

TEST_F(RowsTest, EnteringTheWorldReadsThePartnersBackFromTheRoleRecord) {
    for (const char* n : {"a", "b"}) DispatchGameEvent(1276, GameEventArgs::Texts(n, "x"));
    // Another character's record: its own partners, and an empty slot skipped.
    world.role.SetSettingText(168, 32, "丙");
    world.role.SetSettingText(168 + 32, 32, "");
    world.role.SetSettingText(168 + 64, 32, "丁");
    world.role.SetSettingText(168 + 96, 32, "");
    world.role.SetSettingText(168 + 128, 32, "");
    EXPECT_EQ(RecentNames(), "b|a");
    data->OnEnterWorld("乙");
    EXPECT_EQ(RecentNames(), "丙|丁");
}

TEST_F(RowsTest, TheRecipeIndexAndHairModeAreKept) {
    SetSelectedRecipe(4);
    DispatchGameEvent(1242, 1, 3);
    EXPECT_EQ(GetSelectedRecipe(), -1);
    DispatchGameEvent(1315, 0, 4);
    EXPECT_EQ(GetHairChangeMode(), 0);
    DispatchGameEvent(1315, 1, 4);
    EXPECT_EQ(GetHairChangeMode(), 1);
}

TEST_F(RowsTest, InputPassesWithTheRootsAnswer) {
    GetUiRoot()->SetCapture(FindUiWidget("UI.entry.btnpanel.pwdedit"));
    EXPECT_EQ(DispatchGameEvent(135, 1, 2), 1);
    EXPECT_EQ(DispatchGameEvent(1124, GameEventArgs::Ints(0, 0)), 1);
    GetUiRoot()->SetCapture(nullptr);
    EXPECT_EQ(DispatchGameEvent(135, 1, 2), 0);
}

}  // namespace
}  // namespace apitest
