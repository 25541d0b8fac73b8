// The actor's frame: path walking on the injected clock, corpse fading and
// removal, timers and speeds, facing and the life-cycle events.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/avatar_part_set.h"
#include "gfx/avatar_sprite.h"
#include "tests/world/support/actor_fixture.h"

using worldtest::ActorTest;
using worldtest::TestMainPlayer;

namespace {

class ActorBaseTest : public ActorTest {
protected:
    // A monster standing at (x, y) that walks at `speed` px/s.
    Actor* Walker(int32_t id, int x, int y, int speed) {
        // The actor is made at the origin and then moved. Attribute 28 is the base of its walking
        // speed, which other tests change in mid-walk.
        Actor* a = mgr->CreateActor(id, kActorMonster, 2001, 0, 0);
        EXPECT_NE(a, nullptr);
        a->SetPosition(x, y);
        a->Attrib().SetValue(28, speed);
        return a;
    }
    // Replaces the whole path before starting it. The first point is where the actor already
    // stands, so walking begins towards index 1.
    void Walk(Actor* a, std::initializer_list<PathPoint> points) {
        a->Path().points.assign(points);
        a->StartPath();
    }
};

TEST_F(ActorBaseTest, SeveralSegmentsInOneFrameEndOnTheLastWaypoint) {
    Actor* a = Walker(7, 0, 0, 100);
    // 100 px, 50 px and 30 px: 1.8 s in all, done within one 2 s frame.
    Walk(a, {{0, 0}, {100, 0}, {100, 50}, {130, 50}});
    Frame(2000);
    EXPECT_EQ(a->X(), 130);
    EXPECT_EQ(a->Y(), 50);
    // An index of -1 means that no path is being walked; the points are dropped as well. The 0.2 s
    // left over from the frame move the actor no further.
    EXPECT_EQ(a->GetPathIndex(), -1);
    EXPECT_TRUE(a->Path().points.empty());
    EXPECT_EQ(a->GetSprite()->baseAction, kActionStand);
}

TEST_F(ActorBaseTest, WalkInterpolatesWithinASegmentAndTurns) {
    Actor* a = Walker(7, 0, 0, 100);
    Walk(a, {{0, 0}, {200, 0}, {200, 200}});
    EXPECT_EQ(a->GetSprite()->baseAction, kActionWalk);
    Frame(500);
    EXPECT_EQ(a->X(), 50);
    EXPECT_EQ(a->GetPathIndex(), 1);
    Frame(2000);  // 2.5 s: the corner after 2 s, then 50 px down
    EXPECT_EQ(a->X(), 200);
    EXPECT_EQ(a->Y(), 50);
    EXPECT_EQ(a->GetPathIndex(), 2);
    // Angles grow clockwise on screen because y points down, so walking down is 90.
    EXPECT_EQ(static_cast<int>(a->GetSprite()->angle), 90);
}

TEST_F(ActorBaseTest, ZeroLengthSegmentsArriveAtOnce) {
    Actor* a = Walker(7, 10, 10, 100);
    Walk(a, {{10, 10}, {10, 10}, {10, 10}});
    // Both segments have length 0 and take no time, so even a frame of 0 ms must finish the path.
    Frame(0);
    EXPECT_EQ(a->GetPathIndex(), -1);
    EXPECT_EQ(a->X(), 10);
}

TEST_F(ActorBaseTest, SpeedZeroStopsWhereTheActorStands) {
    Actor* a = Walker(7, 0, 0, 100);
    Walk(a, {{0, 0}, {200, 0}});
    Frame(500);
    // Taking the speed away in mid-walk ends the path instead of pausing it: the actor keeps the
    // 50 px it has covered and the rest of the path is given up.
    a->Attrib().SetValue(28, 0);
    Frame(500);
    EXPECT_EQ(a->GetPathIndex(), -1);
    EXPECT_EQ(a->X(), 50);
}

TEST_F(ActorBaseTest, MonsterCorpseFadesAndIsRemoved) {
    Actor* a = Walker(7, 0, 0, 100);
    a->HandleEvent(kEventDie, 0, 0);
    EXPECT_EQ(a->GetLifeState(), kLifeDead);
    // The event sets the life state at once, but the sprite's action and layer are checked after a
    // frame has run.
    Frame(1);
    EXPECT_EQ(a->GetSprite()->baseAction, kActionDie);
    EXPECT_EQ(a->GetSprite()->layer, -1);
    struct Step {
        uint32_t at;
        int style;
        uint32_t alpha;
    };
    // Opaque up to 4 s, half at 5 s, gone at 6 s.
    const Step steps[] = {{4000, 0, 255}, {4001, 1, 255}, {5000, 1, 128}, {6000, 1, 0}};
    // The fade runs linearly from 4 s to 6 s after death and rounds: 1 ms in, 254.9 gives 255, and
    // halfway 127.5 gives 128. At 6000 ms the corpse is fully transparent but must still be found.
    for (const Step& s : steps) {
        // Sets the clock to an absolute time counted from the death at 100000, so the Frame(1)
        // above doesn't shift the steps.
        now = 100000 + s.at;
        mgr->Update(0);
        ASSERT_EQ(mgr->FindActor(7), a) << s.at;
        EXPECT_EQ(a->GetSprite()->drawStyle, s.style) << s.at;
        if (s.style == 1) {
            EXPECT_EQ(a->GetSprite()->styleColour >> 24, s.alpha) << s.at;
        }
    }
    now = 100000 + 6001;
    mgr->Update(0);
    EXPECT_EQ(mgr->FindActor(7), nullptr);
    // The manager no longer finds the actor, but its entry waits in the deferred list.
    EXPECT_EQ(mgr->DeferredCount(), 1);
}

TEST_F(ActorBaseTest, TimedModifiersAndMoveSpeed) {
    Actor* a = Walker(7, 0, 0, 150);
    a->Attrib().SetValue(27, 50);
    // Attributes 28 and 27 add up: 150 + 50.
    EXPECT_EQ(a->GetMoveSpeed(), 200);
    a->SetTimedModifier(1, 50, 1000);
    a->SetTimedModifier(2, 25, 0);  // gone by the next update, never counted
    // Modifiers are percentages of that sum: 200 plus 50% is 300. Counting the second one as well
    // would give 350.
    EXPECT_EQ(a->GetMoveSpeed(), 300);
    a->SetSpeedCap(true);
    EXPECT_EQ(a->GetMoveSpeed(), Actor::kMaxSpeedCapped);
    a->SetSpeedCap(false);
    Frame(10);
    EXPECT_EQ(a->GetTimedModifiers().size(), 1u);
    // The frames add up to exactly 1000 ms, and a modifier is gone once its full duration has
    // passed.
    Frame(990);
    EXPECT_TRUE(a->GetTimedModifiers().empty());
    a->SetTimedModifier(3, -150, 1000);
    // 200 less 150% would be -100; a speed never goes below 0.
    EXPECT_EQ(a->GetMoveSpeed(), 0);
    // Id 0 clears the whole list, here modifier 3 with its full second still to run.
    a->SetTimedModifier(0, 0, 0);
    EXPECT_TRUE(a->GetTimedModifiers().empty());
    // Huge values stay in 64 bits and are clamped.
    a->Attrib().SetValue(28, 2000000000);
    a->Attrib().SetValue(27, 2000000000);
    a->SetTimedModifier(4, 1000, 1000);
    // The sum of 4,000,000,000 is already too big for 32 bits, and with 1000% on top it becomes
    // 44,000,000,000 before the clamp.
    EXPECT_EQ(a->GetMoveSpeed(), INT32_MAX);
}

TEST_F(ActorBaseTest, AttackSpeedBonusAndHitNumbers) {
    Actor* a = Walker(7, 0, 0, 100);
    a->Attrib().SetValue(26, 80);
    a->Attrib().SetValue(25, 20);
    // Attributes 26 and 25 add up here, 80 + 20, and the timed bonus comes on top until its 500 ms
    // are over.
    EXPECT_EQ(a->GetAttackSpeed(), 100);
    a->SetAttackSpeedBonus(30, 500);
    EXPECT_EQ(a->GetAttackSpeed(), 130);
    Frame(500);
    EXPECT_EQ(a->GetAttackSpeed(), 100);
    EXPECT_EQ(a->NextHitNumberDelay(), 0);
    a->AddHitNumber();
    a->AddHitNumber();
    // Two numbers shown at the same moment put the next one off by 300 ms each.
    EXPECT_EQ(a->NextHitNumberDelay(), 600);
    Frame(100);
    EXPECT_EQ(a->NextHitNumberDelay(), 500);
    Frame(200);
    // Not a plain countdown: 300 ms after the last number the delay falls to 0, although 600 less
    // 300 would leave 300.
    EXPECT_EQ(a->NextHitNumberDelay(), 0);
}

TEST_F(ActorBaseTest, ControlStateRootsAndRunsOut) {
    auto* mp = MakeMainPlayer();
    mp->Attrib().SetValue(28, 100);
    mp->Path().points.assign({{0, 0}, {500, 0}});
    mp->StartPath();
    mp->SetControlState(0x1, 1000);
    // Losing control drops the path at once, without waiting for a frame.
    EXPECT_EQ(mp->GetPathIndex(), -1);
    EXPECT_EQ(mp->rooted, 1);
    EXPECT_TRUE(mp->HasLostControl());
    Frame(999);
    EXPECT_EQ(mp->GetControlFlags(), 1);
    Frame(1);
    EXPECT_EQ(mp->GetControlFlags(), 0);
    // Without a duration nothing stops.
    mp->SetControlState(0x1, 0);
    // Still 1 from the first call, so the call without a duration didn't root the player again.
    EXPECT_EQ(mp->rooted, 1);
}

TEST_F(ActorBaseTest, FacingFollowsTheVector) {
    Actor* a = Walker(7, 100, 100, 100);
    struct Case {
        int x, y;
        int angle;
    };
    // The diagonal gives 44 because the computed angle lies just under 45 and the cast cuts it
    // off. It has to stay the last case, since the check after the loop expects that angle to be
    // kept.
    const Case cases[] = {{200, 100, 0}, {100, 200, 90}, {0, 100, 180}, {100, 0, 270}, {200, 200, 44}};
    for (const Case& c : cases) {
        a->FaceTo(c.x, c.y);
        EXPECT_EQ(static_cast<int>(a->GetDirection()), c.angle) << c.x << "," << c.y;
    }
    // Its own position changes nothing.
    a->FaceTo(100, 100);
    EXPECT_EQ(static_cast<int>(a->GetDirection()), 44);
    a->SetDirection(180.0f);
    EXPECT_EQ(static_cast<int>(a->GetDirection()), 180);
}

TEST_F(ActorBaseTest, HandleEventRows) {
    // A row holds the event with its two arguments, then the expected state right after it. No
    // frame runs in between, so the row for dying still expects layer 0, while showing up dead
    // sets -1 at once. For showing up and reliving, the value is the actor's new id. The last row
    // sends an event that changes nothing.
    struct Row {
        int event;
        int value;
        int flag;
        int life;
        int style;
        int layer;
        bool shadow;
        int id;
    };
    // Each row starts from a living monster 7 on layer 0 with its shadow.
    const Row rows[] = {
        {kEventDie, 0, 0, kLifeDead, 0, 0, true, 7},
        {kEventRevive, 0, 0, kLifeAlive, 0, 0, true, 7},
        {kEventShowUp, 9, 0, kLifeAlive, 0, 0, true, 9},
        {kEventShowUp, 9, 1, kLifeDead, 0, -1, false, 9},
        {kEventRemove, 0, 0, kLifeRemoved, 0, 0, true, 7},
        {kEventHighlight, 1, 0, kLifeAlive, 2, 0, true, 7},
        {kEventHighlight, 0, 0, kLifeAlive, 0, 0, true, 7},
        {kEventTint, 1, 0, kLifeAlive, 1, 0, false, 7},
        {kEventTint, 0, 0, kLifeAlive, 0, 0, true, 7},
        {kEventRelive, 11, 0, kLifeAlive, 0, 0, true, 11},
        {7, 0, 0, kLifeAlive, 0, 0, true, 7},
    };
    for (const Row& r : rows) {
        Actor* a = Walker(7, 0, 0, 100);
        // Switched on first, so that the rows expecting no shadow show that the event took it
        // away.
        a->GetSprite()->SetShadow(true);
        a->HandleEvent(r.event, r.value, r.flag);
        EXPECT_EQ(a->GetLifeState(), r.life) << r.event << "/" << r.flag;
        EXPECT_EQ(a->GetSprite()->drawStyle, r.style) << r.event;
        EXPECT_EQ(a->GetSprite()->layer, r.layer) << r.event;
        EXPECT_EQ(a->GetSprite()->shadow, r.shadow) << r.event;
        EXPECT_EQ(a->GetId(), r.id) << r.event;
        // Clears the manager before the next row creates monster 7 again; the event may have given
        // this one another id.
        mgr->RemoveAll(true);
    }
}

TEST_F(ActorBaseTest, RemoveLeavesADeadMonsterFading) {
    Actor* a = Walker(7, 0, 0, 100);
    a->HandleEvent(kEventDie, 0, 0);
    // Ignored for a dead monster, which would otherwise vanish before its corpse has faded.
    a->HandleEvent(kEventRemove, 0, 0);
    EXPECT_EQ(a->GetLifeState(), kLifeDead);
    Actor* b = Walker(8, 0, 0, 100);
    b->HandleEvent(kEventRemove, 0, 0);
    EXPECT_EQ(b->GetLifeState(), kLifeRemoved);
    EXPECT_EQ(mgr->FindActor(8), nullptr);
}

TEST_F(ActorBaseTest, RemoveClearsTheMainPlayersTarget) {
    auto* mp = MakeMainPlayer();
    Actor* a = Walker(7, 0, 0, 100);
    // The target is kept as an id, which would name an actor that is gone if removal left it.
    mp->target = 7;
    a->HandleEvent(kEventRemove, 0, 0);
    EXPECT_EQ(mp->target, 0);
}

TEST_F(ActorBaseTest, HighlightOffOnAnUntintedStateTintsAgain) {
    Actor* a = Walker(7, 0, 0, 100);
    // A running state in slot 32 is what makes the difference: with no such state, switching the
    // highlight off returns the sprite to style 0.
    a->States().GetSlot(32)->duration = 5000;
    a->HandleEvent(kEventHighlight, 0, 0);
    EXPECT_EQ(a->GetSprite()->drawStyle, 1);
    // The top byte is the alpha, here 0x50, or 80 of 255.
    EXPECT_EQ(a->GetSprite()->styleColour, 0x50404080u);
}

// Whether an actor stands near the view reaches its sprite's part sets: out
// of view a set nobody marked yet gets 1 (it will not start loading), in
// view every set gets 2, and leaving the view again takes no mark back.
TEST_F(ActorBaseTest, ComingIntoViewMarksTheSpritesPartSets) {
    Actor* a = Walker(7, 5000, 5000, 100);
    std::vector<AvatarPartSet*> sets;
    for (int action = 0; action < AvatarSprite::kActions; ++action)
        for (int k = 0; k < AvatarSprite::kParts; ++k)
            if (AvatarPartSet* s = a->GetSprite()->GetPartSet(action, k)) sets.push_back(s);
    // With an empty list the loops below would pass without checking anything.
    ASSERT_FALSE(sets.empty());
    for (AvatarPartSet* s : sets) ASSERT_EQ(s->viewMark(), 0);
    a->SetInView(false);
    for (AvatarPartSet* s : sets) EXPECT_EQ(s->viewMark(), 1);
    a->SetInView(true);
    for (AvatarPartSet* s : sets) EXPECT_EQ(s->viewMark(), 2);
    a->SetInView(false);
    for (AvatarPartSet* s : sets) EXPECT_EQ(s->viewMark(), 2);
}

TEST_F(ActorBaseTest, InViewUsesTheGrownViewRectangle) {
    Actor* a = Walker(7, 1100, 100, 100);
    // Starts from false, so that the true below can come from the frame alone.
    a->SetInView(false);
    ctx.view = Rect{0, 0, 1024, 768};
    Frame(1);
    // The view ends at x = 1024, and an actor 76 px beyond it still counts as in view. The next
    // one, 176 px beyond, doesn't, until watching widens the margin.
    EXPECT_TRUE(a->IsInView());
    Actor* b = Walker(8, 1200, 100, 100);
    b->SetInView(false);
    Frame(1);
    EXPECT_FALSE(b->IsInView());
    features.watching = true;
    Frame(1);
    EXPECT_TRUE(b->IsInView());
}

TEST_F(ActorBaseTest, LengthUsesSixtyFourBits) {
    EXPECT_EQ(PointXY::Length(PointXY{3, 4}), 5);
    // The squares add up to 20,000,000,000, too much for 32 bits; the root 141421.36 is cut off,
    // not rounded.
    EXPECT_EQ(PointXY::Length(PointXY{100000, 100000}), 141421);
    // Each square is 2^62 and their sum 2^63, one more than a signed 64-bit integer can hold. The
    // length of about 3.04 billion is then clamped.
    EXPECT_EQ(PointXY::Length(PointXY{INT32_MIN, INT32_MIN}), INT32_MAX);
}

}  // namespace
