#pragma once
// The script functions of the exchange windows: storage money, the NPC shop
// pages and basket, player trade, the own stall's goods list and the
// consignment answers. The requests are the request layer's; these check
// the window's state first and keep the local lists.
#include <cstdint>

struct lua_State;

// The own stall list (container 23): the picked item (set by the drop
// rules) with a price and a count. False when nothing was added.
bool AddShopItem(int64_t price, int count);

int LuaSaveMoney(lua_State* L);
int LuaCloseStore(lua_State* L);
int LuaToggleNpcShop(lua_State* L);
int LuaConfirmShopSale(lua_State* L);
int LuaCancelShopSale(lua_State* L);
int LuaClearNpcShop(lua_State* L);
int LuaCancelNpcShopItem(lua_State* L);
int LuaDealRequest(lua_State* L);
int LuaAgreeDeal(lua_State* L);
int LuaCancelDeal(lua_State* L);
int LuaLockDealItem(lua_State* L);
int LuaCompleteDeal(lua_State* L);
int LuaInputDealMoney(lua_State* L);
int LuaAddShopItem(lua_State* L);
int LuaDelShopItem(lua_State* L);
int LuaGetNumShopItem(lua_State* L);
int LuaShopItemInfo(lua_State* L);
int LuaGetShopItemInfo(lua_State* L);
int LuaCreateShop(lua_State* L);
int LuaEndShop(lua_State* L);
int LuaEndConsign(lua_State* L);
int LuaGetConsignPrice(lua_State* L);
