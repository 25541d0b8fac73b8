// The team queries over a main player and players in view: the team a
// player is in and the entries a player's menu offers, case by case.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/requests/request_writer.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/actor/player_team.h"
#include "world/game_data.h"
#include "world/msg_queue.h"
#include "world/player/main_player.h"

namespace apitest {
namespace {

class TeamFunctionsTest : public GameApiTest {
protected:
    void SetUp() override {
        GameApiTest::SetUp();
        Make();
    }
    std::string Call(const std::string& expr) {
        Run("r = " + expr);
        return Global("r");
    }
    std::string Info(const std::string& args = "") {
        return Call("(function(t) return t.name .. ',' .. t.nmember .. ',' .. tostring(t.isleader) end)(TeamGetInfo(" +
                    args + "))");
    }
    CMainPlayer* MakeMe() {
        CMainPlayer* me = data->CreateMainPlayer(-1);
        if (me) {
            me->SetId(7);
            me->SetName("我");
        }
        return me;
    }
    void TearDown() override {
        SetRequestObserver(nullptr);
        for (const auto& p : others_)
            if (g_pActorMgr) g_pActorMgr->RemoveActor(p->GetId());
        others_.clear();
        GameApiTest::TearDown();
    }
    // Another player in view.
    PlayerActor* Other(int32_t id, const char* name) {
        if (!g_pActorMgr) return nullptr;
        others_.push_back(RefPtr<PlayerActor>::Adopt(new PlayerActor(id, nullptr)));
        others_.back()->SetName(name);
        g_pActorMgr->AddActor(others_.back().get());
        return others_.back().get();
    }
    std::vector<RefPtr<PlayerActor>> others_;
    // A team of the names in order; the leader is flagged.
    static void Team(PlayerActor& p, const char* teamName, std::vector<const char*> names, const char* leader) {
        std::vector<PlayerTeamMember> members;
        for (const char* n : names) {
            PlayerTeamMember m;
            std::strncpy(m.name, n, sizeof m.name - 1);
            m.flag = std::strcmp(n, leader) == 0 ? PlayerTeam::kLeaderFlag : 0;
            members.push_back(m);
        }
        p.UpdateTeamFromList(members.data(), static_cast<int>(members.size()));
        std::strncpy(p.GetTeam()->name, teamName, sizeof p.GetTeam()->name - 1);
    }
};

TEST_F(TeamFunctionsTest, TeamGetInfoNamesTheTeamItsSizeAndWhetherTheMainPlayerLeads) {
    EXPECT_EQ(Info(), "none,0,nil");
    CMainPlayer* me = MakeMe();
    ASSERT_NE(me, nullptr) << Log();
    PlayerActor* ann = Other(31, "Ann");
    ASSERT_NE(ann, nullptr) << Log();
    EXPECT_EQ(Info(), "none,0,nil");
    Team(*me, "红队", {"我", "Ann"}, "我");
    EXPECT_EQ(Info(), "红队,2,1");
    Team(*me, "红队", {"我", "Ann"}, "Ann");
    EXPECT_EQ(Info(), "红队,2,0");
    // Another player in view is asked about by name; not in view, the main player.
    EXPECT_EQ(Info("'Ann'"), "none,0,nil");
    Team(*ann, "蓝队", {"Ann", "Bob", "Cy"}, "Ann");
    EXPECT_EQ(Info("'Ann'"), "蓝队,3,0");
    EXPECT_EQ(Info("'Nobody'"), "红队,2,0");
    // A team not listed yet counts its own player.
    Team(*me, "空队", {}, "");
    EXPECT_EQ(Info(), "空队,1,true");
}

TEST_F(TeamFunctionsTest, TheMenuTypeFollowsBothPlayersTeams) {
    EXPECT_EQ(Call("GetTeamMenuType('Ann')"), "-1");  // no main player
    CMainPlayer* me = MakeMe();
    ASSERT_NE(me, nullptr) << Log();
    PlayerActor* ann = Other(31, "Ann");
    PlayerActor* bob = Other(32, "Bob");
    ASSERT_TRUE(ann && bob) << Log();
    struct Case {
        const char* what;
        std::vector<const char*> mine, anns;
        const char *myLeader, *annsLeader, *name;
        const char* type;
    } const cases[] = {
        {"no teams", {}, {}, "", "", "Ann", "0"},
        {"Ann leads a team", {}, {"Ann", "Bob"}, "", "Ann", "Ann", "1"},
        {"Ann is only a member", {}, {"Bob", "Ann"}, "", "Bob", "Ann", "-1"},
        {"I lead, Ann has none", {"我", "Cy"}, {}, "我", "", "Ann", "2"},
        {"I lead Ann", {"我", "Ann"}, {"我", "Ann"}, "我", "我", "Ann", "3"},
        {"Ann is in my team, not mine to lead", {"Cy", "我", "Ann"}, {"Cy", "我", "Ann"}, "Cy", "Cy", "Ann", "4"},
        {"a member of my team out of view", {"我", "Dan"}, {}, "我", "", "Dan", "3"},
        {"out of view, not led by me", {"Dan", "我"}, {}, "Dan", "", "Dan", "-1"},
        {"out of view, no team", {}, {}, "", "", "Dan", "-1"},
        {"both in other teams", {"我", "Cy"}, {"Ann", "Bob"}, "我", "Ann", "Ann", "-1"},
    };
    for (const Case& c : cases) {
        me->ClearTeam();
        ann->ClearTeam();
        if (!c.mine.empty()) Team(*me, "甲", c.mine, c.myLeader);
        if (!c.anns.empty()) Team(*ann, "乙", c.anns, c.annsLeader);
        EXPECT_EQ(Call("GetTeamMenuType('" + std::string(c.name) + "')"), c.type) << c.what;
    }
}

}  // namespace
}  // namespace apitest

namespace apitest {
namespace {

// The team requests as they leave: "id:sub" and the fields a case names.
class TeamRequestsTest : public TeamFunctionsTest {
protected:
    void SetUp() override {
        TeamFunctionsTest::SetUp();
        ShowScreen("entry");
        SetRequestObserver([this](int id, const uint8_t* record) {
            sent.push_back(std::to_string(id) + ":" + std::to_string(record[0]));
            names.emplace_back(reinterpret_cast<const char*>(record + 1), strnlen(reinterpret_cast<const char*>(record + 1), 32));
            std::memcpy(&value, record + 1, 4);
        });
        me = MakeMe();
        ASSERT_NE(me, nullptr);
        ann = Other(31, "Ann");
        Run("fired = ''");
    }
    std::string Lines() { return Global("fired"); }
    // A waiting request of that event from that sender, taken up for an answer.
    void Answering(uint32_t eventId, const char* sender) {
        MsgQueue& q = data->GetMsgQueue(eventId);
        q.Post(eventId, sender, "", 0, 0);
        q.PopFront();
    }
    CMainPlayer* me = nullptr;
    PlayerActor* ann = nullptr;
    std::vector<std::string> sent, names;
    int32_t value = 0;
};

TEST_F(TeamRequestsTest, AnswersGoToTheSenderOfTheWaitingRequestOfTheirKind) {
    Run("TeamAcceptInvite(true) TeamAcceptJoin(1)");
    EXPECT_TRUE(sent.empty()) << "nothing waits";
    Answering(1235, "Cy");
    Run("TeamAcceptJoin(1)");
    EXPECT_TRUE(sent.empty()) << "the waiting request is an invitation";
    Run("TeamAcceptInvite(true) TeamAcceptInvite(false) TeamAcceptInvite(0)");
    EXPECT_EQ(sent, (std::vector<std::string>{"27:2", "27:3", "27:3"}));
    EXPECT_EQ(names[0], "Cy");
    sent.clear();
    names.clear();
    Answering(1234, "Dan");
    Run("TeamAcceptJoin(1) TeamAcceptJoin(false)");
    EXPECT_EQ(sent, (std::vector<std::string>{"27:5", "27:6"}));
    EXPECT_EQ(names[0], "Dan");
}

TEST_F(TeamRequestsTest, JoinAndLeadershipNeedThePlayerInView) {
    Run("TeamJoin('Nobody')");
    EXPECT_TRUE(sent.empty());
    Run("TeamJoin('Ann', 'hi')");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rfind("27:", 0), 0u);
    EXPECT_NE(Lines().find("入队请求正在处理中"), std::string::npos);
    sent.clear();
    // Ann in view but not in the team, then in it.
    Run("fired = '' TeamChangePos('Ann')");
    EXPECT_TRUE(sent.empty());
    EXPECT_NE(Lines().find("要转让的队员不在视野"), std::string::npos);
    Team(*me, "甲", {"我", "Ann"}, "我");
    Run("fired = '' TeamChangePos('Ann', 'yours')");
    EXPECT_EQ(sent, (std::vector<std::string>{"27:13"}));
    EXPECT_EQ(value, 31);
    EXPECT_NE(Lines().find("转让队长请求正在处理中"), std::string::npos);
}

TEST_F(TeamRequestsTest, AnInvitationGoesToAPlayerInViewByName) {
    struct Case {
        const char* call;
        const char* result;
        size_t sent;
    } const cases[] = {
        {"TeamInvite('Ann', '一起走')", "1", 1},
        {"TeamInvite('Ann')", "1", 1},
        {"TeamInvite('Nobody', 'x')", "0", 0},
        {"TeamInvite(31, 'x')", "0", 0},  // a name, not an actor id
        {"TeamInvite()", "0", 0},
    };
    for (const Case& c : cases) {
        sent.clear();
        value = 0;
        Run("r = " + std::string(c.call));
        EXPECT_EQ(Global("r"), c.result) << c.call;
        ASSERT_EQ(sent.size(), c.sent) << c.call;
        if (c.sent) {
            EXPECT_EQ(sent[0], "27:12") << c.call;
            EXPECT_EQ(value & 0xFF, 1) << "one player";
        }
    }
}

TEST_F(TeamRequestsTest, LeavingKickingDismissingAndFollowing) {
    struct Case {
        std::vector<const char*> team;
        const char* call;
        const char* sent;
    } const cases[] = {
        {{}, "TeamLeave()", "27:8"},
        {{"我"}, "TeamLeave()", "27:9"},
        {{"我", "Ann"}, "TeamLeave()", "27:8"},
        {{"我", "Ann"}, "TeamKickout('Ann')", "27:7"},
        {{"我", "Ann"}, "TeamDismiss()", "27:9"},
        {{"我", "Ann"}, "TeamFollow()", "27:10"},
    };
    for (const Case& c : cases) {
        me->ClearTeam();
        if (!c.team.empty()) Team(*me, "甲", c.team, "我");
        sent.clear();
        Run(c.call);
        EXPECT_EQ(sent, (std::vector<std::string>{c.sent})) << c.call;
    }
    Run("TeamKickout('Ann')");
    EXPECT_EQ(names.back(), "Ann");
    // A player keeping a stall does not follow.
    sent.clear();
    me->SetStallState(kStallOpen, "小店");
    Run("fired = '' TeamFollow()");
    EXPECT_TRUE(sent.empty());
    EXPECT_NE(Lines().find("开店或者打工状态不能跟随玩家"), std::string::npos);
}

}  // namespace
}  // namespace apitest
