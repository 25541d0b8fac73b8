// The actor's effect slots, attached effects, sounds, title effects and
// status-slot effects on the hand-driven clock.
#include <gtest/gtest.h>

#include <cmath>

#include "core/byte_reader.h"
#include "gfx/avatar_sprite.h"
#include "tests/world/actor/actor_fx_fixture.h"
#include "world/actor/actor_effects.h"
#include "world/skill/rpg_attrib.h"
#include "world/skill/skill_mgr.h"

namespace {

using actorfx::ActorFxTest;
using worldtest::MakeTable;

// Hiding and removing are two different things here. Hiding destroys the effect but keeps the item
// id, so that showing it again can rebuild the effect from that id.
TEST_F(ActorFxTest, GloveSoulHiddenAndShownAgain) {
    Actor* a = Player(5);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->ShowGloveSoulEffect(true, 29835, true));
    EXPECT_EQ(SlotFile(a, kSlotGloveSoul), "TFX9700.eff");
    a->SetGloveSoulHidden(true);
    EXPECT_EQ(a->GetEffectSlot(kSlotGloveSoul), nullptr);
    EXPECT_EQ(a->Soul(kSoulGlove).itemId, 29835);  // the id survives hiding
    EXPECT_FALSE(a->ShowGloveSoulEffect(true, 29835, true));  // hidden: no effect
    EXPECT_EQ(a->GetEffectSlot(kSlotGloveSoul), nullptr);
    a->SetGloveSoulHidden(false);
    EXPECT_EQ(SlotFile(a, kSlotGloveSoul), "TFX9700.eff");
    // When the effect is switched off, the last argument decides about the stored id: true keeps
    // 29835, false clears it to 0. The return value is false both times, because nothing is shown.
    EXPECT_FALSE(a->ShowGloveSoulEffect(false, 0, true));
    EXPECT_EQ(a->Soul(kSoulGlove).itemId, 29835);
    EXPECT_FALSE(a->ShowGloveSoulEffect(false, 0, false));
    EXPECT_EQ(a->Soul(kSoulGlove).itemId, 0);
    EXPECT_EQ(a->GetEffectSlot(kSlotGloveSoul), nullptr);
    // An item the table does not list is kept but shows nothing.
    EXPECT_TRUE(a->ShowWingSoulEffect(true, 47505, false));
    // The return value and the stored id speak for the item, not for an effect: the call succeeds
    // although the slot stays empty.
    EXPECT_EQ(a->Soul(kSoulBack).itemId, 47505);
    EXPECT_EQ(a->GetEffectSlot(kSlotBackSoul), nullptr);
}

// The necklace fills two slots at once, one effect for standing and one for walking. Both exist
// all the time, and UpdateEffectSlots only switches which one is shown.
TEST_F(ActorFxTest, CapFaceAndNecklaceFiles) {
    Actor* a = Player(5);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->ShowCapSoulEffect(true, 29858, true));
    EXPECT_EQ(SlotFile(a, kSlotCapSoul), "TFX8063_20.eff");
    EXPECT_TRUE(a->ShowFaceSoulEffect(true, 47496, true));
    EXPECT_EQ(SlotFile(a, kSlotFaceSoul), "TFX8093.eff");
    EXPECT_TRUE(a->ShowFaceSoulEffect(true, 47510, true));  // other ids: stored, no new effect
    EXPECT_EQ(a->Soul(kSoulFace).itemId, 47510);

    EXPECT_TRUE(a->ShowNeckRingEffect(true, 24622, true));
    EXPECT_EQ(SlotFile(a, kSlotNeckStand), "TFX9839.eff");
    EXPECT_EQ(SlotFile(a, kSlotNeckWalk), "TFX9877.eff");
    AvatarSprite* s = a->GetSprite();
    s->SetAction(0);
    // A change of action has no effect on the slots by itself; the next update reads the action
    // and sets the shown flags. Action 0 shows the standing effect and action 1 the walking one.
    a->UpdateEffectSlots(10);
    EXPECT_TRUE(a->GetEffectSlot(kSlotNeckStand)->shown);
    EXPECT_FALSE(a->GetEffectSlot(kSlotNeckWalk)->shown);
    s->SetAction(1);
    a->UpdateEffectSlots(10);
    EXPECT_FALSE(a->GetEffectSlot(kSlotNeckStand)->shown);
    EXPECT_TRUE(a->GetEffectSlot(kSlotNeckWalk)->shown);
    // Hiding the necklace empties both slots, unlike the shown flags above, which leave the
    // effects in place.
    a->SetNeckRingHidden(true);
    EXPECT_EQ(a->GetEffectSlot(kSlotNeckStand), nullptr);
    EXPECT_EQ(a->GetEffectSlot(kSlotNeckWalk), nullptr);
    a->SetNeckRingHidden(false);
    EXPECT_EQ(SlotFile(a, kSlotNeckWalk), "TFX9877.eff");
}

// The weapon effect is a front and back pair, created together and removed together. While the
// actor is in a non-standing action exactly one of them is shown, chosen by the facing.
TEST_F(ActorFxTest, WeaponEffectAByFacingAndNoneWhileStanding) {
    Actor* a = Player(5);
    ASSERT_NE(a, nullptr);
    a->ShowEffectWeaponA(true, 0);
    EXPECT_EQ(SlotFile(a, kSlotWeaponAFront), "TFX9605.eff");
    EXPECT_EQ(SlotFile(a, kSlotWeaponABack), "TFX9607.eff");
    struct Case {
        float angle;
        bool front;
    };
    // Octants 0..3 and 7 show the front effect, 4..6 the back one.
    const Case cases[] = {{180, true}, {225, true}, {270, true}, {90, true}, {0, false}, {45, false}, {315, false}};
    // Action 4 is not one of the standing actions, which would hide both effects and make the
    // facing check meaningless.
    a->GetSprite()->SetAction(4);
    for (const Case& c : cases) {
        a->SetDirection(c.angle);
        a->UpdateEffectSlots(10);
        EXPECT_EQ(a->GetEffectSlot(kSlotWeaponAFront)->shown, c.front) << c.angle;
        EXPECT_EQ(a->GetEffectSlot(kSlotWeaponABack)->shown, !c.front) << c.angle;
    }
    // In these actions both effects are hidden through their flags but stay in their slots, ready
    // for the next movement.
    for (int standing : {0, 2, 12}) {
        a->GetSprite()->SetAction(standing);
        a->UpdateEffectSlots(10);
        EXPECT_FALSE(a->GetEffectSlot(kSlotWeaponAFront)->shown) << standing;
        EXPECT_FALSE(a->GetEffectSlot(kSlotWeaponABack)->shown) << standing;
    }
    a->ShowEffectWeaponA(false, 0);
    EXPECT_EQ(a->GetEffectSlot(kSlotWeaponAFront), nullptr);
    EXPECT_EQ(a->GetEffectSlot(kSlotWeaponABack), nullptr);
}

// The calls differ in how they treat an id they do not know. The suit effect refuses 21388 with
// false, while the suit glow accepts 1 with true; in both cases the effect already in the slot
// stays.
TEST_F(ActorFxTest, OtherLooksAndTheNamedEffect) {
    Actor* a = Player(5);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->ShowSuitEffect(true, 21386));
    EXPECT_EQ(SlotFile(a, kSlotSuit), "TFX9165.eff");
    EXPECT_FALSE(a->ShowSuitEffect(true, 21388));  // not a suit: nothing changes
    EXPECT_EQ(SlotFile(a, kSlotSuit), "TFX9165.eff");
    EXPECT_TRUE(a->ShowSuitGlow(true, 28799));
    EXPECT_EQ(SlotFile(a, kSlotSuitGlow), "TFX9561.eff");
    EXPECT_TRUE(a->ShowSuitGlow(true, 1));
    EXPECT_EQ(SlotFile(a, kSlotSuitGlow), "TFX9561.eff");
    EXPECT_FALSE(a->ShowSuitGlow(false, 0));
    EXPECT_EQ(a->GetEffectSlot(kSlotSuitGlow), nullptr);
    a->ShowNpcSuitEffect(true, 2806);
    EXPECT_EQ(SlotFile(a, kSlotSuitB), "TFX9450.eff");
    a->SetAttachedEffect(true, "TFX9557.eff", 1500);
    // The cast gives null for an empty slot as well as for an object of another type, so the
    // assertion below covers both. The trade mark further down is a SpriteObject and needs its own
    // cast.
    auto* named = dynamic_cast<EffectObject*>(a->GetEffectSlot(kSlotNamed));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->name, "TFX9557.eff");
    a->SetAttachedEffect(true, "", 0);
    EXPECT_EQ(a->GetEffectSlot(kSlotNamed), nullptr);
    a->ShowDealingMark(true);
    auto* mark = dynamic_cast<SpriteObject*>(a->GetEffectSlot(kSlotTradeMark));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->frameTime, 100);
    a->ShowDealingMark(false);
    EXPECT_EQ(a->GetEffectSlot(kSlotTradeMark), nullptr);
}

// Here the effect manager refuses to create effects for characters. The show calls still report
// success, so callers cannot take a true result as proof that the slot is filled; code that walks
// the slots must accept empty ones.
TEST_F(ActorFxTest, RefusedEffectsLeaveTheSlotEmpty) {
    Actor* a = Player(5);
    ASSERT_NE(a, nullptr);
    effects->SetPerform(2);  // no effects owned by characters
    EXPECT_TRUE(a->ShowGloveSoulEffect(true, 29835, true));
    EXPECT_EQ(a->GetEffectSlot(kSlotGloveSoul), nullptr);
    a->ShowEffectWeaponA(true, 0);
    EXPECT_EQ(a->GetEffectSlot(kSlotWeaponAFront), nullptr);
    a->UpdateEffectSlots(10);  // empty slots are skipped
    // Attaching a null effect, which is what a refused creation would hand on, adds no entry to
    // the list.
    EXPECT_EQ(a->AttachEffect(nullptr, 0, 0, true), nullptr);
    EXPECT_EQ(a->GetAttachedEffectCount(), 0);
}

// 500 px in 0.5 s is a speed of 1000 px per second, so each millisecond of flight moves the effect
// by one pixel. That makes the positions below easy to check.
TEST_F(ActorFxTest, ProjectileOf500PxArrivesAtHalfASecond) {
    UseGameFiles({"effect/TFX302.eff"});  // an effect without its file ends at once
    PlayerActor* p = Player(5, 0, 80);  // its weapon point is 80 px up: (0, 0)
    ASSERT_NE(p, nullptr);
    p->PlayAttackAction(nullptr, PointXY{500, 0}, 0, 2);
    ASSERT_EQ(p->GetAttachedEffectCount(), 1);
    AttachedEffect* e = p->GetAttachedEffect(0);
    EXPECT_EQ(e->effect->name, "TFX302.eff");
    EXPECT_TRUE(e->flying);
    EXPECT_FLOAT_EQ(e->flightTime, 0.5f);
    EXPECT_FLOAT_EQ(e->delay, 0.3f);
    Frame(300);  // the delay runs out; this frame counts toward the flight
    // The wait of 0.3 s ends exactly with this frame, and its whole 300 ms are also credited to
    // the flight, so the effect is already at x = 300 and not at the start.
    EXPECT_EQ(e->effect->x, 300);
    Frame(100);
    ASSERT_NE(e->effect, nullptr);
    EXPECT_EQ(e->effect->x, 400);
    Frame(150);  // past half a second: arrived and gone
    // 300 + 100 + 150 = 550 ms is more than the 500 ms of flight. The effect is released on
    // arrival, but its entry stays in the list as a free place.
    EXPECT_EQ(p->GetAttachedEffect(0)->effect, nullptr);
    // The free entry is taken again before the list grows.
    p->PlayAttackAction(nullptr, PointXY{0, 0}, 0, 2);
    EXPECT_EQ(p->GetAttachedEffectCount(), 1);
}

// The weapon point lies 80 px above the player, at (0, 0), which is also the aim. The flight time
// is then zero, and the effect must end when its wait is over instead of flying on.
TEST_F(ActorFxTest, FlightOfNoDistanceArrivesAtOnce) {
    PlayerActor* p = Player(5, 0, 80);
    ASSERT_NE(p, nullptr);
    p->PlayAttackAction(nullptr, PointXY{0, 0}, 0, 2);
    ASSERT_EQ(p->GetAttachedEffectCount(), 1);
    EXPECT_FLOAT_EQ(p->GetAttachedEffect(0)->flightTime, 0.0f);
    Frame(300);
    EXPECT_EQ(p->GetAttachedEffect(0)->effect, nullptr);
}

// An attached effect can follow an actor other than the one that holds it. When the followed actor
// is removed, the holder has to drop the effect on its next frame, because there is no position
// left to follow.
TEST_F(ActorFxTest, AttachedEffectOfAGoneActorEndsNextFrame) {
    UseGameFiles({"effect/TFX101_30.eff"});
    Actor* a = Monster(7, 100, 100);
    Actor* b = Monster(8, 300, 100);
    ASSERT_TRUE(a && b);
    AttachedEffect* e = a->AttachEffect(effects->CreateEffectObject("TFX101_30.eff", 0, 0, -1, 0, 0), 0, 0, true);
    ASSERT_NE(e, nullptr);
    // Set after attaching, so that the effect held by actor 7 is placed at actor 8. The x of 300
    // in the next check is actor 8's position, not the holder's 100.
    e->sourceId = 8;  // follows the other actor
    Frame(16);
    EXPECT_EQ(a->GetAttachedEffect(0)->effect->x, 300);
    mgr->RemoveActor(8);
    Frame(16);
    EXPECT_EQ(a->GetAttachedEffect(0)->effect, nullptr);
    EXPECT_TRUE(a->HasAttachedEffect("TFX101_30.eff") == false);
}

// Each timer counts down on the actor's frames and plays its sound once. The third argument
// selects the play count: 0 gives 1, and 1 gives 10.
TEST_F(ActorFxTest, DelayedSoundsPlayOnce) {
    Actor* a = Monster(7, 0, 0);
    ASSERT_NE(a, nullptr);
    a->AddSoundTimer(55, 100, 1);
    a->AddSoundTimer(56, 0, 0);
    // After 50 ms only the sound without a delay has played. The second frame brings the clock to
    // exactly 100 ms, and that is enough for the other one.
    Frame(50);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].number, 56);
    EXPECT_EQ(sounds[0].count, 1);
    Frame(50);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[1].number, 55);
    EXPECT_EQ(sounds[1].count, 10);
    EXPECT_FLOAT_EQ(sounds[1].volume, 1.0f);
    Frame(500);
    EXPECT_EQ(sounds.size(), 2u);
    a->AddSoundTimer(57, 0, 0);  // a free entry is reused
    // Two sounds were timed before and have played, so the third takes one of their places and the
    // list stays at two.
    EXPECT_EQ(a->SoundTimers().size(), 2u);
}

TEST_F(ActorFxTest, TitleEffectsFromTheTitleTable) {
    // The manager is destroyed before the title table is replaced and built again afterwards, so
    // that it works with the new records.
    mgr.reset();
    Put("resbin/ov_spec.bin", MakeTable(144, 2, [](int i, uint8_t* r) {
            // In each 144-byte record the id is at offset 0, the effect file at 4, the title text
            // at 36 and the height above the head at 68.
            bytes::StoreLe32(r, i == 0 ? 6000010 : 42);
            std::memcpy(r + 4, i == 0 ? "TFX9190.eff" : "TFX9643.eff", 11);
            std::memcpy(r + 36, i == 0 ? "Hero" : "Sage", 4);
            bytes::StoreLe32(r + 68, 40);
            bytes::StoreLe32(r + 72, 1);
        }));
    mgr = std::make_unique<ActorMgr>(templates.get());
    Actor* a = Monster(7, 100, 200);
    ASSERT_NE(a, nullptr);
    a->SetTitleEffect(42, true, 300);
    a->SetTitleEffect(99, true, 0);  // no record: not entered
    ASSERT_EQ(a->TitleEffects().size(), 1u);
    // This refers to the entry inside the actor's own map, so it must not be used after the title
    // is switched off at the end of the test, which erases the entry.
    TitleEffect& t = a->TitleEffects().at(42);
    ASSERT_NE(t.effect, nullptr);
    EXPECT_EQ(t.effect->name, "TFX9643.eff");
    EXPECT_EQ(t.height, 40);
    Frame(200);
    // The delay of 300 ms falls to 100 and then stops at 0, although the second frame is longer
    // than what was left.
    EXPECT_EQ(t.startDelay, 100);
    Frame(200);
    EXPECT_EQ(t.startDelay, 0);
    PointXY head;
    // The height of 40 comes from the title record, so the effect sits at the head point raised by
    // that amount.
    a->GetHeadPoint(head, 40);
    EXPECT_EQ(t.effect->x, head.x);
    EXPECT_EQ(t.effect->y, head.y);
    a->SetTitleEffect(42, false, 0);
    EXPECT_TRUE(a->TitleEffects().empty());
}

// Writes its own state table and one small effect file, so the tests do not depend on the game's
// real states. State 1000 + n belongs to slot n, which is why the tests below use slots 3 to 6 and
// 10.
class StatusEffects : public ActorFxTest {
protected:
    void SetUp() override {
        ActorFxTest::SetUp();
        if (HasFatalFailure()) return;
        // States 1003..1006 orbit (mode 1); 1010 lies beneath the body (mode 2).
        Put("resbin/ov_exceptdesc.bin", MakeTable(12324, 5, [](int i, uint8_t* r) {
                bytes::StoreLe32(r, i < 4 ? 1003 + i : 1010);
                // The effect number 101 leads to the file TFX101.eff written below; the value at
                // offset 310 is the mode.
                bytes::StoreLe16(r + 308, 101);
                bytes::StoreLe16(r + 310, i < 4 ? 1 : 2);
            }));
        Put("effect/TFX101.eff", "(6,[((9004,(\"o\",0,60),(1,),(0,),1),[(0.0,((0.0,0.0,0.0),(1.0,1.0),0.0,(255.0,255.0,255.0),1.0)),(900.0,((0.0,0.0,0.0),(1.0,1.0),0.0,(255.0,255.0,255.0),1.0))])])");
        // The names are cleared and built again only after the table is in place. They live
        // outside the fixture, so TearDown clears them too, or later tests would see these five
        // states.
        ResetAttribNames();
        CResTable descs("ov_exceptdesc.bin");
        BuildAttribNames(&descs);
    }
    void TearDown() override {
        ResetAttribNames();
        ActorFxTest::TearDown();
    }
    // Starts a state by writing the slot directly. Nothing is created at this moment: the effect
    // appears on the next Frame, and that same frame already counts toward the duration.
    static void Start(Actor* a, int slot, int ms) {
        RPGStateSlot* s = a->States().GetSlot(slot);
        s->level = 1;
        s->duration = ms;
        s->elapsed = 0;
    }
};

// States that circle the body are spread over the orbits 4, 5 and 6 in the order in which they
// start. A fourth one shares orbit 4 again.
TEST_F(StatusEffects, OrbitsFillFourFiveSixThenFour) {
    Actor* a = Monster(7, 200, 300);
    ASSERT_NE(a, nullptr);
    for (int slot : {3, 4, 5}) Start(a, slot, 10000);
    Frame(10);
    EXPECT_EQ(a->States().GetSlot(3)->effectKind, 4);
    EXPECT_EQ(a->States().GetSlot(4)->effectKind, 5);
    EXPECT_EQ(a->States().GetSlot(5)->effectKind, 6);
    Start(a, 6, 10000);
    Frame(10);
    EXPECT_EQ(a->States().GetSlot(6)->effectKind, 4);
    EffectObject* e = StateSlotEffect(*a->States().GetSlot(3));
    ASSERT_NE(e, nullptr);
    // Orbit 4 after 20 ms: angle 0.02 pi, 30 px out, 10 px deep, 60 px up.
    const float angle = 0.02f * 3.1415925f;
    // Two frames of 10 ms have passed for slot 3. The cosine of 0.0628 is about 0.998, so 29.9 is
    // cut to 29 and x is 229. The sine part, 0.6, is cut to 0, which leaves y = 300 + 120 - 180 =
    // 240.
    EXPECT_EQ(e->x, 200 + int(30.0f * std::cos(angle)));
    EXPECT_EQ(e->y, 300 + int(10.0f * std::sin(angle)) + 120 - 180);
    // The front flag tells whether the effect is on the near half of its orbit, and it decides
    // between drawing before or behind the body.
    EXPECT_EQ(a->States().GetSlot(3)->front, 1);
    EXPECT_EQ(a->States().GetSlot(4)->front, 0);  // orbit 5 turns the other way: behind
}

// Frames of an actor without states skip its 240 slots; a state started
// after such frames still runs, and the skipping comes back when it ends.
TEST_F(StatusEffects, IdleFramesSkipTheSlotsUntilAStateStarts) {
    Actor* a = Monster(7, 200, 300);
    ASSERT_NE(a, nullptr);
    Frame(10);
    EXPECT_FALSE(a->States().MayRun());
    Frame(10);
    Start(a, 10, 100);
    // Start does nothing but write the slot's fields, and that alone has to be enough to end the
    // skipping. Otherwise the new state would never be run.
    EXPECT_TRUE(a->States().MayRun());
    Frame(10);
    ASSERT_NE(StateSlotEffect(*a->States().GetSlot(10)), nullptr);
    EXPECT_FALSE(a->GetSprite()->HasShadow()) << "the effect beneath the body hides the shadow";
    // This frame is longer than the 100 ms the state lasts, so the state ends here. The frames
    // that follow give the actor time to find that no slot runs any more.
    Frame(200);
    Frame(10);
    EXPECT_EQ(a->States().GetSlot(10)->duration, 0);
    Frame(10);
    EXPECT_FALSE(a->States().MayRun());
    EXPECT_TRUE(a->GetSprite()->HasShadow());
}

// An effect beneath the body is placed on layer -1 and takes the place of the shadow, so the
// sprite's shadow is switched off while it runs.
TEST_F(StatusEffects, BeneathTheBodyAndEndingSlots) {
    Actor* a = Monster(7, 200, 300);
    ASSERT_NE(a, nullptr);
    Start(a, 10, 100);
    Frame(10);
    EffectObject* e = StateSlotEffect(*a->States().GetSlot(10));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->layer, -1);
    EXPECT_EQ(e->x, 200);
    EXPECT_FALSE(a->GetSprite()->shadow);
    // Events sent while the state started are dropped, so that the single event 1124 below belongs
    // to its end. 10 ms + 100 ms passes the duration of 100 ms.
    events.dispatched.clear();
    Frame(100);
    EXPECT_EQ(a->States().GetSlot(10)->duration, 0);
    EXPECT_EQ(a->States().GetSlot(10)->effect, nullptr);
    ASSERT_EQ(events.dispatched.size(), 1u);
    EXPECT_EQ(events.dispatched[0].id, 1124u);
}

// Slots 56 and 57 both stand for the transformation. The player's looks may come back only when
// neither runs, so the end of the first slot leaves the template alone.
TEST_F(StatusEffects, TransformEndsOnlyWhenBothSlotsHaveEnded) {
    PlayerActor* p = Player(5);
    ASSERT_NE(p, nullptr);
    p->transformTemplate = 77;
    Start(p, 56, 50);
    Start(p, 57, 500);
    Frame(60);
    EXPECT_EQ(p->States().GetSlot(56)->duration, 0);
    EXPECT_EQ(p->transformTemplate, 77);  // 57 still runs: no looks change
    EXPECT_EQ(p->States().GetSlot(56)->effect, nullptr);
    // 60 + 500 = 560 ms is past the 500 ms of slot 57, so now both have ended and the template
    // goes back to 0.
    Frame(500);
    EXPECT_EQ(p->transformTemplate, 0);
    // A monster never restores player looks and tells the UI nothing.
    Actor* m = Monster(7, 0, 0);
    events.dispatched.clear();
    // Slot 39 ends on a monster without any event, in contrast to slot 10, which sends 1124 for a
    // monster as well.
    Start(m, 39, 10);
    Frame(20);
    EXPECT_TRUE(events.dispatched.empty());
}

}  // namespace

namespace {

class SkillEffects : public ActorFxTest {
protected:
    void SetUp() override {
        ActorFxTest::SetUp();
        if (HasFatalFailure()) return;
        UseGameFiles({"resbin/ov_skilldesc.bin", "resbin/ov_skillshow.bin", "resbin/ov_skilllimit.bin",
                      "resbin/ov_sound.bin", "res/skillconfig.lua", "effect/地系聚气.eff", "effect/地系聚气结束.eff",
                      "effect/TFX1201_40.eff", "effect/TFX1301_20.eff", "effect/TFX1401_30.eff"});
        // The skill manager is built after its tables have been provided. TearDown releases it
        // before the base fixture is taken down.
        skills = std::make_unique<CSkillMgr>("ov_skilldesc.bin");
    }
    void TearDown() override {
        skills.reset();
        ActorFxTest::TearDown();
    }
    // Lists the names of the running effects in list order. Ended effects leave empty entries that
    // are skipped here, so an index into this result can differ from the index GetAttachedEffect
    // expects.
    std::vector<std::string> Live(Actor* a) {
        std::vector<std::string> out;
        for (int i = 0; i < a->GetAttachedEffectCount(); ++i)
            if (AttachedEffect* e = a->GetAttachedEffect(i); e->effect) out.push_back(e->effect->name);
        return out;
    }
    // The action a sprite of the same body shows for a requested one.
    int Shown(int action, bool temporary) {
        // A body may show another action than the one requested, so the tests compare with what an
        // identical sprite shows instead of with a fixed number. The probe is removed again, so
        // its id 99 is free for the next call.
        Actor* probe = Monster(99, 0, 0);
        if (temporary)
            probe->GetSprite()->SetTempAction(action);
        else
            probe->GetSprite()->SetAction(action);
        const int shown = probe->GetSprite()->GetCurrentAction();
        mgr->RemoveActor(99);
        return shown;
    }
    std::unique_ptr<CSkillMgr> skills;
};

// A cast of 400 ms gets only the end effect, while one of 500 ms also gets a charge effect that
// lasts as long as the cast. In both, the end effect is attached at once and waits for the cast
// time to pass.
TEST_F(SkillEffects, ShortCastHasNoChargeLongCastEndsWithIt) {
    Actor* a = Monster(7, 100, 100);
    ASSERT_NE(a, nullptr);
    a->PlayCastEffects(10002, 400);
    EXPECT_EQ(a->GetSprite()->GetCurrentAction(), Shown(8, false));
    EXPECT_EQ(Live(a), std::vector<std::string>{"地系聚气结束.eff"});
    EXPECT_FLOAT_EQ(a->GetAttachedEffect(0)->delay, 0.4f);
    ASSERT_EQ(a->SoundTimers().size(), 1u);
    EXPECT_EQ(a->SoundTimers()[0].soundId, 11);
    // Without this the entries of the first cast would still be there, and the indexes used for
    // the second cast would be wrong.
    a->ClearEffects();

    a->PlayCastEffects(10002, 500);
    ASSERT_EQ(Live(a), (std::vector<std::string>{"地系聚气.eff", "地系聚气结束.eff"}));
    EXPECT_FLOAT_EQ(a->GetAttachedEffect(0)->flightTime, 0.5f);
    Frame(400);
    EXPECT_EQ(Live(a).size(), 2u);
    EXPECT_GT(a->GetAttachedEffect(1)->delay, 0.0f);  // the end effect still waits
    Frame(200);
    // 600 ms have passed, more than the 500 ms cast. The charge is gone but its entry remains, so
    // the end effect is still found at index 1.
    EXPECT_EQ(Live(a), std::vector<std::string>{"地系聚气结束.eff"});  // the charge ended with the cast
    EXPECT_LE(a->GetAttachedEffect(1)->delay, 0.0f);
}

// The skill's attack is a temporary action on top of base action 8. The release effect stays with
// the caster, while the projectile waits 0.1 s and then flies to the target by its id.
TEST_F(SkillEffects, SkillAttackPlaysReleaseThenProjectile) {
    Actor* a = Monster(7, 100, 100);
    Actor* t = Monster(8, 600, 100);
    ASSERT_TRUE(a && t);
    a->PlayAttackAction(t, t->GetPosition(), 10002, 0);
    EXPECT_EQ(a->GetSprite()->GetCurrentAction(), Shown(4, true));  // the skill's attack flag
    EXPECT_EQ(a->GetSprite()->baseAction, 8);
    ASSERT_EQ(Live(a), (std::vector<std::string>{"TFX1201_40.eff", "TFX1301_20.eff"}));
    AttachedEffect* fly = a->GetAttachedEffect(1);
    EXPECT_TRUE(fly->flying);
    EXPECT_EQ(fly->targetId, 8);
    EXPECT_FLOAT_EQ(fly->delay, 0.1f);
    EXPECT_EQ(a->GetAttachedEffect(0)->sourceId, 7);  // the release follows the caster
    ASSERT_EQ(a->SoundTimers().size(), 2u);
    EXPECT_EQ(a->SoundTimers()[0].soundId, 12);
    EXPECT_EQ(a->SoundTimers()[1].soundId, 13);

    // Another player's effects stay hidden in display mode 2; its action still plays.
    PlayerActor* other = Player(9);
    ActorDisplay().mode = 2;
    // The caster is now another player, which mode 2 affects, while the monster above was drawn
    // with its effects. Only the effects are left out: the attack action must match the monster's.
    other->PlayAttackAction(t, t->GetPosition(), 10002, 0);
    EXPECT_EQ(other->GetAttachedEffectCount(), 0);
    EXPECT_EQ(other->GetSprite()->tempAction, a->GetSprite()->tempAction);
    ActorDisplay().mode = 0;
}

// The last argument is a set of flags, and the tests change one thing at a time on the same
// target. The target list contains a null entry, which has to be skipped.
TEST_F(SkillEffects, HitsHurtTargetsAndBerserkMarksThem) {
    Actor* a = Monster(7, 100, 100);
    Actor* t = Monster(8, 200, 100);
    ASSERT_TRUE(a && t);
    Actor* targets[2] = {t, nullptr};
    a->PlayHitEffects(targets, 2, t->GetPosition(), 0, 0);
    EXPECT_EQ(t->GetSprite()->tempAction, 11);
    EXPECT_EQ(t->GetAttachedEffectCount(), 0);
    // Clears the hurt action of the first hit, so that the -1 checked later proves that no new one
    // was started.
    t->GetSprite()->tempAction = -1;
    // Slot 18 running on the attacker is what puts the mark on each target that is hit. Bit 2
    // suppresses only the hurt action, so the mark still appears.
    a->States().GetSlot(18)->duration = 5000;
    a->PlayHitEffects(targets, 2, t->GetPosition(), 0, 4);  // bit 2: no hurt
    EXPECT_EQ(t->GetSprite()->tempAction, -1);
    ASSERT_EQ(t->GetAttachedEffectCount(), 1);
    EXPECT_EQ(t->GetAttachedEffect(0)->effect->name, "TFX045_30.eff");
    a->PlayHitEffects(targets, 2, t->GetPosition(), 0, 2);  // bit 1: nothing after the skill's phase
    EXPECT_EQ(t->GetAttachedEffectCount(), 1);
    // Skill 10002 hits none of the flagged targets: its hit effect plays, nobody is hurt.
    a->PlayHitEffects(targets, 2, t->GetPosition(), 10002, 0);
    EXPECT_EQ(t->GetSprite()->tempAction, -1);
    // The skill's hit effect is attached to the attacker, not to the target.
    EXPECT_TRUE(a->HasAttachedEffect("TFX1401_30.eff"));
}

}  // namespace
