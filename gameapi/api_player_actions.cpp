// Small actions the UI starts on the main player: the dialogue lock, auto-walk,
// searching for enemies, sitting, the service timer of the pet master, leaving
// a ride, the one-key outfit change and the big avatar. Without a main player
// each does nothing. Also what waits in the general message queue.
#include <lua.h>

#include "gameapi/api_functions.h"
#include "gameapi/game_api.h"
#include "ui/script/script_host.h"
#include "net/requests/feature_requests.h"
#include "net/requests/player_requests.h"
#include "world/actor/actor.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/msg_queue.h"
#include "world/player/main_player.h"
#include "world/skill/rpg_state.h"
#include "world/world_features.h"

namespace {

constexpr int32_t kActDialogLock = 12;  // the action kind a dialogue holds the player in
constexpr int kOutfitSet = 40, kOutfitSlots = 11, kOutfitRecordBytes = 40;

// The item id worn in a slot of the active equipment set, 0 when none.
int32_t Worn(int slot) {
    const CItemContainer* set = g_pItemMgr ? g_pItemMgr->GetActiveEquipContainer() : nullptr;
    const CItem* item = set && slot < set->GetCapacity() ? set->GetAt(slot) : nullptr;
    return item ? item->id : 0;
}

}  // namespace

int LuaDoDlgLockPlayer(lua_State* L) {
    if (CMainPlayer* p = ApiMainPlayer()) p->ChangeAction(ApiArgInt(L, 1) != 0 ? kActDialogLock : 0, true);
    return 0;
}

int LuaToggleAutoWalk(lua_State*) {
    if (CMainPlayer* p = ApiMainPlayer()) p->ToggleAutoWalk();
    return 0;
}

int LuaToggleSearchEnemy(lua_State*) {
    if (CMainPlayer* p = ApiMainPlayer()) p->ToggleSearchEnemy();
    return 0;
}

int LuaMissionSit(lua_State*) {
    if (CMainPlayer* p = ApiMainPlayer()) p->ToggleSit();
    return 0;
}

int LuaGetPetMasterStatus(lua_State* L) {
    CMainPlayer* p = ApiMainPlayer();
    return ApiPushInt(L, p && p->ServiceTimers().IsRunning(CServiceTimers::kPetButler) ? 1 : 0);
}

int LuaExitHorseStat(lua_State*) {
    CmdExitHorseStat();
    return 0;
}

int LuaChangeWearsOneKey(lua_State*) {
    CmdChangeWears();
    return 0;
}

int LuaSetShowBigAvatar(lua_State*) {
    CMainPlayer* p = ApiMainPlayer();
    if (!p) return 0;
    CmdSetShowBigAvatar(1);
    p->ToggleBigAvatar(0, Worn(1), Worn(7), Worn(9));
    return 0;
}

int LuaGetMsgType(lua_State* L) {
    // The general queue holds what is neither a hint nor a messenger line;
    // the list starts at index 0.
    constexpr int kShown = 6;
    lua_newtable(L);
    if (!g_pGameData) return 1;
    const MsgQueue& q = g_pGameData->GetMsgQueue(0);
    for (int i = 0; i < kShown && i < q.Size(); ++i) LuaSetIndexNumber(L, i, q.EventIdAt(i), -1);
    return 1;
}

int LuaSetChgWearsOneKey(lua_State*) {
    const CItemContainer* set = g_pItemMgr ? g_pItemMgr->GetContainer(kOutfitSet) : nullptr;
    if (!set) return 0;
    // {count, count x {bag slot the item came from, outfit slot, 0}}
    uint8_t record[kOutfitRecordBytes] = {};
    int n = 0;
    for (int slot = 0; slot < kOutfitSlots && slot < set->GetCapacity(); ++slot) {
        const CItem* item = set->GetAt(slot);
        if (!item) continue;
        record[1 + 3 * n] = static_cast<uint8_t>(item->sourceSlot);
        record[2 + 3 * n] = static_cast<uint8_t>(slot);
        ++n;
    }
    record[0] = static_cast<uint8_t>(n);
    CmdSetChangeWears(record);
    return 0;
}

int LuaMissionPick(lua_State*) {
    CMainPlayer* p = ApiMainPlayer();
    if (!p) return 0;
    Actor* drop = g_pActorMgr ? g_pActorMgr->FindNearest(p->GetPosition(), kActorDrop, nullptr) : nullptr;
    if (!drop) {
        ShowSysMsgText("没有物品可以拾取");
        return 0;
    }
    p->PickUp(drop);
    return 0;
}
