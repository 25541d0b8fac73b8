// The PK module's per-frame and per-list work. The tournament list (message
// 1112 sub 7) holds up to 1000 teams: reading, sorting and a search are
// budgeted at 1 ms. Name colours are asked per actor per frame, and the
// targeting asks whom the player may attack: GetPkNameColor and
// CanAttackPlayer for 200 players are budgeted at 20 us a frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_services.h"
#include "bench/game_folder.h"
#include "core/byte_reader.h"
#include "gfx/ref_object.h"
#include "features/base/feature_modules.h"
#include "features/items/fight_teams.h"
#include "features/items/pk_mgr.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/player/main_player.h"

namespace {

// 1112 sub 7 with 1000 teams, points in a few bands so the keys decide often.
std::vector<uint8_t> ListBody() {
    std::vector<uint8_t> b(1 + FightTeamMgr::kListSize, 0);
    b[0] = 7;
    bytes::StoreLe16(b.data() + 1, FightTeamMgr::kMaxRows);
    for (int i = 0; i < FightTeamMgr::kMaxRows; ++i) {
        uint8_t* r = b.data() + 3 + i * FightTeamMgr::kRowSize;
        bytes::StoreLe32(r, static_cast<uint32_t>(i));
        const std::string name = (i % 7 == 0 ? "ab" : "team") + std::to_string(i);
        std::memcpy(r + 4, name.data(), name.size());
        bytes::StoreLe32(r + 36, static_cast<uint32_t>((i * 37) % 50));
        bytes::StoreLe32(r + 53, static_cast<uint32_t>((i * 13) % 11));
        bytes::StoreLe32(r + 57, static_cast<uint32_t>(1000 - i));
    }
    return b;
}

void BM_PkListReadSortSearch(benchmark::State& state) {
    if (!EnterBenchGameFolder({"resbin/ov_cs.bin"})) return state.SkipWithError("the demo game is not built");
    bench::Services services;
    GameData data(services);
    FightTeamMgr teams;
    const std::vector<uint8_t> body = ListBody();
    for (auto _ : state) {
        teams.HandleFightTeamMessage(body.data(), static_cast<int>(body.size()));
        teams.SearchTeam("ab");
        benchmark::DoNotOptimize(teams.RowCount());
    }
    state.counters["rows"] = FightTeamMgr::kMaxRows;
}
BENCHMARK(BM_PkListReadSortSearch)->Unit(benchmark::kMicrosecond);

void BM_PkSearchOnly(benchmark::State& state) {
    if (!EnterBenchGameFolder({"resbin/ov_cs.bin"})) return state.SkipWithError("the demo game is not built");
    bench::Services services;
    GameData data(services);
    FightTeamMgr teams;
    const std::vector<uint8_t> body = ListBody();
    teams.HandleFightTeamMessage(body.data(), static_cast<int>(body.size()));
    for (auto _ : state) {
        teams.SearchTeam("ab");
        benchmark::DoNotOptimize(teams.RowCount());
    }
}
BENCHMARK(BM_PkSearchOnly)->Unit(benchmark::kMicrosecond);

// 200 players in a free PK zone; the main player in mode 2 (the team and
// camp rule), no family module (its answer is the neutral one).
void BM_PkColourAndAttack200(benchmark::State& state) {
    if (!EnterBenchGameFolder({"resbin/ov_cs.bin"})) return state.SkipWithError("the demo game is not built");
    bench::Services services;
    GameData data(services);
    CMainPlayer* me = data.CreateMainPlayer(141);
    if (!me) return state.SkipWithError("no main player");
    me->SetId(7);
    me->Attrib().SetValue(42, 40);
    me->SetPkMode(2);
    FeatureModules hub;
    PkMgr pk;
    hub.Add(pk);
    hub.Install();
    pk.SetZone(1, PkMgr::kFree);
    std::vector<RefPtr<PlayerActor>> players;
    for (int i = 0; i < 200; ++i) {
        auto p = RefPtr<PlayerActor>::Adopt(new PlayerActor(100 + i, nullptr));
        p->SetName(("p" + std::to_string(i)).c_str());
        p->SetPkValue(i % 9 - 4);
        p->SetBattleSide(static_cast<int16_t>(i % 3));
        data.actorMgr()->AddActor(p.get());
        players.push_back(p);
    }
    int64_t sum = 0;
    for (auto _ : state) {
        for (const auto& p : players) {
            sum += Features().GetPkNameColor(p->GetPkValue());
            sum += Features().CanAttackPlayer(p->GetId()) ? 1 : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
    hub.Uninstall();
    for (const auto& p : players) data.actorMgr()->DeleteActor(p->GetId());
    state.counters["players"] = 200;
}
BENCHMARK(BM_PkColourAndAttack200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
