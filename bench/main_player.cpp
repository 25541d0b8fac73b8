// The main player's hot paths on the demo town qw0001: one walk path request
// (find, cut, smooth; target 2 ms) and a world frame's update with the main
// player and 500 actors walking (target 1 ms).
#include <benchmark/benchmark.h>

#include "bench/bench_services.h"
#include "bench/game_folder.h"

#include <cstdlib>
#include <filesystem>

#include "gfx/path/path_finder.h"
#include "platform/clock.h"
#include "world/actor/actor_mgr.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/player/main_player.h"
#include "world/world_context.h"

namespace {


// The game data in the town with the player placed at its centre.
struct Town {
    bench::Services services{nullptr, 29};  // frames of 29 ms, as the main loop paces them
    GameData data{services};
    CMainPlayer* me = nullptr;
    bool Enter() {
        me = data.CreateMainPlayer(141);
        if (!me || !data.EnterMap("qw0001", "town", 1, 1)) return false;
        SetGameState(kStateInGame);
        me->SetPosition(1280, 960);
        me->Attrib().SetValue(28, 200);
        me->Attrib().SetValue(40, 1000000);
        data.CenterViewOnPlayer();
        data.SyncWorldContext();
        return World().pathFinder != nullptr;
    }
};

void BM_WalkPathRequest(benchmark::State& state) {
    if (!EnterBenchGameFolder({"map/qw0001.gsm", "resbin/ov_action.bin"})) return state.SkipWithError("the demo town is not built");
    Town town;
    if (!town.Enter()) return state.SkipWithError("qw0001 does not load");
    CMainPlayer& me = *town.me;
    // Across the town, around the houses: the longest walks a click asks for.
    const PointXY targets[] = {{300, 300}, {2300, 1700}, {400, 1700}, {2200, 250}};
    size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        me.StopPath();
        me.ClearTasks();
        me.SetPosition(1280, 960);
        const PointXY t = targets[i++ % 4];
        me.MoveTo(nullptr, t.x, t.y, 0);
        state.ResumeTiming();
        me.Update(0);  // the walk task finds, cuts, smooths and sends the path
        benchmark::DoNotOptimize(me.Path().points.size());
    }
}
BENCHMARK(BM_WalkPathRequest)->Unit(benchmark::kMicrosecond);

void BM_WorldFrame500Actors(benchmark::State& state) {
    if (!EnterBenchGameFolder({"map/qw0001.gsm", "resbin/ov_action.bin"})) return state.SkipWithError("the demo town is not built");
    Town town;
    if (!town.Enter()) return state.SkipWithError("qw0001 does not load");
    ActorMgr& actors = *town.data.actorMgr();
    PathFinder& grid = *World().pathFinder;
    // 500 wolves on free cells around the player, each walking a short path.
    int made = 0;
    for (int n = 0; made < 500 && n < 20000; ++n) {
        const int x = 200 + (n * 37) % 2100, y = 200 + (n * 53) % 1500;
        if (!grid.IsCellFree(x, y, 0xA0) || !grid.IsCellFree(x + 60, y, 0xA0)) continue;
        Actor* a = actors.CreateActor(100000 + made, kActorMonster, 2001, 0, 0);
        if (!a) return state.SkipWithError("the monster table is not built");
        a->SetPosition(x, y);
        a->Attrib().SetValue(28, 60);
        ++made;
    }
    town.me->MoveTo(nullptr, 1800, 1200, 0);
    int frame = 0;
    for (auto _ : state) {
        // Every actor keeps walking: a new short path each second.
        if (frame++ % 34 == 0) {
            state.PauseTiming();
            for (const auto& a : actors.Actors()) {
                if (a.get() == town.me || a->IsWalking()) continue;
                a->Path().points = {{a->X(), a->Y()}, {a->X() + ((frame / 34) % 2 ? -60 : 60), a->Y()}};
                a->StartPath();
            }
            state.ResumeTiming();
        }
        town.data.Update();
    }
    state.counters["actors"] = static_cast<double>(actors.Actors().size());
}
BENCHMARK(BM_WorldFrame500Actors)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
