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

#include "bench/recorded_game.h"
#include "gameapi/slots/slot_draw.h"
#include "gfx/avatar_loader.h"
#include "gfx/avatar_part_set.h"
#include "gfx/frame_clock.h"
#include "net/secu_lock.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

namespace {

using bench::Call;
using bench::RecordingLoader;
using bench::Services;

constexpr int kColumns = 12, kRows = 10, kCell = 40, kPitch = 42;
// Four containers of 30 cells: the three bags and the jade consignment
// list, whose selected cells carry the focus frame.
constexpr int kContainers[4] = {1, 2, 3, 19};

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
struct Bag : bench::RecordedGame {
    std::unique_ptr<AvatarLoader, void (*)(AvatarLoader*)> images{nullptr, DestroyImageLib};
    bool ok = false;

    Bag() {
        if (!Open({"Kestrix.so", "resbin/ov_desc.bin", kFocusFrame1, "res/effect/lock_s01.gsa"})) return;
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
    return bench::RecordPass(state, bag.ok, bag.loader, calls, [&] { bag.DrawAll(); });
}

void BM_SlotsThroughHook(benchmark::State& state) {
    Bag bag;
    std::vector<Call> calls;
    if (!Record(state, bag, calls)) return;
    bench::TimeHookAgainstReplay(state, bag.loader, calls, [&] { bag.DrawAll(); });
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
