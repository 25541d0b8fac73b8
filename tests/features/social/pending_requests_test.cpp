// The general queue's requests shown one at a time (PopSystemMsg): the box
// text or the typed UI event of every request, with and without its record,
// hostile texts reaching the pages as the values they were, and the
// messenger additions waiting for the messenger.
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "features/social/pending_requests.h"
#include "gameapi/ui_event_fire.h"
#include "tests/features/social/social_lists_fixture.h"
#include "uires/ui_event_ids.h"
#include "world/queue_popup.h"

namespace buddylists {

struct FiredUi {
    int index;
    UiEventArgs args;
};
std::vector<FiredUi> g_fired;

// The texts a fired event carries, as the page's script receives them.
std::vector<std::string> TextsOf(lua_State* L, const UiEventArgs& args) {
    const int top = lua_gettop(L);
    const int n = args.Push(L);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        if (lua_type(L, top + 1 + i) == LUA_TSTRING) {
            size_t len = 0;
            const char* s = lua_tolstring(L, top + 1 + i, &len);
            out.emplace_back(s, len);
        }
    lua_settop(L, top);
    return out;
}

// The string values on a state's stack, bottom first.
std::vector<std::string> TextsOfStack(lua_State* L) {
    std::vector<std::string> out;
    for (int i = 1; i <= lua_gettop(L); ++i)
        if (lua_type(L, i) == LUA_TSTRING) {
            size_t len = 0;
            const char* s = lua_tolstring(L, i, &len);
            out.emplace_back(s, len);
        }
    return out;
}

class PendingRequestsTest : public SocialLists {
protected:
    void SetUp() override {
        SocialLists::SetUp();
        SetGameUiEventTap([](int index, const UiEventArgs& args) { g_fired.push_back({index, args}); });
        g_fired.clear();
    }
    void TearDown() override {
        SetGameUiEventTap(nullptr);
        SocialLists::TearDown();
    }
    void Post(uint32_t id, const char* sender, const char* text, intptr_t data, int32_t value,
              const std::vector<uint8_t>& record) {
        data_->PostChatMsg(id, sender, text, data, value,
                           record.empty() ? nullptr : std::make_unique<RecordPayload>(record.data(), record.size()));
    }
    // The request box texts shown since the last call.
    std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const auto& d : events.dispatched)
            if (d.id == 1125) out.push_back(d.text1);
        events.dispatched.clear();
        return out;
    }
};

// A record with a name at 0 and 5, a text at 36, 37 and 71, and numbers
// where the pages read a byte, a level and a profession.
std::vector<uint8_t> Record(const std::string& name, const std::string& text) {
    std::vector<uint8_t> r(4400, 0);
    auto put = [&](int at, const std::string& s, int width) {
        std::memcpy(r.data() + at, s.data(), std::min<size_t>(s.size(), static_cast<size_t>(width - 1)));
    };
    put(0, name, 32);
    put(5, name, 32);
    put(36, text, 256);
    put(37 + 0, text, 256);  // a master request's text (its name is at 5)
    put(45, name, 32);       // the first team member
    put(71, text, 256);
    r[32] = 1;
    r[33] = 45;
    r[34] = 3;
    r[44] = 2;  // two team members
    return r;
}

TEST_F(PendingRequestsTest, EveryRequestShowsItsBoxOrItsPage) {
    struct Case {
        uint32_t id;
        int32_t value;
        intptr_t data;
        bool record;
        const char* box;  // the box text, or null
        int ui;           // the UI event, or 0
    } const cases[] = {
        {1228, 0, 7, false, "甲邀请你进行交易", 0},
        {1234, 0, 0, true, nullptr, kUiOnTeamJoinRequest},
        {1234, 0, 0, false, nullptr, kUiOnTeamJoinRequest},
        {1235, 0, 0, true, nullptr, kUiOnTeamInviteRequest},
        {1244, 0, 0, true, nullptr, kUiOnMasterRequest},
        {1244, 1, 0, true, nullptr, kUiOnApprenticeRequest},
        {1244, 0, 0, false, "甲想拜你为师", 0},
        {1244, 1, 0, false, "甲想收你为徒", 0},
        {1244, 2, 0, false, "甲想退出师门", 0},
        {1246, 0, 0, false, "甲邀请你进入家族屋", 0},
        {1278, 0, 0, true, nullptr, kUiOnBuddyRequest},
        {1278, 0, 0, false, nullptr, kUiOnBuddyRequest},
        {1281, 0, 0, false, "甲请求加为Yx好友。", 0},
        {1325, 0, 0, true, nullptr, kUiOnFamilyInviteRequest},
        {1326, 0, 0, true, nullptr, kUiOnFamilyJoinRequest},
        {1326, 0, 0, false, nullptr, kUiOnFamilyJoinRequest},
        {1327, 0, 0, false, "甲邀请家族结盟。\n甲所在家族：话", 0},
        {1328, 0, 0, false, "甲请求取消敌对家族。\n甲所在家族：话", 0},
        {1333, 0, 0, false, "甲申请使用家族仓库的授权。", 0},
        {1438, 0, 0, false, "话", 0},
        {1439, 0, 0, false, "甲请求将队长转让给你:\n  话", 0},
        {1440, 0, 7, false, nullptr, kUiOnLetterUse},
        {1440, 0, 5, false, nullptr, 0},
        {1441, 0, 0, true, nullptr, kUiOnPendingRequest1441},
        {1442, 0, 0, false, "领地战争开始了, 您是否确定马上进入战场?", 0},
        {1443, 0, 0, false, nullptr, kUiOnPendingRequest1443},
        {1451, 0, 0, false, "甲邀请你同乘", 0},
        {1452, 0, 0, false, "甲邀请你话", 0},
        {1453, 0, 0, false, "甲邀请你加入战队[话]", 0},
        {1454, 0, 0, false, "甲申请加入战队", 0},
    };
    for (const Case& c : cases) {
        Post(c.id, "甲", "话", c.data, c.value, c.record ? Record("甲", "话") : std::vector<uint8_t>{});
        Boxes();
        g_fired.clear();
        Run("PopSystemMsg()");
        const std::vector<std::string> boxes = Boxes();
        if (c.box) {
            ASSERT_EQ(boxes.size(), 1u) << c.id;
            EXPECT_EQ(boxes[0], c.box) << c.id;
            EXPECT_EQ(data_->messageBoxCode(), 3);
        } else {
            EXPECT_TRUE(boxes.empty()) << c.id;
        }
        ASSERT_EQ(g_fired.size(), c.ui ? 1u : 0u) << c.id << "/" << c.value << (c.record ? " with record" : "");
        if (c.ui) {
            EXPECT_EQ(g_fired[0].index, c.ui) << c.id;
        }
        data_->ForgetMessageBox();
    }
    // The record's fields reach the pages: the master request's requester.
    Post(1244, "甲", "", 0, 0, Record("乙", "拜师"));
    g_fired.clear();
    Run("PopSystemMsg()");
    ASSERT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(TextsOf(data_->scriptHost()->GetLuaState(), g_fired[0].args)[0], "乙");
    // A team invitation's members past its count (2) lose their names.
    Post(1235, "队", "模式", 0, 0, Record("乙", ""));
    g_fired.clear();
    Run("PopSystemMsg()");
    ASSERT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(g_fired[0].args.Count(), 18u);
    // A join request's text follows the asker's 70-byte member record.
    std::vector<uint8_t> join(397, 0);
    std::memcpy(join.data(), "新人", std::strlen("新人"));
    std::memcpy(join.data() + 70, "想加入", std::strlen("想加入"));
    join[71 + std::strlen("想加入")] = 'x';  // a byte past the text's end is no part of it
    Post(1326, "新人", "", 0, 0, join);
    g_fired.clear();
    Run("PopSystemMsg()");
    ASSERT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(TextsOf(data_->scriptHost()->GetLuaState(), g_fired[0].args).back(), "想加入");
    // The land war's alliance card: the family and its leader reach the page.
    std::vector<uint8_t> card(63, 0);
    std::memcpy(card.data() + 10, "朱雀", 4);
    std::memcpy(card.data() + 26, "族长丙", 6);
    card[58] = 5;
    Post(1441, "朱雀", "", 0, 0, card);
    g_fired.clear();
    Run("PopSystemMsg()");
    ASSERT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(g_fired[0].args.ToScriptText(), "'朱雀','族长丙',5,0,0");
    // The trade request in safe mode shows nothing of its own.
}

TEST_F(PendingRequestsTest, AnEmptyQueueOnlyTellsItsLength) {
    Run("PopSystemMsg()");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(g_fired.empty());
    Post(1228, "甲", "", 0, 0, {});
    Post(1246, "乙", "", 0, 0, {});
    events.dispatched.clear();
    Run("PopSystemMsg()");
    EXPECT_TRUE(events.HasEvent(1308, 1, 0));
    Run("PopSystemMsg() PopSystemMsg()");
    EXPECT_TRUE(events.HasEvent(1308, 0, 0));
}

TEST_F(PendingRequestsTest, HostileTextsReachThePagesAsTheyWere) {
    const std::vector<std::string> corpus = {
        "'", "\\", "\"", "]]", "--", "a\rb", "%s%s%n", "\x81\x5C", "abc\x81", "'); sentinel = 1; --",
        "]] sentinel = 1 --[[", "名字'\\\"]]--\r\n", std::string(300, '\\'),
    };
    lua_State* L = data_->scriptHost()->GetLuaState();
    for (const std::string& text : corpus) {
        const std::string name = text.substr(0, 31);
        for (uint32_t id : {1234u, 1235u, 1244u, 1278u, 1325u, 1326u, 1440u, 1441u, 1443u}) {
            std::vector<uint8_t> rec = Record(name, text);
            Post(id, name.c_str(), text.c_str(), 7, 0, rec);
            g_fired.clear();
            Run("PopSystemMsg()");
            ASSERT_EQ(g_fired.size(), 1u) << id;
            // The script text of the arguments gives back exactly the values pushed.
            const UiEventArgs& args = g_fired[0].args;
            const std::vector<std::string> pushed = TextsOf(L, args);
            lua_State* bare = luaL_newstate();
            ASSERT_EQ(luaL_loadstring(bare, ("return " + args.ToScriptText()).c_str()), 0) << id;
            ASSERT_EQ(lua_pcall(bare, 0, LUA_MULTRET, 0), 0) << id;
            EXPECT_EQ(TextsOfStack(bare), pushed) << id;
            lua_getglobal(bare, "sentinel");
            EXPECT_TRUE(lua_isnil(bare, -1)) << id;
            lua_close(bare);
        }
    }
    lua_getglobal(L, "sentinel");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
}

TEST_F(PendingRequestsTest, APostPopsAtOnceWhenThePlayerAsksForIt) {
    role->SetSetting(40, 1);
    Post(1246, "甲", "", 0, 0, {});
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"甲邀请你进入家族屋"}));
    EXPECT_EQ(CountInLog("QueuePopup not available"), 0);
    // While the UI shows a request (query 6) the next one waits.
    events.queries[6] = 1;
    Post(1228, "乙", "", 0, 0, {});
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(data_->GetMsgQueue(1308).Size(), 1);
    role->SetSetting(40, 0);
}

TEST_F(PendingRequestsTest, MessengerAdditionsWaitTimeOutOrGoOut) {
    YxAddQueue q;
    for (int i = 0; i < 21; ++i) EXPECT_TRUE(q.Add("n" + std::to_string(i), 1000)) << i;
    EXPECT_FALSE(q.Add("n21", 1000)) << "the 22nd is refused";
    EXPECT_TRUE(events.HasLine("申请添加Yx好友的队列已满，请稍候再添加Yx好友！"));
    q.Tick(1000 + YxAddQueue::kTimeoutMs - 1, false);
    EXPECT_EQ(q.size(), 21);
    // The messenger connects in the frame the wait ends: too late.
    sent.clear();
    q.Tick(1000 + YxAddQueue::kTimeoutMs, true);
    EXPECT_EQ(q.size(), 0);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(events.HasLine("连接外部Yx超时，加好友失败！"));
    // Connected in time: every name goes out with an empty text.
    q.Add("甲", 5000);
    q.Add("乙", 5000);
    q.Tick(6000, true);
    EXPECT_EQ(q.size(), 0);
    EXPECT_FALSE(q.pending());
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_TRUE(events.HasLine("外部Yx已连上, 正在向乙申请加Yx好友，请等待对方回应！"));
    // By the messenger's state.
    struct Case {
        int state;
        const char* line;
        int queued, sent;
    } const cases[] = {
        {0, "外部Yx未启动！", 0, 0},
        {1, "正在连接到外部Yx，请稍候！", 1, 0},
        {2, "外部Yx处于离线状态，上线后才能添加好友！", 0, 0},
        {3, "外部Yx登录失败，上线后才能添加好友！", 0, 0},
        {4, "正在申请加Yx好友，请等待对方回应！", 0, 1},
    };
    for (const Case& c : cases) {
        YxAddQueue fresh;
        sent.clear();
        events.lines.clear();
        RequestYxBuddy(fresh, "丙", "hi", c.state, 10);
        EXPECT_TRUE(events.HasLine(c.line)) << c.state;
        EXPECT_EQ(fresh.size(), c.queued) << c.state;
        EXPECT_EQ(static_cast<int>(sent.size()), c.sent) << c.state;
    }
    // The real bridge answers "not started".
    events.lines.clear();
    Run("YxBuddyReqAdd('Ann', 'hi')");
    EXPECT_TRUE(events.HasLine("外部Yx未启动！"));
}

TEST_F(PendingRequestsTest, FamilyAnswersGoOnlyToTheirOwnRequests) {
    Post(1325, "族长", "", 0, 0, Record("族长", "欢迎"));
    data_->GetMsgQueue(1308).PopFront();
    sent.clear();
    Run("AcceptJoinFamily(true)");
    EXPECT_TRUE(sent.empty()) << "an invitation is no join request";
    Run("AcceptFamilyInvite(true)");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Text(1), "族长");
    Post(1326, "新人", "", 0, 0, Record("新人", ""));
    data_->GetMsgQueue(1308).PopFront();
    sent.clear();
    Run("AcceptFamilyInvite(true)");
    EXPECT_TRUE(sent.empty());
    Run("AcceptJoinFamily(false)");
    EXPECT_EQ(sent.size(), 1u);
    // The family lists wait for the family module: neutral answers.
    EXPECT_EQ(Num("FamilyFindByName('x')"), -1);
    EXPECT_EQ(Str("GetFamilyListItemName(0)"), "");
    EXPECT_EQ(Str("GetFamilyMemberListItemName(0)"), "");
}

TEST_F(PendingRequestsTest, ChatShortcutsAndPrivateTalk) {
    struct Case {
        const char* call;
        int kind;
    } const cases[] = {{"ChatClan('hi')", 6}, {"ChatBuddy('hi')", 7}, {"ChatItem('hi')", 8}};
    me->SetGameMaster(true);  // no pause between the lines
    for (const Case& c : cases) {
        sent.clear();
        Run(c.call);
        ASSERT_EQ(sent.size(), 1u) << c.call;
        EXPECT_EQ(sent[0].id, 12);
        EXPECT_EQ(sent[0].rec[0], c.kind) << c.call;
    }
    // An offline buddy out of view cannot be talked to.
    Send(32, worldmsg::Body(3 + 37).U8(0, 0).U8(2, 1).Text(3, "Ann"));
    sent.clear();
    events.dispatched.clear();
    Run("GossipTalk('Ann', 'hello')");
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(events.HasLine("好友不在线，不能启动私聊"));
    EXPECT_EQ(events.CountEvent(1275), 0);
    Run("GossipTalk('Stranger', 'hello')");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rec[0], 10);
    EXPECT_EQ(sent[0].Text(1), "Stranger");
    EXPECT_EQ(events.CountEvent(1275), 1);
    Run("SetOnlineStatus(2)");
    EXPECT_EQ(Num("GetOnlineStatus()"), 2);
}

}  // namespace buddylists
