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
// The messenger's states for an account.
enum YxState : int { kYxNotStarted = 0, kYxConnectable = 1, kYxOffline = 2, kYxLoginFailed = 3, kYxOnline = 4 };
// The messenger's status codes for YxChangeStatus 1..4.
constexpr int32_t kYxStatusCodes[] = {30, 20, 10, 40};
// The longest name GetNeatChatMsg gives back.
constexpr size_t kNeatNameMax = 63;

// The messenger number whose profile was asked for last.
int32_t g_requestedProfile = 0;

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

int LuaYxBuddyReqAdd(lua_State* L) {
    const char* name = ApiArgTextOr(L, 1, "");
    switch (GetYxStates(LoginAccount())) {
    case kYxNotStarted: ShowSysMsgText("外部Yx未启动！"); break;
    case kYxConnectable:
        // The messenger is asked to connect; the player asks again once it is online.
        TryConnectYx("");
        ShowSysMsgText("正在连接到外部Yx，请稍候！");
        break;
    case kYxOffline: ShowSysMsgText("外部Yx处于离线状态，上线后才能添加好友！"); break;
    case kYxLoginFailed: ShowSysMsgText("外部Yx登录失败，上线后才能添加好友！"); break;
    case kYxOnline:
        CmdYxBuddyAdd(name, ApiArgTextOr(L, 2, ""));
        ShowSysMsgText("正在申请加Yx好友，请等待对方回应！");
        break;
    default: break;
    }
    return 0;
}

int LuaYxBuddyDel(lua_State* L) {
    VazaDaDelBuddy(ApiArgInt(L, 1), LoginAccount());
    return 0;
}

int LuaYxChangeStatus(lua_State* L) {
    const int status = ApiArgInt(L, 1);
    if (status < 1 || status > 4) return 0;
    VazaDaChangeStatus(kYxStatusCodes[status - 1], static_cast<int32_t>(LoginAccount()));
    return 0;
}

int LuaYxBuddyRequireInfo(lua_State* L) {
    g_requestedProfile = ApiArgInt(L, 1);
    VazaDaGetProfile(g_requestedProfile, LoginAccount());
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
    ApiPushText(L, text.substr(colon + 1));
    ApiPushText(L, text.substr(0, std::min(colon, kNeatNameMax)));
    return 2;
}
