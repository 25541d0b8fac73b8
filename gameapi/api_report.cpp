// Reporting a player for a chat line: the line is the one on which a named
// link was last clicked in a text list (the rich-text link hook keeps it).
#include <lua.h>

#include "gameapi/api_functions.h"
#include "gameapi/game_api.h"
#include "gameapi/tag_hooks.h"
#include "net/requests/chat_requests.h"

namespace {
constexpr int32_t kReportChatKind = 15;
}  // namespace

// Given a name (the player menu's), only the player the line's link names
// may be reported: a menu opened on another player later offers no report
// of that line.
int LuaCanReport(lua_State* L) {
    const bool named = lua_type(L, 1) == LUA_TSTRING;
    return ApiPushBool(L, !LinkReportText().empty() && (!named || LinkReportName() == lua_tostring(L, 1)));
}

int LuaReportPlayer(lua_State* L) {
    CmdChat(ApiArgTextOr(L, 1), LinkReportText().c_str(), kReportChatKind, 0);
    LinkReportText().clear();
    LinkReportName().clear();
    return 0;
}
