// NPC chat and task marks, drops, pets that follow their owner, pet-group
// formations and footmarks that fade and remove themselves.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/avatar_sprite.h"
#include "gfx/map/map_companion.h"
#include "tests/world/support/actor_fixture.h"

using worldtest::ActorTest;
using worldtest::TestMainPlayer;

namespace {

class ActorKindsTest : public ActorTest {
protected:
    // The static_cast is unchecked, so the kind passed to CreateActor must match the class cast
    // to.
    NpcActor* Npc(int32_t id) { return static_cast<NpcActor*>(mgr->CreateActor(id, kActorNpc, 12, 0, 0)); }
    FootmarkActor* Footmark(int32_t id, int lifeMs) {
        auto* f = static_cast<FootmarkActor*>(mgr->CreateFootmark(id, kActorFootmark, 901));
        // The life goes in twice, as whole seconds and in milliseconds. The integer division drops
        // a remainder: 3000 gives 3, but 999 would give 0.
        f->SetLife(lifeMs / 1000, lifeMs);
        return f;
    }
    // An open 2048 x 2048 map of 16 px cells.
    void OpenMap() {
        MapMask mask;
        mask.columns = mask.rows = 128;
        mask.cellWidth = mask.cellHeight = 16;
        mask.pixelWidth = mask.pixelHeight = 2048;
        mask.cells.assign(128 * 128, 0);
        ASSERT_TRUE(finder.Init(mask));
        ctx.pathFinder = &finder;
    }
    // A member rather than a local of OpenMap, because ctx keeps its address for the rest of the
    // test.
    PathFinder finder;
};

TEST_F(ActorKindsTest, TaskMarksShowTheLowestMark) {
    NpcActor* npc = Npc(3);
    // A mark is state * 256 + level: task 1 with state 1 and level 2 gives 0x102. The list is kept
    // ascending and its first entry is the one shown, so the unknown task's 0xFFFF sorts last.
    features.taskStates = {{1, 1}, {2, 1}, {3, 0}, {4, -1}};
    features.taskLevels = {{1, 2}, {2, 0}, {3, 1}};
    npc->AddTaskMark(1);  // 0x102
    npc->AddTaskMark(2);  // 0x100, now first
    npc->AddTaskMark(4);  // finished: no entry
    npc->AddTaskMark(9);  // unknown: listed without a mark
    ASSERT_EQ(npc->TaskMarks().size(), 3u);
    EXPECT_EQ(npc->TaskMarks()[0].mark, 0x100);
    EXPECT_EQ(npc->TaskMarks()[1].mark, 0x102);
    EXPECT_EQ(npc->TaskMarks()[2].mark, 0xFFFF);
    EXPECT_EQ(npc->GetShownMarkState(), 1);
    EXPECT_EQ(npc->GetShownMarkKind(), 0);  // "02.eff"
    EXPECT_EQ(features.taskNpcs[1], 3);
    npc->AddTaskMark(3);  // accepted: 0x001 goes first
    EXPECT_EQ(npc->GetShownMarkState(), 0);
    EXPECT_EQ(npc->GetShownMarkKind(), 1);
    // The accepted task becomes acceptable: the entries are ordered anew.
    features.taskStates[3] = 1;
    // Task 3 goes from 0x001 to 0x101, which falls between task 2's 0x100 and task 1's 0x102.
    npc->RefreshTaskMarks();
    EXPECT_EQ(npc->TaskMarks()[0].task, 2);
    EXPECT_EQ(npc->TaskMarks()[1].task, 3);
    EXPECT_EQ(npc->GetShownMarkState(), 1);
    EXPECT_EQ(npc->GetShownMarkKind(), 0);
    npc->RemoveTaskMark(2);
    EXPECT_EQ(npc->GetShownMarkKind(), 1);
    features.taskStates[1] = -1;
    // State -1 makes the update drop the entry, which leaves task 3 and the unknown task 9.
    npc->UpdateTaskMark(1);
    EXPECT_EQ(npc->TaskMarks().size(), 2u);
    npc->ShowTaskMark(255, 255);
    EXPECT_EQ(npc->GetShownMarkState(), -1);
    npc->ClearTaskMarks();
    EXPECT_TRUE(npc->TaskMarks().empty());
    EXPECT_EQ(features.removedNpcs.back(), 3);
}

TEST_F(ActorKindsTest, NpcChatsEveryTwentySecondsUnlessBusy) {
    NpcActor* npc = Npc(3);
    npc->AddChatText(101);
    for (int i = 0; i < 40; ++i) npc->AddChatText(102);
    EXPECT_EQ(npc->GetChatTextCount(), NpcActor::kMaxChatTexts);
    EXPECT_LT(npc->GetChatTimer(), NpcActor::kChatIntervalMs);
    // One millisecond past the full interval fires the chat wherever the timer started. The timer
    // then restarts at 0 instead of keeping the overshoot.
    Frame(NpcActor::kChatIntervalMs + 1);
    EXPECT_EQ(npc->GetNextChatIndex(), 1);
    EXPECT_EQ(npc->GetChatTimer(), 0);
    // Facing somebody: no chat, and it turns home once the panel closes.
    npc->SetHomeFacing(90.0f);
    Actor* p = mgr->CreateActor(4, kActorPlayer, 141, 0, 0);
    p->SetPosition(npc->X() + 100, npc->Y());
    npc->HandleEvent(kEventFaceActor, 4, 0);
    EXPECT_TRUE(npc->IsFacingSomeone());
    // State 1 with this NPC's id keeps it facing the player, so a whole interval passes and the
    // index stays 1.
    features.npcState = 1;
    features.npcId = 3;
    Frame(NpcActor::kChatIntervalMs + 1);
    EXPECT_EQ(npc->GetNextChatIndex(), 1);
    features.npcState = 0;
    // One millisecond is enough, as the turn home depends on the panel state and not on a timer.
    Frame(1);
    EXPECT_FALSE(npc->IsFacingSomeone());
    EXPECT_EQ(static_cast<int>(npc->GetDirection()), 90);
    npc->SetTimer(90500);
    EXPECT_TRUE(npc->IsCountdownShown());
    Frame(500);
    EXPECT_EQ(npc->GetCountdown(), 90000);
}

TEST_F(ActorKindsTest, DropOwnersAndTheirColours) {
    TestMainPlayer* mp = MakeMainPlayer();
    mp->SetName("甲");
    auto* d = static_cast<DropActor*>(mgr->CreateActor(5, kActorDrop, 1001, 0, 0));
    d->SetItemId(1001);
    // Kind 2 reserves the drop for a team by name, for 1000 ms. The main player has no team yet,
    // so he may not pick and the name is red.
    d->SetOwner(2, "队伍", 1000);
    EXPECT_FALSE(d->CanPick());
    EXPECT_EQ(d->GetNameColor(), 0xFFFF0000u);
    PlayerTeamMember m = {};
    strcpy(m.name, "甲");
    mp->SetTeamFromList(&m, 1);
    // The name is compared with the drop's owner, and it can be written only once the list has
    // made the team.
    strcpy(mp->GetTeam()->name, "队伍");
    EXPECT_TRUE(d->CanPick());
    EXPECT_EQ(d->GetNameColor(), features.qualityColour);
    mp->ClearTeam();
    // 1001 ms outlasts the reservation: the owner kind falls back to 0 and the drop is free even
    // without a team.
    Frame(1001);
    EXPECT_EQ(d->GetOwnerKind(), 0);
    EXPECT_TRUE(d->CanPick());
    d->SetOwner(1, "乙", 5000);
    EXPECT_FALSE(d->CanPick());
    ctx.mainPlayer = nullptr;
    EXPECT_FALSE(d->CanPick());
}

TEST_F(ActorKindsTest, OwnPetFollowsWithinFiftyPixels) {
    OpenMap();
    TestMainPlayer* mp = MakeMainPlayer();
    mp->SetPosition(500, 500);
    auto* pet = static_cast<PetActor*>(mgr->CreateActor(6, kActorPet, 2001, 0, 0));
    pet->Attrib().SetValue(28, 100);
    // 40 px away is inside the limit. The 600 ms frame is longer than the 500 ms planning pause,
    // so only the distance holds the pet back; at 560 it is 60 px away and walks.
    pet->SetPosition(540, 500);
    mp->pet = 6;
    Frame(600);
    EXPECT_TRUE(requests.moves.empty());
    EXPECT_FALSE(pet->IsWalking());
    pet->SetPosition(560, 500);
    Frame(600);
    ASSERT_EQ(requests.moves.size(), 1u);
    EXPECT_TRUE(requests.moves[0].pet);
    EXPECT_EQ(requests.moves[0].walkNumber, 1);
    EXPECT_GE(requests.moves[0].points.size(), 2u);
    EXPECT_TRUE(pet->IsWalking());
    EXPECT_EQ(pet->GetWalkCounter(), 2);
    // The owner moves away: a new plan, but not within 500 ms of the last.
    mp->SetPosition(900, 500);
    Frame(100);
    EXPECT_EQ(requests.moves.size(), 1u);
    // Now 600 ms have passed since the last plan, so the second request goes out.
    Frame(500);
    EXPECT_EQ(requests.moves.size(), 2u);
    // While the owner cannot walk the pet stops planning and stands.
    mp->canWalk = false;
    Frame(600);
    EXPECT_EQ(pet->TaskCount(), 0);
}

TEST_F(ActorKindsTest, PetStopReportsItsPositionOnce) {
    auto* pet = static_cast<PetActor*>(mgr->CreateActor(6, kActorPet, 2001, 0, 0));
    pet->StopWalk();
    // A pet that is not walking has nothing to report.
    EXPECT_TRUE(requests.moves.empty());
    pet->Path().points.assign({{0, 0}, {100, 0}});
    pet->Attrib().SetValue(28, 100);
    pet->StartPath();
    pet->StopWalk();
    ASSERT_EQ(requests.moves.size(), 1u);
    // An empty point list marks the stop, and it uses up a walk number just as a walk does: the
    // counter goes from 1 to 2.
    EXPECT_TRUE(requests.moves[0].points.empty());
    EXPECT_EQ(pet->GetWalkCounter(), 2);
    pet->WalkTo(0, 10, 10, 50);
    EXPECT_EQ(pet->TaskCount(), 1);
    pet->HandleEvent(kEventDie, 0, 0);
    EXPECT_EQ(pet->TaskCount(), 0);
}

TEST_F(ActorKindsTest, GroupPetBodiesStandInFormation) {
    EXPECT_TRUE(IsPetGroupTemplate(31555));
    EXPECT_EQ(MapPetGroupBodyTemplate(31555), 2617);
    EXPECT_EQ(MapPetGroupBodyTemplate(2616), 2618);
    EXPECT_EQ(MapPetGroupBodyTemplate(7), 7);
    auto* g = static_cast<PetGroupActor*>(mgr->CreateActor(7, kActorPetGroup, 2001, 0, 0));
    // Nine bodies are asked for, and the count stops at kMaxBodies.
    g->CreateBodies(7, 9);
    EXPECT_EQ(g->GetBodyCount(), PetGroupActor::kMaxBodies);
    g->SetPosition(1000, 1000);
    struct Case {
        float angle;
        int index;
        int x, y;
    };
    // d = (angle + 22.5) / 45 + 5 mod 8.
    const Case cases[] = {
        {0.0f, 0, 800, 950},     // d 5: (x + s, y + r)
        {90.0f, 1, 950, 860},    // d 7: (x - r, y + s + 60)
        {180.0f, 2, 1300, 1050}, // d 1: (x - s, y - r)
        {270.0f, 3, 1050, 1240}, // d 3: (x + r, y - s - 60)
    };
    // The expected points follow from s = -200 for bodies 0 and 1, s = -300 for 2 and 3, r = -50
    // for even and 50 for odd indexes. Body 1 at 90 degrees: 112.5 / 45 + 5 = 7.5, so d is 7 and
    // the point is (1000 - 50, 1000 - 200 + 60) = (950, 860).
    for (const Case& c : cases) {
        g->SetAngle(c.angle);
        PointXY p = g->GetBodyPoint(c.index);
        EXPECT_EQ(p.x, c.x) << c.angle;
        EXPECT_EQ(p.y, c.y) << c.angle;
    }
    g->Attrib().SetValue(28, 100);
    g->Path().points.assign({{1000, 1000}, {1100, 1000}});
    g->StartPath();
    EXPECT_EQ(g->GetBody(0)->baseAction, kActionWalk);
    // 100 px at speed 100 take one second, so the walk has ended within this frame and the bodies
    // stand again.
    Frame(2000);
    EXPECT_EQ(g->GetBody(5)->baseAction, kActionStand);
    g->CreateBodies(99999, 2);  // unknown templates fall back to the first one
    EXPECT_EQ(g->GetBodyCount(), 2);
}

TEST_F(ActorKindsTest, FootmarkFadesAndIsRemovedWithoutSkippingItsNeighbour) {
    FootmarkActor* mark = Footmark(400001, 3000);
    Actor* neighbour = mgr->CreateActor(8, kActorMonster, 2001, 0, 0);
    // The modifier's time left serves as a clock that shows how much frame time the neighbour
    // received.
    neighbour->SetTimedModifier(1, 10, 5000);
    Frame(1);
    EXPECT_EQ(mark->GetSprite()->styleColour >> 24, 255u);
    Frame(1049);
    EXPECT_NEAR(mark->GetSprite()->fade, 0.65f, 0.01f);
    // At 2050 ms the fade is still the 0.65 reached at 1050 ms: it holds there instead of going on
    // to zero.
    Frame(1000);
    EXPECT_FLOAT_EQ(mark->GetSprite()->fade, 0.65f);
    // This makes 2999 ms in all, one short of the life, so the mark must still be found.
    Frame(949);
    ASSERT_EQ(mgr->FindActor(400001), mark);
    const int32_t before = neighbour->GetTimedModifiers()[0].timeLeft;
    Frame(2);  // life runs out in this frame
    EXPECT_EQ(mgr->FindActor(400001), nullptr);
    // The mark can no longer be found by id, but the manager still holds the object as deferred,
    // so the pointer can be compared here.
    EXPECT_TRUE(mgr->IsDeferred(mark));
    // Exactly 2 ms less means one update in the frame of the removal: a skipped neighbour would
    // show no change, one updated twice a loss of 4.
    EXPECT_EQ(neighbour->GetTimedModifiers()[0].timeLeft, before - 2);
    // A one-second life stays opaque.
    FootmarkActor* shortMark = Footmark(400002, 1000);
    Frame(900);
    EXPECT_FLOAT_EQ(shortMark->GetSprite()->fade, 1.0f);
    shortMark->HandleEvent(kEventShowUp, 400002, 0);
    EXPECT_EQ(shortMark->GetLifeSeconds(), 0);
    // Only a footmark kind is accepted here; the pet kind yields null.
    EXPECT_EQ(mgr->CreateFootmark(400003, kActorPet, 901), nullptr);
}

}  // namespace
