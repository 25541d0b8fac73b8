/*
 * Helpers for the soul dialogs that look up the global managers afresh on each call, so that
 * without a manager they do nothing or report 0.
 */
#include "features/items/soul_service.h"

#include "core/log.h"
#include "core/res_table.h"
#include "world/game_data.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/npc_interact.h"
#include "world/player/main_player.h"
#include "world/res_tables.h"

namespace soulsvc {

void EmptyAll(int container) {
    if (CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(container) : nullptr)
        c->ClearRange(0, c->GetCapacity());
}

int64_t Owned(int32_t itemId) { return itemId > 0 && g_pItemMgr ? g_pItemMgr->LocateItem(itemId, nullptr, nullptr) : 0; }

// The NPC state is written even when there is no main player to take the action; without game data
// nothing changes.
void SetVisit(int npcState, int action) {
    if (!g_pGameData) return;
    if (CMainPlayer* me = g_pGameData->mainPlayer()) me->ChangeAction(action, true);
    NpcInteract& n = g_pGameData->npcInteract();
    n.npcId = 0;
    n.state = npcState;
    n.param = 0;
    // One line per visit begun or ended: the state has no other outward sign.
    LogMessage("Soul service: NPC interaction state %d, action %d", npcState, action);
}

}  // namespace soulsvc
