/*
 * Lets scripts work with an NPC's panels: read and answer the current dialog, use transports, pick
 * and confirm a recipe, and filter the compose list. The Lua functions convert arguments, act on
 * shared game state or send a command, and push any results. Recipe and transport numbers count
 * from 1 in scripts and are lowered by one here. ItemModSelect stores the recipe that
 * LuaItemModConfirm later sends, so selecting must come first, and both act only in NPC state 5.
 * Changing a compose filter rebuilds the recipe list and raises an event with the new count.
 */
#include "gameapi/exchange/npc_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <lua.h>

#include "core/log.h"
#include "gameapi/game_api.h"
#include "gameapi/game_event_dispatch.h"
#include "net/requests/item_mod_requests.h"
#include "net/requests/npc_requests.h"
#include "net/requests/storage_requests.h"
#include "net/world/actor_npc_interact.h"
#include "net/world/service_msgs.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/npc_interact.h"
#include "world/world_features.h"

namespace {

constexpr int kServiceState = 5;
constexpr int kRecipePicked = 1243, kComposeList = 1242;
constexpr int kToolBag = 2;
constexpr int kEntryBytes = 512;

const char* const kCategories[] = {"矿石", "消耗品", "装备"};
const char* const kEquipKinds[] = {"枪",   "长剑", "双手剑", "双刃", "杖",   "飞行", "帽子", "手套", "鞋子",
                                   "外甲", "背包", "面饰",   "项链", "戒指", "盾牌", "耳环", "手镯", "腰带"};

// Kind 0 lists categories, 1 equipment kinds, 2 levels and 3 plus-levels; other kinds give an
// empty list. Only kind 2 looks at category, which may be null.
std::vector<std::string> ComposeEntries(int kind, const char* category) {
    std::vector<std::string> out;
    char text[kEntryBytes];
    if (kind == 0) out.assign(std::begin(kCategories), std::end(kCategories));
    if (kind == 1) out.assign(std::begin(kEquipKinds), std::end(kEquipKinds));
    if (kind == 2) {
        const bool jewel = category && (std::strcmp(category, "耳环") == 0 || std::strcmp(category, "手镯") == 0 ||
                                        std::strcmp(category, "腰带") == 0);
        // The three named categories list levels 10 to 12, everything else 1 to 10.
        for (int level = jewel ? 10 : 1; level <= (jewel ? 12 : 10); ++level) {
            // Padded on the left to two places: level 1 gives " 1级".
            std::snprintf(text, sizeof text, "%2d级", level);
            out.emplace_back(text);
        }
    }
    if (kind == 3)
        for (int level = 1; level <= 10; ++level) {
            // Padded on the right instead: level 1 gives "+1 级", level 10 "+10级".
            std::snprintf(text, sizeof text, "+%-2d级", level);
            out.emplace_back(text);
        }
    return out;
}

// Expects the target table on top of the stack and leaves it there, so calls can follow one
// another.
void SetField(lua_State* L, const char* key, int64_t value) {
    lua_pushstring(L, key);
    lua_pushnumber(L, static_cast<lua_Number>(value));
    lua_settable(L, -3);
}

void SetField(lua_State* L, const char* key, const std::string& value) {
    lua_pushstring(L, key);
    // The length is passed along, so a zero byte inside the text does not cut it short.
    lua_pushlstring(L, value.data(), value.size());
    lua_settable(L, -3);
}

int NpcState() { return g_pGameData ? g_pGameData->npcInteract().state : 0; }

}  // namespace

std::string DialogSentence(const std::string& text) {
    const size_t first = text.find('#'), last = text.rfind('#');
    if (first == std::string::npos || first == last) return text;
    // Drops everything from the first '#' through the last, both included: "Hello#a#b#!" becomes
    // "Hello!". A text with a single '#' stays whole.
    return text.substr(0, first) + text.substr(last + 1);
}

int64_t ItemModCost(int64_t cost, int serviceKind) {
    if (serviceKind != 0 && serviceKind != 1) return cost;
    // The factor is a percentage, applied only for service kinds 0 and 1. Multiplying before
    // dividing keeps precision: 99 at 110 gives 10890 / 100 = 108, with the fraction dropped.
    return cost * Features().GetPkPriceFactor(serviceKind) / 100;
}

// Returns -1 when the pick is rejected, 1 when the recipe's first tool is in the tool bag, and 0
// when the recipe names no tool or the tool is not there. The materials are listed in the last two
// cases alike.
int ItemModSelect(int recipe) {
    if (NpcState() != kServiceState || !g_pItemMgr) return -1;
    CItemContainer* recipes = g_pItemMgr->GetContainer(kItemModRecipes);
    CItemContainer* materials = g_pItemMgr->GetContainer(kItemModMaterials);
    if (!recipes || !materials || recipe < 1 || recipe > recipes->CountFilled()) return -1;
    const auto* r = dynamic_cast<const CRecipeItem*>(recipes->GetAt(recipe - 1));
    // The cast also gives null for an empty slot. The size check has to precede the reads below,
    // which use fixed offsets into the recipe.
    if (!r || !r->recipe || r->recipeSize < recipefield::kEnd) return -1;
    // Every rejection comes before this point, so a refused pick leaves the earlier material list
    // and selection untouched.
    materials->ClearRange(0, materials->GetCapacity());
    int listed = 0;
    for (int m = 0; m < recipefield::kMaterialCount; ++m) {
        // Each material takes 4 bytes, an unsigned 16-bit id and then a signed 16-bit count;
        // material 2 has its id at offset 8 and its count at 10.
        const int id = RecU16(r->recipe, recipefield::kMaterials + 4 * m);
        const int count = RecI16(r->recipe, recipefield::kMaterials + 4 * m + 2);
        // A zero id is a gap, not the end of the list. The loop goes on with m still in step with
        // materialSlots.
        if (!id) continue;
        CItem* put = materials->AddToFirstFree(id, kItemDialog4, count);
        // When nothing more can be placed, the materials already put stay, and listed counts just
        // those.
        if (!put) break;
        put->LinkSource(CategoryToContainer(ItemCategory(id)), r->materialSlots[m]);
        ++listed;
    }
    // Stored from 0, and before the event goes out, so a handler that reads the selection finds
    // the new recipe.
    SetSelectedRecipe(recipe - 1);
    // g_pGameData needs no test here: NpcState() gives 0 without it, which the first check has
    // already rejected.
    const int64_t cost = ItemModCost(RecI32(r->recipe, recipefield::kCost), g_pGameData->npcInteract().param);
    // The event carries a 32-bit cost, so the 64-bit result is clamped: 3000000000 is sent as
    // 2147483647, a negative cost as 0.
    DispatchGameEvent(kRecipePicked, listed, static_cast<int32_t>(std::clamp<int64_t>(cost, 0, INT32_MAX)));
    const int32_t tool = r->FirstTool();
    return tool && g_pItemMgr->FindItem(kToolBag, tool) >= 0 ? 1 : 0;
}

void ResetNpcDialogState() {
    for (int kind = 0; kind < 4 && g_pItemMgr; ++kind) g_pItemMgr->SetComposeSelection(kind, 0);
}

int LuaNpcDialog(lua_State* L) {
    const char* text = ApiArgText(L, 1);
    // A call without text sends "#end" as the answer.
    CmdDialog(g_pGameData ? g_pGameData->npcInteract().npcId : 0, text ? text : "#end");
    return 0;
}

// Returns three tables: the dialog's fields, the option texts and the input rows. Options are
// filled only for kind 1 and inputs only for kind 2; otherwise that table is empty and its count
// is 0.
int LuaGetCurDlgInfo(lua_State* L) {
    const NpcDialog& d = GetNpcDialog();
    // Only what the handler stored, which it clamped to its limits.
    const int options = d.kind == 1 ? static_cast<int>(d.options.size()) : 0;
    const int inputs = d.kind == 2 ? static_cast<int>(d.rows.size()) : 0;
    lua_newtable(L);
    SetField(L, "type", d.kind);
    SetField(L, "noption", options);
    SetField(L, "ninput", inputs);
    SetField(L, "sentence", DialogSentence(d.text));
    lua_newtable(L);
    for (int i = 0; i < options; ++i) {
        lua_pushnumber(L, i + 1);
        lua_pushlstring(L, d.options[i].text.data(), d.options[i].text.size());
        lua_settable(L, -3);
    }
    lua_newtable(L);
    for (int i = 0; i < inputs; ++i) {
        const NpcDialogRow& row = d.rows[i];
        lua_pushnumber(L, i + 1);
        lua_newtable(L);
        SetField(L, "showname", row.text);
        SetField(L, "varname", row.name);
        SetField(L, "maxvalue", row.values[1]);
        SetField(L, "minvalue", row.values[0]);
        SetField(L, "inputtype", row.value);
        // The finished row is now the value, the number pushed before it the key, and the list of
        // rows the table at -3.
        lua_settable(L, -3);
    }
    return 3;
}

int LuaGetTransport(lua_State* L) {
    int32_t value = 0, flag = 0;
    const char* name = nullptr;
    if (!GetTransportEntry(ApiArgInt(L, 1) - 1, value, flag, &name)) return 0;
    ApiPushText(L, name);
    // The script gets the flag inverted: true means the entry's flag is 0.
    ApiPushBool(L, flag == 0);
    ApiPushInt(L, value);
    return 3;
}

int LuaTransportTo(lua_State* L) {
    CmdTransportTo(ApiArgInt(L, 1) - 1);
    return 0;
}

int LuaTransportClose(lua_State*) {
    CmdTransportClose();
    return 0;
}

int LuaItemModSelect(lua_State* L) {
    const int result = ItemModSelect(ApiArgInt(L, 1));
    // A rejected pick returns no value at all, which lets the script tell it from 0, where the
    // recipe was picked but its tool was not found.
    return result < 0 ? 0 : ApiPushInt(L, result);
}

int LuaItemModConfirm(lua_State* L) {
    if (NpcState() == kServiceState) CmdItemModConfirm(ApiArgBool(L, 1), GetSelectedRecipe(), ApiArgInt(L, 2) != 0);
    return 0;
}

int LuaItemModSort(lua_State*) { return 0; }

int LuaSetComposeInfo(lua_State* L) {
    const int kind = ApiArgInt(L, 1);
    if (kind < 0 || kind > 3) return 0;
    if (!g_pItemMgr || !g_pGameData) return 0;
    // The selection is stored before the rebuild, so the new list and the count sent with the
    // event can take it into account.
    g_pItemMgr->SetComposeSelection(kind, ApiArgInt(L, 2));
    const int composeKind = CheckComposeKind(g_pGameData->npcInteract().param);
    const int n = g_pItemMgr->RebuildRecipeList();
    DispatchGameEvent(kComposeList, composeKind, n);
    return 0;
}

// Returns the entries as a table numbered from 1, their count, and the current selection for that
// kind, which reads 0 without an item manager.
int LuaGetComposeInfo(lua_State* L) {
    const int kind = ApiArgInt(L, 1);
    const std::vector<std::string> entries = ComposeEntries(kind, ApiArgText(L, 2));
    lua_newtable(L);
    for (size_t i = 0; i < entries.size(); ++i) {
        lua_pushnumber(L, static_cast<lua_Number>(i + 1));
        lua_pushlstring(L, entries[i].data(), entries[i].size());
        lua_settable(L, -3);
    }
    ApiPushInt(L, static_cast<int64_t>(entries.size()));
    ApiPushInt(L, g_pItemMgr ? g_pItemMgr->GetComposeSelection(kind) : 0);
    return 3;
}
