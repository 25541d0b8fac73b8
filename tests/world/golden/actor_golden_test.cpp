// Actors drawn by Kestrix.so through the display loader on the demo content:
// bodies and effects through the scene's draw list, names, bars and bubbles
// through the HUD painter and the loader's clip stack, compared pixel for
// pixel with a golden picture (YX_UPDATE_GOLDEN=1 rewrites it).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/display_loader.h"
#include "core/account_data.h"
#include "core/log.h"
#include "core/res_table.h"
#include "gfx/avatar_desc.h"
#include "gfx/avatar_loader.h"
#include "gfx/avatar_part_set.h"
#include "gfx/avatar_sprite.h"
#include "gfx/effect.h"
#include "gfx/frame_clock.h"
#include "gfx/path/path_finder.h"
#include "gfx/scene.h"
#include "tests/ui/widget/support/golden_compare.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/actor_template.h"
#include "world/actor/avatar_res_list.h"
#include "world/actor/player_actor.h"
#include "world/effect/effect_mgr.h"
#include "world/effect/hud.h"
#include "world/item/item_mgr.h"
#include "world/world_context.h"

namespace {

namespace fs = std::filesystem;

class Clock : public IFrameClock {
public:
    uint32_t GetTick() override { return tick; }
    uint32_t GetFrameTime() override { return 16; }
    uint32_t tick = 50000;
};

bool Listed(int32_t id) { return IsAvatarResListed(id); }

class ActorGolden : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path game = YX_TEST_GAME_DIR;
        ASSERT_TRUE(fs::exists(game / "Kestrix.so")) << "Kestrix.so is not built into " << game;
        for (const char* f : {"res/effect/hpbar.gsa", "res/effect/paopao_maichu.gsa", "resbin/ov_cmon.bin",
                              "effect/02.eff", "avatar/npc/npc14101.gsn"})
            ASSERT_TRUE(fs::exists(game / f)) << "demo content missing: " << f;
        saved_ = fs::current_path();
        fs::current_path(game);
        ASSERT_TRUE(loader_.Load(0, game.string())) << loader_.Error();
        ASSERT_EQ(0, loader_.InitWindowed(nullptr, 0));
        SetFrameClock(&clock_);
        ctx_.clock = [this] { return clock_.tick; };
        ctx_.view = Rect{1000, 1900, 800, 600};
        SetWorldContext(&ctx_);
        GetScene() = SceneState{};
        GetScene().view = ctx_.view;
        SetAvatarResListedCheck(&Listed);
        SetAvatarPartContext(&images_, &loader_);
        SetEffectContext(&images_, &loader_);
        items_ = std::make_unique<ItemMgr>();
        templates_ = std::make_unique<CActorTemplateTable>();
        mgr_ = std::make_unique<ActorMgr>(templates_.get());
        effects_ = std::make_unique<EffectMgr>(&loader_);
        hud_ = std::make_unique<HudPainter>(&loader_);
    }
    void TearDown() override {
        mgr_.reset();
        hud_.reset();
        effects_.reset();
        templates_.reset();
        items_.reset();
        SetEffectContext(nullptr, nullptr);
        SetAvatarPartContext(nullptr, nullptr);
        SetAvatarResListedCheck(nullptr);
        GetScene() = SceneState{};
        // The frames' picture budget is the process's: the next case starts fresh.
        GetLoadBudget() = LoadBudget{};
        SetWorldContext(nullptr);
        SetFrameClock(nullptr);
        CResTableCache::Instance().Clear();
        fs::current_path(saved_);
    }
    // Frames until every sprite's parts have loaded, then one drawn frame.
    void Run(int frames, int ms) {
        for (int i = 0; i < frames; ++i) {
            clock_.tick += uint32_t(ms);
            GetLoadBudget().Reset(10);
            mgr_->Update(ms);
            for (const RefPtr<Actor>& a : mgr_->Actors())
                if (AvatarSprite* s = a->GetSprite()) s->LoadParts();
        }
    }
    void DrawFrame() {
        loader_.Clear(0x00304830);
        mgr_->DrawActors();
        DrawSceneList();
        hud_->DrawQueuedTexts(ctx_.view.x, ctx_.view.y);
    }
    Actor* At(Actor* a, int x, int y, const char* name) {
        EXPECT_NE(a, nullptr);
        if (!a) return nullptr;
        a->SetPosition(x, y);
        if (name) a->SetName(name);
        a->SetDirection(90);
        return a;
    }

    fs::path saved_;
    DisplayLoader loader_;
    Clock clock_;
    WorldContext ctx_;
    AvatarLoader images_{false};
    std::unique_ptr<ItemMgr> items_;
    std::unique_ptr<CActorTemplateTable> templates_;
    std::unique_ptr<ActorMgr> mgr_;
    std::unique_ptr<EffectMgr> effects_;
    std::unique_ptr<HudPainter> hud_;
};

TEST_F(ActorGolden, TownSquare) {
    // The main player, level 50, names every actor it points at; here it
    // points at nobody, so the names come from the switches and roles.
    auto* me = static_cast<PlayerActor*>(At(mgr_->CreateActor(1, kActorPlayer, 141, 0, 0), 1100, 2250, "Me"));
    ctx_.mainPlayer = me;
    me->Attrib().SetValue(42, 50);
    me->Attrib().SetValue(33, 80);
    me->Attrib().SetValue(34, 100);

    auto* ann = static_cast<PlayerActor*>(At(mgr_->CreateActor(2, kActorPlayer, 141, 0, 0), 1300, 2250, "Ann"));
    PlayerTeamMember member;
    std::snprintf(member.name, sizeof member.name, "Ann");
    member.flag = PlayerTeam::kLeaderFlag;
    ann->SetTeamFromList(&member, 1);
    std::snprintf(ann->GetTeam()->name, sizeof ann->GetTeam()->name, "Lotus");
    ann->SetStallKind(1);
    ann->SetStallState(kStallOpen, "好茶");

    auto* npc = static_cast<NpcActor*>(At(mgr_->CreateActor(3, kActorNpc, 141, 0, 0), 1500, 2250, "商人"));
    npc->ShowTaskMark(1, 0);
    npc->SetTimer(90500);

    // One monster for each level colour: grey, green, yellow, orange, magenta.
    const int levels[5] = {40, 45, 51, 55, 65};
    for (int i = 0; i < 5; ++i) {
        Actor* m = At(mgr_->CreateActor(10 + i, kActorMonster, 2002, 0, 0), 1080 + i * 140, 2480, "");
        char name[16];
        std::snprintf(name, sizeof name, "Lv%d", levels[i]);
        m->SetName(name);
        m->Attrib().SetValue(42, levels[i]);
        m->Attrib().SetValue(33, 20 * (i + 1));
        m->Attrib().SetValue(34, 100);
    }
    Actor* drop = At(mgr_->CreateActor(20, kActorDrop, 1001, 0, 0), 1700, 2300, nullptr);
    Actor* corpse = At(mgr_->CreateActor(21, kActorMonster, 2002, 0, 0), 1700, 2480, "Corpse");
    corpse->Attrib().SetValue(42, 50);

    // Names of monsters are shown by the role's setting.
    RoleRecord role;
    role.SetSetting(16, 1);
    ctx_.role = &role;

    Run(40, 25);
    corpse->HandleEvent(kEventDie, 0, 0);
    Run(200, 25);  // 5 s dead: half faded
    ASSERT_EQ(corpse->GetLifeState(), kLifeDead);
    ASSERT_NE(drop, nullptr);
    DrawFrame();
    EXPECT_EQ(0u, loader_.ClipDepth());
    Image* grab = loader_.GrabScreenImage(0, 80, 800, 520);
    uitest::ExpectGolden(YX_TEST_GOLDEN_DIR, "actors_town_square", grab, fs::path(YX_TEST_GAME_DIR).parent_path());
    DestroyImage(&grab);
}

TEST_F(ActorGolden, FootmarksShowTheirRecordsLabelEffect) {
    // A walker whose footmark record shows its label: each footmark carries
    // the label's effect and draws only that.
    auto* walker = static_cast<PlayerActor*>(At(mgr_->CreateActor(1, kActorPlayer, 141, 0, 0), 1200, 2200, "Walker"));
    ctx_.mainPlayer = walker;
    walker->Attrib().SetValue(28, 100);
    const uint8_t* record = mgr_->FindFootmark(1);
    ASSERT_NE(record, nullptr);
    walker->SetFootmark(1);
    walker->SetFootmarkInterval(ActorMgr::FootmarkIntervalMs(record));
    walker->SetFootmarkLabelShown(ActorMgr::FootmarkLabelShown(record));
    walker->SetFootmarkLabel(ActorMgr::FootmarkLabel(record).c_str());
    walker->Path().points.assign({{1200, 2200}, {1600, 2200}});
    walker->StartPath();
    Run(40, 25);  // 1 s of walking: a footmark every 400 ms
    int marks = 0;
    for (const RefPtr<Actor>& a : mgr_->Actors())
        if (a->GetKind() == kActorFootmark) {
            ++marks;
            EXPECT_NE(static_cast<FootmarkActor*>(a.get())->GetEffect(), nullptr);
        }
    EXPECT_GE(marks, 2);
    // The walker leaves; its footmarks stay for their life.
    ctx_.mainPlayer = nullptr;
    mgr_->RemoveActor(1);
    Run(1, 25);
    DrawFrame();
    EXPECT_EQ(0u, loader_.ClipDepth());
    Image* grab = loader_.GrabScreenImage(150, 220, 400, 120);
    uitest::ExpectGolden(YX_TEST_GOLDEN_DIR, "footmark_label_effect", grab, fs::path(YX_TEST_GAME_DIR).parent_path());
    DestroyImage(&grab);
}

}  // namespace
