#pragma once
// The network client as the log-in targets drive it: the game's message
// tables, a game data without services and a client whose traffic log is
// /dev/null. States that would open a connection from message contents (the
// zone change waits for state 12) are never entered.
#include <cstdlib>
#include <memory>

#include "fuzz/net_fuzz_common.h"
#include "net/net_client.h"
#include "net/proto/codec.h"
#include "world/game_data.h"

struct LoginFuzzWorld {
    std::unique_ptr<GameData> data;
    std::unique_ptr<NetClient> client;
};

inline LoginFuzzWorld& LoginFuzz() {
    // Never destroyed: the message tables' own static would go first.
    static LoginFuzzWorld& world = *new LoginFuzzWorld;
    if (!world.client) {
        world.data = std::make_unique<GameData>();
        world.client = std::make_unique<NetClient>();
        NetClient::Options o;
        o.csLogPath = "/dev/null";
        o.tablePath = FuzzGameCodecPath();
        o.dirPath = "/nonexistent/svaddr.txt";
        world.client->Init(o);
        if (!world.client->tablesLoaded()) std::abort();
        // A directory to store lists into: one cluster without addresses.
        world.client->directory()->LoadFromText("diraddr = { { name = 'fuzz', addr = {} } }");
    }
    return world;
}

// States a fuzzed message may arrive in; 12 (a zone change may connect) is left out.
inline int FuzzState(uint8_t b) {
    static const int kStates[] = {1, 4, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16};
    return kStates[b % (sizeof kStates / sizeof kStates[0])];
}
