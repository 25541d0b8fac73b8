// The team queries over a main player and players in view: the team a
// player is in and the entries a player's menu offers, case by case.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/gameapi/support/gameapi_fixture.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/actor/player_team.h"
#include "world/game_data.h"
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
