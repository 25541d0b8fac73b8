// The actor manager's frame with 500 actors walking long paths on their
// sprites: every update steps paths, timers, corpses and the in-view test.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "gfx/path/path_finder.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/actor_template.h"
#include "world/game_event.h"
#include "world/world_context.h"

namespace fs = std::filesystem;

namespace {

// Times the actor manager's 16 ms update with 500 actors, half monsters and half players, sent
// along long paths. Walkers writes the actor list to a temporary folder, installs a context with a
// hand-driven clock and creates the actors. Each pass moves that clock and then updates the
// manager by the same step; from time to time the timer pauses while standing actors get new
// paths.
const char kTemplates[] =
    "npc = { {id = 'A141', actions = { {141, 'stand', 100}, {141, 'walk', 80}, {141, 'hand', 100} }},"
    "  {id = 'M7', actions = { {700, 'stand', 100}, {700, 'walk', 80}, {700, 'hand', 100} }} }";

struct Silent : GameEventSink {
    intptr_t DispatchGameEvent(uint32_t, intptr_t, intptr_t) override { return 0; }
};

struct Walkers {
    explicit Walkers(int n) {
        dir = fs::temp_directory_path() / ("bench_actors_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir / "avatar/npc");
        fs::create_directories(dir / "resbin");
        std::FILE* f = std::fopen((dir / "avatar/npc/_npc_.txt").string().c_str(), "wb");
        // Leaves out the terminating zero, which is no part of the script text.
        std::fwrite(kTemplates, 1, sizeof kTemplates - 1, f);
        std::fclose(f);
        const fs::path old = fs::current_path();
        fs::current_path(dir);
        // The clock reads this object's own counter through the captured pointer, so the object
        // must stay where it was built.
        ctx.clock = [this] { return now; };
        // The view covers about 9 % of the 3000 x 3000 field, so most actors start outside it.
        ctx.view = Rect{0, 0, 1024, 768};
        SetWorldContext(&ctx);
        SetGameEventSink(&silent);
        templates = std::make_unique<CActorTemplateTable>();
        mgr = std::make_unique<ActorMgr>(templates.get());
        fs::current_path(old);
        std::mt19937 rng(7);
        for (int i = 0; i < n; ++i) {
            Actor* a = mgr->CreateActor(1000 + i, i % 2 ? kActorPlayer : kActorMonster, i % 2 ? 141 : 7, 0, 0);
            a->SetPosition(int(rng() % 3000), int(rng() % 3000));
            a->Attrib().SetValue(28, 120);
            // Bare pointers, usable only while the manager lives.
            actors.push_back(a);
        }
    }
    ~Walkers() {
        mgr.reset();
        templates.reset();
        SetGameEventSink(nullptr);
        SetWorldContext(nullptr);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Gives every actor that stands a new 16-point path.
    void Replan() {
        for (Actor* a : actors) {
            if (a->IsWalking()) continue;
            a->Path().points.clear();
            int x = a->X(), y = a->Y();
            // The path begins where the actor stands; the 15 steps below complete the 16 points.
            a->Path().AddPoint(x, y);
            for (int k = 0; k < 15; ++k) {
                // From (100, 100) the first steps lead to (137, 206) and (211, 365); the remainder
                // keeps points within 0 to 2999.
                x = (x + 37 * (k + 1)) % 3000;
                y = (y + 53 * (k + 2)) % 3000;
                a->Path().AddPoint(x, y);
            }
            a->StartPath();
        }
    }
    fs::path dir;
    uint32_t now = 1000;
    WorldContext ctx;
    Silent silent;
    std::unique_ptr<CActorTemplateTable> templates;
    std::unique_ptr<ActorMgr> mgr;
    std::vector<Actor*> actors;
};

void BM_ActorMgrUpdate500Walkers(benchmark::State& state) {
    Walkers w(500);
    w.Replan();
    int frame = 0;
    for (auto _ : state) {
        // The clock moves first, so the update sees this frame's time.
        w.now += 16;
        w.mgr->Update(16);
        if (++frame % 64 == 0) {
            state.PauseTiming();
            w.Replan();
            state.ResumeTiming();
        }
    }
    state.counters["actors"] = static_cast<double>(w.mgr->Actors().size());
}
BENCHMARK(BM_ActorMgrUpdate500Walkers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
