// The mail window's functions that need no mail box: opening the compose
// window for a mail kind (its stationery must be in the bag), sending a
// mail with the items staged for it, and adding a name to a receiver list.
#include <lua.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/text_util.h"
#include "gameapi/api_functions.h"
#include "gameapi/game_api.h"
#include "net/requests/storage_requests.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

namespace {

constexpr uint32_t kEventMailWriting = 1287;
constexpr int kStationeryBag = 1;
constexpr int kSafeModeMailing = 1;

// What each mail kind needs: the stationery item in the bag, the container
// its attachments are staged in (-1 none) and the text shown without it.
struct MailKind {
    int32_t stationery;
    int attachments;
    const char* missingText;
};
constexpr MailKind kMailKinds[] = {
    {3309, -1, "cantmail1"}, {3310, 26, "cantmail2"}, {3311, 28, "cantmail3"}, {3313, -1, "cantmail4"},
    {3314, -1, "cantmail5"}, {3315, -1, "cantmail6"}, {3392, -1, "cantmail7"},
};
constexpr int kMailKindCount = static_cast<int>(sizeof kMailKinds / sizeof kMailKinds[0]);

// A receiver list: at most 100 names of at most 31 characters.
constexpr size_t kReceiversMax = 100;
constexpr size_t kReceiverNameMax = 31;
constexpr size_t kReceiverListMax = 1024;
constexpr size_t kReceiverResultBytes = 4096;

}  // namespace

int LuaWriteMail(lua_State* L) {
    const int kind = ApiArgInt(L, 1);
    const char* receiver = ApiArgTextOr(L, 2, "");
    const char* title = ApiArgTextOr(L, 3, "");
    // Parcels carry items, which an account in safe mode may not mail.
    if ((kind == 1 || kind == 2) && g_pGameData && g_pGameData->CheckSafeMode(kSafeModeMailing)) return 0;
    const MailKind* k = kind >= 0 && kind < kMailKindCount ? &kMailKinds[kind] : nullptr;
    if (!k) return 0;  // no stationery is ever found for it, and it has no text
    if (!g_pItemMgr || g_pItemMgr->FindItem(kStationeryBag, k->stationery) < 0) {
        if (g_pGameData) g_pGameData->ShowMessageBox(0, GetCLInfoText(k->missingText), 0);
        return 0;
    }
    if (CItemContainer* c = k->attachments >= 0 ? g_pItemMgr->GetContainer(k->attachments) : nullptr)
        c->ClearRange(0, c->GetCapacity());
    DispatchGameEvent(kEventMailWriting, GameEventArgs::Texts(receiver, title, kind));
    return 0;
}

int LuaSendMail(lua_State* L) {
    const int kind = ApiArgInt(L, 1);
    // A parcel carries the bag items staged for it, each sent by where it lies.
    std::vector<MailAttachment> attachments;
    const MailKind* k = kind >= 0 && kind < kMailKindCount ? &kMailKinds[kind] : nullptr;
    if (const CItemContainer* c = k && k->attachments >= 0 && g_pItemMgr ? g_pItemMgr->GetContainer(k->attachments) : nullptr)
        for (int slot = 0; slot < c->GetCapacity(); ++slot)
            if (const CItem* item = c->GetAt(slot)) attachments.push_back({item->sourceContainer, item->sourceSlot, item->count});
    const int32_t now = g_pGameData ? g_pGameData->GetServerSeconds() : 0;
    CmdSendMail(ApiArgTextOr(L, 2, ""), ApiArgTextOr(L, 3, ""), ApiArgTextOr(L, 4, ""), ApiArgInt(L, 5), kind, attachments,
                now);
    return 0;
}

int LuaAddMailReceiver(lua_State* L) {
    const std::string list = ApiArgTextOr(L, 1, "");
    const std::string name = ApiArgTextOr(L, 2, "");
    std::vector<std::string> names;
    for (size_t at = 0; at <= list.size() && names.size() < kReceiversMax;) {
        const size_t end = std::min(list.find(';', at), list.size());
        if (end > at) names.push_back(list.substr(at, std::min(end - at, kReceiverNameMax)));
        at = end + 1;
    }
    const bool listed = std::find(names.begin(), names.end(), name) != names.end();
    if (listed || list.size() >= kReceiverListMax) return ApiPushText(L, list);
    if (list.empty()) return ApiPushText(L, name);
    char out[kReceiverResultBytes];
    SafeSprintf(out, sizeof out, "%s;%s", list.c_str(), name.c_str());
    return ApiPushText(L, out);
}
