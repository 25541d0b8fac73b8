// 200 players come into view of the demo town through message 4 (target:
// 3 ms for all of them): each dressed in the demo hat, clothes and weapon,
// 20 of them then mounting (message 17, code 1020). The pictures are cached
// by a first round; each timed round takes the players out of view first.
#include <benchmark/benchmark.h>

#include "bench/game_folder.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "net/map_enter.h"
#include "net/world/actor_handlers.h"
#include "net/world/actor_msg_layout.h"
#include "world/actor/actor_mgr.h"
#include "world/game_data.h"
#include "world/player/main_player.h"

namespace {

namespace aa = actor_appear;
namespace as = actor_state;
constexpr int kPlayers = 200;
// Divides kPlayers evenly, so the riders are every tenth player: 0, 10, up to 190.
constexpr int kMounted = 20;

std::vector<uint8_t> MapEntry() {
    namespace me = map_enter;
    // The zero fill ends the texts below, since each memcpy copies only the letters and no
    // terminator.
    std::vector<uint8_t> r(me::kBodySize, 0);
    bytes::StoreLe32(&r[me::kActorId], 20001);
    bytes::StoreLe32(&r[me::kMapId], 1);
    std::memcpy(&r[me::kMapFile], "qw0001", 6);
    bytes::StoreLe32(&r[me::kX], 1280);
    bytes::StoreLe32(&r[me::kY], 960);
    r[me::kMapFlag] = 1;
    std::memcpy(&r[me::kName], "bench", 5);
    std::memcpy(&r[me::kTemplate], "A141", 4);
    return r;
}

// The appear message for player i. Its id, 100000 + i, is the key that Mount and ClearPlayers use
// to reach the same player, so the three must agree.
std::vector<uint8_t> Player(int i) {
    std::vector<uint8_t> r(aa::kBodySize, 0);
    bytes::StoreLe32(&r[aa::kActorId], 100000 + i);
    // A grid of 20 columns and 10 rows, 30 apart: player 45 is in column 5, row 2, at x 1150, y
    // 860.
    bytes::StoreLe32(&r[aa::kX], 1000 + (i % 20) * 30);
    bytes::StoreLe32(&r[aa::kY], 800 + (i / 20) * 30);
    bytes::StoreLe16(&r[aa::kKind], 1);
    const std::string name = "player" + std::to_string(i);
    std::memcpy(&r[aa::kName], name.data(), name.size());
    r[aa::kProfession] = 0x11;
    r[aa::kGender] = static_cast<uint8_t>(i % 2);
    bytes::StoreLe16(&r[aa::kLevel], 30);
    static const int kEquip[3][2] = {{1, 2001}, {7, 2002}, {3, 1001}};  // hat, clothes, weapon
    r[aa::kEquipCount] = 3;
    for (int k = 0; k < 3; ++k) {
        // An equipment entry is packed: one byte for the place, then the item id as four
        // little-endian bytes straight after it, unaligned.
        r[aa::kEquips + k * aa::kEquipSize] = static_cast<uint8_t>(kEquip[k][0]);
        bytes::StoreLe32(&r[aa::kEquips + k * aa::kEquipSize + 1], static_cast<uint32_t>(kEquip[k][1]));
    }
    return r;
}

std::vector<uint8_t> Mount(int i) {
    std::vector<uint8_t> r(as::kBodySize, 0);
    bytes::StoreLe32(&r[as::kActorId], 100000 + i);
    bytes::StoreLe16(&r[as::kCode], 1020);
    // The code's data is packed too: a byte at 0, then 32-bit values at 1 and 5.
    r[as::kData] = 1;
    bytes::StoreLe32(&r[as::kData + 1], 2001);
    bytes::StoreLe32(&r[as::kData + 5], 250);
    return r;
}

// Appearances go first because a state change names its actor by id, and that player has to exist
// by then.
void AppearAll(const std::vector<std::vector<uint8_t>>& players, const std::vector<std::vector<uint8_t>>& mounts) {
    for (const auto& p : players) OnActorAppear(p.data(), static_cast<int>(p.size()));
    for (const auto& m : mounts) OnActorStateChange(m.data(), static_cast<int>(m.size()));
}

// Covers ids 100000 to 100199 only, so the main player, 20001 from MapEntry, stays in the world
// between rounds.
void ClearPlayers() {
    for (int i = 0; i < kPlayers; ++i) g_pActorMgr->DeleteActor(100000 + i);
}

void BM_TwoHundredPlayersAppear(benchmark::State& state) {
    if (!EnterBenchGameFolder({"map/qw0001.gsm", "resbin/ov_cs.bin"})) {
        state.SkipWithError("the demo folder is not built");
        return;
    }
    GameData data;
    const std::vector<uint8_t> entry = MapEntry();
    OnMapEnter(entry.data(), static_cast<int>(entry.size()));
    if (!data.mainPlayer()) {
        state.SkipWithError("the demo character did not enter");
        return;
    }
    // The messages are built once, outside the loop, so the timing covers their handling and not
    // their making.
    std::vector<std::vector<uint8_t>> players, mounts;
    for (int i = 0; i < kPlayers; ++i) players.push_back(Player(i));
    for (int i = 0; i < kMounted; ++i) mounts.push_back(Mount(i * (kPlayers / kMounted)));
    AppearAll(players, mounts);  // pictures into the cache
    for (auto _ : state) {
        // Removal is kept off the clock. It comes at the start of a round, so it also clears the
        // untimed first round, and the last round's players are still there to be counted below.
        state.PauseTiming();
        ClearPlayers();
        state.ResumeTiming();
        AppearAll(players, mounts);
        benchmark::DoNotOptimize(g_pActorMgr->CountPlayers());
    }
    // Less one for the main player: 201 counted gives 200.
    state.counters["players"] = static_cast<double>(g_pActorMgr->CountPlayers() - 1);
}
BENCHMARK(BM_TwoHundredPlayersAppear)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
