// The buddy window's functions without a buddy list: game-buddy requests
// and answers as they leave, the messenger requests through the bridge
// (which answers "not started"), the recent partners and GetNeatChatMsg.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gameapi/game_event_dispatch.h"
#include "net/requests/request_writer.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "ui/widget/ui_glue.h"
#include "world/game_data.h"
#include "world/msg_queue.h"

namespace apitest {
namespace {

// Runs the buddy window's script functions and checks the request records that leave the client.
// The fixture's observer decodes each record into a SentBuddy and appends it to one vector, so a
// test runs a script line and then reads the vector, clearing it before the next step. Refusals
// are read from the script global that collects shown lines, and messenger calls from the log.
struct SentBuddy {
    int id, sub;
    std::string name, text;
    // Read from record byte 1, which is also the first byte of the name, so it carries meaning
    // only for sub 4; for the named requests it is just the name's first character.
    int flags;
    bool operator==(const SentBuddy&) const = default;
};

class BuddyFunctionsTest : public GameApiTest {
protected:
    void SetUp() override {
        GameApiTest::SetUp();
        Make();
        ShowScreen("entry");
        // System lines reach the chat output once a player is in the world.
        ASSERT_NE(data->CreateMainPlayer(-1), nullptr);
        // The callback captures this fixture, so TearDown must unhook it before the vector is
        // destroyed. strnlen bounds both fields because a full field may have no terminating zero.
        SetRequestObserver([this](int id, const uint8_t* r) {
            const char* name = reinterpret_cast<const char*>(r + 1);
            const char* text = reinterpret_cast<const char*>(r + 37);
            sent.push_back({id, r[0], std::string(name, strnlen(name, 32)), std::string(text, strnlen(text, 256)), r[1]});
        });
        // Drops whatever setup has already shown, so a match found later comes from the test's own
        // calls.
        Run("fired = ''");
    }
    void TearDown() override {
        SetRequestObserver(nullptr);
        GameApiTest::TearDown();
    }
    // Assigning to one global keeps only the first value of a call that returns several.
    std::string Call(const std::string& expr) {
        Run("r = " + expr);
        return Global("r");
    }
    std::vector<SentBuddy> sent;
};

TEST_F(BuddyFunctionsTest, GameBuddyRequestsAndAnswers) {
    Run("GmBuddyReqAdd('Ann', '交个朋友')");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 32);
    EXPECT_EQ(sent[0].sub, 0);
    EXPECT_EQ(sent[0].name, "Ann");
    EXPECT_EQ(sent[0].text, "交个朋友");
    sent.clear();
    Run("GmBuddyReqRemove('Ann')");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sub, 1);
    EXPECT_EQ(sent[0].name, "Ann");
    // Safe mode keeps the buddies.
    sent.clear();
    // The removal that was sent a moment ago is now refused: no record leaves, and a notice is
    // shown instead.
    data->SetSafeMode(1);
    Run("GmBuddyReqRemove('Ann')");
    EXPECT_TRUE(sent.empty());
    EXPECT_NE(Global("fired").find("该帐号处于安全模式"), std::string::npos);
    data->SetSafeMode(0);
    // An answer needs the waiting buddy request.
    Run("AcceptGmBuddyReq(true)");
    EXPECT_TRUE(sent.empty());
    MsgQueue& q = data->GetMsgQueue(1278);
    // Posting and then popping the message is what makes Cy the waiting request.
    q.Post(1278, "Cy", "", 0, 0);
    q.PopFront();
    // Answering does not use the request up: true sends sub 2, and the false after it still sends
    // sub 3 to Cy.
    Run("AcceptGmBuddyReq(true) AcceptGmBuddyReq(false)");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].sub, 2);
    EXPECT_EQ(sent[1].sub, 3);
    EXPECT_EQ(sent[1].name, "Cy");
}

TEST_F(BuddyFunctionsTest, TheBuddyFlagsGoAsTwoBits) {
    struct Case {
        const char* call;
        int flags;
    } const cases[] = {
        {"GmBuddySetFlag(false, false, true)", 0},
        {"GmBuddySetFlag(true, false, false)", 1},
        {"GmBuddySetFlag(false, true, false)", 2},
        {"GmBuddySetFlag(1, 1, 0)", 3},
    };
    for (const Case& c : cases) {
        sent.clear();
        Run(c.call);
        ASSERT_EQ(sent.size(), 1u) << c.call;
        EXPECT_EQ(sent[0].sub, 4);
        // The first argument is bit 0 and the second bit 1, so both on give 1 + 2 = 3; the third
        // adds nothing, as true there alone still gives 0.
        EXPECT_EQ(sent[0].flags, c.flags) << c.call;
    }
}

TEST_F(BuddyFunctionsTest, MessengerRequestsGoThroughTheBridgeThatIsNotStarted) {
    EXPECT_EQ(Call("tostring(IsYxBuddy('Ann'))"), "false");
    Run("YxBuddyAccept()");
    // YxBuddyReqAdd, YxChangeStatus and YxBuddyRequireInfo belong to the
    // buddy module (tests/features/social).
    Run("YxBuddyDel(5)");
    const std::string log = Log();
    EXPECT_NE(log.find("messenger: VazaDaDelBuddy(5)"), std::string::npos);
    // Nothing clears the vector in this test, so this covers all three messenger calls.
    EXPECT_TRUE(sent.empty());
}

TEST_F(BuddyFunctionsTest, RecentPartnersMostRecentFirst) {
    EXPECT_EQ(Call("GetLastChatListNum()"), "0");
    EXPECT_EQ(Call("GetLastChatListPlayer(0)"), "");
    GetRecentChatPartners().Touch("甲");
    GetRecentChatPartners().Touch("乙");
    EXPECT_EQ(Call("GetLastChatListNum()"), "2");
    struct Case {
        int index;
        const char* name;
    } const cases[] = {{0, "乙"}, {1, "甲"}, {2, ""}, {-1, ""}};
    // Indexes start at 0 with the partner touched last; -1 and 2, just outside a list of two, give
    // an empty name.
    for (const Case& c : cases) EXPECT_EQ(Call("GetLastChatListPlayer(" + std::to_string(c.index) + ")"), c.name);
}

TEST_F(BuddyFunctionsTest, NeatChatMessagesSplitAtTheFirstColon) {
    struct Case {
        std::string text, message, name;
    } const cases[] = {
        {"张三:你好", "你好", "张三"},
        {"张三:时间:12:00", "时间:12:00", "张三"},
        {"没有冒号", "没有冒号", ""},
        {":只有消息", "只有消息", ""},
        {std::string(70, 'n') + ":m", "m", std::string(63, 'n')},
        // A two-byte character across the 63-byte limit goes whole.
        {std::string(62, 'n') + "张:m", "m", std::string(62, 'n')},
    };
    for (const Case& c : cases) {
        // The message comes back first and the name second. The text is pasted between single
        // quotes, so a case must not contain a quote or a backslash.
        Run("m, n = GetNeatChatMsg('" + c.text + "')");
        EXPECT_EQ(Global("m"), c.message) << c.text;
        EXPECT_EQ(Global("n"), c.name) << c.text;
    }
}

}  // namespace
}  // namespace apitest
