// The chat panel's channel switches and the game-master flag: the nine
// switches of the filter word the server keeps for the player
// (GetChannelFilter / SetChannelFilter), the player's enabled channels
// (IsChatEnable / EnableChat), both in the world's chat record and told to
// the server by the chat requests, and IsGm.
#include <lua.h>

#include "gameapi/api_functions.h"
#include "gameapi/game_api.h"
#include "net/requests/chat_requests.h"
#include "world/player/main_player.h"
#include "world/world_context.h"

namespace {
constexpr int kFilterSwitches = 9;
}  // namespace

int LuaGetChannelFilter(lua_State* L) {
    const auto filter = static_cast<uint16_t>(World().chat.channelFilter);
    for (int i = 0; i < kFilterSwitches; ++i) ApiPushInt(L, (filter >> i) & 1);
    return kFilterSwitches;
}

// Switch i is argument i + 1; a missing one is off. The bits above the
// switches stay as the server left them. The enabled channels do not change.
int LuaSetChannelFilter(lua_State* L) {
    auto filter = static_cast<uint16_t>(World().chat.channelFilter);
    for (int i = 0; i < kFilterSwitches; ++i) {
        const auto bit = static_cast<uint16_t>(1u << i);
        filter = ApiArgNumberFlag(L, i + 1) ? static_cast<uint16_t>(filter | bit) : static_cast<uint16_t>(filter & ~bit);
    }
    World().chat.channelFilter = static_cast<int16_t>(filter);
    CmdSetChannelFilter(filter);
    return 0;
}

int LuaIsChatEnable(lua_State* L) { return ApiPushBool(L, IsChatChannelEnabled(ApiArgInt(L, 1))); }

int LuaEnableChat(lua_State* L) {
    CmdEnableChatChannel(ApiArgInt(L, 1), ApiArgBool(L, 2));
    return 0;
}

// The main player's game-master flag (lines free of the rate limit): 1 or 0.
int LuaIsGm(lua_State* L) {
    const PlayerActor* player = World().mainPlayer;
    const auto* me = dynamic_cast<const CMainPlayer*>(player);
    return ApiPushInt(L, me && me->IsGameMaster() ? 1 : 0);
}
