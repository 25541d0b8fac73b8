// The client's whole frame in the demo town (target 3 ms on one core): the
// game data with the folder's UI on the world page, on the 2D display library
// (the game folder's Kestrix.so) at 1024 x 768, the main player dressed as
// the demo-world scenario dresses it and 200 actors walking in view with
// their names and bars; one frame is the game data's update (input, camera,
// actors, effects, UI) and its draw (map layers, scene, UI, present). Run it
// pinned to one core:
//   taskset -c 2 ./bench_world_frame
#include <benchmark/benchmark.h>

#include "bench/kestrix_open.h"
#include "bench/town_scene.h"
#include "platform/dynlib.h"

namespace {

void BM_FullFrameDressedPlayer200Actors(benchmark::State& state) {
    platform::DynamicLibrary library;
    IDisplay* display = bench::OpenKestrix(library, bench::GameFolder());  // enters the game folder
    bench::Town* town = display ? new bench::Town(display) : nullptr;
    if (!town || !town->error.empty()) {
        state.SkipWithError(town ? town->error.c_str() : "Kestrix.so does not start");
    } else {
        for (auto _ : state) {
            town->Frame();
            benchmark::ClobberMemory();
        }
        state.counters["in_view"] = double(town->InView());
    }
    delete town;
    if (display)
        if (auto destroy = library.Function<void (*)(IDisplay*)>("DestroyKestrix")) destroy(display);
}
BENCHMARK(BM_FullFrameDressedPlayer200Actors)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
