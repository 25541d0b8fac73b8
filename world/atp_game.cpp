/*
 * Answers the test agent's questions from the live game data. The methods fetch the player,
 * managers or tables they need anew on each call and store none of them, so they follow a player
 * or manager that comes and goes. Where such a pointer is null, the answer is false or 0.
 */
#include "world/atp_game.h"

#include <climits>
#include <cstring>

#include "gfx/avatar_sprite.h"
#include "ui/widget/ui_root.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/actor_template.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/effect/effect_mgr.h"
#include "world/game_util.h"
#include "world/item/item_desc.h"
#include "world/item/item_mgr.h"
#include "world/map/map_state.h"
#include "world/player/main_player.h"
#include "world/skill/rpg_state.h"
#include "world/world_features.h"

bool GameDataAtpGame::GetDiagram() {
    EffectMgr* effects = game_.effectMgr();
    // The tests run left to right: the manager is checked before it is used, and the map id is
    // asked for only once a map is loaded.
    return game_.mapDiagramOn() && effects && game_.mapLoaded() && effects->GetSketchMap(game_.mapIdText()) != nullptr;
}
bool GameDataAtpGame::HasOpenTaskById(int taskId) { return Features().HasOpenTaskById(taskId); }
bool GameDataAtpGame::HasOpenTaskByName(const char* text) { return Features().HasOpenTaskByName(text); }

bool GameDataAtpGame::GetFocusedWidgetPath(std::string* path) {
    UiRoot* root = GetUiRoot();
    WIDGET* focus = root ? root->GetFocus() : nullptr;
    if (!focus) return false;
    *path = focus->GetPath();
    return true;
}

int GameDataAtpGame::GetOtherPlayerMode() { return ActorDisplay().mode; }

bool GameDataAtpGame::HasMainPlayer() { return game_.mainPlayer() != nullptr; }

// Any state other than dead counts as live here, while the monster search below insists on
// kLifeAlive.
bool GameDataAtpGame::IsMainPlayerLive() {
    CMainPlayer* p = game_.mainPlayer();
    return p && p->GetLifeState() != kLifeDead;
}

// The 0 for a missing player is also a real gender value, so callers that care must ask
// HasMainPlayer first.
int GameDataAtpGame::GetMainPlayerGender() {
    CMainPlayer* p = game_.mainPlayer();
    return p ? p->GetGender() : 0;
}

int GameDataAtpGame::GetMainPlayerProfession() {
    CMainPlayer* p = game_.mainPlayer();
    return p ? p->GetProfession() : 0;
}

// The profession is ignored: gender and item alone choose the template. Its first action supplies
// the avatar, hence the test for an empty list, where front() would be undefined.
bool GameDataAtpGame::GetBodyTemplateAvatar(int, int gender, int itemId, unsigned* number) {
    ActorMgr* actors = game_.actorMgr();
    CActorTemplateTable* table = actors ? actors->Templates() : nullptr;
    CActorTemplate* tmpl = table ? table->GetActorTemplate(GetBodyTemplateForItem(gender, itemId)) : nullptr;
    if (!tmpl || tmpl->actions.empty()) return false;
    *number = static_cast<unsigned>(tmpl->actions.front().avatar);
    return true;
}

bool GameDataAtpGame::GetItemAvatarText(int itemId, std::string* text) {
    const uint8_t* desc = g_pItemMgr ? g_pItemMgr->FindItemDesc(itemId) : nullptr;
    if (!desc) return false;
    const char* avatar = reinterpret_cast<const char*>(desc + itemdesc::kAvatar);
    // The text may fill all 20 bytes without a terminator, so the length is bounded.
    text->assign(avatar, strnlen(avatar, 20));  // its char[20]
    return true;
}

bool GameDataAtpGame::GetAvatarPart(int slot, int* avatarId) {
    CMainPlayer* p = game_.mainPlayer();
    AvatarSprite* sprite = p ? p->GetSprite() : nullptr;
    if (!sprite) return false;
    *avatarId = sprite->GetPartId(slot);
    // A part id of 0 counts as no part; the output has then already been set to 0.
    return *avatarId != 0;
}

bool GameDataAtpGame::GetStateSlot(int index, bool* active, int32_t* seventh) {
    CMainPlayer* p = game_.mainPlayer();
    const RPGStateSlot* slot = p ? p->States().GetSlot(index) : nullptr;
    if (!slot) return false;
    *active = slot->duration > 0;
    // The slot's seventh word is its effect: set while the state is shown.
    *seventh = slot->effect ? 1 : 0;
    return true;
}

bool GameDataAtpGame::GetMainPlayerTitle(std::string* title) {
    CMainPlayer* p = game_.mainPlayer();
    if (!p) return false;
    *title = p->GetTitleName();
    return true;
}

bool GameDataAtpGame::PackHasItem(int container, int itemId) {
    // FindItem answers with a position, and 0 is a valid one.
    return g_pItemMgr && g_pItemMgr->FindItem(container, itemId) >= 0;
}

// Picks the monster nearest to the player, yet reports its place relative to the view: a monster
// at (1300, 900) with the view at (1000, 700) gives (300, 200).
bool GameDataAtpGame::GetNearestMonsterOffset(int* dx, int* dy) {
    CMainPlayer* p = game_.mainPlayer();
    ActorMgr* actors = game_.actorMgr();
    if (!p || !actors) return false;
    const PointXY& me = p->GetPosition();
    const Actor* best = nullptr;
    long long bestDistance = LLONG_MAX;
    for (const RefPtr<Actor>& a : actors->Actors()) {
        if (!a || a->GetKind() != kActorMonster || a->GetLifeState() != kLifeAlive) continue;
        const long long x = a->GetPosition().x - me.x, y = a->GetPosition().y - me.y;
        // Squared distances order the same as real ones and need no root; long long holds them
        // where 32 bits would not. On a tie the earlier actor stays.
        if (x * x + y * y < bestDistance) {
            bestDistance = x * x + y * y;
            best = a.get();
        }
    }
    if (!best) return false;
    const MapViewRect& view = game_.viewRect();
    *dx = best->GetPosition().x - view.x;
    *dy = best->GetPosition().y - view.y;
    return true;
}

// Does not check the type itself: GetPlayerValue has already refused anything outside 0 to 511.
int GameDataAtpGame::GetMainPlayerAttribute(int type) {
    CMainPlayer* p = game_.mainPlayer();
    return p ? p->Attrib().GetValue(type) : 0;
}

// The clock starts from the services' current tick.
void GameDataAtpGame::StartServerClock() { GetServerClock().Start(game_.services().GetTick()); }

int64_t GameDataAtpGame::GetMoney() { return g_pItemMgr ? g_pItemMgr->GetMoney(-1) : 0; }

int GameDataAtpGame::GetMapId() { return game_.world().MapNumber(); }
