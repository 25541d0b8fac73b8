/*
 * Turns a remembered item place into the live item or its wire bytes, asking the item manager
 * afresh at each lookup.
 */
#include "features/items/item_place.h"

#include <cstring>

#include "core/byte_reader.h"
#include "net/net_client.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

CItem* ItemPlaceRef::Resolve() const {
    if (!IsSet() || !g_pItemMgr) return nullptr;
    CItem* item = g_pItemMgr->GetItem(container, slot);
    // Only the id is compared, so another item of the same id in that place counts as the
    // remembered one.
    return item && item->id == itemId ? item : nullptr;
}

void ItemPlaceRef::Wire(uint8_t out[6]) const {
    out[0] = static_cast<uint8_t>(ContainerToPackType(container));
    out[1] = static_cast<uint8_t>(slot);
    bytes::StoreLe32(out + 2, static_cast<uint32_t>(itemId));
}

void ItemPlaceRef::Record(uint8_t out[8]) const {
    // Fills bytes 0..5.
    Wire(out);
    bytes::StoreLe16(out + 6, 1);
}

ItemPlaceRef ItemPlaceRef::At(int container, int slot) {
    const CItem* item = g_pItemMgr ? g_pItemMgr->GetItem(container, slot) : nullptr;
    return item ? ItemPlaceRef{container, slot, item->id} : ItemPlaceRef{};
}
