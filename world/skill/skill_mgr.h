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

private:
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
