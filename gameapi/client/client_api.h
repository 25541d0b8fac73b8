#pragma once
// The client's own commands bound for the scripts: the screen type and the
// display driver (both take a restart), text shortening for labels, the
// operator's web pages, the sketch-map switch, the map viewer without a
// server; the main player's small actions and item-use steps; and the
// password checks, which read the edit boxes themselves so that a password
// never passes through a script.
#include <string>

struct lua_State;

// The first n bytes of text (n below 0 counts as 0), one less when byte n is
// the second byte of a double-byte character.
std::string TruncateBytes(const std::string& text, int n);
// The same, but a cut text of more than 3 bytes ends with "..." (n bytes in all).
std::string CondenseBytes(const std::string& text, int n);

// The pending restart settings the message box rows 4/133 and 4/154 read.
int GetInSetScreenType();

// Screen type, display and client commands.
int LuaSetScreenType(lua_State* L);
int LuaSetGameType(lua_State* L);
int LuaGetIsInSetScreentype(lua_State* L);
int LuaSetIsInSetScreentype(lua_State* L);
int LuaSimplifyString(lua_State* L);
int LuaCondenseString(lua_State* L);
int LuaUICommand(lua_State* L);
int LuaChargeZelPoint(lua_State* L);
int LuaUILogInfo(lua_State* L);
int LuaGameUILogInfo(lua_State* L);
int LuaGetCurFPS(lua_State* L);
int LuaGetSysTime(lua_State* L);
int LuaGetCurMapId(lua_State* L);
int LuaGetBookDesc(lua_State* L);
int LuaIsFreeGame(lua_State* L);
int LuaIsMapDiagramVis(lua_State* L);
int LuaToggleMapDiagram(lua_State* L);
int LuaGotoMap(lua_State* L);
int LuaNewNPC(lua_State* L);

// Player state and action bindings.
int LuaBindEquip(lua_State* L);
int LuaUnBindEquip(lua_State* L);
int LuaReviveOption(lua_State* L);
int LuaClickExceptList(lua_State* L);
int LuaSendTranInfoPkg(lua_State* L);
int LuaSendTranPkg(lua_State* L);
int LuaSendCallNpcPkg(lua_State* L);
int LuaCancelMagicCard(lua_State* L);
int LuaIGameDlgSendResult(lua_State* L);
int LuaSetHairColor(lua_State* L);
int LuaReturnViewport(lua_State* L);
int LuaGetMyJude(lua_State* L);
int LuaGetTotalJude(lua_State* L);

// Second password and password comparisons.
int LuaGetSigInfo(lua_State* L);
int LuaVerifyPwd2nd(lua_State* L);
int LuaStrCmp(lua_State* L);
int LuaYxPassCmp(lua_State* L);

// The game master's map click (test accounts only).
int LuaGMMoveToPos(lua_State* L);
