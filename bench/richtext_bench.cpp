// The rich-text engine's hot paths, over Kestrix.so through the display
// loader at 1024x768:
// - layout of 200 mixed GBK chat lines (colour codes, links) in a 400-pixel
//   box (target: under 1 ms for all 200);
// - drawing the 30 visible lines, beside drawing the same lines' text as
//   plain DrawText calls in the same run (target: within 1.5x);
// - parsing and laying out 1,000 new chat lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/chat_line.h"
#include "ui/classes/rich_text.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLines = 200, kVisible = 30, kWidth = 400, kSize = 12;

struct Scene {
    bench::ChatDisplay display;
    std::vector<std::string> texts, plain;
    std::vector<RichText> lines;
    bool ok = false;
};

Scene& TheScene() {
    static Scene* scene = [] {
        auto* s = new Scene;
        if (!s->display.Open(YX_BENCH_GAME_DIR)) return s;
        s->lines.resize(kLines);
        for (int i = 0; i < kLines; ++i) {
            s->texts.push_back(bench::ChatLine(i));
            s->lines[static_cast<size_t>(i)].SetText(s->texts.back().c_str(), 31, 0);
            s->plain.push_back(bench::ShownText(s->lines[static_cast<size_t>(i)]));
        }
        s->ok = true;
        return s;
    }();
    return *scene;
}

void BM_RichLayout200(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) return state.SkipWithError("no display");
    for (auto _ : state) {
        int total = 0;
        for (RichText& rt : s.lines) {
            int w = kWidth, h = 1 << 30;
            total += rt.Layout(&w, &h, kSize, 2, true);
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_RichLayout200)->Unit(benchmark::kMicrosecond);

void BM_RichDraw30_ThroughLoader(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) return state.SkipWithError("no display");
    for (auto _ : state) {
        for (int i = 0; i < kVisible; ++i)
            s.lines[static_cast<size_t>(kLines - kVisible + i)].Draw(10, 10 + i * 16, kWidth, 16, kSize, 2, 0xFFFFFFFF,
                                                                     0xFF000000, 0xFF0000FF, 0, 0, 8);
    }
}
BENCHMARK(BM_RichDraw30_ThroughLoader)->Unit(benchmark::kMicrosecond);

void BM_PlainDrawText30_ThroughLoader(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) return state.SkipWithError("no display");
    for (auto _ : state) {
        for (int i = 0; i < kVisible; ++i)
            s.display.loader.DrawText(10, 10 + i * 16, s.plain[static_cast<size_t>(kLines - kVisible + i)].c_str(), 0xFFFFFFFF,
                              kSize, 0);
    }
}
BENCHMARK(BM_PlainDrawText30_ThroughLoader)->Unit(benchmark::kMicrosecond);

void BM_ParseAndLayout1000ChatLines(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) return state.SkipWithError("no display");
    RichText rt;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            rt.SetText(s.texts[static_cast<size_t>(i % kLines)].c_str(), 31, 0);
            int w = kWidth, h = 1 << 30;
            benchmark::DoNotOptimize(rt.Layout(&w, &h, kSize, 2, true));
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ParseAndLayout1000ChatLines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
