// The team-search page's near-player list, its sorting and the profession
// names; the filled-slot count of an item container; the bouncing point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gameapi/support/gameapi_fixture.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/game_data.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"

namespace apitest {
namespace {

struct Someone {
    int id;
    const char* name;
    int x, y;
    int gender, profession, level, value;
};

class NearPlayersTest : public GameApiTest {
protected:
    void SetUp() override {
        GameApiTest::SetUp();
        Make();
        ShowScreen("entry");
    }
    void MakeMainPlayer() {
        me = data->CreateMainPlayer(-1);
        ASSERT_NE(me, nullptr);
        me->SetPosition(1000, 1000);
    }
    void TearDown() override {
        for (auto& p : players) data->actorMgr()->DeleteActor(p->GetId());
        players.clear();
        GameApiTest::TearDown();
    }
    PlayerActor* Add(const Someone& s) {
        auto p = RefPtr<PlayerActor>::Adopt(new PlayerActor(s.id, nullptr));
        p->SetName(s.name);
        p->SetPosition(s.x, s.y);
        p->SetGender(s.gender);
        p->SetProfession(s.profession);
        p->Attrib().SetValue(42, s.level);
        p->Attrib().SetValue(133, s.value);
        data->actorMgr()->AddActor(p.get());
        players.push_back(p);
        return p.get();
    }
    std::string Call(const std::string& expr) {
        Run("r = " + expr);
        return Global("r");
    }
    // The list's names in order, after an update.
    std::string Names() {
        Run("names = '' for i = 0, UpdateNearPlayers() - 1 do names = names .. GetNearPlayerListName(i) .. ';' end");
        return Global("names");
    }
    // The names in their current (sorted) order, without refilling.
    std::string Sorted(int key) {
        Run("SortNearPlayers(" + std::to_string(key) + ") names = '' for i = 0, 9 do names = names .. GetNearPlayerListName(i) end");
        return Global("names");
    }
    CMainPlayer* me = nullptr;
    std::vector<RefPtr<PlayerActor>> players;
};

TEST_F(NearPlayersTest, PlayersWithinAThousandOfTheMainPlayerNearestFirst) {
    MakeMainPlayer();
    EXPECT_EQ(Call("UpdateNearPlayers()"), "0");
    Add({21, "远客", 1000, 2000, 0, 1, 10, 0});  // 1,000 away: outside
    Add({22, "近邻", 1100, 1000, 1, 2, 20, 0});
    Add({23, "身边", 1010, 1010, 0, 3, 30, 0});
    EXPECT_EQ(Names(), "身边;近邻;");
    EXPECT_EQ(Call("GetNearPlayerListName(2)"), "");
    EXPECT_EQ(Call("GetNearPlayerListName(-1)"), "");
    // The main player moves: the list follows on the next update only.
    me->SetPosition(1000, 1900);
    EXPECT_EQ(Call("GetNearPlayerListName(0)"), "身边");
    EXPECT_EQ(Names(), "远客;身边;近邻;");
    // One leaving view is gone from the next list.
    data->actorMgr()->DeleteActor(23);
    EXPECT_EQ(Names(), "远客;近邻;");
}

TEST_F(NearPlayersTest, SortingByAColumnFlipsOnTheSameColumn) {
    MakeMainPlayer();
    Add({31, "b", 1001, 1000, 1, 4, 50, 7});
    Add({32, "c", 1002, 1000, 0, 2, 10, 9});
    Add({33, "a", 1003, 1000, 1, 9, 30, 8});
    ASSERT_EQ(Names(), "b;c;a;");
    // The sort order lives as long as the program: a sort by another key
    // first, so the name sort below starts ascending whatever ran before.
    Sorted(99);
    const struct {
        int key;
        const char* order;
    } cases[] = {
        {1, "abc"},  // name, ascending
        {1, "cba"},  // the same key again: descending
        {2, "cba"},  // profession 2, 4, 9
        {4, "bac"},  // value 7, 8, 9
        {4, "cab"},
        {7, "cab"},  // any other key: level 10, 30, 50
        {0, "cab"},  // gender 0 first; equal genders keep their order
    };
    for (const auto& c : cases) EXPECT_EQ(Sorted(c.key), c.order) << "key " << c.key;
}

TEST_F(NearPlayersTest, ProfessionNamesFromOne) {
    Run("t, n = GetProfInfo()");
    EXPECT_EQ(Global("n"), "11");
    EXPECT_EQ(Call("t[1]"), "初行者");
    EXPECT_EQ(Call("t[5]"), "药师");
    EXPECT_EQ(Call("t[11]"), "冰火行者/诛魔法仙");
    EXPECT_EQ(Call("t[0]"), "nil");
}

TEST_F(NearPlayersTest, WithoutAMainPlayerTheListIsEmpty) {
    Add({41, "某人", 1000, 1000, 0, 1, 1, 0});
    EXPECT_EQ(Call("UpdateNearPlayers()"), "0");
    EXPECT_EQ(Call("GetNearPlayerListName(0)"), "");
}

TEST_F(NearPlayersTest, FilledSlotsOfAContainer) {
    ASSERT_NE(g_pItemMgr, nullptr);
    g_pItemMgr->CreateContainers();
    CItemContainer* preview = g_pItemMgr->GetContainer(40);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(Call("GetNumUsedSlot(40)"), "0");
    preview->SetAt(1, 1001, 2, 1);
    preview->SetAt(7, 1002, 2, 1);
    EXPECT_EQ(Call("GetNumUsedSlot(40)"), "2");
    preview->RemoveAt(1);
    EXPECT_EQ(Call("GetNumUsedSlot(40)"), "1");
    // Containers the item manager does not have count as empty.
    EXPECT_EQ(Call("GetNumUsedSlot(59)"), "0");
    EXPECT_EQ(Call("GetNumUsedSlot(-1)"), "0");
}

TEST_F(NearPlayersTest, TheBouncingPointStopsAtTheEdgesAndTurns) {
    // Area 0..100 x 0..100, a 10 x 10 object, 50 units a second.
    Run("SetMathPara(10, 10, 0, 0, 100, 100, 50)");
    // A step long enough to leave the area on every side ends on its edge.
    Run("x, y = GenNextPoint(95, 50, 100000)");
    const int x = std::stoi(Global("x")), y = std::stoi(Global("y"));
    EXPECT_TRUE(x == 0 || x == 90) << x;
    EXPECT_TRUE(y == 0 || y == 90 || y == 50) << y;
    // A zero step stays put inside the area.
    Run("x, y = GenNextPoint(40, 40, 0)");
    EXPECT_EQ(Global("x"), "40");
    EXPECT_EQ(Global("y"), "40");
    // Far-out starting points land on the area's edges, never past them.
    Run("x, y = GenNextPoint(2147483647, -2147483647, 1000)");
    EXPECT_EQ(Global("x"), "90");
    EXPECT_EQ(Global("y"), "0");
}

}  // namespace
}  // namespace apitest
