#include "world/game_data.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "core/account_data.h"
#include "core/atp_agent.h"
#include "core/profiler.h"
#include "platform/clock.h"
#include "tests/world/support/world_fixture.h"
#include "core/byte_reader.h"
#include "core/update_config.h"
#include "core/web_pages.h"
#include "core/avatar_id.h"
#include "gfx/avatar_loader.h"
#include "gfx/avatar_part_set.h"
#include "tests/gfx/avatar_fixture.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/avatar_res_list.h"
#include "world/atp_functions.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/widget.h"
#include "world/client_info.h"
#include "world/effect/effect_mgr.h"
#include "world/effect/effect_seams.h"
#include "world/item/item_container.h"
#include "world/item/item_desc.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/queue_popup.h"
#include "world/world_features.h"
#include "world/game_services.h"
#include "world/input_mgr.h"
#include "world/map/map_state.h"
#include "platform/winmsg.h"
#include "world/state_timer.h"
#include "world/world_requests.h"

namespace {

class FakeServices : public GameServices {
public:
    uint32_t GetTick() override { return ownTick ? tick : platform::NowMs(); }
    uint32_t GetFrameTime() override { return frameMs; }
    void Quit(int code) override { quits.push_back(code); }
    void SetConfigValue(const char* name, int value) override { config.emplace_back(name, value); }
    void StepLoadingScreen() override {
        if (++loadingSteps == throwAtLoadingStep) throw std::runtime_error("start-up step failed");
    }
    int RecorderMode() override { return recorderMode; }
    bool NetClientInit() override { return netOk; }
    void NetClientRelease() override { ++released; }

    uint32_t frameMs = 100;
    // A device tick of its own (the fixed-step test clock), apart from the
    // system clock.
    bool ownTick = false;
    uint32_t tick = 0;
    int recorderMode = 0;
    bool netOk = true;
    int released = 0;
    std::vector<int> quits;
    std::vector<std::pair<std::string, int>> config;
    int loadingSteps = 0;
    int throwAtLoadingStep = 0;  // 0: never
};

class GameDataTest : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        platform::SetClock(&clock);
        clock.AdvanceMs(1000);
        ClientInfos().AddText("connectlost", "连接断开");
        ClientInfos().AddText("quit", "确定退出吗?");
    }
    void TearDown() override {
        data.reset();
        ClientInfos().Clear();
        platform::SetClock(nullptr);
        WorldTest::TearDown();
    }
    void Make() { data = std::make_unique<GameData>(services); }
    // Runs frames of the fake's frame time until the state leaves 16 or n frames ran.
    int FramesWhileLeaving(int n) {
        int i = 0;
        for (; i < n && data->state().GetState() == kStateLeaving && services.quits.empty(); ++i) {
            clock.AdvanceMs(services.frameMs);
            data->Update();
        }
        return i;
    }
    int CountEvents(uint32_t id) {
        int n = 0;
        for (const auto& d : events.dispatched) n += d.id == id;
        return n;
    }

    platform::ManualClock clock;
    FakeServices services;
    std::unique_ptr<GameData> data;
};

// Lines of `log` from `from` on, in this order.
bool InOrder(const std::string& log, std::initializer_list<const char*> lines) {
    size_t at = 0;
    for (const char* l : lines) {
        at = log.find(l, at);
        if (at == std::string::npos) return false;
        at += std::strlen(l);
    }
    return true;
}

TEST_F(GameDataTest, CreationAndTeardownLinesInOrder) {
    Make();
    EXPECT_EQ(g_pGameData, data.get());
    EXPECT_EQ(data->state().GetState(), 0);
    EXPECT_EQ(data->messageBoxCode(), -1);
    EXPECT_EQ(CountInLog("NetClient Init succeeded"), 2);
    data.reset();
    EXPECT_EQ(g_pGameData, nullptr);
    EXPECT_EQ(services.released, 1);
    EXPECT_TRUE(InOrder(Log(), {"ResTemplateMgr Init succeeded", "ActorMgr Init succeeded", "ItemMgr Init succeeded",
                                "SkillMgr Init succeeded", "All Other Mgr Init succeeded", "NetClient Init succeeded",
                                "begin gamedata destruction", "release voice", "release netclient", "delete account",
                                "delete msgque", "delete skillmgr", "delete itemmgr", "delete ResTemplateMgr",
                                "delete EffectMgr", "delete ActorMgr", "delete FontMgr"}))
        << Log();
}

TEST_F(GameDataTest, ActorManagerAndWorldContextLiveWithTheGameData) {
    Make();
    ASSERT_NE(data->actorMgr(), nullptr);
    EXPECT_EQ(g_pActorMgr, data->actorMgr());
    EXPECT_EQ(&World(), &data->world());
    data.reset();
    EXPECT_EQ(g_pActorMgr, nullptr);
    EXPECT_NE(&World(), nullptr);
    EXPECT_EQ(World().mainPlayer, nullptr);
}

// The avatar parts ask the game's resource list whether a body companion
// exists; without the game data nothing is listed.
TEST_F(GameDataTest, AvatarPartsAskTheResourceList) {
    std::string list;
    for (int32_t v : {2, MakeAvatarId(205, 14300), MakeAvatarId(201, 9000)})
        bytes::AppendLe32(list, static_cast<uint32_t>(v));
    Put("resbin/ov_avatarres.bin", list);
    ClearAvatarResList();
    Make();
    EXPECT_TRUE(IsAvatarPartListed(MakeAvatarId(205, 14300)));
    EXPECT_FALSE(IsAvatarPartListed(MakeAvatarId(205, 14301)));
    data.reset();
    EXPECT_FALSE(IsAvatarPartListed(MakeAvatarId(205, 14300)));
    ClearAvatarResList();
}

TEST_F(GameDataTest, FailedNetworkStartIsNotReportedAsSuccess) {
    services.netOk = false;
    Make();
    EXPECT_EQ(CountInLog("NetClient Init failed"), 1);
    EXPECT_EQ(CountInLog("NetClient Init succeeded"), 0);
}

TEST_F(GameDataTest, UpdateStopsAtStateZeroAndBeatsEveryFiveSeconds) {
    Make();
    for (int i = 0; i < 80; ++i) data->Update();
    EXPECT_EQ(CountEvents(1124), 0);
    SetGameState(kStateLoginPage);
    for (int i = 0; i < 50; ++i) data->Update();  // 5000 ms: not above yet
    EXPECT_EQ(CountEvents(1124), 0);
    data->Update();
    EXPECT_EQ(CountEvents(1124), 1);
}

TEST_F(GameDataTest, LeaveGameKinds) {
    Make();
    // Quit during replay playback ends at once.
    services.recorderMode = 2;
    data->LeaveGame(kLeaveQuit);
    EXPECT_EQ(services.quits, std::vector<int>{0});
    EXPECT_EQ(GetGameState(), 0);
    services.recorderMode = 0;
    services.quits.clear();

    // From the log-in page: state 16 without a log-out wait, quit on the next frame.
    SetGameState(kStateLoginPage);
    data->LeaveGame(kLeaveQuit);
    EXPECT_EQ(GetGameState(), kStateLeaving);
    EXPECT_EQ(data->state().GetArg(0), 0);
    EXPECT_EQ(data->state().GetArg(1), 0);
    data->LeaveGame(kLeaveToActorSelect);  // a second leave does nothing
    EXPECT_EQ(data->state().GetArg(0), 0);
    EXPECT_EQ(FramesWhileLeaving(10), 1);
    EXPECT_EQ(services.quits, std::vector<int>{0});
}

TEST_F(GameDataTest, LogoutWaitsAtMostFiveSeconds) {
    Make();
    SetGameState(kStateInGame);
    data->OnEnterWorld("hero");
    EXPECT_TRUE(data->inWorld());
    data->LeaveGame(kLeaveToActorSelect);
    EXPECT_FALSE(data->inWorld());
    EXPECT_EQ(GetGameState(), kStateLeaving);
    EXPECT_EQ(data->state().GetArg(1), kLogoutPending);
    EXPECT_TRUE(IsInputAllowed());
    // 100 ms frames: 5000 ms have not yet "passed more than" 5000 after 50 frames.
    EXPECT_EQ(FramesWhileLeaving(50), 50);
    EXPECT_EQ(GetGameState(), kStateLeaving);
    EXPECT_EQ(FramesWhileLeaving(10), 1);
    EXPECT_EQ(GetGameState(), kStateActorSelect);
    EXPECT_TRUE(services.quits.empty());
}

// The screen state is stamped with the device tick it is compared with: a
// fixed-step device clock far from the system clock, and frames that take
// far longer in real time than on the device, still time out by the device.
TEST_F(GameDataTest, TheStateAgesByTheDeviceTickNotTheSystemClock) {
    services.ownTick = true;
    services.tick = 0x7FFF0000u;
    Make();
    SetGameState(kStateZoneChangeTimed, 3000, 0);
    for (int i = 0; i < 29; ++i) {
        services.tick += 100;
        clock.AdvanceMs(1000);
        data->Update();
    }
    EXPECT_EQ(GetGameState(), kStateZoneChangeTimed);
    EXPECT_EQ(GetStateAge(), 2900u);
    services.tick += 100;
    data->Update();
    EXPECT_EQ(GetGameState(), kStateConnectionLost);
    // Stamps of the world's queued tasks read the same tick.
    QueuedTask task;
    task.Start(1);
    clock.AdvanceMs(5000);
    services.tick += 40;
    EXPECT_EQ(task.SinceStart(), 40u);
}

TEST_F(GameDataTest, ServerExitCountdown) {
    Make();
    SetGameState(kStateInGame);
    data->BeginServerExit(30000);
    EXPECT_EQ(GetGameState(), kStateLeaving);
    EXPECT_EQ(data->state().GetArg(0), kLeaveToLogin);
    EXPECT_EQ(FramesWhileLeaving(400), 300);
    EXPECT_EQ(GetGameState(), kStateLoginPage);
}

TEST_F(GameDataTest, TimedZoneChangeEndsInBox102) {
    Make();
    SetGameState(kStateZoneChangeTimed, 3000, 0);
    for (int i = 0; i < 29; ++i) {
        clock.AdvanceMs(100);
        data->Update();
    }
    EXPECT_EQ(GetGameState(), kStateZoneChangeTimed);
    clock.AdvanceMs(100);
    data->Update();
    EXPECT_EQ(GetGameState(), kStateConnectionLost);
    EXPECT_EQ(data->messageBoxCode(), 102);
    ASSERT_EQ(CountEvents(1125), 1);
    EXPECT_EQ(events.dispatched.back().text1, "连接断开");
    EXPECT_EQ(events.dispatched.back().b, 102);
    EXPECT_EQ(CountInLog("connectlost: TickFromSetState>data(0)"), 1);
    // Its answer goes back toward the log-in page.
    data->OnMessageBoxAnswer(1);
    EXPECT_EQ(GetGameState(), kStateLeaving);
    EXPECT_EQ(data->state().GetArg(0), kLeaveToLogin);
}

TEST_F(GameDataTest, MessageBoxTextsAndAnswers) {
    Make();
    struct Case {
        int32_t code;
        const char* text;
    };
    const Case cases[] = {{101, "Login Error"}, {107, "确定退出吗?"}, {105, "角色死亡,要复活回到最近的城市吗?"},
                          {999, "Unknow Error"}};
    for (const Case& c : cases) {
        data->ShowMessageBox(c.code, nullptr, 0);
        EXPECT_EQ(events.dispatched.back().text1, c.text) << c.code;
        EXPECT_EQ(data->messageBoxCode(), c.code);
    }
    SetGameState(kStateLoginPage);
    data->ShowMessageBox(107, nullptr, 0);
    data->OnMessageBoxAnswer(0);
    EXPECT_EQ(data->messageBoxCode(), -1);
    EXPECT_EQ(GetGameState(), kStateLoginPage);
    data->ShowMessageBox(107, "bye?", 0);
    data->OnMessageBoxAnswer(1);
    EXPECT_EQ(GetGameState(), kStateLeaving);
    data->OnMessageBoxAnswer(1);  // no box open: nothing
    EXPECT_EQ(data->messageBoxCode(), -1);
}

namespace {
// Which request a box answer sent.
class WorkRequests : public WorldRequests {
public:
    void CmdEndWork() override { sent.push_back(40); }
    std::vector<int> sent;
};
}  // namespace

// The revive boxes are the revive module's (features/items, its tests); the
// work-end box is the game data's own.
// Closing the window asks the quit question; on the world page the recharge
// dialog goes first (elsewhere it is left alone); a second close while the
// question is open is its yes.
TEST_F(GameDataTest, ClosingTheWindowHidesTheRechargeDialogOnTheWorldPage) {
    Put("res/uires/uires.lua",
        "UI_CONFIG_FILE = 'res/uires/config.lua'\nUI_ROOT_FILE = 'res/uires/root.lua'\nUI_ROOT_NAME = 'UI'\n");
    Put("res/uires/config.lua", "UI_CONFIG_LOADED = 1\n");
    Put("res/uires/root.lua",
        "UI = { AllScript = {}, children = {} }\n"
        "UI.children.entry = { type = 'SCREEN', rect = {0, 0, 1024, 768} }\n"
        "UI.children.gameui = { type = 'SCREEN', rect = {0, 0, 1024, 768}, children = {\n"
        "  chongzhidlg = { type = 'WIDGET', rect = {10, 10, 200, 100} } } }\n");
    Make();
    ShowScreen("gameui");
    WIDGET* recharge = FindUiWidget("UI.gameui.chongzhidlg");
    ASSERT_NE(recharge, nullptr);
    struct Case {
        const char* screen;
        bool hidden;
    } const cases[] = {{"entry", false}, {"gameui", true}};
    for (const Case& c : cases) {
        ShowScreen(c.screen);
        ASSERT_STREQ(GetCurScreenName(), c.screen);
        recharge->Show(true);
        data->OnWindowClose();
        EXPECT_EQ(recharge->HasVisibleStyle(), !c.hidden) << c.screen;
        EXPECT_EQ(data->messageBoxCode(), 107) << c.screen;
        data->OnMessageBoxAnswer(0);
    }
    data->OnWindowClose();
    data->OnWindowClose();
    EXPECT_EQ(GetGameState(), kStateLeaving);
}

TEST_F(GameDataTest, TheWorkEndBoxSendsItsRequest) {
    Make();
    WorkRequests requests;
    SetWorldRequests(&requests);
    // The work-end box: yes ends the work.
    for (int answer : {0, 1}) {
        requests.sent.clear();
        data->ShowMessageBox(106, nullptr, 0);
        data->OnMessageBoxAnswer(answer);
        EXPECT_EQ(requests.sent, answer ? std::vector<int>{40} : std::vector<int>{});
    }
    SetWorldRequests(nullptr);
}

TEST_F(GameDataTest, QueuedMessagesRaiseTheirEventsOnce) {
    Make();
    data->PostChatMsg(1276, "amy", "hi", 0, 0);
    data->PostChatMsg(1276, "amy", "again", 0, 0);
    data->PostChatMsg(1307, "", "hint", 0, 0);
    EXPECT_EQ(CountEvents(1308), 1);
    EXPECT_EQ(CountEvents(1307), 1);
    EXPECT_EQ(data->GetMsgQueue(1276).Size(), 1);
    EXPECT_EQ(data->GetMsgQueue(1307).Size(), 1);
    // A blocked sender's lines vanish.
    data->accountData()->GetRoleRecord()->AddFilteredPlayer("pest");
    data->PostChatMsg(1228, "pest", "trade?", 0, 0);
    EXPECT_FALSE(data->GetMsgQueue(1228).Contains(1228));
    // The world model's notices arrive through the game data (a newer hint
    // replaces the waiting one: same id, same empty sender).
    WorldNotices().PostChatMsg(1307, "expiry");
    ASSERT_EQ(data->GetMsgQueue(1307).Size(), 1);
    EXPECT_STREQ(data->GetMsgQueue(1307).Front()->text, "expiry");
}

// A frame ticks the bags' expiry watch: thirty seconds before a bag item
// runs out the player is told, through the hint queue.
TEST_F(GameDataTest, TheFrameWarnsOfABagItemAboutToExpire) {
    UseGameFiles({"resbin/ov_desc.bin", "resbin/ov_itemrange.bin"});
    Make();
    g_pItemMgr->CreateContainers();
    data->SetServerSeconds(50000);
    CItem* potion = g_pItemMgr->GetContainer(1)->SetAt(3, 3001, kItemBag, 1);
    ASSERT_NE(potion, nullptr);
    bytes::StoreLe32(potion->MutableAttribs() + itemattr::kExpiry, 50000 + 29);
    SetGameState(kStateLoginPage);
    for (int i = 0; i < 10; ++i) data->Update();
    ASSERT_EQ(data->GetMsgQueue(1307).Size(), 1);
    EXPECT_STREQ(data->GetMsgQueue(1307).Front()->text, "您的物品栏中有\"小还丹\"在30秒后即将到期!");
}

// An effect hung on a widget with a delay waits that long in frames, then
// shows and, having no layers here, ends.
TEST_F(GameDataTest, ADelayedUiEffectShowsThenEnds) {
    Make();
    SetGameState(kStateLoginPage);
    EffectMgr::Instance()->AddUiEffect(77, "补血.eff", 0, 0, 0, 300);
    data->Update();
    data->Update();
    ASSERT_NE(EffectMgr::Instance()->GetUiEffects(77), nullptr);
    EXPECT_EQ((*EffectMgr::Instance()->GetUiEffects(77))[0].delay, 100);
    data->Update();
    ASSERT_NE(EffectMgr::Instance()->GetUiEffects(77), nullptr);
    EXPECT_EQ((*EffectMgr::Instance()->GetUiEffects(77))[0].delay, 0);
    data->Update();
    EXPECT_EQ(EffectMgr::Instance()->GetUiEffects(77), nullptr);
}

// The effect throttle's capacity is the profiler's budget at the rate of the
// frame the game data ticked: frames of 250, 55 and 30 ms (4, 18 and 33 a
// second) give 0 (an owned effect is refused), 10 and 120, which effect
// mode 3 names in its line.
TEST_F(GameDataTest, TheEffectThrottleTakesItsCapacityFromTheTickedFrame) {
    Make();
    SetGameState(kStateLoginPage);
    std::vector<std::string> lines;
    EffectCallbacks cb;
    cb.showSysMsg = [&](const char* t) { lines.push_back(t); };
    SetEffectCallbacks(cb);
    EffectMgr* mgr = EffectMgr::Instance();
    mgr->SetPerform(3);
    struct Row {
        uint32_t frameMs;
        bool created;
        const char* capacity;
    };
    for (const Row& r : {Row{250, false, ""}, Row{55, true, "当前容量:10"}, Row{30, true, "当前容量:120"}}) {
        SCOPED_TRACE(r.frameMs);
        services.frameMs = r.frameMs;
        clock.AdvanceMs(r.frameMs);
        data->Update();
        lines.clear();
        EffectObject* o = mgr->CreateEffectByKind(2, 0, 10, 10, -1, 0, 40101);
        EXPECT_EQ(o != nullptr, r.created);
        delete o;
        if (r.created) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(r.capacity), std::string::npos) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
    SetEffectCallbacks({});
}

// A start-up step that throws leaves nothing outside pointing into the
// half-built object.
namespace {
// The test agent's link, made at the very end of the start-up, fails hard.
std::unique_ptr<AtpLink> ThrowingAtpLink() { throw std::runtime_error("no link"); }
}  // namespace

TEST_F(GameDataTest, AThrowingStepResetsEveryGlobal) {
    std::string list;
    for (int32_t v : {1, MakeAvatarId(205, 14300)}) bytes::AppendLe32(list, static_cast<uint32_t>(v));
    Put("resbin/ov_avatarres.bin", list);
    Put("atptest.cfg", "valid=1\r\nhost=127.0.0.1\r\nport=4999\r\n");
    SetAtpLinkFactory(ThrowingAtpLink);
    WorldContext* world = &World();
    struct Case {
        const char* where;
        int throwAtLoadingStep;  // 0: the agent's link throws, after every global is in
        int loadingSteps;
    };
    for (const Case& c : {Case{"the last loading step", 4, 4}, Case{"the test agent's link", 0, 4}}) {
        SCOPED_TRACE(c.where);
        ClearAvatarResList();
        services.loadingSteps = 0;
        services.throwAtLoadingStep = c.throwAtLoadingStep;
        // A sampling run is going: the unwind ends it.
        ProfilerControl(1);
        EXPECT_THROW(Make(), std::runtime_error);
        EXPECT_EQ(services.loadingSteps, c.loadingSteps);
        EXPECT_EQ(g_pGameData, nullptr);
        EXPECT_EQ(&World(), world);
        EXPECT_EQ(dynamic_cast<GameData*>(&WorldNotices()), nullptr);
        EXPECT_EQ(CMainPlayer::StateActions(), nullptr);
        EXPECT_FALSE(IsAvatarPartListed(MakeAvatarId(205, 14300)));
        EXPECT_EQ(g_pActorMgr, nullptr);
        EXPECT_EQ(g_pItemMgr, nullptr);
        EXPECT_FALSE(GetProfiler().Active());
        // The agent's functions answer from the neutral game, not the dead
        // object's (ASan would stop here).
        ScriptHost host;
        RegisterAtpFunctions(host);
        AtpGameHost agentHost(host, nullptr);
        EXPECT_EQ(agentHost.RunScript("ret = GetMapID()"), 0);
    }
    SetAtpLinkFactory(nullptr);
    std::filesystem::remove("atptest.cfg");
    ClearAvatarResList();
    // A game data made afterwards works.
    services.throwAtLoadingStep = 0;
    Make();
    EXPECT_EQ(g_pGameData, data.get());
}

// The screen type and driver boxes store the pending choice whatever the
// answer, then end the client.
TEST_F(GameDataTest, ScreenTypeAndDriverBoxesStoreThePendingChoice) {
    Make();
    struct Case {
        int32_t sub;
        const char* name;
        int32_t answer;
    };
    const Case cases[] = {{133, "screentype", 1}, {133, "screentype", 0}, {154, "driver", 1}, {154, "driver", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sub << "/" << c.answer);
        SetGameState(kStateLoginPage);
        services.config.clear();
        data->SetPendingScreenType(2);
        data->SetPendingDriver(1);
        data->ShowMessageBox(4, "restart?", c.sub);
        data->OnMessageBoxAnswer(c.answer);
        ASSERT_EQ(services.config.size(), 1u);
        EXPECT_EQ(services.config[0].first, c.name);
        EXPECT_EQ(services.config[0].second, c.sub == 133 ? 2 : 1);
        EXPECT_EQ(GetGameState(), kStateLeaving);
        EXPECT_EQ(data->state().GetArg(0), kLeaveQuit);
    }
}

namespace {
std::vector<std::string> g_openedPages;
bool RecordOpenedPage(const std::string& url) {
    g_openedPages.push_back(url);
    return true;
}
}  // namespace

// "This client is too old": the answer opens the download page and ends the
// client, and nothing else reaches the desktop.
TEST_F(GameDataTest, TheTooOldBoxOpensTheDownloadPage) {
    Make();
    std::snprintf(g_UpdateConfig.web, sizeof g_UpdateConfig.web, "%s", "http://127.0.0.1:1/yx/");
    g_openedPages.clear();
    SetUrlOpener(RecordOpenedPage);
    SetGameState(kStateLoginPage);
    data->ShowMessageBox(4, "too old", 155);
    data->OnMessageBoxAnswer(1);
    SetUrlOpener(nullptr);
    g_UpdateConfig.web[0] = 0;
    EXPECT_EQ(g_openedPages, std::vector<std::string>{"http://127.0.0.1:1/yx/download/"});
    EXPECT_EQ(GetGameState(), kStateLeaving);
    EXPECT_EQ(data->state().GetArg(0), kLeaveQuit);
}

namespace {
class RecordingPopup : public QueuePopup {
public:
    void ShowNextRequest() override { ++shown; }
    int shown = 0;
};
class WatchingArena : public WorldFeatures {
public:
    bool IsArenaWatching() override { return watching; }
    bool watching = false;
};
}  // namespace

// With the role's pop-up setting on, a request posted into the general queue
// is shown at once, unless the UI already shows one (query 6).
TEST_F(GameDataTest, ThePopUpSettingShowsARequestAtOnce) {
    Make();
    RecordingPopup popup;
    SetQueuePopup(&popup);
    RoleRecord* role = data->accountData()->GetRoleRecord();
    const int offset = FindRoleSettingKey("autopop")->offset;
    struct Case {
        int32_t setting, query6;
        int shown;
    };
    const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setting << "/" << c.query6);
        popup.shown = 0;
        role->SetSetting(offset, c.setting);
        events.queries[6] = c.query6;
        data->GetMsgQueue(1228).Clear();
        data->PostChatMsg(1228, "amy", "trade?", 0, 0);
        EXPECT_EQ(popup.shown, c.shown);
    }
    // A replaced waiting request raises nothing and pops nothing up.
    role->SetSetting(offset, 1);
    events.queries[6] = 0;
    popup.shown = 0;
    data->PostChatMsg(1228, "amy", "trade again?", 0, 0);
    EXPECT_EQ(popup.shown, 0);
    SetQueuePopup(nullptr);
}

// Action hints need a main player and stay away from the panels of queries
// 23 and 24 and from an arena fight; each shows once unless forced.
TEST_F(GameDataTest, ActionHintGuards) {
    Put("res/clientinfo.txt", "error = { }\nvalue = { }\n");
    Put("resbin/ov_tip.bin", worldtest::MakeTable(68, 1, [](int, uint8_t* rec) {
            const int32_t id = 15;
            std::memcpy(rec, &id, 4);
            std::snprintf(reinterpret_cast<char*>(rec + 4), 64, "hint 15");
        }));
    ASSERT_TRUE(LoadCLInfo("res/clientinfo.txt")) << Log();
    Make();
    WatchingArena arena;
    SetWorldFeatures(&arena);
    MsgQueue& hints = data->GetMsgQueue(1307);
    data->ShowActionHint(15);
    EXPECT_EQ(hints.Size(), 0);  // no main player
    CMainPlayer* me = data->CreateMainPlayer(-1);
    ASSERT_NE(me, nullptr);
    struct Case {
        int query, arenaWatching;
    };
    for (const Case& c : {Case{23, 0}, Case{24, 0}, Case{0, 1}}) {
        SCOPED_TRACE(testing::Message() << c.query << "/" << c.arenaWatching);
        events.queries.clear();
        if (c.query) events.queries[c.query] = 1;
        arena.watching = c.arenaWatching != 0;
        data->ShowActionHint(15);
        EXPECT_EQ(hints.Size(), 0);
        EXPECT_FALSE(me->GetGameVarBit(15));
    }
    events.queries.clear();
    arena.watching = false;
    data->ShowActionHint(15);
    ASSERT_EQ(hints.Size(), 1);
    EXPECT_STREQ(hints.Front()->text, "hint 15");
    EXPECT_TRUE(me->GetGameVarBit(15));
    hints.Clear();
    data->ShowActionHint(15);
    EXPECT_EQ(hints.Size(), 0);  // shown once
    data->ShowActionHint(15, true);
    EXPECT_EQ(hints.Size(), 1);  // unless forced
    SetWorldFeatures(nullptr);
    FreeCLInfo();
}

// res\worldbar.lua becomes the world bar's point lists; client.typ gives the
// client type the zone log-in sends.
TEST_F(GameDataTest, WorldBarAndClientType) {
    Make();
    EXPECT_EQ(CountInLog("ERROR: Can't find world bar config file"), 1);
    EXPECT_EQ(data->clientType(), 0);
    data.reset();
    Put("res/worldbar.lua", "worldbar = { { {10, 20}, {30, 40} }, { {5, 6} }, { } }\n");
    Put("client.typ", "7\n");
    Make();
    EXPECT_EQ(data->clientType(), 7);
    const auto& bars = WorldBarPoints();
    ASSERT_EQ(bars.size(), 3u);
    ASSERT_EQ(bars[0].size(), 2u);
    EXPECT_EQ(bars[0][1].x, 30);
    EXPECT_EQ(bars[0][1].y, 40);
    ASSERT_EQ(bars[1].size(), 1u);
    EXPECT_EQ(bars[1][0].x, 5);
    EXPECT_TRUE(bars[2].empty());
    // A file without the list keeps the lists read before.
    Put("res/worldbar.lua", "other = 1\n");
    EXPECT_FALSE(data->LoadWorldBar());
    EXPECT_EQ(WorldBarPoints().size(), 3u);
}

}  // namespace

namespace {

// The frame sweeps the picture loader: a picture nobody has used for more
// than ten seconds is unloaded within the next two, one in use stays; the
// grey item icons find their icon numbers in the item tables.
TEST_F(GameDataTest, TheFrameUnloadsPicturesNobodyUses) {
    // The game device's loader, no worker (loads on the caller).
    AvatarLoader own(false);
    SetAvatarPartContext(&own, nullptr);
    Make();
    AvatarLoader* loader = GetAvatarPartLoader();
    ASSERT_EQ(loader, &own);
    const uint32_t unused = uint32_t(MakeAvatarId(201, 9100)), held = uint32_t(MakeAvatarId(201, 9101));
    for (uint32_t id : {unused, held}) ASSERT_EQ(gfxtest::MakeAvatar(id, 1, 1, 8, 8)->Save(0x10005), 1);
    ASSERT_GT(loader->RequestNow(unused), 0);
    ASSERT_GT(loader->RequestNow(held), 0);
    loader->Release(unused);
    int frames = 0;
    for (; frames < 200 && loader->HasEntry(unused); ++frames) {
        clock.AdvanceMs(services.frameMs);
        data->Update();
    }
    EXPECT_FALSE(loader->HasEntry(unused));
    EXPECT_GT(frames * int(services.frameMs), int(AvatarLoader::kUnusedMs));
    EXPECT_LE(frames * int(services.frameMs), int(AvatarLoader::kUnusedMs + AvatarLoader::kSweepIntervalMs + services.frameMs));
    EXPECT_TRUE(loader->HasEntry(held));
    loader->Release(held);
    data.reset();
    SetAvatarPartContext(nullptr, nullptr);
}

namespace {
class SpectatorArena : public WorldFeatures {
public:
    bool IsInArenaRoom() override { return inRoom; }
    bool IsArenaWatching() override { return watching; }
    bool IsArenaLocked() override { return locked; }
    bool inRoom = true, watching = true, locked = false;
};
class CursorHost : public InputHost {
public:
    bool GetCursorClientPos(int& cx, int& cy) override {
        cx = x;
        cy = y;
        return true;
    }
    int x = 500, y = 400;
};
}  // namespace

// A spectator of an arena fight drags the view with the left button held:
// the view moves against the hand, from where the last move left it. Not
// while the room is locked, not for a fighter, not with the button up; the
// offset stays within its bounds.
TEST_F(GameDataTest, ASpectatorDragsTheViewUnlessTheRoomIsLocked) {
    Make();
    SpectatorArena arena;
    SetWorldFeatures(&arena);
    CursorHost host;
    InputMgr input(&host);
    const GameMapState& m = data->mapState();
    auto drag = [&](int x1, int y1, int x2, int y2) {
        host.x = x1;
        host.y = y1;
        input.OnWindowMessage(WM_LBUTTONDOWN, 0, 0);
        host.x = (x1 + x2) / 2;
        host.y = (y1 + y2) / 2;
        input.OnWindowMessage(WM_MOUSEMOVE, 1, 0);
        host.x = x2;
        host.y = y2;
        input.OnWindowMessage(WM_MOUSEMOVE, 1, 0);
        input.OnWindowMessage(WM_LBUTTONUP, 0, 0);
    };
    drag(500, 400, 440, 430);
    EXPECT_EQ(m.viewOffsetX, 60);
    EXPECT_EQ(m.viewOffsetY, -30);
    struct Case {
        bool inRoom, watching, locked;
    };
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        arena.inRoom = c.inRoom;
        arena.watching = c.watching;
        arena.locked = c.locked;
        drag(500, 400, 100, 100);
        EXPECT_EQ(m.viewOffsetX, 60) << c.inRoom << c.watching << c.locked;
        EXPECT_EQ(m.viewOffsetY, -30);
    }
    arena = SpectatorArena();
    host.x = 700;
    input.OnWindowMessage(WM_MOUSEMOVE, 0, 0);  // the button is up
    EXPECT_EQ(m.viewOffsetX, 60);
    drag(900, 700, 0, 0);
    EXPECT_EQ(m.viewOffsetX, 400);
    EXPECT_EQ(m.viewOffsetY, 300);
    SetWorldFeatures(nullptr);
}

}  // namespace
