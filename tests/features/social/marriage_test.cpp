// The marriage module on a game data over the demo folder: message 1125 as
// the server sends it, the guest lists, the calendar of the wedding windows
// under two time zones, the summaries and the requests' bytes.
#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "features/social/marriage_api.h"
#include "features/social/marriage_mgr.h"
#include "features/social/pending_requests.h"
#include "gameapi/ui_event_fire.h"
#include "platform/clock.h"
#include "tests/features/social/social_lists_fixture.h"
#include "uires/ui_event_ids.h"
#include "world/actor/actor_draw.h"
#include "world/msg_queue.h"
#include "world/player/main_player_states.h"

namespace marriagetest {

using buddylists::SocialLists;
using worldmsg::Body;

// The UI events fired, with their arguments as the script reads them.
std::vector<std::pair<int, std::string>> g_ui;
// Writes to a global because the tap is passed as a plain function and has no fixture to reach.
// SetUp must therefore clear the list, or events of the previous test would be counted.
void Tap(int index, const UiEventArgs& args) { g_ui.emplace_back(index, args.ToScriptText()); }

// A time zone for one case.
class Zone {
public:
    // Copies the old value before calling setenv, since the text that getenv returned may change
    // with it. The C library reads the variable again only in tzset, so that call must follow.
    explicit Zone(const char* tz) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (old) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~Zone() {
        // An unset variable and an empty one are different zones to the library, so had_ decides
        // whether to put the value back or remove it.
        if (had_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

// The result depends on the zone in force at the call. A test that compares times has to create
// its Zone first and keep it alive for as long as it calls this.
int32_t At(int y, int mo, int d, int h, int mi = 0) {
    return static_cast<int32_t>(platform::SecondsAtLocal(y, mo, d, h, mi, 0));
}

// The 37-byte game-buddy record.
std::vector<uint8_t> BuddyRecord(const std::string& name, int sex) {
    // The name starts at 0 and the sex stands at 32, so a name may take at most 32 bytes here.
    std::vector<uint8_t> r(37, 0);
    std::copy(name.begin(), name.end(), r.begin());
    r[32] = static_cast<uint8_t>(sex);
    r[34] = 1;
    return r;
}

// A guest block: int16 count, then 32-byte names.
Body GuestBlock(int at, int size, int count, const std::vector<std::string>& names) {
    // The count is written as given and apart from the names, so a test can announce more names
    // than it sends. With the block at 16 the count stands at 16, the first name at 18 and the
    // second at 50. The size must be large enough for the names.
    Body b(size);
    b.U16(at, count);
    for (size_t i = 0; i < names.size(); ++i) b.Text(at + 2 + 32 * static_cast<int>(i), names[i]);
    return b;
}

// Connects a fresh marriage module to the buddy fixture and records its two outputs: UI events go
// to g_ui and sent requests to out. Tests push messages in with Msg and call the script functions
// with Run, Num, Str and List.
class MarriageTest : public SocialLists {
protected:
    void SetUp() override {
        SocialLists::SetUp();
        // The module is created after the base has set up, because registering its script
        // functions needs the game data's script host.
        marriage = std::make_unique<MarriageMgr>();
        hub.Add(*marriage);
        marriage->Register(*data_->scriptHost());
        SetGameUiEventTap(&Tap);
        g_ui.clear();
        // Copies 6411 bytes of each record, so tests can read it after the send has returned. That
        // is just enough for the largest request tested here: 11 bytes and 200 names of 32.
        SetRequestObserver([this](int id, const uint8_t* r) { out.push_back({id, std::vector<uint8_t>(r, r + 6411)}); });
    }
    void TearDown() override {
        // The observer holds this fixture's pointer and the tap is global, so both are removed
        // before anything is torn down.
        SetRequestObserver(nullptr);
        SetGameUiEventTap(nullptr);
        SocialLists::TearDown();  // the hub lets go of the module first
        marriage.reset();
    }
    void Msg(const Body& b) { Send(MarriageMgr::kMessageId, b); }
    Body Sub(int sub, int size = 64) {
        Body b(size);
        b.U8(0, sub);
        return b;
    }
    // A sub whose result byte stands at `at`.
    void Result(int sub, int at, int result) { Msg(Sub(sub).U8(at, result)); }
    std::string LastLine() const { return events.lines.empty() ? "" : events.lines.back().text; }
    // Keeps only the texts recorded under 1307, so other notices do not disturb the comparisons.
    // The order of arrival is kept.
    std::vector<std::string> Notices() const {
        std::vector<std::string> texts;
        for (const auto& n : notices.notices)
            if (n.first == 1307) texts.push_back(n.second);
        return texts;
    }
    void AddBuddy(const std::string& name, int sex) { buddies->SetGameBuddy(BuddyRecord(name, sex).data()); }
    // Runs a script function that returns a table and a count, and reads the table up to its first
    // nil. The two results go through Lua globals, because the call runs as a chunk of its own.
    // The count is checked against the number of names read on every use.
    std::vector<std::string> List(const std::string& call) {
        lua_State* L = data_->scriptHost()->GetLuaState();
        Run("__t, __n = " + call);
        std::vector<std::string> names;
        lua_getglobal(L, "__t");
        for (int i = 1; lua_istable(L, -1); ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            names.emplace_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        // Removes the table itself. Each round of the loop pops its own entry, so the stack ends
        // as it began, even when the result was not a table.
        lua_pop(L, 1);
        EXPECT_EQ(Num("__n"), static_cast<double>(names.size())) << call;
        return names;
    }
    // The wedding's server action 101 (the server time among others).
    void ServerAction(int action, int32_t weddingId, int32_t serverTime, int32_t place = 0) {
        Msg(Sub(101).I32(1, weddingId).U16(5, action).I32(9, serverTime).I32(13, place));
    }
    // One request as it was sent. The readers take little-endian values at an offset, and Text
    // returns exactly n bytes with any zeros in them, so padding can be compared too.
    struct Out {
        int id;
        std::vector<uint8_t> rec;
        int32_t I32(int at) const { return static_cast<int32_t>(bytes::LoadLe32(rec.data() + at)); }
        int U16(int at) const { return bytes::LoadLe16(rec.data() + at); }
        std::string Text(int at, int n) const { return std::string(reinterpret_cast<const char*>(rec.data() + at), static_cast<size_t>(n)); }
    };

    std::unique_ptr<MarriageMgr> marriage;
    std::vector<Out> out;
};

// ---- message 1125 --------------------------------------------------------------------

TEST_F(MarriageTest, ResultSubsShowTheirLinesAndNotices) {
    // A null line or notice means that none may appear. The results are signed although they
    // travel in one byte, so -3 must come back as -3. A code without its own text either stays
    // silent, as 2 with -9, or falls to the sub's general line, as 24 with 3.
    struct Case {
        int sub, at, result;
        const char* line;    // a system line, or null
        const char* notice;  // a chat notice, or null
    } const cases[] = {
        {2, 5, 0, "求婚申请发送成功！", nullptr},
        {2, 5, -3, "求婚需要花费500银,您没有足够的金钱！", nullptr},
        {2, 5, -12, "该玩家不是你的好友!", nullptr},
        {2, 5, -23, "一天之内不能再次向同一玩家求婚!", nullptr},
        {2, 5, -9, nullptr, nullptr},
        {24, 5, -20, "设置婚期失败，服务器停机维护，不能选择该时段!", nullptr},
        {24, 5, -7, "设置婚期失败，请和您的心上人组队到月老处进行!", nullptr},
        {24, 5, -25, "设置婚期失败，此时刻婚礼人数已达上限!", nullptr},
        {24, 5, 3, "设置婚期失败, 请重新设置！", nullptr},
        {26, 5, -25, "设置婚期失败，此时刻婚礼人数已达上限!", nullptr},
        {26, 5, 1, "婚礼准备失败, 请重新准备！", nullptr},
        {26, 5, 0, nullptr,
         "你已完成婚礼准备，请到时准时开始婚礼。如果你需要迎亲，请在婚礼日期到之前，在神奇货架上购买/C05红娘圣水/C00设置迎亲方式。"},
        {30, 5, 0, "邀请嘉宾成功！", nullptr},
        {30, 5, 1, nullptr, nullptr},
        {34, 5, 0, "婚礼被取消！", nullptr},
        {53, 1, 0, "成功进入婚礼地图！", nullptr},
        {53, 1, -18, "婚礼不存在，进入婚礼地图失败！", nullptr},
        {53, 1, -19, "新人还没有进入婚礼地图，请稍等。", nullptr},
        {53, 1, 4, "进入婚礼地图失败！", nullptr},
        {61, 5, 0, nullptr, "种植成功，请在8小时后过来点击进入培育的下一个阶段。"},
        {61, 5, -15, nullptr, "请到野外种植红豆苗。"},
        {61, 5, 2, "种植失败！可能已种植的树苗达到了服务器上限！", nullptr},
        {4, 7, 1, nullptr, "求婚失败!"},
        {77, 5, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Lines and notices are cleared for each case, because a text left by the case before
        // could satisfy the check.
        events.lines.clear();
        notices.notices.clear();
        Result(c.sub, c.at, c.result);
        if (c.line) EXPECT_EQ(LastLine(), c.line) << c.sub << "/" << c.result;
        else EXPECT_TRUE(events.lines.empty()) << c.sub << "/" << c.result << " " << LastLine();
        if (c.notice) EXPECT_EQ(Notices(), std::vector<std::string>{c.notice}) << c.sub << "/" << c.result;
        else EXPECT_TRUE(Notices().empty()) << c.sub << "/" << c.result;
    }
    EXPECT_TRUE(g_ui.empty());
}

TEST_F(MarriageTest, EngagementNamesTheOtherPartner) {
    // The main player is called Hero. The message has the partners at 12 and 44, and the one who
    // is not Hero must be named, so both orders are sent.
    Msg(Sub(4).U8(7, 0).Text(12, "Hero").Text(44, "小红"));
    Msg(Sub(4).U8(7, 0).Text(12, "小明").Text(44, "Hero"));
    EXPECT_EQ(Notices(), (std::vector<std::string>{
                             "祝贺你和小红成为未婚夫妻，为了证明你们情比金坚，请尽快一起组队到月老那完成你们的爱情考验!",
                             "祝贺你和小明成为未婚夫妻，为了证明你们情比金坚，请尽快一起组队到月老那完成你们的爱情考验!"}));
}

TEST_F(MarriageTest, DateSetAndServerActionsRaiseTheirEventsAndRequests) {
    Result(24, 5, 0);
    EXPECT_EQ(LastLine(), "设置婚期成功！");
    EXPECT_EQ(events.CountEvent(MarriageMgr::kEventDateSet), 1);
    // Action 1 raises the engaged event and stores the wedding id, which later requests send back.
    ServerAction(1, 77, 0);
    EXPECT_EQ(events.CountEvent(MarriageMgr::kEventEngaged), 1);
    EXPECT_EQ(marriage->weddingId(), 77);
    // Starts the count of requests here, so that only what actions 3 to 5 send is examined.
    out.clear();
    // Each of these three actions answers with its own request: 3 sends 37 with the new wedding
    // id, 4 sends 50 with the player's own name, and 5 keeps the server time and sends 27 with the
    // id.
    ServerAction(3, 78, 0);
    ServerAction(4, 79, 0);
    ServerAction(5, 80, 123456);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].rec[0], 37);
    EXPECT_EQ(out[0].I32(1), 78);
    EXPECT_EQ(out[1].rec[0], 50);
    // The length is given because the expected text includes the zero after the name.
    EXPECT_EQ(out[1].Text(1, 5), std::string("Hero\0", 5));
    EXPECT_EQ(out[2].rec[0], 27);
    EXPECT_EQ(out[2].I32(1), 80);
    EXPECT_EQ(marriage->serverTime(), 123456);
    // Action 6 takes the place but not the time. The 999 sent with it must not replace 123456, or
    // the time left until the wedding would be wrong.
    ServerAction(6, 81, 999, 12);
    EXPECT_EQ(marriage->placeId(), 12);
    EXPECT_EQ(marriage->serverTime(), 123456);
    ASSERT_FALSE(g_ui.empty());
    EXPECT_EQ(g_ui.back().first, kUiOnWeddingRefresh);
    ServerAction(7, 82, 5555);
    EXPECT_EQ(marriage->serverTime(), 5555);
    // The second event comes from action 7; the first was raised by the successful date set at the
    // top of the test.
    EXPECT_EQ(events.CountEvent(MarriageMgr::kEventDateSet), 2);
    ServerAction(9, 83, 6666);  // an unknown action keeps only the id
    EXPECT_EQ(marriage->weddingId(), 83);
    EXPECT_EQ(marriage->serverTime(), 5555);
}

TEST_F(MarriageTest, HourTableJudgesTheChosenHourOnlyWithResultZeroAndAChosenTime) {
    Zone zone("UTC0");
    marriage->setWeddingTime(At(2026, 5, 20, 15));
    Body table = Sub(22, 1 + 78);
    // The table has 24 entries of three bytes from offset 7: a full mark and a 16-bit value. Hour
    // 15 starts at 7 + 45 = 52 and is marked full, hour 16 at 55 is free with value 42. The last
    // entry ends at 79, the size of the body.
    table.U8(1, 0).U8(6 + 1 + 3 * 15, 1).U16(6 + 1 + 3 * 15 + 1, 9).U16(6 + 1 + 3 * 16 + 1, 42);
    // Result 1: nothing changes.
    Msg(Body(table).U8(1, 1));
    EXPECT_FALSE(marriage->hourTable().full(15));
    EXPECT_EQ(marriage->weddingTime(), At(2026, 5, 20, 15));
    EXPECT_TRUE(g_ui.empty());
    // The chosen hour is full: the time is cleared, 234.
    Msg(table);
    EXPECT_TRUE(marriage->hourTable().full(15));
    EXPECT_EQ(marriage->weddingTime(), 0);
    ASSERT_EQ(g_ui.size(), 1u);
    EXPECT_EQ(g_ui[0].first, kUiOnWeddingHourFull);
    // A free hour raises 233 with its value.
    marriage->setWeddingTime(At(2026, 5, 20, 16));
    Msg(table);
    ASSERT_EQ(g_ui.size(), 2u);
    EXPECT_EQ(g_ui[1], std::make_pair(static_cast<int>(kUiOnWeddingHourFree), std::string("42")));
    // No wedding time: the table is stored, no hour is judged.
    marriage->setWeddingTime(0);
    // Hour 2 stands at 7 + 6 = 13. Its mark must be stored even though no time is chosen, since a
    // later choice is judged by the stored table.
    Msg(Body(table).U8(7 + 3 * 2, 1));
    EXPECT_TRUE(marriage->hourTable().full(2));
    EXPECT_EQ(g_ui.size(), 2u);
    // Action 2 clears the table: every hour is free until the next one.
    ServerAction(2, 5, 1000);
    for (int h = 0; h < 24; ++h) EXPECT_FALSE(marriage->hourTable().full(h)) << h;
    EXPECT_EQ(marriage->serverTime(), 1000);
}

TEST_F(MarriageTest, ProposalQueuesItsOwnCopyAndKeepsTheLoveWords) {
    // One byte for the sub and a record of 298 bytes. Inside the record the id is at 0, a value at
    // 4, the name at 8 and the love words at 42.
    Body b = Sub(102, 1 + 298);
    b.I32(1, 4242).I32(5, 7).Text(1 + 8, "小明").Text(1 + 42, "嫁给我吧");
    Msg(b);
    EXPECT_EQ(marriage->loveWords(), "嫁给我吧");
    EXPECT_EQ(Str("GetLovewords()"), "嫁给我吧");
    // A call with an argument the function does not take gives an empty text instead of the stored
    // words.
    EXPECT_EQ(Str("GetLovewords(1)"), "");
    const QueuedMsg* m = data_->GetMsgQueue(MarriageMgr::kEventProposal).PopFront();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->eventId, MarriageMgr::kEventProposal);
    EXPECT_STREQ(m->sender, "小明");
    EXPECT_EQ(m->data, 0);
    // The queue outlives the message, so the payload must own its bytes. The comparison below
    // shows that it holds the whole record without the sub byte.
    const auto* copy = dynamic_cast<const RecordPayload*>(m->payload.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->bytes().size(), 298u);
    EXPECT_EQ(std::vector<uint8_t>(copy->bytes()), std::vector<uint8_t>(b.bytes().begin() + 1, b.bytes().end()));
    // Popped, it raises the proposal page with the proposer, the id and the value.
    g_ui.clear();
    // The popped entry is enough to show the page: the name, 4242 and 7 are all read from the
    // copied record.
    PendingRequests::ShowRecord(*m);
    ASSERT_EQ(g_ui.size(), 1u);
    EXPECT_EQ(g_ui[0].first, kUiOnPendingRequest1443);
    EXPECT_EQ(g_ui[0].second, UiEventArgs::Of("小明", 4242, 7).ToScriptText());
    // A short body is a zero-filled block, never a read past its end.
    Msg(Sub(102, 3));
    EXPECT_EQ(marriage->loveWords(), "");
}

TEST_F(MarriageTest, GuestBlocksSetTheListsAndCandidatesLeaveOutSpouseAndGuests) {
    // The spouse is also on the buddy list below. That is the only way to see that she is left out
    // of the candidates by name.
    me->SetMarriageInfo(1, 13, "爱人");
    for (const char* n : {"甲", "乙", "爱人", "丙"}) AddBuddy(n, 1);
    Msg(GuestBlock(16, 200, 1, {"乙"}).U8(0, 38));
    EXPECT_EQ(marriage->invited(), std::vector<std::string>{"乙"});
    // The candidates are the buddies without the spouse and without anyone invited, in the order
    // of the buddy list. They are worked out anew whenever the invited names change.
    EXPECT_EQ(List("GetNoInvitedGuestlist()"), (std::vector<std::string>{"甲", "丙"}));
    EXPECT_EQ(List("GetInvitedGuestlist()"), std::vector<std::string>{"乙"});
    ASSERT_FALSE(g_ui.empty());
    EXPECT_EQ(g_ui.back().first, kUiOnWeddingGuests);
    // A block naming every buddy leaves no candidate.
    Msg(GuestBlock(16, 200, 3, {"甲", "乙", "丙"}).U8(0, 38));
    EXPECT_TRUE(marriage->candidates().empty());
    // Sub 28: the settings with the block at 16.
    Body s = GuestBlock(16, 200, 2, {"甲", "丙"});
    // The settings message has the result at 5, the wedding time at 6, the escort method at 10,
    // the place at 12 and the escort count at 14, just ahead of the guest block.
    s.U8(0, 28).U8(5, 0).I32(6, 1234567).U16(10, 21).U16(12, 11).U16(14, 8);
    Msg(s);
    EXPECT_EQ(marriage->weddingTime(), 1234567);
    EXPECT_EQ(marriage->escortMethod(), 21);
    EXPECT_EQ(marriage->placeId(), 11);
    EXPECT_EQ(marriage->escortCount(), 8);
    EXPECT_EQ(marriage->invited(), (std::vector<std::string>{"甲", "丙"}));
    // The new block replaces the invited names and does not add to them, so the earlier guest 乙 is
    // a candidate again.
    EXPECT_EQ(List("GetNoInvitedGuestlist()"), std::vector<std::string>{"乙"});
    EXPECT_EQ(g_ui.back().first, kUiOnWeddingSettings);
    // Sub 32: only the invited names, from 6.
    Msg(GuestBlock(6, 100, 1, {"丙"}).U8(0, 32));
    EXPECT_EQ(marriage->invited(), std::vector<std::string>{"丙"});
    EXPECT_EQ(g_ui.back().first, kUiOnWeddingInvited);
    EXPECT_EQ(Num("GetGuestNum()"), 1);
}

TEST_F(MarriageTest, HostileCountsAreClampedToTheBytesAndTheListSize) {
    // 30,000 names announced, three present.
    Msg(GuestBlock(16, 16 + 2 + 32 * 3, 30000, {"a", "b", "c"}).U8(0, 38));
    EXPECT_EQ(marriage->invited().size(), 3u);
    // 300 present: the list holds 200.
    std::vector<std::string> many;
    for (int i = 0; i < 300; ++i) many.push_back("g" + std::to_string(i));
    // All 300 names are really there, so here the limit of the list decides and not the size of
    // the body.
    Msg(GuestBlock(16, 16 + 2 + 32 * 300, 300, many).U8(0, 38));
    EXPECT_EQ(marriage->invited().size(), 200u);
    // A negative count reads nothing.
    Msg(GuestBlock(16, 100, -5, {"x"}).U8(0, 38));
    EXPECT_TRUE(marriage->invited().empty());
    // Sub 51: 255 announced, 10 present.
    Body inv(7 + 68 * 10);
    // The result stands at 1 and the count at 6, then 68-byte records follow with the id, the
    // groom at 4 and the bride at 36. The ten records fill the body exactly, so the count of 255
    // is cut to 10.
    inv.U8(0, 51).U8(1, 0).U8(6, 255);
    for (int i = 0; i < 10; ++i) inv.I32(7 + 68 * i, 100 + i).Text(7 + 68 * i + 4, "新郎").Text(7 + 68 * i + 36, "新娘");
    Msg(inv);
    EXPECT_EQ(marriage->invites().size(), 10u);
    EXPECT_EQ(g_ui.back().first, kUiOnWeddingInvitedTo);
    const std::vector<std::string> texts = List("GetBeInvitedlist()");
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts[0], "新郎和新娘的婚礼");
    // A failed list changes nothing.
    Msg(Body(inv).U8(1, 2).U8(6, 1));
    EXPECT_EQ(marriage->invites().size(), 10u);
    out.clear();
    // The valid indexes are 0 to 9. Index 9 sends the id of the last invitation, 100 + 9 = 109,
    // and the calls with 10 and -1 send nothing.
    Run("EnterMrgMap(9)");
    Run("EnterMrgMap(10)");
    Run("EnterMrgMap(-1)");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].rec[0], 52);
    EXPECT_EQ(out[0].I32(1), 109);
}

// The message has the kind at 5 and the name of the one who acted at 8. If that name is the
// player's own, the line has to name the spouse, which the message does not carry; it comes from
// the marriage info set here.
TEST_F(MarriageTest, PartingLinesNameTheOtherOrTheSpouse) {
    me->SetMarriageInfo(1, 14, "爱人");
    struct Case {
        int kind;
        const char* name;
        const char* line;
    } const cases[] = {
        {0, "阿花", "阿花取消了与您的婚约"}, {0, "Hero", "您取消了与爱人的婚约"}, {1, "阿花", "阿花与您强制离婚"},
        {1, "Hero", "您与爱人强制离婚"},     {2, "阿花", "阿花与您协议离婚"},     {2, "Hero", "您与爱人协议离婚"},
        {5, "阿花", ""},
    };
    for (const Case& c : cases) {
        events.lines.clear();
        Msg(Sub(106).U8(5, c.kind).Text(8, c.name));
        // The unknown kind 5 still adds a line, an empty one, so every case expects exactly one.
        ASSERT_EQ(events.lines.size(), 1u) << c.kind << c.name;
        EXPECT_EQ(LastLine(), c.line);
    }
}

TEST_F(MarriageTest, WeddingMusicAndFollowForTheGroomOnly) {
    me->SetMarriageInfo(1, 16, "新娘子");
    me->SetGender(0);
    // The number at offset 9 picks the music: 200 gives 1000000 and 201 gives 1000001. As the
    // groom, the player also loses the texts over the heads and starts to follow the bride by
    // name.
    Msg(Sub(105).U16(9, 200));
    EXPECT_EQ(CountInLog("MarriageMgr: wedding music 1000000"), 1);
    EXPECT_FALSE(MainPlayerHeadTextsShown());
    EXPECT_TRUE(me->IsFollowingName("新娘子"));
    // The procession holds the UI's actions back until the wedding ends.
    EXPECT_EQ(PlayerStates().weddingState, MainPlayerStates::kWeddingEscort);
    // Sub 107 ends the wedding and must undo all three changes: the head texts, the following and
    // the wedding state.
    Msg(Sub(107));
    EXPECT_TRUE(MainPlayerHeadTextsShown());
    EXPECT_FALSE(me->IsFollowing(false));
    EXPECT_EQ(PlayerStates().weddingState, 0);
    me->SetGender(1);
    // The bride gets the music and the wedding state, but she leads, so she follows nobody and
    // keeps the head texts.
    Msg(Sub(105).U16(9, 201));
    EXPECT_EQ(CountInLog("MarriageMgr: wedding music 1000001"), 1);
    EXPECT_TRUE(MainPlayerHeadTextsShown());
    EXPECT_FALSE(me->IsFollowing(false));
    EXPECT_EQ(PlayerStates().weddingState, MainPlayerStates::kWeddingEscort);  // the bride walks in it too
    Msg(Sub(107));
    EXPECT_EQ(PlayerStates().weddingState, 0);
    Msg(Sub(105).U16(9, 7));
    // The shorter text matches both music lines above. The total stays at 2, so the number 7
    // started none.
    EXPECT_EQ(CountInLog("MarriageMgr: wedding music"), 2);
}

TEST_F(MarriageTest, SpouseRecordNoticesAndRefusal) {
    Zone zone("UTC0");
    // The spouse record has the id at 1, the marriage state at 5 and the name at 7. It is stored
    // on the main player, where the other checks of this test read it.
    Msg(Sub(103).I32(1, 55).U16(5, 13).Text(7, "未婚妻"));
    EXPECT_EQ(me->GetSpouseId(), 55);
    EXPECT_STREQ(me->GetSpouseName(), "未婚妻");
    EXPECT_EQ(Num("GetMarriageState()"), 13);
    // An argument too many gives -1, which cannot be taken for a real state.
    EXPECT_EQ(Num("GetMarriageState(1)"), -1);
    Msg(Sub(104).I32(5, At(2026, 6, 1, 19)).Text(11, "张三").Text(43, "李四"));
    Msg(Sub(108).U16(1, 520));
    EXPECT_EQ(Notices(), (std::vector<std::string>{"张三和李四的婚礼将在2026年6月1日19点举行，请准时参加！", "您当前的亲密度为520。"}));
    // The byte at 37 is the refusal. With 1 a line names the partner, and the second message has 0
    // there.
    Msg(Sub(36).Text(5, "李四").U8(37, 1));
    EXPECT_EQ(LastLine(), "李四拒绝与你举行婚礼");
    Msg(Sub(36).Text(5, "李四").U8(37, 0));
    Msg(Sub(40));
    // Six messages were received and exactly three refreshes may have been raised, with no other
    // event among them.
    ASSERT_EQ(g_ui.size(), 3u);
    for (const auto& f : g_ui) EXPECT_EQ(f.first, kUiOnWeddingRefresh);
}

// ---- the calendar ------------------------------------------------------------------------

class MarriageCalendar : public MarriageTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MarriageCalendar, ValidDatesRollOverMonthAndYear) {
    Zone zone(GetParam());
    // 28 April (30 days) at 23:00: from the 29th.
    EXPECT_EQ(marriage::ValidDates(At(2026, 4, 28, 23, 30)),
              (std::vector<std::string>{"2026年4月29日", "2026年4月30日", "2026年5月1日", "2026年5月2日", "2026年5月3日",
                                        "2026年5月4日", "2026年5月5日"}));
    // At 10:00 the current day still counts, and the seven dates cross into the next year.
    EXPECT_EQ(marriage::ValidDates(At(2026, 12, 31, 10)),
              (std::vector<std::string>{"2026年12月31日", "2027年1月1日", "2027年1月2日", "2027年1月3日", "2027年1月4日",
                                        "2027年1月5日", "2027年1月6日"}));
    marriage->setServerTime(At(2028, 2, 27, 8));  // a leap February
    // The list starts on February 27, so its third entry is the 29th, which exists only in a leap
    // year.
    EXPECT_EQ(List("GetValidDate()")[2], "2028年2月29日");
    EXPECT_EQ(Num("select('#', GetValidDate())"), 2);
}

TEST_P(MarriageCalendar, ValidHoursKeepThursdayMorningsAndThePastOut) {
    Zone zone(GetParam());
    // 21 May 2026 is a Thursday.
    const auto hours = [](int first) {
        std::vector<std::string> h;
        for (int i = first; i < 24; ++i) h.push_back(std::to_string(i) + "时");
        return h;
    };
    // On a Thursday the hours up to 12 are closed, so 13 is the first, even though it is only 10
    // o'clock.
    EXPECT_EQ(marriage::ValidHours("2026年5月21日", At(2026, 5, 21, 10)), hours(13));
    // Later on the same Thursday the clock decides: at 15:00 the current hour is gone and the list
    // starts at 16.
    EXPECT_EQ(marriage::ValidHours("2026年5月21日", At(2026, 5, 21, 15)), hours(16));
    // The Thursday a week later has no past hours, so only the closed morning counts. The Friday
    // after it starts at 0.
    EXPECT_EQ(marriage::ValidHours("2026年5月28日", At(2026, 5, 21, 15)), hours(13));
    EXPECT_EQ(marriage::ValidHours("2026年5月22日", At(2026, 5, 21, 15)), hours(0));
    // An empty date gives the whole day, while a text that is no date gives an empty list. The two
    // must not be treated alike.
    EXPECT_EQ(marriage::ValidHours("", At(2026, 5, 21, 15)), hours(0));
    EXPECT_TRUE(marriage::ValidHours("abc", At(2026, 5, 21, 15)).empty());
    marriage->setServerTime(At(2026, 5, 21, 10));
    EXPECT_EQ(List("GetValidTime('2026年5月21日')"), hours(13));
    EXPECT_EQ(Str("GetCurTime()"), "2026年5月21日10时");
}

TEST_P(MarriageCalendar, ValidTimeRefusesThursdayMorningsThePastAndNonDates) {
    Zone zone(GetParam());
    // The server time is exactly 9:00 on May 20. Hour 8 of that day is past, but hour 9 is
    // accepted, because only times before the server time are refused.
    marriage->setServerTime(At(2026, 5, 20, 9));
    struct Case {
        const char* date;
        const char* hour;
        bool ok;
        const char* line;
    } const cases[] = {
        {"2026年5月21日", "12时", false, "不能选择例行停机维护时间(星期四上午)！"},
        {"2026年5月21日", "13时", true, nullptr},
        {"2026年5月20日", "8时", false, "不能选择过去的时间！"},
        {"2026年5月20日", "9时", true, nullptr},
        {"abc", "13时", false, nullptr},
        {"2026年2月30日", "13时", false, nullptr},
        {"2026年5月21日", "24时", false, nullptr},
        {"", "13时", false, nullptr},
        {"2026年5月21日", "", false, nullptr},
        // \xC4\xEA (年) across two characters is no 年.
        {"2026\xB0\xC4\xEA\xB0" "5月21日", "13时", false, nullptr},
    };
    for (const Case& c : cases) {
        events.lines.clear();
        const std::string call = std::string("ValidTime('") + c.date + "', '" + c.hour + "')";
        // The result goes into a global first, so the call runs once and its line is written once.
        // The check then turns the boolean into 1 or 0 for Num.
        Run("__b = " + call);
        EXPECT_EQ(Num("__b and 1 or 0"), c.ok ? 1 : 0) << call;
        // A text that is no valid date or hour is refused without a line. Only the two real
        // reasons, the closed morning and the past, are told to the player.
        if (c.line) EXPECT_EQ(LastLine(), c.line) << call;
        else EXPECT_TRUE(events.lines.empty()) << call;
    }
}

TEST_P(MarriageCalendar, DatesSplitOnlyAtCharacterBoundaries) {
    Zone zone(GetParam());
    marriage::Date d;
    // "\xB0\xC4\xEA..." holds \xC4\xEA across two characters (\xB0\xC4, \xEA\xB0).
    EXPECT_FALSE(marriage::ParseDate("2026\xB0\xC4\xEA\xB0" "5月21日", d));
    EXPECT_TRUE(marriage::ParseDate("2026年5月21日", d));
    EXPECT_EQ(d, (marriage::Date{2026, 5, 21}));
    // The form is right here but there is no month 13. The next case has every mark it needs, but
    // in the wrong order.
    EXPECT_FALSE(marriage::ParseDate("2026年13月1日", d));
    EXPECT_FALSE(marriage::ParseDate("日2026年5月", d));
}

TEST_P(MarriageCalendar, ConfirmUsesTheStoredTableForTheSameDayElseAsksTheServer) {
    Zone zone(GetParam());
    marriage->setServerTime(At(2026, 5, 20, 9));
    out.clear();
    // No time has been chosen yet, so there is no table for this day and request 21 asks for one.
    // The time is stored at once, because the answer is judged by it.
    Run("ConfirmMarriageTime('2026年5月22日', '15时')");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].rec[0], 21);
    EXPECT_EQ(out[0].I32(1), At(2026, 5, 22, 15));
    EXPECT_EQ(marriage->weddingTime(), At(2026, 5, 22, 15));
    // The server's table for that day: 15 free (value 6), 16 full.
    Body table = Sub(22, 79);
    // Hour 15 gets the value 6 and stays free, hour 16 gets the full mark. The chosen hour is 15,
    // so the free event carries the 6.
    table.U16(7 + 3 * 15 + 1, 6).U8(7 + 3 * 16, 1);
    Msg(table);
    ASSERT_EQ(g_ui.size(), 1u);
    EXPECT_EQ(g_ui[0], std::make_pair(static_cast<int>(kUiOnWeddingHourFree), std::string("6")));
    out.clear();
    // The day is the one already asked for, so the stored table answers without a request. Hour 16
    // is full there, and the chosen time is cleared just as after a message.
    Run("ConfirmMarriageTime('2026年5月22日', '16时')");
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(marriage->weddingTime(), 0);
    EXPECT_EQ(g_ui.back().first, kUiOnWeddingHourFull);
    // With no time chosen the day is another: the server is asked again.
    Run("ConfirmMarriageTime('2026年5月22日', '17时')");
    ASSERT_EQ(out.size(), 1u);
    // Puts back a time on the 22nd, so the next call again meets the same day. Hour 18 is free in
    // the stored table, and the time moves to it with nothing sent.
    marriage->setWeddingTime(At(2026, 5, 22, 15));
    out.clear();
    Run("ConfirmMarriageTime('2026年5月22日', '18时')");
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(marriage->weddingTime(), At(2026, 5, 22, 18));
    // Garbage sends nothing and keeps the time.
    Run("ConfirmMarriageTime('abc', '18时')");
    // The date is valid and only the hour is not. Each part can make the call fail, and the time
    // chosen before has to survive.
    Run("DoneMarriagePreOne('2026年5月22日', 'x时', 1)");
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(marriage->weddingTime(), At(2026, 5, 22, 18));
}

// Every calendar test runs once in each zone. The two are eight hours apart, so a calculation that
// mixed local time with UTC would give a wrong day or hour in one of them.
INSTANTIATE_TEST_SUITE_P(Zones, MarriageCalendar, ::testing::Values("Asia/Shanghai", "UTC0"));

// ---- summaries and texts ------------------------------------------------------------

TEST_F(MarriageTest, SummariesTellTheTimeLeftAndThePhases) {
    Zone zone("UTC0");
    const int32_t wedding = At(2026, 5, 22, 15);
    Body s = GuestBlock(16, 100, 2, {"甲", "乙"});
    s.U8(0, 28).I32(6, wedding).U16(10, 21).U16(12, 11).U16(14, 8);
    Msg(s);
    // The place is looked up by its name and becomes 12, replacing the 11 from the message. The
    // 12345678 coins are shown in steps of a thousand: 12 gold, 345 silver and 678 copper.
    Run("SetMarriageInfo(1, '鹊桥', 3, 12345678, 50)");
    EXPECT_EQ(marriage->placeId(), 12);
    // The wedding is 2 days, 3 hours, 4 minutes and 5 seconds away. The text ends at the minutes,
    // so the 5 seconds are dropped and not rounded up.
    marriage->setServerTime(wedding - (2 * 86400 + 3 * 3600 + 4 * 60 + 5));
    EXPECT_EQ(Str("GetMarriageInfoOne()"),
              "婚礼日期:\n2026年5月22日15时，还剩2天3小时4分\n婚礼地点: 鹊桥\n购买了3个普通请帖\n总花费12金345银678铜50彩玉\n");
    EXPECT_EQ(Str("GetMarriageInfoTwo()"),
              "婚礼日期:\n2026年5月22日15时，还剩2天3小时4分\n婚礼地点: 鹊桥\n迎亲方式: 花轿迎亲\n随从数量: 8人\n已邀请嘉宾: 2人\n");
    // The escort is possible for one hour and the ceremony for three, both counted from the
    // wedding time. After 20 minutes that leaves 40 minutes and 2 hours 40 minutes.
    marriage->setServerTime(wedding + 20 * 60);
    EXPECT_EQ(Str("GetMarriageInfoTwo()"),
              "婚礼日期:\n2026年5月22日15时\n婚礼地点: 鹊桥\n迎亲方式: 花轿迎亲\n随从数量: 8人\n已邀请嘉宾: 2人\n"
              "你还剩余40分钟可以举行迎亲仪式，还剩余2小时40分钟可以进入婚礼地图完成婚礼\n");
    // After 90 minutes the escort hour is over, and 180 - 90 leaves one and a half hours for the
    // ceremony.
    marriage->setServerTime(wedding + 90 * 60);
    const std::string two = Str("GetMarriageInfoTwo()");
    EXPECT_NE(two.find("你已无法举行迎亲仪式, 还剩余1小时30分钟可以进入婚礼地图完成婚礼, 请抓紧时间"), std::string::npos) << two;
    // 10800 seconds are the full three hours. At that exact second the wedding already counts as
    // over.
    marriage->setServerTime(wedding + 10800);
    EXPECT_NE(Str("GetMarriageInfoTwo()").find("你的婚礼已过期"), std::string::npos);
    // No escort record, no guests.
    Msg(GuestBlock(16, 100, 0, {}).U8(0, 28).I32(6, wedding).U16(10, 99).U16(12, 11));
    const std::string bare = Str("GetMarriageInfoTwo()");
    EXPECT_NE(bare.find("迎亲方式: 无\n"), std::string::npos);
    EXPECT_NE(bare.find("没有邀请嘉宾\n"), std::string::npos);
    EXPECT_EQ(Num("select(1, GetMarriageAndCurtime())"), wedding);
    // The second value is the server time set above. The new settings message changed the wedding
    // but left the server time alone.
    EXPECT_EQ(Num("select(2, GetMarriageAndCurtime())"), wedding + 10800);
}

TEST_F(MarriageTest, TableLookupsAndCeremonyWordsBySex) {
    EXPECT_EQ(List("GetMarriageConfig('求婚方式')"), (std::vector<std::string>{"鲜花求婚", "烟花求婚"}));
    // A wrong number of arguments gives an empty table and a count of 0, so a script can still
    // loop over the result.
    EXPECT_TRUE(List("GetMarriageConfig('求婚方式', 1)").empty());
    EXPECT_EQ(Str("GetEffectInfo('婚礼地点', '鹊桥')"), "鹊桥相会，佳偶天成，百年好合！");
    EXPECT_EQ(Str("GetEffectInfo('婚礼地点')"), "");
    // The price comes as two numbers, the coins and the jade. An unknown place gives 0 instead of
    // nothing, so the script can calculate with it.
    EXPECT_EQ(Num("select(1, GetMarriageMoney('婚礼地点', '鹊桥'))"), 5000000);
    EXPECT_EQ(Num("select(2, GetMarriageMoney('婚礼地点', '鹊桥'))"), 50);
    EXPECT_EQ(Num("select(2, GetMarriageMoney('婚礼地点', '无此地'))"), 0);
    Run("SetMarriageInfo(0, '月老祠', 0, 0, 0)");
    // The first text is for the player and the second for the partner. With gender 1 the player is
    // the bride; the change to 0 below must swap the two and leave the common opening as it is.
    me->SetGender(1);
    Run("__a, __b = GetMarriageWords()");
    const std::string head = "司仪:\n一拜天地，二拜高堂，夫妻对拜，礼成！\n";
    EXPECT_EQ(Str("__a"), head + "新娘:　(鞠躬)");
    EXPECT_EQ(Str("__b"), head + "新郎:　(鞠躬)");
    me->SetGender(0);
    Run("__a, __b = GetMarriageWords()");
    EXPECT_EQ(Str("__a"), head + "新郎:　(鞠躬)");
    EXPECT_EQ(Str("__b"), head + "新娘:　(鞠躬)");
}

TEST_F(MarriageTest, FriendsListByTheOtherSexAndInvitationCounts) {
    // The list shows only buddies of the other sex, so the same three buddies give two names for
    // gender 0 and one for gender 1.
    me->SetGender(0);
    AddBuddy("阿男", 0);
    AddBuddy("阿花", 1);
    AddBuddy("阿美", 1);
    EXPECT_EQ(List("GetFriendsList()"), (std::vector<std::string>{"阿花", "阿美"}));
    me->SetGender(1);
    EXPECT_EQ(List("GetFriendsList()"), std::vector<std::string>{"阿男"});
    EXPECT_EQ(Num("GetCommInviNum()"), 0);
    EXPECT_EQ(Num("GetLexInviNum()"), 0);
}

TEST_F(MarriageTest, GuestPicksRefuseIndexesOutsideTheirLists) {
    for (const char* n : {"甲", "乙", "丙"}) AddBuddy(n, 1);
    Msg(GuestBlock(16, 100, 0, {}).U8(0, 38));
    // The three candidates have the indexes 0 to 2. The calls with 3 and -1 pick nobody, which
    // leaves two selected.
    Run("AddGuest(0) AddGuest(2) AddGuest(3) AddGuest(-1)");
    EXPECT_EQ(Num("GetSeledGuestNum()"), 2);
    // The index means the candidate and not the position among the selected: 2 is accepted
    // although only two are selected. 7 matches nobody.
    Run("DeleteGuest(2) DeleteGuest(7)");
    EXPECT_EQ(Num("GetSeledGuestNum()"), 1);
    EXPECT_GE(CountInLog("AddGuest: no candidate 3"), 1);
    out.clear();
    marriage->setServerTime(100);
    // The wedding is at 500 and the server time is 100, so guests may still be removed. The list
    // has a single guest, and only index 0 is valid.
    Msg(GuestBlock(16, 100, 1, {"丁"}).U8(0, 28).I32(6, 500));
    Run("RemoveGuest(1) RemoveGuest(-1)");
    EXPECT_TRUE(out.empty());
    Run("RemoveGuest(0)");
    ASSERT_EQ(out.size(), 1u);
    // The server time now equals the wedding time, which is already too late. The refusal says so
    // in a line, and the number of requests stays at one.
    marriage->setServerTime(500);
    events.lines.clear();
    Run("RemoveGuest(0)");
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(LastLine(), "婚礼已到期，不能删除嘉宾！");
}

// ---- request bytes ------------------------------------------------------------------

std::vector<uint8_t> Bytes(std::initializer_list<std::pair<int, std::vector<uint8_t>>> parts, int size) {
    // All bytes not named in a part stay 0. Comparing a whole request against this also proves
    // that its gaps and the rest of its text fields are empty.
    std::vector<uint8_t> b(static_cast<size_t>(size), 0);
    for (const auto& [at, v] : parts) std::copy(v.begin(), v.end(), b.begin() + at);
    return b;
}
std::vector<uint8_t> Le32(int32_t v) {
    // Written out byte by byte, so the expected order is little-endian whatever machine runs the
    // test.
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
}
std::vector<uint8_t> Le16(int v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
std::vector<uint8_t> Txt(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST_F(MarriageTest, RequestsCarryTheirFieldsAtTheirOffsets) {
    // The four bytes of the id all differ, as do those of the wedding time below, so a swapped
    // byte order cannot pass unnoticed.
    ServerAction(99, 0x01020304, 0);
    marriage->setWeddingTime(0x11223344);
    Run("SetMarriageInfo(2, '鹊桥', 6, 0, 0)");
    out.clear();
    const std::string longName(40, 'n');
    // Both texts are longer than their fields. The name is cut to 31 and the words to 255, so each
    // field still ends with a zero. The proposal's kind is sent as a number, 2 for the second one
    // in the table.
    Run("ProposeMarriage('Hero', '" + longName + "', '烟花求婚', '" + std::string(300, 'w') + "')");
    Run("AcceptProposeMarriage(1, 4242, '小明')");
    // One argument is missing, so neither of the two given is used: the id goes out as 0 and the
    // answer as 0xFF.
    Run("AcceptProposeMarriage(1, 4242)");
    Run("OpenAcceptMarriage(9, 513)");
    // The same fallback with a 16-bit answer, which makes the missing value 0xFFFF.
    Run("OpenAcceptMarriage(9)");
    Run("DoneMarriagePreTwo()");
    Run("CancelMarriage()");
    Run("RefuseMarriage(3)");
    Run("DoneMarriage()");
    Run("ProposeMarriage('a', 'b')");
    ASSERT_EQ(out.size(), 10u);
    for (const Out& o : out) EXPECT_EQ(o.id, 1125);
    const auto head = [](const std::vector<uint8_t>& rec, int n) { return std::vector<uint8_t>(rec.begin(), rec.begin() + n); };
    EXPECT_EQ(head(out[0].rec, 330),
              Bytes({{0, {1}}, {1, Txt("Hero")}, {33, Txt(std::string(31, 'n'))}, {65, Le16(2)}, {67, Txt(std::string(255, 'w'))}},
                    330));
    EXPECT_EQ(head(out[1].rec, 40), Bytes({{0, {3}}, {1, Le32(4242)}, {5, Txt("小明")}, {37, {1}}}, 40));
    EXPECT_EQ(head(out[2].rec, 40), Bytes({{0, {3}}, {1, Le32(0)}, {37, {0xFF}}}, 40));
    EXPECT_EQ(head(out[3].rec, 8), Bytes({{0, {5}}, {1, Le32(9)}, {5, Le16(513)}}, 8));
    EXPECT_EQ(head(out[4].rec, 8), Bytes({{0, {5}}, {1, Le32(0)}, {5, Le16(0xFFFF)}}, 8));
    // Combines values from three sources: the wedding id from the server action, the time set on
    // the module, and the kind 2, place 12 and six invitations from SetMarriageInfo.
    EXPECT_EQ(head(out[5].rec, 22),
              Bytes({{0, {25}}, {1, Le32(0x01020304)}, {5, Le32(0x11223344)}, {9, {2}}, {12, Le16(12)}, {14, Le32(400)}, {18, Le16(6)}},
                    22));
    EXPECT_EQ(head(out[6].rec, 6), Bytes({{0, {33}}, {1, Le32(0x01020304)}}, 6));
    EXPECT_EQ(head(out[7].rec, 7), Bytes({{0, {35}}, {1, Le32(0x01020304)}, {5, {3}}}, 7));
    EXPECT_EQ(head(out[8].rec, 6), Bytes({{0, {39}}, {1, Le32(0x01020304)}}, 6));
    EXPECT_EQ(head(out[9].rec, 330), Bytes({{0, {1}}}, 330));  // too few arguments: all empty
}

TEST_F(MarriageTest, TimeAndGuestRequestsCarryTheirFields) {
    Zone zone("UTC0");
    // 77 is the wedding id that the requests with an id below must carry at offset 1.
    ServerAction(99, 77, At(2026, 5, 20, 9));
    out.clear();
    Run("ConfirmMarriageTime('2026年5月22日', '15时')");
    // The date differs from the one just confirmed. This request, 23, carries the wedding id, the
    // time and the last argument, and it leaves without another question about the hours.
    Run("DoneMarriagePreOne('2026年5月23日', '14时', 1)");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(std::vector<uint8_t>(out[0].rec.begin(), out[0].rec.begin() + 6), Bytes({{0, {21}}, {1, Le32(At(2026, 5, 22, 15))}}, 6));
    EXPECT_EQ(std::vector<uint8_t>(out[1].rec.begin(), out[1].rec.begin() + 11),
              Bytes({{0, {23}}, {1, Le32(77)}, {5, Le32(At(2026, 5, 23, 14))}, {9, {1}}}, 11));
    // 250 selected candidates: 200 leave, a line says the rest stayed.
    for (int i = 0; i < 250; ++i) AddBuddy("友" + std::to_string(i), 1);
    // The invited guest is not on the buddy list, so nobody is taken off it and all 250 buddies
    // remain candidates.
    Msg(GuestBlock(16, 100, 1, {"受邀"}).U8(0, 28).I32(6, At(2026, 5, 23, 14)));
    ASSERT_EQ(marriage->candidates().size(), 250u);
    Run("for i = 0, 249 do AddGuest(i) end");
    out.clear();
    events.lines.clear();
    Run("ConfirmGuestlist(5)");
    ASSERT_EQ(out.size(), 1u);
    const Out& g = out[0];
    EXPECT_EQ(g.rec[0], 29);
    EXPECT_EQ(g.I32(1), 77);
    EXPECT_EQ(g.I32(5), 5);
    EXPECT_EQ(g.U16(9), 200);
    // The character takes two bytes and the digit one, so 29 zeros fill up the 32. Nothing from an
    // earlier name or request may remain behind a short name.
    EXPECT_EQ(g.Text(11, 32), "友0" + std::string(32 - 3, '\0'));
    EXPECT_EQ(g.Text(11 + 32 * 199, 5), std::string("友199"));
    // Offset 11 + 32 * 199 + 31 = 6410 is the last byte of the record copied by the observer, so
    // the last name too ends with a zero.
    EXPECT_EQ(g.rec[11 + 32 * 199 + 31], 0);
    EXPECT_EQ(LastLine(), "一次最多邀请200位嘉宾，另外50位没有邀请！");
    out.clear();
    // Sets the clock to well before the wedding, since guests can only be removed until then.
    marriage->setServerTime(0);
    Run("RemoveGuest(0)");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(out[0].rec.begin(), out[0].rec.begin() + 43),
              Bytes({{0, {31}}, {1, Le32(77)}, {9, Le16(1)}, {11, Txt("受邀")}}, 43));
}

TEST_F(MarriageTest, WrongArgumentCountsFallBack) {
    // The first call has one argument too many and writes an empty line, so a wrong call still
    // shows up as a line.
    events.lines.clear();
    Run("MarriageLogInfo('一', '二')");
    Run("MarriageLogInfo('说')");
    ASSERT_EQ(events.lines.size(), 2u);
    EXPECT_EQ(events.lines[0].text, "");
    EXPECT_EQ(events.lines[1].text, "说");
    // Both functions return two values even when called with nothing, so a script that assigns
    // both never gets nil for lack of a result.
    EXPECT_EQ(Num("select('#', GetMarriageMoney())"), 2);
    EXPECT_EQ(Num("select('#', GetMarriageWords())"), 2);
}

}  // namespace marriagetest
