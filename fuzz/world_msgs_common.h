#pragma once
// The world-message handlers as the fuzz targets drive them: a game data of
// the demo world with its main player, made in a folder of its own that
// sees the built game (so nothing is written into the game folder), and a
// network client whose traffic log is /dev/null. The first input byte picks
// the message among the target's ids; the rest is the decoded body.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/log.h"
#include "fuzz/net_fuzz_common.h"
#include "net/net_client.h"
#include "world/game_data.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"

struct WorldMsgFuzzWorld {
    std::unique_ptr<GameData> data;
    std::unique_ptr<NetClient> client;
};

inline WorldMsgFuzzWorld& WorldMsgFuzz() {
    // Never destroyed: the message tables' own statics would go first.
    static WorldMsgFuzzWorld& world = *new WorldMsgFuzzWorld;
    if (world.data) return world;
    namespace fs = std::filesystem;
    const char* env = std::getenv("YX_GAME_DIR");
    const fs::path game = env && *env ? env : YX_FUZZ_GAME_DIR;
    if (!fs::exists(game / "resbin/ov_cs.bin")) {
        std::fprintf(stderr, "fuzz: the demo game is not built into %s\n", game.c_str());
        std::abort();
    }
    const fs::path dir = fs::temp_directory_path() / ("yx_worldmsg_fuzz_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(game)) {
        const std::string name = e.path().filename().string();
        if (name != "accounts" && name != "client.log" && name != "cs.log") fs::create_symlink(e.path(), dir / name);
    }
    fs::current_path(dir);
    static const std::string kDir = dir.string();
    std::atexit([] { std::filesystem::remove_all(kDir); });
    world.data = std::make_unique<GameData>();
    world.client = std::make_unique<NetClient>();
    NetClient::Options o;
    o.csLogPath = "/dev/null";
    o.tablePath = FuzzGameCodecPath();
    o.dirPath = "/nonexistent/svaddr.txt";
    world.client->Init(o);
    if (g_pItemMgr && !g_pItemMgr->GetContainer(1)) g_pItemMgr->CreateContainers();
    CMainPlayer* me = world.data->CreateMainPlayer(141);
    if (!me) std::abort();
    me->SetId(7);
    me->SetName("Hero");
    me->SetPosition(500, 400);
    return world;
}

template <size_t N>
inline void FuzzWorldMessage(const int (&ids)[N], const uint8_t* data, size_t size) {
    if (size < 1) return;
    WorldMsgFuzzWorld& w = WorldMsgFuzz();
    const int id = ids[data[0] % N];
    w.client->Dispatch(id, size > 1 ? data + 1 : nullptr, static_cast<int>(size - 1));
}
