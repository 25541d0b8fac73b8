// IsCoolingDown and DrawCoolDownMask for 200 icons a frame on Kestrix: half
// of them cooling down (the clock drawn), a tenth in the end flash, the rest
// idle. Budget: 60 us a frame (2 % of the 3 ms frame budget).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/game_folder.h"
#include "bench/kestrix_open.h"
#include "features/items/cooldowns.h"
#include "world/effect/effect_mgr.h"

static void BM_CoolDownIcons(benchmark::State& state) {
    if (!EnterBenchGameFolder({"Kestrix.so", kCoolDownImage})) {
        state.SkipWithError("the game folder with Kestrix.so and the cooldown clock is not built");
        return;
    }
    platform::DynamicLibrary library;
    IDisplay* display = bench::OpenKestrix(library, std::filesystem::current_path());
    if (!display) {
        state.SkipWithError("Kestrix.so does not start");
        return;
    }
    {
        EffectMgr effects(display);
        ClearCoolDowns();
        constexpr int kIcons = 200;
        for (int i = 0; i < kIcons; ++i) {
            if (i % 2 == 0) SetCoolDownRemaining(10000 + i, 60000);
            else if (i % 10 == 1) SetCoolDownRemaining(10000 + i, 0);  // in the flash
        }
        TickCoolDowns(100);
        int cooling = 0;
        for (auto _ : state) {
            for (int i = 0; i < kIcons; ++i) {
                const int id = 10000 + i;
                cooling += IsCoolingDown(id);
                DrawCoolDownMask(id, Rect{(i % 20) * 40, (i / 20) * 40, 36, 36});
            }
        }
        benchmark::DoNotOptimize(cooling);
        ClearCoolDowns();
    }
    if (auto destroy = library.Function<void (*)(IDisplay*)>("DestroyKestrix")) destroy(display);
}
BENCHMARK(BM_CoolDownIcons)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
