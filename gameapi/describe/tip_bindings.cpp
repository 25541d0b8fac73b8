// The small bindings of the tooltip unit: the suit switch, the revive
// countdown and the version text.
#include <lua.h>

#include "gameapi/describe/soul_info.h"
#include "gameapi/game_api.h"
#include "net/requests/feature_requests.h"
#include "ui/script/script_host.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/game_services.h"
#include "world/player/main_player.h"

// Tells the script whether the player has the suit switch; false while there is no main player.
int LuaCanArmorTransform(lua_State* L) {
    const CMainPlayer* me = ApiMainPlayer();
    return ApiPushBool(L, me && me->HasSuitSwitch());
}

// Asks for the opposite of the present state: 0 when transformed, 1 when not. A player without the
// switch sends no request, and the script button is hidden instead.
int LuaTaoZhuangChange(lua_State*) {
    const CMainPlayer* me = ApiMainPlayer();
    if (!me) return 0;
    if (me->HasSuitSwitch())
        CmdSuitChange(me->IsTransformed() ? 0 : 1);
    else
        if (ScriptHost* host = g_pGameData ? g_pGameData->scriptHost() : nullptr)
            host->DoString("Win_ShowWidget('UI.gameui.taozhuangchangebtn', false);");
    return 0;
}

// Shows one message per call and keeps no timer; zero or negative seconds show nothing.
int LuaReviveBySecond(lua_State* L) {
    const int seconds = ApiArgInt(L, 1);
    if (seconds > 0) ShowSysMsg("%d秒后即将重生!", seconds);
    return 0;
}

// Gives an empty text while the game data does not exist.
int LuaGetVersionInfo(lua_State* L) {
    return ApiPushText(L, g_pGameData ? g_pGameData->services().ClientVersionText() : std::string());
}
