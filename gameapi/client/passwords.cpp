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
#include "net/requests/player_requests.h"
#include "ui/widget/prop_value.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/widget.h"

namespace {

constexpr int kPropText = 400;
constexpr size_t kPwd2ndBytes = 128;  // 127 characters and the terminator

void WipeBytes(void* p, size_t size) {
    volatile uint8_t* v = static_cast<volatile uint8_t*>(p);
    for (size_t i = 0; i < size; ++i) v[i] = 0;
}

// The box's text (empty when there is no such box).
std::string ReadBox(WIDGET* box) {
    PropValue text(kPropText, 0, 0, nullptr);
    if (box) box->GetProperty(text);
    return std::move(text.text);
}

// The box is left empty.
void EmptyBox(WIDGET* box) {
    if (!box) return;
    PropValue text(kPropText, 0, 0, nullptr);
    box->GetProperty(text);
    WipeText(text.text);
    box->SetProperty(text);
}

int32_t AccountNumber() {
    std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
    return static_cast<int32_t>(GetLoginAccountInfo().account());
}

}  // namespace

// No single-sign-on account object is held here, so no second password is known.
int LuaGetSigInfo(lua_State* L) {
    lua_newtable(L);
    lua_pushstring(L, "haspwd2nd");
    lua_pushnumber(L, 0);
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
    WipeBytes(password, sizeof password);
    return 0;
}

int LuaStrCmp(lua_State* L) {
    WIDGET* first = FindUiWidget(ApiArgTextOr(L, 1));
    WIDGET* second = FindUiWidget(ApiArgTextOr(L, 2));
    std::string a = ReadBox(first), b = ReadBox(second);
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
    WIDGET* box = FindUiWidget(ApiArgTextOr(L, 1));
    std::string text = ReadBox(box);
    uint8_t digest[16];
    Md5Buffer(digest, text.data(), text.size());
    WipeText(text);
    const bool same = LoginDigestMatches(digest);
    WipeBytes(digest, sizeof digest);
    if (!same) return ApiPushInt(L, 1);
    EmptyBox(box);
    return ApiPushInt(L, 0);
}
