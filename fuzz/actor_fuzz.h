// Shared world of the actor fuzz targets: a working folder with two body
// templates and small actor tables, a world context on a clock the input
// drives, and an actor manager over them.
#pragma once
#include <cstdint>
#include <memory>

#include "fuzz/world_fuzz.h"
#include "gfx/path/path_finder.h"
#include "world/actor/actor.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/actor_template.h"
#include "world/actor/player_actor.h"
#include "world/item/item_mgr.h"
#include "world/world_context.h"

namespace actorfuzz {

inline const char kTemplates[] =
    "npc = { {id = 'A141', actions = { {141, 'stand', 100}, {141, 'walk', 80}, {141, 'die', 100} }},"
    "  {id = 'M7', actions = { {700, 'stand', 100}, {700, 'walk', 80}, {700, 'die', 100} }} }";

// Monsters 1001 and 2001 (2002 composed on body 141, 2003 hidden), one
// footmark with its icons, one title.
inline void WriteActorTables() {
    worldfuzz::WriteTable("resbin/ov_cmon.bin", 68, 3, [](int i, uint8_t* r) {
        const int ids[3] = {1001, 2001, 2002};
        bytes::StoreLe32(r, static_cast<uint32_t>(ids[i]));
        bytes::StoreLe32(r + 4, i == 2 ? 141 : 7);
        r[8] = 'm';
        r[40] = i == 1 ? 101 : 1;
        bytes::StoreLe32(r + 44, 11);
    });
    worldfuzz::WriteTable("resbin/ov_footmark.bin", 59, 1, [](int, uint8_t* r) {
        bytes::StoreLe32(r, 1);
        bytes::StoreLe16(r + 4, 1);
        bytes::StoreLe32(r + 47, 1500);
    });
    worldfuzz::WriteTable("resbin/ov_footmarkicon.bin", 20, 1, [](int, uint8_t* r) {
        bytes::StoreLe32(r, 1);
        for (int d = 0; d < 8; ++d) bytes::StoreLe16(r + 4 + 2 * d, static_cast<uint16_t>(900 + d));
    });
    worldfuzz::WriteTable("resbin/ov_spec.bin", 144, 1, [](int, uint8_t* r) {
        bytes::StoreLe32(r, 6000008);
        r[36] = 't';
    });
}

struct World {
    uint32_t now = 1000;
    WorldContext ctx;
    std::unique_ptr<CActorTemplateTable> templates;
    std::unique_ptr<ItemMgr> items;
    std::unique_ptr<ActorMgr> mgr;

    explicit World(const char* name) {
        worldfuzz::MakeWork(name);
        worldfuzz::InWork in;
        worldfuzz::WriteBytes("avatar/npc/_npc_.txt", kTemplates, sizeof kTemplates - 1);
        WriteActorTables();
        ctx.clock = [this] { return now; };
        ctx.view = Rect{0, 0, 1024, 768};
        SetWorldContext(&ctx);
        templates = std::make_unique<CActorTemplateTable>();
        items = std::make_unique<ItemMgr>();
        mgr = std::make_unique<ActorMgr>(templates.get());
    }
};

}  // namespace actorfuzz
