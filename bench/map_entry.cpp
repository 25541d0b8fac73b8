// Entering qw0001 as the map-entry message does (target: 40 ms): the map and
// its companion files, the small map's labels, the walk grid, the region map
// and the lazy object and sound slots. Each round leaves the map first, so
// every entry loads it anew; the files are warm in the cache.
#include <benchmark/benchmark.h>

#include "bench/game_folder.h"

#include <cstdlib>
#include <filesystem>

#include "world/game_data.h"
#include "world/map/map_state.h"

namespace {


void BM_EnterQw0001(benchmark::State& state) {
    if (!EnterBenchGameFolder({"map/qw0001.gsm", "map/map.def"})) {
        state.SkipWithError("the demo maps are not built");
        return;
    }
    GameData data;
    for (auto _ : state) {
        if (!data.EnterMap("qw0001", "东门镇", 1, 1)) {
            state.SkipWithError("qw0001 does not load");
            return;
        }
        benchmark::DoNotOptimize(data.mapLabels().size());
        state.PauseTiming();
        data.UnloadMap();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EnterQw0001)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
