#pragma once
// Every skill the client knows: one skill object per skill id, built from the
// skill description table and updated by the server's skill lists; the lists
// the UI shows, the mount skill bar, the skill pages, the show entries of the
// cast, travel and hit phases, and a simulation in which the player tries
// upgrades locally without losing the real state.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "world/item/item.h"

class CResTable;
class CRPGStateTable;

constexpr int kSkillFallbackId = 11001;  // shortcuts of a missing skill
constexpr int kSkillRecordFallbackId = 10001;
constexpr int kSkillEntrySize = 32;
constexpr int kSkillLimitRecordSize = 84;
constexpr int kSkillShowRecordSize = 98;
constexpr int kSkillSoundRecordSize = 36;
constexpr int kSkillBarSlots = 12;
constexpr int kMaxPageSkills = 256;

// Skill description record fields (ov_skilldesc.bin, kSkillDescSize bytes).
namespace skillrec {
constexpr int kLevel = 0;         // uint16
constexpr int kId = 2;            // uint16
constexpr int kClass = 38;        // uint8
constexpr int kKind = 39;         // uint8
constexpr int kPicture = 296;     // int32
// What learning and upgrading need, in bytes no other field uses: uint8
// required player level, tier, page kind; int16 points the page needs;
// int32 money cost; up to four int32 prerequisite ids (a 0 id ends them).
constexpr int kReqLevel = 300, kTier = 301, kPageKind = 302;
constexpr int kPagePoints = 304;  // int16
constexpr int kMoneyCost = 308;   // int32
constexpr int kPrereqs = 312, kPrereqCount = 4, kPrereqStep = 4;
// The texts of tooltips: the description, the series, the weapon kind
// needed (a bit set; 0 none), the highest level (0: the table decides), the
// level each prerequisite needs, the item that must be worn (0 none), the
// mana added per level, and for life skills the proficiency from which the
// mana grows by step every span points.
constexpr int kText = 40, kTextSize = 256;  // char[256]
constexpr int kSeries = 303, kWeaponKind = 306, kMaxLevel = 307;
constexpr int kPrereqLevels = 328;  // four uint8
constexpr int kBoundItem = 332;     // int32
constexpr int kManaPerLevel = 336;  // int16
constexpr int kProficiencyStart = 338, kProficiencyStep = 340, kProficiencySpan = 342;  // int16
constexpr int kMana = 346;        // int16
constexpr int kSecondCost = 348;  // int16
constexpr int kValue350 = 350, kValue351 = 351;
constexpr int kTargetLimit = 356;
constexpr int kUpgradeCap = 358;  // int16
constexpr int kSpecialBar = 360;
constexpr int kUpgradeValue = 361;
constexpr int kCastTime = 368;    // int16
constexpr int kCooldown = 370;    // int16, 100 ms units
constexpr int kValue372 = 372;    // int16
constexpr int kTargets = 380;     // 9 bytes
constexpr int kAreaShape = 389;
constexpr int kAreaSize1 = 390;   // int16
constexpr int kRange = 394;       // int16
static_assert(kPicture + 4 <= kReqLevel && kPrereqs + kPrereqCount * kPrereqStep <= kMana,
              "learning fields overlap the known ones");
static_assert(kRange + 2 <= kSkillDescSize);
static_assert(kKind < kText && kText + kTextSize <= kPicture, "the description lies between the kind and the picture");
static_assert(kPrereqs + kPrereqCount * kPrereqStep <= kPrereqLevels && kProficiencySpan + 2 <= kMana,
              "the tooltip fields lie between the prerequisites and the mana");
}  // namespace skillrec

// A tier from which learning needs points spent on the skill's page.
constexpr int kSkillPageTier = 6;

// One entry of the server's skill lists (32 bytes; also built locally).
struct SkillEntry {
    uint16_t id = 0;
    uint8_t flags = 0;  // 0x1 not usable, 0x2 forgotten, 0x4 second usable off
    int8_t level = 0;
    int16_t castTime = 0;
    int16_t hitTime = 0;
    int16_t cooldown = 0;  // 100 ms units
    int16_t range = 0;
    int8_t classValue = 0;
    int8_t kind = 0;
    uint8_t targetLow = 0;
    int8_t areaShape = 0;
    int16_t areaSize1 = 0;
    int16_t areaSize2 = 0;
    int16_t manaCost = 0;
    int16_t extraValue = 0;
    uint16_t linkedSkill = 0;
    uint8_t value1 = 0;
    int8_t targetLimit = 0;
    uint8_t value2 = 0;
    uint8_t reserved[2] = {};
    uint8_t targetHigh = 0;

    bool Read(const void* bytes, size_t length);
    void Write(uint8_t out[kSkillEntrySize]) const;
};

// The mutable state of a skill, copied whole by the simulation.
struct SkillState {
    int32_t level = 0, extraValue = 0, castTime = 0, hitTime = 0, cooldownMs = 0;
    int32_t classValue = 0, kind = 0, targetFlags = 0, range = 0, areaShape = 0, areaSize1 = 0, areaSize2 = 0;
    int32_t targetLimit = 0, linkerId = 0, linkedId = 0, manaCost = 0, secondCost = 0;
    int32_t value350 = 0, value351 = 0, value372 = 0, entryValue1 = 0, entryValue2 = 0;
    uint8_t specialBar = 0, learned = 0, usable = 0, usable2 = 0, greyed = 0, disabled = 0;
    int32_t itemLink = 0;
};

struct SkillShowEntry {
    int32_t v[82] = {};
};

struct SkillPageSkill {
    int32_t id = -1, flag = -1, xpos = -1, ypos = -1, xabspos = -1, yabspos = -1;
};

struct SkillPage {
    int32_t pageId = 0;
    int32_t skillCount = 0;
    std::string name;
    std::vector<SkillPageSkill> skills;
};

class CSkill : public CItem {
public:
    CSkill(int id, const uint8_t* record);
    SkillState s;
    const SkillShowEntry* show = nullptr;
    // Copies the record and state of another object of the same skill.
    void CopyStateFrom(const CSkill& other);
    void SetRecordFrom(const uint8_t* record) { SetRecord(record, kSkillDescSize); }
    int GetProfession() const { return record_[36]; }
};

class CSkillMgr {
public:
    explicit CSkillMgr(const char* tableName);
    ~CSkillMgr();
    CSkillMgr(const CSkillMgr&) = delete;
    CSkillMgr& operator=(const CSkillMgr&) = delete;

    // The record of (id, level) (level 0 or less counts as 1); a miss is
    // logged and gives skill 10001 level 1 (null only when that is missing too).
    const uint8_t* FindResRecord(int id, int level);
    CSkill* FindSkill(int id);
    // The name of skill (id, level) in the descriptions, whether or not the
    // player has it; empty when the descriptions hold no such skill.
    std::string FindSkillName(int id, int level) const;
    CSkill* FindSimSkill(int id);
    int GetSkillCount(int list) const;
    CSkill* GetSkillAt(int list, int index) const;
    CSkill* FindSkillInList(int listCode, int id) const;
    int GetMasterCount() const { return static_cast<int>(skills_.size()); }

    void SetProfession(int profession);
    int GetProfession() const { return profession_; }
    void RefreshLifeSkills(int profession);
    void ResetSkills(int profession);
    void ApplySkillEntry(const SkillEntry& entry, bool local);
    // The server's list: count entries of 32 bytes (clamped to the bytes given).
    void ApplySkillList(const void* entries, size_t length, int count);
    // {int8 count; count x {uint8 id - 13000, uint8}}.
    void LoadActiveSkillBar(const void* list, size_t length);
    void UpdateDisabled(CSkill& skill);
    void UpdateAllDisabled();
    // The main player's states, for the skill limits (null: no main player).
    void SetPlayerStates(const CRPGStateTable* states) { playerStates_ = states; }

    // The record of (id, level) exactly: null on a miss, nothing logged.
    const uint8_t* FindDescRecord(int id, int level) const;
    // The skill page a record's page kind belongs to (0: none).
    static int PageIdOfKind(int pageKind);
    // The levels of the learned skills of a list kind (100, 101, 119, 120)
    // whose records belong to the page; 0 for other kinds.
    int GetUsedPoints(int kind, int pageId) const;
    // Whether the player may learn the skill now: it is in the profession's
    // list and every requirement of its level-1 record holds (level, the
    // first known prerequisite, the page's points from the tier on, a free
    // point and the carried money). Reads the game data's main player (level
    // 0 without one) and the item manager's money.
    bool PassesLearnTest(int id) const;

    const SkillPage* FindSkillPage(int pageId) const;
    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    // Reads "res\skillconfig.lua" (or another file of the same shape).
    void LoadSkillPages(const char* path);
    const SkillShowEntry* FindSkillShow(int key) const;

    void StartSimulation();
    void EndSimulation();
    bool IsSimulating() const { return simulating_; }
    void UpgradeSkill(int id);
    void LearnSkill(int id);

    // The skill-learning page's profession line (0: none chosen).
    void SetLearnLine(int line) { learnLine_ = line; }
    int GetLearnLine() const { return learnLine_; }

    int32_t skillPoints = 0;
    // The pet's ride skill in use (13000 + the pet's ride form; 0 none).
    int32_t rideSkill = 0;
    // The free points of the second skill set, which the server's notice
    // fills while the second set is the current one.
    int32_t secondSetPoints = 0;
    bool secondSetActive = false;
    int32_t serverValues[2] = {};
    bool has13011 = false;
    // Whether the server lets the player forget skills now.
    bool canForget = false;

private:
    const CSkill* FindKnownSkill(int id) const;
    void SimulatedChange(int id, int level, bool needSkill);
    void Unlink(CSkill& skill, std::vector<std::unique_ptr<CSkill>>& list);
    void BuildShowEntries();

    int profession_ = -1;
    std::unique_ptr<CResTable> descs_, shows_, limits_;
    int learnLine_ = 0;
    std::vector<std::unique_ptr<CSkill>> skills_;
    std::vector<CSkill*> professionList_, lifeList_, lifeDisplayList_;
    CSkill* bar_[kSkillBarSlots] = {};
    std::vector<SkillShowEntry> showEntries_;
    std::vector<SkillPage> pages_;
    CSkill* lastHit_ = nullptr;
    int32_t savedPoints_ = 0;
    bool simulating_ = false;
    std::vector<std::unique_ptr<CSkill>> simCopies_;
    CSkill* simLastHit_ = nullptr;
    const CRPGStateTable* playerStates_ = nullptr;
};

extern CSkillMgr* g_pSkillMgr;
