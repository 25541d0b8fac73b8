#pragma once
// The worn-equipment slots that dress a player's figure (slots of the
// equipment-set containers), and the field in which a player keeps the item
// each one shows, so a ride, disguise or transformation can put it back.
// The map entry, the appearance message and the look changes all go through
// here, so they number the slots as Actor::AvatarChange does.
#include <cstdint>

class PlayerActor;

inline constexpr int kEquipSlotFace = 0;     // mask
inline constexpr int kEquipSlotHat = 1;
inline constexpr int kEquipSlotWeapon = 3;
inline constexpr int kEquipSlotExtra = 4;    // second hand
inline constexpr int kEquipSlotClothes = 7;  // picks the body template
inline constexpr int kEquipSlotBack = 9;     // backpack, shown as wings

// The slots that dress the figure, in the order the looks are applied.
inline constexpr int kEquipLookSlots[6] = {kEquipSlotFace, kEquipSlotHat,     kEquipSlotWeapon,
                                           kEquipSlotExtra, kEquipSlotClothes, kEquipSlotBack};

// The player's kept item of a look slot; null for any other slot.
int32_t* SavedEquipLook(PlayerActor& player, int slot);

// The look id (the look the server sent with the worn item) and the item id
// the player keeps for slots 0, 1, 3, 7 and 9; null for any other slot.
int32_t* EquipLookId(PlayerActor& player, int slot);
int32_t* EquipItemId(PlayerActor& player, int slot);
