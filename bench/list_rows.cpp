// A 20-row family member list (kind 145, the densest row: background, sex
// symbol, seven text columns and the position flag) drawn through hook 17 on
// Kestrix at 1024 x 768, against the same display calls recorded once and
// replayed straight to the display in the same run. The hook's own cost is
// the difference; budget: the hook at most 1.25 times the replay (the
// "ratio" counter of BM_FamilyListThroughHook).
//
// Four character figures of the character list drawn by the custom-draw
// hook (kind 1) from their snapshots, against the same four figures placed
// plainly, part by part, in the same run; budget: the snapshots at most 0.5
// times the plain figures (the "ratio" counter of BM_FiguresFromSnapshots).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/recorded_game.h"
#include "gameapi/rows/custom_buffer.h"
#include "gameapi/rows/custom_draw.h"
#include "gameapi/rows/list_rows.h"
#include "gameapi/slots/slot_draw.h"
#include "gfx/avatar_loader.h"
#include "gfx/avatar_part_set.h"
#include "gfx/frame_clock.h"
#include "gfx/snapshots.h"
#include "net/login_records.h"
#include "platform/clock.h"
#include "ui/widget/widget.h"
#include "world/game_data.h"
#include "world/world_features.h"

namespace {

using bench::Call;
using bench::RecordingLoader;
using bench::Services;

constexpr int kRows = 20;

// The family's members as the family module gives them: it keeps each
// member's texts and copies them into the row.
class Members : public WorldFeatures {
public:
    Members() {
        for (int i = 0; i < kRows; ++i) std::snprintf(names_[i], sizeof names_[i], "家族成员%02d", i);
    }
    bool GetListRow(int, int index, ListRow& row) override {
        row = ListRow();
        if (index < 0 || index >= kRows) return false;
        row.SetText(0, names_[index]);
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

private:
    char names_[kRows][32] = {};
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

struct List : bench::RecordedGame {
    Members members;
    bool ok = false;

    List() {
        if (!Open({"Kestrix.so", "res/uires/arenadlg/sexlabel.gsa"})) return;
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

// The character list's four characters, each twice: entries 0..3 go through
// their snapshots (a positive value 2), entries 4..7 are the same figures
// placed plainly.
constexpr int kFigures = 4;

std::vector<uint8_t> CharacterList() {
    std::vector<uint8_t> body(1 + kMaxCharacters * kCharEntrySize + 5, 0);
    body[0] = 2 * kFigures;
    const char* names[kFigures] = {"青锋", "紫烟", "石头", "远客"};
    for (int i = 0; i < 2 * kFigures; ++i) {
        uint8_t* e = body.data() + 1 + i * kCharEntrySize;
        std::snprintf(reinterpret_cast<char*>(e), 32, "%s", names[i % kFigures]);
        e[890] = static_cast<uint8_t>((1 + i % kFigures) << 4 | (i % 2));  // profession, gender
        if (i < kFigures) e[919] = 1;                                       // value 2
        // Dressed in the demo outfit: glasses, hat, sword, shield, clothes, bag.
        const int16_t looks[12] = {2005, 2001, 0, 1001, 1008, 0, 0, static_cast<int16_t>(i % 2 ? 2003 : 2002), 0, 2006, 0, 0};
        for (int k = 0; k < 12; ++k) {
            e[866 + 2 * k] = static_cast<uint8_t>(looks[k]);
            e[867 + 2 * k] = static_cast<uint8_t>(looks[k] >> 8);
        }
    }
    return body;
}

struct Figures : bench::RecordedGame {
    std::unique_ptr<AvatarLoader, void (*)(AvatarLoader*)> images{nullptr, DestroyImageLib};
    WIDGET* widgets[2 * kFigures] = {};
    bool ok = false;

    Figures() {
        if (!Open({"Kestrix.so", "resbin/ov_avatarres.bin"})) return;
        images.reset(CreateImageLib());
        if (!images) return;
        images->Shutdown();  // parts load at once, on this thread
        SetAvatarPartContext(images.get(), &loader);
        const std::vector<uint8_t> list = CharacterList();
        OnCharList(list.data(), static_cast<int>(list.size()));
        if (GetCharCount() != 2 * kFigures) return;
        for (int i = 0; i < 2 * kFigures; ++i) {
            widgets[i] = new WIDGET;
            widgets[i]->SetRectRaw({20 + (i % kFigures) * 250, 60 + (i / kFigures) * 330, 120, 200});
            CustomBuffer& b = widgets[i]->GetCustomBuffer();
            b.kind = 1;
            GrowCustomBuffer(b, CustomDrawSize(1));
            SetCustomBufferField(b, 1, i % kFigures);  // race
            SetCustomBufferField(b, 2, i % 2);         // gender
            SetCustomBufferField(b, 5, i);             // suitid
        }
        // The parts load over the first passes; a figure is grabbed once whole.
        for (int pass = 0; pass < 50 && SnapshotCount() < kFigures; ++pass) {
            GetLoadBudget().Reset(1000);
            Draw(0);
            Draw(kFigures);
        }
        ok = SnapshotCount() == kFigures;
    }
    ~Figures() {
        for (WIDGET* w : widgets)
            if (w) w->Release();
        ClearSnapshots();
        SetAvatarPartContext(nullptr, nullptr);
        data.reset();
    }
    void Draw(int first) {
        for (int i = first; i < first + kFigures; ++i) DrawCustomKind(widgets[i]->GetCustomBuffer(), widgets[i], loader);
    }
};

void BM_FiguresFromSnapshots(benchmark::State& state) {
    Figures figures;
    if (!figures.ok) {
        state.SkipWithError("the game folder with Kestrix.so and the demo figures is not built, or no snapshot was taken");
        return;
    }
    // The display calls of one plain pass (the figures' parts) and of one from the snapshots.
    std::vector<Call> plainCalls, shotCalls;
    bench::RecordPass(state, true, figures.loader, plainCalls, [&] { figures.Draw(kFigures); });
    bench::RecordPass(state, true, figures.loader, shotCalls, [&] { figures.Draw(0); });
    uint64_t plainUs = 0, shotUs = 0;
    for (auto _ : state) {
        const uint64_t t0 = platform::NowUs();
        figures.Draw(kFigures);
        const uint64_t t1 = platform::NowUs();
        figures.Draw(0);
        shotUs += platform::NowUs() - t1;
        plainUs += t1 - t0;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["plain_calls"] = static_cast<double>(plainCalls.size());
    state.counters["snapshot_calls"] = static_cast<double>(shotCalls.size());
    state.counters["plain_us"] = static_cast<double>(plainUs) / n;
    state.counters["snapshot_us"] = static_cast<double>(shotUs) / n;
    state.counters["ratio"] = plainUs ? static_cast<double>(shotUs) / static_cast<double>(plainUs) : 0;
}
BENCHMARK(BM_FiguresFromSnapshots)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
