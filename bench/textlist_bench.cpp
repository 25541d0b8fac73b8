// The chat pane's hot paths: a TEXTLIST of 200 mixed GBK chat lines (colour
// codes, links) drawn over Kestrix.so through the display loader.
// - layout of all 200 lines from scratch (target: under 1 ms), and the
//   re-layout of a frame in which nothing changed;
// - drawing the 30 visible lines, beside drawing the same lines' text as
//   plain DrawText calls in the same run (target: within 1.5x);
// - adding 1,000 chat lines to the full pane and scrolling to the newest at
//   the next frame (target: at least 200,000 lines/s).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/chat_line.h"
#include "ui/classes/rich_text.h"
#include "ui/classes/text_list.h"

namespace {

constexpr int kLines = 200, kVisible = 30, kWidth = 600, kSize = 12, kSpacing = 2;

struct Scene {
    bench::ChatDisplay display;
    std::vector<std::string> texts;
    RefPtr<TEXTLIST> list;
    bool ok = false;
};

RefPtr<TEXTLIST> MakeList() {
    auto list = RefPtr<TEXTLIST>::Adopt(new TEXTLIST);
    list->ResetProperties();
    list->textsize_ = kSize;
    list->rowspace_ = kSpacing;
    list->textstyle_ = 0;
    list->richmode_ = 31;
    // Exactly kVisible one-row lines fit: each takes a row and its spacing.
    const int height = kVisible * (kSize + kSpacing) + kSpacing;
    list->SetRectRaw({10, 10, kWidth, height});
    list->SetClientRectRaw({0, 0, kWidth, height});
    return list;
}

Scene& TheScene() {
    static Scene* scene = [] {
        auto* s = new Scene;
        if (!s->display.Open(YX_BENCH_GAME_DIR)) return s;
        for (int i = 0; i < kLines; ++i) s->texts.push_back(bench::ChatLine(i));
        s->list = MakeList();
        for (const std::string& t : s->texts) s->list->AddLine(t.c_str(), 0xFFFFFFFF, nullptr);
        s->list->Update(0.02);
        s->ok = s->list->LineCount() == kLines;
        return s;
    }();
    return *scene;
}

void BM_TextListLayout200(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) return state.SkipWithError("no display");
    for (auto _ : state) {
        for (TextLine& line : s.list->lines_) line.measuredWidth = -1;  // forget every measured height
        s.list->Relayout();
        benchmark::DoNotOptimize(s.list->ContentHeight());
    }
}
BENCHMARK(BM_TextListLayout200)->Unit(benchmark::kMicrosecond);

void BM_TextListRelayoutUnchanged200(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) return state.SkipWithError("no display");
    for (auto _ : state) {
        s.list->Relayout();
        benchmark::DoNotOptimize(s.list->ContentHeight());
    }
}
BENCHMARK(BM_TextListRelayoutUnchanged200)->Unit(benchmark::kMicrosecond);

void BM_TextListDraw30_ThroughLoader(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) return state.SkipWithError("no display");
    s.list->ScrollToBottom();
    for (auto _ : state) s.list->Draw();
}
BENCHMARK(BM_TextListDraw30_ThroughLoader)->Unit(benchmark::kMicrosecond);

void BM_PlainDrawText30_ThroughLoader(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) return state.SkipWithError("no display");
    // The same visible lines' characters, at the same places, as one call each.
    std::vector<std::string> plain;
    std::vector<int> tops;
    s.list->ScrollToBottom();
    const Rect c = s.list->GetClientRect();
    for (int i = 0; i < s.list->LineCount(); ++i) {
        const TextLine& line = s.list->Line(i);
        const int top = c.y + s.list->Scroll() + line.y;
        if (top + line.height <= c.y || top >= c.y + c.h) continue;
        plain.push_back(bench::ShownText(line.rich));
        tops.push_back(top);
    }
    if (plain.size() != static_cast<size_t>(kVisible)) return state.SkipWithError("the pane does not show 30 lines");
    for (auto _ : state)
        for (size_t i = 0; i < plain.size(); ++i)
            s.display.loader.DrawText(c.x, tops[i], plain[i].c_str(), 0xFFFFFFFF, kSize, 0);
}
BENCHMARK(BM_PlainDrawText30_ThroughLoader)->Unit(benchmark::kMicrosecond);

void BM_TextListAdd1000ChatLines(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) return state.SkipWithError("no display");
    RefPtr<TEXTLIST> list = MakeList();
    for (const std::string& t : s.texts) list->AddLine(t.c_str(), 0xFFFFFFFF, nullptr);
    list->Update(0.02);
    int n = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i, ++n) list->AddLine(s.texts[static_cast<size_t>(n % kLines)].c_str(), 0xFFFFFFFF, nullptr);
        list->Update(0.02);  // one re-layout and the scroll to the newest line
    }
    if (list->LineCount() != kLines) state.SkipWithError("the pane did not keep 200 lines");
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TextListAdd1000ChatLines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
