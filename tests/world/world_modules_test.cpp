// The game data's calls into the feature modules (frame, draw, the player's
// road), its message-box table with claimed rows and item contexts, and the
// input gate of a server exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "platform/clock.h"
#include "tests/gfx/fake_display.h"
#include "tests/support/test_support.h"
#include "tests/world/support/world_fixture.h"
#include "world/box_answers.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/msg_queue.h"
#include "world/world_modules.h"

namespace {

class FrameServices : public GameServices {
public:
    uint32_t GetTick() override { return platform::NowMs(); }
    uint32_t GetFrameTime() override { return 40; }
    IDisplay* Display() override { return display; }
    void Quit(int) override {}
    IDisplay* display = nullptr;
};

std::vector<std::string> g_calls;

class RecordingModules : public WorldModules {
public:
    void Tick(uint32_t ms) override { g_calls.push_back("Tick" + std::to_string(ms) + "@" + std::to_string(GetGameState())); }
    void TickWorld(uint32_t ms) override { g_calls.push_back("TickWorld" + std::to_string(ms)); }
    void Draw(WorldDrawStage s) override { g_calls.push_back("Draw" + std::to_string(static_cast<int>(s))); }
    void OnEnterWorld() override { g_calls.push_back("Enter"); }
    void OnLeaveWorld() override { g_calls.push_back("Leave"); }
    void OnCharacterChosen() override { g_calls.push_back("Chosen"); }
    void OnReturnToLogin() override { g_calls.push_back("Login"); }
    void AnswerQuestion(const QueuedMsg& m, bool yes) override {
        g_calls.push_back("Answer" + std::to_string(m.eventId) + m.sender + (yes ? "y" : "n"));
    }
};

class WorldModulesTest : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        platform::SetClock(&clock);
        clock.AdvanceMs(1000);
        g_calls.clear();
        SetWorldModules(&modules);
    }
    void TearDown() override {
        data.reset();
        SetWorldModules(nullptr);
        ClearBoxAnswers();
        platform::SetClock(nullptr);
        WorldTest::TearDown();
    }
    void Make() { data = std::make_unique<GameData>(services); }
    void Frame() {
        clock.AdvanceMs(40);
        data->Update();
    }

    platform::ManualClock clock;
    FrameServices services;
    RecordingModules modules;
    std::unique_ptr<GameData> data;
};

TEST_F(WorldModulesTest, ModulesTickEveryRunningFrameBeforeTheLeavingStep) {
    Make();
    SetGameState(kStateReleased);
    Frame();
    EXPECT_TRUE(g_calls.empty());  // state 0: the game is not running
    SetGameState(kStateLoginPage);
    Frame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Tick40@1"}));
    // The frame that ends the leaving ticks the modules while still leaving,
    // then they hear that the client is back at the log-in pages.
    g_calls.clear();
    SetGameState(kStateLeaving, kLeaveToLogin, 10);
    Frame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Tick40@16", "Login"}));
}

TEST_F(WorldModulesTest, TheRoadReachesTheModules) {
    Make();
    SetGameState(kStateInGame);
    data->OnEnterWorld("hero");
    data->LeaveGame(kLeaveToActorSelect);
    for (int i = 0; i < 200 && GetGameState() == kStateLeaving; ++i) Frame();
    EXPECT_EQ(GetGameState(), kStateActorSelect);
    std::vector<std::string> road;
    for (const std::string& c : g_calls)
        if (c.rfind("Tick", 0) != 0) road.push_back(c);
    EXPECT_EQ(road, (std::vector<std::string>{"Enter", "Leave", "Login"}));
}

TEST_F(WorldModulesTest, TheLastStageIsDrawnJustBeforeTheInterface) {
    gfxtest::FakeDisplay display;
    services.display = &display;
    Make();
    data->SetDisplay(&display);
    SetGameState(kStateLoginPage);
    data->Draw();
    // Without a map only the stages over the whole screen are drawn: the one
    // just before the interface and the one over it.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Draw2", "Draw3"}));
}

TEST_F(WorldModulesTest, ExitReasonGatesInputUntilTheClientHasLeft) {
    Make();
    SetGameState(kStateInGame);
    EXPECT_TRUE(IsInputAllowed());
    SetExitReason(1);
    data->BeginServerExit(3000);
    EXPECT_FALSE(IsInputAllowed());  // a server countdown with a forced exit pending
    for (int i = 0; i < 200 && GetGameState() == kStateLeaving; ++i) Frame();
    EXPECT_EQ(GetGameState(), kStateLoginPage);
    EXPECT_EQ(GetExitReason(), 0);
    EXPECT_TRUE(IsInputAllowed());
    // A log-out request pending (argument 1 above 250000) still takes input.
    SetExitReason(1);
    SetGameState(kStateLeaving, kLeaveToLogin, kLogoutPending);
    EXPECT_TRUE(IsInputAllowed());
}

struct Answer {
    bool yes;
    BoxContext context;
};
std::vector<Answer> g_answers;
void Owner(bool yes, const BoxContext& c) { g_answers.push_back({yes, c}); }
void Other(bool, const BoxContext&) {}

TEST_F(WorldModulesTest, ClaimedRowsGetTheirAnswerWithTheContext) {
    g_answers.clear();
    Make();
    EXPECT_TRUE(ClaimBoxAnswer(2, 21, &Owner));
    EXPECT_TRUE(ClaimBoxAnswer(2, 21, &Owner));
    EXPECT_FALSE(ClaimBoxAnswer(2, 21, &Other));  // one owner a row
    BoxContext c;
    c.text = "Inviter";
    c.value = 300;
    data->ShowMessageBox(2, "join?", 21, c);
    data->OnMessageBoxAnswer(1);
    ASSERT_EQ(g_answers.size(), 1u);
    EXPECT_TRUE(g_answers[0].yes);
    EXPECT_EQ(g_answers[0].context.text, "Inviter");
    EXPECT_EQ(g_answers[0].context.value, 300);
    EXPECT_EQ(data->messageBoxCode(), -1);
    // A second answer without a box does nothing.
    data->OnMessageBoxAnswer(1);
    EXPECT_EQ(g_answers.size(), 1u);
    // Another sub-kind of the code is not this owner's.
    data->ShowMessageBox(2, "x", 22, {});
    data->OnMessageBoxAnswer(0);
    EXPECT_EQ(g_answers.size(), 1u);
}

// The owner of a box whose item moved hears a "no", whatever the player
// answered: what it began for the box ends, and nothing acts on the item.
TEST_F(WorldModulesTest, AnItemThatMovedIsAnsweredNo) {
    g_answers.clear();
    Make();
    ASSERT_NE(g_pItemMgr, nullptr);
    if (!g_pItemMgr->GetContainer(1)) g_pItemMgr->CreateContainers();
    CItemContainer* bag = g_pItemMgr->GetContainer(1);
    ASSERT_NE(bag, nullptr);
    bag->SetAt(3, 1001, 1, 1);
    ClaimBoxAnswer(1, 40, &Owner);
    BoxContext c;
    c.place = {1, 3};
    c.itemId = 1001;
    data->ShowMessageBox(1, "use?", 40, c);
    data->OnMessageBoxAnswer(1);
    ASSERT_EQ(g_answers.size(), 1u);  // still there: answered
    EXPECT_TRUE(g_answers[0].yes);
    data->ShowMessageBox(1, "use?", 40, c);
    bag->SetAt(3, 1002, 1, 1);  // another item took the slot
    data->OnMessageBoxAnswer(1);
    ASSERT_EQ(g_answers.size(), 2u);
    EXPECT_FALSE(g_answers[1].yes);
    data->ShowMessageBox(1, "use?", 40, c);
    bag->RemoveAt(3);
    data->OnMessageBoxAnswer(1);
    ASSERT_EQ(g_answers.size(), 3u);
    EXPECT_FALSE(g_answers[2].yes);
    EXPECT_EQ(g_answers[2].context.itemId, 1001);
}

TEST_F(WorldModulesTest, RequestBoxAnswersTheQueuesCurrentRecordAndEmptiesOnce) {
    Make();
    MsgQueue& requests = data->GetMsgQueue(1244);
    requests.Push(1228, "Trader", "", 7, 0);
    requests.Push(1235, "Leader", "", 0, 0);
    // No current record yet: nothing is answered, the queue still holds two.
    data->ShowMessageBox(3, "?", 0, {});
    data->OnMessageBoxAnswer(1);
    EXPECT_TRUE(g_calls.empty());
    auto emptied = [this] {
        int n = 0;
        for (const auto& d : events.dispatched) n += d.id == 1308 && d.a == 0 && d.b == 0 ? 1 : 0;
        return n;
    };
    requests.PopFront();
    data->ShowMessageBox(3, "?", 0, {});
    data->OnMessageBoxAnswer(1);
    EXPECT_EQ(g_calls, std::vector<std::string>{"Answer1228Tradery"});
    EXPECT_EQ(emptied(), 0);  // one still waits
    requests.PopFront();
    data->ShowMessageBox(3, "?", 0, {});
    data->OnMessageBoxAnswer(0);
    EXPECT_EQ(g_calls.back(), "Answer1235Leadern");
    EXPECT_EQ(emptied(), 1);
}

// A notice (box 0 or 5) asks nothing: acknowledging it does nothing and
// logs nothing; a code nobody answers says so.
TEST_F(WorldModulesTest, ANoticeIsOnlyAcknowledged) {
    Make();
    yxtest::TempDir dir;
    ClientLog::ResetErrorTexts();
    ASSERT_TRUE(ClientLog::Open((dir / "client.log").string()));
    for (int code : {0, 5, 77}) {
        data->ShowMessageBox(code, "x", 0, {});
        data->OnMessageBoxAnswer(1);
        EXPECT_EQ(data->messageBoxCode(), -1);
    }
    ClientLog::Close();
    const std::string log = yxtest::ReadFile(dir / "client.log");
    EXPECT_EQ(log.find("message box 0/0"), std::string::npos) << log;
    EXPECT_EQ(log.find("message box 5/0"), std::string::npos) << log;
    EXPECT_NE(log.find("message box 77/0 answer not available"), std::string::npos) << log;
}

TEST_F(WorldModulesTest, GameDataKeepsItsOwnRows) {
    Make();
    data->ShowMessageBox(123, "x", 0, {});
    data->OnMessageBoxAnswer(0);
    ASSERT_FALSE(events.uiEvents.empty());
    EXPECT_EQ(events.uiEvents.back().index, 212);
    EXPECT_EQ(events.uiEvents.back().text, "");
}

}  // namespace
