// The game data's side of the main player: making it for a character that
// enters the world, keeping it listed with the actors, and the world's input.
#include "gfx/scene.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/actor_template.h"
#include "world/game_data.h"
#include "world/map/map_state.h"
#include "world/player/main_player.h"
#include "world/player/world_input.h"
#include "world/skill/skill_mgr.h"
#include "world/world_context.h"

CMainPlayer* GameData::CreateMainPlayer(int32_t templateId) {
    CActorTemplate* tmpl = templates_ && templateId >= 0 ? templates_->GetActorTemplate(templateId) : nullptr;
    if (mainPlayer_) {
        if (g_pActorMgr) {
            g_pActorMgr->DeleteActor(mainPlayer_->GetId());
            g_pActorMgr->RemoveAll(false);
        }
        if (templateId < 0 || tmpl == mainPlayer_->GetTemplate()) {
            if (g_pActorMgr) g_pActorMgr->AddActor(mainPlayer_.get());
            if (g_pSkillMgr) g_pSkillMgr->SetPlayerStates(&mainPlayer_->States());
            return mainPlayer_.get();
        }
        ReleaseMainPlayer();
    }
    mainPlayer_ = RefPtr<CMainPlayer>::Adopt(new CMainPlayer(-1, tmpl));
    World().mainPlayer = mainPlayer_.get();
    // The camera, the map's sounds and the small map follow the player.
    SetMapPlayerPosition([this](int32_t& x, int32_t& y) {
        if (!mainPlayer_) return false;
        x = mainPlayer_->X();
        y = mainPlayer_->Y();
        return true;
    });
    if (g_pActorMgr) g_pActorMgr->AddActor(mainPlayer_.get());
    // The player's states decide which skills the state limits disable.
    if (g_pSkillMgr) g_pSkillMgr->SetPlayerStates(&mainPlayer_->States());
    return mainPlayer_.get();
}

void GameData::ReleaseMainPlayer() {
    if (!mainPlayer_) return;
    if (World().mainPlayer == mainPlayer_.get()) World().mainPlayer = nullptr;
    ForgetSceneObject(mainPlayer_->GetSprite());
    if (g_pSkillMgr) g_pSkillMgr->SetPlayerStates(nullptr);
    mainPlayer_ = RefPtr<CMainPlayer>();
}

void GameData::SyncWorldContext() {
    WorldContext& w = World();
    const bool loaded = mapLoaded();
    w.pathFinder = loaded ? mapGrid() : nullptr;
    w.mapWord = loaded ? mapWord() : 0;
    const MapViewRect& v = viewRect();
    w.view = Rect{v.x, v.y, v.width, v.height};
}

void GameData::HandleWorldInput() {
    if (worldInput_) worldInput_->Handle(cursorName_, sizeof cursorName_);
}
