#pragma once
// skill.log: a tab-separated balancing log. Each log-in appends a header
// block; for the test accounts every skill result of the main player appends
// one row with the skill's table values, the player's and each target's.
// The network layer fills the row values before asking for the row.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kSkillLogStateCount = 240;
constexpr int kSkillLogStateIdBase = 1000;
constexpr long long kSkillLogMaxSize = 1048576;

struct SkillLogState {
    bool active = false;
    int32_t second = 0;  // the second and third integers of the state's slot
    int32_t third = 0;
};
using SkillLogStates = std::array<SkillLogState, kSkillLogStateCount>;

struct SkillLogEffect {
    int group = 0;
    int effect = 0;
    int a = 0;
    int b = 0;
};

// The fields of the skill's table record the row shows.
struct SkillLogRecord {
    int skillId = 0;
    std::string name;
    int level = 0;
    int skillType = 0;   // "cSkillType"
    int attackType = 0;  // "cAttackType"
    int hurtType = 0;    // "iHurtType"
    int targetMask = 0;  // "Target"
    int rangeType = 0;   // "RangeType"
    int attackDistance = 0;
    int range1 = 0;
    int range2 = 0;
    int maxTargets = 0;
    int chantTime = 0;
    int actionTime = 0;
    int attackInterval = 0;
    int cost = 0;
    struct Prerequisite {
        int skillId = 0;
        int level = 0;
    };
    std::array<Prerequisite, 4> prerequisites{};
    int accompanying = 0;
    bool hasEffects = false;
    int effectGroup = 0;
    std::array<std::vector<SkillLogEffect>, 4> effectPhases;
};

struct SkillLogTarget {
    int level = 0;          // attribute 42
    int magicDefence = 0;   // attribute 17
    int maxHp = 0;          // attribute 34
    int sp = 0;             // attribute 35
    int maxSp = 0;          // attribute 36
    SkillLogStates states{};
    std::array<int32_t, 3> values{};  // from the message; values[0] is the damage
    int kind = 0;  // 0 player, 1 NPC, 2 monster, 3 dropped item, 4 pet
};

class SkillLog {
public:
    explicit SkillLog(std::string path = "skill.log") : path_(std::move(path)) {}

    void Reset() { targets.clear(); }
    void WriteHeader(const char* loginName);
    // Rows are kept only for the fixed test-account ranges 4001..4999 and 11..19.
    bool IsLoggedAccount(const char* loginName);
    bool WriteRow();

    // The row's values, filled by the skill-result handler.
    SkillLogRecord record;
    int playerLevel = 0;
    int hp = 0, maxHp = 0, sp = 0, maxSp = 0;
    int minPhysical = 0, maxPhysical = 0, magicAttack = 0;
    std::vector<SkillLogTarget> targets;
    SkillLogStates playerStates{};

    // The word of a record field's value followed by a tab ("\t" alone when
    // the value has none).
    static std::string FieldWord(const char* field, int value);
    static std::string TargetMaskWords(int mask);
    static const char* ActorKindWord(int kind);
    std::string FormatRow() const;

private:
    std::string path_;
};

// The client's one log.
SkillLog& GetSkillLog();
