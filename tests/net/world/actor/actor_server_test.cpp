// The whole network road with the real handlers: the client logs in to our
// test server on 127.0.0.1, enters the demo town with the demo-world
// character, and the server then shows, moves and changes actors around it.
// The case folder mirrors the built demo folder (links), so the client files
// the server writes stay in the case.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/md5.h"
#include "gameapi/team/team_window.h"
#include "net/login_flow.h"
#include "net/login_records.h"
#include "net/net_client.h"
#include "net/proto/codec.h"
#include "net/requests/item_requests.h"
#include "net/requests/move_requests.h"
#include "platform/clock.h"
#include "tests/net/world/actor/actor_msg_fixture.h"
#include "tests/support/test_support.h"
#include "tests/world/support/world_fixture.h"
#include "ui/widget/ui_event_args.h"
#include "ui/widget/ui_event_tap.h"
#include "tools/testserver/test_server.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/actor/player_team.h"
#include "world/box_answers.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/game_services.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/world_features.h"

namespace {

namespace fs = std::filesystem;

// Handed to GameData by reference in SetUp, this passes the game's network calls on to the free
// functions of the login flow. It owns the NetClient, which exists from NetClientInit until
// NetClientRelease.
class Services : public GameServices {
public:
    // A fresh client is made on each call and the result of its Init goes straight back to the
    // caller. The object stays in net even when Init returns false, until NetClientRelease drops
    // it.
    bool NetClientInit() override {
        net = std::make_unique<NetClient>();
        return net->Init(options);
    }
    // Release runs before the object is destroyed. The null check makes a second release, or one
    // without an init before it, a no-op.
    void NetClientRelease() override {
        if (net) net->Release();
        net.reset();
    }
    void NetFrame() override { NetClientFrame(); }
    void SendLogout(int kind) override { CmdLogout(kind); }
    // The leading :: picks the free function of the same name; without it the method would call
    // itself without end. StartDirServerThread below needs it for the same reason.
    void DropGameLink() override { ::DropGameLink(); }
    void StartDirServerThread(int reason) override { ::StartDirServerThread(reason); }

    NetClient::Options options;
    std::unique_ptr<NetClient> net;
};

// Runs the test server and the client's game data side by side in one process. The game data is
// updated by RunUntil and RunFrames, so a case has to go through one of them after a message
// before it looks at the result.
class ActorServerTest : public ::testing::Test {
protected:
    // The order counts: the folder is mirrored before it becomes the working directory, the log
    // and the codec file are opened there, and the server runs before the client files are written
    // and GameData is built. A failed ASSERT skips the case body but not TearDown, which therefore
    // has to cope with a half-built fixture.
    void SetUp() override {
        ASSERT_TRUE(actortest::MirrorGameFolder(dir_.path())) << "the demo folder is not built into " << yxtest::GameDir();
        // Kept before the change so that TearDown can go back. It stays empty when the mirroring
        // failed, and TearDown tests for that.
        saved_ = fs::current_path();
        fs::current_path(dir_.path());
        ClientLog::ResetErrorTexts();
        ASSERT_TRUE(ClientLog::Open((dir_.path() / "client.log").string()));
        // A reference to settings shared by the process: the short times hold until TearDown
        // assigns a default LoginTimings.
        LoginTimings& t = GetLoginTimings();
        t.retryMs = 300;
        t.pauseMs = 10;
        t.connectTimeoutMs = 2000;
        // Retry state left by an earlier case in this process would otherwise carry over into this
        // log-in.
        GetLoginRetry() = LoginRetryState();
        NetClientHooks hooks;
        hooks.testKey = [] { return std::string("moravint8402961"); };
        hooks.testNick = [] { return std::string("tester"); };
        SetNetClientHooks(hooks);
        // A relative path, found because the case folder is already the working directory.
        ASSERT_EQ(CodecLoad("resbin/ov_cs.bin"), 0);
        TestServerConfig cfg;
        std::string why;
        ASSERT_TRUE(LoadTestServerConfig((yxtest::SourceDir() / "content/testserver/testserver.cfg").string(), &cfg, &why)) << why;
        ASSERT_TRUE(cfg.hasWorld) << "the demo-world scenario is missing";
        // Copied out of the local cfg so that the cases can compare the client's state with the
        // scenario's own numbers instead of repeating them.
        world_ = cfg.world;
        server_ = std::make_unique<TestServer>(cfg);
        ASSERT_TRUE(server_->Start(TestServer::Ports(), &why)) << why;
        ASSERT_TRUE(server_->WriteClientFiles(dir_.str()));
        data_ = std::make_unique<GameData>(services_);
    }
    // The client's data goes first, while the server and the codec it may still use are there. The
    // shared hooks and timings return to their defaults, and the working directory is left before
    // dir_ is destroyed with the fixture.
    void TearDown() override {
        data_.reset();
        server_.reset();
        CodecRelease();
        SetNetClientHooks(NetClientHooks());
        GetLoginTimings() = LoginTimings();
        ClientLog::Close();
        if (!saved_.empty()) fs::current_path(saved_);
    }
    // Updates the game until the condition holds or the time runs out. The condition is tested
    // before the first update, so one that already holds returns true without running a frame, and
    // it is tested again after the last update before the deadline is looked at.
    bool RunUntil(const std::function<bool()>& pred, uint32_t ms = 10000) {
        const uint32_t start = platform::NowMs();
        while (!pred()) {
            if (platform::NowMs() - start > ms) return false;
            data_->Update();
            platform::SleepMs(2);
        }
        return true;
    }
    // Walks the client through its states: log in, wait for the directory, choose world 1 and zone
    // 0, connect, choose character 0, arrive in the game. Each wait must succeed before the next
    // request makes sense. An ASSERT here leaves just this helper, not the case that called it.
    void EnterTown() {
        uint8_t digest[16];
        // The length 6 counts the letters alone; the closing zero is not part of the digest.
        Md5Buffer(digest, "secret", 6);
        ASSERT_TRUE(StartLoginThread("4001", digest, 0));
        // The directory pointer can still be null while the log-in runs, so it is tested before
        // the count is read.
        ASSERT_TRUE(RunUntil([] { return GetServerDirectory() && GetServerDirectory()->GetWorldCount() > 0; }));
        GetServerDirectory()->SelectWorldById(1);
        GetServerDirectory()->SelectZone(0);
        ConnectSelectedZone();
        ASSERT_TRUE(RunUntil([] { return GetGameState() == kStateActorSelect; })) << GetGameState() << Log();
        CmdSelectChar(0);
        ASSERT_TRUE(RunUntil([] { return GetGameState() == kStateInGame; })) << GetGameState();
    }
    // The fields are "name=value" texts for the server to build the message from. When it cannot
    // send, the reason lands in the failure text, and the ASSERT ends this helper, not the calling
    // case.
    void Send(int id, const std::vector<std::string>& fields) {
        std::string why;
        ASSERT_TRUE(server_->SendToClient(id, fields, &why)) << why;
    }
    // The result of the wait is dropped on purpose: after a timeout the second lookup gives null,
    // which the caller has to test.
    Actor* WaitFor(int32_t id) {
        RunUntil([id] { return g_pActorMgr->FindActor(id) != nullptr; }, 5000);
        return g_pActorMgr->FindActor(id);
    }
    std::string Log() const { return yxtest::ReadFile(dir_.path() / "client.log"); }
    // For moments with no condition to wait for, above all when a case expects that nothing
    // happens. 50 frames give the client at least 100 ms to do the wrong thing.
    void RunFrames(int n) {
        for (int i = 0; i < n; ++i) {
            data_->Update();
            platform::SleepMs(2);
        }
    }
    void Play(const std::string& name, const std::map<std::string, std::function<void()>>& checks);

    // Members are destroyed in reverse order, so the folder outlives the server and the game data,
    // and services_ outlives the GameData that was given it.
    yxtest::TempDir dir_;
    Services services_;
    scenario::DemoWorld world_;
    std::unique_ptr<TestServer> server_;
    std::unique_ptr<GameData> data_;
    fs::path saved_;
};

// Plays a scenario file of content/testserver/scenarios: each "send" goes
// out through the server; at each "mark" the case checks what it names
// (marks it has no check for are the whole-client run's).
void ActorServerTest::Play(const std::string& name, const std::map<std::string, std::function<void()>>& checks) {
    const std::string text = yxtest::ReadFile(yxtest::SourceDir() / "content/testserver/scenarios" / (name + ".scn"));
    // A missing file and an empty one both end here, so a wrong scenario name cannot pass as a
    // play without messages.
    ASSERT_FALSE(text.empty()) << "scenario " << name << " is missing";
    std::istringstream lines(text);
    std::string line;
    int marks = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string verb;
        // Blank lines and lines whose first word starts with # are skipped. A verb other than send
        // and mark falls through below without a complaint.
        if (!(words >> verb) || verb[0] == '#') continue;
        if (verb == "send") {
            int id = -1;
            words >> id;
            std::vector<std::string> fields;
            // Fields are split at white space, so a value in a scenario file cannot contain a
            // blank.
            for (std::string f; words >> f;) fields.push_back(f);
            Send(id, fields);
            // A few frames keep the messages moving without waiting for their effect; the 40
            // frames at the next mark are what lets them settle.
            RunFrames(3);
        } else if (verb == "mark") {
            std::string mark;
            words >> mark;
            // Run before the lookup, so a mark without a check still gives the client the same
            // time as one with a check.
            RunFrames(40);
            auto it = checks.find(mark);
            if (it == checks.end()) continue;  // the whole-client run's
            SCOPED_TRACE(name + ": " + mark);
            it->second();
            ++marks;
        }
    }
    // marks counts the checks that ran, not the marks read. With two checks and one mark found it
    // is 1 against 2, so a misspelt key fails the case instead of being passed over; a mark that
    // stands twice in the file would fail it too.
    EXPECT_EQ(marks, static_cast<int>(checks.size())) << "a check of " << name << " was never reached";
}

// Two scenarios run in one session, and the second changes actors that the first brought in, so
// their order is fixed.
TEST_F(ActorServerTest, TheDemoTownFillsWithTheActorsTheServerShows) {
    EnterTown();
    CMainPlayer* me = data_->mainPlayer();
    ASSERT_NE(me, nullptr);
    EXPECT_STREQ(data_->mapIdText(), "qw0001");
    EXPECT_EQ(me->GetId(), world_.entry.actorId);
    // The bag is compared with the scenario's own item list, place by place; an item put into
    // another slot or container fails even if its id is right.
    for (const auto& i : world_.player.items) {
        const CItem* item = g_pItemMgr->GetItem(i.container, i.slot);
        ASSERT_NE(item, nullptr) << i.container << "/" << i.slot;
        EXPECT_EQ(item->id, i.itemId);
    }
    EXPECT_EQ(Log().find("no container"), std::string::npos);
    ActorMgr& m = *g_pActorMgr;
    Play("actors", {
        {"npcs-monsters-items", [&] {
             // An ASSERT inside a check leaves that lambda alone, and the play goes on with the
             // next line. The null tests come before the casts and reads that depend on them.
             ASSERT_NE(m.FindActor(30001), nullptr);
             EXPECT_STREQ(m.FindActor(30001)->GetName(), "王大夫");
             EXPECT_EQ(static_cast<NpcActor*>(m.FindActor(30001))->GetCountdown(), 30000);
             ASSERT_NE(m.FindActor(30002), nullptr);
             ASSERT_NE(m.FindActor(40001), nullptr);
             EXPECT_EQ(m.FindActor(40001)->Attrib().GetValue(33), 60);
             EXPECT_EQ(m.FindActor(40001)->GetBattleSide(), 2);
             ASSERT_NE(m.FindActor(50001), nullptr);
             EXPECT_EQ(static_cast<DropActor*>(m.FindActor(50001))->GetOwnerKind(), 1);
             EXPECT_NE(m.FindActor(50002), nullptr);  // template -1 is item 3385
             EXPECT_EQ(m.FindActor(50003), nullptr);  // template 0 makes nothing
         }},
        {"players", [&] {
             auto* passer = static_cast<PlayerActor*>(m.FindActor(60001));
             ASSERT_NE(passer, nullptr);
             EXPECT_EQ(passer->GetKind(), static_cast<uint32_t>(kActorPlayer));
             EXPECT_EQ(passer->GetProfession(), 2);
             EXPECT_EQ(passer->Attrib().GetValue(42), 20);
             EXPECT_EQ(passer->savedWeapon, 1001);
             auto* leader = static_cast<PlayerActor*>(m.FindActor(60002));
             ASSERT_NE(leader, nullptr);
             ASSERT_NE(leader->GetTeam(), nullptr);
             EXPECT_TRUE(leader->GetTeam()->IsLeader("队长"));
             auto* stall = static_cast<PlayerActor*>(m.FindActor(60003));
             ASSERT_NE(stall, nullptr);
             EXPECT_EQ(stall->GetStallState(), kStallOpen);
             EXPECT_EQ(stall->GetStallKind(), 2);
             ASSERT_NE(m.FindActor(60004), nullptr);
             // FindActor also returns hidden actors, so being found and being shown are two
             // separate questions here.
             EXPECT_FALSE(m.FindActor(60004)->IsShown());
             ASSERT_NE(m.FindActor(60006), nullptr);
             EXPECT_TRUE(m.FindActor(60006)->IsTransformed());
             EXPECT_EQ(m.FindActor(60006)->Attrib().GetValue(33), 0);
             EXPECT_EQ(m.FindActor(60007), nullptr);
         }},
    });
    Play("state-changes", {
        {"hidden", [&] {
             // 60001 entered with the first scenario, whose check has already made sure that it
             // exists.
             Actor* a = m.FindActor(60001);
             EXPECT_FALSE(a->IsShown());
             EXPECT_EQ(a->Attrib().GetValue(57), 8);
         }},
        {"no-ops", [&] {
             Actor* a = m.FindActor(60001);
             EXPECT_TRUE(a->IsShown());
             // The count sent by the server and the list of riders are separate: 200 is stored
             // while the list stays empty.
             EXPECT_EQ(a->GetPassengerCount(), 200);
             EXPECT_EQ(static_cast<PlayerActor*>(a)->Riders().size(), 0u);
         }},
        {"dead", [&] {
             EXPECT_EQ(m.FindActor(40001)->GetLifeState(), kLifeDead);
             EXPECT_TRUE(m.FindActor(40001)->IsShown());
         }},
        {"revived", [&] {
             // Life and visibility are separate too. The dead wolf was still shown, and the
             // revived one is alive but hidden.
             EXPECT_EQ(m.FindActor(40001)->GetLifeState(), kLifeAlive);
             EXPECT_FALSE(m.FindActor(40001)->IsShown());
         }},
        {"unknown-actor", [&] { EXPECT_TRUE(m.FindActor(30001)->IsNotHide()); }},
    });
    EXPECT_EQ(GetGameState(), kStateInGame);
}

// The pointer me is taken before the scenario and compared afterwards: a later map entry must move
// the same main player object, not build a new one.
TEST_F(ActorServerTest, LaterMapEntriesMoveThePlayerAndBattleMapsForcePkModeThree) {
    EnterTown();
    CMainPlayer* me = data_->mainPlayer();
    ASSERT_NE(me, nullptr);
    // Mode 1 is set first so that leaving the battle map can be told from a reset to 0: the mode
    // goes from 1 to 3 and back to 1.
    Features().ChangePkMode(1, false);
    Play("world-entry", {
        {"map-change", [&] {
             EXPECT_EQ(data_->mainPlayer(), me);
             EXPECT_STREQ(data_->mapIdText(), "qw0002");
             EXPECT_EQ(me->GetPosition().x, 300);
         }},
        {"battle-map", [&] {
             EXPECT_STREQ(data_->mapIdText(), "qw0001");
             EXPECT_EQ(Features().GetPkMode(), 3);
         }},
        {"battle-map-left", [&] { EXPECT_EQ(Features().GetPkMode(), 1); }},
        {"missing-map", [&] {
             // A map the client does not have leaves it on the map it was on, still in the game.
             EXPECT_STREQ(data_->mapIdText(), "qw0001");
             EXPECT_EQ(GetGameState(), kStateInGame);
             // The client is older than the map: it asks for its titles again.
             EXPECT_TRUE(RunUntil([&] {
                 // Echo lists what the server received. The request needs time to travel, hence
                 // the wait, and rfind with position 0 tests just the start of a line.
                 for (const std::string& e : server_->Echo())
                     if (e.rfind("[Clt28]: sub=0x2", 0) == 0) return true;
                 return false;
             }, 5000)) << ::testing::PrintToString(server_->Echo());
         }},
        {"position-unknown", [&] { EXPECT_EQ(GetGameState(), kStateLoadingMap); }},
    });
    // The PK mode lives outside the fixture, so it is put back for the cases that follow in this
    // process.
    Features().ChangePkMode(0, false);
}

// The demo run's town: the townspeople come once the character is in, and
// the server answers play. Picking the free drop takes it off the ground and
// fills the stack of that item in bag 1 (298 + 1); three blows fell a wolf,
// whose bar follows each hit, and it is back in time.
TEST_F(ActorServerTest, TheTownAnswersAPickUpAndAFight) {
    // The scenario has to be chosen before the character enters, since entering is what makes the
    // server show the town.
    ASSERT_TRUE(server_->SetScenario("town"));
    EnterTown();
    ActorMgr& m = *g_pActorMgr;
    // Once the last actor is there the earlier ones are too, so the lookups below need no wait,
    // and the absence of 30003 means something.
    ASSERT_NE(WaitFor(50002), nullptr) << Log();  // the last actor the town shows
    EXPECT_EQ(m.FindActor(30003), nullptr);       // an event's NPC stays away
    EXPECT_STREQ(m.FindActor(30001)->GetName(), "王大夫");
    EXPECT_EQ(m.FindActor(40001)->GetTypeId(), 2001);

    const CItem* stack = g_pItemMgr->GetItem(1, 0);
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->id, 3001);
    ASSERT_EQ(stack->count, 298);
    CmdItemPickUp(50001);
    EXPECT_TRUE(RunUntil([&] { return m.FindActor(50001) == nullptr; }, 5000)) << "the drop stays";
    // The slot is asked anew on each pass instead of through stack, because the update may put
    // another object there. The null test covers a moment when the slot is empty.
    EXPECT_TRUE(RunUntil([&] { return g_pItemMgr->GetItem(1, 0) && g_pItemMgr->GetItem(1, 0)->count == 299; }, 5000));
    EXPECT_EQ(g_pItemMgr->GetItem(1, 0)->id, 3001);
    CmdItemPickUp(50002);  // another player's: no answer
    RunFrames(50);
    EXPECT_NE(m.FindActor(50002), nullptr);

    Actor* wolf = m.FindActor(40001);
    // Blows of skill 10001: the test account 4001 logs each hit in skill.log.
    for (int blow = 1; blow <= 3; ++blow) {
        CmdSkillRelease(40001, wolf->X(), wolf->Y(), 10001, blow, 0);
        // Whole-number division gives the shares 66, 33 and 0: after the first blow 80 * 100 / 120
        // is 66, after the second 40 * 100 / 120 is 33.
        const int hp = (120 - 40 * blow) * 100 / 120;  // the bar's share: 40 of 120 a blow
        EXPECT_TRUE(RunUntil([&] { return wolf->Attrib().GetValue(33) == hp; }, 5000)) << blow << ": " << wolf->Attrib().GetValue(33);
    }
    EXPECT_TRUE(RunUntil([&] { return wolf->GetLifeState() != kLifeAlive; }, 5000));
    CmdSkillRelease(40001, wolf->X(), wolf->Y(), 0, 4, 0);  // a fallen wolf takes no more blows
    RunFrames(50);
    int casts = 0;
    // Each comparison adds 1 for a sent message of id 15. The fourth blow must add none, so the
    // count stays at three.
    for (const std::string& k : server_->Sent()) casts += k == "15";
    EXPECT_EQ(casts, 3);
    EXPECT_TRUE(server_->Failures().empty()) << ::testing::PrintToString(server_->Failures());
    // skill.log: this log-in's section under the account, then a row per hit.
    const std::string skills = yxtest::ReadFile(dir_.path() / "skill.log");
    std::vector<std::string> lines;
    // Cut by hand so that empty lines are kept, which the count of seven needs. A newline at the
    // very end adds no further line, because at then stands at the size.
    for (size_t at = 0, end; at < skills.size(); at = end + 1) {
        end = skills.find('\n', at);
        if (end == std::string::npos) end = skills.size();
        lines.push_back(skills.substr(at, end - at));
    }
    ASSERT_EQ(lines.size(), 7u) << skills;  // two empty lines, the head, its titles, three rows
    EXPECT_NE(lines[2].find("] ID: 4001"), std::string::npos) << lines[2];
    for (int blow = 0; blow < 3; ++blow) {
        EXPECT_EQ(lines[4 + blow].rfind("10001\t", 0), 0u) << lines[4 + blow];
        EXPECT_NE(lines[4 + blow].find("\t40/100\\\t"), std::string::npos) << lines[4 + blow];
    }
}


// The sinks of a message's visible results: its chat lines, its UI events
// ("index:arguments") and the page's query values.
class ShownEvents : public worldtest::RecordingEvents {
public:
    // Keeps the text and drops the rest. A null text is kept as an empty line, since a std::string
    // cannot be built from null.
    void AddChatLine(int, int, const char* text, const char*, const char*) override { lines.push_back(text ? text : ""); }
    std::vector<std::string> lines;
};
// The tap set below captures nothing, so it reaches the case's list through this pointer. Null
// makes the tap drop its events.
std::vector<std::string>* g_shownUi = nullptr;

// Server messages with small handlers of their own, sent by the test server
// to a client in the town and read by the real pump, codec and game data.
TEST_F(ActorServerTest, SmallServerMessagesShowWhatTheirRowsSay) {
    EnterTown();
    ShownEvents events;
    std::vector<std::string> ui;
    SetGameEventSink(&events);
    g_shownUi = &ui;
    SetUiEventTap([](int index, const UiEventArgs& args) {
        if (g_shownUi) g_shownUi->push_back(std::to_string(index) + ":" + args.ToScriptText());
    });
    struct Case {
        int id;
        std::vector<std::string> fields;
        // Put into events.queries[25] before the message goes out; it decides between a box and a
        // chat line for 97.
        int query25;                         // the page's "break the contract" setting
        std::vector<std::string> lines;      // chat lines, in order
        std::vector<std::string> uiEvents;   // UI events, in order
        int box;                             // the message box open afterwards (-1 none)
    };
    // How the rows are told apart: 117 has its own line for 0, 252 and 255, and 7 takes the
    // general one. In the first 104 row both balances failed, so 5 and 7 are shown as 0 while the
    // extras 6 and 8 stay. 97 with 255 opens box 119 when the setting is 1 and writes a line when
    // it is 0. The store modes 0, 1 and 3 of 90 give the arguments 2, 1 and 0 of event 269, and
    // mode 2 gives no event.
    const Case cases[] = {
        {117, {"code=255"}, 0, {"彩玉复活失败!"}, {}, -1},
        {117, {"code=252"}, 0, {"彩玉不足, 复活失败!"}, {}, -1},
        {117, {"code=0"}, 0, {"复活成功!"}, {}, -1},
        {117, {"code=7"}, 0, {"复活失败!"}, {}, -1},
        {18, {"code=0"}, 0, {}, {"216:''", "250:0"}, -1},
        {104, {"sub=1", "data.values.points=5", "data.values.pointsExtra=6", "data.values.pointsFailed=1",
               "data.values.coins=7", "data.values.coinsExtra=8", "data.values.coinsFailed=1"},
         0, {"点数余额查询失败!", "彩币余额查询失败!"}, {"166:0,1,0,6,0,8"}, -1},
        {104, {"sub=1", "data.values.points=5", "data.values.pointsExtra=6", "data.values.coins=7",
               "data.values.coinsExtra=8"},
         0, {}, {"166:0,1,5,6,7,8"}, -1},
        {104, {"sub=2", "data.text.text=done"}, 0, {}, {"260:1,'done'"}, -1},
        {97, {"code=255"}, 1, {}, {}, 119},
        {97, {"code=255"}, 0, {"您当前的队伍设置不允许邀请该玩家加入!"}, {}, -1},
        {97, {"code=0"}, 0, {}, {}, -1},  // not leading a team of his own
        {90, {"sub=20", "data.storeMode.value=0"}, 0, {}, {"269:2"}, -1},
        {90, {"sub=20", "data.storeMode.value=1"}, 0, {}, {"269:1"}, -1},
        {90, {"sub=20", "data.storeMode.value=2"}, 0, {}, {}, -1},
        {90, {"sub=20", "data.storeMode.value=3"}, 0, {}, {"269:0"}, -1},
        {1124, {"value=-3"}, 0, {}, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + ::testing::PrintToString(c.fields));
        // A box left by the row before would be read as this row's. It is answered before the
        // lists are cleared, so that what the answer causes is not counted here.
        if (data_->messageBoxCode() >= 0) data_->OnMessageBoxAnswer(0);
        events.lines.clear();
        ui.clear();
        events.queries[25] = c.query25;
        // Taken before the send, so the wait below sees this very message leave. That proves just
        // the sending; the 20 frames after it let the client read and act.
        const size_t sent = server_->Sent().size();
        Send(c.id, c.fields);
        ASSERT_TRUE(RunUntil([&] { return server_->Sent().size() > sent; }, 5000));
        RunFrames(20);
        EXPECT_EQ(events.lines, c.lines);
        std::vector<std::string> shown;
        for (const std::string& e : ui)
            if (!e.starts_with("268:")) shown.push_back(e);  // the timed locks' countdown of every 90
        EXPECT_EQ(shown, c.uiEvents);
        EXPECT_EQ(data_->messageBoxCode(), c.box);
    }
    // The value of the table's last row, which leaves no line, event or box to check.
    EXPECT_EQ(data_->serverOption(), -3);
    // The safe mode comes and goes with 1108.
    Send(1108, {"mode=1"});
    EXPECT_TRUE(RunUntil([&] { return data_->IsSafeMode() == 1; }, 5000));
    Send(1108, {"mode=0"});
    EXPECT_TRUE(RunUntil([&] { return data_->IsSafeMode() == 0; }, 5000));
    // A reachable target of the town is answered by request 110; one with
    // its flag set is not.
    auto targetMoves = [&] {
        // Counts since the log-in, not since the last send, so the flagged message must leave it
        // at 0 and the other bring it to 1.
        int n = 0;
        for (const std::string& line : server_->Echo()) n += line.starts_with("[CltMapTarget]");
        return n;
    };
    // The two messages differ in the flag alone, so the flag is what decides whether an answer
    // comes.
    Send(110, {"id=9", "flag=1", "map=1", "x=1280", "y=960", "targetX=1480", "targetY=960"});
    RunFrames(40);
    EXPECT_EQ(targetMoves(), 0);
    Send(110, {"id=9", "flag=0", "map=1", "x=1280", "y=960", "targetX=1480", "targetY=960"});
    EXPECT_TRUE(RunUntil([&] { return targetMoves() == 1; }, 5000)) << ::testing::PrintToString(server_->Echo());
    // Box 119 (the contract refused the team): yes sends the team setting
    // with the contract's switch (bit 6) off, no dismisses the team; the page
    // hears 153 both ways.
    auto teamRequests = [&] {
        std::vector<std::string> out;
        for (const std::string& line : server_->Echo())
            if (line.starts_with("[Clt27]")) out.push_back(line);
        return out;
    };
    // Read from the lowest byte up this is 0x120060. Yes clears bit 6 (0x40), which gives
    // 0x120020, or 1179680, the number looked for below.
    const uint8_t filter[TeamSearchFilter::kSize] = {0x60, 0, 0x12, 0, 0, 0};
    SetTeamSearchFilter(filter);
    ClaimTeamBoxes();  // as the game's start does
    events.queries[25] = 1;
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        ui.clear();
        // Earlier requests stay in the echo, so each pass waits for the list to grow and then
        // reads its last entry.
        const size_t before = teamRequests().size();
        Send(97, {"code=255"});
        ASSERT_TRUE(RunUntil([&] { return data_->messageBoxCode() == 119; }, 5000));
        data_->OnMessageBoxAnswer(yes ? 1 : 0);
        ASSERT_TRUE(RunUntil([&] { return teamRequests().size() > before; }, 5000));
        const std::string sent = teamRequests().back();
        EXPECT_NE(sent.find(yes ? "sub=0x10" : "sub=0x9"), std::string::npos) << sent;
        // The blank at the end of the pattern keeps a longer number with the same beginning from
        // matching.
        if (yes) EXPECT_NE(sent.find("value=1179680 "), std::string::npos) << sent;  // 0x120020: bit 6 off
        EXPECT_EQ(ui, std::vector<std::string>{"153:0"});
    }
    // 18 with 100 leaves the game.
    Send(18, {"code=100"});
    // Comes last because the client leaves the game with it, and nothing after it could be tested
    // in the town.
    EXPECT_TRUE(RunUntil([] { return GetGameState() == kStateLeaving; }, 5000)) << GetGameState();
    // The tap's list and the event sink are locals of this case, so both are unhooked before they
    // go out of scope.
    SetUiEventTap(nullptr);
    g_shownUi = nullptr;
    SetGameEventSink(nullptr);
    EXPECT_EQ(Log().find("Unknown cmd type_"), std::string::npos) << Log();
}

}  // namespace
