// Entering and leaving a map: the map load with its companion files, the
// labels of the small map, the map list of map\map.def and the camera's
// start on the player.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "core/file_mgr.h"
#include "core/log.h"
#include "core/text_util.h"
#include "gfx/avatar_part_set.h"
#include "gfx/avatar_sprite.h"
#include "gfx/ini_text.h"
#include "gfx/map/game_map.h"
#include "gfx/map/map_object_images.h"
#include "gfx/path/path_finder.h"
#include "gfx/path/region_map.h"
#include "ui/widget/ui_glue.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/game_util.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/map/map_labels.h"
#include "world/map/map_state.h"
#include "world/world_context.h"
#include "world/world_requests.h"

void GameMapMgrDeleter::operator()(GameMapMgr* map) const { DestroyGameMapMgr(map); }

// The region map exists from construction on, so LoadGameMap and regionMap() use it without a
// test; the walk grid is made with a loaded map and can be null.
GameMapState::GameMapState() : regions(std::make_unique<RegionMap>()) {}
GameMapState::~GameMapState() = default;

// Takes the first run of digits in the id: "m037b2" gives 37, and a null id or one without digits
// gives 0. The bound admits at most nine significant digits, so the result cannot overflow.
int32_t MapNumberOfId(const char* id) {
    if (!id) return 0;
    while (*id && (*id < '0' || *id > '9')) ++id;
    int32_t n = 0;
    for (; *id >= '0' && *id <= '9' && n < 100000000; ++id) n = n * 10 + (*id - '0');
    return n;
}

// The text belongs to the definition's entry and is valid only while that entry is neither
// overwritten nor erased. Null means no game data or an unlisted number.
const char* ListedMapName(int32_t mapNumber) {
    if (!g_pGameData) return nullptr;
    const auto& defs = g_pGameData->mapState().defs;
    auto it = defs.find(mapNumber);
    return it == defs.end() ? nullptr : it->second.name.c_str();
}

namespace {

// The map numbers with weather of their own: 37 gets "dropleaf" and 19 "rawrain"; any other number
// passes null.
constexpr int kWeatherLeavesMap = 37;
constexpr int kWeatherRainMap = 19;

}  // namespace

void GameData::BlankFrame() {
    if (effects_) effects_->PresentBlankFrame();
}

// With the current id the map is not loaded again, but name, music, player registration and picked
// actor are still set anew. False comes only from a failed load, after the map word and value have
// already been replaced.
bool GameData::EnterMap(const char* mapId, const char* mapName, int32_t mapWord, uint32_t mapValue) {
    GameMapState& m = *map_;
    BlankFrame();
    m.mapWord = mapWord;
    m.mapValue = mapValue;
    World().mapWord = mapWord;
    char id[kMapIdSize];
    CopyBoundedText(id, sizeof id, mapId);
    if (std::strcmp(id, m.mapId) != 0) {
        if (m.Loaded()) UnloadMap();
        BlankFrame();
        if (!LoadGameMap(id)) return false;
        // Stored only after a successful load; otherwise a second try with the same id would
        // compare equal and skip the loading.
        CopyBoundedText(m.mapId, sizeof m.mapId, id);
    }
    CopyBoundedText(m.mapName, sizeof m.mapName, mapName && *mapName ? mapName : "No Name");
    BlankFrame();
    services_.PlayMusic(MapNumberOfId(m.mapId), -1, 0);
    BlankFrame();
    if (effects_ && services_.GetConfigValue("weather")) {
        const int number = m.MapNumber();
        effects_->SetWeather(number == kWeatherLeavesMap ? "dropleaf" : number == kWeatherRainMap ? "rawrain" : nullptr);
    }
    BlankFrame();
    ReRegisterMainPlayer();
    m.pickedActorId = 0;
    world_.pickedId = 0;
    m.mapPictureShown = false;
    ShowUiCursor(true);
    BlankFrame();
    return true;
}

bool GameData::LoadGameMap(const char* mapId) {
    GameMapState& m = *map_;
    const uint32_t start = services_.GetTick();
    if (!m.map || m.map->Load(mapId) != 1) {
        LogError("LoadGameMap error: mapid=%s", mapId);
        return false;
    }
    m.labels.clear();
    if (m.map->HasDetailedSmallMap()) {
        auto def = m.defs.find(m.MapNumber());
        if (def != m.defs.end()) LoadMapLabels(def->second.npcFile.c_str(), def->second.file.c_str());
    }
    BlankFrame();
    LogMessage("loadmap: %d ms, mapid: %s", static_cast<int>(services_.GetTick() - start), mapId);
    m.table = m.map->GetInfo();
    m.grid = std::make_unique<PathFinder>();
    if (!m.grid->Init(*m.map)) LogError("LoadGameMap: map %s has no walk grid", mapId);
    // This bare pointer does not own the grid, so it has to be set again whenever m.grid is
    // replaced.
    World().pathFinder = m.grid.get();
    const int objectCount = m.table ? m.table->objectCount : 0;
    LogMessage("loadmap---nobj: %d", objectCount);
    // Slots match the table's entries by index. Clearing first makes each slot fresh; resize alone
    // would keep objects of the former map under the new map's numbers.
    m.objects.clear();
    m.objects.resize(size_t(objectCount > 0 ? objectCount : 0));
    m.sounds.clear();
    m.sounds.resize(size_t(m.table && m.table->soundCount > 0 ? m.table->soundCount : 0));
    m.regions->Load(mapId, *m.map);
    return true;
}

void GameData::LoadMapLabels(const char* npcFile, const char* linkFile) {
    GameMapState& m = *map_;
    char path[kMapPathMax + 1];
    if (npcFile && *npcFile) {
        std::snprintf(path, sizeof path, "map\\%s.npc", npcFile);
        IniText ini;
        if (ini.Load(path)) ReadNpcLabels(ini, m.labels);
    }
    if (!linkFile || !*linkFile || !m.map) return;
    std::snprintf(path, sizeof path, "map\\%s.link", linkFile);
    // A map without links has no file; that is not an error.
    std::string text;
    if (!GameFileExists(path) || !ReadGameFile(path, text)) return;
    ReadLinkLabels(text, [&m](int id, int* x, int* y) { return m.map->GetRegionPos(id, x, y); }, m.defs, m.labels);
}

// Takes the player out by id, clears the list and adds the same object again. EnterMap does this
// even when the map stays the same.
void GameData::ReRegisterMainPlayer() {
    PlayerActor* player = world_.mainPlayer;
    if (!actors_ || !player) return;
    // The player stays alive through its removal from the list.
    const RefPtr<Actor> keep = RefPtr<Actor>::Share(player);
    actors_->DeleteActor(player->GetId());
    actors_->RemoveAll(false);
    actors_->AddActor(player);
}

void GameData::UnloadMap() {
    GameMapState& m = *map_;
    m.objects.clear();
    // The slot holds the handle needed to stop its sound, so stopping comes before the slots are
    // cleared. A handle of -1 means that no sound was started.
    for (AmbientSoundSlot& s : m.sounds)
        if (s.handle != -1) services_.StopSound(s.handle);
    m.sounds.clear();
    // Withdrawn before the reset below frees the grid, and only if the shared pointer still names
    // this one.
    if (World().pathFinder == m.grid.get()) World().pathFinder = nullptr;
    m.grid.reset();
    m.table = nullptr;
    if (m.map) m.map->Clear();
    // The empty id makes the next EnterMap load its map even if it is the one just left.
    m.mapId[0] = '\0';
}

// A list that cannot be read leaves the definitions as they are and still returns true.
bool GameData::LoadMapDefs() {
    IniText ini;
    if (ini.Load("map\\map.def")) ReadMapDefs(ini, map_->defs);
    return true;
}

// Jumps to the player where FollowCamera would glide. For a player at (1000, 700) and a view of
// 800 by 600 the corner is (600, 400) before clamping. The camera position is set along with the
// view, or the next UpdateMapFrame would glide on from the old place.
void GameData::CenterViewOnPlayer() {
    GameMapState& m = *map_;
    if (!m.Loaded()) return;
    int32_t px = 0, py = 0;
    GetMapPlayerPosition(px, py);
    PathFinder::Rect r{px - m.view.width / 2, py - m.view.height / 2, m.view.width, m.view.height};
    r = m.grid->ClampRect(r);
    m.view.x = r.x;
    m.view.y = r.y;
    m.camX = r.x;
    m.camY = r.y;
}

const MapViewRect& GameData::viewRect() const { return map_->view; }

void GameData::ViewToMapPos(int32_t vx, int32_t vy, int32_t& mx, int32_t& my) const {
    mx = map_->view.x + vx;
    my = map_->view.y + vy;
}

void GameData::SetMapPlayerPosition(PlayerPositionFn fn) { playerPos_ = std::move(fn); }

// A position function, once set, takes precedence over the main player, and its false is returned
// without falling back. With neither source both values stay -1, which DrawMapFrame takes as not
// placed yet.
bool GameData::GetMapPlayerPosition(int32_t& x, int32_t& y) const {
    x = y = -1;
    if (playerPos_) return playerPos_(x, y);
    if (const PlayerActor* p = world_.mainPlayer) {
        x = p->GetPosition().x;
        y = p->GetPosition().y;
        return true;
    }
    return false;
}

void GameData::MapTargetMove(const uint8_t* body, size_t length) {
    MapTargetMsg msg;
    if (!msg.Read(body, length)) {
        LogError("map-target message: %d bytes, %d expected", static_cast<int>(length),
                 static_cast<int>(MapTargetMsg::kSize));
        return;
    }
    GameMapState& m = *map_;
    // The answer is worked out on the walk grid, so without one the request gets no reply.
    if (!m.grid) return;
    if (auto reply = m.targetMover.Answer(msg, m.MapNumber(), *m.grid, *m.regions, services_.GetTick()))
        Requests().CmdMapTargetMove(reply->data(), reply->size());
}

GameMapMgr* GameData::gameMap() { return map_->map.get(); }
PathFinder* GameData::mapGrid() { return map_->grid.get(); }
RegionMap& GameData::regionMap() { return *map_->regions; }
bool GameData::mapLoaded() const { return map_->Loaded(); }

bool GameData::mapDiagramOn() const { return map_->mapPictureShown; }

void GameData::SetMapDiagramOn(bool on) { map_->mapPictureShown = on; }
int32_t GameData::mapWord() const { return map_->mapWord; }
const char* GameData::mapIdText() const { return map_->mapId; }
const char* GameData::mapName() const { return map_->mapName; }
const std::vector<MapLabel>& GameData::mapLabels() const { return map_->labels; }
