// Look-ups the attack, draw and item code make every frame: a skill by id
// (the same one again, or changing ids), an item description among 10,000,
// and the bag-space check over full bags.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "core/byte_reader.h"
#include "core/rec_table.h"
#include "world/game_event.h"
#include "world/item/item_mgr.h"
#include "world/skill/skill_mgr.h"

namespace fs = std::filesystem;

namespace {

template <typename Fill>
void WriteTable(const fs::path& p, int size, int count, Fill fill) {
    RecTableHeader h;
    RecTableMakeHeader(&h, size, count);
    std::string out(kRecTableHeaderSize, '\0');
    h.Write(out.data());
    for (int i = 0; i < count; ++i) {
        std::string rec(static_cast<size_t>(size), '\0');
        fill(i, reinterpret_cast<uint8_t*>(rec.data()));
        out += rec;
    }
    std::FILE* f = std::fopen(p.string().c_str(), "wb");
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
}

// A folder with 500 skills and 10,000 item descriptions (ids 1001.. so the
// built-in id types apply: 3001..4000 consumables, 4001..5000 collectibles).
struct World {
    World() {
        dir = fs::temp_directory_path() / ("bench_world_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir / "resbin");
        WriteTable(dir / "resbin/ov_skilldesc.bin", kSkillDescSize, 500, [](int i, uint8_t* r) {
            bytes::StoreLe16(r, 1);
            bytes::StoreLe16(r + 2, static_cast<uint16_t>(10001 + i));
        });
        WriteTable(dir / "resbin/ov_desc.bin", kItemDescSize, 10000, [](int i, uint8_t* r) {
            bytes::StoreLe32(r, static_cast<uint32_t>(1001 + i));
            r[itemdesc::kStackable] = i % 2;
        });
        const fs::path old = fs::current_path();
        fs::current_path(dir);
        items = std::make_unique<ItemMgr>();
        items->CreateContainers();
        skills = std::make_unique<CSkillMgr>("ov_skilldesc.bin");
        fs::current_path(old);
        // Full bags: every slot of bags 1, 2, 3 and the pets taken.
        for (int c : {1, 2, 3, 24}) {
            CItemContainer* k = items->GetContainer(c);
            for (int s = 0; s < k->GetCapacity(); ++s) k->SetAt(s, c == 1 ? 3001 + s : c == 2 ? 4001 + s : 2001 + s, kItemBag, 5);
        }
        // A trade list of ten lines to check against them.
        CItemContainer* list = items->GetContainer(13);
        for (int s = 0; s < 10; ++s) list->SetAt(s, 3001 + s, kItemBag, 1);
    }
    ~World() {
        skills.reset();
        items.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    std::unique_ptr<ItemMgr> items;
    std::unique_ptr<CSkillMgr> skills;
};

// Refusals are shown in the UI's message box; here they go nowhere.
struct SilentEvents : GameEventSink {
    void UiMessageBox(int, const char*, const char*) override {}
};

World& TheWorld() {
    static SilentEvents silent;
    SetGameEventSink(&silent);
    static World world;
    return world;
}

void BM_FindSkillSame(benchmark::State& state) {
    CSkillMgr& skills = *TheWorld().skills;
    for (auto _ : state) benchmark::DoNotOptimize(skills.FindSkill(10250));
}
BENCHMARK(BM_FindSkillSame);

void BM_FindSkillAlternating(benchmark::State& state) {
    CSkillMgr& skills = *TheWorld().skills;
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(skills.FindSkill(i & 1 ? 10001 : 10500));
        ++i;
    }
}
BENCHMARK(BM_FindSkillAlternating);

void BM_FindItemDesc(benchmark::State& state) {
    ItemMgr& items = *TheWorld().items;
    std::mt19937 rng(7);
    int ids[256];
    for (int& id : ids) id = 1001 + static_cast<int>(rng() % 10000);
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(items.FindItemDesc(ids[i++ & 255]));
}
BENCHMARK(BM_FindItemDesc);

void BM_CheckBagSpaceFullBags(benchmark::State& state) {
    ItemMgr& items = *TheWorld().items;
    // Silent refusals: the benchmark measures the check, not the message box.
    for (auto _ : state) benchmark::DoNotOptimize(items.CheckBagSpace(13, 3001, 1));
}
BENCHMARK(BM_CheckBagSpaceFullBags);

void BM_CheckBagSpaceFullBagsNoList(benchmark::State& state) {
    ItemMgr& items = *TheWorld().items;
    for (auto _ : state) benchmark::DoNotOptimize(items.CheckBagSpace(-1, 4001, 600));
}
BENCHMARK(BM_CheckBagSpaceFullBagsNoList);

// The whole path: a trade list of 21 lines of one stackable collectible that
// still fits next to 24 filled slots, so every line and slot is looked at.
void BM_CheckBagSpaceFullListFits(benchmark::State& state) {
    World& w = TheWorld();
    ItemMgr& items = *w.items;
    CItemContainer* bag = items.GetContainer(2);
    CItemContainer* list = items.GetContainer(12);
    bag->RemoveAt(24);
    bag->SetAt(0, 4002, kItemBag, 5);  // 4002: stackable
    for (int s = 0; s < list->GetCapacity(); ++s) list->SetAt(s, 4002, kItemBag, 1);
    bool fits = false;
    for (auto _ : state) benchmark::DoNotOptimize(fits = items.CheckBagSpace(12, 4002, 1));
    if (!fits) state.SkipWithError("the list should fit");
}
BENCHMARK(BM_CheckBagSpaceFullListFits);

}  // namespace

BENCHMARK_MAIN();
