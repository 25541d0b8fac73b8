// Password dialogs: the script names the edit box, never the password. The
// text is read from the box here, compared or sent, and every copy is wiped
// (the box too, where the dialog must not keep it).
#include <lua.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "core/md5.h"
#include "gameapi/client/client_api.h"
#include "gameapi/game_api.h"
#include "net/login_digest.h"
#include "net/login_records.h"
#include "net/net_client.h"
#include "net/requests/player_requests.h"
#include "net/requests/request_writer.h"
#include "net/sign_on.h"
#include "ui/widget/ui_glue.h"

namespace {

constexpr size_t kPwd2ndBytes = 128;  // 127 characters and the terminator

// The box is left empty.
void EmptyBox(const char* path) {
    std::string text;
    TakeWidgetText(path, text);
    WipeText(text);
}

int32_t AccountNumber() {
    std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
    return static_cast<int32_t>(GetLoginAccountInfo().account());
}

}  // namespace

// The signed-on account's flags, as the sign-on component gave them (0 for a
// test account, which signs on without it).
int LuaGetSigInfo(lua_State* L) {
    SignOnBridge* signOn = g_pNetClient ? g_pNetClient->signOn() : nullptr;
    const int32_t flags = signOn ? signOn->session().uinFlag : 0;
    lua_newtable(L);
    lua_pushstring(L, "haspwd2nd");
    lua_pushnumber(L, flags & 1);
    lua_settable(L, -3);
    return 1;
}

int LuaVerifyPwd2nd(lua_State* L) {
    const int32_t operation = ApiArgInt(L, 1);
    const int32_t flag = ApiArgInt(L, 2);
    char password[kPwd2ndBytes] = {};
    std::string text;
    if (TakeWidgetText(ApiArgTextOr(L, 3), text)) {
        std::memcpy(password, text.data(), std::min(text.size(), kPwd2ndBytes - 1));
        WipeText(text);
    }
    CmdVerifyPwd2nd(AccountNumber(), operation, flag, password);
    WipeBytes(password, static_cast<int>(sizeof password));
    return 0;
}

int LuaStrCmp(lua_State* L) {
    const char* first = ApiArgTextOr(L, 1);
    const char* second = ApiArgTextOr(L, 2);
    std::string a, b;
    TakeWidgetText(first, a, true);
    TakeWidgetText(second, b, true);
    const int order = std::strcmp(a.c_str(), b.c_str());
    WipeText(a);
    WipeText(b);
    if (order != 0) {
        EmptyBox(first);
        EmptyBox(second);
    }
    return ApiPushInt(L, order < 0 ? -1 : order > 0 ? 1 : 0);
}

// The log-in keeps MD5 of the password; the typed text is hashed the same way.
int LuaYxPassCmp(lua_State* L) {
    const char* box = ApiArgTextOr(L, 1);
    std::string text;
    TakeWidgetText(box, text, true);
    uint8_t digest[16];
    Md5Buffer(digest, text.data(), text.size());
    WipeText(text);
    const bool same = LoginDigestMatches(digest);
    WipeBytes(digest, static_cast<int>(sizeof digest));
    if (!same) return ApiPushInt(L, 1);
    EmptyBox(box);
    return ApiPushInt(L, 0);
}
