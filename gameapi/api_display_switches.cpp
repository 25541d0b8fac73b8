// The display switches of the world's actors: the other-player display mode
// (ToggleOtherPlayer), the name switches of actors and dropped items
// (ToggleActorName, ToggleItemName) and the HP bars (ToggleHPBar).
#include <lua.h>

#include "gameapi/api_functions.h"
#include "world/actor/actor_mgr.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/world_features.h"

namespace {
constexpr int kDisplayModeHint = 23;
}  // namespace

int LuaToggleOtherPlayer(lua_State*) {
    if (g_pGameData) g_pGameData->ShowActionHint(kDisplayModeHint);
    ActorDisplayOptions& d = ActorDisplay();
    // The actor manager also stops making pets while players are hidden.
    const int mode = g_pActorMgr ? g_pActorMgr->ToggleOtherPlayer() : (d.mode = (d.mode + 1) % 6);
    if (!Features().IsArenaWatching()) d.arenaRestoreMode = mode;
    ShowSysMsg("%s", GetDisplayModeLabel(mode));
    return 0;
}

int LuaToggleActorName(lua_State*) {
    ActorDisplay().showActorNames = !ActorDisplay().showActorNames;
    return 0;
}

int LuaToggleItemName(lua_State*) {
    ActorDisplay().showItemNames = !ActorDisplay().showItemNames;
    return 0;
}

int LuaToggleHPBar(lua_State*) {
    if (EffectMgr* fx = EffectMgr::Instance()) fx->SetDrawOverlay(!fx->DrawOverlay());
    return 0;
}
