// The main player's small bindings: sprite parts, the revive choices (a
// doll's use is asked in a box and found again by id when answered), the
// state-icon bar's scroll, the item-use steps the item modules own, the
// hair-colour preview, the arena view offset and the mall balances.
#include <lua.h>

#include <cstdint>

#include "core/log.h"
#include "gameapi/api_functions.h"
#include "gameapi/client/client_api.h"
#include "gameapi/game_api.h"
#include "gfx/avatar_sprite.h"
#include "net/requests/family_requests.h"
#include "net/requests/item_requests.h"
#include "net/requests/player_requests.h"
#include "net/world/revive_options.h"
#include "net/world/world_message_features.h"
#include "world/box_answers.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/map/map_state.h"
#include "world/player/main_player.h"
#include "world/world_features.h"

namespace {

constexpr int kBag = 1;  // the consumables bag, where the dolls are
constexpr int kMallBasket = 34;
constexpr int kReviveBox = 1;

// The revive items of choices 1..3: the item (the first one the bag holds),
// the question with its box value, and the refusal without one.
struct ReviveDoll {
    int32_t items[2];
    const char* question;
    int32_t box;
    const char* missing;
};
constexpr ReviveDoll kDolls[] = {
    {{10251, 3329}, "角色死亡,要使用替身娃娃原地复活吗?", 32, "你的背包中没有替身娃娃,请直接复活！"},
    {{3398, 0}, "角色死亡,要使用回魂娃娃复活吗?", 33, "你的背包中没有回魂娃娃,请直接复活！"},
    {{3400, 0}, "角色死亡,要使用柏奚娃娃原地复活吗?", 34, "你的背包中没有柏奚娃娃,请直接复活！"},
};

// The box checked that the doll still stands where it was asked about; it is
// used on the main player and the other revive offers are void. A "no" puts
// the revive choices up again.
void OnDollAnswer(bool yes, const BoxContext& context) {
    if (!yes) {
        ShowReviveOptions();
        return;
    }
    CMainPlayer* me = ApiMainPlayer();
    const int slot = g_pItemMgr ? g_pItemMgr->FindItem(kBag, context.itemId) : -1;
    if (!me || slot < 0) {
        LogMessage("revive doll %d: gone or no player; nothing used", context.itemId);
        return;
    }
    CmdItemUseOnTarget(kBag, slot, me->GetId());
    MessageFeatures().ClearReviveOffers();
}

void AskDoll(const ReviveDoll& doll) {
    int32_t id = 0;
    int slot = -1;
    for (int32_t candidate : doll.items) {
        if (candidate == 0 || !g_pItemMgr) continue;
        slot = g_pItemMgr->FindItem(kBag, candidate);
        if (slot >= 0) {
            id = candidate;
            break;
        }
    }
    if (slot < 0 || !g_pGameData) {
        ShowSysMsgText(doll.missing);
        return;
    }
    ClaimBoxAnswer(kReviveBox, doll.box, &OnDollAnswer);
    BoxContext context;
    context.place.container = kBag;
    context.place.slot = slot;
    context.itemId = id;
    g_pGameData->ShowMessageBox(kReviveBox, doll.question, doll.box, context);
}

}  // namespace

int LuaBindEquip(lua_State* L) {
    CMainPlayer* me = ApiMainPlayer();
    if (me && me->GetSprite()) me->GetSprite()->SetPart(ApiArgInt(L, 1), ApiArgInt(L, 2));
    return 0;
}

int LuaUnBindEquip(lua_State* L) {
    CMainPlayer* me = ApiMainPlayer();
    if (me && me->GetSprite()) me->GetSprite()->ClearPart(ApiArgInt(L, 1));
    return 0;
}

int LuaReviveOption(lua_State* L) {
    if (ApiArgCount(L) < 1) return 0;
    const int choice = ApiArgInt(L, 1);
    switch (choice) {
    case 0:
        CmdRevive();
        MessageFeatures().ClearReviveOffers();
        return 0;
    case 1:
    case 2:
    case 3: AskDoll(kDolls[choice - 1]); return 0;
    case 4:
        if (MessageFeatures().HasFamilyHouseRevive())
            CmdFamilyReviveOption();
        else
            ShowSysMsgText("对不起，您无法回家族屋！");
        return 0;
    default: return 0;
    }
}

// The bar never scrolls before its first icon.
int LuaClickExceptList(lua_State* L) {
    CMainPlayer* me = ApiMainPlayer();
    if (!me) return 0;
    if (ApiArgInt(L, 1) < 0)
        me->StateIcons().ScrollUp();
    else
        me->StateIcons().ScrollDown();
    return 0;
}

int LuaSendTranInfoPkg(lua_State* L) {
    Features().SendTranInfoPkg(ApiArgTextOr(L, 1));
    return 0;
}

int LuaSendTranPkg(lua_State* L) {
    Features().SendTranPkg(ApiArgInt(L, 1));
    return 0;
}

int LuaSendCallNpcPkg(lua_State* L) {
    Features().SendCallNpcPkg(ApiArgInt(L, 1));
    return 0;
}

int LuaCancelMagicCard(lua_State*) {
    Features().CancelMagicCard();
    return 0;
}

// The notice component is not part of this client.
int LuaIGameDlgSendResult(lua_State*) {
    static bool said = false;
    if (!said) LogMessage("IGameDlgSendResult: the notice component is not available");
    said = true;
    return 0;
}

// The colour argument is not used: the preview is only put away. Nothing
// draws by the preview yet, so the log says so.
int LuaSetHairColor(lua_State*) {
    RacePreview().hairColor = -1;
    LogMessage("hair colour preview: none");
    return 0;
}

int LuaReturnViewport(lua_State* L) {
    if (!g_pGameData || !Features().IsArenaWatching()) return ApiPushInt(L, 0);
    const GameMapState& m = g_pGameData->mapState();
    if (m.viewOffsetX == 0 && m.viewOffsetY == 0) return ApiPushInt(L, 0);
    g_pGameData->SetViewOffset(0, 0);
    return ApiPushInt(L, 1);
}

int LuaGetMyJude(lua_State* L) { return ApiPushInt(L, g_pItemMgr ? g_pItemMgr->jade : 0); }

int LuaGetTotalJude(lua_State* L) {
    const CItemContainer* basket = g_pItemMgr ? g_pItemMgr->GetContainer(kMallBasket) : nullptr;
    int64_t total = 0;
    for (int i = 0; basket && i < basket->GetCapacity(); ++i) {
        const CItem* item = basket->GetAt(i);
        if (!item) continue;
        RackGoods goods;
        if (Features().FindRackGoods(*item, goods)) total += goods.price * static_cast<int64_t>(item->count);
    }
    return ApiPushInt(L, total);
}
