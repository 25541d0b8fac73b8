// The dispatcher's view of the world, bound to the pieces of the world model
// that exist; an absent piece answers "none".
#include "gameapi/game_event_world.h"

#include "core/account_data.h"
#include "core/log.h"
#include "gameapi/widget_hooks.h"
#include "world/actor/actor.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/game_data.h"
#include "world/map/map_state.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/world_context.h"
#include "world/world_features.h"

namespace {
constexpr int kAttribLife = 33;
constexpr int kAttribLevel = 42;
}  // namespace

bool GameEventWorld::FindTarget(uint32_t id, EventTarget& out) {
    Actor* actor = g_pActorMgr ? g_pActorMgr->FindActor(static_cast<int32_t>(id)) : nullptr;
    if (!actor) return false;
    out.isMainPlayer = World().mainPlayer && static_cast<const Actor*>(World().mainPlayer) == actor;
    out.kind = static_cast<int32_t>(actor->GetKind());
    out.name = actor->GetName();
    out.hp = actor->Attrib().GetValue(kAttribLife);
    out.level = actor->Attrib().GetValue(kAttribLevel);
    out.nameColour = static_cast<int32_t>(actor->GetNameColor());
    out.caption.clear();
    if (actor->GetKind() == kActorMonster) out.caption = static_cast<MonsterActor*>(actor)->GetCaption();
    return true;
}

bool GameEventWorld::InteractNpcName(std::string& out) {
    if (!g_pGameData || !g_pActorMgr) return false;
    Actor* npc = g_pActorMgr->FindActor(g_pGameData->npcInteract().npcId);
    if (!npc) return false;
    out = npc->GetName();
    return true;
}

int32_t GameEventWorld::ComposeKind() { return CheckComposeKind(InteractParam()); }

int32_t GameEventWorld::InteractParam() { return g_pGameData ? g_pGameData->npcInteract().param : 0; }

RoleRecord* GameEventWorld::Role() {
    if (World().role) return World().role;
    AccountData* account = GetAccountData();
    return account ? account->GetRoleRecord() : nullptr;
}

// The current map's flags as its entry gave them (bit 0: mail may be sent).
uint32_t GameEventWorld::MapFlags() { return g_pGameData ? g_pGameData->mapState().mapValue : 0; }

void GameEventWorld::ClearContainer(int32_t container) {
    if (!g_pItemMgr) return;
    if (CItemContainer* c = g_pItemMgr->GetContainer(container)) c->ClearRange(0, 0xffff);
}

// The arena comes with the social features (their default: no fight).
bool GameEventWorld::WatchingArenaFight() { return Features().IsInArenaRoom() && Features().IsArenaWatching(); }
const char* GameEventWorld::OwnNameBeforeSpectating() { return World().ownName; }
void GameEventWorld::CheckRepairCost() { GetCursorModes().ShowRepairPrompt(); }

// Map signs, the map name and exception tips belong to the main player and
// the map.
const uint8_t* GameEventWorld::MapSignRecord(int slot) {
    CMainPlayer* player = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    return player ? player->GetMapSign(slot) : nullptr;
}
int32_t GameEventWorld::MapSignValue(int slot) {
    CMainPlayer* player = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    return player ? player->GetMapSignIndex(slot) : -1;
}
const char* GameEventWorld::CurrentMapName() {
    const char* name = g_pGameData ? ListedMapName(g_pGameData->mapState().MapNumber()) : nullptr;
    return name ? name : "";
}
bool GameEventWorld::ExceptTip(int32_t index, std::string& out) {
    CMainPlayer* player = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    if (!player) return false;
    out = player->StateIcons().GetTip(index);
    return true;
}
// The double-experience countdown would come with a server state message
// that nothing names (its id and fields are unknown), so no double
// experience is ever known to run.
bool GameEventWorld::DoubleExp(int32_t& time, int32_t& stored, int32_t& day) {
    time = stored = day = 0;
    return false;
}

// The option flags are the main player's game-variable bits, which it
// uploads itself; without a main player they read 0 and writes are dropped.
bool GameEventWorld::GetOptionFlag(int n) {
    CMainPlayer* player = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    return player && player->GetGameVarBit(n);
}
void GameEventWorld::SetOptionFlag(int n, bool on) {
    if (CMainPlayer* player = g_pGameData ? g_pGameData->mainPlayer() : nullptr) player->SetGameVarBit(n, on);
}

namespace {
GameEventWorld g_defaultWorld;
GameEventWorld* g_world = &g_defaultWorld;
}  // namespace

void SetGameEventWorld(GameEventWorld* world) { g_world = world ? world : &g_defaultWorld; }
GameEventWorld& EventWorld() { return *g_world; }
