#pragma once
// Item slots as the UI addresses them: a pair (container kind, slot). These
// turn a pair into what lies there, how many of it may be moved, and whether
// it may leave the slot at all. Stateless; the feature dialogs that may hold
// an item back answer through WorldFeatures.
#include <cstdint>

class CItem;

// Container kinds the slot rules name.
namespace slotkind {
inline constexpr int kShortcut = 0, kConsumables = 1, kCollectibles = 2, kEquipBag = 3, kWorn = 5, kStorage = 7;
inline constexpr int kShopGoods = 8, kBasket = 9, kTradeOffer = 12, kNpcShop = 15, kPets = 24;
inline constexpr int kMallGoods = 33, kMallCart = 34, kHonourShop = 35, kMallGoods2 = 39, kOutfitSet = 40;
inline constexpr int kChatLinks = 41, kPetArousal = 42, kWardrobeStore = 45, kWardrobeBarA = 46, kWardrobeBarB = 47;
}  // namespace slotkind

// At most this many items of one slot move at once.
inline constexpr int kMovableLimit = 299;

// The item or skill object at (kind, slot), or null.
CItem* FindSlotItem(int kind, int slot);
// The three bags (1 consumables, 2 collectibles, 3 equipment).
bool IsBagContainer(int kind);
// How many of the slot's items may be moved out (0: none).
int GetMovableCount(int kind, int slot);
bool CanMoveFromSlot(int kind, int slot);
// 1 weapon, 2 armour, 3 consumable, 4 collectible, 0 anything else.
int GetItemClass(int itemId);
