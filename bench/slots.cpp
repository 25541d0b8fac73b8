// A 120-cell bag drawn through hook 17 on Kestrix at 1024 x 768: icons,
// count badges, lock badges and the selected-cell focus frame, against the
// same display calls recorded once and replayed straight to the display in
// the same run. The hook's own cost is the difference; budget: the hook at
// most 1.25 times the replay (the "ratio" counter of BM_SlotsThroughHook).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/display_loader.h"
#include "bench/game_folder.h"
#include "gameapi/slots/slot_draw.h"
#include "gfx/avatar_loader.h"
#include "gfx/avatar_part_set.h"
#include "gfx/frame_clock.h"
#include "net/secu_lock.h"
#include "platform/clock.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

namespace {

constexpr int kColumns = 12, kRows = 10, kCell = 40, kPitch = 42;
// Four containers of 30 cells: the three bags and the jade consignment
// list, whose selected cells carry the focus frame.
constexpr int kContainers[4] = {1, 2, 3, 19};

// One display call as the hook made it.
struct Call {
    enum Kind { kSurface, kPivot, kScale, kRotation, kFill, kText, kClip, kClipOn, kPush, kPop } kind = kSurface;
    int a = 0, b = 0, c = 0, d = 0;
    unsigned e = 0, f = 0;
    float x = 0, y = 0;
    std::string text;
    int size = 0, spacing = 0;
};

Call Make(Call::Kind kind, int a = 0, int b = 0, int c = 0, int d = 0, unsigned e = 0, unsigned f = 0, float x = 0,
          float y = 0) {
    Call call;
    call.kind = kind;
    call.a = a;
    call.b = b;
    call.c = c;
    call.d = d;
    call.e = e;
    call.f = f;
    call.x = x;
    call.y = y;
    return call;
}

// The program's display loader, recording what goes through it while asked.
class RecordingLoader : public DisplayLoader {
public:
    std::vector<Call>* record = nullptr;

    int DrawSurface(int x, int y, int surface, unsigned flags, unsigned colour) override {
        if (record) record->push_back(Make(Call::kSurface, x, y, surface, 0, flags, colour));
        return DisplayLoader::DrawSurface(x, y, surface, flags, colour);
    }
    void SetPivot(float x, float y) override {
        if (record) record->push_back(Make(Call::kPivot, 0, 0, 0, 0, 0, 0, x, y));
        DisplayLoader::SetPivot(x, y);
    }
    void SetScale(float x, float y) override {
        if (record) record->push_back(Make(Call::kScale, 0, 0, 0, 0, 0, 0, x, y));
        DisplayLoader::SetScale(x, y);
    }
    void SetRotation(float degrees) override {
        if (record) record->push_back(Make(Call::kRotation, 0, 0, 0, 0, 0, 0, degrees));
        DisplayLoader::SetRotation(degrees);
    }
    void FillRect(int x, int y, int w, int h, unsigned colour) override {
        if (record) record->push_back(Make(Call::kFill, x, y, w, h, colour));
        DisplayLoader::FillRect(x, y, w, h, colour);
    }
    int DrawTextBox(int x, int y, int w, int h, const char* text, int size, int spacing, unsigned colour,
                    unsigned flags) override {
        if (record) {
            record->push_back(Make(Call::kText, x, y, w, h, colour, flags));
            record->back().text = text ? text : "";
            record->back().size = size;
            record->back().spacing = spacing;
        }
        return DisplayLoader::DrawTextBox(x, y, w, h, text, size, spacing, colour, flags);
    }
    void SetClipRect(int x, int y, int w, int h) override {
        if (record) record->push_back(Make(Call::kClip, x, y, w, h));
        DisplayLoader::SetClipRect(x, y, w, h);
    }
    void EnableClip(bool on) override {
        if (record) record->push_back(Make(Call::kClipOn, on ? 1 : 0));
        DisplayLoader::EnableClip(on);
    }
    void PushClipState() override {
        if (record) record->push_back(Make(Call::kPush));
        DisplayLoader::PushClipState();
    }
    void PopClipState() override {
        if (record) record->push_back(Make(Call::kPop));
        DisplayLoader::PopClipState();
    }

    // The recorded calls again, past the recorder.
    void Replay(const std::vector<Call>& calls) {
        for (const Call& c : calls) switch (c.kind) {
            case Call::kSurface: DisplayLoader::DrawSurface(c.a, c.b, c.c, c.e, c.f); break;
            case Call::kPivot: DisplayLoader::SetPivot(c.x, c.y); break;
            case Call::kScale: DisplayLoader::SetScale(c.x, c.y); break;
            case Call::kRotation: DisplayLoader::SetRotation(c.x); break;
            case Call::kFill: DisplayLoader::FillRect(c.a, c.b, c.c, c.d, c.e); break;
            case Call::kText:
                DisplayLoader::DrawTextBox(c.a, c.b, c.c, c.d, c.text.c_str(), c.size, c.spacing, c.e, c.f);
                break;
            case Call::kClip: DisplayLoader::SetClipRect(c.a, c.b, c.c, c.d); break;
            case Call::kClipOn: DisplayLoader::EnableClip(c.a != 0); break;
            case Call::kPush: DisplayLoader::PushClipState(); break;
            case Call::kPop: DisplayLoader::PopClipState(); break;
            }
    }
};

class Services : public GameServices {
public:
    explicit Services(IDisplay* display) : display_(display) {}
    IDisplay* Display() override { return display_; }
    int ClientWidth() override { return 1024; }
    int ClientHeight() override { return 768; }
    bool NetClientInit() override { return true; }
    void NetClientRelease() override {}

private:
    IDisplay* display_;
};

UiItemDrawRecord Cell(int i) {
    UiItemDrawRecord r;
    r.x = 8 + (i % kColumns) * kPitch;
    r.y = 8 + (i / kColumns) * kPitch;
    r.w = r.h = kCell;
    r.ids.dragtype = kContainers[i / 30];
    r.ids.index = i % 30;
    r.ids.hosttype = r.ids.hostindex = -1;
    r.state = r.ids.dragtype == 19 && i % 3 == 0 ? 4 : 0;  // every third consignment cell selected
    return r;
}

// The game data over the loader with the bag filled: stacks with counts in
// the consumables and collectibles, equipment, consignment goods; every
// fourth cell locked (whole or in part).
struct Bag {
    RecordingLoader loader;
    std::unique_ptr<Services> services;
    std::unique_ptr<GameData> data;
    std::unique_ptr<AvatarLoader, void (*)(AvatarLoader*)> images{nullptr, DestroyImageLib};
    bool ok = false;

    Bag() {
        namespace fs = std::filesystem;
        if (!EnterBenchGameFolder({"Kestrix.so", "resbin/ov_desc.bin", kFocusFrame1, "res/effect/lock_s01.gsa"})) return;
        if (!loader.Load(0, fs::current_path().string()) || loader.InitWindowed(nullptr, 1) != 0) return;
        services = std::make_unique<Services>(&loader);
        data = std::make_unique<GameData>(*services);
        data->SetDisplay(&loader);
        if (!g_pItemMgr) return;
        g_pItemMgr->CreateContainers();
        const int stacks[3] = {3001, 4001, 3002};
        for (int i = 0; i < 30; ++i) {
            g_pItemMgr->GetContainer(1)->SetAt(i, stacks[i % 3], kItemBag, 1 + i * 7 % 150);
            g_pItemMgr->GetContainer(2)->SetAt(i, 4001, kItemBag, 5 + i);
            g_pItemMgr->GetContainer(3)->SetAt(i, i % 2 ? 1001 : 1002, kItemBag, 1);
            g_pItemMgr->GetContainer(19)->SetAt(i, 3001, kItemBag, 1 + i);
        }
        SecuLock().hasLock = true;
        SecuLockWorld world;
        world.itemLockWord = [](int, int slot) { return slot % 4 == 0 ? 0x8000 : slot % 4 == 1 ? 0x4000 : 0; };
        SetSecuLockWorld(world);
        images.reset(CreateImageLib());
        if (!images) return;
        images->Shutdown();  // parts load at once, on this thread
        SetAvatarPartContext(images.get(), &loader);
        for (int frame = 0; frame < 20; ++frame) {
            GetLoadBudget().Reset(1000);
            DrawAll();
        }
        ok = true;
    }
    ~Bag() {
        for (int c : kContainers)
            if (CItemContainer* bag = g_pItemMgr ? g_pItemMgr->GetContainer(c) : nullptr)
                for (int i = 0; i < bag->GetCapacity(); ++i)
                    if (CItem* item = bag->GetAt(i)) item->ReleaseImages();
        SetAvatarPartContext(nullptr, nullptr);
        SetSecuLockWorld(SecuLockWorld{});
        ClearSecuLockState();
        data.reset();
    }
    void DrawAll() {
        for (int i = 0; i < kColumns * kRows; ++i) HookDrawSlot(Cell(i), &loader);
    }
};

// Records one draw of the bag; false (the error set) when nothing can draw.
bool Record(benchmark::State& state, Bag& bag, std::vector<Call>& calls) {
    if (!bag.ok) {
        state.SkipWithError("the game folder with Kestrix.so and the demo tables is not built");
        return false;
    }
    bag.loader.record = &calls;
    bag.DrawAll();
    bag.loader.record = nullptr;
    return true;
}

void BM_SlotsThroughHook(benchmark::State& state) {
    Bag bag;
    std::vector<Call> calls;
    if (!Record(state, bag, calls)) return;
    // Each iteration draws the bag through the hook and then replays it; both
    // are timed apart so their ratio comes from the same run.
    uint64_t hookUs = 0, replayUs = 0;
    for (auto _ : state) {
        const uint64_t t0 = platform::NowUs();
        bag.DrawAll();
        const uint64_t t1 = platform::NowUs();
        bag.loader.Replay(calls);
        replayUs += platform::NowUs() - t1;
        hookUs += t1 - t0;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["calls"] = static_cast<double>(calls.size());
    state.counters["hook_us"] = static_cast<double>(hookUs) / n;
    state.counters["replay_us"] = static_cast<double>(replayUs) / n;
    state.counters["ratio"] = replayUs ? static_cast<double>(hookUs) / static_cast<double>(replayUs) : 0;
}
BENCHMARK(BM_SlotsThroughHook)->Unit(benchmark::kMicrosecond);

void BM_SlotsReplayed(benchmark::State& state) {
    Bag bag;
    std::vector<Call> calls;
    if (!Record(state, bag, calls)) return;
    for (auto _ : state) bag.loader.Replay(calls);
    state.counters["calls"] = static_cast<double>(calls.size());
}
BENCHMARK(BM_SlotsReplayed)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
