/*
 * Fills a SecuLockWorld with lambdas that answer the lock's questions from live game state, then
 * hands it to SetSecuLockWorld. The lambdas capture nothing and look up the globals on each call,
 * so installing them needs neither a player nor an item manager.
 */
#include "net/secu_lock.h"

#include "net/requests/item_requests.h"
#include "net/world/actor_npc_interact.h"
#include "net/world/service_msgs.h"
#include "world/game_data.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"

namespace {

constexpr int kFamilyStashKind = 9;
// The action kind whose permission lets the lock's tip show.
constexpr int kTipAction = 22;

// Null without game data, and mainPlayer() may itself answer null, so callers test the result
// before use.
const CMainPlayer* Me() { return g_pGameData ? g_pGameData->mainPlayer() : nullptr; }

}  // namespace

void InstallSecuLockWorld() {
    SecuLockWorld world;
    world.marriageState = [] {
        const CMainPlayer* me = Me();
        return me ? static_cast<int>(me->GetSpouseValue()) : 0;
    };
    world.tipActionAllowed = [] {
        const CMainPlayer* me = Me();
        return me && me->ActionAllows(kTipAction);
    };
    world.familyStashOpen = [] { return GetOpenStorageKind() == kFamilyStashKind; };
    world.itemIdAt = [](int kind, int slot) {
        return RequestItemId(g_pItemMgr ? g_pItemMgr->GetItem(kind, slot) : nullptr);
    };
    world.storagePages = [] { return GetServicePanels().storageTwoPages ? 2 : 1; };
    // No security page is embedded in the game window.
    world.sensitivePageShown = [] { return false; };
    SetSecuLockWorld(world);
}
