#pragma once
// What the game data keeps of the current map: the map object and its walk
// grid and region map, the labels of the small map, the lazily made map
// objects and the ambient sound sources, the map definitions of map\map.def
// and the per-map server lists (banned items and skills).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "world/map/map_target_move.h"


class AvatarSprite;
class GameMapMgr;
class MapObjectImages;
class PathFinder;
class RegionMap;
struct MapInfo;

enum MapLabelKind : int32_t { kMapLabelNpc = 1, kMapLabelLink = 2 };

struct MapLabel {
    int32_t kind = 0;
    int32_t x = 0, y = 0;
    int32_t width = 8, height = 8;
    int32_t refreshType = 0;  // 0: always present
    std::string name;
};

struct MapObjectSlot {
    uint32_t lastSeen = 0;
    std::unique_ptr<AvatarSprite> object;
    bool visible = false;
};

struct AmbientSoundSlot {
    uint32_t lastAudible = 0;
    uint32_t elapsed = 0;  // ms since the last play
    int32_t handle = -1;
    bool playing = false;
};

struct MapDef {
    std::string file, npcFile, name;
};

struct MapViewRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// Fixed text widths of the current map's id and name (terminator included).
inline constexpr size_t kMapIdSize = 16;
inline constexpr size_t kMapNameSize = 64;
// Longest companion-file path ("map\%s.npc").
inline constexpr size_t kMapPathMax = 259;
// Map objects and ambient sounds out of view are kept this long.
inline constexpr uint32_t kMapKeepMs = 10000;
// Time on the battle maps after which their second hint shows.
inline constexpr uint32_t kBattleMapHintMs = 300000;

// The map object goes back through its module's destroy function.
struct GameMapMgrDeleter {
    void operator()(GameMapMgr* map) const;
};

struct GameMapState {
    GameMapState();
    ~GameMapState();

    std::unique_ptr<GameMapMgr, GameMapMgrDeleter> map;
    std::unique_ptr<MapObjectImages> objectImages;
    std::unique_ptr<PathFinder> grid;  // set while a map is loaded
    const MapInfo* table = nullptr;
    std::unique_ptr<RegionMap> regions;  // the process's one region map
    std::vector<MapObjectSlot> objects;
    std::vector<AmbientSoundSlot> sounds;
    std::vector<MapLabel> labels;
    std::map<int32_t, MapDef> defs;
    std::vector<int32_t> bannedItems, bannedSkills;
    MapTargetMover targetMover;

    int32_t mapWord = 0;
    uint32_t mapValue = 0;
    char mapId[kMapIdSize] = {};
    char mapName[kMapNameSize] = {};
    // The one map-picture switch (the script's map diagram).
    bool mapPictureShown = false;
    int32_t pickedActorId = 0;
    uint8_t safeMode = 0;
    int32_t serverSeconds = 0;
    uint32_t serverSecondsTick = 0;

    // The part of the map shown, the camera that follows the player and the
    // view's offset from it.
    MapViewRect view;
    double camX = 0, camY = 0;
    int32_t viewOffsetX = 0, viewOffsetY = 0;

    uint32_t battleMapStayMs = 0;

    // The small map's last draw, read by its click and tooltip.
    float smallZoom = 1.0f;
    int32_t smallWidth = 0, smallHeight = 0;

    int32_t MapNumber() const { return mapWord & 0xFFFF; }
    bool Loaded() const { return grid != nullptr; }
};

// The number of a map id text "qw%.4d" (the value of its digits); 0 when the
// text has none.
int32_t MapNumberOfId(const char* id);

// The map list's name of a map number (null when the list or the game data
// lacks it): what scripts are told a map is called.
const char* ListedMapName(int32_t mapNumber);

// The volume of an ambient sound at a distance from its source (0..1).
float AmbientVolume(int distance, int inner, int outer);

// Moves the camera toward the target: by ms x distance / 300 pixels, at least
// 0.3; closer than a pixel it jumps there.
void FollowCamera(double& camX, double& camY, int targetX, int targetY, uint32_t ms);

// A server id list {int8 count; count x int32} into list: a negative count is
// none and the count is cut to the ids the body holds.
void ReadIdListBody(const uint8_t* body, size_t length, std::vector<int32_t>& list);
