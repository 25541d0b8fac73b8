// The actor questions over the manager's list: nearest actors, the pick list
// and picking, nearby players and NPCs, anchors, attached effects; and the
// actors a skill's area would hit.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "tests/world/actor/actor_query_fixture.h"
#include "world/actor/actor_effect_view.h"
#include "world/actor/actor_query.h"
#include "world/effect/timed_objects.h"
#include "world/skill/skill_mgr.h"

using querytest::QueryTest;

namespace {

TEST_F(QueryTest, FindNearestByKindAndFilter) {
    Monster(10, 600, 500);
    Monster(11, 550, 500);
    Monster(12, 540, 530);  // 50 away, as far as 11 but listed later
    Player(20, 505, 500, "近");
    const PointXY at{500, 500};
    EXPECT_EQ(mgr->FindNearest(at, kActorMonster, nullptr)->GetId(), 11);
    EXPECT_EQ(mgr->FindNearest(at, kActorMonster, [](Actor& a) { return a.GetId() != 11; })->GetId(), 12);
    // The main player stands on the point but is never the nearest player.
    EXPECT_EQ(mgr->FindNearest(at, kActorPlayer, nullptr)->GetId(), 20);
    EXPECT_EQ(mgr->FindNearest(at, kActorNpc, nullptr), nullptr);
    // Only distances below 1,000,000 count.
    Npc(30, 500 + 1000000, 500);
    EXPECT_EQ(mgr->FindNearest(at, kActorNpc, nullptr), nullptr);
    Npc(31, 500 + 999999, 500);
    EXPECT_EQ(mgr->FindNearest(at, kActorNpc, nullptr)->GetId(), 31);
    // A removed actor is skipped while it is still listed.
    mgr->FindActor(11)->SetLifeState(kLifeRemoved);
    EXPECT_EQ(mgr->FindNearest(at, kActorMonster, nullptr)->GetId(), 12);
    // Coordinates far apart do not overflow the distance.
    Monster(13, -2000000000, -2000000000);
    EXPECT_EQ(mgr->FindNearest({2000000000, 2000000000}, kActorMonster, [](Actor& a) { return a.GetId() == 13; }),
              nullptr);
}

TEST_F(QueryTest, PickListAndPicking) {
    Monster(10, 300, 400);  // box 280..320 x 320..400
    Monster(11, 300, 410);  // in front of it
    Npc(12, 305, 400);
    Monster(13, 295, 410);  // as far forward as 11, listed later
    Monster(14, 300, 405)->SetShown(false);
    Monster(15, 900, 900);
    auto picks = [&] {
        std::vector<Actor*> listed;
        for (int i = 0; i < mgr->GetPickCount(); ++i) listed.push_back(mgr->GetPickAt(i));
        return Ids(listed);
    };
    const PointXY at{300, 380};
    EXPECT_EQ(mgr->CollectActorsAt(at, false), 4);
    EXPECT_EQ(picks(), (std::vector<int32_t>{10, 11, 12, 13})) << "list order; hidden and missed actors left out";
    EXPECT_EQ(mgr->GetPickAt(-1), nullptr);
    EXPECT_EQ(mgr->GetPickAt(4), nullptr);
    EXPECT_EQ(mgr->CollectActorsAt(at, true), 4);
    EXPECT_EQ(picks(), (std::vector<int32_t>{11, 13, 10, 12})) << "front-most first, equal y in creation order";
    EXPECT_EQ(mgr->CollectActorsAt({0, 0}, true), 0) << "the list is emptied first";

    // Picking: the smallest distance to the box centre (11: 100, 13: 125,
    // 10: 400, 12: 425); monster corpses are passed over, other kinds not.
    EXPECT_EQ(mgr->PickActorAt(at)->GetId(), 11);
    mgr->FindActor(11)->SetLifeState(kLifeDead);
    EXPECT_EQ(mgr->PickActorAt(at)->GetId(), 13);
    mgr->FindActor(13)->SetLifeState(kLifeDead);
    mgr->FindActor(12)->SetPosition(300, 420);  // npc at distance 0
    mgr->FindActor(12)->SetLifeState(kLifeDead);
    EXPECT_EQ(mgr->PickActorAt(at)->GetId(), 12);
    mgr->FindActor(12)->SetLifeState(kLifeRemoved);
    EXPECT_EQ(mgr->PickActorAt(at)->GetId(), 10) << "a removed actor is never picked";
    EXPECT_EQ(mgr->PickActorAt({2000, 2000}), nullptr);
}

// The pick list's comparison: front-most (larger y) before, equal y by the
// order the actors were made; never an actor before itself.
TEST_F(QueryTest, CompareActorDepthIsThePickOrder) {
    Actor* back = Monster(10, 300, 400);
    Actor* front = Monster(11, 300, 410);
    Actor* frontLater = Monster(12, 100, 410);
    const struct {
        Actor *a, *b;
        bool before;
    } cases[] = {
        {front, back, true},        {back, front, false},       {front, frontLater, true},
        {frontLater, front, false}, {frontLater, back, true},   {back, back, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareActorDepth(c.a, c.b), c.before) << c.a->GetId() << " before " << c.b->GetId();
}

TEST_F(QueryTest, PickingTiesAndFarCentres) {
    Monster(10, 300, 400);
    Monster(11, 300, 400);  // the same spot: the first listed wins
    EXPECT_EQ(mgr->PickActorAt({300, 390})->GetId(), 10);
    // A box whose centre is 1000 px or more away is no pick.
    class Tall : public querytest::Boxed<MonsterActor> {
    public:
        using Boxed::Boxed;
        bool HitTest(int, int) override { return true; }
        int64_t DistanceSqTo(int, int) override { return 1000000; }
    };
    mgr->RemoveActor(10);
    mgr->RemoveActor(11);
    Add(new Tall(12, Template(7)), 0, 0);
    EXPECT_EQ(mgr->CollectActorsAt({5, 5}, false), 1);
    EXPECT_EQ(mgr->PickActorAt({5, 5}), nullptr);
}

TEST_F(QueryTest, NearbyPlayersAndNpcs) {
    Player(20, 560, 500, "甲");  // 60
    Player(21, 530, 540, "乙");  // 50
    Player(22, 600, 500, "丙");  // 100: not below the range
    Npc(30, 510, 500);
    Npc(31, 505, 500);
    std::vector<Actor*> out;
    EXPECT_EQ(mgr->CollectNearbyPlayers(out, me->GetPosition(), 100, false), 2);
    EXPECT_EQ(Ids(out), (std::vector<int32_t>{20, 21})) << "list order, the main player left out";
    out.clear();
    mgr->CollectNearbyPlayers(out, me->GetPosition(), 101, true);
    EXPECT_EQ(Ids(out), (std::vector<int32_t>{21, 20, 22})) << "nearest first";
    out.clear();
    mgr->CollectNearbyNpcs(out, me->GetPosition(), 100, true);
    EXPECT_EQ(Ids(out), (std::vector<int32_t>{31, 30}));

    EXPECT_TRUE(mgr->IsNearOwnPlayer(mgr->FindActor(21), 51));
    EXPECT_FALSE(mgr->IsNearOwnPlayer(mgr->FindActor(21), 50));
    EXPECT_FALSE(mgr->IsNearOwnPlayer(mgr->FindActor(30), 500)) << "only players count";
    EXPECT_FALSE(mgr->IsNearOwnPlayer(nullptr, 500));
    EXPECT_FALSE(mgr->IsNearOwnPlayer(mgr->FindActor(21), -1));
    ctx.mainPlayer = nullptr;
    EXPECT_FALSE(mgr->IsNearOwnPlayer(mgr->FindActor(21), 500));
}

TEST_F(QueryTest, ActorAnchors) {
    Monster(10, 320, 240);
    const int32_t point[2] = {77, 88};
    PointXY out;
    EXPECT_TRUE(mgr->GetActorAnchor(out, 0, point));
    EXPECT_EQ(out.x, 77);
    EXPECT_EQ(out.y, 88);
    // The sprite's anchor kind 0 is no offset: the actor's own position.
    const int32_t kind0[2] = {0, 0};
    EXPECT_TRUE(mgr->GetActorAnchor(out, 10, kind0));
    EXPECT_EQ(out.x, 320);
    EXPECT_EQ(out.y, 240);
    // Kind 2 of a sprite whose parts are not loaded: (0, -80).
    const int32_t kind2[2] = {2, 0};
    EXPECT_TRUE(mgr->GetActorAnchor(out, 10, kind2));
    EXPECT_EQ(out.x, 320);
    EXPECT_EQ(out.y, 160);
    out = {};
    EXPECT_FALSE(mgr->GetActorAnchor(out, 99, kind0));
}

TEST_F(QueryTest, CountsLiveAttachedEffectsOfPlayersMonstersAndPets) {
    auto attach = [](Actor* a, int live, int free) {
        for (int i = 0; i < live + free; ++i) {
            AttachedEffect e;
            if (i < live) e.effect = std::make_unique<EffectObject>("none.eff", 0, 0, -1, 0.0f);
            a->AttachedEffects().push_back(std::move(e));
        }
    };
    attach(me, 1, 1);
    attach(Monster(10, 0, 0), 2, 0);
    attach(Add(new PetActor(50, Template(7)), 0, 0), 1, 2);
    attach(Npc(30, 0, 0), 3, 0);                                  // NPCs do not count
    attach(Add(new PetGroupActor(51, Template(7)), 0, 0), 1, 0);  // nor do pet groups
    EXPECT_EQ(mgr->CountAttachedEffects(), 4);
    // The effect manager's throttle asks the same count through its view.
    EXPECT_EQ(ActorEffectView(*mgr).CountAttachedEffects(), 4);
}

TEST_F(QueryTest, PickingFollowsTheDisplayMode) {
    Player(20, 300, 400, "路人");
    Npc(30, 300, 400);
    const PointXY at{300, 380};
    struct Case {
        int mode;
        std::vector<int32_t> listed;
    };
    // Mode 4 and 3 hide other players (3 keeps team mates); 5 hides nobody here.
    const Case cases[] = {{0, {20, 30}}, {3, {30}}, {4, {30}}, {5, {20, 30}}};
    for (const Case& c : cases) {
        ActorDisplay().mode = c.mode;
        mgr->CollectActorsAt(at, false);
        std::vector<Actor*> listed;
        for (int i = 0; i < mgr->GetPickCount(); ++i) listed.push_back(mgr->GetPickAt(i));
        EXPECT_EQ(Ids(listed), c.listed) << "mode " << c.mode;
    }
    ActorDisplay().mode = 3;
    PlayerTeamMember mate;
    std::strcpy(mate.name, "路人");
    me->SetTeamFromList(&mate, 1);
    EXPECT_EQ(mgr->PickActorAt(at)->GetId(), 20) << "a team mate stays pickable in mode 3";
    ActorDisplay().mode = 0;
}

}  // namespace
