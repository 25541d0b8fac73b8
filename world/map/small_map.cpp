// The round small map of the map widgets, its click and tooltip, and the
// numbered and sketch pictures of maps.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "display/include/display.h"
#include "gfx/map/game_map.h"
#include "gfx/sprite_image.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/actor/player_team.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/map/map_state.h"
#include "world/world_features.h"

namespace {

// Draws the map around the player and translates clicks and hover points back through the same
// geometry. A world position becomes a map pixel by dividing by the scale and subtracting an
// offset that puts the player in the centre. DrawMapView leaves its zoom and size in GameMapState,
// and SmallMapToWorld and GetSmallMapTip rebuild the view from them, so they follow the last view
// drawn but use the player's present position. The picture functions are separate: they centre a
// named image in a box, and the sketch also marks the player on the current map.
constexpr unsigned kSmallMapTint = 0xE0FFFFFF;
constexpr unsigned kPkTintYellow = 0xE0FFFFA0;  // PK zone types 1 and 98
constexpr unsigned kPkTintRed = 0xE0FFA0A0;     // PK zone type 2
constexpr unsigned kSmallMapBackdrop = 0xC41A1B16;
constexpr unsigned kEventNpcColour = 0xFF80FFFF;
constexpr unsigned kWhite = 0xFFFFFFFF;
constexpr unsigned kBlack = 0xFF000000;
// These values are passed to DrawCommonImage as image numbers, so they must stay in step with its
// images.
enum SmallMapMarker { kMarkPlayer = 0, kMarkTeam = 1, kMarkNpcNear = 2, kMarkNpcFar = 3, kMarkLinkNear = 4, kMarkLinkFar = 5 };

// Inside a PK zone the small map takes the zone's colour.
unsigned SmallMapTint() {
    WorldFeatures& f = Features();
    if (!f.InPkZone()) return kSmallMapTint;
    switch (f.GetPkZoneType()) {
    case 1:
    case 98: return kPkTintYellow;
    case 2: return kPkTintRed;
    default: return kSmallMapTint;
    }
}

// The cell-position box's x by screen type.
int CellBoxX(int screenType) {
    switch (screenType) {
    case 1: return 911;
    case 2: return 1167;
    case 3: return 1487;
    default: return 685;
    }
}

}  // namespace

void GameData::DrawSmallMap(int x, int y, int width, int height, int /*unused*/, int zoomFlag) {
    DrawMapView(x, y, width, height, 1, zoomFlag);
}

void GameData::DrawMapView(int x, int y, int width, int height, int tipsFlag, int scaleLevel) {
    GameMapState& m = *map_;
    // Leaving here keeps the last view's zoom and size, which clicks and tips go on using.
    if (!m.Loaded() || !m.table || !display_ || !m.map) return;
    const float zoom = scaleLevel > 0 ? 1.0f : 0.5f;
    // World pixels per map pixel: a table scale of 16 stays 16 at zoom 1 and becomes 32 at zoom
    // 0.5, which shows twice the distance.
    const float sx = m.table->smallMapScaleX / zoom, sy = m.table->smallMapScaleY / zoom;
    if (sx <= 0 || sy <= 0) return;
    int32_t px = 0, py = 0;
    GetMapPlayerPosition(px, py);
    // With px 3200, sx 16 and width 200 the offset is 200 - 100 = 100, so the player lands at x +
    // 100, the middle. Near the map's edge the offset can be negative.
    const int offX = static_cast<int>(px / sx - width / 2), offY = static_cast<int>(py / sy - height / 2);
    m.map->DrawSmallMap(x, y, offX, offY, width, height, SmallMapTint(), zoom, *display_, kSmallMapBackdrop);
    // Clicks and tips on the map go back through the last view drawn.
    m.smallZoom = zoom;
    m.smallWidth = width;
    m.smallHeight = height;
    const int cx = x + width / 2, cy = y + height / 2;
    const int64_t radius = width / 2;
    // The circle's radius comes from the width alone and its rim is outside: at radius 100 a
    // marker 60 across and 80 down gives 10000, which is not less than 10000.
    auto inside = [&](int sxp, int syp) {
        const int64_t dx = sxp - cx, dy = syp - cy;
        return dx * dx + dy * dy < radius * radius;
    };
    if (tipsFlag != 0 && effects_ && m.map->HasDetailedSmallMap()) {
        for (const MapLabel& l : m.labels) {
            // The position is truncated before the offset is taken off; GetSmallMapTip rounds the
            // same way, so its hit boxes sit on the drawn markers.
            const int lx = x + static_cast<int>(l.x / sx) - offX, ly = y + static_cast<int>(l.y / sy) - offY;
            if (!inside(lx, ly)) continue;
            if (l.kind == kMapLabelNpc)
                effects_->DrawCommonImage(zoom == 1.0f ? kMarkNpcNear : kMarkNpcFar, lx, ly,
                                          l.refreshType != 0 ? kEventNpcColour : kWhite);
            else
                effects_->DrawCommonImage(zoom == 1.0f ? kMarkLinkNear : kMarkLinkFar, lx, ly, kWhite);
        }
    }
    if (effects_) {
        // Drawn after the labels, so the player's marker lies on top of them.
        effects_->DrawCommonImage(kMarkPlayer, cx, cy, kWhite);
        const PlayerActor* player = world_.mainPlayer;
        const PlayerTeam* team = player ? player->GetTeam() : nullptr;
        for (int i = 0; team && actors_ && i < team->Count(); ++i) {
            const Actor* a = actors_->FindActor(team->At(i).id);
            // Members without an actor have no position to draw, and the player is already marked
            // at the centre.
            if (!a || a == player) continue;
            const int tx = x + static_cast<int>(a->GetPosition().x / sx) - offX;
            const int ty = y + static_cast<int>(a->GetPosition().y / sy) - offY;
            if (inside(tx, ty)) effects_->DrawCommonImage(kMarkTeam, tx, ty, kWhite);
        }
    }
    char cell[32];
    // A cell is 40 world pixels, so 3200 reads as 80.
    std::snprintf(cell, sizeof cell, "%d/%d", px / 40, py / 40);
    const int boxX = CellBoxX(services_.GetConfigValue("screentype"));
    // The black copy, one pixel right and down, must come first to lie as a shadow under the white
    // text.
    display_->DrawTextBox(boxX + 1, 44, 50, 12, cell, 12, 0, kBlack, kTextCenter);
    display_->DrawTextBox(boxX, 43, 50, 12, cell, 12, 0, kWhite, kTextCenter);
}

// Takes x and y relative to the view's top left corner and overwrites them. With sx 16, width 200
// and the player at 3200, x = 100 gives 3200 - 1600 + 1600 = 3200 and x = 0 gives 1600. Without a
// map table they stay unchanged.
void GameData::SmallMapToWorld(int& x, int& y) const {
    const GameMapState& m = *map_;
    if (!m.table || m.smallZoom <= 0) return;
    const float sx = m.table->smallMapScaleX / m.smallZoom, sy = m.table->smallMapScaleY / m.smallZoom;
    int32_t px = 0, py = 0;
    GetMapPlayerPosition(px, py);
    x = static_cast<int>(std::trunc(px - sx * (m.smallWidth / 2) + sx * x));
    y = static_cast<int>(std::trunc(py - sy * (m.smallHeight / 2) + sy * y));
}

// The first hit wins: areas, then team members, then labels. Coordinates are relative to the
// view's corner. A label's text points into m.labels, so it must not be kept past a change of that
// list.
const char* GameData::GetSmallMapTip(int x, int y) const {
    const GameMapState& m = *map_;
    if (!m.table || m.smallZoom <= 0 || !m.map) return nullptr;
    const float sx = m.table->smallMapScaleX / m.smallZoom, sy = m.table->smallMapScaleY / m.smallZoom;
    if (sx <= 0 || sy <= 0) return nullptr;
    int32_t px = 0, py = 0;
    GetMapPlayerPosition(px, py);
    const int offX = static_cast<int>(px / sx - m.smallWidth / 2), offY = static_cast<int>(py / sy - m.smallHeight / 2);
    for (int i = 0; m.table->areas && i < m.table->areaCount; ++i) {
        const MapArea& a = m.table->areas[i];
        const int ax = static_cast<int>(a.x / sx) - offX, ay = static_cast<int>(a.y / sy) - offY;
        // The right and bottom edges are outside. An area under one map pixel wide truncates to
        // width 0 and cannot be hit, such as 15 world pixels at sx 16.
        if (x >= ax && y >= ay && x < ax + static_cast<int>(a.width / sx) && y < ay + static_cast<int>(a.height / sy))
            return a.name;
    }
    const PlayerActor* player = world_.mainPlayer;
    const PlayerTeam* team = player ? player->GetTeam() : nullptr;
    for (int i = 0; team && actors_ && i < team->Count(); ++i) {
        const Actor* a = actors_->FindActor(team->At(i).id);
        if (!a || a == player) continue;
        const int tx = static_cast<int>(a->GetPosition().x / sx) - offX, ty = static_cast<int>(a->GetPosition().y / sy) - offY;
        // Six pixels each way make a 13 by 13 target around the marker.
        if (std::abs(tx - x) <= 6 && std::abs(ty - y) <= 6) return team->At(i).name;
    }
    if (m.map->HasDetailedSmallMap()) {
        // The target shrinks with the zoom: 10 pixels at zoom 1, covering lx - 5 to lx + 4, and 5
        // at zoom 0.5, covering lx - 2 to lx + 2.
        const int box = static_cast<int>(m.smallZoom * 10);
        for (const MapLabel& l : m.labels) {
            const int lx = static_cast<int>(l.x / sx) - offX, ly = static_cast<int>(l.y / sy) - offY;
            if (x >= lx - box / 2 && x < lx - box / 2 + box && y >= ly - box / 2 && y < ly - box / 2 + box)
                return l.name.c_str();
        }
    }
    return nullptr;
}

void GameData::DrawNumberedPicture(int x, int y, int width, int height, int number) {
    if (!effects_) return;
    char name[16];
    // This number has its own picture name; others are padded to four digits, so 7 becomes pw0007.
    if (number == 22800)
        std::snprintf(name, sizeof name, "qw0118");
    else
        std::snprintf(name, sizeof name, "pw%.4d", number);
    SpriteImage* s = effects_->GetMiniMap(name);
    if (!s) return;
    // An image larger than the box hangs over both sides: 260 wide in a box of 200 starts 30
    // pixels to the left.
    s->DrawFrame(x + (width - s->GetWidth()) / 2, y + (height - s->GetHeight()) / 2, kWhite, 0);
}

void GameData::DrawArenaMapPicture(int x, int y, int width, int height, int mapId) {
    DrawNumberedPicture(x, y, width, height, mapId);
}

void GameData::DrawMapPicture(int x, int y, int width, int height, float alpha, int number) {
    GameMapState& m = *map_;
    if (!effects_) return;
    char name[16];
    // Number 0 means the current map, named by its stored id text.
    if (number == 0)
        std::snprintf(name, sizeof name, "%s", m.mapId);
    else
        std::snprintf(name, sizeof name, "qw%.4d", number);
    SpriteImage* s = effects_->GetSketchMap(name);
    if (!s) return;
    const int left = x + (width - s->GetWidth()) / 2, top = y + (height - s->GetHeight()) / 2;
    // Clamping keeps the value within the top byte; an alpha of 0.5 gives 127.
    const unsigned a = static_cast<unsigned>(std::clamp(alpha, 0.0f, 1.0f) * 255) << 24;
    s->DrawFrame(left, top, a | 0x00FFFFFF, 0);
    // The player has a place only on the current map's picture, and the size checks prevent a
    // division by zero.
    if ((number == 0 || number == m.MapNumber()) && m.table && m.table->width > 0 && m.table->height > 0) {
        int32_t px = 0, py = 0;
        GetMapPlayerPosition(px, py);
        // The product is taken in 64 bits so that it cannot overflow. At px 3200 on a map 9600
        // wide, a picture of 300 pixels puts the marker at 100. It is drawn opaque whatever the
        // alpha.
        effects_->DrawCommonImage(kMarkPlayer, left + static_cast<int>(int64_t(px) * s->GetWidth() / m.table->width),
                                  top + static_cast<int>(int64_t(py) * s->GetHeight() / m.table->height), kWhite);
    }
}
