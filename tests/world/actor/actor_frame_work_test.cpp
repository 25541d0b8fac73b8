// The frame skips the optional steps of an actor that has nothing for them:
// every way of adding work sets the step's bit so the next frame runs it, and
// the step clears the bit once nothing is left, ready to be set again.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "core/byte_reader.h"
#include "tests/world/actor/actor_fx_fixture.h"
#include "world/effect/timed_objects.h"

namespace {

using actorfx::ActorFxTest;
using worldtest::MakeTable;

class FrameWork : public ActorFxTest {
protected:
    void SetUp() override {
        ActorFxTest::SetUp();
        if (HasFatalFailure()) return;
        UseGameFiles({"effect/TFX101_30.eff"});
        // One title record (42) for the title step.
        mgr.reset();
        Put("resbin/ov_spec.bin", MakeTable(144, 1, [](int, uint8_t* r) {
                bytes::StoreLe32(r, 42);
                std::memcpy(r + 4, "TFX101_30.eff", 13);
                bytes::StoreLe32(r + 68, 40);
                bytes::StoreLe32(r + 72, 1);
            }));
        mgr = std::make_unique<ActorMgr>(templates.get());
    }

public:
    EffectObject* NewEffect() { return effects->CreateEffectObject("TFX101_30.eff", 0, 0, -1, 0, 0); }
    using ActorFxTest::sounds;
};

// Work added one way; the proof that the next frame's step saw it; how it
// is taken away again.
struct WorkCase {
    const char* name;
    uint32_t bit;  // frame-work bit, or 0 for an effect slot
    int slot;      // the slot when bit is 0
    std::function<void(FrameWork&, Actor&)> add;
    std::function<bool(FrameWork&, const Actor&)> ran;
    std::function<void(Actor&)> end;
};

constexpr int kNowhere = -12345;

float FirstDelay(const Actor& a) {
    const auto& list = a.AttachedEffects();
    return list.empty() ? -1.0f : list[0].delay;
}

int TitleDelay(Actor& a) {
    auto& titles = a.TitleEffects();
    return titles.empty() ? -1 : titles.begin()->second.startDelay;
}

TEST_F(FrameWork, EveryWayOfAddingWorkMakesTheNextFrameRunTheStep) {
    const WorkCase cases[] = {
        {"timed modifier", Actor::kWorkModifiers, 0, [](FrameWork&, Actor& a) { a.SetTimedModifier(61, 20, 1000); },
         [](FrameWork&, const Actor& a) {
             return a.GetTimedModifiers().size() == 1 && a.GetTimedModifiers()[0].timeLeft == 960;
         },
         [](Actor& a) { a.SetTimedModifier(0, 0, 0); }},
        {"attached effect", Actor::kWorkAttached, 0,
         [](FrameWork& t, Actor& a) { a.AttachEffect(t.NewEffect(), 500, 0, true); },
         [](FrameWork&, const Actor& a) { return FirstDelay(a) > 0.45f && FirstDelay(a) < 0.47f; },
         [](Actor& a) { a.ClearEffects(); }},
        {"attached entry filled by hand", Actor::kWorkAttached, 0,
         [](FrameWork& t, Actor& a) {
             AttachedEffect e;
             e.effect.reset(t.NewEffect());
             e.sourceId = a.GetId();
             e.delay = 0.5f;
             a.AttachedEffects().push_back(std::move(e));
         },
         [](FrameWork&, const Actor& a) { return FirstDelay(a) > 0.45f && FirstDelay(a) < 0.47f; },
         [](Actor& a) { a.ClearEffects(); }},
        {"sound timer", Actor::kWorkAttached, 0, [](FrameWork&, Actor& a) { a.AddSoundTimer(55, 0, 0); },
         [](FrameWork& t, const Actor&) { return t.sounds.size() == 1 && t.sounds[0].number == 55; },
         [](Actor&) {}},
        {"sound entry filled by hand", Actor::kWorkAttached, 0,
         [](FrameWork&, Actor& a) { a.SoundTimers().push_back(SoundTimer{56, 0.0f, 0}); },
         [](FrameWork& t, const Actor&) { return t.sounds.size() == 1 && t.sounds[0].number == 56; },
         [](Actor&) {}},
        {"title effect", Actor::kWorkTitles, 0, [](FrameWork&, Actor& a) { a.SetTitleEffect(42, true, 300); },
         [](FrameWork&, const Actor& a) { return TitleDelay(const_cast<Actor&>(a)) == 260; },
         [](Actor& a) { a.SetTitleEffect(42, false, 0); }},
        {"title entry filled by hand", Actor::kWorkTitles, 0,
         [](FrameWork&, Actor& a) { a.TitleEffects()[7].startDelay = 300; },
         [](FrameWork&, const Actor& a) { return TitleDelay(const_cast<Actor&>(a)) == 260; },
         [](Actor& a) { a.TitleEffects().clear(); }},
        {"suit slot", 0, kSlotSuit, [](FrameWork& t, Actor& a) { a.SetEffectSlot(kSlotSuit, t.NewEffect()); },
         [](FrameWork&, const Actor& a) {
             const TimedSceneObject* o = a.GetEffectSlot(kSlotSuit);
             return o && o->x == a.X() && o->y == a.Y();
         },
         [](Actor& a) { a.ClearEffectSlot(kSlotSuit); }},
        {"gathering slot", 0, kSlotGathering,
         [](FrameWork& t, Actor& a) { a.SetEffectSlot(kSlotGathering, t.NewEffect()); },
         [](FrameWork&, const Actor& a) {
             const TimedSceneObject* o = a.GetEffectSlot(kSlotGathering);
             return o && o->x == a.X() && o->y == a.Y() + 15;
         },
         [](Actor& a) { a.ClearEffectSlot(kSlotGathering); }},
        {"trade mark slot", 0, kSlotTradeMark,
         [](FrameWork&, Actor& a) {
             a.ShowDealingMark(true);
             if (TimedSceneObject* o = a.GetEffectSlot(kSlotTradeMark)) o->x = o->y = kNowhere;
         },
         [](FrameWork&, const Actor& a) {
             const TimedSceneObject* o = a.GetEffectSlot(kSlotTradeMark);
             return o && o->x != kNowhere && o->y != kNowhere;  // placed over the head
         },
         [](Actor& a) { a.ShowDealingMark(false); }},
    };
    int32_t id = 100;
    for (const WorkCase& c : cases) {
        SCOPED_TRACE(c.name);
        Actor* a = Monster(++id, 300, 400);
        ASSERT_NE(a, nullptr);
        auto has = [&] { return c.bit ? (a->GetFrameWork() & c.bit) != 0 : (a->GetFilledSlots() >> c.slot & 1) != 0; };
        Frame(40);
        EXPECT_FALSE(has()) << "no work yet";
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            sounds.clear();
            c.add(*this, *a);
            EXPECT_TRUE(has());
            a->SetPosition(310 + round, 420);  // somewhere the step has not placed anything yet
            Frame(40);
            EXPECT_TRUE(c.ran(*this, *a));
            c.end(*a);
            Frame(40);
            EXPECT_FALSE(has()) << "the step found nothing left";
        }
    }
}

// A modifier counts in the speed while it runs and no longer once it is gone.
TEST_F(FrameWork, SpeedFollowsTheModifierBit) {
    Actor* a = Monster(9, 0, 0);
    ASSERT_NE(a, nullptr);
    a->Attrib().SetValue(28, 100);
    EXPECT_EQ(a->GetMoveSpeed(), 100);
    a->SetTimedModifier(61, 50, 100);
    EXPECT_EQ(a->GetMoveSpeed(), 150);
    Frame(60);
    EXPECT_EQ(a->GetMoveSpeed(), 150);
    Frame(60);
    EXPECT_EQ(a->GetMoveSpeed(), 100);
    EXPECT_EQ(a->GetFrameWork() & Actor::kWorkModifiers, 0u);
    a->SetTimedModifier(61, -50, 100);
    EXPECT_EQ(a->GetMoveSpeed(), 50);
}

// The walked segment's duration and facing are kept between frames; new
// waypoints under the same index, or a new speed, are taken up at once.
TEST_F(FrameWork, WalkTakesUpChangedWaypointsAndSpeed) {
    Actor* a = Monster(9, 0, 0);
    ASSERT_NE(a, nullptr);
    a->Attrib().SetValue(28, 100);
    a->Path().points.assign({{0, 0}, {1000, 0}});
    a->StartPath();
    Frame(1000);
    EXPECT_EQ(a->X(), 100);
    EXPECT_EQ(a->Y(), 0);
    const float east = a->GetDirection();
    // The same index now leads south, from the same start.
    a->Path().points[1] = PathPoint{0, 1000};
    Frame(1000);
    EXPECT_EQ(a->X(), 0);
    EXPECT_EQ(a->Y(), 200);
    EXPECT_NE(a->GetDirection(), east);
    a->Attrib().SetValue(28, 200);
    Frame(500);
    EXPECT_EQ(a->Y(), 500);  // 2.5 s at 200 px/s from the segment's start
}

}  // namespace
