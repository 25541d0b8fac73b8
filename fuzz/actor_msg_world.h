#pragma once
// The world the actor-message targets drive: the built demo folder as the
// working folder, a game data, a network client for its dispatch (which pads
// short bodies as the pump does) and the demo character entered in qw0001
// through the real map-entry handler, with a few actors around it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "fuzz/net_fuzz_common.h"
#include "net/map_enter.h"
#include "net/net_client.h"
#include "net/world/actor_handlers.h"
#include "net/world/actor_msg_layout.h"
#include "platform/clock.h"
#include "world/actor/actor_mgr.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"

struct ActorFuzzWorld {
    // The world's time moves one frame per input, as in the game: what the
    // messages start ends, and removed actors are released after their delay
    // however fast the inputs come.
    platform::ManualClock clock;
    std::unique_ptr<GameData> data;
    std::unique_ptr<NetClient> client;
};

inline std::string ActorFuzzGameDir() {
    const char* env = std::getenv("YX_GAME_DIR");
    return env && *env ? env : YX_FUZZ_GAME_DIR;
}

// The map-entry body of the demo character (first entry, or a map change).
inline std::vector<uint8_t> ActorFuzzMapEntry(bool changeOnly) {
    namespace me = map_enter;
    std::vector<uint8_t> r(me::kBodySize, 0);
    bytes::StoreLe32(&r[me::kActorId], 20001);
    bytes::StoreLe32(&r[me::kMapId], 1);
    std::memcpy(&r[me::kMapFile], "qw0001", 6);
    bytes::StoreLe32(&r[me::kX], 1280);
    bytes::StoreLe32(&r[me::kY], 960);
    r[me::kMapFlag] = 1;
    r[me::kMapChangeOnly] = changeOnly ? 1 : 0;
    std::memcpy(&r[me::kName], "fuzz", 4);
    std::memcpy(&r[me::kTemplate], "A141", 4);
    r[me::kItemCount] = 1;
    r[me::kItems] = 1;
    bytes::StoreLe32(&r[me::kItems + 2], 3001);
    bytes::StoreLe32(&r[me::kItems + 6], 5);
    // The server's game-variable halves and free skill points.
    bytes::StoreLe64(&r[me::kGameVars0], 0x0000002000000020ull);
    bytes::StoreLe64(&r[me::kGameVars1], 0x4000000000000001ull);
    bytes::StoreLe16(&r[me::kSkillPoints], 7);
    return r;
}

// Actors 30000..30015 of every kind around the player.
inline void ActorFuzzPopulate(NetClient& client) {
    namespace aa = actor_appear;
    static const int kKinds[4] = {3, 2, 4, 1};
    for (int i = 0; i < 16; ++i) {
        std::vector<uint8_t> r(aa::kBodySize, 0);
        bytes::StoreLe32(&r[aa::kActorId], 30000 + i);
        bytes::StoreLe32(&r[aa::kX], 1200 + 10 * i);
        bytes::StoreLe32(&r[aa::kY], 900);
        const int kind = kKinds[i % 4];
        bytes::StoreLe16(&r[aa::kKind], static_cast<uint16_t>(kind));
        if (kind == 3) bytes::StoreLe32(&r[aa::kNpcTemplate], 1);
        if (kind == 2) bytes::StoreLe32(&r[aa::kMonsterTemplate], 2001);
        if (kind == 4) bytes::StoreLe32(&r[aa::kDropTemplate], 3001);
        if (kind == 1) std::memcpy(&r[aa::kName], "other", 5);
        client.Dispatch(4, r.data(), static_cast<int>(r.size()));
    }
}

inline ActorFuzzWorld& ActorFuzz() {
    // Never destroyed: the message tables' own static would go first.
    static ActorFuzzWorld& world = *new ActorFuzzWorld;
    if (!world.client) {
        const std::string dir = ActorFuzzGameDir();
        if (!std::filesystem::exists(dir + "/map/qw0001.gsm")) {
            std::fprintf(stderr, "fuzz: the demo folder %s is not built (build the game target)\n", dir.c_str());
            std::abort();
        }
        std::filesystem::current_path(dir);
        world.clock.AdvanceMs(100000);
        platform::SetClock(&world.clock);
        world.data = std::make_unique<GameData>();
        world.client = std::make_unique<NetClient>();
        NetClient::Options o;
        o.csLogPath = "/dev/null";
        o.tablePath = FuzzGameCodecPath();
        o.dirPath = "/nonexistent/svaddr.txt";
        world.client->Init(o);
        if (!world.client->tablesLoaded()) std::abort();
        const std::vector<uint8_t> entry = ActorFuzzMapEntry(false);
        OnMapEnter(entry.data(), static_cast<int>(entry.size()));
        if (!world.data->mainPlayer()) std::abort();
        ActorFuzzPopulate(*world.client);
    }
    return world;
}

// One frame of the actors and effects, so what the messages started ends
// and removed actors are released as in the game.
inline void ActorFuzzFrame(ActorFuzzWorld& w) {
    w.clock.AdvanceMs(30);
    if (ActorMgr* m = w.data->actorMgr()) m->Update(30);
    if (EffectMgr* fx = w.data->effectMgr()) {
        fx->Update(30);
        static int runs = 0;
        if (++runs % 64 == 0) fx->ClearObjects();
    }
}

// The actor id a fuzzed body names: one of the known actors, the main player or none.
inline int32_t ActorFuzzId(uint8_t b) {
    if (b % 18 == 16) return 20001;
    if (b % 18 == 17) return 99999;
    return 30000 + b % 18;
}
