#pragma once
// What the game-event dispatcher reads of the world when it builds a row's
// values: the target actor, the NPC whose panel is open, the role record,
// the current map and the arena. The layer binds it to the world model;
// each question answers "none" while its piece of the world is absent.
#include <cstdint>
#include <string>

struct RoleRecord;

// The target panel's view of an actor (looked up by id at dispatch).
struct EventTarget {
    bool isMainPlayer = false;
    int32_t kind = 0;  // 0 player, 1 NPC, 2 monster, ...
    std::string name;
    int32_t hp = 0;     // attribute 33
    int32_t level = 0;  // attribute 42
    int32_t nameColour = 0;
    std::string caption;  // a monster's caption ("" for none)
};

class GameEventWorld {
public:
    virtual ~GameEventWorld() = default;
    // The actor with this id; false when it is gone.
    virtual bool FindTarget(uint32_t id, EventTarget& out);
    // The name of the NPC whose panel is open; false when it is not known.
    virtual bool InteractNpcName(std::string& out);
    // The compose kind of the NPC interaction's parameter (1243).
    virtual int32_t ComposeKind();
    // The NPC interaction's parameter (1227 passes its bit 5).
    virtual int32_t InteractParam();
    // The current role's settings record (null outside a role).
    virtual RoleRecord* Role();
    // The current map's flags; bit 0 clear: no mail may be sent from here.
    virtual uint32_t MapFlags();
    // Empties an item container (the mail attachments after sending).
    virtual void ClearContainer(int32_t container);
    // An arena fight runs and the player only watches it.
    virtual bool WatchingArenaFight();
    // The player's own name kept from before spectating.
    virtual const char* OwnNameBeforeSpectating();
    // The repair cost of the chosen items is wanted (1340).
    virtual void CheckRepairCost();
    // The main player's map sign record (48 bytes: map, x, y, set flag,
    // 32-byte name) of slot 0 or 1, null without one; and the map value its
    // return request carries (-1: none).
    virtual const uint8_t* MapSignRecord(int slot);
    virtual int32_t MapSignValue(int slot);
    // Sends request 28 sub 8: back to a map sign (its value and record).
    virtual void SendUseMapSign(int32_t value, const uint8_t* record);
    // The current map's name in the map list ("" outside a map or when the
    // list lacks it).
    virtual const char* CurrentMapName();
    // The main player's tip for an exception id (false: none).
    virtual bool ExceptTip(int32_t id, std::string& out);
    // The main player's double-experience time, stored time and day (false
    // without a main player).
    virtual bool DoubleExp(int32_t& time, int32_t& stored, int32_t& day);
    // The main player's server-kept option flags (119..127 for the UI).
    virtual bool GetOptionFlag(int n);
    virtual void SetOptionFlag(int n, bool on);
};

// Installs the world view (null restores the one bound to the world model).
void SetGameEventWorld(GameEventWorld* world);
GameEventWorld& EventWorld();
