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

int LuaCanReport(lua_State* L) { return ApiPushBool(L, !LinkReportText().empty()); }

int LuaReportPlayer(lua_State* L) {
    CmdChat(ApiArgTextOr(L, 1), LinkReportText().c_str(), kReportChatKind, 0);
    LinkReportText().clear();
    return 0;
}
