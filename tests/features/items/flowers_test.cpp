// Flowers and the real-name notice on a game data over the demo tables:
// 90 sub 23 as the server sends it, the nine flower script names and the
// requests they leave with, the pending-notice event, the ranking rows, and
// message 1115's flag across leaving the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "features/base/feature_modules.h"
#include "features/items/flowers.h"
#include "features/items/real_name.h"
#include "gameapi/ui_event_fire.h"
#include "net/proto/codec.h"
#include "net/requests/request_writer.h"
#include "tests/features/social/social_test_support.h"
#include "tests/features/feature_msg_fixture.h"
#include "tests/net/world/world_msg_fixture.h"
#include "ui/script/script_host.h"

namespace flowertest {

using worldmsg::Body;
using socialtest::ScriptNumber;
using socialtest::ScriptText;

// GoogleTest builds a new fixture object for each test, so both modules start with no notices,
// blocks or flags carried over from the test before.
class FlowerModules : public featuretest::FeatureMsgTest {
protected:
    // The order matters. recordBytes is assigned before the base SetUp, the modules are installed
    // on what that call prepares, and the host pointer is fetched last. 132 is the sub-type byte
    // plus the 131 bytes after it.
    void SetUp() override {
        recordBytes = 132;  // the raw flower record is 131 bytes after the sub-type
        FeatureMsgTest::SetUp();
        InstallModules({&flowers, &realName});
        host = data_->scriptHost();
    }
    // 90 sub 23: the operation and its data from the message's byte 1.
    void Flower(int op, const Body& data) {
        // Two bytes come before the data, so an offset inside the data is two less than in the
        // message: a sender at data byte 8 travels at message byte 10.
        Body b(2 + data.size());
        b.U8(0, flowers::kSub).U8(1, op);
        for (int i = 0; i < data.size(); ++i) b.U8(2 + i, data.data()[i]);
        Send(90, b);
    }
    // A flower data block: kind, name and count, flag, second text and value.
    Body Block(int kind, const std::string& name, int count, int flag, const std::string& text2, int value2) {
        // Offsets count from the kind byte. The name starts at 1, the count takes 35 to 38, the
        // flag sits at 40, the second text starts at 41 and its value at 75.
        Body d(flowers::kBlockSize);
        d.U8(0, kind).Text(1, name).I32(35, count).U8(40, flag).Text(41, text2).I32(75, value2);
        return d;
    }
    // The two numbers fill bytes 0 to 7, which leaves 32 of the 40 bytes for the sender.
    void Notice(int a, int b, const std::string& sender) {
        Body d(40);
        d.I32(0, a).I32(4, b).Text(8, sender);
        Flower(flowers::kOpNotice, d);
    }
    // Message 90 is filtered by its first byte as well, so a request with another sub-type doesn't
    // upset the counts. The result is a copy and outlives a later sent.clear().
    std::vector<featuretest::Sent> Sent90() const {
        std::vector<featuretest::Sent> out;
        for (const auto& s : sent)
            if (s.id == 90 && s.rec[0] == flowers::kSub) out.push_back(s);
        return out;
    }
    // Reads up to the first zero byte, so the record must hold a terminator at or after the given
    // offset.
    static std::string TextAt(const featuretest::Sent& s, int at) {
        return reinterpret_cast<const char*>(s.rec.data() + at);
    }

    FlowerMgr flowers;
    RealNameAuth realName;
    ScriptHost* host = nullptr;
};

TEST_F(FlowerModules, RequestsLeaveWithTheirExactBytes) {
    struct Case {
        const char* call;
        std::vector<uint8_t> head;  // the record's first bytes
    };
    // Only the head is compared, because the record may be longer than the bytes listed. The
    // script's first number lands in four bytes at 4 and its second in the single byte at 2, so
    // the order on the wire is the reverse of the call.
    const Case cases[] = {
        // to oneself: the self byte is 1; a = 5 little-endian at 4, b = 2 at 2
        {"AffardSendFlower(5, 2, SelectSelf())", {23, 2, 2, 1, 5, 0, 0, 0, 'H', 'e', 'r', 'o', 0}},
        {"AffardSendFlower(1, 9, 'Ann')", {23, 2, 9, 0, 1, 0, 0, 0, 'A', 'n', 'n', 0}},
        {"ThankYou('Ann')", {23, 3, 0, 'A', 'n', 'n', 0}},
        {"OpenFlowerRank()", {23, 4, 1, 0}},
    };
    for (const Case& c : cases) {
        sent.clear();
        ASSERT_EQ(host->DoString(c.call), 0) << c.call;
        const auto s = Sent90();
        ASSERT_EQ(s.size(), 1u) << c.call;
        ASSERT_GE(s[0].rec.size(), c.head.size());
        EXPECT_EQ(std::vector<uint8_t>(s[0].rec.begin(), s[0].rec.begin() + static_cast<long>(c.head.size())), c.head)
            << c.call;
    }
}

TEST_F(FlowerModules, LongNamesAreCutToThirtyOneBytesAndTerminated) {
    const std::string forty(40, 'x');
    for (const std::string& call : {"AffardSendFlower(1, 1, '" + forty + "')", "ThankYou('" + forty + "')"}) {
        sent.clear();
        ASSERT_EQ(host->DoString(call.c_str()), 0);
        const auto s = Sent90();
        ASSERT_EQ(s.size(), 1u);
        // Operation 2 has its name at byte 8, after the numbers; the thank-you has it at byte 3.
        // With 31 letters and a terminator the field is 32 bytes, so the bytes checked below are
        // 39 and 40 for the first, 34 and 35 for the second.
        const int at = s[0].rec[1] == 2 ? 8 : 3;
        EXPECT_EQ(TextAt(s[0], at), std::string(31, 'x')) << call;
        EXPECT_EQ(s[0].rec[static_cast<size_t>(at + 31)], 0) << call;
        // nothing of the name past its field
        EXPECT_EQ(s[0].rec[static_cast<size_t>(at + 32)], 0) << call;
    }
}

TEST_F(FlowerModules, ThreeNoticesShowTheOldestAndLeaveOneByOne) {
    EXPECT_EQ(ScriptNumber(*host, "GetRecvFlowerListSize()"), 0);
    ASSERT_EQ(host->DoString("ShowRecvFlowerDlg()"), 0);
    // With nothing waiting, the show call succeeds as script but fires no event.
    EXPECT_TRUE(Ui(flowers::kEvRecvDlg).empty());
    Notice(9, 99, "First");
    Notice(8, 88, "Second");
    Notice(7, 77, "Third");
    ASSERT_EQ(host->DoString("ShowRecvFlowerDlg()"), 0);
    ASSERT_EQ(Ui(flowers::kEvRecvDlg).size(), 1u);
    // The last argument counts the notices behind the one shown: three arrived, so 2.
    EXPECT_EQ(Ui(flowers::kEvRecvDlg)[0], "'First',9,99,2");
    // Despite its name this call changes the queue, so repeating it gives different answers. The
    // results 1, 1, 0, 0 are a yes or no, not a count, and a call on an empty queue is harmless.
    EXPECT_EQ(ScriptNumber(*host, "GetRecvFlowerListSize()"), 1);
    EXPECT_EQ(ScriptNumber(*host, "GetRecvFlowerListSize()"), 1);
    EXPECT_EQ(ScriptNumber(*host, "GetRecvFlowerListSize()"), 0);
    EXPECT_EQ(ScriptNumber(*host, "GetRecvFlowerListSize()"), 0);
    EXPECT_TRUE(flowers.received().empty());
}

// A flood of notices stops at the bound; the oldest stay to be shown.
TEST_F(FlowerModules, NoticesWaitingAreBounded) {
    // The index travels as the first number, which shows which notices survived: 105 are sent, 0
    // to 99 stay and 100 to 104 are dropped. The log text below spells out 100, so it has to
    // change together with the bound.
    for (size_t i = 0; i < flowers::kNoticesMax + 5; ++i) Notice(static_cast<int>(i), 0, "Flood");
    ASSERT_EQ(flowers.received().size(), flowers::kNoticesMax);
    EXPECT_EQ(flowers.received().front().valueA, 0);
    EXPECT_EQ(flowers.received().back().valueA, static_cast<int>(flowers::kNoticesMax) - 1);
    EXPECT_NE(Log().find("flowers: 100 notices wait to be shown, a new one is dropped"), std::string::npos);
}

TEST_F(FlowerModules, EachOperationFiresItsEventWithTypedArguments) {
    struct Case {
        int op;
        Body data;
        int event;          // -1: nothing fired
        const char* args;
        int block;          // the block it stores (-1 none)
    };
    // Here the flag comes first, at byte 0, then the two numbers at 1 and 5 and the name at 9. The
    // event carries the name first and the flag last; with the flag left unset nothing fires.
    Body sent2(42);
    sent2.U8(0, 1).I32(1, 3).I32(5, 4).Text(9, "Giver");
    Body sent2Off(42);
    sent2Off.Text(9, "Giver");
    Body board(flowers::kBoardSize);
    board.U8(0, 6).Text(1, "Top").I32(36, 500);
    // An unset flag has different effects. Operation 4 with kind 2 then neither fires nor stores,
    // while kind 9 stores its block and fires with blank arguments. Kind 1 is blanked by a zero
    // count even though its flag is 1.
    const Case cases[] = {
        {1, Body(0), 299, "''", -1},
        {2, sent2, 300, "'Giver',3,4,1", -1},
        {2, sent2Off, -1, "", -1},
        {4, Block(1, "Me", 7, 1, "Best", 70), 301, "'Best','Me',70,7,1", 0},
        {4, Block(1, "Me", 0, 0, "Best", 70), 301, "'','',0,0,0", 0},
        {4, Block(2, "Me", 7, 1, "Second", 20), 302, "'Second',20,1", 2},
        {4, Block(2, "Me", 7, 0, "Second", 20), -1, "", -1},
        {4, Block(9, "Me", 7, 0, "Other", 30), 308, "'',0,0", 1},
        {4, Block(9, "Me", 7, 1, "Other", 30), 308, "'Other',30,1", 1},
        {5, Block(1, "Me", 7, 0, "Day", 40), 303, "'',0,0", 3},
        {5, Block(3, "Me", 7, 0, "Week", 50), 304, "'Week',50,0", 4},
        {6, board, 305, "'Top',500,6", 5},
        {7, Body(0), 307, "", -1},
        {8, Body(4), -1, "", -1},
    };
    for (const Case& c : cases) {
        events.uiEvents.clear();
        flowers.OnRunEnd();  // empties the blocks
        Flower(c.op, c.data);
        const std::string what = "op " + std::to_string(c.op) + " event " + std::to_string(c.event);
        if (c.event < 0) {
            EXPECT_TRUE(events.uiEvents.empty()) << what;
        } else {
            // Counts events of every index, so an extra one fired under another number fails the
            // case too.
            ASSERT_EQ(events.uiEvents.size(), 1u) << what;
            EXPECT_EQ(events.uiEvents[0].index, c.event) << what;
            EXPECT_EQ(events.uiEvents[0].text, c.args) << what;
        }
        // A block counts as stored when its kind or the first letter of its name is not zero, so a
        // new case needs one of them set. Every other block must stay empty.
        for (int i = 0; i < flowers::kRankKinds; ++i)
            EXPECT_EQ(flowers.block(i)[0] != 0 || flowers.block(i)[1] != 0, i == c.block) << what << " block " << i;
    }
}

TEST_F(FlowerModules, QuotedNamesArriveAsTheirOwnText) {
    Notice(1, 1, "a'b\")--");
    ASSERT_EQ(host->DoString("ShowRecvFlowerDlg()"), 0);
    ASSERT_EQ(Ui(300).size(), 1u);
    // Lua joins the two literals into x''..y, a text with quotes and a concatenation sign that
    // would break a call built by pasting it into script.
    ASSERT_EQ(host->DoString("ShowSendFlowerDlg([[x']]..\"'..y\")"), 0);
    ASSERT_EQ(Ui(299).size(), 1u);
    // Pushed to Lua the texts are values, never script.
    ASSERT_EQ(host->DoString("function __probe(...) __got = {...} end"), 0);
    const UiEventArgs args = UiEventArgs::Of("a'b\")--", 1);
    lua_State* L = host->GetLuaState();
    // lua_pcall expects the function below its arguments, so it is pushed first; Push returns how
    // many arguments it put on top.
    lua_getglobal(L, "__probe");
    const int n = args.Push(L);
    ASSERT_EQ(lua_pcall(L, n, 0, 0), 0);
    EXPECT_EQ(ScriptText(*host, "__got[1]"), "a'b\")--");
    EXPECT_EQ(Ui(300)[0].substr(0, 1), "'");
    // The recorded text form escapes the inner quote with a backslash.
    EXPECT_NE(Ui(300)[0].find("\\'"), std::string::npos);
}

TEST_F(FlowerModules, PendingEventFiresOnEnteringAndOnChangesOnly) {
    flowers.OnEnterWorld();
    for (int i = 0; i < 5; ++i) flowers.TickWorld(16);
    // The first tick after entering reports the state even when nothing waits; the other four find
    // no change and stay silent.
    ASSERT_EQ(Ui(306).size(), 1u);
    EXPECT_EQ(Ui(306)[0], "0");
    Notice(1, 1, "A");
    Notice(2, 2, "B");
    for (int i = 0; i < 5; ++i) flowers.TickWorld(16);
    ASSERT_EQ(Ui(306).size(), 2u);
    // Two notices give one event, since the argument tells whether any wait, not how many.
    EXPECT_EQ(Ui(306)[1], "1");
    ASSERT_EQ(host->DoString("GetRecvFlowerListSize()"), 0);
    for (int i = 0; i < 5; ++i) flowers.TickWorld(16);
    EXPECT_EQ(Ui(306).size(), 2u);  // still pending
    ASSERT_EQ(host->DoString("GetRecvFlowerListSize()"), 0);
    for (int i = 0; i < 5; ++i) flowers.TickWorld(16);
    ASSERT_EQ(Ui(306).size(), 3u);
    EXPECT_EQ(Ui(306)[2], "0");
    flowers.OnEnterWorld();
    flowers.TickWorld(16);
    // Entering again makes the next tick report once more, although the state is still 0.
    EXPECT_EQ(Ui(306).size(), 4u);
}

TEST_F(FlowerModules, FlowerCountAndBuddyListComeFromBagAndBuddies) {
    EXPECT_EQ(ScriptNumber(*host, "GetFlowerNumber()"), 0);
    // select(2, ...) skips the first return value and reads the second.
    EXPECT_EQ(ScriptNumber(*host, "select(2, GetSendFlowerFriendsList())"), 0);
    EXPECT_EQ(ScriptText(*host, "SelectSelf()"), "Hero");
}

TEST_F(FlowerModules, RankingBlocksGiveListRowsUntilTheFirstEmptyName) {
    Body d(flowers::kBlockSize);
    // Rows are 39 bytes long and begin after the kind byte. Within a row the name is at 0, single
    // bytes at 32 and 34, and a four-byte number at 35, so the second row's name starts at byte
    // 40.
    d.U8(0, 1).Text(1, "Alpha").U8(1 + 32, 45).U8(1 + 34, 2).I32(1 + 35, 1234).Text(1 + 39, "Beta");
    Flower(4, d);
    ListRow row;
    ASSERT_TRUE(hub.GetListRow(188, 0, row));
    EXPECT_STREQ(row.text[0], "Alpha");
    EXPECT_EQ(row.number[0], 45);
    EXPECT_EQ(row.number[1], 2);
    EXPECT_EQ(row.number[2], 1234);
    ASSERT_TRUE(hub.GetListRow(188, 1, row));
    EXPECT_STREQ(row.text[0], "Beta");
    // The third row would start at byte 79, where no name was written, so the list ends there.
    EXPECT_FALSE(hub.GetListRow(188, 2, row));
    EXPECT_FALSE(hub.GetListRow(188, 11, row));
    EXPECT_FALSE(hub.GetListRow(189, 0, row));
}

TEST_F(FlowerModules, RealNameFlagIsSetByTheNoticeAndClearedByLeaving) {
    EXPECT_EQ(ScriptNumber(*host, "GetRealnameauthIsShow()"), 0);
    Body b(2 + 40);
    b.Text(2, "https://example.invalid/auth");
    Send(1115, b);
    EXPECT_EQ(ScriptNumber(*host, "GetRealnameauthIsShow()"), 1);
    // Leaving and entering go through the hub, so the test also covers the module being reached
    // from there. Entering again must not bring the flag back.
    hub.OnLeaveWorld();
    EXPECT_EQ(ScriptNumber(*host, "GetRealnameauthIsShow()"), 0);
    hub.OnEnterWorld();
    EXPECT_EQ(ScriptNumber(*host, "GetRealnameauthIsShow()"), 0);
}

}  // namespace flowertest
