// Session bindings: log-in, screens, message-box answers, leaving the game,
// the script environment and the console.
#include "gameapi/api_session.h"

#include <algorithm>
#include <cstring>
#include <lua.h>

#include "core/account_data.h"
#include "core/log.h"
#include "core/md5.h"
#include "gameapi/api_functions.h"
#include "gameapi/chat_lines.h"
#include "gameapi/game_api.h"
#include "net/game_recorder.h"
#include "ui/widget/prop_value.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/widget.h"
#include "world/game_data.h"

const char* const kLoginNotAvailableText = "登录暂不可用：网络功能尚未完成。";

namespace {

LoginStarter g_loginStarter = StandInLogin;

constexpr int kAccountMax = 63;
constexpr int kPropText = 400;

// Zeroes a key so the compiler cannot drop the store as dead.
void WipeKey(uint8_t* key, size_t size) {
    volatile uint8_t* p = key;
    for (size_t i = 0; i < size; ++i) p[i] = 0;
}

}  // namespace

void SetLoginStarter(LoginStarter starter) { g_loginStarter = starter ? starter : StandInLogin; }

void StandInLogin(const char*, const uint8_t*, int) {
    LogMessage("Login: the network log-in is not available");
    if (g_pGameData) g_pGameData->ShowMessageBox(101, kLoginNotAvailableText, 0);
}

int LuaLogin(lua_State* L) {
    char account[kAccountMax + 1] = {};
    std::strncpy(account, ApiArgTextOr(L, 1), kAccountMax);
    uint8_t key[16] = {};
    if (ApiArgCount(L) >= 2) {
        if (WIDGET* box = FindUiWidget(ApiArgText(L, 2))) {
            PropValue text(kPropText, 0, 0, nullptr);
            box->GetProperty(text);
            Md5Buffer(key, text.text.data(), text.text.size());
            // The box keeps no copy of the password once it is hashed.
            std::fill(text.text.begin(), text.text.end(), '\0');
            text.text.clear();
            box->SetProperty(text);
        }
    }
    const AccountData* acc = g_pGameData ? g_pGameData->accountData() : nullptr;
    // The account is logged, never the password or its digest.
    LogMessage("Login: account \"%s\"", account);
    g_loginStarter(account, key, acc ? acc->yxhide : 0);
    WipeKey(key, sizeof key);
    return 0;
}

int LuaGotoUIScreen(lua_State* L) {
    ShowScreen(ApiArgTextOr(L, 1));
    return 0;
}

int LuaMsgBoxReturn(lua_State* L) {
    int answer = 0;
    if (ApiArgCount(L) == 1) answer = lua_isboolean(L, 1) ? lua_toboolean(L, 1) : ApiArgInt(L, 1);
    if (g_pGameData) g_pGameData->OnMessageBoxAnswer(answer);
    return 0;
}

int LuaQuit(lua_State* L) {
    const int code = ApiArgCount(L) == 1 ? ApiArgInt(L, 1) : 0;
    GameRecorder().EndRecording();
    if (g_pGameData) g_pGameData->LeaveGame(code);
    // Leaving to the log-in or the character page forgets whose name was kept.
    if ((code == 2 || code == 3) && g_pGameData && g_pGameData->accountData())
        g_pGameData->accountData()->roleName.clear();
    return 0;
}

int LuaQueryQuit(lua_State*) {
    if (g_pGameData) g_pGameData->ShowMessageBox(107, nullptr, 0);
    return 0;
}

int LuaReloadScript(lua_State*) {
    if (g_pGameData) g_pGameData->ReloadScriptEnv();
    return 0;
}

int LuaPrint(lua_State* L) {
    switch (lua_type(L, 1)) {
    case LUA_TNUMBER: UiConsolePrint("%d", ApiArgInt(L, 1)); break;
    case LUA_TSTRING: UiConsolePrint("%s", lua_tostring(L, 1)); break;
    case LUA_TBOOLEAN: UiConsolePrint("%s", lua_toboolean(L, 1) ? "true" : "false"); break;
    default: UiConsolePrint("%s", "Print 不支持的数据类型"); break;
    }
    return 0;
}

int LuaSetGlobalQuery(lua_State* L) {
    SetGlobalQuery(ApiArgInt(L, 1), ApiArgInt(L, 2));
    return 0;
}
