#pragma once
// The bag pieces the soul dialogs, the forge and the equipment services take
// in the message fuzz targets: a cap piece (bag 3 slot 0), a Taiji piece
// (slot 1) and a ring soul (bag 1 slot 0), whose soul fields and holes are
// the input's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "world/item/item.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

inline void PlaceSoulPieces(const uint8_t* data, size_t size) {
    if (!g_pItemMgr || !g_pItemMgr->GetContainer(3)) return;
    const size_t n = std::min<size_t>(size, 37);
    CItem* cap = g_pItemMgr->GetContainer(3)->SetAt(0, 2102, kItemBag, 1);
    CItem* taiji = g_pItemMgr->GetContainer(3)->SetAt(1, 2120, kItemBag, 1);
    CItem* ring = g_pItemMgr->GetContainer(1)->SetAt(0, 3810, kItemBag, 1);
    for (CItem* item : {cap, taiji, ring})
        if (item) std::memcpy(item->MutableAttribs() + itemattr::kSoulCount, data, n);
}
