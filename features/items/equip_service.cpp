/*
 * Gives item dialogs a common set of helpers for placing items on display, raising interface
 * events, filling requests and reading item attributes. PutDisplay shows an item in a dialog slot
 * and links it to the place it came from; FillLinkedPos later writes that source place into a
 * request. CloseItemService ends the exchange. Lookups answer null, 0 or an empty text while the
 * item manager or player is absent, so callers need not test for these first.
 */
#include "features/items/equip_service.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/byte_reader.h"
#include "gameapi/ui_event_fire.h"
#include "net/requests/item_requests.h"
#include "net/requests/request_writer.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/npc_interact.h"
#include "world/player/main_player.h"

namespace equipsvc {

CItem* ItemAt(int container, int slot) { return g_pItemMgr ? g_pItemMgr->GetItem(container, slot) : nullptr; }

void EmptySlot(int container, int slot) {
    if (CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(container) : nullptr) c->RemoveAt(slot);
}

// Returns null when the container is missing or SetAt yields no item; in the second case the slot
// has already been emptied.
CItem* PutDisplay(int container, int slot, int id, int count, int fromContainer, int fromSlot) {
    CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(container) : nullptr;
    if (!c) return nullptr;
    c->RemoveAt(slot);  // a fresh item: nothing of the slot's last one stays
    CItem* put = c->SetAt(slot, id, kItemDialog8, count);
    if (put) {
        put->count = count;
        put->LinkSource(fromContainer, fromSlot);
    }
    return put;
}

bool QueryOpen(int index) { return GameEvents().GetGlobalQuery(index) != 0; }

int64_t Money() { return g_pItemMgr ? g_pItemMgr->GetMoney(-1) : 0; }

void UiEvent(int index, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer texts are cut to 1023 bytes plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    GameEvents().RaiseUiEvent(index, text);
}

void UiValues(int index, const UiEventArgs& args) { FireGameUiEvent(index, args); }

int64_t CountCarried(int container, int32_t itemId) { return g_pItemMgr ? g_pItemMgr->CountItem(container, itemId) : 0; }

void FillLinkedPos(RequestWriter& w, int at, const CItem* display, int count) {
    // Without a display item the request's bytes at this place stay untouched.
    if (!display) return;
    uint8_t* pos = w.Span(at, kItemPosSize);
    if (!pos) return;
    FillItemPosAt(pos, display, display->sourceContainer, display->sourceSlot);
    // Stored after the position is filled, so bytes 6 and 7 end up holding the caller's count, cut
    // to 16 bits.
    bytes::StoreLe16(pos + 6, static_cast<uint16_t>(count));
}

// The player's action and the NPC link are reset only when game data exists, but the close request
// is sent either way.
void CloseItemService() {
    if (g_pGameData) {
        if (CMainPlayer* me = g_pGameData->mainPlayer()) me->ChangeAction(0, true);
        ClearNpcInteract(g_pGameData->npcInteract());
    }
    RequestWriter w(kRequestItemOp);
    w.U8(kSub, kSubClose).U8(kMaterialCount, 0);
    w.Send();
}

bool IsFlownUp(const CItem& item) { return (item.GetStateValue() & itemattr::kStateFlownUp) != 0; }

// Two-handed weapons count as the weapon class, so callers compare against one code.
int EquipClass(const CItem& item) {
    const int c = item.GetPositionCode();
    return c == kTwoHanded ? kWeapon : c;
}

int LevelRequirement(const CItem& item) { return RecI16(item.Attribs(), itemattr::kRequirements); }
// The byte is read as signed, so 0xFF gives -1.
int SocketCount(const CItem& item) { return static_cast<int8_t>(item.Attribs()[itemattr::kSocketCount]); }
int SocketGem(const CItem& item, int entry) {
    // The limit is the layout's maximum, not this item's SocketCount.
    if (entry < 0 || entry >= itemattr::kSocketMax) return 0;
    return RecI16(item.Attribs(), itemattr::kSocketEntries + itemattr::kSocketEntrySize * entry);
}
// Read unsigned, unlike the level requirement, so values above 32767 stay positive.
int Durability(const CItem& item) { return RecU16(item.Attribs(), itemattr::kDurability); }
int DurabilityMax(const CItem& item) { return RecU16(item.Attribs(), itemattr::kDurabilityMax); }

int PlayerLevel() {
    const CMainPlayer* me = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    return me ? me->Attrib().GetValue(kAttribLevel) : 0;
}

std::string ItemName(int32_t itemId) {
    const uint8_t* d = g_pItemMgr ? g_pItemMgr->FindItemDesc(itemId) : nullptr;
    return d ? RecItemName(d) : std::string();
}

// The limit counts bytes, not characters.
std::string Bounded(const std::string& text, size_t most) { return text.size() > most ? text.substr(0, most) : text; }

}  // namespace equipsvc
