// Fuzzes the UI event arguments: the bytes are one text argument, handed to a
// real handler of a loaded screen through the typed builder and through its
// quoted script form. The handler must receive exactly the bytes up to the
// first zero byte (or the quoted form must fail to compile and be logged), and
// a canary global must never change: no text can run as script.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <lua.h>
}

#include "core/log.h"
#include "ui/core/ui_settings.h"
#include "ui/script/script_host.h"
#include "ui/script/script_value.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_loader.h"
#include "ui/widget/ui_root.h"

namespace {

constexpr int kEcho = 45;

ScriptHost& Host() {
    static ScriptHost* host = [] {
        auto* h = new ScriptHost;
        h->DoString(
            "canary = 'untouched'\n"
            "UI = { children = { main = { type = 'SCREEN',\n"
            "  OnEcho = function(s, n) received = s return n end } } }\n");
        auto* root = new UiRoot;
        SetUiRoot(root);
        root->ResetProperties();
        root->SetName("UI");
        root->SetScriptHost(h);
        UiEventNames().push_back("OnEcho");
        ScriptTable table("UI");
        table.ReadGlobal(*h);
        const ScriptValue* children = table.Get("children");
        const ScriptValue* main =
            children && children->GetType() == ScriptHost::kTypeTable
                ? static_cast<const ScriptTable*>(children)->Get("main")
                : nullptr;
        if (!main || main->GetType() != ScriptHost::kTypeTable) std::abort();
        WIDGET* screen = CreateWidgetFromTable("main", static_cast<const ScriptTable*>(main), root);
        if (!screen) std::abort();
        root->AddRootChild(screen);
        screen->Release();
        root->SwitchScreen("main");
        if (!root->GetCurrentScreen()) std::abort();
        return h;
    }();
    return *host;
}

std::string Global(lua_State* L, const char* name, bool* isString) {
    lua_getglobal(L, name);
    size_t n = 0;
    const char* s = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &n) : nullptr;
    *isString = s != nullptr;
    std::string out = s ? std::string(s, n) : std::string();
    lua_pop(L, 1);
    return out;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScriptHost& host = Host();
    lua_State* L = host.GetLuaState();
    const char* text = reinterpret_cast<const char*>(data);
    const std::string expected(text ? text : "", text ? strnlen(text, size) : 0);
    bool isString = false;

    // Typed: the text is pushed as a value, never compiled.
    host.DoString("received = nil");
    UiEventArgs args;
    args.AddText(text, size).Add(7);
    Check(FireUiEvent(kEcho, args) == 7);
    Check(Global(L, "received", &isString) == expected && isString);

    // Quoted: the escaped form reads back as the same bytes.
    host.DoString("received = nil");
    int r = FireUiEventText(kEcho, args.ToScriptText());
    if (r == 7)
        Check(Global(L, "received", &isString) == expected && isString);
    else
        Check(r == -1 && host.LastError().find("dostring") != std::string::npos);

    Check(Global(L, "canary", &isString) == "untouched");
    Check(lua_gettop(L) == 0);
    return 0;
}
