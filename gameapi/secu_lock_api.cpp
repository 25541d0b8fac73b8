// The property lock's script functions. Passwords never pass through the
// script as values: the script names the edit widget, and the function reads
// its text, wipes the widget and, after sending, its own copy.
#include "gameapi/secu_lock_api.h"

#include <algorithm>
#include <cstring>
#include <lua.h>
#include <string>

#include "gameapi/game_api.h"
#include "net/net_client.h"
#include "net/secu_lock.h"
#include "platform/clock.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_glue.h"
#include "world/input_mgr.h"

namespace {

// The widget's text, with the widget left holding nothing (unless kept).
std::string TakeBoxText(lua_State* L, int index, bool wipe = true) {
    std::string out;
    ::TakeWidgetText(ApiArgText(L, index), out, !wipe);
    return out;
}

// At most 63 bytes of the text: 70 bytes give 63, 10 bytes give 10. Taking the smaller length
// keeps the constructor from reading past the terminator; text must not be null.
std::string Cut63(const char* text) { return std::string(text, std::min<size_t>(std::strlen(text), 63)); }

// The texts come from the widgets named in arguments 2 and 3; argument 1 is not read. The local
// copies are wiped only after the command has returned, since it still reads them.
int LuaSetSecuLock(lua_State* L) {
    std::string a = TakeBoxText(L, 2), b = TakeBoxText(L, 3);
    CmdSecuSetLock(a, b);
    WipeText(a);
    WipeText(b);
    return 0;
}

int LuaSetSafeSecuLock(lua_State* L) {
    std::string a = TakeBoxText(L, 2), b = TakeBoxText(L, 3);
    CmdSecuSetSafeLock(a, b);
    WipeText(a);
    WipeText(b);
    return 0;
}

// Takes three widgets, arguments 2 to 4, and hands their texts on in that order. Each copy needs
// its own wipe.
int LuaResetSecuLock(lua_State* L) {
    std::string o = TakeBoxText(L, 2), n = TakeBoxText(L, 3), c = TakeBoxText(L, 4);
    CmdSecuResetLock(o, n, c);
    WipeText(o);
    WipeText(n);
    WipeText(c);
    return 0;
}

// Argument 2 at 0 means the dialog was cancelled, and then no widget is read. Otherwise argument 1
// picks the check: 0 the gate, 1 the lock. With another value the text is still taken and wiped,
// but nothing is sent.
int LuaVerifySecuLock(lua_State* L) {
    if (ApiArgInt(L, 2) == 0) {
        SecuLockDialogCancelled();
        return 0;
    }
    std::string p = TakeBoxText(L, 3);
    if (ApiArgInt(L, 1) == 0)
        CmdSecuVerifyGate(p);
    else if (ApiArgInt(L, 1) == 1)
        CmdSecuVerifyLock(p);
    WipeText(p);
    return 0;
}

// Here the widget is argument 1, and the length in bytes goes along with the text.
int LuaVerifySafeSecuLock(lua_State* L) {
    std::string p = TakeBoxText(L, 1);
    CmdSecuVerifySafeLock(p, static_cast<int>(p.size()));
    WipeText(p);
    return 0;
}

int LuaClearSafeSecuLock(lua_State*) {
    CmdSecuClearSafeLock();
    return 0;
}

// Argument 1 is the lock value and argument 2 the stash slot. The stash form passes its slot last
// and leaves the pack type and pack slot at 0.
int LuaStashItemSecuLock(lua_State* L) {
    CmdSecuItemLock(true, ApiArgInt(L, 1), 0, 0, ApiArgInt(L, 2));
    return 0;
}

// The script gives the lock value, the pack type and the slot; the stash slot at the end stays 0.
int LuaBackpackItemSecuLock(lua_State* L) {
    CmdSecuItemLock(false, ApiArgInt(L, 1), ApiArgInt(L, 2), ApiArgInt(L, 3), 0);
    return 0;
}

int LuaToggleSecuLock(lua_State* L) {
    const int kind = ApiArgInt(L, 1), slot = ApiArgInt(L, 2);
    // Flags of exactly 0 ask for a lock, any other answer asks for an unlock.
    const int lock = GetItemLockFlags(kind, slot) == 0 ? 1 : 0;
    // Container 7 goes out in the stash form. Other containers must first be turned into a pack
    // type, which LuaBackpackItemSecuLock expects ready from its script.
    if (kind == 7)
        CmdSecuItemLock(true, lock, 0, 0, slot);
    else
        CmdSecuItemLock(false, lock, ContainerToPackType(kind), slot, 0);
    return 0;
}

int LuaSetSecuLevel(lua_State* L) {
    CmdSecuSetLevel(ApiArgInt(L, 1));
    return 0;
}

int LuaResetSecuLevel(lua_State* L) {
    const int n = ApiArgCount(L);
    // With two arguments the widget is wiped; from three on, the third decides. So (box, 3)
    // empties the box and (box, 3, 0) keeps its text. The local copy is wiped either way.
    const bool wipe = n == 2 || (n >= 3 && ApiArgInt(L, 3) != 0);
    std::string p = TakeBoxText(L, 1, wipe);
    CmdSecuResetLevel(p, ApiArgInt(L, 2));
    WipeText(p);
    return 0;
}

// Returns one table of five integers, with the yes or no answers given as 1 or 0.
int LuaGetSecuInfo(lua_State* L) {
    lua_newtable(L);
    LuaSetFieldInt(L, "hasseculock", HasSecuLock() ? 1 : 0, -1);
    LuaSetFieldInt(L, "level", GetSecuLevel(), -1);
    LuaSetFieldInt(L, "cleartime", SecuLock().clearTime, -1);
    LuaSetFieldInt(L, "isactive", IsSecuCardActive() ? 1 : 0, -1);
    LuaSetFieldInt(L, "hassecucard", HasSecuCard() ? 1 : 0, -1);
    return 1;
}

int LuaClearSecuLock(lua_State*) {
    CmdSecuClearLock();
    return 0;
}

int LuaGetClearTime(lua_State* L) {
    // The stored clear time is split into local calendar parts, and the script gets them down to
    // the hour.
    const platform::LocalTime t = platform::LocalTimeAt(SecuLock().clearTime);
    lua_newtable(L);
    LuaSetFieldInt(L, "year", t.year, -1);
    LuaSetFieldInt(L, "month", t.month, -1);
    LuaSetFieldInt(L, "day", t.day, -1);
    LuaSetFieldInt(L, "hour", t.hour, -1);
    return 1;
}

int LuaSendSecuCardData(lua_State* L) {
    // This text comes as a plain argument and not from a widget, so there is no box to empty.
    CmdSecuSendCardData(Cut63(ApiArgTextOr(L, 1)));
    return 0;
}

int LuaCardGetCoor(lua_State* L) {
    // The step is stored before the request is made, so the request already runs with the new step
    // in place.
    SecuLock().cardStep = ApiArgInt(L, 1);
    CmdSecuCardCoordRequest();
    return 0;
}

int LuaResetSecuCardData(lua_State* L) {
    CmdSecuResetCardData(ApiArgInt(L, 1), Cut63(ApiArgTextOr(L, 2)));
    return 0;
}

int LuaActiveSecuCard(lua_State* L) {
    std::string t = TakeBoxText(L, 1);
    CmdSecuActivateCard(t);
    WipeText(t);
    return 0;
}

int LuaCancelActiveSecuCard(lua_State*) {
    // At level 2 the player is asked through the prompt; at other levels the call goes straight to
    // the resend.
    if (GetSecuLevel() == 2)
        SecuLockPrompt(0, kSecuPromptTitle, kSecuPromptText);
    else
        SecuLockResend();
    return 0;
}

int LuaSetActiveReq(lua_State* L) {
    // While the card is active the held flag is left as it was.
    if (!IsSecuCardActive()) SecuLock().enterHeld = ApiArgInt(L, 1) != 0;
    return 0;
}

int LuaOnShift(lua_State* L) {
    const int v = ApiArgInt(L, 1);
    // Values other than 0 and 1 leave the shift state unchanged.
    if (v == 1 || v == 0) SecuLock().shift = v == 1;
    return 0;
}

int LuaGetIsOnShift(lua_State* L) { return ApiPushInt(L, GetSecuShift() ? 1 : 0); }

int LuaSetOpenSeculockType(lua_State* L) {
    SecuLock().openType = ApiArgInt(L, 1);
    return 0;
}

int LuaCmdGetSecukeyMap(lua_State*) {
    RequestSecuKeyMap();
    return 0;
}

// Answers 0 while there is no input manager.
int LuaGetIsPopSecutips(lua_State* L) { return ApiPushInt(L, g_pInputMgr ? g_pInputMgr->popSecuTips : 0); }

int LuaSetIsPopSecutips(lua_State* L) {
    // The flag is one byte wide, so only the low eight bits of the argument are kept.
    if (g_pInputMgr) g_pInputMgr->popSecuTips = static_cast<uint8_t>(ApiArgInt(L, 1));
    return 0;
}

int LuaGetIsValidSecutips(lua_State* L) { return ApiPushInt(L, g_pInputMgr ? g_pInputMgr->validSecuTips : 0); }

int LuaSetIsValidSecutips(lua_State* L) {
    if (g_pInputMgr) g_pInputMgr->validSecuTips = static_cast<uint8_t>(ApiArgInt(L, 1));
    return 0;
}

int LuaLockItemOnTime(lua_State* L) {
    CmdLockItemOnTime(ApiArgInt(L, 1), ApiArgInt(L, 2), ApiArgInt(L, 3));
    return 0;
}

// Scripts call the functions by these names, so a renamed entry breaks its callers. The count is
// taken from the array size and follows when an entry is added.
const GameApiEntry kSecuLockApi[] = {
    {"SetSecuLock", LuaSetSecuLock},
    {"SetSafeSecuLock", LuaSetSafeSecuLock},
    {"ResetSecuLock", LuaResetSecuLock},
    {"VerifySecuLock", LuaVerifySecuLock},
    {"VerifySafeSecuLock", LuaVerifySafeSecuLock},
    {"ClearSafeSecuLock", LuaClearSafeSecuLock},
    {"StashItemSecuLock", LuaStashItemSecuLock},
    {"BackpackItemSecuLock", LuaBackpackItemSecuLock},
    {"ToggleSecuLock", LuaToggleSecuLock},
    {"SetSecuLevel", LuaSetSecuLevel},
    {"ResetSecuLevel", LuaResetSecuLevel},
    {"GetSecuInfo", LuaGetSecuInfo},
    {"ClearSecuLock", LuaClearSecuLock},
    {"GetClearTime", LuaGetClearTime},
    {"SendSecuCardData", LuaSendSecuCardData},
    {"CardGetCoor", LuaCardGetCoor},
    {"ResetSecuCardData", LuaResetSecuCardData},
    {"ActiveSecuCard", LuaActiveSecuCard},
    {"CancelActiveSecuCard", LuaCancelActiveSecuCard},
    {"SetActiveReq", LuaSetActiveReq},
    {"OnShift", LuaOnShift},
    {"GetIsOnShift", LuaGetIsOnShift},
    {"SetOpenSeculockType", LuaSetOpenSeculockType},
    {"CmdGetSecukeyMap", LuaCmdGetSecukeyMap},
    {"GetIsPopSecutips", LuaGetIsPopSecutips},
    {"SetIsPopSecutips", LuaSetIsPopSecutips},
    {"GetIsValidSecutips", LuaGetIsValidSecutips},
    {"SetIsValidSecutips", LuaSetIsValidSecutips},
    {"LockItemOnTime", LuaLockItemOnTime},
};

}  // namespace

// The count pointer may be null. The table is static, so the caller must not free it.
const GameApiEntry* SecuLockApiTable(int* count) {
    if (count) *count = static_cast<int>(sizeof kSecuLockApi / sizeof kSecuLockApi[0]);
    return kSecuLockApi;
}

void RegisterSecuLockScripts(ScriptHost& host) {
    int count = 0;
    const GameApiEntry* table = SecuLockApiTable(&count);
    for (int i = 0; i < count; ++i) host.RegisterGlobal(table[i].name, table[i].binding);
    // A new registration starts with nothing held.
    SecuLockState& s = SecuLock();
    // Only the parking fields are reset; the shift state, open type, card step and held flag keep
    // their values.
    s.pendingType = kSecuNothingParked;
    s.pendingPromptOnly = -1;
    s.parkingDisabled = false;
}

// This function is not in kSecuLockApi, so the loop in RegisterSecuLockScripts does not bind it.
// The script's argument goes to the gate as its last value, and the gate's answer is returned
// unchanged.
int LuaFilterUIKeyOper(lua_State* L) { return ApiPushInt(L, SecuLockSendGate(-1, 500, 0, ApiArgInt(L, 1))); }
