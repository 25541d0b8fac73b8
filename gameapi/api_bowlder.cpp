// The jade market page's requests: selling, cancelling and buying jade, the
// two list queries and the page's close. The lists the server answers with
// are kept by the market module, not here.
#include <lua.h>

#include "gameapi/api_functions.h"
#include "gameapi/game_api.h"
#include "net/requests/trade_requests.h"

int LuaSellBowlder(lua_State* L) {
    CmdSellBowlder(ApiArgInt(L, 1), ApiArgInt(L, 2));
    return 0;
}

int LuaCancelSellBowlder(lua_State* L) {
    CmdCancelSellBowlder(ApiArgInt(L, 1));
    return 0;
}

int LuaBuyBowlder(lua_State* L) {
    CmdBuyBowlder(ApiArgInt(L, 1), ApiArgInt(L, 2));
    return 0;
}

int LuaQueryBowlderInfo(lua_State*) {
    CmdQueryBowlderInfo();
    return 0;
}

int LuaQueryMyBowlderInfo(lua_State*) {
    CmdQueryMyBowlderInfo();
    return 0;
}

int LuaCloseBowlderDlg(lua_State* L) {
    CmdCloseBowlderDlg(ApiArgInt(L, 1));
    return 0;
}

// Kept for the UI scripts that still call it: it sends nothing.
int LuaRRT(lua_State*) { return 0; }
