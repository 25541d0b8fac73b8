#pragma once
// The readers of the map list (map\map.def) and of a map's label files:
// townspeople from "<name>.npc" and ways to other maps from "<name>.link".
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "world/map/map_state.h"

class IniText;

// Sections [MapDef] with MapID (0 or missing: skipped), File (missing:
// skipped), NpcFile (missing: File) and Name; a later id overwrites.
void ReadMapDefs(IniText& ini, std::map<int32_t, MapDef>& defs);
// Sections [Npc] with Name (empty: skipped), Init_Pos "x y" and RefreshType;
// an NPC of the events only is marked in its name.
void ReadNpcLabels(IniText& ini, std::vector<MapLabel>& labels);
// "proc_id <n>" ... "map_to <m>" pairs: a way out at region n's position to
// map m, named by its definition; pairs whose region or map is unknown are
// skipped.
using RegionPosFn = std::function<bool(int id, int* x, int* y)>;
void ReadLinkLabels(std::string_view text, const RegionPosFn& regionPos, const std::map<int32_t, MapDef>& defs,
                    std::vector<MapLabel>& labels);
