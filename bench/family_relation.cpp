// Name colours in a PK zone: once each actor's cached answer runs out, the
// actors ask the family manager how their clan stands to the player's.
// 200 clan names (a quarter allies, a quarter hostiles, the rest neither)
// against a family of 50 allies and 50 hostiles. Budget: 30 us for the 200.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_services.h"
#include "bench/game_folder.h"
#include "core/byte_reader.h"
#include "features/social/family_mgr.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/player/main_player.h"

namespace {

std::string Clan(const char* kind, int i) { return std::string(kind) + std::to_string(i); }

// Message 45 sub 0 for the family "本族" with its 50 allies and 50 hostiles.
std::vector<uint8_t> MyFamily() {
    std::vector<uint8_t> b(27976, 0);
    std::memcpy(b.data() + 5, "本族", std::strlen("本族"));
    auto links = [&](int countAt, int at, const char* kind) {
        bytes::StoreLe32(b.data() + countAt, 50);
        for (int i = 0; i < 50; ++i) {
            const std::string name = Clan(kind, i);
            std::memcpy(b.data() + at + 24 * i, name.data(), name.size());
        }
    };
    links(25567, 25571, "ally");
    links(26771, 26775, "foe");
    return b;
}

void BM_FamilyRelation200(benchmark::State& state) {
    if (!EnterBenchGameFolder({"resbin/ov_famperm.bin"})) return state.SkipWithError("the demo game is not built");
    bench::Services services;
    GameData data(services);
    CMainPlayer* me = data.CreateMainPlayer(141);
    if (!me) return state.SkipWithError("no main player");
    FamilyMgr family;
    family.SetEmblemSink([](const Image*) {});
    const std::vector<uint8_t> body = MyFamily();
    family.OnFamilyMsg(body.data(), static_cast<int>(body.size()));
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i)
        names.push_back(i % 4 == 0 ? Clan("ally", i % 50) : i % 4 == 1 ? Clan("foe", i % 50) : Clan("other", i));
    int64_t sum = 0;
    for (auto _ : state) {
        for (const std::string& n : names) sum += family.GetFamilyRelation(n.c_str());
        benchmark::DoNotOptimize(sum);
    }
    state.counters["names"] = static_cast<double>(names.size());
}
BENCHMARK(BM_FamilyRelation200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
