#pragma once
// The dialogs that stage items before the player confirms them (shop basket,
// mall cart, trade offer, stall goods, mail, card inlay, refine, upgrade,
// replenish, outfit set, pet arousal) and the NPC storage. Staging changes
// only the item manager's staging containers; storage moves are sent at once.
#include <cstdint>

// Shop limits.
inline constexpr int kBasketEntryMax = 999;
inline constexpr int kCartEntryMax = 299;
inline constexpr int64_t kCartPriceMax = 9999999;
inline constexpr int kExchangeShopEntries = 20;
inline constexpr int kLimitedShopEntries = 10;
inline constexpr int kCartEntries = 10;
inline constexpr int kStallEntries = 10;
inline constexpr int kStallBuyMax = 299;
inline constexpr int kGoodsUnlimited = 0xFFFF;

// The most of `amount` units that the money (or price room) and the load
// still allow; a unit price or weight of 0 leaves its term unlimited, and a
// negative room allows nothing.
int64_t FitAmount(int64_t amount, int64_t moneyLeft, int64_t unitPrice, int64_t loadLeft, int64_t unitWeight);
// The free load: the player's load limit less what the bags and the list
// (a basket or a cart container, -1 none) weigh.
int64_t FreeLoad(int listContainer);
// The mall cart's price: each entry's rack price (the discount price when
// set) times its count.
int64_t CartPrice();

// The stall item the price dialog (UI event 76) waits for; container -1 none.
struct StallPriceSource {
    int container = -1, slot = -1;
};
StallPriceSource& PendingStallItem();

// The card inlay dialog: the holes of the equipment in container 15 that
// container 14 shows, in order, and how many were listed.
struct InlayState {
    static constexpr int kHoles = 6;
    int holes[kHoles] = {-1, -1, -1, -1, -1, -1};
    int count = 0;
    bool set[kHoles] = {};  // the card was in the hole already
};
InlayState& GetInlayState();
void ResetStaging();  // leaving the world, tests
