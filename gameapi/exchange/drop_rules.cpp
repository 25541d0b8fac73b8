/*
 * Answers the small questions asked while an item drag is judged, and makes the simple container
 * edits that follow. Item tests read the item's description record or, for some pet questions, its
 * attributes. Level, NPC and container lookups go through global objects and answer 0 or null
 * while those are unset, so callers must treat these values as "not available". Nothing here keeps
 * state of its own.
 */
#include "gameapi/exchange/drop_rules.h"

#include "gameapi/game_api.h"
#include "net/requests/storage_requests.h"
#include "net/world/actor_npc_interact.h"
#include "net/world/pet_records.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"

namespace droprules {

namespace {
constexpr int kAttribLevel = 42;
constexpr int kStorageState = 2;
constexpr int kPetTrustNeeded = 30;
}  // namespace

// The result is always true, so a rule can show its text and report the stop in a single return
// statement.
bool Refuse(const char* text) {
    ShowSysMsgText(text);
    return true;
}

bool RefuseKey(const char* key) {
    ShowSysMsgText(GetCLInfoText(key));
    return true;
}

// Without a main player the level reads 0, which a minimum-level check takes as too low.
int PlayerLevel() {
    const CMainPlayer* me = ApiMainPlayer();
    return me ? me->Attrib().GetValue(kAttribLevel) : 0;
}

int NpcState() { return g_pGameData ? g_pGameData->npcInteract().state : 0; }
int NpcParam() { return g_pGameData ? g_pGameData->npcInteract().param : 0; }
bool Query(int id) { return GameEvents().GetGlobalQuery(id) != 0; }
CItemContainer* Container(int kind) { return g_pItemMgr ? g_pItemMgr->GetContainer(kind) : nullptr; }

bool IsPaid(const CItem& item) {
    return item.IsPet() ? item.Attribs()[petrec::kPaid] != 0 : itemdesc::Flag(item.Record(), itemdesc::kPaid);
}

bool IsPreciousItem(const CItem& item) {
    return item.IsPet() ? item.Attribs()[petrec::kPrecious] != 0 : itemdesc::Flag(item.Record(), itemdesc::kPrecious);
}

// Unlike the paid and precious tests, these two have no pet branch: a pet's flags also come from
// its description record.
bool IsDroppable(const CItem& item) { return itemdesc::Flag(item.Record(), itemdesc::kDroppable); }
bool IsTradable(const CItem& item) { return itemdesc::Flag(item.Record(), itemdesc::kTradable); }

bool IsActivePet(int container, int slot) {
    // The slot >= 0 test keeps the unset slot -1 of a DropCase from matching, whatever the
    // selected slot is.
    return container == 24 && g_pItemMgr && slot >= 0 && g_pItemMgr->GetSelectedPetSlot() == slot;
}

bool PetTrustTooLow(const CItem& item) {
    // Trust 29 without exemption is too low; trust 30 passes.
    return item.IsPet() && item.Attribs()[petrec::kTrust] < kPetTrustNeeded && item.Attribs()[petrec::kTradeExempt] == 0;
}

bool OutsideValidity(const CItem& item) {
    if (item.IsPet() || !(item.IsCollectible() || item.IsConsumable())) return false;
    const int32_t from = RecI32(item.Record(), itemdesc::kValidFrom);
    const int32_t until = RecI32(item.Record(), itemdesc::kValidUntil);
    if (from == 0 && until == 0) return false;
    const int32_t now = WorldNotices().GetServerSeconds();
    // A bound of 0 leaves that side open, and both bounds are inclusive. With from 100 and until
    // 0, second 99 is outside while 100 and later are inside.
    return (from != 0 && now < from) || (until != 0 && now > until);
}

bool FamilyStashOpen() { return NpcState() == kStorageState && GetOpenStorageKind() == kStashKind; }

CItem* PutLinked(int container, int slot, const CItem& source, int kind, int fromContainer, int fromSlot) {
    CItemContainer* c = Container(container);
    // A missing container or a failed placement gives null, and then no source link is made, so
    // callers need to check the result.
    CItem* put = c ? c->SetAt(slot, source.id, kind, 1) : nullptr;
    if (put) put->LinkSource(fromContainer, fromSlot);
    return put;
}

void Empty(int container, int slot) {
    if (CItemContainer* c = Container(container)) c->RemoveAt(slot);
}

}  // namespace droprules
