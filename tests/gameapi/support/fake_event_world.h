/*
 * Feeds the event dispatcher from public fields: lookups and state questions read them, and the
 * two actions leave a trace in cleared and repairChecks for the case to check.
 */
#pragma once
// The dispatcher's view of the world as a case sets it up by hand.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/account_data.h"
#include "gameapi/game_event_world.h"

namespace apitest {

class FakeWorld : public GameEventWorld {
public:
    // An unknown id leaves out untouched.
    bool FindTarget(uint32_t id, EventTarget& out) override {
        auto it = actors.find(id);
        if (it == actors.end()) return false;
        out = it->second;
        return true;
    }
    // An empty npcName is the way to say there is no name; out then keeps its value.
    bool InteractNpcName(std::string& out) override {
        if (npcName.empty()) return false;
        out = npcName;
        return true;
    }
    int32_t ComposeKind() override { return composeKind; }
    int32_t InteractParam() override { return param; }
    // Points into the fake itself, so what the dispatcher writes there can be read back from role.
    RoleRecord* Role() override { return &role; }
    uint32_t MapFlags() override { return mapFlags; }
    void ClearContainer(int32_t c) override { cleared.push_back(c); }
    bool WatchingArenaFight() override { return watching; }
    const char* OwnNameBeforeSpectating() override { return "原名"; }
    void CheckRepairCost() override { ++repairChecks; }

    std::map<uint32_t, EventTarget> actors;
    std::string npcName;
    int32_t composeKind = 3, param = 0;
    RoleRecord role;
    uint32_t mapFlags = 1;
    std::vector<int32_t> cleared;
    bool watching = false;
    int repairChecks = 0;
};

}  // namespace apitest
