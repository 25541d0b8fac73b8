// Name colours in an arena room: every frame each player in view asks
// whether the main player is in a room and which slot holds the player's
// name. 200 names (ten in the room's slots, the rest spectators or passers-by)
// against a full room, through the hub as the actors ask. Budget: 20 us for
// the 200 on one core.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_services.h"
#include "bench/game_folder.h"
#include "core/byte_reader.h"
#include "features/base/feature_modules.h"
#include "features/social/arena.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/player/main_player.h"

namespace {

std::string Player(int i) { return "竞技者" + std::to_string(i); }

// Message 65: room 5 with ten members, the main player in slot 3.
std::vector<uint8_t> FullRoom() {
    std::vector<uint8_t> b(507, 0);
    bytes::StoreLe16(b.data() + 6, 5);
    bytes::StoreLe16(b.data() + 124, 10);
    for (int i = 0; i < 10; ++i) {
        uint8_t* m = b.data() + 126 + 38 * i;
        bytes::StoreLe16(m, static_cast<uint16_t>(i));
        const std::string name = i == 3 ? std::string("Hero") : Player(i);
        name.copy(reinterpret_cast<char*>(m + 6), 31);
    }
    return b;
}

void BM_ArenaNames200(benchmark::State& state) {
    if (!EnterBenchGameFolder({"resbin/ov_arena.bin"})) return state.SkipWithError("the demo game is not built");
    bench::Services services;
    GameData data(services);
    CMainPlayer* me = data.CreateMainPlayer(141);
    if (!me) return state.SkipWithError("no main player");
    me->SetName("Hero");
    FeatureModules hub;
    auto* room = new ArenaRoom();
    hub.Add(std::unique_ptr<FeatureModule>(room));
    hub.Install();
    const std::vector<uint8_t> body = FullRoom();
    room->OnRoomInfo(body.data(), static_cast<int>(body.size()));
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) names.push_back(Player(i % 20 < 10 ? i % 10 : 100 + i));
    WorldFeatures& f = Features();
    int64_t sum = 0;
    for (auto _ : state) {
        for (const std::string& n : names)
            if (f.IsInArenaRoom()) sum += f.ArenaSlotByName(n.c_str());
        benchmark::DoNotOptimize(sum);
    }
    hub.Uninstall();
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_ArenaNames200);

}  // namespace

BENCHMARK_MAIN();
