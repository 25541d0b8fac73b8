// The map's share of a frame: the camera that follows the player, the map's
// own clock, the lazy objects and sounds, and the drawing of the map layers
// and the scenery in depth order.
#include <algorithm>
#include <cmath>

#include "display/include/display.h"
#include "gfx/map/game_map.h"
#include "gfx/path/path_finder.h"
#include "gfx/scene.h"
#include "world/actor/actor_mgr.h"
#include "world/effect/effect_mgr.h"
#include "world/effect/hud.h"
#include "world/game_data.h"
#include "world/actor/skill_area.h"
#include "world/input_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"
#include "world/world_modules.h"
#include "world/game_services.h"
#include "world/map/map_state.h"
#include "world/world_context.h"

void FollowCamera(double& camX, double& camY, int targetX, int targetY, uint32_t ms) {
    const double dx = targetX - camX, dy = targetY - camY;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d < 1.0) {
        camX = targetX;
        camY = targetY;
        return;
    }
    double step = double(ms) * d * 0.0033333333333333335;
    if (std::fabs(step) < 0.3) step = 0.3;
    camX += step * dx / d;
    camY += step * dy / d;
}

void GameData::SetViewOffset(int32_t dx, int32_t dy) {
    map_->viewOffsetX = std::clamp(dx, -400, 400);
    map_->viewOffsetY = std::clamp(dy, -300, 300);
}

void GameData::UpdateMapFrame(uint32_t ms) {
    GameMapState& m = *map_;
    if (!m.Loaded()) return;
    // The four battle maps remind the player of their rules, and once more
    // after five minutes there (the stay is counted over the whole run).
    const int number = m.MapNumber();
    if (number == 37 || number == 38 || number == 61 || number == 62) {
        ShowActionHint(30);
        m.battleMapStayMs += ms;
        if (m.battleMapStayMs > kBattleMapHintMs) ShowActionHint(26);
    }
    if (m.map) m.map->Advance(static_cast<int>(ms));
    int32_t px = 0, py = 0;
    GetMapPlayerPosition(px, py);
    FollowCamera(m.camX, m.camY, px - m.view.width / 2, py - m.view.height / 2, ms);
    PathFinder::Rect r{static_cast<int>(m.camX + 0.5), static_cast<int>(m.camY + 0.5), m.view.width, m.view.height};
    r = m.grid->ClampRect(r);
    m.view.x = r.x;
    m.view.y = r.y;
    World().view = {m.view.x, m.view.y, m.view.width, m.view.height};
    UpdateMapObjects(m.view, ms);
    UpdateAmbientSounds(m.view, ms);
}

bool GameData::DrawMapFrame() {
    GameMapState& m = *map_;
    int32_t px = 0, py = 0;
    GetMapPlayerPosition(px, py);
    if (!display_ || !m.Loaded()) return false;
    // The player is not placed yet: nothing of the map shows.
    if (px < 0) {
        if (state_.GetState() != kStateConnectionLost) display_->Clear(0);
        return false;
    }
    MapViewRect view = m.view;
    view.x += m.viewOffsetX;
    view.y += m.viewOffsetY;
    GetScene().view = {view.x, view.y, view.width, view.height};
    display_->SetScale(1.0f, 1.0f);
    display_->SetPivot(0, 0);
    display_->SetRotation(0);
    if (m.map) {
        m.map->Draw(view.x, view.y, view.width, view.height, kMapLayerBack, *display_);
        if (services_.GetConfigValue("weather")) m.map->Draw(view.x, view.y, view.width, view.height, kMapLayerSky, *display_);
        m.map->Draw(view.x, view.y, view.width, view.height, kMapLayerGround, *display_);
    }
    DrawSkillAim(view);
    // Scenery drawn after the player that covers him turns see-through.
    GetScene().playerSprite = mainPlayer() ? mainPlayer()->GetSprite() : nullptr;
    DrawMapActors();
    AddMapObjectsToDrawList();
    if (effects_) effects_->AddObjectsToDrawList();
    DrawSceneList();
    if (effects_) {
        effects_->DrawWeather();
        effects_->DrawTrackedHpBar(view.x, view.y);
        effects_->DrawNpcHeadIcons(view.x, view.y);
    }
    // The ticker and the wear warnings over the scene.
    DrawTickerAndWear();
    DrawDarkness(view, px, py);
    if (hudTexts_) hudTexts_->DrawAll();
    if (hudCountdowns_) hudCountdowns_->DrawAll();
    return true;
}

void GameData::DrawSkillAim(const MapViewRect& view) {
    CMainPlayer* me = mainPlayer();
    if (!me || !effects_ || !g_pInputMgr || me->GetPendingSkill() == 0) return;
    const CSkill* skill = g_pSkillMgr ? g_pSkillMgr->FindSkill(me->GetPendingSkill()) : nullptr;
    if (!skill || skill->s.kind != kSkillArea) return;
    const PointXY mouse{g_pInputMgr->mouseX() + view.x, g_pInputMgr->mouseY() + view.y};
    const PointXY at{me->X(), me->Y()};
    switch (skill->s.areaShape) {
    case 1:
    case 3: effects_->DrawDirectionArrow(at.x, at.y, mouse.x, mouse.y, -1); break;
    case 2: {
        // The ring stands where a click would cast: no farther than the skill reaches.
        const PointXY aim = ClampToRange(mouse, at, skill->s.range);
        SkillArea area;
        if (BuildSkillArea(area, aim.x, aim.y, at.x, at.y, skill)) effects_->DrawRangeCircle(aim.x, aim.y, area.c / 2, 0);
        break;
    }
    default: break;
    }
}

uint32_t DarknessColor(float px, float py, float vx, float vy) {
    const float dx = px - vx, dy = py - vy;
    const float e = 255.0f / ((dy * dy * 2.0f + dx * dx) * 10.0f + 1.0f);
    if (!(e >= 0.0f)) return 0xFF202040u;
    const uint32_t light = e >= 255.0f ? 255u : static_cast<uint32_t>(e);
    return ((255u - light) << 24) | 0x202040u;
}

void GameData::DrawDarkness(const MapViewRect& view, int32_t playerX, int32_t playerY) {
    if (!display_ || !IsDarkMap(map_->MapNumber())) return;
    // The darkness is for the accelerated displays; the 2D one would draw its squares as outlines.
    if (!services_.GetConfigValue("fog") || !services_.GetConfigValue("driver")) return;
    const int width = display_->GetWidth(), height = display_->GetHeight();
    if (width <= 0 || height <= 0) return;
    const float w = float(width), h = float(height);
    const float px = float(playerX - view.x) / w, py = float(playerY - view.y) / h;
    constexpr int kSquare = 50;
    for (int y = 0; y <= height / kSquare; ++y) {
        for (int x = 0; x <= width / kSquare; ++x) {
            const float x0 = float(x * kSquare), y0 = float(y * kSquare), x1 = x0 + kSquare, y1 = y0 + kSquare;
            const float points[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
            unsigned colours[4];
            for (int i = 0; i < 4; ++i) colours[i] = DarknessColor(px, py, points[2 * i] / w, points[2 * i + 1] / h);
            display_->DrawPolygonShaded(4, points, colours);
        }
    }
}

void GameData::DrawMapActors() {
    if (actors_) actors_->DrawActors();
}
