#pragma once
// What the actors ask of the feature units above the world model (arena,
// land war, camps, PK, battlefield, families, tasks, pet growth, titles,
// wardrobe, teams, NPC interaction). The feature layer installs the real
// answers; until then each question logs "... not available" once and
// answers "not active": no arena, no war, camp 0, white PK colour, no record.
#include <cstdint>

struct PetGrowLooks {
    int32_t rideLook[3] = {0, 0, 0};  // avatar ids of ride forms 1..3
    int32_t replacementMonster = 0;   // 0: none
    int kind = 0;                     // 5: a mount that carries several riders
    int seat = 0;                     // the seat the mount's own rider takes
};

class WorldFeatures {
public:
    virtual ~WorldFeatures() = default;

    // Arena room: in a room, watching as a spectator, a player's slot (0..9,
    // negative when absent).
    virtual bool IsInArenaRoom();
    virtual bool IsArenaWatching();
    virtual int ArenaSlotByName(const char* name);

    // Family land war on the current map and its attacking family key pair.
    virtual bool IsLandWarActiveHere();
    virtual bool GetLandWarAttacker(int32_t& key0, int32_t& key1);

    // Camps: the player's battlefield camp (0 none), the camp battle's score
    // display, the battlefield fight.
    virtual int GetBattleCamp();
    virtual bool IsShanheInBattle();
    virtual bool IsInBattleFight();

    // PK: the zone type word (0 none, 1, 2, 98, 99), whether the PK-zone flag
    // is set, and the name colour of a PK value.
    virtual int GetPkZoneType();
    virtual bool IsPkZoneActive();
    virtual uint32_t GetPkNameColor(int32_t pkValue);
    // The player's own PK mode, kept in this one place. Changing it asks the
    // server unless the mode is unchanged; the default keeps it here and
    // sends nothing.
    virtual int GetPkMode() { return pkMode_; }
    virtual void ChangePkMode(int mode, bool /*forced*/) { pkMode_ = mode; }
    virtual bool CanAttackPlayer(int actorId);

    // Families: 0 my family, 1 ally, 2 hostile, -1 none.
    virtual int GetFamilyRelation(const char* familyName);
    // Masters: whether the player has a master group or apprentices (the
    // master-and-apprentice chat channel needs one).
    virtual bool HasMasterOrApprentices();

    // Tasks: accept state (0 accepted, 1 acceptable, -1 finished, -2 unknown),
    // level comparison (1, 2, 0, -1) and the NPC that offers a task.
    virtual int GetTaskAcceptState(int taskId);
    virtual int CompareTaskLevel(int taskId);
    virtual void SetTaskNpc(int taskId, int npcId);
    virtual void RemoveTaskNpc(int npcId);

    // Pet growth record of a monster; false when there is none.
    virtual bool FindPetGrow(int monsterId, PetGrowLooks& out);

    // Titles: honour titles and their icon number.
    virtual bool IsHonorTitle(int titleId);
    virtual int GetHonorTitleIcon(int titleId);

    // Wardrobe: the look value of an item, the first bar's item in a slot
    // (-1 none).
    virtual int GetAvatarArmValue(int itemId);
    virtual int GetPropertyBarA(int slot, int bar);

    // NPC interaction: the open panel's state (0 none) and its NPC (0 none).
    virtual int GetNpcInteractState();
    virtual int GetNpcInteractNpcId();

    // The colour of an item quality's colour number (the device's table).
    virtual uint32_t GetQualityColor(const uint8_t* itemDesc);

    // Skill and item cooldowns (the main player's skill use).
    virtual bool IsCoolingDown(int skillId);
    virtual void SetCoolDownRemaining(int skillId, int ms);
    virtual bool HasCoolDownGroup(int itemId);
    virtual void StartCoolDown(int itemId);

private:
    int pkMode_ = 0;
};

// The caller keeps ownership; null restores the default.
void SetWorldFeatures(WorldFeatures* features);
WorldFeatures& Features();
