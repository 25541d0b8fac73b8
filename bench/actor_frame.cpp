// A whole world frame with actors on the 2D display library (the game
// folder's Kestrix.so) behind the client's display loader: qw0001's ground
// at 1024 x 768, 500 walking actors of which about 200 stand in view, with
// their names and HP bars, updated by the actor manager, ordered, drawn and
// presented. Beside it, in the same run, the same ground with bare sprites
// (no actors, names or bars): the actor frame should cost at most 1.15 times
// that one.
// The bare frame ticks and draws the actors' own bodies where they stand,
// with no actor work: the same looks (the monsters' ov_cmon equipment
// included), the same shadows, the same some 240 sprites reaching into the
// view. So the ratio is the cost of being an actor: updating, ordering,
// names and HP bars. The earlier reference, 200 shadowless sprites all inside
// the view, is kept as the bare frame's argument 1 for comparison. Run it
// pinned to one core:
//   taskset -c 2 ./bench_actor_frame
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/display_loader.h"
#include "bench/game_folder.h"
#include "bench/kestrix_open.h"
#include "core/account_data.h"
#include "gfx/avatar_desc.h"
#include "gfx/avatar_loader.h"
#include "gfx/avatar_part_set.h"
#include "gfx/avatar_sprite.h"
#include "gfx/effect.h"
#include "gfx/frame_clock.h"
#include "gfx/map/game_map.h"
#include "gfx/path/path_finder.h"
#include "gfx/scene.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/actor_template.h"
#include "world/actor/actor_template_view.h"
#include "world/actor/avatar_res_list.h"
#include "world/actor/player_actor.h"
#include "world/effect/effect_mgr.h"
#include "world/effect/hud.h"
#include "world/item/item_mgr.h"
#include "world/world_context.h"
#include "world/world_features.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kViewX = 700, kViewY = 500;
constexpr int kActors = 500;
constexpr int kBareSprites = 200;
constexpr int kFrameMs = 33;
constexpr int kPoseFrames = 120;

bool Listed(int32_t id) { return IsAvatarResListed(id); }

// The game installs the feature units' answers; here none is active, and
// none logs that it is missing on every name.
class QuietFeatures : public WorldFeatures {
public:
    bool IsInArenaRoom() override { return false; }
    bool IsArenaWatching() override { return false; }
    int ArenaSlotByName(const char*) override { return -1; }
    bool IsLandWarActiveHere() override { return false; }
    bool GetLandWarAttacker(int32_t& k0, int32_t& k1) override { return (k0 = k1 = 0) != 0; }
    int GetBattleCamp() override { return 0; }
    bool IsShanheInBattle() override { return false; }
    bool IsInBattleFight() override { return false; }
    int GetPkZoneType() override { return 0; }
    bool IsPkZoneActive() override { return false; }
    uint32_t GetPkNameColor(int32_t) override { return 0xFFFFFFFFu; }
    bool IsHonorTitle(int) override { return false; }
    int GetNpcInteractState() override { return 0; }
    int GetNpcInteractNpcId() override { return 0; }
    uint32_t GetQualityColor(int) override { return 0xFFFFFFFFu; }
};

class CountingScreen : public DisplayLoader {
public:
    int DrawSurface(int x, int y, int surface, unsigned flags, unsigned colour) override {
        ++blits;
        return DisplayLoader::DrawSurface(x, y, surface, flags, colour);
    }
    size_t blits = 0;
};

class Clock : public IFrameClock {
public:
    uint32_t GetTick() override { return tick; }
    uint32_t GetFrameTime() override { return kFrameMs; }
    uint32_t tick = 100000;
};

// Every sprite wears the same outfit as the scene benchmark's actors.
void Dress(AvatarSprite& s, int i) {
    s.gender = i % 2;
    for (int k : {1, 2, 3, 4}) s.SetPart(k, 3);
    s.SetPart(5, 5);
    s.SetPart(6, 5);
}

struct World {
    platform::DynamicLibrary library;
    IDisplay* display = nullptr;
    CountingScreen screen;
    Clock clock;
    AvatarLoader images{false};
    WorldContext ctx;
    RoleRecord role;
    QuietFeatures features;
    std::unique_ptr<GameMapMgr> map;
    std::unique_ptr<ItemMgr> items;
    std::unique_ptr<CActorTemplateTable> templates;
    std::unique_ptr<ActorMgr> actors;
    std::unique_ptr<EffectMgr> effects;
    std::unique_ptr<HudPainter> hud;
    size_t queuedTexts = 0;  // head-text boxes of the last actor frame (lines and bar carriers)
    std::vector<AvatarSprite*> bodies;                      // the actors' own sprites
    struct Pose {
        int x, y;
        float angle;
    };
    std::vector<Pose> poses;  // kPoseFrames x bodies, recorded from actor frames
    int poseAt = 0;
    std::vector<std::unique_ptr<AvatarSprite>> bareInView;  // 200 without shadows in the view
    std::string error;

    World() {
        display = bench::OpenKestrix(library, bench::GameFolder());  // enters the game folder
        if (!display || display->GetWidth() != kWidth) {
            error = "no 1024 x 768 display from Kestrix.so";
            return;
        }
        if (!fs::exists("map/qw0001.gsm") || !fs::exists("avatar/npc/npc14102.gsn") ||
            !fs::exists("res/effect/hpbar.gsa")) {
            error = "the demo maps, outfit and head pictures are not built";
            return;
        }
        screen.Attach(display, &library);  // with the library's own operations, as the game loads it
        SetFrameClock(&clock);
        ctx.clock = [this] { return clock.tick; };
        ctx.view = Rect{kViewX, kViewY, kWidth, kHeight};
        role.SetSetting(16, 1);  // monster names on
        ctx.role = &role;
        SetWorldContext(&ctx);
        SetWorldFeatures(&features);
        GetScene() = SceneState{};
        GetScene().view = ctx.view;
        SetAvatarResListedCheck(&Listed);
        SetAvatarPartContext(&images, &screen);
        SetEffectContext(&images, &screen);
        map = std::make_unique<GameMapMgr>(&images, 0);
        if (map->LoadNumbered(1) != 1) {
            error = "qw0001 does not load";
            return;
        }
        items = std::make_unique<ItemMgr>();
        templates = std::make_unique<CActorTemplateTable>();
        actors = std::make_unique<ActorMgr>(templates.get());
        effects = std::make_unique<EffectMgr>(&screen);
        hud = std::make_unique<HudPainter>(&screen);

        // 500 actors over an area about 2.5 times the view, so some 200 stand
        // in it; each walks to and fro at 80 px/s.
        std::mt19937 rng(19);
        std::uniform_int_distribution<int> px(kViewX - 300, kViewX + kWidth + 300);
        std::uniform_int_distribution<int> py(kViewY - 200, kViewY + kHeight + 200);
        std::uniform_int_distribution<int> facing(0, 7);
        for (int i = 0; i < kActors; ++i) {
            const bool player = i % 2 == 0;
            Actor* a = actors->CreateActor(1000 + i, player ? kActorPlayer : kActorMonster, player ? 141 : 2002, 0, 0);
            if (!a) {
                error = "an actor cannot be made";
                return;
            }
            char name[32];
            std::snprintf(name, sizeof name, player ? "玩家%d" : "山贼%d", i);
            a->SetName(name);
            a->SetPosition(px(rng), py(rng));
            a->Attrib().SetValue(28, 80);
            a->Attrib().SetValue(42, 40 + i % 30);
            a->Attrib().SetValue(33, 10 + i % 90);
            a->Attrib().SetValue(34, 100);
            Dress(*a->GetSprite(), i);
            const int dir = facing(rng);
            static const int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1}, dy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
            // Back and forth over 150 px for as long as any run lasts.
            auto& points = a->Path().points;
            for (int k = 0; k < 400; ++k) points.push_back({a->X() + (k % 2) * dx[dir] * 150, a->Y() + (k % 2) * dy[dir] * 150});
            a->StartPath();
        }
        std::uniform_int_distribution<int> vx(kViewX + 30, kViewX + kWidth - 30), vy(kViewY + 90, kViewY + kHeight);
        for (const RefPtr<Actor>& a : actors->Actors()) bodies.push_back(a->GetSprite());
        const AvatarTemplateView* body = ActorTemplateView(templates->GetActorTemplate(141));
        for (int i = 0; i < kBareSprites; ++i) {
            auto s = std::make_unique<AvatarSprite>();
            s->ApplyAppearance(body, true);
            Dress(*s, i);
            s->x = vx(rng);
            s->y = vy(rng);
            s->SetAngle(float(facing(rng) * 45));
            s->SetAction(1);
            bareInView.push_back(std::move(s));
        }
        // Parts load before timing, within the per-frame byte budget.
        for (int tries = 0; tries < 60; ++tries) {
            GetLoadBudget().Reset(10);
            bool ready = true;
            for (const RefPtr<Actor>& a : actors->Actors()) {
                a->SetInView(true);
                ready = a->GetSprite()->LoadParts() && a->GetSprite()->IsReady() && ready;
            }
            for (auto& s : bareInView) ready = s->LoadParts() && s->IsReady() && ready;
            if (ready) break;
        }
        for (int i = 0; i < 3; ++i) {
            ActorFrame();
            BareFrame(bodies);
            BareFrame(bareInView);
        }
        // Where the bodies stand and face in a run of actor frames, for the
        // moving bare frame.
        for (int f = 0; f < kPoseFrames; ++f) {
            ActorFrame();
            for (AvatarSprite* s : bodies) poses.push_back({s->x, s->y, s->angle});
        }
    }
    ~World() {
        bodies.clear();
        bareInView.clear();
        actors.reset();
        hud.reset();
        effects.reset();
        templates.reset();
        items.reset();
        map.reset();
        SetEffectContext(nullptr, nullptr);
        SetAvatarPartContext(nullptr, nullptr);
        SetAvatarResListedCheck(nullptr);
        GetScene() = SceneState{};
        SetWorldFeatures(nullptr);
        SetWorldContext(nullptr);
        SetFrameClock(nullptr);
        screen.Attach(nullptr);
        if (display)
            if (auto destroy = library.Function<void (*)(IDisplay*)>("DestroyKestrix")) destroy(display);
    }

    int InView() const {
        int n = 0;
        for (const RefPtr<Actor>& a : actors->Actors())
            n += a->X() >= kViewX && a->X() < kViewX + kWidth && a->Y() >= kViewY && a->Y() < kViewY + kHeight;
        return n;
    }

    // The game's draw order: ground, the actors' bodies and effects in depth
    // order, then their names and bars, then the frame goes to the window.
    size_t ActorFrame() {
        clock.tick += kFrameMs;
        GetLoadBudget().Reset(30);
        actors->Update(kFrameMs);
        map->Draw(kViewX, kViewY, kWidth, kHeight, kMapLayerGround, screen);
        actors->DrawActors();
        effects->AddObjectsToDrawList();
        const size_t listed = GetScene().drawList.size();
        DrawSceneList();
        queuedTexts = size_t(hud->QueuedCount());
        hud->DrawQueuedTexts(kViewX, kViewY);
        screen.Present();
        return listed;
    }

    // The bodies where the actors walked them, frame after frame, with no
    // actor work: how much of the difference is only that things move.
    size_t MovingBareFrame() {
        const Pose* p = &poses[size_t(poseAt) * bodies.size()];
        for (size_t i = 0; i < bodies.size(); ++i) {
            bodies[i]->x = p[i].x;
            bodies[i]->y = p[i].y;
            bodies[i]->angle = p[i].angle;
        }
        poseAt = (poseAt + 1) % kPoseFrames;
        return BareFrame(bodies);
    }

    template <class Sprites>
    size_t BareFrame(Sprites& sprites) {
        clock.tick += kFrameMs;
        GetLoadBudget().Reset(30);
        map->Draw(kViewX, kViewY, kWidth, kHeight, kMapLayerGround, screen);
        for (auto& s : sprites) s->Tick(kFrameMs);
        for (auto& s : sprites) s->AddToDrawList();
        const size_t listed = GetScene().drawList.size();
        DrawSceneList();
        screen.Present();
        return listed;
    }
};

World* g_world = nullptr;

World* TheWorld(benchmark::State& state) {
    if (!g_world) g_world = new World;  // one world for both cases: the same pictures, the same run
    if (!g_world->error.empty()) {
        state.SkipWithError(g_world->error.c_str());
        return nullptr;
    }
    return g_world;
}

// Argument 0: the actors' own bodies without the actors (the reference);
// 1: the earlier reference of 200 shadowless sprites inside the view;
// 2: the bodies moved and turned as the actors move them (recorded), still
// without actor work. Not a reference: it shows what movement alone costs
// the ordering and drawing that the still bodies of argument 0 never pay.
void BM_BareSpriteFrame(benchmark::State& state) {
    World* w = TheWorld(state);
    if (!w) return;
    const bool own = state.range(0) == 0;
    size_t listed = 0;
    w->screen.blits = 0;
    for (auto _ : state) {
        listed = state.range(0) == 2 ? w->MovingBareFrame() : own ? w->BareFrame(w->bodies) : w->BareFrame(w->bareInView);
        benchmark::ClobberMemory();
    }
    state.counters["entries"] = double(listed);
    state.counters["pictures"] = double(w->screen.blits) / double(state.iterations());
}
BENCHMARK(BM_BareSpriteFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Argument 0: the whole frame; 1: without names and HP bars (the share the
// head texts take).
void BM_ActorFrame(benchmark::State& state) {
    World* w = TheWorld(state);
    if (!w) return;
    const bool texts = state.range(0) == 0;
    ActorDisplay().showActorNames = texts;
    w->role.SetSetting(16, texts ? 1 : 0);
    w->effects->SetDrawOverlay(texts);
    size_t listed = 0;
    w->screen.blits = 0;
    for (auto _ : state) {
        listed = w->ActorFrame();
        benchmark::ClobberMemory();
    }
    state.counters["entries"] = double(listed);
    state.counters["in_view"] = double(w->InView());
    state.counters["texts"] = double(w->queuedTexts);
    state.counters["pictures"] = double(w->screen.blits) / double(state.iterations());
    ActorDisplay().showActorNames = true;
    w->role.SetSetting(16, 1);
    w->effects->SetDrawOverlay(true);
}
BENCHMARK(BM_ActorFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_world;
    return 0;
}
