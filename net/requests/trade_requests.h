#pragma once
// Trade with a player (26), the player stall (38) and the consignment end
// requests (36).
#include <cstdint>
#include <string>

inline constexpr int kDealMaxItems = 21;
inline constexpr int kDealContainer = 12;
inline constexpr int kConsignGoodsContainer = 18;
inline constexpr int kConsignJadeContainer = 19;

void CmdDealRequest(int32_t actorId);
void CmdDealReply(int32_t actorId, bool agree);
void CmdCancelDeal();
void CmdLockDealItem(int32_t money);
void CmdCompleteDeal();
// The stall name check (38 sub 8); the name is kept for the stall's opening.
void CmdSetStallName(const char* name);
// The name the last stall name check sent.
const std::string& PendingStallName();
void CmdEndShop();
void CmdViewStall(int32_t actorId);
void CmdEndConsignPrice(int32_t value, int32_t price, const char* name);
void CmdEndConsignItem(int32_t value, int32_t slot);
// The item goes as its 32-bit id (the value the server knows it by).
void CmdEndConsignJade(int32_t slot);

// The jade market (36 subs 20..26): sell, cancel, buy, the two list queries
// and the page's close.
void CmdSellBowlder(int32_t amount, int32_t price);
void CmdCancelSellBowlder(int32_t id);
void CmdBuyBowlder(int32_t id, int32_t price);
void CmdQueryBowlderInfo();
void CmdQueryMyBowlderInfo();
void CmdCloseBowlderDlg(int32_t flag);

inline constexpr int kShopListContainer = 8;
inline constexpr int kShopBasketContainer = 9;
inline constexpr int kStallContainer = 23;
inline constexpr int kShopBasketMax = 128;
inline constexpr int kStallItemsMax = 10;

// The NPC shop (25), while the NPC interaction is the shop (state 3).
void CmdToggleNpcShop(int32_t page);
void CmdConfirmShopSale();
void CmdCancelShopSale();
// The own stall opens (38 sub 3, or 4 when it is being changed).
void CmdCreateShop(const char* name);
// Buys the basket from the stall in view, with the serial the stall handler kept.
void CmdBuyFromStall();
// Returns basket entry `index` (or every entry for -1) to the shop list:
// no request; the counts go back to the list unless it is the NPC's own
// goods (the buy page, parameter 32..63).
void ClearNpcShopBasket(int32_t index);
