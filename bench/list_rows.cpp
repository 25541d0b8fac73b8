// A 20-row family member list (kind 145, the densest row: background, sex
// symbol, seven text columns and the position flag) drawn through hook 17 on
// Kestrix at 1024 x 768, against the same display calls recorded once and
// replayed straight to the display in the same run. The hook's own cost is
// the difference; budget: the hook at most 1.25 times the replay (the
// "ratio" counter of BM_FamilyListThroughHook).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/game_folder.h"
#include "bench/recording_loader.h"
#include "gameapi/rows/list_rows.h"
#include "gameapi/slots/slot_draw.h"
#include "world/game_data.h"
#include "world/world_features.h"

namespace {

using bench::Call;
using bench::RecordingLoader;
using bench::Services;

constexpr int kRows = 20;

// The family's members as the family module gives them.
class Members : public WorldFeatures {
public:
    bool GetListRow(int, int index, ListRow& row) override {
        row = ListRow();
        char name[32];
        std::snprintf(name, sizeof name, "家族成员%02d", index);
        row.SetText(0, name);
        row.SetText(1, index % 2 ? "勇士" : "守护者");
        row.SetText(2, index == 0 ? "族长" : "成员");
        row.number[0] = 1000 + 37 * index;        // contribution
        row.number[1] = index == 0 ? 1 : 10;      // rank
        row.number[2] = 1 + index % 5;            // profession
        row.number[3] = 20 + index;               // level
        row.number[4] = 86400 * (index % 7) + 5;  // away
        row.number[5] = index % 2;                // sex
        row.number[6] = index == 0 ? 2 : -1;      // position flag
        row.flags = index % 4 ? 1u : 0u;          // every fourth off line
        return true;
    }
};

UiItemDrawRecord Cell(int row) {
    UiItemDrawRecord r;
    r.x = 100;
    r.y = 100 + row * 24;
    r.w = 460;
    r.h = 24;
    r.ids = {145, row, -1, -1};
    r.state = row == 3 ? 4 : 0;
    return r;
}

struct List {
    RecordingLoader loader;
    std::unique_ptr<Services> services;
    std::unique_ptr<GameData> data;
    Members members;
    bool ok = false;

    List() {
        namespace fs = std::filesystem;
        if (!EnterBenchGameFolder({"Kestrix.so", "res/uires/arenadlg/sexlabel.gsa"})) return;
        if (!loader.Load(0, fs::current_path().string()) || loader.InitWindowed(nullptr, 1) != 0) return;
        services = std::make_unique<Services>(&loader);
        data = std::make_unique<GameData>(*services);
        data->SetDisplay(&loader);
        SetWorldFeatures(&members);
        RegisterListRowRoutines();
        DrawAll();  // the pictures and glyphs load on the first pass
        ok = true;
    }
    ~List() {
        SetWorldFeatures(nullptr);
        data.reset();
    }
    void DrawAll() {
        for (int i = 0; i < kRows; ++i) HookDrawSlot(Cell(i), &loader);
    }
};

void BM_FamilyListThroughHook(benchmark::State& state) {
    List list;
    std::vector<Call> calls;
    if (!bench::RecordPass(state, list.ok, list.loader, calls, [&] { list.DrawAll(); })) return;
    bench::TimeHookAgainstReplay(state, list.loader, calls, [&] { list.DrawAll(); });
}
BENCHMARK(BM_FamilyListThroughHook)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
