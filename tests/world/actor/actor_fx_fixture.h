#pragma once
// An actor case with the effect manager and the HUD painter on a recording
// display, a hand-moved frame clock and a recording sound player.
#include <memory>
#include <vector>

#include "gfx/scene.h"
#include "tests/world/effect/effect_fixture.h"
#include "tests/world/support/actor_fixture.h"
#include "world/actor/actor_kinds.h"
#include "world/effect/effect_mgr.h"
#include "world/effect/hud.h"
#include "world/world_sound.h"

namespace actorfx {

struct PlayedSound {
    int number, count;
    float volume;
};

class ActorFxTest : public worldtest::ActorTest {
protected:
    void SetUp() override {
        ActorTest::SetUp();
        if (HasFatalFailure()) return;
        SetFrameClock(&clock);
        effects = std::make_unique<EffectMgr>(&display);
        hud = std::make_unique<HudPainter>(&display);
        GetScene().view = Rect{0, 0, 1024, 768};
        SetWorldSoundPlayer([this](int n, int c, float v) { sounds.push_back({n, c, v}); });
    }
    void TearDown() override {
        SetWorldSoundPlayer({});
        mgr.reset();  // actors free their effects before the manager goes
        hud.reset();
        effects.reset();
        GetScene() = SceneState{};
        SetFrameClock(nullptr);
        ActorTest::TearDown();
    }
    Actor* Monster(int32_t id, int x, int y) {
        Actor* a = mgr->CreateActor(id, kActorMonster, 2001, 0, 0);
        EXPECT_NE(a, nullptr);
        if (a) a->SetPosition(x, y);
        return a;
    }
    PlayerActor* Player(int32_t id, int x = 100, int y = 100) {
        auto* p = static_cast<PlayerActor*>(mgr->CreateActor(id, kActorPlayer, 141, 0, 0));
        EXPECT_NE(p, nullptr);
        if (p) p->SetPosition(x, y);
        return p;
    }
    // The file name of the effect in a slot; "" for an empty one.
    static std::string SlotFile(Actor* a, int slot) {
        TimedSceneObject* o = a->GetEffectSlot(slot);
        return o ? o->name : std::string();
    }

    effecttest::RecordingDisplay display;
    effecttest::ManualFrameClock clock;
    std::unique_ptr<EffectMgr> effects;
    std::unique_ptr<HudPainter> hud;
    std::vector<PlayedSound> sounds;
};

}  // namespace actorfx
