// GetMainPlayerInfo: a live view of the main player for the character
// panel. Each key is read from the player when the page asks for it, so the
// panel never shows a stale copy; a key that names no value here is the
// attribute of that name, the distributed preview added. Writing a
// distributable attribute moves free points into the preview.
#include <lua.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gameapi/game_api.h"
#include "gameapi/pages/pages.h"
#include "gameapi/pages/points.h"
#include "gameapi/pages/second_values.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/rpg_attrib.h"

namespace {

constexpr int32_t kMaxShownMoveSpeed = 9999;
constexpr int kLevel = 42;

bool Is(const char* key, const char* name) { return std::strcmp(key, name) == 0; }

int32_t Saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Returns -1 when the key is none of the five bonus values, so `PlayerIndex` can go on to its next
// test; a found key returns the push's result.
int PushExpBonus(lua_State* L, CMainPlayer& p, const char* key) {
    const CMainPlayer::ExpBonus& e = p.ExpBonusValues();
    const struct {
        const char* name;
        int32_t value;
    } kValues[] = {{"expiretime", e.expireTime}, {"exptotal", e.expTotal}, {"exptimes", e.expTimes},
                   {"expleft", e.expLeft}, {"expleftstore", e.expLeftStore}};
    for (const auto& v : kValues)
        if (Is(key, v.name)) return ApiPushInt(L, v.value);
    return -1;
}

// Computes the value on each read from the attributes, states and attack speed. As with
// `PushExpBonus`, -1 means the key is not handled here and nothing was pushed.
int PushSecondValue(lua_State* L, const CMainPlayer& p, const char* key) {
    SecondValue v;
    if (!ComputeSecondValue(p.Attrib(), p.States(), p.GetAttackSpeed(), key, v)) return -1;
    if (v.isText) return ApiPushText(L, v.text);
    return ApiPushInt(L, v.value);
}

// Runs as `__index`, so the key is at stack position 2. The tests go from special keys to the
// general attribute lookup, and the first match answers. With no player, the six text keys still
// give an empty string and other keys give 0, so a page gets the type it expects.
int PlayerIndex(lua_State* L) {
    const char* key = lua_tostring(L, 2);
    CMainPlayer* p = ApiMainPlayer();
    if (!key) return ApiPushInt(L, 0);
    const bool text = Is(key, "name") || Is(key, "family") || Is(key, "title") || Is(key, "suitname") ||
                      Is(key, "racename") || Is(key, "profname");
    if (!p) return text ? ApiPushText(L, "") : ApiPushInt(L, 0);
    if (int n = PushExpBonus(L, *p, key); n >= 0) return n;
    if (Is(key, "name")) return ApiPushText(L, p->GetName());
    if (Is(key, "family")) return ApiPushText(L, p->GetClanName());
    if (Is(key, "title")) return ApiPushText(L, p->GetTitleName());
    const int32_t level = p->Attrib().GetValue(kLevel);
    if (Is(key, "suitname") || Is(key, "racename")) {
        char title[64];
        return ApiPushText(L, GetProfessionTitle(title, sizeof title, p->GetProfession(), p->GetBaseProfession(), level));
    }
    if (Is(key, "profname")) return ApiPushText(L, GetProfessionName(p->GetProfession(), level));
    if (Is(key, "race")) return ApiPushInt(L, p->GetProfession() > 0 ? p->GetProfession() : p->GetBaseProfession());
    if (Is(key, "gender")) return ApiPushInt(L, p->GetGender());
    if (Is(key, "isinteam")) return ApiPushInt(L, p->IsInTeam() ? 1 : 0);
    if (Is(key, "suitid")) return ApiPushInt(L, g_pItemMgr ? g_pItemMgr->GetSuitId() : 0);
    if (Is(key, "curwear")) return ApiPushInt(L, g_pItemMgr ? g_pItemMgr->GetActiveSet() : 0);
    if (Is(key, "ASPD")) return ApiPushInt(L, p->GetAttackSpeed());
    if (Is(key, "MSPD")) return ApiPushInt(L, p->GetMoveSpeed());
    if (Is(key, "sec_mspd")) return ApiPushInt(L, std::min(p->GetMoveSpeed(), kMaxShownMoveSpeed));
    if (int n = PushSecondValue(L, *p, key); n >= 0) return n;
    // The preview holds differences, not totals: with 10 free points and 4 placed, its free-point
    // entry is -4 and the sum shows 6. Adding in 64 bits before `Saturate` keeps two large int32
    // values from overflowing.
    return ApiPushInt(L, Saturate(int64_t(p->SecondAttrib().GetValueByName(key)) + p->Attrib().GetValueByName(key)));
}

// The written number is an amount to add, not a new total: writing 3 twice adds 6 points, and a
// negative number takes points back.
int PlayerNewIndex(lua_State* L) {
    const char* key = lua_tostring(L, 2);
    CMainPlayer* p = ApiMainPlayer();
    if (!p || !key || Is(key, "name") || Is(key, "race") || Is(key, "gender")) return 0;
    const double n = lua_tonumber(L, 3);
    // Beyond what 64 bits hold no write can pass the checks anyway.
    if (!(std::fabs(n) < 9.0e18)) return 0;
    // The cast drops the fraction, so 2.9 adds 2 points. NaN has already failed the comparison
    // above, and the limit leaves room for the int32 values that `AddPreviewPoints` combines with
    // this amount in 64 bits.
    AddPreviewPoints(*p, GetAttribIdByName(key), static_cast<int64_t>(n));
    return 0;
}

}  // namespace

// Lua calls these two handlers only for keys absent from the table, so the first table must stay
// empty; a stored key would bypass them. The second table is the metatable, which
// `lua_setmetatable` pops, leaving the view on top as the one result.
int PushLiveView(lua_State* L, lua_CFunction index, lua_CFunction newIndex) {
    lua_newtable(L);
    lua_newtable(L);
    lua_pushcfunction(L, index);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, newIndex);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    return 1;
}

int LuaGetMainPlayerInfo(lua_State* L) { return PushLiveView(L, PlayerIndex, PlayerNewIndex); }
