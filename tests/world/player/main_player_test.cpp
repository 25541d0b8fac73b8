#include "world/player/main_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "gfx/avatar_sprite.h"
#include "gfx/scene.h"
#include "platform/winmsg.h"
#include "tests/support/ui_event_record.h"
#include "tests/world/player/player_fixture.h"
#include "world/player/move_msg.h"
#include "world/client_info.h"

namespace {

using playertest::PlayerTest;

// The path the walk task must send: found, cut at the range, smoothed, at
// most 16 waypoints.
std::vector<PathPoint> ExpectedPath(PathFinder& pf, PathPoint from, PathPoint to, int range) {
    MovePath p;
    if (!pf.FindPath(p, from, to)) return {};
    p.TruncateNear(range);
    if (p.points.size() > 1) {
        p.Smooth();
        if (p.points.size() > 16) p.points.resize(16);
    }
    return p.points;
}

int WalkMs(const std::vector<PathPoint>& path, int speed) {
    int ms = 0;
    for (size_t i = 1; i < path.size(); ++i)
        ms += PointXY::Length({path[i].x - path[i - 1].x, path[i].y - path[i - 1].y}) * 1000 / speed;
    return ms;
}

TEST_F(PlayerTest, AWalkSendsTheSmoothedPathAndArrives) {
    BuildGrid(true);  // the wall makes the path bend
    const std::vector<PathPoint> expected = ExpectedPath(grid, {100, 100}, {900, 120}, 0);
    ASSERT_GT(expected.size(), 2u);
    me->MoveTo(nullptr, 900, 120, 0);
    EXPECT_TRUE(calls.moves.empty());  // the task runs in the frame
    Frame();
    ASSERT_EQ(calls.moves.size(), 1u);
    EXPECT_EQ(calls.moves[0].walkNumber, 1);
    EXPECT_EQ(calls.moves[0].points, expected);
    EXPECT_EQ(me->GetMoveSequence(), 2);
    const int frames = (WalkMs(expected, 200) + 28) / 29;
    Frames(frames - 2);
    EXPECT_TRUE(me->IsWalking());
    Frames(2);
    EXPECT_FALSE(me->IsWalking());
    EXPECT_EQ(me->X(), 900);
    EXPECT_EQ(me->Y(), 120);
    Frame();  // the task sees the player there and ends
    EXPECT_TRUE(me->Tasks().IsEmpty());
    me->MoveTo(nullptr, 200, 700, 0);
    Frame();
    ASSERT_EQ(calls.moves.size(), 2u);
    EXPECT_EQ(calls.moves[1].walkNumber, 2);
}

TEST_F(PlayerTest, AWalkReplansAtMostEvery500Ms) {
    Actor* wolf = Monster(5001, 600, 100);
    wolf->Attrib().SetValue(28, 100);
    me->MoveTo(wolf, 0, 0, 10);
    Frame();
    ASSERT_EQ(calls.moves.size(), 1u);
    wolf->Path().points = {{600, 100}, {600, 400}};
    wolf->StartPath();
    Frames(16);  // 464 ms: the target moved, but too soon to ask again
    EXPECT_EQ(calls.moves.size(), 1u);
    Frames(2);
    EXPECT_EQ(calls.moves.size(), 2u);
}

TEST_F(PlayerTest, AnUnreachablePointStopsAndEndsTheTask) {
    me->MoveTo(nullptr, 5000, 5000, 0);  // off the map
    Frame();
    EXPECT_TRUE(calls.moves.empty());
    EXPECT_TRUE(me->Tasks().IsEmpty());
}

TEST_F(PlayerTest, ChangeActionFollowsTheTable) {
    EXPECT_TRUE(me->ChangeAction(12, true));
    EXPECT_EQ(me->GetActionState(), 8);
    EXPECT_TRUE(me->ChangeAction(kActStand, true));
    EXPECT_EQ(me->GetActionState(), 0);
    EXPECT_TRUE(me->ChangeAction(29, true));
    EXPECT_EQ(me->GetActionState(), 24);
    for (int kind : {0, 1, 4, 12}) EXPECT_FALSE(me->ChangeAction(kind, true)) << kind;
    EXPECT_EQ(me->GetActionState(), 24);
    me->SetAction(0);
    EXPECT_TRUE(me->ChangeAction(kActSit, false));
    EXPECT_EQ(me->GetActionState(), kActionSitting);
    me->SetAction(kActionDead);
    EXPECT_FALSE(me->ChangeAction(kActWalk, false));  // the dead walk nowhere
    EXPECT_EQ(me->GetActionState(), kActionDead);
    EXPECT_TRUE(me->ChangeAction(kActWalk, true));
    EXPECT_EQ(me->GetActionState(), 1);
}

TEST_F(PlayerTest, MouseWalkLatchesWithCtrlOrAfterASecond) {
    struct Case {
        bool ctrl;
        int releaseAfterMs;
        bool stillInMode;
    };
    const Case cases[] = {
        {false, 500, false},  // released within the first second: the mode ends
        {false, 1100, true},  // released later: it goes on without the button
        {true, 100, true},    // Ctrl latches at once
    };
    for (const Case& c : cases) {
        me->SetAutoMode(kAutoNone);
        me->ClearTasks();
        if (c.ctrl) input->SetKeyState(VK_CONTROL, true);
        input->SetKeyState(1, true);
        me->StartMouseMove(nullptr, 400, 300);
        EXPECT_EQ(me->GetAutoMode(), kAutoMouseWalk);
        EXPECT_EQ(me->AutoState().GetArg(0), c.ctrl ? 1 : 0);
        int elapsed = 0;
        while (elapsed < c.releaseAfterMs) {
            Frame();
            elapsed += 29;
        }
        input->SetKeyState(1, false);
        input->SetKeyState(VK_CONTROL, false);
        Frame();
        EXPECT_EQ(me->GetAutoMode() == kAutoMouseWalk, c.stillInMode)
            << "ctrl " << c.ctrl << " release " << c.releaseAfterMs;
    }
}

TEST_F(PlayerTest, FarWalkGoesInBoundedStepsAndReplans) {
    BuildGrid(false);
    me->SetPosition(20, 380);
    me->MoveToFar(1000, 380);
    int walks = 0;
    int lastX = me->X();
    for (int f = 0; f < 400 && me->X() != 1000; ++f) {
        const size_t before = calls.moves.size();
        Frame();
        if (calls.moves.size() > before && !calls.moves.back().points.empty()) {
            const PathPoint end = calls.moves.back().points.back();
            // Each walk ends at most 34 steps of 16 pixels along the line.
            EXPECT_LE(end.x - lastX, 34 * 16);
            EXPECT_EQ(end.y, 380);
            lastX = end.x;
            ++walks;
        }
    }
    EXPECT_EQ(me->X(), 1000);
    EXPECT_GE(walks, 2);
    EXPECT_EQ(me->GetFarDestination().x, 1000);
}

TEST_F(PlayerTest, WalkInDirectionStopsAtTheMapEdgeAndAtBlockedCells) {
    BuildGrid(true);
    ctx.random = RandomGenerator(7);
    for (int i = 0; i < 20; ++i) {
        const PointXY end = me->WalkInDirection({600, 100}, {10, 0});
        EXPECT_GE(end.x, 610);
        EXPECT_LE(end.x, 600 + 10 * 35);
        EXPECT_LT(end.x, kWallColumn * kCell);  // never into the wall
        const PointXY up = me->WalkInDirection({600, 20}, {0, -10});
        EXPECT_GE(up.y, 0);
    }
}

TEST_F(PlayerTest, TalkingWalksIntoRangeThenOpensTheDialog) {
    Actor* npc = mgr->CreateActor(7001, kActorNpc, 1, 0, 0);
    ASSERT_NE(npc, nullptr);
    npc->SetPosition(400, 100);
    me->OnClick(npc, 400, 60);
    ASSERT_EQ(me->Tasks().Size(), 1);
    Frame();
    ASSERT_EQ(me->Tasks().Size(), 2);
    EXPECT_EQ(me->Tasks().Front()->kind(), kTaskWalk);
    Frame();
    // The talk task put a walk to 90 % of the range (50) in front.
    ASSERT_EQ(calls.moves.size(), 1u);
    const PathPoint end = calls.moves[0].points.back();
    EXPECT_LE(PointXY::Length({end.x - 400, end.y - 100}), 45);
    Frames(80);
    EXPECT_EQ(calls.lines.back(), "Dialog 7001 #begin");
    EXPECT_TRUE(me->Tasks().IsEmpty());
}

TEST_F(PlayerTest, ClicksOnDropsPickUpFreeOnesAndRefuseOwnedOnes) {
    auto* free = static_cast<DropActor*>(mgr->CreateActor(8001, kActorDrop, 3001, 0, 0));
    auto* owned = static_cast<DropActor*>(mgr->CreateActor(8002, kActorDrop, 3001, 0, 0));
    ASSERT_TRUE(free && owned);
    free->SetItemId(3001);
    owned->SetItemId(3001);
    free->SetPosition(130, 100);
    owned->SetPosition(300, 300);
    owned->SetOwner(1, "别人", 60000);
    me->OnClick(free, 130, 100);
    EXPECT_EQ(calls.lines.back(), "PickUp 8001");
    ui.dispatched.clear();
    me->OnClick(owned, 300, 300);
    EXPECT_EQ(calls.lines.back(), "PickUp 8001");
    EXPECT_TRUE(me->Tasks().IsEmpty());
    EXPECT_TRUE(ui.Said("not yours"));
}

TEST_F(PlayerTest, AFarDropIsWalkedToAndPickedUp) {
    auto* d = static_cast<DropActor*>(mgr->CreateActor(8003, kActorDrop, 3001, 0, 0));
    d->SetItemId(3001);
    d->SetPosition(400, 100);
    me->PickUp(d);
    Frames(100);
    EXPECT_EQ(calls.lines.back(), "PickUp 8003");
    EXPECT_LE(PointXY::Length({me->X() - 400, me->Y() - 100}), 50);
}

TEST_F(PlayerTest, AFullBagTakesOnlyWhatStacks) {
    CItemContainer* bag = items->GetContainer(1);
    ASSERT_NE(bag, nullptr);
    auto* d = static_cast<DropActor*>(mgr->CreateActor(8004, kActorDrop, 3001, 0, 0));
    d->SetItemId(3001);
    d->SetPosition(110, 100);
    struct Case {
        int held;  // of item 3001, in the first slot of the full bag
        bool picked;
    };
    // A full bag takes an item only onto a stack with room: a count that is a
    // whole multiple of the stack size (299) has none, and no count has no stack.
    const Case cases[] = {{298, true}, {299, false}, {0, false}, {598, false}, {599, true}};
    for (const Case& c : cases) {
        for (int s = 0; s < bag->GetCapacity(); ++s) bag->SetAt(s, 3002, 1, 1);
        if (c.held) bag->SetAt(0, 3001, 1, c.held);
        calls.lines.clear();
        me->PickUp(d);
        EXPECT_EQ(!calls.lines.empty(), c.picked) << c.held;
    }
}

TEST_F(PlayerTest, CaptureSendsTheItemUseAfter2501Ms) {
    Actor* pet = Monster(5002, 150, 100);
    me->CapturePet(pet, 1, 4);
    EXPECT_EQ(me->Tasks().Front()->kind(), kTaskCapture);
    me->CapturePet(pet, 1, 4);  // a second one is refused
    EXPECT_EQ(me->Tasks().Size(), 1);
    Frame(0);  // the task starts its clock at the push
    clock.AdvanceMs(2500);
    mgr->Update(0);
    EXPECT_TRUE(std::none_of(calls.lines.begin(), calls.lines.end(),
                             [](const std::string& l) { return l.rfind("ItemUse", 0) == 0; }));
    Frame(1);
    EXPECT_EQ(calls.lines.back(), "ItemUse 1 4 5002");
    // A target that died in between gets nothing.
    calls.lines.clear();
    me->CapturePet(pet, 1, 5);
    pet->SetLifeState(kLifeDead);
    Frame(3000);
    EXPECT_TRUE(calls.lines.empty() || calls.lines.back().rfind("ItemUse", 0) != 0);
}

TEST_F(PlayerTest, ASkillOnAFarMonsterApproachesThenCastsOnTime) {
    LearnSkill(10002, kSkillTargeted, 500, 300, 30, 60);
    Actor* wolf = Monster(5003, 400, 100);  // 300 px off
    me->SetTarget(5003);
    me->AttackTarget(wolf, nullptr, 10002, 0);
    ASSERT_EQ(me->Tasks().Size(), 2);
    EXPECT_EQ(me->Tasks().Front()->kind(), kTaskWalk);
    EXPECT_EQ(me->Tasks().Front()->GetArg(2), 60 * 9 / 10 - 2);
    Frame();
    ASSERT_FALSE(calls.moves.empty());
    const PathPoint end = calls.moves[0].points.back();
    EXPECT_LE(PointXY::Length({end.x - 400, end.y - 100}), 52);
    for (int f = 0; f < 200 && me->Tasks().Front() && me->Tasks().Front()->kind() == kTaskWalk; ++f) Frame();
    // The walk ended within 52 px; the attack task runs from the next frame.
    const uint32_t start = platform::NowMs();
    calls.timed.clear();
    Frames(60);
    const int x = 400, y = 100;
    const int castDone = 500 + 20;  // cast time + 20
    const int hitWait = 450;        // no weapon: the attack action time
    std::vector<std::string> got;
    for (const std::string& l : calls.timed)
        if (l.find("Move") == std::string::npos && l.find("Turn") == std::string::npos) got.push_back(l);
    auto at = [&](int ms) { return "@" + std::to_string(start + ms) + " "; };
    // The cast begins on the first frame, the hit once the cast time has
    // passed (frames of 29 ms), the landing after the hit wait.
    const int hitFrame = ((castDone + 28) / 29 + 1) * 29 + 29;
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], at(29) + "CastBegin 5003 " + std::to_string(x) + " " + std::to_string(y) + " 10002 2");
    EXPECT_EQ(got[1].substr(got[1].find(' ') + 1), "Attack 5003 400 100 10002 2 0");
    EXPECT_EQ(got[2].substr(got[2].find(' ') + 1), "SkillAtPos 5003 400 100 2 10002");
    const auto tick = [](const std::string& l) { return std::stoul(l.substr(1, l.find(' ') - 1)); };
    EXPECT_GE(tick(got[1]) - tick(got[0]), static_cast<unsigned long>(castDone));
    EXPECT_LT(tick(got[1]) - tick(got[0]), static_cast<unsigned long>(castDone + 2 * 29));
    EXPECT_GE(tick(got[2]) - tick(got[1]), static_cast<unsigned long>(hitWait));
    EXPECT_LT(tick(got[2]) - tick(got[1]), static_cast<unsigned long>(hitWait + 2 * 29));
    (void)hitFrame;
    EXPECT_EQ(me->GetAttackSequence(), 2);
    EXPECT_EQ(me->GetActionState(), 0);
}

// A target that vanishes while the swing is in the air: the landing goes to
// the point with target 0, not to the id of an actor that is gone.
TEST_F(PlayerTest, AnAttackCancelledInTheHitSendsTargetZero) {
    LearnSkill(10002, kSkillTargeted, 0, 300, 30, 200);
    Actor* wolf = Monster(5006, 160, 100);
    me->SetTarget(5006);
    me->AttackTarget(wolf, nullptr, 10002, 0);
    for (int f = 0; f < 100 && me->GetActionState() != 4; ++f) Frame();
    ASSERT_EQ(me->GetActionState(), 4);
    calls.lines.clear();
    g_pActorMgr->DeleteActor(5006);
    Frame();
    ASSERT_FALSE(calls.lines.empty());
    EXPECT_EQ(calls.lines.back(), "SkillAtPos 0 160 100 " + std::to_string(me->GetAttackSequence()) + " 10002");
    EXPECT_EQ(me->GetActionState(), 0);
}

TEST_F(PlayerTest, ANormalAttackThroughAWallIsBlocked) {
    BuildGrid(true);
    Actor* wolf = Monster(5004, kWallColumn * kCell + 20, 100);
    me->SetPosition(kWallColumn * kCell - 10, 100);  // 30 px off, the wall between
    me->OnClick(wolf, wolf->X(), wolf->Y());
    EXPECT_EQ(me->GetAutoMode(), kAutoAttack);
    input->SetKeyState(1, true);  // the mode needs the button for its first second
    Frame();
    EXPECT_TRUE(ui.Said("blocked"));
    EXPECT_EQ(me->GetAutoMode(), kAutoNone);
    EXPECT_TRUE(me->Tasks().IsEmpty());
    EXPECT_EQ(me->GetActionState(), 0);
}

TEST_F(PlayerTest, ANormalAttackWaitsForItsCooldownAndKeepsItsPlace) {
    Actor* wolf = Monster(5005, 140, 100);
    me->Attrib().SetValue(25, 600);
    me->AttackTarget(wolf, nullptr, 0, 0);
    me->MoveTo(nullptr, 500, 500, 0);  // waits behind the attack
    EXPECT_EQ(me->Tasks().Size(), 2);
    EXPECT_EQ(me->Tasks().Front()->kind(), kTaskAttack);
    Frames(40);
    EXPECT_GT(me->GetAttackCooldown(), -1000);
    const size_t attacks = std::count_if(calls.lines.begin(), calls.lines.end(),
                                         [](const std::string& l) { return l.rfind("Attack", 0) == 0; });
    EXPECT_EQ(attacks, 1u);
    me->AttackTarget(wolf, nullptr, 0, 0);  // refused silently while cooling down
    EXPECT_TRUE(me->Tasks().IsEmpty() || me->Tasks().Front()->kind() != kTaskAttack);
}

TEST_F(PlayerTest, SelectingRaisesTheTargetEventWithTheId) {
    Actor* wolf = Monster(5006, 300, 300);
    me->OnSelect(wolf);
    me->OnSelect(wolf);  // unchanged: no second event
    me->OnSelect(nullptr);
    // The typed form: the actor by id, none for no target.
    std::vector<intptr_t> ids;
    for (const auto& d : ui.dispatched)
        if (d.id == 1314) ids.push_back(d.typed ? d.actor : -1);
    EXPECT_EQ(ids, (std::vector<intptr_t>{5006, 0}));
    EXPECT_EQ(me->GetTargetId(), 0);
}

// A monster sent again under its id is a new actor with a new figure: the
// old figure took the marker, so selecting it marks the new one and tells
// the target panel again.
TEST_F(PlayerTest, AMonsterSentAgainUnderItsIdIsMarkedWhenSelected) {
    Actor* wolf = Monster(5010, 300, 300);
    me->OnSelect(wolf);
    EXPECT_EQ(GetScene().selection, wolf->GetSprite());
    EXPECT_EQ(GetScene().selectionMarker, 1);
    Actor* again = Monster(5010, 300, 300);
    ASSERT_NE(again, wolf);
    EXPECT_EQ(GetScene().selection, nullptr);
    me->OnSelect(again);
    EXPECT_EQ(GetScene().selection, again->GetSprite());
    EXPECT_EQ(GetScene().selectionMarker, 1);
    me->OnSelect(again);  // now unchanged
    int events = 0;
    for (const auto& d : ui.dispatched)
        if (d.id == 1314 && d.typed && d.actor == 5010) ++events;
    EXPECT_EQ(events, 2);
    EXPECT_EQ(me->GetTargetId(), 5010);
}

TEST_F(PlayerTest, DeathAndRevivalResetTheActions) {
    Actor* wolf = Monster(5007, 400, 100);
    me->AttackTarget(wolf, nullptr, 0, 0);
    me->SetTarget(5007);
    me->HandleEvent(kEventDie, 0, 0);
    EXPECT_TRUE(me->Tasks().IsEmpty());
    EXPECT_EQ(me->GetActionState(), kActionDead);
    me->SetAutoMode(kAutoFollow);
    me->HandleEvent(kEventRelive, 0, 0);
    EXPECT_EQ(me->GetActionState(), 0);
    EXPECT_EQ(me->GetAutoMode(), kAutoFollow);  // reliving keeps following
    EXPECT_EQ(me->GetTargetId(), 0);
    me->HandleEvent(kEventRevive, 0, 0);
    EXPECT_EQ(me->GetAutoMode(), kAutoNone);
    me->SetAction(24);
    me->HandleEvent(kEventRevive, 0, 0);
    EXPECT_EQ(me->GetActionState(), 24);
}

TEST_F(PlayerTest, SittingAndStanding) {
    me->ToggleSit();
    EXPECT_EQ(me->GetActionState(), kActionSitting);
    EXPECT_EQ(calls.lines.back(), "DoAction 2");
    me->ToggleSit();
    EXPECT_EQ(me->GetActionState(), 0);
    EXPECT_EQ(calls.lines.back(), "DoAction 0");
    me->StartState138Timer();
    me->ToggleSit();
    EXPECT_EQ(me->GetActionState(), 0);
}

TEST_F(PlayerTest, RecentNamesKeepNineNewestFirst) {
    for (int i = 0; i < 12; ++i) me->AddRecentName(("p" + std::to_string(i)).c_str());
    me->AddRecentName("p5");
    ASSERT_EQ(me->GetRecentNameCount(), 9);
    EXPECT_STREQ(me->GetRecentName(0), "p5");
    EXPECT_STREQ(me->GetRecentName(1), "p11");
    EXPECT_STREQ(me->GetRecentName(8), "p3");  // p4 went first, p5 moved up
    EXPECT_EQ(me->GetRecentName(9), nullptr);
}

TEST_F(PlayerTest, GameVariablesAreSavedOnceASecond) {
    // Only halves the server sent are saved.
    const uint8_t none[8] = {};
    me->SetGameVarHalf(0, none, 8);
    me->SetGameVarHalf(1, none, 8);
    me->SetGameVarBit(3, true);
    me->SetGameVarBit(70, true);
    Frames(35);  // the timer passes 1000 ms in this frame; the save goes with the next
    EXPECT_TRUE(std::none_of(calls.lines.begin(), calls.lines.end(),
                             [](const std::string& l) { return l.rfind("SaveGameVars", 0) == 0; }));
    Frame();
    std::vector<std::string> saves;
    for (const std::string& l : calls.lines)
        if (l.rfind("SaveGameVars", 0) == 0) saves.push_back(l);
    EXPECT_EQ(saves, (std::vector<std::string>{"SaveGameVars 0", "SaveGameVars 1"}));
}

TEST_F(PlayerTest, TheCountdownEndsWithItsUiEvent) {
    UiEventRecord fired;
    me->StartCountdown(100);
    Frames(3);
    EXPECT_TRUE(fired.Of(208).empty());
    Frame();
    EXPECT_EQ(fired.Of(208), std::vector<std::string>{"0,0"});  // two numbers
}

// ---- movement messages ----

std::vector<uint8_t> WalkBody(std::initializer_list<std::pair<int, int>> points) {
    std::string b(1, static_cast<char>(points.size()));
    for (auto [x, y] : points) {
        bytes::AppendLe32(b, static_cast<uint32_t>(x));
        bytes::AppendLe32(b, static_cast<uint32_t>(y));
    }
    return {b.begin(), b.end()};
}

TEST_F(PlayerTest, MovementMessagesPlaceOrWalkAnyActor) {
    Actor* wolf = Monster(5010, 200, 200);
    wolf->Attrib().SetValue(28, 100);
    ApplyMoveMsg(*wolf, 1, WalkBody({}), 250, 260);
    EXPECT_FALSE(wolf->IsWalking());
    EXPECT_EQ(wolf->X(), 250);
    EXPECT_EQ(wolf->Y(), 260);
    ApplyMoveMsg(*wolf, 1, WalkBody({{300, 260}}), 0, 0);
    EXPECT_TRUE(wolf->IsWalking());
    ASSERT_EQ(wolf->Path().points.size(), 2u);
    EXPECT_EQ(wolf->Path().points[0], (PathPoint{250, 260}));
    Frames(30);
    EXPECT_EQ(wolf->X(), 300);
    // Standing and turning: the facing in 2-degree units.
    std::vector<uint8_t> stand = {45, 0, 0, 0, 0};
    ApplyMoveMsg(*wolf, kMoveStand, stand, 310, 270);
    EXPECT_FALSE(wolf->IsWalking());
    EXPECT_FLOAT_EQ(wolf->GetDirection(), 90.0f);
    EXPECT_EQ(wolf->X(), 310);
    // A short body changes nothing.
    ApplyMoveMsg(*wolf, kMoveStand, std::span<const uint8_t>(stand.data(), 3), 0, 0);
    EXPECT_EQ(wolf->X(), 310);
    // Without a map nothing happens.
    ctx.pathFinder = nullptr;
    ApplyMoveMsg(*wolf, 1, WalkBody({}), 5, 5);
    EXPECT_EQ(wolf->X(), 310);
}

TEST_F(PlayerTest, IsReviveSkillReadsTheDeadStateRecord) {
    EXPECT_TRUE(me->IsReviveSkill(10007));
    EXPECT_FALSE(me->IsReviveSkill(10002));
    Actor* other = mgr->CreateActor(9001, kActorPlayer, 141, 0, 0);
    other->SetLifeState(kLifeDead);
    EXPECT_TRUE(me->CanTargetActor(other, 10007));
    EXPECT_FALSE(me->CanTargetActor(other, 0));
    EXPECT_TRUE(ui.Said("dead"));
}

}  // namespace
