/*
 * Links the server's fortune messages, two script functions and a local record table. Sub-messages
 * 10 and 11 of message 90 enter through free functions that forward to the current instance in
 * g_divination. OnShowDialog stores the kind it reads, and OnResult hands that stored kind to the
 * script together with the result, so the dialog message has to come before the result for the
 * pair to match. Register loads the table; until then a lookup answers with the default luck and
 * text.
 */
#include "features/social/divination.h"

extern "C" {
#include <lua.h>
}

#include <cstring>

#include "core/res_table.h"
#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"
#include "gameapi/game_api.h"
#include "net/requests/request_writer.h"
#include "net/world/msg_body.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_event_args.h"

namespace {

// The registry hands over the body from its sub-type byte; the handlers read
// what follows it.

Divination* g_divination = nullptr;

void OnSub10(const uint8_t* body, int length) {
    if (g_divination && body && length > 0) g_divination->OnShowDialog(body + 1, length - 1);
}
void OnSub11(const uint8_t* body, int length) {
    if (g_divination && body && length > 0) g_divination->OnResult(body + 1, length - 1);
}

int LuaGetDivineResult(lua_State* L) {
    // These defaults stand when there is no instance, so the script's table has both fields either
    // way.
    int lucky = 1;
    std::string info = "异常";
    if (g_divination) g_divination->GetDivineResult(ApiArgInt(L, 1), lucky, info);
    lua_newtable(L);
    LuaSetFieldInt(L, "lucky", lucky, -1);
    LuaSetFieldString(L, "luckyinfo", info.c_str(), -1);
    return 1;
}
int LuaBeginDivine(lua_State*) {
    if (g_divination) g_divination->BeginDivine();
    return 0;
}

}  // namespace

std::string FoldPercents(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Pairs are consumed from left to right: "100%%" becomes "100%", and "%%%" becomes "%%"
    // because the third sign has no partner.
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
    }
    return out;
}

// strnlen bounds the read at width, so a field filled to its last byte needs no terminator.
std::string DivineText(const char* field, int width) {
    if (!field || width <= 0) return std::string();
    // Folded first, cut after: the dialog's buffer holds 511 bytes of the
    // text as shown, however many "%%" pairs came before.
    std::string text = FoldPercents(std::string(field, strnlen(field, static_cast<size_t>(width))));
    if (text.size() > static_cast<size_t>(Divination::kTextBytes - 1)) text.resize(Divination::kTextBytes - 1);
    return text;
}

Divination::Divination() { g_divination = this; }
Divination::~Divination() {
    // A later instance may have taken over g_divination; the pointer and the handlers must then
    // stay.
    if (g_divination != this) return;
    g_divination = nullptr;
    // The router passes the body after the sub-type byte.
    if (RegisteredServerSubMessage(90, 10) == &OnSub10) RegisterServerSubMessage(90, 10, nullptr);
    if (RegisteredServerSubMessage(90, 11) == &OnSub11) RegisterServerSubMessage(90, 11, nullptr);
}

void Divination::Install(FeatureModules&) {
    RegisterServerSubMessage(90, 10, &OnSub10);
    RegisterServerSubMessage(90, 11, &OnSub11);
}

void Divination::Register(ScriptHost& host) {
    host.RegisterGlobal("GetDivineResult", LuaGetDivineResult);
    host.RegisterGlobal("BeginDivine", LuaBeginDivine);
    LoadTable();
}

void Divination::LoadTable() {
    table_ = std::make_unique<CResTable>("ov_divine.bin");
    // The text starts at 6; a record too small for it is no table.
    if (table_->IsLoaded() && !table_->RequireRecordSize(kTextAt + 1)) table_.reset();
}

void Divination::OnShowDialog(const uint8_t* data, int length) {
    kind_ = MsgBody(data, length).U8(0);
    CallScriptPath("UI.children.gameui.OnShowDivinedlg", UiEventArgs::Of(kind_));
}

void Divination::OnResult(const uint8_t* data, int length) {
    const int32_t result = MsgBody(data, length).I32(0);
    CallScriptPath("UI.children.gameui.SetDivineRes", UiEventArgs::Of(result, kind_));
}

void Divination::GetDivineResult(int index, int& lucky, std::string& info) const {
    lucky = 1;
    info = "异常";
    // A negative index or a table dropped by LoadTable gives null, which leaves the defaults set
    // above.
    const uint8_t* r = table_ && index >= 0 ? static_cast<const uint8_t*>(table_->GetAt(index)) : nullptr;
    if (!r) return;
    // The luck is a signed byte: 0xFF reads as -1.
    lucky = static_cast<int8_t>(r[5]);
    info = DivineText(reinterpret_cast<const char*>(r + kTextAt), table_->recordSize - kTextAt);
}

void Divination::BeginDivine() { RequestWriter(90).U8(0, 11).U8(1, 0).Send(); }
