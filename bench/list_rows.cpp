// A 20-row ranking list drawn through hook 17 (the row fetched from the
// feature layer, its columns formatted and boxed) against replaying the same
// text boxes recorded once: the hook's own cost over the display's. The
// display is a counter, so the figures are the game side alone.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gameapi/rows/list_rows.h"
#include "gameapi/slots/slot_draw.h"
#include "tests/gfx/fake_display.h"
#include "world/world_features.h"

namespace {

class Rows : public WorldFeatures {
public:
    bool GetListRow(int, int index, ListRow& row) override {
        row.SetText(0, "家族成员名字");
        row.number[0] = 1000 + index;
        return true;
    }
};

struct Box {
    int x, y, w, h;
    std::string text;
    unsigned colour, align;
};

class Counting : public gfxtest::FakeDisplay {
public:
    std::vector<Box>* record = nullptr;
    int boxes = 0;
    int DrawTextBox(int x, int y, int w, int h, const char* text, int, int, unsigned colour, unsigned align) override {
        ++boxes;
        if (record) record->push_back({x, y, w, h, text, colour, align});
        return 0;
    }
};

constexpr int kRows = 20;

UiItemDrawRecord Cell(int row) {
    UiItemDrawRecord r;
    r.x = 100;
    r.y = 100 + row * 20;
    r.w = 420;
    r.h = 20;
    r.ids = {172, row, -1, -1};
    return r;
}

void BM_ListThroughHook(benchmark::State& state) {
    Rows rows;
    SetWorldFeatures(&rows);
    RegisterListRowRoutines();
    Counting d;
    for (auto _ : state)
        for (int i = 0; i < kRows; ++i) HookDrawSlot(Cell(i), &d);
    benchmark::DoNotOptimize(d.boxes);
    SetWorldFeatures(nullptr);
}
BENCHMARK(BM_ListThroughHook);

void BM_ListReplayed(benchmark::State& state) {
    Rows rows;
    SetWorldFeatures(&rows);
    RegisterListRowRoutines();
    std::vector<Box> recorded;
    Counting d;
    d.record = &recorded;
    for (int i = 0; i < kRows; ++i) HookDrawSlot(Cell(i), &d);
    d.record = nullptr;
    for (auto _ : state)
        for (const Box& b : recorded) d.DrawTextBox(b.x, b.y, b.w, b.h, b.text.c_str(), 12, 0, b.colour, b.align);
    benchmark::DoNotOptimize(d.boxes);
    SetWorldFeatures(nullptr);
}
BENCHMARK(BM_ListReplayed);

}  // namespace

BENCHMARK_MAIN();
