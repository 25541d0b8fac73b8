#pragma once
// The "demo-world" scenario: the values a game server hands the client when
// a character enters the demo town (the map-entry message and the actors
// around), read from content/testserver/scenarios/demo-world.txt. The test
// server sends them; the world tests enter the map with them. The file's
// format is described at its head. Texts come back as GBK.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scenario {

// The map-entry message (server message 2) as the map entry uses it.
struct MapEntryValues {
    int32_t actorId = 0;
    int32_t mapId = 0;  // low 16 bits the map number, high 16 bits the world
    std::string mapName;
    std::string mapFile;  // the map id text, e.g. "qw0001"
    int32_t x = -1, y = -1;
    uint8_t facing = 0;  // degrees / 2
    uint8_t mapFlag = 0, mapKind = 0, mapOption = 0;
    int32_t instance = 0;
    bool hasTime = false;
    int32_t seconds = 0, microseconds = 0;
    bool mapChangeOnly = false;
    std::vector<int32_t> bannedItems, bannedSkills;
    uint8_t safeMode = 0;
    int32_t serverSeconds = 0;
};

struct EquipValue {
    int32_t slot = 0, itemId = 0;
    // The worn piece's 180-byte attribute block (durability and the like)
    // when the line gives attributes; empty for a plain piece.
    std::vector<uint8_t> attribs;
};
struct LookValue {
    int32_t part = 0, number = 0;
};
struct BagItem {
    int32_t container = 0, slot = 0, itemId = 0, count = 0;
    // The 180-byte attribute block (the full record) when the line gives
    // attributes; empty for a plain item.
    std::vector<uint8_t> attribs;
};
// Fills an item's attribute block from "key=value" words (bound, dur, maxdur,
// plus, quality, holyfire, cloak, need1..need8); false with the reason.
bool SetItemAttribute(std::vector<uint8_t>& block, const std::string& key, int64_t value, std::string* why);

// A pet in the pet bag (container 24) as the map entry lists it: its
// 138-byte record with the template, level, prefix index and nickname, and
// the values its page shows (life, mana, experience, hunger, trust, the
// four base stats and the free points).
struct PetValue {
    int32_t slot = 0, templateId = 0, level = 1, prefix = 0;
    std::string nickname;
    int32_t hp = 0, maxHp = 0, mp = 0, maxMp = 0, exp = 0;
    int32_t hunger = 0, trust = 0, points = 0;
    int32_t str = 0, intel = 0, vit = 0, agi = 0;
    std::array<uint8_t, 138> Record() const;
};
// Sets one of a pet's values from a "key=value" word (hp, maxhp, mp, maxmp,
// exp, hunger, trust, points, str, int, vit, agi); false with the reason.
bool SetPetValue(PetValue& pet, const std::string& key, int64_t value, std::string* why);

// The character's own fight team as the map entry carries it: its 264-byte
// record (name, up to five members, wins, losses, points, stage).
struct FightTeamValues {
    struct Member {
        std::string name;
        int32_t job = 0;  // 1: the leader
        int32_t level = 0, profession = 0;
    };
    std::string name;
    std::vector<Member> members;
    int32_t wins = 0, losses = 0, points = 0, stage = 0;
    // A member named kPlayerName takes the name of the character who enters
    // (the log-in decides it, not the demo file).
    static constexpr const char* kPlayerName = "{player}";
    std::array<uint8_t, 264> Record(const std::string& playerName = std::string()) const;
};

struct PlayerValues {
    std::string name;
    std::string templateId;  // body template, e.g. "A141"
    int32_t profession = 0, gender = 0, level = 1;
    int32_t hp = 0, maxHp = 0, mp = 0, maxMp = 0;
    int32_t speed = 0, attackRange = 0, talkRange = 0;
    int32_t loadLimit = 0;  // the heaviest bag load the character still walks with
    // The server's game-variable flags set for the character (1..128) and its free skill points.
    std::vector<int32_t> gameVars;
    int32_t skillPoints = 0;
    // The experience bonus (expire time, total, times, left, left in store)
    // and whether the character may forget skills.
    int32_t expBonus[5] = {};
    int32_t canForget = 0;
    // Free attribute points (attribute 45) and the pet bag; the pet in
    // summonedPet (-1: none) is the selected one.
    int32_t freePoints = 0;
    // The six attributes points go to (力量 智力 体质 敏捷 灵巧 精神:
    // attributes 1, 3, 5, 7, 9, 61), sent with the map entry when given.
    bool hasAttributes = false;
    int32_t attributes[6] = {};
    int32_t money = 0;  // the purse a town's server shows and spends from
    std::vector<PetValue> pets;
    int32_t summonedPet = -1;
    std::vector<EquipValue> equip;
    std::vector<LookValue> looks;
    std::vector<BagItem> items;
    FightTeamValues fightTeam;
    int32_t fightTeamState = 0;
    // The ordinary titles the character holds (at most 128) and the one worn
    // (0: none); the ancient-card album (at most 80 cards, each in its slot).
    std::vector<int32_t> ordinaryTitles;
    int32_t ordinaryTitle = 0;
    struct AncientCard {
        int32_t id = 0, slot = 0;
    };
    std::vector<AncientCard> ancientCards;
    // The album as the map entry carries it: the card count, 5-byte cards
    // (id little-endian, album slot), no suits.
    std::vector<uint8_t> AncientCardBlock() const;
};

// One entry of the skill list; Bytes() is its 32-byte server record.
struct SkillValues {
    uint16_t id = 0;
    int8_t level = 0;
    int16_t castTime = 0, hitTime = 0;
    int16_t cooldown = 0;  // 100 ms units
    int16_t range = 0;
    int8_t kind = 0;
    uint16_t targetFlags = 0;
    int8_t areaShape = 0;
    int16_t areaSize = 0;
    int16_t manaCost = 0;
    std::array<uint8_t, 32> Bytes() const;
};

enum class ActorKind { kNpc, kMonster, kDrop };

struct ActorValues {
    ActorKind kind = ActorKind::kNpc;
    int32_t id = 0;
    std::string templateId;  // NPCs and monsters: the body template ("N12", "M7")
    int32_t record = 0;      // monsters: the ov_cmon row the server names them by
    std::string name;
    int32_t x = 0, y = 0;
    int32_t facing = 0;  // degrees / 2
    int32_t level = 0;
    int32_t hp = 0, maxHp = 0;
    int32_t life = 1;  // 1 alive, 0 a corpse
    int32_t refreshType = 0;
    int32_t itemId = 0, count = 0;  // drops
    std::string owner;              // drops owned by another player; empty: anyone's
};

struct DemoWorld {
    MapEntryValues entry;
    PlayerValues player;
    std::vector<SkillValues> skills;
    std::vector<ActorValues> actors;  // in file order

    std::vector<const ActorValues*> Actors(ActorKind kind) const;
    const ActorValues* FindActor(int32_t id) const;
};

// Parses the text; on failure returns false with "line N: reason" in error.
bool ParseDemoWorld(std::string_view text, DemoWorld& out, std::string* error = nullptr);
// Reads the file (a path on disk).
bool ReadDemoWorld(const std::string& path, DemoWorld& out, std::string* error = nullptr);
// The scenario's place under a source tree.
std::string DemoWorldPath(const std::string& sourceDir);

}  // namespace scenario
