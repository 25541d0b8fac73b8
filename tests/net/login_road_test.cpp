// The log-in road against our test server: directory, world list, zone
// connect, log-in result, character list, character requests, map entry
// and a zone change.
#include <gtest/gtest.h>

#include <cstring>

#include "core/account_data.h"
#include "core/byte_reader.h"
#include "core/crash_report.h"
#include "core/login_key.h"
#include "platform/net_socket.h"
#include "net/launch_mode.h"
#include "net/world/world_message_features.h"
#include "ui/widget/ui_glue.h"
#include "world/game_util.h"
#include "tests/net/net_fixture.h"

namespace nettest {
namespace {

class LoginRoadTest : public NetTest {
protected:
    // Log-in of 4001 through the directory up to the world list.
    void LogInToWorldList(const char* scenario = nullptr) {
        StartServer();
        if (scenario) {
            ASSERT_TRUE(server->SetScenario(scenario));
        }
        MakeGame();
        ASSERT_EQ(GetGameState(), kStateLoginPage);
        uint8_t digest[16];
        Digest("secret", digest);
        ASSERT_TRUE(StartLoginThread("4001", digest, 0));
        ASSERT_TRUE(RunUntil([] { return GetServerDirectory()->GetWorldCount() > 0; }));
    }
    void ConnectZone(int worldId, int zoneIndex) {
        CServerDirectory* d = GetServerDirectory();
        d->SelectWorldById(worldId);
        d->SelectZone(zoneIndex);
        ConnectSelectedZone();
    }
};

TEST_F(LoginRoadTest, LogsInPicksAZoneAndACharacterAndEntersTheMap) {
    ASSERT_TRUE(CreateCrashReportBlock("YxWq", "YxStarwick", "yxwq", "yxwq.exe", 1, 0, 0, true, true, 2052, 0, 0));
    LogInToWorldList();
    CServerDirectory* d = GetServerDirectory();
    ASSERT_EQ(d->GetWorldCount(), 2);
    EXPECT_EQ(d->FindWorldById(1).zoneCount(), 2);
    // The directory link is closed once the list is in.
    EXPECT_EQ(services.net->link(), nullptr);
    ConnectZone(1, 0);
    ASSERT_TRUE(RunUntilState(kStateActorSelect)) << GetGameState() << Log();
    ASSERT_EQ(GetCharCount(), 3);
    EXPECT_STREQ(GetCharListEntry(0)->name, "青锋");
    EXPECT_EQ(GetCharListEntry(1)->profession, 4);
    EXPECT_EQ(GetCharListEntry(1)->gender, 1);
    EXPECT_EQ(GetCharListEntry(0)->attribs[42], 12);
    // The figures' looks and hair; 紫烟 waits three days for its deletion.
    EXPECT_EQ(GetCharListEntry(1)->looks[7], 2002);
    EXPECT_EQ(GetCharListEntry(1)->looks[9], 2006);
    EXPECT_EQ(GetCharListEntry(1)->attribs[41], 3);
    EXPECT_EQ(GetCharListEntry(1)->value2 - GetCharListEntry(1)->value3, 259200);
    EXPECT_EQ(GetCharListEntry(0)->value2, 0);
    GetServerClock() = ServerClock();
    const uint32_t before = platform::NowMs() / 1000;
    CmdSelectChar(0);
    EXPECT_EQ(GetGameState(), kStateEnteringWorld);
    // No lock holds the request: the server clock starts as it leaves.
    EXPECT_EQ(GetServerClock().synced, 1);
    EXPECT_GE(static_cast<uint32_t>(GetServerClock().startSeconds), before);
    EXPECT_EQ(data->messageBoxCode(), 7);
    ASSERT_TRUE(RunUntil([&] { return !mapEntries.empty(); }));
    EXPECT_EQ(mapEntries[0], "qw0001");
    const std::string log = Log();
    const size_t a = log.find("Connect dirserver: tcp://127.0.0.1:"), b = log.find("CmdLogin OK"),
                 c = log.find("Login Succeeded: ");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    ASSERT_NE(c, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    // After "CmdLogin OK" the main thread names the account: its log-in
    // record, the crash report's user, and skill.log's section of this log-in.
    EXPECT_EQ(data->accountData()->loginName, "4001");
    const std::vector<uint8_t>& block = CrashReportBlock();
    EXPECT_EQ(bytes::LoadLe32(block.data() + crashblock::kUserId), 4001u);
    EXPECT_EQ(std::memcmp(block.data() + crashblock::kUserName, u"4001", 10), 0);
    const std::string skills = yxtest::ReadFile("skill.log");
    EXPECT_NE(skills.find("] ID: 4001\n技能ID\t技能名称\t"), std::string::npos) << skills;
    // The server saw the directory request, the log-in block and the enter request.
    const auto echo = server->Echo();
    ASSERT_GE(echo.size(), 3u);
    EXPECT_EQ(echo[0], "[CltWorldListRequest]: version=614  stamp=0 ");
    EXPECT_EQ(echo[1].rfind("[CltZoneLogin]: ", 0), 0u) << echo[1];
    EXPECT_EQ(echo[2], "[CltCharName]: name=\"青锋\"");
}

// A zone's verification picture from an earlier log-in is gone before the
// next zone log-in, else the code box would show it again in state 7.
class ZonePictureHolder : public WorldMessageFeatures {
public:
    void OnZoneVerifyImage(const uint8_t*, int) override { held = true; }
    void ReleaseZoneVerifyImage() override {
        held = false;
        ++releases;
    }
    bool held = false;
    int releases = 0;
};

TEST_F(LoginRoadTest, ZonePictureOfAnEarlierLogInGoesBeforeTheNext) {
    ZonePictureHolder pictures;
    SetWorldMessageFeatures(&pictures);
    struct Restore {
        ~Restore() { SetWorldMessageFeatures(nullptr); }
    } restore;
    LogInToWorldList();
    const uint8_t body[18] = {};
    MessageFeatures().OnZoneVerifyImage(body, sizeof body);
    ConnectZone(1, 0);
    ASSERT_TRUE(RunUntilState(kStateActorSelect)) << GetGameState() << Log();
    EXPECT_FALSE(pictures.held);
    EXPECT_EQ(pictures.releases, 1);
}

TEST_F(LoginRoadTest, ZoneChangeMovesTheLinkToTheSecondServer) {
    LogInToWorldList();
    ConnectZone(1, 0);
    ASSERT_TRUE(RunUntilState(kStateActorSelect));
    CmdSelectChar(0);
    ASSERT_TRUE(RunUntil([&] { return !mapEntries.empty(); }));
    SetGameState(kStateInGame);
    ASSERT_TRUE(server->ZoneChange(5, 99));
    ASSERT_TRUE(RunUntilState(kStateInGame, 8000));
    // Wait, connect to G2 (the time-out clamped to 30 s), then back in the world.
    EXPECT_EQ(Log().find("connectlost"), std::string::npos);
    EXPECT_EQ(ZoneChangeTimeoutMs(99), 30000);
    EXPECT_EQ(ZoneChangeTimeoutMs(0), 1000);
    ASSERT_NE(services.net->link(), nullptr);
}

TEST_F(LoginRoadTest, CharacterRequestsReachTheServerWithTheirNames) {
    LogInToWorldList();
    ConnectZone(1, 0);
    ASSERT_TRUE(RunUntilState(kStateActorSelect));
    CmdDeleteChar(2);
    CmdRecoverChar(1);
    CmdDeleteChar(9);  // outside the list: nothing leaves
    CmdCreateChar("新人", 1, 2, 3, 4);
    ASSERT_TRUE(RunUntil([&] { return server->Echo().size() >= 5; }));
    const auto echo = server->Echo();
    EXPECT_NE(echo[2].find("石头"), std::string::npos) << echo[2];
    EXPECT_NE(echo[3].find("紫烟"), std::string::npos) << echo[3];
    EXPECT_NE(echo[4].find("新人"), std::string::npos) << echo[4];
}

struct ResultCase {
    const char* scenario;
    const char* logLine;
};

class LoginResultTest : public LoginRoadTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(LoginResultTest, RefusalsShowTheLostBox) {
    LogInToWorldList();
    server->SetScenario(GetParam().scenario);
    ConnectZone(1, 0);
    ASSERT_TRUE(RunUntilState(kStateConnectionLost));
    EXPECT_EQ(data->messageBoxCode(), 102);
    ASSERT_TRUE(RunUntil([&] { return Log().find(GetParam().logLine) != std::string::npos; }, 2000)) << Log();
}

INSTANTIATE_TEST_SUITE_P(Results, LoginResultTest,
                         ::testing::Values(ResultCase{"result1", "connectlost: login 1"}, ResultCase{"result2", "connectlost: login 2"},
                                           ResultCase{"result4", "connectlost: login 4"}, ResultCase{"result5", "connectlost: login 5:2"},
                                           ResultCase{"result99", "connectlost: login 99"}));

TEST_F(LoginRoadTest, BusyServerRetriesOnceAndThenLogsIn) {
    LogInToWorldList();
    server->SetScenario("busy");
    ConnectZone(1, 0);
    ASSERT_TRUE(RunUntil([&] { return data->messageBoxCode() == 110; }));
    EXPECT_FALSE(GetLoginRetry().retryStopped);
    ASSERT_TRUE(RunUntilState(kStateActorSelect));
    EXPECT_TRUE(GetLoginRetry().retryStopped);
}

// A test account's game key is the key the password fields encipher under.
TEST_F(LoginRoadTest, ATestAccountLogInFillsTheLoginKey) {
    SetLoginKey("left from before!", 16);
    LogInToWorldList();
    const unsigned char want[kLoginKeySize] = "moravint8402961";
    EXPECT_EQ(std::memcmp(GetLoginKey(), want, kLoginKeySize), 0);
}

TEST_F(LoginRoadTest, NonTestAccountWithoutSignOnServiceStops) {
    StartServer();
    MakeGame();
    uint8_t digest[16] = {};
    ASSERT_TRUE(StartLoginThread("123456", digest, 0));
    JoinLoginThreads();
    EXPECT_NE(Log().find("Init API Failed..."), std::string::npos);
    EXPECT_EQ(GetGameState(), kStateLoginPage);
}

TEST_F(LoginRoadTest, MalformedAccountIsRefused) {
    StartServer();
    MakeGame();
    uint8_t digest[16] = {};
    for (const char* account : {"12a", "9999"}) {
        ASSERT_TRUE(StartLoginThread(account, digest, 0)) << account;
        EXPECT_TRUE(RunUntil([&] { return data->messageBoxCode() == 0; })) << account;
        data->ForgetMessageBox();
    }
}

TEST_F(LoginRoadTest, SilentServerInStateSevenTimesOut) {
    LogInToWorldList();
    server->SetScenario("silent");
    ConnectZone(1, 0);
    ASSERT_TRUE(RunUntilState(kStateZoneConnected));
    // The clock is the whole process's: the log-in threads' own waits (the
    // zone's send, its pauses) read it too, so they are over before the test
    // moves it a minute on, and only the main thread's answer wait sees that.
    JoinLoginThreads();
    platform::ManualClock clock;
    clock.AdvanceMs(platform::NowMs() + 1000);
    platform::SetClock(&clock);
    data->state().SetState(kStateZoneConnected);
    clock.AdvanceMs(kLoginAnswerTimeoutMs - 1);
    data->Update();
    EXPECT_EQ(GetGameState(), kStateZoneConnected);
    clock.AdvanceMs(2);
    data->Update();
    platform::SetClock(nullptr);
    EXPECT_EQ(GetGameState(), kStateZoneFailed);
    EXPECT_EQ(services.net->link(), nullptr);
    EXPECT_EQ(data->messageBoxCode(), 0);
}

// A zone newer than the client whose version server asks for an upgrade
// shows box 114. No connects to the zone all the same, skipping the check;
// yes hands the zone, the account and the check's reply to the updater, or,
// without one, tells the player what to do and connects nowhere.
TEST_F(LoginRoadTest, TheZoneUpgradeBoxIsAnsweredBothWays) {
    struct Case {
        const char* what;
        int answer;
        bool updater;
    } const cases[] = {{"no", 0, true}, {"yes", 1, true}, {"yes without an updater", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLaunchMode(1);
        ASSERT_NO_FATAL_FAILURE(LogInToWorldList("upgrade"));
        services.updaterPresent = c.updater;
        services.zoneUpdates.clear();
        ConnectZone(1, 0);
        ASSERT_TRUE(RunUntil([this] { return data->messageBoxCode() == kZoneUpgradeBox; })) << Log();
        const std::string address = GetZoneAddress();
        data->OnMessageBoxAnswer(c.answer);
        if (c.answer == 0) {
            EXPECT_TRUE(RunUntilState(kStateActorSelect)) << GetGameState() << Log();
            EXPECT_TRUE(services.zoneUpdates.empty());
        } else {
            ASSERT_EQ(services.zoneUpdates.size(), 1u);
            EXPECT_EQ(services.zoneUpdates[0].text, address + " 4001");
            const std::vector<uint8_t>& r = services.zoneUpdates[0].record;
            EXPECT_EQ(bytes::LoadLe32(r.data() + 12), 0x7F000000u) << "the required version";
            EXPECT_EQ(bytes::LoadLe32(r.data() + 20), 6u);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 24)), "update");
            EXPECT_EQ(data->messageBoxCode(), c.updater ? -1 : 0);
            for (int i = 0; i < 10; ++i) data->Update();
            EXPECT_EQ(services.net->link(), nullptr) << "no zone connection follows";
        }
        EXPECT_EQ(CountInLog("message box 114"), 0);
        data.reset();
        server.reset();
        SetLaunchMode(0);
    }
}

// The log-in road's boxes as the player closes them: a box that announces a
// retry stops it; box 109 stops the zone connect.
TEST_F(LoginRoadTest, ClosingTheRoadsBoxesStopsTheirWork) {
    struct Case {
        const char* name;
        int box, sub;           // the box answered (109 is put over the waiting 110)
        bool busyServer;        // the server refuses the log-in once (box 110/12), else a closed port (110/10)
    };
    for (const Case c : {Case{"110/12", 110, 12, true}, Case{"110/10", 110, 10, false}, Case{"109", 109, 0, false}}) {
        SCOPED_TRACE(c.name);
        LogInToWorldList();
        GetLoginTimings().retryMs = 300;
        if (c.busyServer) {
            server->SetScenario("busy");
            ConnectZone(1, 0);
        } else {
            ASSERT_TRUE(StartZoneConnect("127.0.0.1:1", false, false));
        }
        ASSERT_TRUE(RunUntil([&] { return data->messageBoxCode() == 110; })) << Log();
        EXPECT_EQ(data->messageBoxSubKind(), c.busyServer ? 12 : 10);
        if (c.box == 109) data->ShowMessageBox(109, "正在登录游戏", 0);
        data->OnMessageBoxAnswer(1);
        EXPECT_TRUE(GetLoginRetry().retryStopped);
        // Several retry periods later no attempt came back.
        EXPECT_FALSE(RunUntil([&] { return data->messageBoxCode() >= 0 || GetGameState() == kStateActorSelect; }, 1500))
            << data->messageBoxCode() << " " << GetGameState();
        EXPECT_EQ(CountInLog("answer not available"), 0);
        JoinLoginThreads();
        data.reset();
        server.reset();
    }
}

// A launcher start on a computer that kept the world list: the zone page
// shows that list on the remembered world and zone, under box 109, while
// the handed zone is connected; without the launcher's hand-off the same
// call only connects.
TEST_F(LoginRoadTest, ALauncherStartShowsTheKeptWorldListWhileItConnects) {
    for (const bool handOff : {true, false}) {
        SCOPED_TRACE(handOff ? "handed off" : "no hand-off");
        LogInToWorldList();
        AccountData* kept = data->accountData();
        ASSERT_TRUE(kept->HasServerList());
        kept->GetLoginRecord()->lastWorld = 1;
        kept->GetLoginRecord()->lastZone = 2;
        ASSERT_TRUE(kept->Save());
        JoinLoginThreads();
        data.reset();
        services.launcherHandOff = handOff;
        MakeGame();
        ASSERT_EQ(GetServerDirectory()->GetWorldCount(), 0);
        const int begun = CountInLog("Begin GetGameZone");
        ASSERT_TRUE(StartLauncherZoneConnect(("127.0.0.1:" + std::to_string(server->ports().g1) + " 4001").c_str()));
        if (handOff) {
            EXPECT_EQ(data->messageBoxCode(), 109);
            EXPECT_STREQ(GetCurScreenName(), "zonesel");
            EXPECT_EQ(GetServerDirectory()->GetWorldCount(), 2);
            EXPECT_EQ(GetServerDirectory()->GetWorldId(), 1);
            EXPECT_EQ(GetServerDirectory()->GetZoneId(), 2);
            EXPECT_EQ(CountInLog("Begin GetGameZone"), begun + 1);
        } else {
            EXPECT_NE(data->messageBoxCode(), 109);
            EXPECT_EQ(GetServerDirectory()->GetWorldCount(), 0);
            EXPECT_EQ(CountInLog("Begin GetGameZone"), begun);
        }
        // The handed zone takes the log-in either way.
        EXPECT_TRUE(RunUntilState(kStateActorSelect)) << GetGameState() << Log();
        JoinLoginThreads();
        data.reset();
        server.reset();
        services.launcherHandOff = false;
    }
}

// A computer that kept the world list opens it at once on the world and zone
// this account chose last, here while the directory refuses every connect,
// though another account logged in last on this computer; no log-in record
// of that other account is made on the way.
TEST_F(LoginRoadTest, TheKeptWorldListOpensOnTheAccountsLastChoice) {
    LogInToWorldList();
    AccountData* kept = data->accountData();
    ASSERT_TRUE(kept->HasServerList());
    kept->GetLoginRecord()->lastWorld = 2;
    kept->GetLoginRecord()->lastZone = 1;
    kept->loginName = "4002";
    ASSERT_TRUE(kept->Save());
    JoinLoginThreads();
    data.reset();
    const platform::SocketHandle refusing = platform::OpenTcpSocket();
    ASSERT_TRUE(refusing >= 0 && platform::Bind(refusing, platform::LoopbackAddress(), 0));
    yxtest::WriteFile(dir_ / "svaddr.txt", "diraddr = { { name = 'c', addr = { 'tcp://127.0.0.1:" +
                                               std::to_string(platform::LocalPort(refusing)) + "' } } }\n");
    MakeGame();
    uint8_t digest[16];
    Digest("secret", digest);
    const int loggedIn = CountInLog("CmdLogin OK");
    ASSERT_TRUE(StartLoginThread("4001", digest, 0));
    EXPECT_TRUE(RunUntil([&] { return GetServerDirectory()->GetWorldCount() > 0 && CountInLog("CmdLogin OK") > loggedIn; }));
    EXPECT_EQ(GetServerDirectory()->GetWorldId(), 2);
    EXPECT_EQ(GetServerDirectory()->GetZoneId(), 1);
    std::vector<std::string> names;
    for (const auto& login : data->accountData()->logins) names.push_back(login->name);
    EXPECT_EQ(names, std::vector<std::string>{"4001"});
    JoinLoginThreads();
    platform::CloseSocket(refusing);
}

// The launcher's ticket of an account that is not a test account never
// reaches this client: the hand-off says so once, and a test account's says
// nothing of it.
TEST_F(LoginRoadTest, ALauncherHandOffWithoutATicketSaysSoOnce) {
    StartServer();
    services.launcherHandOff = true;
    MakeGame();
    const std::string zone = "127.0.0.1:" + std::to_string(server->ports().g1);
    ASSERT_TRUE(StartLauncherZoneConnect((zone + " 20001").c_str()));
    JoinLoginThreads();
    EXPECT_EQ(CountInLog("launcher: account 20001 brings no ticket; the zone will refuse it"), 1) << Log();
    ASSERT_TRUE(StartLauncherZoneConnect((zone + " 4001").c_str()));
    JoinLoginThreads();
    EXPECT_EQ(CountInLog("brings no ticket"), 1) << Log();
    services.launcherHandOff = false;
}

// The last zone's safe mode does not carry over into the next zone's road.
TEST_F(LoginRoadTest, AZoneConnectStartsOutsideTheLastZonesSafeMode) {
    LogInToWorldList();
    data->SetSafeMode(1);
    ASSERT_TRUE(StartZoneConnect("127.0.0.1:1", false, false));
    EXPECT_EQ(data->IsSafeMode(), 0);
    StopZoneConnectThread();
}

TEST_F(LoginRoadTest, CancelledZoneConnectEndsQuicklyAndLeavesNoEvent) {
    LogInToWorldList();
    // A closed port on this computer: the worker waits to retry.
    GetLoginTimings().retryMs = 10000;
    ASSERT_TRUE(StartZoneConnect("127.0.0.1:1", false, false));
    platform::SleepMs(100);
    const uint32_t t0 = platform::NowMs();
    StopZoneConnectThread();
    // Far below the 10-second retry it was waiting out, with room for a
    // loaded machine (a 200 ms bound failed there at 217 ms).
    EXPECT_LT(platform::NowMs() - t0, 2000u);
    const int32_t before = GetGameState();
    for (int i = 0; i < 20; ++i) data->Update();
    // Events of the stopped attempt were stale and changed nothing.
    EXPECT_TRUE(GetGameState() == before || GetGameState() == kStateZoneConnecting);
    EXPECT_EQ(services.net->link(), nullptr);
}

}  // namespace
}  // namespace nettest

namespace nettest {
namespace {

TEST_F(LoginRoadTest, StalledPeerMovesARequestToConnectionLost) {
    LogInToWorldList();
    server->SetScenario("stalled");
    ConnectZone(1, 0);
    ASSERT_TRUE(RunUntilState(kStateActorSelect));
    // The server reads nothing more: requests pile up in the socket buffers
    // until one cannot leave whole within its time-out.
    for (int i = 0; i < 20000 && GetGameState() == kStateActorSelect; ++i) {
        uint8_t* rec = BeginRequest(9);
        std::memcpy(rec, "stall", 5);
        rec[34] = 0;
        rec[35] = 1;  // 256 attribute entries: a large body
        SendRequest(9, 500);
    }
    EXPECT_EQ(GetGameState(), kStateConnectionLost);
    EXPECT_EQ(data->messageBoxCode(), 102);
    EXPECT_EQ(CountInLog("connectlost: server kick"), 1);
}

TEST_F(LoginRoadTest, UnopenableTrafficLogStillStartsTheNetwork) {
    services.options.csLogPath = dir_.str();  // a folder cannot be opened as a file
    StartServer();
    MakeGame();
    EXPECT_EQ(CountInLog("Open cs.log error"), 1);
    EXPECT_EQ(CountInLog("NetClient Init succeeded"), 2);
    uint8_t digest[16] = {};
    ASSERT_TRUE(StartLoginThread("4001", digest, 0));
    EXPECT_TRUE(RunUntil([] { return GetServerDirectory()->GetWorldCount() > 0; }));
}

}  // namespace
}  // namespace nettest

namespace nettest {
namespace {

TEST_F(LoginRoadTest, LeavingTheWorldSendsTheLogOutRequest) {
    LogInToWorldList();
    ConnectZone(1, 0);
    ASSERT_TRUE(RunUntilState(kStateActorSelect));
    CmdSelectChar(0);
    ASSERT_TRUE(RunUntil([&] { return !mapEntries.empty(); }));
    SetGameState(kStateInGame);
    data->LeaveGame(kLeaveToActorSelect);
    EXPECT_EQ(data->state().GetArg(1), kLogoutPending);
    std::string logout;
    ASSERT_TRUE(RunUntil([&] {
        for (const auto& line : server->Echo())
            if (line.find("[CltLogout]") != std::string::npos) logout = line;
        return !logout.empty();
    }));
    EXPECT_NE(logout.find("kind=0x1"), std::string::npos) << "[" << logout << "]";
}

}  // namespace
}  // namespace nettest
