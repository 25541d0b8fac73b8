/*
 * Declares the functions through which Lua scripts call into the client: each reads its arguments
 * from the Lua state and returns how many results it left there, and the forward declaration of
 * lua_State spares includers the Lua headers.
 */
#pragma once
// The game-API functions built so far, in the shape of Lua host functions.
struct lua_State;

int LuaReloadScript(lua_State* L);
int LuaQuit(lua_State* L);
int LuaIsRecording(lua_State* L);
int LuaStopRecord(lua_State* L);
int LuaSetRecordCheck(lua_State* L);
int LuaGetRecordCheck(lua_State* L);
int LuaQueryQuit(lua_State* L);
int LuaLogin(lua_State* L);
int LuaGotoUIScreen(lua_State* L);
int LuaMsgBoxReturn(lua_State* L);
int LuaPrint(lua_State* L);
int LuaSetGlobalQuery(lua_State* L);
int LuaGetTreatyInfo(lua_State* L);
int LuaAgreeTreaty(lua_State* L);
int LuaEndGameTitle(lua_State* L);
int LuaGetAdvertiseInfo(lua_State* L);
int LuaGetHelpText(lua_State* L);
int LuaGetHelpID(lua_State* L);
int LuaGetLastUserName(lua_State* L);
int LuaGetCtrlTextColor(lua_State* L);
int LuaGetScreenType(lua_State* L);
int LuaGetDriverMode(lua_State* L);
// This and the next four work on one block list, kept in the role record.
int LuaFilterAddPlayer(lua_State* L);
int LuaFilterDelPlayer(lua_State* L);
int LuaFilterGetInfo(lua_State* L);
int LuaFilterGetMember(lua_State* L);
int LuaIsPlayerFiltered(lua_State* L);
int LuaIsSystemMenuEnable(lua_State* L);
int LuaGetGameVar(lua_State* L);
int LuaSetGameVar(lua_State* L);
