// Requests over a real link: the client in the world sends them, our test
// server on 127.0.0.1 decodes each through the message tables, and what it
// decoded matches the record that left, field by field.
#include <cstring>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "core/gm_tool_bridge.h"
#include "net/requests/chat_requests.h"
#include "net/requests/feature_requests.h"
#include "net/requests/item_requests.h"
#include "net/requests/move_requests.h"
#include "net/requests/player_requests.h"
#include "net/requests/request_writer.h"
#include "net/requests/trade_requests.h"
#include "gfx/path/path_finder.h"
#include "tests/net/net_fixture.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "tools/testserver/request_check.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/player/main_player.h"
#include "world/world_context.h"
#include "world/world_requests.h"

namespace nettest {
namespace {

// One request as the observer saw it. The bytes are copied into the vector, so the comparison can
// run long after the observer call has returned.
struct Left {
    int id;
    std::vector<uint8_t> record;
};

// Holds two lists that are paired by index: the records that left the client, and the lines the
// server echoed for them. Both must start at the same moment and skip the same traffic, or every
// later pair would be shifted.
class RequestRoundTrip : public NetTest {
protected:
    // Logs in, picks the first character and sets up a main player with fixed values. The ASSERT
    // macros return only from this helper, so a test has to check HasFatalFailure() before it goes
    // on.
    void EnterWorld(const std::string& scenario = "ok") {
        StartServer();
        std::string why;
        ASSERT_TRUE(server->SetScenario(scenario, &why)) << why;
        ASSERT_EQ(why, "");
        MakeGame();
        ASSERT_NO_FATAL_FAILURE(LogInToCharacterList());
        CmdSelectChar(0);
        ASSERT_TRUE(RunUntil([&] { return !mapEntries.empty(); }));
        SetGameState(kStateInGame);
        me = data->CreateMainPlayer(-1);
        ASSERT_NE(me, nullptr);
        me->SetId(7001);
        me->SetName("青锋");
        me->SetPosition(300, 400);
        me->SetDirection(90.0f);
        // Taken after login and just before the observer is installed, so the login traffic is in
        // neither list. A request sent between these two steps would be echoed without a matching
        // entry in left.
        before = server->Echo().size();
        SetRequestObserver([this](int id, const uint8_t* record) {
            // An id without a description is stored with an empty record, because its size is
            // unknown and nothing may be read from the pointer.
            const TypeMeta meta = ClientMessageMeta(id);
            left.push_back({id, std::vector<uint8_t>(record, record + (meta ? meta.RecordSize() : 0))});
        });
    }
    void TearDown() override {
        // The observer captures this fixture, so it is removed before the base class tears down; a
        // later request must not push into a left that is gone.
        SetRequestObserver(nullptr);
        NetTest::TearDown();
    }
    // Waits for every request that left and compares what the server decoded.
    void ExpectDecodedAsSent() {
        // Stopping here when lines are missing also keeps echo[i] below in range, since the loop
        // runs to left.size().
        ASSERT_TRUE(RunUntil([&] { return Ours().size() >= left.size(); })) << ::testing::PrintToString(server->Echo());
        const auto echo = Ours();
        for (size_t i = 0; i < left.size(); ++i) {
            // The sent bytes are turned into the same line format as the server's echo, so both
            // sides go through one parser and differ only if the fields do.
            const std::string mine = RequestLine(left[i].id, left[i].record.data(), static_cast<int>(left[i].record.size()));
            const std::string theirs = echo[i];
            SCOPED_TRACE(theirs);
            const RequestFieldList want = ParseRequestLine(mine), got = ParseRequestLine(theirs);
            ASSERT_GT(got.size(), 1u);
            EXPECT_EQ(CompareRequestFields(want, got), "");
        }
    }

    // What the server decoded since the world was entered, without the
    // keep-alive and the clock echo (they do not pass the builders).
    std::vector<std::string> Ours() {
        std::vector<std::string> out;
        const auto echo = server->Echo();
        // Starts at the mark taken in EnterWorld. With a start position of 0, rfind can match only
        // at the beginning of the line, so the test below is a prefix check.
        for (size_t i = before; i < echo.size(); ++i)
            if (echo[i].rfind("[CltKeepAlive]", 0) != 0 && echo[i].rfind("[TimeSync]", 0) != 0) out.push_back(echo[i]);
        return out;
    }

    CMainPlayer* me = nullptr;
    size_t before = 0;
    std::vector<Left> left;
};

TEST_F(RequestRoundTrip, TheServerDecodesWhatTheWorldSends) {
    EnterWorld();
    if (HasFatalFailure()) return;
    MovePath path;
    path.AddPoint(300, 400);
    path.AddPoint(340, 420);
    Requests().CmdMove(1, &path, false);
    // The same request with a null path, which the builder has to accept too.
    Requests().CmdMove(2, nullptr, false);
    Requests().CmdTurn(3);
    Requests().CmdCastBegin(55, 10, 20, 300, 4);
    Requests().CmdAttack(55, 10, 20, 300, 4, 2);
    Requests().CmdSkillAtPos(55, 10, 20, 4, 300);
    Requests().CmdCastCancel();
    Requests().CmdDoAction(2);
    Requests().CmdItemPickUp(4242);
    Requests().CmdItemUse(1, 3, 7001);
    const uint8_t vars[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Requests().CmdSaveGameVars(1, vars);
    Requests().CmdSuitChange(2);
    Requests().CmdSetShowBigAvatar(1);
    Requests().CmdRideMount(13007, true);
    Requests().CmdPlayerInteract(55);
    Requests().CmdEndWork();
    uint8_t target[41] = {};
    target[0] = 9;
    Requests().CmdMapTargetMove(target, sizeof target);
    ExpectDecodedAsSent();
    // The field walk on the server's side names the values the builders wrote.
    const auto echo = Ours();
    // The first echoed line belongs to the first CmdMove above. Its path was given two points, and
    // the expected count is 0x1.
    const RequestFieldList walk = ParseRequestLine(echo[0]);
    EXPECT_EQ(CheckRequestFields(walk, {"meta=CltMove", "sequence=1", "kind=0x0", "count=0x1", "pet=0x0"}), "")
        << echo[0];
}

TEST_F(RequestRoundTrip, ChatLinesAndChannelMaskArriveWhole) {
    EnterWorld();
    if (HasFatalFailure()) return;
    CmdChat(nullptr, "你好", 0, 0);
    me->SetGameMaster(true);
    CmdChat("小红", "hi", 3, 1);
    CmdChat("高富帅", "loud", 17, 0);
    CmdChat(nullptr, "world", 8, 0);
    CmdEnableChatChannel(3, true);
    CmdSetPkMode(9);
    const uint8_t grid[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    CmdFireTypeConfirm(3, 6, 99, grid, 3);
    CmdVerifyPwd2nd(4001, 1, 1, "pw");
    ExpectDecodedAsSent();
    // Puts the chat state back to its default, so that what this test did to it does not carry
    // over through World().
    World().chat = ChatState();
}

TEST_F(RequestRoundTrip, TheServersScenarioExpectsEachRequestWithItsFields) {
    EnterWorld("requests");
    if (HasFatalFailure()) return;
    // The script must have reached its "entered" mark before the first request goes out, since it
    // is the script that checks the requests in this test.
    ASSERT_TRUE(server->WaitMark("entered", 8000)) << server->ScriptState();
    MovePath path;
    path.AddPoint(300, 400);
    path.AddPoint(340, 420);
    Requests().CmdMove(1, &path, false);
    Requests().CmdMove(2, nullptr, false);
    Requests().CmdCastBegin(55, 10, 20, 300, 4);
    Requests().CmdDoAction(2);
    Requests().CmdItemPickUp(4242);
    CmdChat(nullptr, "你好", 0, 0);
    me->SetGameMaster(true);
    CmdChat("小红", "hi", 3, 1);
    CmdEnableChatChannel(3, true);
    CmdSetPkMode(9);
    const uint8_t grid[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    CmdFireTypeConfirm(3, 6, 99, grid, 3);
    // Each pass asks for the mark with a wait of just 1, so RunUntil keeps getting its turns up to
    // the limit of 15000 instead of being blocked by one long wait.
    ASSERT_TRUE(RunUntil([&] { return server->WaitMark("done", 1); }, 15000)) << server->ScriptState();
    EXPECT_EQ(server->Failures(), std::vector<std::string>());
    World().chat = ChatState();
}

TEST_F(RequestRoundTrip, RequestFieldsOfARecordWalkItsDescription) {
    StartServer();
    // Read in order: 2 is sub, 3 the code, 6 the slot, then 99, 0, 0, 0 is the target, low byte
    // first. In the same way 0xB5, 1, 0, 0 gives 0x1B5 = 437 for itemType. 4, 0 is gridCount, and
    // the last four bytes are the grid. The rest of the 226 bytes are zero, and the grid text
    // stops after gridCount bytes.
    uint8_t rec[226] = {2, 3, 6, 99, 0, 0, 0, 0xB5, 1, 0, 0, 4, 0, 1, 2, 3, 4};
    const RequestFieldList f = RequestRecordFields(23, rec, sizeof rec);
    EXPECT_EQ(CheckRequestFields(f, {"sub=2", "data.use.code=3", "data.use.slot=6", "data.use.target=99", "data.use.itemType=437",
                                     "data.use.gridCount=4", "data.use.grid=01020304"}),
              "");
    // A wrong value and an unknown field name must both give a non-empty result; otherwise the
    // empty results expected elsewhere would prove nothing.
    EXPECT_NE(CheckRequestFields(f, {"data.use.slot=7"}), "");
    EXPECT_NE(CheckRequestFields(f, {"data.nothing=1"}), "");
}

}  // namespace
}  // namespace nettest
