/*
 * Answers the script calls of the exchange windows. Script arguments are converted, some from
 * 1-based entries to 0-based slots, the interaction state is tested where it matters, and a Cmd
 * request goes out. The stall list is kept locally instead: AddShopItem and LuaDelShopItem change
 * the container that Stall returns and then call StallChanged, and the getters read it back.
 * AddShopItem works on an item picked beforehand, which it fetches through PendingStallItem.
 * NpcParam tells an NPC shop from a stall, and a buying list from a selling one.
 */
#include "gameapi/exchange/shop_trade.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/text_util.h"
#include "gameapi/exchange/drop_rules.h"
#include "gameapi/exchange/staging.h"
#include "gameapi/game_api.h"
#include "gameapi/widget_hooks.h"
#include "net/requests/family_requests.h"
#include "net/requests/item_requests.h"
#include "net/requests/request_writer.h"
#include "net/requests/storage_requests.h"
#include "net/requests/trade_requests.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/widget.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/msg_queue.h"
#include "world/npc_interact.h"
#include "world/player/main_player.h"

using namespace droprules;

namespace {

constexpr int kTradeState = 4, kConsignState = 8;
constexpr int kDealAsked = 1228;
constexpr int kStallChanged = 1306, kStallSent = 1304;
constexpr int kConsignNameBytes = 20;
constexpr int kStallNameChars = 31;
constexpr int kNoticeLine = 1307;

// The kind sits in bits 5 to 7 of the parameter: 0x20 and 0x3F both give 1 and count as an NPC
// shop, 0x40 gives 2 and does not.
bool IsNpcShop() { return ((NpcParam() >> 5) & 7) == 1; }

void Stand() {
    if (CMainPlayer* me = ApiMainPlayer()) me->ChangeAction(0, true);
}

CItemContainer* Stall() { return Container(kStallContainer); }

int StallCount() {
    const CItemContainer* s = Stall();
    return s ? s->CountFilled() : 0;
}

// Call this after the list has changed, since the count sent with the event is read here.
void StallChanged() { DispatchGameEvent(kStallChanged, NpcParam(), StallCount()); }

// The name and price of an item; nothing for an empty slot.
int PushNameAndPrice(lua_State* L, const CItem* item) {
    // The return value is the number of Lua results, so the script gets nil for both values when
    // the slot is empty.
    if (!item) return 0;
    ApiPushText(L, RecItemName(item->Record()));
    ApiPushInt(L, item->GetPrice());
    return 2;
}

// The entry of the stall list a new item goes to (or adds to).
CItem* StallEntryFor(const CItem& picked, int fc, int fs, bool buying, int count) {
    CItemContainer* stall = Stall();
    if (!stall) return nullptr;
    for (int i = 0; i < stall->GetCapacity(); ++i) {
        CItem* e = stall->GetAt(i);
        if (!e) continue;
        // A buying list merges by item id, so adding 3 and then 2 of one id gives a single entry
        // of 5. Pets merge only when the pet uid matches too, because two pets can share an id.
        if (buying && e->id == picked.id && (!picked.IsPet() || e->GetPetUid() == picked.GetPetUid())) {
            e->count += count;
            return e;
        }
        // A selling list holds goods by their source slot. Listing the same slot again drops the
        // earlier entry, so the new count replaces the old one instead of adding to it.
        if (!buying && e->IsLinkedTo(fc, fs)) {
            stall->RemoveAt(i);
            break;
        }
    }
    // The search comes after the removal above, so relisting a slot works even when the list was
    // full.
    const int free = stall->FindFreeSlot();
    if (free < 0) return nullptr;  // a full list ignores the addition
    CItem* e = stall->SetAt(free, picked.id, kItemShop, count);
    return e;
}

}  // namespace

bool AddShopItem(int64_t price, int count) {
    if (count <= 0) {
        ShowSysMsgText(GetCLInfoText("zeroitemnum"));
        return false;
    }
    if (price < 0) {
        LogMessage("AddShopItem: price %lld refused", static_cast<long long>(price));
        return false;
    }
    // A negative container means no item is picked, and then nothing is added.
    const StallPriceSource src = PendingStallItem();
    const CItem* picked = src.container >= 0 && g_pItemMgr ? g_pItemMgr->GetItem(src.container, src.slot) : nullptr;
    if (!picked) return false;
    const bool buying = NpcParam() != 0;
    // A price of 0 skips the money check, which also keeps the division below from dividing by
    // zero.
    if (buying && price > 0) {
        const int64_t listed = Stall() ? Stall()->GetTotalPrice() : 0;
        // What the list already commits is taken off the money first. With 1000 held, 400 listed
        // and a price of 250, 600 / 250 gives 2, so a wish for 5 is cut to 2; with 200 left it
        // gives 0 and the item is refused.
        const int64_t n = ((g_pItemMgr ? g_pItemMgr->GetMoney(-1) : 0) - listed) / price;
        if (n < 1) {
            ShowSysMsgText("金钱不够，不能收购此物品");
            return false;
        }
        if (n < count) {
            ShowSysMsg("金钱不够，最多只能收购此物品%d件", static_cast<int>(n));
            count = static_cast<int>(n);
        }
    }
    CItem* e = StallEntryFor(*picked, src.container, src.slot, buying, count);
    if (!e) return false;
    // For a merged buying entry this overwrites the earlier attributes, price and source, so the
    // latest price applies to the whole count.
    e->CopyAttribs(*picked);
    // The entry stores a 32-bit price, so a larger one is capped rather than wrapped.
    e->ownPrice = static_cast<int32_t>(std::min<int64_t>(price, INT32_MAX));
    e->sourceContainer = src.container;
    e->sourceSlot = src.slot;
    StallChanged();
    return true;
}

// Needs exactly two arguments, kind and amount. Kind 0 stores, 1 takes out, 2 donates to the
// family; another kind sends nothing.
int LuaSaveMoney(lua_State* L) {
    if (ApiArgCount(L) != 2) return 0;
    const int kind = ApiArgInt(L, 1), amount = ApiArgInt(L, 2);
    if (amount <= 0) {
        LogMessage("SaveMoney(%d, %d): nothing to move", kind, amount);
        return 0;
    }
    if (kind == 0) CmdSaveMoney(amount, 0);
    else if (kind == 1) CmdTakeMoney(amount, 0);
    else if (kind == 2) CmdFamilyDonateMoney(amount);
    return 0;
}

int LuaCloseStore(lua_State* L) {
    CmdCloseStorage(ApiArgBool(L, 1));
    Stand();
    return 0;
}

int LuaToggleNpcShop(lua_State* L) {
    // The script's 1 is sent as 0 and any other value as 1.
    CmdToggleNpcShop(ApiArgInt(L, 1) == 1 ? 0 : 1);
    return 0;
}

int LuaConfirmShopSale(lua_State*) {
    if (IsNpcShop())
        CmdConfirmShopSale();
    else
        CmdBuyFromStall();
    GetCursorModes().ResetRepairMode();
    return 0;
}

// The request and the return to standing apply to an NPC shop alone, but the repair cursor is
// reset in both cases.
int LuaCancelShopSale(lua_State*) {
    if (IsNpcShop()) {
        CmdCancelShopSale();
        Stand();
    }
    GetCursorModes().ResetRepairMode();
    return 0;
}

int LuaClearNpcShop(lua_State*) {
    ClearNpcShopBasket(-1);
    return 0;
}

int LuaCancelNpcShopItem(lua_State* L) {
    const int entry = ApiArgInt(L, 1);
    // Entry 0 must not get through: it would become -1, the value LuaClearNpcShop passes to clear
    // the basket.
    if (entry >= 1) ClearNpcShopBasket(entry - 1);
    return 0;
}

// Looks the partner up by name among the players. An unknown name, or a safe mode check that
// answers true, ends the call without a request.
int LuaDealRequest(lua_State* L) {
    const char* name = ApiArgText(L, 1);
    const Actor* other = name && g_pActorMgr ? g_pActorMgr->FindActorByName(name, kActorPlayer) : nullptr;
    if (!other || !g_pGameData || g_pGameData->CheckSafeMode(0)) return 0;
    if (const CMainPlayer* me = ApiMainPlayer(); me && me->IsOverweight())
        g_pGameData->PostChatMsg(kNoticeLine, "", "对不起，您由于超重而无法正常行动，请尽快减轻背包的重量!", 0, 0);
    CmdDealRequest(other->GetId());
    return 0;
}

int LuaAgreeDeal(lua_State* L) {
    if (!g_pGameData) return 0;
    // The answer belongs to the request now at the front of the queue, whose data holds the id to
    // reply to. Without a current entry of this event nothing is sent.
    const QueuedMsg* current = g_pGameData->GetMsgQueue(kDealAsked).Current();
    if (current && current->eventId == kDealAsked)
        CmdDealReply(static_cast<int32_t>(current->data), ApiArgAnswer(L, 1));
    return 0;
}

int LuaCancelDeal(lua_State*) {
    if (NpcState() == kTradeState) CmdCancelDeal();
    return 0;
}

int LuaLockDealItem(lua_State* L) {
    CmdLockDealItem(ApiArgInt(L, 1));
    return 0;
}

int LuaCompleteDeal(lua_State*) {
    CmdCompleteDeal();
    return 0;
}

int LuaInputDealMoney(lua_State* L) {
    const int money = ApiArgInt(L, 1);
    UiConsolePrint("InputDealMoney: %d", money);
    CmdDealMoney(money);
    return 0;
}

int LuaAddShopItem(lua_State* L) {
    AddShopItem(ApiArgInt(L, 1), ApiArgInt(L, 2));
    return 0;
}

int LuaDelShopItem(lua_State* L) {
    const int entry = ApiArgInt(L, 1) - 1;
    CItemContainer* stall = Stall();
    // Entry 0 from the script becomes -1 and is refused here with slots past the end and empty
    // ones, so the change event goes out only after a real removal.
    if (!stall || entry < 0 || entry >= stall->GetCapacity() || !stall->GetAt(entry)) return 0;
    stall->RemoveAndClose(entry);
    StallChanged();
    return 0;
}

int LuaGetNumShopItem(lua_State* L) { return ApiPushInt(L, StallCount()); }

int LuaShopItemInfo(lua_State* L) {
    const int entry = ApiArgInt(L, 1) - 1;
    return PushNameAndPrice(L, entry >= 0 && Stall() ? Stall()->GetAt(entry) : nullptr);
}

// The container number is taken as it comes, while the slot is 1-based like the stall entries.
int LuaGetShopItemInfo(lua_State* L) {
    const int slot = ApiArgInt(L, 2) - 1;
    return PushNameAndPrice(L, slot >= 0 && g_pItemMgr ? g_pItemMgr->GetItem(ApiArgInt(L, 1), slot) : nullptr);
}

int LuaCreateShop(lua_State* L) {
    const char* name = ApiArgTextOr(L, 1);
    if (!IsValidNameText(name)) {
        ShowSysMsgText("无效的商店名称!");
        return 0;
    }
    // A nonzero second argument renames the stall instead of opening one; that path does not send
    // the event below.
    if (ApiArgInt(L, 2) != 0) {
        CmdSetStallName(std::string(name).substr(0, kStallNameChars).c_str());
        return 0;
    }
    CmdCreateShop(name);
    DispatchGameEvent(kStallSent, 0, 0);
    return 0;
}

int LuaEndShop(lua_State*) {
    CmdEndShop();
    Stand();
    return 0;
}

int LuaEndConsign(lua_State* L) {
    if (!g_pGameData || NpcState() != kConsignState) return 0;
    NpcInteract& n = g_pGameData->npcInteract();
    // A false second argument means the player backed out: the interaction is cleared and no
    // request goes out.
    if (!ApiArgNumberFlag(L, 2)) {
        ClearNpcInteract(n);
        return 0;
    }
    const int kind = ApiArgInt(L, 1), a = ApiArgInt(L, 3), b = ApiArgInt(L, 4);
    // The answer must be for the kind the interaction was opened with, so one from another
    // consignment page is ignored.
    if (kind != n.param) return 0;
    if (kind == 0) {
        if (WIDGET* w = FindUiWidget(ApiArgTextOr(L, 5))) {
            std::string text = w->GetText();
            // At most 20 bytes go, cut between characters.
            char name[kConsignNameBytes + 1] = {};
            TruncateText(name, static_cast<int>(sizeof name), text.c_str(), false);
            CmdEndConsignPrice(a, b, name);
            // The typed name leaves no copy behind: the widget's and ours.
            std::fill(text.begin(), text.end(), '\0');
            w->SetText(text);
            w->SetText("");
            WipeBytes(name, sizeof name);
            WipeBytes(text.data(), static_cast<int>(text.size()));
        }
        // The interaction ends here even when the widget was not found and no request was sent.
        ClearNpcInteract(n);
    } else if (kind == 1) {
        CmdEndConsignItem(a, b);
        ClearNpcInteract(n);
    } else {
        // Unlike the two kinds above, this one leaves the interaction open.
        CmdEndConsignJade(a);
    }
    return 0;
}

// The entry is 0-based here, unlike the stall functions. The script gets 0 for an unknown kind, a
// negative entry or an empty slot.
int LuaGetConsignPrice(lua_State* L) {
    const int kind = ApiArgInt(L, 1), entry = ApiArgInt(L, 2);
    const CItem* item = nullptr;
    if (g_pItemMgr && entry >= 0) {
        if (kind == 1) {
            item = g_pItemMgr->GetItem(kConsignGoodsContainer, entry);
            // A goods entry whose count has run out is treated as empty; jade entries have no such
            // test.
            if (item && item->count <= 0) item = nullptr;
        } else if (kind == 2) {
            item = g_pItemMgr->GetItem(kConsignJadeContainer, entry);
        }
    }
    return ApiPushInt(L, item ? item->ownPrice : 0);
}
