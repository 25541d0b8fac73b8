// Ordering a frame's draw list: the sweep over x against the loop over all
// pairs, at the 260 entries of a busy screen, in a crowd of 5,000
// characters stacked on one spot (past the pair cap), and 400 stacked boxes
// with and without 60,000 empty-rectangle entries listed before them.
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

// 5,000 characters of 64 x 96 on one spot, feet a little apart.
struct Crowd {
    Crowd() {
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> jitter(0, 8);
        for (int i = 0; i < 5000; ++i) {
            boxes.push_back(std::make_unique<Box>(Rect{500 + jitter(rng), 400 + jitter(rng), 64, 96}));
            entries.push_back({boxes.back().get(), 0});
        }
    }
    std::vector<std::unique_ptr<Box>> boxes;
    std::vector<SceneDrawEntry> entries;
};

// A frame's ordering: the pairs collected, then the topological order.
void CollectAndOrder(benchmark::State& state, const std::vector<SceneDrawEntry>& entries) {
    std::vector<int> pairs;
    std::vector<int> order(entries.size());
    for (auto _ : state) {
        CollectDrawPairs(entries.data(), int(entries.size()), pairs);
        SortDrawOrder(int(entries.size()), pairs.data(), int(pairs.size() / 2), order.data());
        benchmark::DoNotOptimize(order.data());
    }
    state.counters["pairs"] = double(pairs.size() / 2);
}

void BM_CrowdCollectAndOrder(benchmark::State& state) {
    Crowd s;
    CollectAndOrder(state, s.entries);
    state.counters["tables_bytes"] = double(DrawTablesBytes());
}
BENCHMARK(BM_CrowdCollectAndOrder)->Unit(benchmark::kMillisecond);

void BM_CrowdAllPairs(benchmark::State& state) {
    Crowd s;
    std::vector<int> pairs;
    for (auto _ : state) {
        CollectDrawPairsAllPairs(s.entries.data(), int(s.entries.size()), pairs);
        benchmark::DoNotOptimize(pairs.data());
    }
    state.counters["pairs"] = double(pairs.size() / 2);
}
BENCHMARK(BM_CrowdAllPairs)->Unit(benchmark::kMillisecond);

// 400 boxes stacked on one spot (79,800 pairs, past the cap), alone and
// listed after 60,000 sprites whose pictures have not loaded (empty
// rectangles): the lead should cost little beyond asking each its rectangle.
struct StackedAfterLead {
    explicit StackedAfterLead(int lead) {
        for (int i = 0; i < lead; ++i) {
            boxes.push_back(std::make_unique<Box>(Rect{(i % 300) * 8, (i / 300) * 8, 0, 0}));
            entries.push_back({boxes.back().get(), 0});
        }
        for (int i = 0; i < 400; ++i) {
            boxes.push_back(std::make_unique<Box>(Rect{i, i, 1000, 1000}));
            entries.push_back({boxes.back().get(), 0});
        }
    }
    std::vector<std::unique_ptr<Box>> boxes;
    std::vector<SceneDrawEntry> entries;
};

void BM_StackedCollectAndOrder(benchmark::State& state) {
    StackedAfterLead s(int(state.range(0)));
    CollectAndOrder(state, s.entries);
}
BENCHMARK(BM_StackedCollectAndOrder)->Arg(0)->Arg(60000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
