/*
 * Maps an equipment slot number to the player field that remembers what the slot shows. The
 * pointers lead into the player object, so writes take effect directly and a pointer must not
 * outlive the player.
 */
#include "world/player/equip_slots.h"

#include "world/actor/player_actor.h"

int32_t* SavedEquipLook(PlayerActor& player, int slot) {
    switch (slot) {
    case kEquipSlotFace: return &player.savedFace;
    case kEquipSlotHat: return &player.savedHat;
    case kEquipSlotWeapon: return &player.savedWeapon;
    case kEquipSlotExtra: return &player.savedSlot4;
    case kEquipSlotClothes: return &player.savedClothes;
    case kEquipSlotBack: return &player.savedBack;
    default: return nullptr;
    }
}

namespace {
bool KeepsIds(int slot) {
    return slot == kEquipSlotFace || slot == kEquipSlotHat || slot == kEquipSlotWeapon || slot == kEquipSlotClothes ||
           slot == kEquipSlotBack;
}
}  // namespace

// The slot number is the index itself: slot 9 uses element 9.
int32_t* EquipLookId(PlayerActor& player, int slot) { return KeepsIds(slot) ? &player.equipLookIds[slot] : nullptr; }
int32_t* EquipItemId(PlayerActor& player, int slot) { return KeepsIds(slot) ? &player.equipItemIds[slot] : nullptr; }
