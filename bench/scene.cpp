// Ordering a frame's draw list: the sweep over x against the loop over all
// pairs, at the 260 entries of a busy screen.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "gfx/scene.h"

namespace {

class Box : public SceneObject {
public:
    explicit Box(Rect r) : r_(r) { y = r.y + r.h; }
    void GetBounds(Rect& out, int) override { out = r_; }
    int GetSortOffset(int, int) override { return 0; }
    int HasShadow() override { return 0; }
    void Draw(int, int, int, int) override {}
    void Tick(int) override {}

private:
    Rect r_;
};

struct Scene260 {
    Scene260() {
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> px(0, 1024 - 80), py(0, 768 - 120);
        for (int i = 0; i < 260; ++i) {
            // Characters about 60 x 110, effects and numbers smaller.
            int w = i % 5 == 0 ? 30 : 60, h = i % 5 == 0 ? 30 : 110;
            boxes.push_back(std::make_unique<Box>(Rect{px(rng), py(rng), w, h}));
            entries.push_back({boxes.back().get(), 0});
        }
    }
    std::vector<std::unique_ptr<Box>> boxes;
    std::vector<SceneDrawEntry> entries;
};

void BM_DrawPairsSweep(benchmark::State& state) {
    Scene260 s;
    std::vector<int> pairs;
    for (auto _ : state) {
        CollectDrawPairs(s.entries.data(), int(s.entries.size()), pairs);
        benchmark::DoNotOptimize(pairs.data());
    }
    state.counters["pairs"] = double(pairs.size() / 2);
}
BENCHMARK(BM_DrawPairsSweep);

void BM_DrawPairsAllPairs(benchmark::State& state) {
    Scene260 s;
    std::vector<int> pairs;
    for (auto _ : state) {
        CollectDrawPairsAllPairs(s.entries.data(), int(s.entries.size()), pairs);
        benchmark::DoNotOptimize(pairs.data());
    }
    state.counters["pairs"] = double(pairs.size() / 2);
}
BENCHMARK(BM_DrawPairsAllPairs);

void BM_DrawPairsAndSort(benchmark::State& state) {
    Scene260 s;
    std::vector<int> pairs;
    std::vector<int> order(s.entries.size());
    for (auto _ : state) {
        CollectDrawPairs(s.entries.data(), int(s.entries.size()), pairs);
        SortDrawOrder(int(s.entries.size()), pairs.data(), int(pairs.size() / 2), order.data());
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_DrawPairsAndSort);

}  // namespace

BENCHMARK_MAIN();
