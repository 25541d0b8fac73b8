// The game data with its UI: the script host and the UI root in the
// creation and teardown order, the frame's UI steps, the idle countdown of
// the pages and the test agent's settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "core/atp_agent.h"
#include "core/gm_tool_bridge.h"
#include "core/profiler.h"
#include <unistd.h>
#include "tests/gameapi/support/gameapi_fixture.h"
#include "ui/widget/prop_value.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/widget.h"
#include "ui/widget/ui_root.h"
#include "world/game_data.h"
#include "platform/winmsg.h"
#include "world/input_mgr.h"

namespace apitest {
namespace {

// True when the texts occur in the log in the given order, with anything between them. Each search
// starts where the last match ended: in "a b a" the list b, a is found, but a, a, a is not. An
// empty list gives true.
bool InOrder(const std::string& log, std::initializer_list<const char*> lines) {
    size_t at = 0;
    for (const char* l : lines) {
        at = log.find(l, at);
        if (at == std::string::npos) return false;
        // Steps over the match, so that a text listed twice needs two places in the log.
        at += std::strlen(l);
    }
    return true;
}

class GameDataUiTest : public GameApiTest {};

TEST_F(GameDataUiTest, ScriptHostAndUiInTheCreationAndTeardownOrder) {
    Make();
    EXPECT_NE(GetUiRoot(), nullptr);
    // The root works with the host owned by the game data, which is why the UI has to go before
    // the script host in the teardown below.
    EXPECT_EQ(GetUiRoot()->GetScriptHost(), data->scriptHost());
    data.reset();
    EXPECT_EQ(GetUiRoot(), nullptr);
    // One list covers both halves of a life, so it can be checked only after the reset. The
    // managers go in the reverse of the order in which they came up: skill, item, template.
    EXPECT_TRUE(InOrder(Log(), {"Script Init succeeded", "ResTemplateMgr Init succeeded", "ItemMgr Init succeeded",
                                "SkillMgr Init succeeded", "All Other Mgr Init succeeded", "NetClient Init succeeded",
                                "begin gamedata destruction", "release voice", "release netclient", "delete account",
                                "delete msgque", "delete skillmgr", "delete itemmgr", "delete ResTemplateMgr",
                                "Destroy GameUI", "delete Script", "delete atptest", "GameData destroyed"}))
        << Log();
}

TEST_F(GameDataUiTest, TheScriptEnvironmentRunsBeforeTheUi) {
    // The pages may rely on what scriptenv.txt defines.
    Put("res/scriptenv.txt", "ENV_READY = 1\n");
    Make();
    Run("seen = ENV_READY");
    EXPECT_EQ(Global("seen"), "1");
}

TEST_F(GameDataUiTest, IdleCountdownEndsThePagesAfterTwoMinutesEvenWhileTyping) {
    Make();
    SetGameState(kStateLoginPage);
    ShowScreen("entry");
    // The frame length matches the clock steps below, so the count is the same whether time is
    // taken from frames or from the clock.
    services.frameMs = 100;
    // 1199 frames of 100 ms make 119.9 s, one frame short of the limit.
    for (int i = 0; i < 1199; ++i) {
        clock.AdvanceMs(100);
        data->Update();
        if (i % 50 == 0) DispatchGameEvent(258, 'x', 0);  // typing does not hold it off
    }
    EXPECT_EQ(GetGameState(), kStateLoginPage);
    EXPECT_TRUE(services.quits.empty());
    clock.AdvanceMs(100);
    data->Update();  // 120 s
    EXPECT_EQ(GetGameState(), kStateLeaving);
    EXPECT_NE(Log().find("idle time-out"), std::string::npos);
    clock.AdvanceMs(100);
    data->Update();
    EXPECT_EQ(services.quits, std::vector<int>{0});
    // The run-out countdown does not start the leaving again.
    data->Update();
    size_t n = 0;
    // Counts the places in the log; each search starts one past the last hit, or it would find the
    // same one for ever.
    for (size_t at = Log().find("idle time-out"); at != std::string::npos; at = Log().find("idle time-out", at + 1)) ++n;
    EXPECT_EQ(n, 1u);
}

TEST_F(GameDataUiTest, NoIdleCountdownInTheWorld) {
    Make();
    SetGameState(kStateLoginPage);
    // The state stays at the log-in page on purpose, so that entering the world is the only thing
    // that can hold the countdown off.
    data->OnEnterWorld("me");
    // 1300 frames of 100 ms are 130 s, past the 120 s at which the pages give up.
    for (int i = 0; i < 1300; ++i) data->Update();
    EXPECT_EQ(GetGameState(), kStateLoginPage);
    EXPECT_TRUE(services.quits.empty());
}

TEST_F(GameDataUiTest, TheFrameTicksTheProfilerAndTheGmToolSeesTheWorldState) {
    Make();
    SetGameState(kStateLoginPage);
    ProfilerControl(1);  // a sample every second
    for (int i = 0; i < 25; ++i) data->Update();  // 2.5 s of 100 ms frames
    // 2.5 s hold two full seconds; a lower bound leaves room for an extra sample at the start.
    EXPECT_GE(GetProfiler().Samples().size(), 2u);
    // The profiler is reached through a global function and not through data, so it is switched
    // off here for the cases that follow.
    ProfilerControl(0);
    // The GM tool asks whether the player is in the world (state 14).
    ClientGmBridge().SetName("GMShareApiTest" + std::to_string(::getpid()));
    // The name set above carries the process id, so test processes running side by side use
    // different names.
    ASSERT_TRUE(ClientGmBridge().RegisterWindow(1));
    HandleGmRequest(1, 0);
    EXPECT_EQ(ClientGmBridge().GetDone(), 0) << "outside the world";
    SetGameState(kStateInGame);
    HandleGmRequest(1, 0);
    EXPECT_NE(ClientGmBridge().GetDone(), 0) << "in the world";
    // The bridge is global as well and would otherwise stay registered after this case.
    ClientGmBridge().Unregister();
}

TEST_F(GameDataUiTest, TestAgentModeFromItsSettings) {
    // tried says whether a connection was attempted. Mode 2 gets by without one; mode 3 makes the
    // attempt and stays 3 even though it fails.
    struct Case {
        const char* file;
        int mode;
        bool tried;
    } cases[] = {
        {nullptr, 0, false},
        {"valid=2\n", 2, false},
        {"valid=1\nhost=127.0.0.1\n", 0, false},  // no port: off
        {"valid=3\nhost=127.0.0.1\nport=1\n", 3, true},
    };
    for (const Case& c : cases) {
        // Clears the settings of the row before, so that a row without a file really starts
        // without one.
        std::filesystem::remove(dir_.path() / "atptest.cfg");
        if (c.file) Put("atptest.cfg", c.file);
        ClientLog::ResetErrorTexts();
        Make();
        EXPECT_EQ(data->GetTestMode(), c.mode) << (c.file ? c.file : "none");
        EXPECT_EQ(data->IsTestMode2(), c.mode == 2);
        EXPECT_EQ(Log().find("Test agent: cannot connect") != std::string::npos, c.tried) << Log();
        data.reset();
        // The log is searched as a whole, so a line left by one row would count for the next.
        Put("client.log", "");
    }
}

// In mode 1 the controller alone drives the input: a key of the window
// changes no key state; the agent's events still do.
TEST_F(GameDataUiTest, InModeOneTheWindowsKeysAreIgnored) {
    // Mode 0 is the control: the same key message must register there, or the check for mode 1
    // would prove nothing.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Put("atptest.cfg", "valid=" + std::to_string(mode) + "\nhost=127.0.0.1\nport=1\n");
        Make();
        ASSERT_EQ(data->GetTestMode(), mode);
        InputMgr input;
        input.OnWindowMessage(WM_KEYDOWN, 'A', 0);
        EXPECT_EQ(input.IsKeyDownState('A'), mode == 0);
        EXPECT_EQ(input.PendingEvents(), mode == 0 ? 1 : 0);
        // Goes in as an event and not as a window message, which is the way that stays open in
        // both modes.
        input.PushEvent({kInKeyDown, 'B', 0});
        EXPECT_TRUE(input.IsKeyDownState('B'));
        data.reset();
    }
    std::filesystem::remove(dir_.path() / "atptest.cfg");
}

// A controller link that hands over queued messages and records answers.
struct FakeLinkState {
    std::vector<std::vector<uint8_t>> inbox;
    std::vector<int32_t> answers;
    std::string address;
};
// Global because the agent makes and owns its link through the factory, which leaves the test no
// object to ask.
FakeLinkState g_link;

class FakeLink : public AtpLink {
public:
    bool Connect(const char* address, int, std::stop_token) override {
        g_link.address = address;
        return true;
    }
    void SetCodecVersion(int) override {}
    // Hands out one message per call, oldest first, and 0 once the queue is empty. A message
    // longer than the buffer is cut, and the rest is lost because it has already left the queue.
    int Receive(uint8_t* buffer, int size) override {
        if (g_link.inbox.empty()) return 0;
        // A copy, since the erase on the next line would leave a reference dangling.
        std::vector<uint8_t> m = g_link.inbox.front();
        g_link.inbox.erase(g_link.inbox.begin());
        const int n = std::min<int>(size, static_cast<int>(m.size()));
        std::memcpy(buffer, m.data(), static_cast<size_t>(n));
        return n;
    }
    // Keeps only script answers, read from the first four bytes of the body; the size check guards
    // that read.
    bool Send(int id, const uint8_t* body, int size, int) override {
        if (id == kAtpMsgScript && size >= 4) {
            int32_t v;
            std::memcpy(&v, body, 4);
            g_link.answers.push_back(v);
        }
        return true;
    }
    void Close() override {}
};

// Puts a 16-byte header before the body. Size and id are written high byte first, so a body of 300
// bytes gives 1 and 44 in bytes 2 and 3; the two bytes hold sizes up to 65535.
std::vector<uint8_t> Message(uint16_t id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> m(16, 0);
    m[1] = 16;
    m[2] = static_cast<uint8_t>(body.size() >> 8);
    m[3] = static_cast<uint8_t>(body.size());
    m[4] = static_cast<uint8_t>(id >> 8);
    m[5] = static_cast<uint8_t>(id);
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

// Appends the value low byte first, the opposite of the header: 258 becomes 2, 1, 0, 0. The cast
// to unsigned makes the shift plain for negative values too.
void Le32(std::vector<uint8_t>& out, int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

TEST_F(GameDataUiTest, TheAgentIsPolledEachFrameIntoInputAndScripts) {
    // Drops messages and answers left over from an earlier use.
    g_link = {};
    // Has to be in place before Make(), which already connects, as the address check below shows.
    SetAtpLinkFactory([]() -> std::unique_ptr<AtpLink> { return std::make_unique<FakeLink>(); });
    InputMgr input;
    Put("atptest.cfg", "valid=3\nhost=127.0.0.1\nport=7001\n");
    Make();
    EXPECT_EQ(data->GetTestMode(), 3);
    EXPECT_EQ(g_link.address, "127.0.0.1:7001");
    SetGameState(kStateLoginPage);
    ShowScreen("entry");
    WIDGET* box = FindUiWidget("UI.entry.btnpanel.account");
    ASSERT_NE(box, nullptr);
    // The typed character goes to the widget with the focus, so without this it would not end up
    // in the box.
    GetUiRoot()->SetFocus(box);
    // An input message: a typed character, as the agent's controller sends it.
    std::vector<uint8_t> body;
    Le32(body, kInChar);
    Le32(body, 'q');
    Le32(body, 0);
    g_link.inbox.push_back(Message(kAtpMsgInput, body));
    // A snippet: its value comes back as the answer.
    std::vector<uint8_t> snippet(4, 0);
    for (char c : std::string("6 * 7")) snippet.push_back(static_cast<uint8_t>(c));
    // Ends the text with a zero byte. The body is then 4 leading bytes, 5 of text and this one, 10
    // in all.
    snippet.push_back(0);
    g_link.inbox.push_back(Message(kAtpMsgScript, snippet));
    // A single frame takes both messages: the character reaches the box and the snippet is run and
    // answered.
    data->Update();
    EXPECT_EQ(g_link.answers, std::vector<int32_t>{42});
    PropValue text(400, 0, 0, nullptr);
    box->GetProperty(text);
    EXPECT_EQ(text.text, "q");
    data.reset();
    // Done after the game data and its link are gone; the factory is global and would hand the
    // fake link to later cases.
    SetAtpLinkFactory(nullptr);
}

}  // namespace
}  // namespace apitest
