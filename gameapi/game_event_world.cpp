// The dispatcher's view of the world, bound to the pieces of the world model
// that exist; an absent piece answers "none".
#include "gameapi/game_event_world.h"

#include "core/account_data.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

bool GameEventWorld::FindTarget(uint32_t, EventTarget&) { return false; }
bool GameEventWorld::InteractNpcName(std::string&) { return false; }
int32_t GameEventWorld::ComposeKind() { return 0; }
int32_t GameEventWorld::InteractParam() { return 0; }

RoleRecord* GameEventWorld::Role() {
    AccountData* account = GetAccountData();
    return account ? account->GetRoleRecord() : nullptr;
}

// Until the map entry tells otherwise, mail may be sent.
uint32_t GameEventWorld::MapFlags() { return 1; }

void GameEventWorld::ClearContainer(int32_t container) {
    if (!g_pItemMgr) return;
    if (CItemContainer* c = g_pItemMgr->GetContainer(container)) c->ClearRange(0, 0xffff);
}

// The arena comes with the social features; until then nobody watches.
bool GameEventWorld::WatchingArenaFight() { return false; }
const char* GameEventWorld::OwnNameBeforeSpectating() { return ""; }
void GameEventWorld::CheckRepairCost() {}

namespace {
GameEventWorld g_defaultWorld;
GameEventWorld* g_world = &g_defaultWorld;
}  // namespace

void SetGameEventWorld(GameEventWorld* world) { g_world = world ? world : &g_defaultWorld; }
GameEventWorld& EventWorld() { return *g_world; }
