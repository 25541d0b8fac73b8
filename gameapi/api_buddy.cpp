// The buddy window's functions that need no buddy list: game-buddy requests
// and answers, the messenger-buddy requests through the messenger bridge,
// the recent private-chat partners, and splitting a chat line into its
// name and message.
#include <lua.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "gameapi/api_functions.h"
#include "gameapi/game_api.h"
#include "gameapi/game_event_dispatch.h"
#include "net/login_records.h"
#include "net/requests/social_requests.h"
#include "net/world/messenger_bridge.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/msg_queue.h"

namespace {

constexpr uint32_t kBuddyRequestEvent = 1278;
constexpr int kSubAdd = 0, kSubRemove = 1, kSubAccept = 2, kSubRefuse = 3;
constexpr int kSafeModeBuddies = 2;
// The longest name GetNeatChatMsg gives back.
constexpr size_t kNeatNameMax = 63;

uint32_t LoginAccount() {
    std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
    return GetLoginAccountInfo().account();
}

}  // namespace

int LuaGmBuddyReqAdd(lua_State* L) {
    CmdGmBuddyRequest(ApiArgTextOr(L, 1, ""), kSubAdd, ApiArgText(L, 2));
    return 0;
}

int LuaGmBuddyReqRemove(lua_State* L) {
    if (g_pGameData && g_pGameData->CheckSafeMode(kSafeModeBuddies)) return 0;
    CmdGmBuddyRequest(ApiArgTextOr(L, 1, ""), kSubRemove, nullptr);
    return 0;
}

int LuaAcceptGmBuddyReq(lua_State* L) {
    if (!g_pGameData) return 0;
    const QueuedMsg* m = g_pGameData->GetMsgQueue(kBuddyRequestEvent).Current();
    if (m && m->eventId == kBuddyRequestEvent) CmdGmBuddyRequest(m->sender, ApiArgAnswer(L, 1) ? kSubAccept : kSubRefuse, nullptr);
    return 0;
}

int LuaGmBuddySetFlag(lua_State* L) {
    CmdGmBuddySetFlag(ApiArgAnswer(L, 1), ApiArgAnswer(L, 2));
    return 0;
}

int LuaIsYxBuddy(lua_State* L) { return ApiPushBool(L, false); }

int LuaYxBuddyAccept(lua_State*) { return 0; }

int LuaYxBuddyDel(lua_State* L) {
    VazaDaDelBuddy(ApiArgInt(L, 1), LoginAccount());
    return 0;
}

int LuaGetLastChatListNum(lua_State* L) { return ApiPushInt(L, GetRecentChatPartners().Count()); }

int LuaGetLastChatListPlayer(lua_State* L) { return ApiPushText(L, GetRecentChatPartners().Name(ApiArgInt(L, 1))); }

int LuaGetNeatChatMsg(lua_State* L) {
    const std::string text = ApiArgTextOr(L, 1, "");
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        ApiPushText(L, text);
        ApiPushText(L, "");
        return 2;
    }
    // The name is cut at a character boundary: a two-byte character stays whole or goes.
    size_t cut = 0;
    while (cut < std::min(colon, kNeatNameMax)) {
        const size_t step = static_cast<unsigned char>(text[cut]) >= 0x81 && cut + 1 < colon ? 2 : 1;
        if (cut + step > kNeatNameMax) break;
        cut += step;
    }
    ApiPushText(L, text.substr(colon + 1));
    ApiPushText(L, text.substr(0, cut));
    return 2;
}
