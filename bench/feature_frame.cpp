// Tick, TickWorld and the three draw stages of every module in the feature
// table, none active (no question, no notice, no wheel turning): the cost
// every frame pays for the feature layer. Budget: 20 us a frame.
#include <benchmark/benchmark.h>

#include "app/feature_table.h"
#include "features/base/feature_modules.h"

static void BM_FeatureFrameIdle(benchmark::State& state) {
    FeatureModules hub;
    BuildFeatureModules(hub);
    WorldModules& modules = hub;
    for (auto _ : state) {
        modules.Tick(16);
        modules.TickWorld(16);
        modules.Draw(WorldDrawStage::AfterTicker);
        modules.Draw(WorldDrawStage::AfterWearWarnings);
        modules.Draw(WorldDrawStage::BeforeUi);
    }
    state.counters["modules"] = hub.ModuleCount();
}
BENCHMARK(BM_FeatureFrameIdle);

BENCHMARK_MAIN();
