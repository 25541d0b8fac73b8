// The game screen's client-text functions: map signs and their blinking tip,
// the newbie-hint queue, the system-line position, credits, exception tips,
// the double-experience state, the UI head values and the map name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/byte_reader.h"
#include "gameapi/chat_lines.h"
#include "gameapi/game_event_world.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "ui/widget/ui_glue.h"
#include "world/map/map_state.h"
#include "world/effect/credit_scroller.h"
#include "net/net_client.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/player/main_player.h"

namespace apitest {
namespace {

// A world whose answers come from public fields, so a test sets up signs, map values and
// experience times directly and then calls the script functions. Requests to use a sign are
// collected in sent instead of going out. The base class versions stay reachable through a
// qualified call.
class SignWorld : public GameEventWorld {
public:
    // Slots count from 0 while the script numbers signs from 1, so sign 3 asks for slot 2 and gets
    // null.
    const uint8_t* MapSignRecord(int slot) override { return slot >= 0 && slot < 2 && present[slot] ? records[slot] : nullptr; }
    int32_t MapSignValue(int slot) override { return values[slot]; }
    const char* CurrentMapName() override { return "青云镇"; }
    void SendUseMapSign(int32_t value, const uint8_t* record) override {
        // The name starts at byte 16 and is read up to its zero byte, which SetSign guarantees.
        sent.push_back({value, std::string(reinterpret_cast<const char*>(record + 16))});
    }
    bool ExceptTip(int32_t id, std::string& out) override {
        if (id != 7) return false;
        // Longer than the script function returns, so the test can see the text cut from 600 to
        // 511 characters.
        out = std::string(600, 't');
        return true;
    }
    bool DoubleExp(int32_t& t, int32_t& s, int32_t& d) override {
        // The three values are filled in even when there is no player; only the return value tells
        // the caller so.
        t = time, s = stored, d = day;
        return player;
    }
    // Builds a 48-byte record: x at byte 4, y at 8, the set flag at 12 and the name from 16,
    // numbers in little-endian order. At most 31 name bytes are copied into the zeroed 32, so a
    // terminator remains. The slot counts as present even when the flag is 0, which is how a test
    // gets a sign that exists but is not set.
    void SetSign(int slot, int x, int y, bool set, const char* name) {
        std::memset(records[slot], 0, 48);
        bytes::StoreLe32(records[slot] + 4, static_cast<uint32_t>(x));
        bytes::StoreLe32(records[slot] + 8, static_cast<uint32_t>(y));
        bytes::StoreLe32(records[slot] + 12, set ? 1u : 0u);
        std::strncpy(reinterpret_cast<char*>(records[slot] + 16), name, 31);
        present[slot] = true;
    }
    uint8_t records[2][48] = {};
    bool present[2] = {false, false};
    // With -1 a sign has no map value, and UseMapSign sends nothing for it.
    int32_t values[2] = {-1, -1};
    int32_t time = 0, stored = 0, day = 0;
    bool player = true;
    std::vector<std::pair<int32_t, std::string>> sent;  // value, sign name
};

class WorldTextTest : public GameApiTest {
protected:
    void SetUp() override {
        GameApiTest::SetUp();
        Make();
        ShowScreen("entry");
        // The world is a fixture member, so the registered object lives through the whole test
        // body.
        SetGameEventWorld(&world);
    }
    // Assigns the expression to the script global r and reads it back as text, which is why
    // numbers are compared as strings such as "1".
    std::string Call(const std::string& expr) {
        Run("r = " + expr);
        return Global("r");
    }
    SignWorld world;
};

// The map flags are the ones the current map's entry stored.
TEST_F(WorldTextTest, MapFlagsAreTheEntrysFlags) {
    for (uint32_t flags : {0u, 1u, 5u}) {
        data->mapState().mapValue = flags;
        // The qualified name runs the base class's own code. The value 5 has two separate bits
        // set, so it shows that the flags come through whole.
        EXPECT_EQ(world.GameEventWorld::MapFlags(), flags);
    }
}

TEST_F(WorldTextTest, MapSignsAndTheirBlinkingTip) {
    EXPECT_EQ(Call("IsMapLabelOpen(1)"), "0");
    EXPECT_EQ(Call("GetMapLabelTip(1)"), "");
    world.SetSign(0, 120, 45, true, "落霞山");
    world.SetSign(1, 1, 2, false, "x");
    EXPECT_EQ(Call("IsMapLabelOpen(1)"), "1");
    EXPECT_EQ(Call("IsMapLabelOpen(2)"), "0");  // present but not set
    EXPECT_EQ(Call("IsMapLabelOpen(3)"), "0");
    // Two calls in a row must differ only in the colour code, /C17 or /C20. Either may come first,
    // so both orders are accepted below.
    const std::string first = Call("GetMapLabelTip(1)");
    const std::string second = Call("GetMapLabelTip(1)");
    const std::string body = "地图: 落霞山\n  X:120 Y:45\n";
    EXPECT_EQ(first.substr(0, body.size()), body);
    EXPECT_NE(first, second);
    EXPECT_TRUE((first == body + "/C17双击以返回标记点" && second == body + "/C20双击以返回标记点") ||
                (first == body + "/C20双击以返回标记点" && second == body + "/C17双击以返回标记点"));
    // UseMapSign answers 0 whether or not a request leaves; one leaves only
    // for a set sign with a map value.
    EXPECT_EQ(Call("UseMapSign(1)"), "0");
    EXPECT_TRUE(world.sent.empty());
    // Both signs now have a value, so sign 2 is held back only by its unset flag and sign 3 by its
    // missing record.
    world.values[0] = 3;
    world.values[1] = 4;
    EXPECT_EQ(Call("UseMapSign(1)"), "0");
    EXPECT_EQ(Call("UseMapSign(2)"), "0");
    EXPECT_EQ(Call("UseMapSign(3)"), "0");
    ASSERT_EQ(world.sent.size(), 1u);
    EXPECT_EQ(world.sent[0], (std::pair<int32_t, std::string>{3, "落霞山"}));
}

TEST_F(WorldTextTest, TheMapSignRequestCarriesTheSubCodeValueAndRecord) {
    // The world's own sender fills request 28: sub-code 8, the value, the
    // 48-byte record (no network client here: the spare request buffer).
    world.SetSign(0, 120, 45, true, "落霞山");
    // Fills the buffer with a non-zero pattern, so the zero expected at byte 50 has to be written
    // by the sender.
    std::memset(GetRequestBuffer(), 0xAA, 64);
    world.GameEventWorld::SendUseMapSign(0x1234, world.records[0]);
    const uint8_t* body = GetRequestBuffer();
    EXPECT_EQ(body[0], 8);
    // The value takes a single byte, so 0x1234 is reduced to its low byte 0x34.
    EXPECT_EQ(body[1], 0x34);
    EXPECT_EQ(std::memcmp(body + 2, world.records[0], 48), 0);
    // One byte of sub-code, one of value and 48 of record fill bytes 0 to 49; this is the first
    // byte after them.
    EXPECT_EQ(body[50], 0);
}

TEST_F(WorldTextTest, TheSystemLinePositionByQueryAndAnswer) {
    EXPECT_EQ(Call("GetSysMsgPosOffset()"), "47");
    SetGlobalQuery(13, 1);
    // Answers 1 to 4 each have their own offset; 7 and 0 stand for answers outside that range and
    // fall back to 5.
    const std::pair<int, const char*> answers[] = {{1, "47"}, {2, "70"}, {3, "92"}, {4, "115"}, {7, "5"}, {0, "5"}};
    for (const auto& [answer, offset] : answers) {
        Run("answers[104] = " + std::to_string(answer));
        EXPECT_EQ(Call("GetSysMsgPosOffset()"), offset) << answer;
    }
}

TEST_F(WorldTextTest, NewbieTipsPopTheOldestHint) {
    EXPECT_EQ(Call("PopNewbieTips()"), "");
    // Messages of type 1307 feed the hint queue. Only the text comes back from it, not the "a" or
    // "b" passed with it.
    data->PostChatMsg(1307, "a", "第一条", 0, 0);
    data->PostChatMsg(1307, "b", "第二条", 0, 0);
    EXPECT_EQ(Call("PopNewbieTips()"), "第一条");
    EXPECT_EQ(Call("PopNewbieTips()"), "第二条");
    EXPECT_EQ(Call("PopNewbieTips()"), "");
}

TEST_F(WorldTextTest, HintsShowOncePerCharacterUnlessForced) {
    // Hint 5's text in the client's hint table (id, then the text).
    std::vector<uint8_t> record(68, 0);
    // The vector is zeroed, so the text copied in from byte 4 stays terminated within the 68
    // bytes.
    bytes::StoreLe32(record.data(), 5u);
    std::strcpy(reinterpret_cast<char*>(record.data() + 4), "提示五");
    ClientInfos().SetHints(record.data(), record.size(), 68);
    // Counting also empties the queue, so each check starts fresh. The loop ends on the first
    // other text, normally the empty string of an empty queue.
    auto shown = [&] {
        int n = 0;
        while (Call("PopNewbieTips()") == "提示五") ++n;
        return n;
    };
    // The record of hints already shown lives in the main player's game variables, so a player
    // must exist before the first push.
    ASSERT_NE(data->CreateMainPlayer(-1), nullptr);
    // The first push queues the hint and sets bit 5; the second finds the bit set and adds
    // nothing.
    Run("PushNewbieTips(5) PushNewbieTips(5)");
    EXPECT_EQ(shown(), 1);
    EXPECT_TRUE(data->mainPlayer()->GetGameVarBit(5));
    // The forced call ignores the bit but leaves it set, so the push that follows still adds
    // nothing.
    Run("ShowNewbieTips(5)");
    EXPECT_EQ(shown(), 1);
    Run("PushNewbieTips(5)");
    EXPECT_EQ(shown(), 0);
    // Another character comes with game variables of its own, where the
    // hint has not been shown yet.
    const uint8_t fresh[8] = {};
    // The eight zero bytes replace the variables that held bit 5, so the same push is accepted
    // again.
    data->mainPlayer()->SetGameVarHalf(0, fresh, 8);
    Run("PushNewbieTips(5)");
    EXPECT_EQ(shown(), 1);
}

TEST_F(WorldTextTest, ExceptionTipsMapNameAndHeadValues) {
    EXPECT_EQ(Call("GetExceptTip(7)"), std::string(511, 't'));
    EXPECT_EQ(Call("GetExceptTip(8)"), "");
    EXPECT_EQ(Call("GetCurMapName()"), "青云镇");
    // Slots 0 and 4 take their values; the 99 sent to 5 and -1 must not turn up in the slots read
    // back.
    Run("SetUIHeadVar(0, 11) SetUIHeadVar(4, 15) SetUIHeadVar(5, 99) SetUIHeadVar(-1, 99)");
    EXPECT_EQ(data->uiHeadVar(0), 11);
    EXPECT_EQ(data->uiHeadVar(4), 15);
    EXPECT_EQ(data->uiHeadVar(1), 0);
}

TEST_F(WorldTextTest, DoubleExperienceState) {
    Run("fired = ''");
    world.time = 0;
    world.stored = 0;
    EXPECT_EQ(Call("GetExpState()"), "0");
    // Stored time with none running gives state 1.
    world.stored = 5;
    world.day = 3;
    EXPECT_EQ(Call("GetExpState()"), "1");
    EXPECT_EQ(Call("GetExpState()"), "1");  // the reminder once per day
    world.day = 4;
    EXPECT_EQ(Call("GetExpState()"), "1");
    // A running countdown turns state 1 into 0 although stored time is still there.
    data->SetDoubleExpCountdown(1000);
    EXPECT_EQ(Call("GetExpState()"), "0");
    // Running time wins over the countdown, which is still 1000, and gives state 2.
    world.time = 60;
    EXPECT_EQ(Call("GetExpState()"), "2");
    world.player = false;
    // With the countdown cleared and time still 60, the 0 can only come from the missing player.
    data->SetDoubleExpCountdown(0);
    EXPECT_EQ(Call("GetExpState()"), "0");
}

TEST_F(WorldTextTest, CreditsRestartAtTheirOrigin) {
    CreditScroller& c = CreditScroller::Instance();
    // The scroller is a shared instance, so the test first moves it away from its starting state;
    // otherwise a reset that did nothing could pass.
    c.finished = true;
    c.scroll = 40;
    Run("CreditTextInit()");
    EXPECT_EQ(c.originX, 270);
    EXPECT_EQ(c.originY, 600);
    EXPECT_EQ(c.scroll, 0);
    EXPECT_FALSE(c.finished);
}

}  // namespace
}  // namespace apitest
