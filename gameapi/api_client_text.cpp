// Client text and small query bindings of the first screens: the user
// agreement, the title, the what's-new text, help texts, the saved user name,
// the control colours, the display settings and the block list.
#include <lua.h>

#include "core/account_data.h"
#include "core/log.h"
#include "gameapi/api_functions.h"
#include "gameapi/block_list.h"
#include "gameapi/game_api.h"
#include "net/world/social_msgs.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_glue.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/game_util.h"
#include "world/text_colors.h"

namespace {

// LuaEndGameTitle takes any stored value above 1 as agreed, so this number must stay above 1 or
// the agreement screen comes back after each title.
constexpr uint8_t kTreatyAgreed = 2;
constexpr int kFilterLimit = 300;
// Versions the older clients stored in another numbering; read as unseen.
constexpr int32_t kOldVersionLow = 10000000, kOldVersionHigh = 13499999;

AccountData* Account() { return g_pGameData ? g_pGameData->accountData() : nullptr; }

// Null without game data, an account or a role record, so each caller checks the result before
// use.
RoleRecord* Role() {
    AccountData* a = Account();
    return a ? a->GetRoleRecord() : nullptr;
}

// Runs only after the role record accepted a change; a refused add or a failed removal publishes
// nothing.
void BlockListChanged() { PublishBuddies(); }

}  // namespace

// A failed read is logged and the call still returns one string, so the script has a result to
// work with either way.
int LuaGetTreatyInfo(lua_State* L) {
    std::string text;
    if (!ReadGameTextFile("license.txt", text)) LogError("license.txt cannot be read");
    return ApiPushText(L, text);
}

// Agreeing stores the flag and opens the entry screen, which also opens when there is no account
// to store it in. Declining leaves the game and stores nothing.
int LuaAgreeTreaty(lua_State* L) {
    if (!g_pGameData) return 0;
    if (ApiArgBool(L, 1)) {
        if (AccountData* a = Account()) a->treaty = kTreatyAgreed;
        ShowScreen("entry");
    } else {
        g_pGameData->LeaveGame(kLeaveQuit);
    }
    return 0;
}

// Clears the title flag, then picks the next screen from the stored agreement. With no account the
// agreement counts as not given, so "treaty" opens.
int LuaEndGameTitle(lua_State*) {
    AccountData* a = Account();
    if (a) a->showTitle = 0;
    ShowScreen(a && a->treaty > 1 ? "entry" : "treaty");
    return 0;
}

// Returns the version text once per client version and an empty string after that. With 5 stored
// and client version 7, the call stores 7 and returns the text; the next call finds 7 < 7 false
// and returns "".
int LuaGetAdvertiseInfo(lua_State* L) {
    AccountData* a = Account();
    LoginRecord* rec = a ? a->GetLoginRecord() : nullptr;
    if (!rec || !g_pGameData) return ApiPushText(L, "");
    // A reference, so both assignments below write straight into the login record.
    int32_t& seen = rec->lastAdvertisedVersion;
    // Both bounds are exclusive. A value in between would compare as newer than a lower current
    // version and hide the text, hence the reset to 0.
    if (seen > kOldVersionLow && seen < kOldVersionHigh) seen = 0;
    const int32_t version = static_cast<int32_t>(g_pGameData->services().ClientVersion());
    std::string text;
    if (seen < version) {
        // Stored before the file is read, so recorder mode 2 or a failed read also uses up this
        // version's one showing.
        seen = version;
        if (g_pGameData->services().RecorderMode() != 2 && !ReadGameTextFile("version.txt", text))
            LogError("version.txt cannot be read");
    }
    return ApiPushText(L, text);
}

int LuaGetHelpText(lua_State* L) { return ApiPushText(L, ClientInfos().GetHelpText(ApiArgInt(L, 1))); }

// The second argument is handed on plus one: 4 passes 5 to FindHelp, and a missing one passes 1.
int LuaGetHelpID(lua_State* L) {
    const int after = ApiArgCount(L) >= 2 ? ApiArgInt(L, 2) : 0;
    return ApiPushInt(L, ClientInfos().FindHelp(ApiArgTextOr(L, 1), after + 1));
}

int LuaGetLastUserName(lua_State* L) {
    const AccountData* a = Account();
    return ApiPushText(L, a && a->saveuin ? a->loginName.c_str() : "");
}

// Returns two values, the count first and then a table whose entries start at 1, as Lua arrays do.
// The -1 addresses the table on top of the stack.
int LuaGetCtrlTextColor(lua_State* L) {
    uint32_t colours[kCtrlTextColorCount];
    const int n = GetTextColorTable(colours);
    lua_pushnumber(L, n);
    lua_newtable(L);
    for (int i = 0; i < n; ++i) LuaSetIndexNumber(L, i + 1, colours[i], -1);
    return 2;
}

int LuaGetScreenType(lua_State* L) {
    return ApiPushInt(L, g_pGameData ? g_pGameData->services().GetConfigValue("screentype") : 0);
}

int LuaGetDriverMode(lua_State* L) {
    return ApiPushInt(L, g_pGameData ? g_pGameData->services().GetConfigValue("driver") : 0);
}

int LuaIsSystemMenuEnable(lua_State* L) { return ApiPushBool(L, GetGameState() == kStateInGame); }

// The limit is tested before the duplicate check, so with 300 names stored even a name already on
// the list gets the limit message. Without a role or a name nothing is shown.
void FilterAddPlayerName(const char* name) {
    RoleRecord* role = Role();
    if (!role || !name || !*name) return;
    if (role->FilteredPlayerCount() >= kFilterLimit) {
        ShowSysMsg("你已经达到可以屏蔽的上限了，请删除一些旧的名单再试");
        return;
    }
    if (role->AddFilteredPlayer(name)) {
        ShowSysMsg("已经成功的屏蔽了%s", name);
        BlockListChanged();
    } else {
        ShowSysMsg("你已经屏蔽过这个玩家了");
    }
}

int LuaFilterAddPlayer(lua_State* L) {
    FilterAddPlayerName(ApiArgTextOr(L, 1));
    return 0;
}

// Message and publishing follow only a real removal; a name that is not on the list is passed over
// silently.
int LuaFilterDelPlayer(lua_State* L) {
    RoleRecord* role = Role();
    const char* name = ApiArgTextOr(L, 1);
    if (!role || !role->RemoveFilteredPlayer(name)) return 0;
    ShowSysMsg("已经从屏蔽列表中删除了%s", name);
    BlockListChanged();
    return 0;
}

int LuaFilterGetInfo(lua_State* L) {
    const RoleRecord* role = Role();
    lua_newtable(L);
    LuaSetFieldInt(L, "nmember", role ? role->FilteredPlayerCount() : 0, -1);
    return 1;
}

// The table is returned even without a role record, with an empty name, so scripts can read the
// field without testing for nil.
int LuaFilterGetMember(lua_State* L) {
    const RoleRecord* role = Role();
    lua_newtable(L);
    LuaSetFieldString(L, "name", role ? role->GetFilteredPlayer(ApiArgInt(L, 1)) : "", -1);
    return 1;
}

int LuaIsPlayerFiltered(lua_State* L) {
    const RoleRecord* role = Role();
    const char* name = ApiArgText(L, 1);
    return ApiPushInt(L, role && name && role->IsPlayerFiltered(name) ? 1 : 0);
}
