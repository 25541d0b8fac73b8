// The NPC dialogue and the item-modification list on random data: a recipe
// list whose records are cut from the input (each its own allocation of the
// record's own size, so a read past one is caught), tools and materials in
// the bags, a service state and kind and a PK price percentage, then every
// recipe through ItemModSelect and its script function; the rest of the
// input is a dialogue message read back through GetCurDlgInfo. The recipe
// tables are made here, by code: the fuzz program has no game folder.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <lauxlib.h>
#include <lua.h>

#include "fuzz/fuzz_check.h"
#include "gameapi/exchange/npc_dialog.h"
#include "net/requests/item_mod_requests.h"
#include "net/world/actor_npc_interact.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/npc_interact.h"
#include "world/world_features.h"

namespace {

constexpr int kRecipePickedEvent = 1243;
constexpr int kMaxRecipes = 8, kMaxRecipeBytes = 64;

// The PK price percentage the input asks for.
class PriceFeatures : public WorldFeatures {
public:
    int GetPkPriceFactor(int) override { return factor; }
    int factor = 100;
};

// The recipe-picked events: their material count and cost.
class PickedEvents : public GameEventSink {
public:
    intptr_t DispatchGameEvent(uint32_t id, intptr_t a, intptr_t b) override {
        if (id == kRecipePickedEvent) {
            ++picked;
            listed = a;
            cost = b;
        }
        return 0;
    }
    using GameEventSink::DispatchGameEvent;
    int picked = 0;
    intptr_t listed = 0, cost = 0;
};

struct DialogWorld {
    std::unique_ptr<GameData> data;
    PriceFeatures features;
    PickedEvents events;
    lua_State* L = nullptr;
};

DialogWorld& DialogFuzzWorld() {
    static DialogWorld& w = *new DialogWorld;
    if (w.data) return w;
    setenv("YX_HEADLESS", "1", 1);
    // A folder of its own: the game data reads and writes only there.
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("yx_npcdialog_fuzz_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    static const std::string kDir = dir.string();
    std::atexit([] { std::filesystem::remove_all(kDir); });
    w.data = std::make_unique<GameData>();
    SetWorldFeatures(&w.features);
    SetGameEventSink(&w.events);
    w.L = luaL_newstate();
    return w;
}

// Reads the input in order; past its end every byte is 0.
struct Cursor {
    const uint8_t* data;
    size_t size, at = 0;
    uint8_t U8() { return at < size ? data[at++] : 0; }
    int16_t I16() { return static_cast<int16_t>(U8() | U8() << 8); }
    std::vector<uint8_t> Bytes(size_t n) {
        std::vector<uint8_t> out(n, 0);
        for (uint8_t& b : out) b = U8();
        return out;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DialogWorld& w = DialogFuzzWorld();
    if (!g_pItemMgr || !g_pGameData) return 0;
    Cursor in{data, size};
    g_pItemMgr->CreateContainers();
    NpcInteract& npc = g_pGameData->npcInteract();
    const uint8_t state = in.U8();
    npc.state = state & 1 ? 5 : state >> 1;
    npc.param = static_cast<int8_t>(in.U8()) % 4;
    w.features.factor = in.I16();
    // The list: each record its own size (the reader needs 40 bytes).
    static std::vector<std::vector<uint8_t>> records;
    records.clear();
    CItemContainer* list = g_pItemMgr->GetContainer(kItemModRecipes);
    const int recipes = list ? in.U8() % (kMaxRecipes + 1) : 0;
    records.reserve(recipes);
    for (int i = 0; i < recipes && list && i < list->GetCapacity(); ++i) {
        const int bytes = in.U8() % (kMaxRecipeBytes + 1);
        std::vector<uint8_t>& rec = records.emplace_back(in.Bytes(bytes));
        auto line = std::make_unique<CRecipeItem>(1000 + i, rec.empty() ? nullptr : rec.data(), bytes, in.U8() & 1);
        for (int32_t& slot : line->materialSlots) slot = static_cast<int8_t>(in.U8());
        list->PutAt(in.U8() & 1 ? i : std::min(i + 1, list->GetCapacity() - 1), std::move(line));
    }
    // Tools in the collectibles bag: ids the records name, by input bytes.
    if (CItemContainer* tools = g_pItemMgr->GetContainer(2))
        for (int i = 0, n = in.U8() % 4; i < n && i < tools->GetCapacity(); ++i)
            (void)tools->SetAt(i, static_cast<uint16_t>(in.I16()), kItemBag, 1 + in.U8());
    CItemContainer* materials = g_pItemMgr->GetContainer(kItemModMaterials);
    for (int pick = -1; pick <= recipes + 1; ++pick) {
        w.events.picked = 0;
        const int result = ItemModSelect(pick);
        FUZZ_CHECK(result >= -1 && result <= 1);
        if (result < 0) {
            FUZZ_CHECK(w.events.picked == 0);
            continue;
        }
        FUZZ_CHECK(npc.state == 5 && pick >= 1 && pick <= recipes);
        FUZZ_CHECK(w.events.picked == 1);
        FUZZ_CHECK(w.events.listed >= 0 && w.events.listed <= recipefield::kMaterialCount);
        FUZZ_CHECK(w.events.cost >= 0 && w.events.cost <= INT32_MAX);
        FUZZ_CHECK(materials && materials->CountFilled() == w.events.listed);
        lua_settop(w.L, 0);
        lua_pushnumber(w.L, pick);
        FUZZ_CHECK(LuaItemModSelect(w.L) <= 1);
    }
    // The cost in 64 bits: no percentage overflows it, none is lost.
    const int32_t cost = static_cast<int32_t>(static_cast<uint32_t>(in.I16()) << 16 | static_cast<uint16_t>(in.I16()));
    for (int kind = -1; kind <= 3; ++kind)
        FUZZ_CHECK(ItemModCost(cost, kind) ==
                   (kind == 0 || kind == 1 ? int64_t{cost} * w.features.factor / 100 : int64_t{cost}));
    // The rest is a dialogue message, read back as the page reads it.
    const size_t rest = std::min(in.at, size);
    OnNpcDialogFrom(data + rest, static_cast<int>(size - rest), 0);
    const NpcDialog& d = GetNpcDialog();
    FUZZ_CHECK(d.options.size() <= static_cast<size_t>(kMaxDialogOptions));
    FUZZ_CHECK(d.rows.size() <= static_cast<size_t>(kMaxDialogRows));
    FUZZ_CHECK(DialogSentence(d.text).size() <= d.text.size());
    lua_settop(w.L, 0);
    FUZZ_CHECK(LuaGetCurDlgInfo(w.L) == 3);
    FUZZ_CHECK(static_cast<size_t>(lua_objlen(w.L, 2)) == (d.kind == 1 ? d.options.size() : 0));
    FUZZ_CHECK(static_cast<size_t>(lua_objlen(w.L, 3)) == (d.kind == 2 ? d.rows.size() : 0));
    lua_settop(w.L, 0);
    return 0;
}
