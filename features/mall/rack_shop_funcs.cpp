// The rack shop's script functions: arguments by position, results as numbers,
// texts and small tables.
extern "C" {
#include <lua.h>
}

#include <cstdio>
#include <cstring>
#include <string>

#include "features/mall/rack_shop.h"
#include "gameapi/game_api.h"
#include "ui/script/script_host.h"
#include "world/item/item_container.h"
#include "world/item/item_desc.h"
#include "world/item/item_mgr.h"

namespace mall {

namespace {

// Null while no shop exists, so the script functions below test it before each use and fall back
// to zeros, nil or doing nothing.
RackShop* Shop() { return RackShop::Instance(); }
CItemContainer* Container(int index) { return g_pItemMgr ? g_pItemMgr->GetContainer(index) : nullptr; }

// {ID, Name, IsCut, Price, CutPrice}; zeros and "" without a good.
int PushGoodsInfo(lua_State* L, int32_t id, const char* name, const RackGoods* g) {
    // All five fields are set even without a good, so a script can read them without testing for
    // nil. Without a good, the caller's id and name are dropped as well: passing null for g blanks
    // the whole table.
    lua_newtable(L);
    LuaSetFieldInt(L, "ID", g ? id : 0, -1);
    LuaSetFieldString(L, "Name", g && name ? name : "", -1);
    LuaSetFieldInt(L, "IsCut", g ? g->isCut : 0, -1);
    LuaSetFieldInt(L, "Price", g ? g->price : 0, -1);
    LuaSetFieldInt(L, "CutPrice", g ? g->cutPrice : 0, -1);
    return 1;
}

int LuaSetRackIndex(lua_State* L) {
    if (Shop()) Shop()->SetRackIndex(ApiArgInt(L, 1), ApiArgInt(L, 2));
    return 0;
}

int LuaGetRackIndex(lua_State* L) {
    const int v = Shop() ? Shop()->GetRackIndex(ApiArgInt(L, 1)) : -1;
    // A negative value, such as the -1 for an unknown index, returns no result at all, which a
    // script assigning it sees as nil.
    return v < 0 ? 0 : ApiPushInt(L, v);
}

// Gives two results in both cases: the table of names and its length, or nil and 0 when the tab
// has no row.
int LuaGetSubMenu(lua_State* L) {
    const RackRow* r = Shop() ? Shop()->Row(ApiArgInt(L, 1)) : nullptr;
    if (!r) {
        lua_pushnil(L);
        ApiPushInt(L, 0);
        return 2;
    }
    lua_newtable(L);
    int n = 0;
    for (const RackSubMenu& s : r->subs) {
        // The count is raised before the push, so keys run from 1 as Lua arrays expect. With the
        // key and the name on top, the table sits at -3, and lua_settable pops both again.
        lua_pushnumber(L, ++n);
        lua_pushstring(L, MsgName(s.name).c_str());
        lua_settable(L, -3);
    }
    ApiPushInt(L, n);
    return 2;
}

int LuaGetPageNum(lua_State* L) { return ApiPushInt(L, Shop() ? Shop()->GetPageNum(ApiArgInt(L, 1), ApiArgInt(L, 2)) : 0); }

int LuaGetPageItemNum(lua_State* L) {
    return ApiPushInt(L, Shop() ? Shop()->GetPageItemNum(ApiArgInt(L, 1), ApiArgInt(L, 2), ApiArgInt(L, 3)) : 0);
}

// Capped at what the hot container can show: with 7 hot goods in the catalogue the script gets 5.
int LuaGetHotGoodsNum(lua_State* L) {
    const int n = Shop() ? static_cast<int>(Shop()->hot().size()) : 0;
    return ApiPushInt(L, n < kHotSlots ? n : kHotSlots);
}

// Goes from the container slot to its item, then through the goods key to row 0 of the catalogue,
// where the price is. A break anywhere along that path gives "".
int LuaGetHotGoodsInfo(lua_State* L) {
    const CItemContainer* c = Container(kHotContainer);
    const CItem* item = c ? c->GetAt(ApiArgInt(L, 1)) : nullptr;
    const RackGoods* g = item && Shop() ? Shop()->FindRackGoods(0, GoodsKeyOf(*item)) : nullptr;
    if (!g) return ApiPushText(L, "");
    char text[128];
    // Uses the price the player pays, which is the cut price when the good is cut; snprintf
    // shortens a text that would pass the buffer.
    std::snprintf(text, sizeof text, "%s\n价格 %d 彩玉", item->GetName(), g->EffectivePrice());
    return ApiPushText(L, text);
}

int LuaAddGoodsToCar(lua_State* L) {
    // Argument 1 picks the source: 0 takes the slot from the hot goods container, anything else
    // from the page container.
    if (Shop()) Shop()->AddRackGoodsToCart(ApiArgInt(L, 1) != 0 ? kPageContainer : kHotContainer, ApiArgInt(L, 2));
    return 0;
}

int LuaGetRackItemInfo(lua_State* L) {
    const RackGoods* g =
        Shop() ? Shop()->GoodAt(ApiArgInt(L, 1), ApiArgInt(L, 2), ApiArgInt(L, 3), ApiArgInt(L, 4)) : nullptr;
    // Goods of kind 3 share one display item, so the table carries 3385 and a fixed name rather
    // than the good's own id; the prices are still its own.
    if (g && g->kind() == 3) return PushGoodsInfo(L, kSoulGoodsItem, "魂之精", g);
    // The name comes from the description record: no item is made to read it.
    const uint8_t* desc = g && g_pItemMgr ? g_pItemMgr->FindItemDesc(g->goodsId) : nullptr;
    // The description's name may fill all 32 bytes without a terminator, hence the bounded copy.
    const std::string name = desc ? MsgName(reinterpret_cast<const char*>(desc + itemdesc::kName), 32) : "";
    // A good without a description record counts as no good here: the prices are blanked along
    // with the name.
    return PushGoodsInfo(L, g ? g->goodsId : 0, name.c_str(), desc ? g : nullptr);
}

int LuaGetShopBuyItemInfo(lua_State* L) {
    const CItemContainer* c = Container(kCartContainer);
    const CItem* item = c ? c->GetAt(ApiArgInt(L, 1)) : nullptr;
    const RackGoods* g = nullptr;
    if (item && Shop()) {
        const int row = Shop()->CartRow(*item);
        // The price is looked up in the row the entry was added from, any negative row being
        // passed as -1. If the lookup finds nothing, the script gets the blank table although the
        // item is still in the cart.
        g = Shop()->FindRackGoods(row < 0 ? -1 : row, GoodsKeyOf(*item));
    }
    return PushGoodsInfo(L, item ? item->id : 0, item ? item->GetName() : "", g);
}

int LuaCancelShopCarItem(lua_State* L) {
    if (Shop()) Shop()->CancelCartItem(ApiArgInt(L, 1));
    return 0;
}

int LuaLoadShopPage(lua_State* L) {
    if (Shop()) Shop()->LoadRackPage(ApiArgInt(L, 1), ApiArgInt(L, 2), ApiArgInt(L, 3));
    return 0;
}

int LuaClearRack(lua_State*) {
    // Empties just the slots on show; the catalogue stays, so LoadShopPage can fill them again.
    if (CItemContainer* c = Container(kPageContainer)) c->ClearRange(0, c->GetCapacity());
    return 0;
}

int LuaGetShopCarItemNum(lua_State* L) {
    const CItemContainer* c = Container(kCartContainer);
    // Counts occupied slots, so gaps between cart entries don't matter.
    return ApiPushInt(L, c ? c->CountFilled() : 0);
}

int LuaBuyOneHotGoods(lua_State* L) {
    if (Shop()) Shop()->BuyOneHotGoods(ApiArgInt(L, 1));
    return 0;
}

int LuaRackBuy(lua_State*) {
    if (Shop()) Shop()->RackBuy();
    return 0;
}

// Presents and the jade exchange are offered elsewhere; the mall's buttons do nothing.
int LuaRackPresent(lua_State*) { return 0; }
int LuaRackExchangeJade(lua_State*) { return 0; }

int LuaRackBuyGoodsClear(lua_State*) {
    if (Shop()) Shop()->CancelCartItem(-1);
    return 0;
}

int LuaUpdateRackInfo(lua_State*) {
    if (Shop()) Shop()->UpdateRackInfo();
    return 0;
}

}  // namespace

// Copies up to the first zero byte or the full width, whichever comes first: a 16-byte name using
// all its bytes comes out 16 long, without reading the next field.
std::string MsgName(const char* field, int width) {
    return std::string(field, strnlen(field, static_cast<size_t>(width)));
}

void RackShop::Register(ScriptHost& host) {
    // The table is read before the functions are registered, so it has been through loading by the
    // time a script can call them.
    LoadTable();
    static constexpr struct {
        const char* name;
        lua_CFunction f;
    } kFuncs[] = {
        {"SetRackIndex", LuaSetRackIndex},       {"GetRackIndex", LuaGetRackIndex},
        {"GetSubMenu", LuaGetSubMenu},           {"GetPageNum", LuaGetPageNum},
        {"GetPageItemNum", LuaGetPageItemNum},   {"GetHotGoodsNum", LuaGetHotGoodsNum},
        {"GetHotGoodsInfo", LuaGetHotGoodsInfo}, {"AddGoodsToCar", LuaAddGoodsToCar},
        {"GetRackItemInfo", LuaGetRackItemInfo}, {"GetShopBuyItemInfo", LuaGetShopBuyItemInfo},
        {"CancelShopCarItem", LuaCancelShopCarItem}, {"LoadShopPage", LuaLoadShopPage},
        {"ClearRack", LuaClearRack},             {"GetShopCarItemNum", LuaGetShopCarItemNum},
        {"BuyOneHotGoods", LuaBuyOneHotGoods},   {"RackBuy", LuaRackBuy},
        {"RackPresent", LuaRackPresent},         {"RackBuyGoodsClear", LuaRackBuyGoodsClear},
        {"RackExchangeJade", LuaRackExchangeJade}, {"UpdateRackInfo", LuaUpdateRackInfo},
    };
    for (const auto& f : kFuncs) host.RegisterGlobal(f.name, f.f);
}

}  // namespace mall
