// GetTooltip of the richest demo equipment (identified holes, a card, a
// costume, a suit text from a fake) in the demo game folder. Budget: 25 us a
// build, so a tooltip rebuilt every frame stays under 1 % of the 3 ms frame.
#include <benchmark/benchmark.h>

#include "bench/game_folder.h"

#include <cstdint>
#include <string>

#include "gameapi/describe/tooltips.h"
#include "gameapi/tooltip_sources.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/item/item.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"

namespace {

class Services : public GameServices {
public:
    bool NetClientInit() override { return true; }
    void NetClientRelease() override {}
};

// A suit text as long as the suit module writes for a five-piece suit.
class SuitSource : public TooltipSources {
public:
    void BuildSuitTooltip(const CItem&, std::string& out) override {
        out = "/C23套装属性：\n/C21青铜套装(2/5)\n力量 +5\n敏捷 +5\n/C20命中 +10\n暴击 +2%\n生命最大值 +200";
    }
};

void Put16(uint8_t* at, int v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

void BM_EquipmentTooltip(benchmark::State& state) {
    if (!EnterBenchGameFolder({"resbin/ov_desc.bin", "resbin/ov_card.bin", "resbin/ov_skilldesc.bin"}))
        return state.SkipWithError("the demo tables are not built");
    Services services;
    GameData data{services};
    CMainPlayer* me = data.CreateMainPlayer(141);
    if (!me || !g_pItemMgr) return state.SkipWithError("no main player");
    g_pItemMgr->CreateContainers();
    me->SetProfession(1);
    me->Attrib().SetValue(42, 10);
    CItem* sword = g_pItemMgr->GetContainer(3)->SetAt(0, 1002, kItemBag, 1);
    uint8_t* a = sword->MutableAttribs();
    Put16(a + itemattr::kStateWord, itemattr::kStateFlownUp);
    Put16(a + itemattr::kDurability, 37);
    Put16(a + itemattr::kDurabilityMax, 40);
    a[itemattr::kSocketCount] = 6;
    const int holes[6][2] = {{47, 10}, {19, 5}, {118, 3}, {6001, 1}, {6001, 1}, {0, 0}};
    for (int i = 0; i < 6; ++i) {
        Put16(a + itemattr::kSocketEntries + 3 * i, holes[i][0]);
        a[itemattr::kSocketEntries + 3 * i + 2] = static_cast<uint8_t>(holes[i][1]);
    }
    const int base[4][2] = {{30, 12}, {32, 18}, {19, 4}, {1, 3}};
    for (int i = 0; i < 4; ++i) {
        Put16(a + itemattr::kBaseAttribs + 4 * i, base[i][0]);
        Put16(a + itemattr::kBaseAttribs + 4 * i + 2, base[i][1]);
    }
    Put16(a + itemattr::kRequirements, 5);
    SuitSource suit;
    SetTooltipSources(&suit);
    size_t length = 0;
    for (auto _ : state) {
        const TooltipText tip = BuildTooltip(3, 0, 0, 0);
        length += tip.desc.size();
        benchmark::DoNotOptimize(tip.desc.data());
    }
    SetTooltipSources(nullptr);
    state.counters["bytes"] = static_cast<double>(length) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EquipmentTooltip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
