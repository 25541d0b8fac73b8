// Maps: loading qw0001 with everything it names (files warm in the cache),
// the ground of both demo maps at 1024 x 768 on the 2D display, and a grid
// search that expands the full 5,000 nodes before giving up.
#include <benchmark/benchmark.h>

#include "bench/game_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "display/kestrix/display_ddraw.h"
#include "gfx/avatar_loader.h"
#include "gfx/map/game_map.h"
#include "gfx/path/path_finder.h"

namespace {

namespace fs = std::filesystem;

void BM_LoadQw0001(benchmark::State& state) {
    if (!EnterBenchGameFolder({"map/qw0001.gsm"})) {
        state.SkipWithError("the demo maps are not built");
        return;
    }
    AvatarLoader images(false);
    GameMapMgr map(&images, 1);
    for (auto _ : state) {
        if (map.LoadNumbered(1) != 1) {
            state.SkipWithError("qw0001 does not load");
            return;
        }
        benchmark::DoNotOptimize(map.GetInfo());
    }
}
BENCHMARK(BM_LoadQw0001)->Unit(benchmark::kMillisecond);

// Arguments: map number, then the view's x and y.
void BM_GroundOnKestrix(benchmark::State& state) {
    if (!EnterBenchGameFolder({"map/qw0001.gsm"})) {
        state.SkipWithError("the demo maps are not built");
        return;
    }
    fs::path empty = fs::temp_directory_path() / "yx_bench_maps";
    fs::create_directories(empty);
    kestrix::CDisplayDDraw display(empty.string());
    if (display.InitWindowed(nullptr, 1) != 0 || display.GetWidth() != 1024) {
        state.SkipWithError("no 1024 x 768 display");
        return;
    }
    AvatarLoader images(false);
    GameMapMgr map(&images, 0);
    if (map.LoadNumbered(int(state.range(0))) != 1) {
        state.SkipWithError("the map does not load");
        return;
    }
    const int x = int(state.range(1)), y = int(state.range(2));
    map.Draw(x, y, 1024, 768, kMapLayerGround, display);  // surfaces made once
    for (auto _ : state) {
        map.Draw(x, y, 1024, 768, kMapLayerGround, display);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GroundOnKestrix)->Args({1, 700, 500})->Args({2, 0, 0})->Unit(benchmark::kMicrosecond);

// An open 200 x 200 grid whose goal is walled in: the search expands nodes
// until its closed list holds 5,000 and gives up.
void BM_SearchHitsTheNodeCap(benchmark::State& state) {
    MapMask mask;
    mask.columns = mask.rows = 200;
    mask.cellWidth = mask.cellHeight = 10;
    mask.pixelWidth = mask.pixelHeight = 2000;
    mask.cells.assign(200 * 200, 0);
    for (int c = 148; c <= 152; ++c) {
        mask.cells[size_t(148) * 200 + c] = 0x80;
        mask.cells[size_t(152) * 200 + c] = 0x80;
        mask.cells[size_t(c) * 200 + 148] = 0x80;
        mask.cells[size_t(c) * 200 + 152] = 0x80;
    }
    PathFinder finder;
    finder.Init(mask);
    MovePath path;
    for (auto _ : state) {
        // The search runs from the goal outside towards the walled-in start.
        const int result = finder.Search(path, {1505, 1505}, {105, 105});
        if (result != 2 || finder.ClosedCount() != size_t(PathFinder::kMaxClosed)) {
            state.SkipWithError("the search did not hit the cap");
            return;
        }
    }
}
BENCHMARK(BM_SearchHitsTheNodeCap)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
