#pragma once
// Script functions of the log-in, zone and character pages over the network
// client: the server directory (clusters, worlds, zones, suggestion, ping
// line), the zone connection and the character list with its requests.
struct lua_State;

// The log-in pages' name rule: printable bytes, GBK pairs whole.
bool IsValidRoleName(const char* name);

int LuaLoginAddr(lua_State* L);
int LuaLogGetNumChar(lua_State* L);
int LuaLogGetCharInfo(lua_State* L);
int LuaGetCurCharOffset(lua_State* L);
int LuaSetNextChar(lua_State* L);
int LuaSetPreChar(lua_State* L);
int LuaLogSelectChar(lua_State* L);
int LuaLogCreateChar(lua_State* L);
int LuaLogDeleteChar(lua_State* L);
int LuaLogRecoverChar(lua_State* L);
int LuaRefreshDirServers(lua_State* L);
int LuaIsMergeServer(lua_State* L);
int LuaYxAuthReturn(lua_State* L);
int LuaGetOldCharactor(lua_State* L);
int LuaRenameRole(lua_State* L);
int LuaCheckSafeModeOp(lua_State* L);
int LuaGetCharInitParam(lua_State* L);

int LuaGetNumCluster(lua_State* L);
int LuaGetCurCluster(lua_State* L);
int LuaGetClusterName(lua_State* L);
int LuaSelectCluster(lua_State* L);
int LuaGetNumWorldServer(lua_State* L);
int LuaSelectIDCType(lua_State* L);
int LuaGetAccountIDCType(lua_State* L);
int LuaGetAccountWorldIdxByIDCType(lua_State* L);
int LuaGetAccountZoneIdxByIDCType(lua_State* L);
int LuaGetWorldZoneServer(lua_State* L);
int LuaGetWorldServer(lua_State* L);
int LuaGetCurWorldIndex(lua_State* L);
int LuaSelectWorldServer(lua_State* L);
int LuaGetNumZoneServer(lua_State* L);
int LuaGetCurZoneIndex(lua_State* L);
int LuaGetZoneServer(lua_State* L);
int LuaHasExtZoneServerConn(lua_State* L);
int LuaSetLoginConnIdx(lua_State* L);
int LuaGetSuggestZoneSvrConn(lua_State* L);
int LuaGetServerBusy(lua_State* L);
int LuaSelectZoneServer(lua_State* L);
int LuaConnectDirServer(lua_State* L);
int LuaGetWorldServerByType(lua_State* L);
int LuaGetNumServerByType(lua_State* L);
int LuaCanMsgBoxCancel(lua_State* L);
int LuaGetSuggestServer(lua_State* L);
int LuaConnectZoneServer(lua_State* L);
int LuaGetPingInfo(lua_State* L);
int LuaLoginAuthZone(lua_State* L);
int LuaOpenKwqWeb(lua_State* L);
int LuaSetHomepage(lua_State* L);
int LuaEndOweOpt(lua_State* L);
int LuaGotoRealNameAuth(lua_State* L);
int LuaOpenIE(lua_State* L);
