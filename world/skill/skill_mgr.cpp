/*
 * Builds one object per skill from the description table and keeps its state current from server
 * entries, the active skill bar and local trial changes. skills_ owns the objects for the
 * manager's whole life; the bar, profession and life lists hold plain pointers into it, so state
 * is changed in place and the objects are not replaced. Server data passes through ApplySkillList
 * to ApplySkillEntry, which also serves trial changes. During a trial skills_ carries the trial
 * state and simCopies_ the real one, until EndSimulation copies the real one back.
 */
#include "world/skill/skill_mgr.h"

#include <algorithm>
#include <cstring>

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/res_table.h"
#include "ui/script/script_value.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/res_tables.h"
#include "world/skill/rpg_state.h"

CSkillMgr* g_pSkillMgr = nullptr;

namespace {

namespace sk = skillrec;

// Target flag of each byte 380..388.
constexpr int kTargetBits[9] = {0x1, 0x2, 0x4, 0x20, 0x40, 0x8, 0x10, 0x80, 0x100};

// Collects one flag for each nonzero byte; bytesUsed may be 9 at most, the size of kTargetBits.
// Bytes 0 and 3 set give 0x1 | 0x20 = 0x21.
int TargetFlags(const uint8_t* r, int bytesUsed) {
    int flags = 0;
    for (int i = 0; i < bytesUsed; ++i)
        if (r[sk::kTargets + i]) flags |= kTargetBits[i];
    return flags;
}

// Table key with the id in the upper 16 bits and the level in the lower: id 11005, level 2 gives
// 721223682. The unsigned shift keeps ids from 32768 up, which reach the sign bit, free of signed
// overflow.
int32_t Key(int id, int level) {
    return static_cast<int32_t>((static_cast<uint32_t>(id) << 16) + static_cast<uint32_t>(level));
}

}  // namespace

// Fields are read in the order of their 32 bytes, with no offsets named, so a field moved here
// must move in Write too. One check at the end covers the whole entry.
bool SkillEntry::Read(const void* data, size_t length) {
    ByteReader r(data, length);
    r.U16(id);
    r.U8(flags);
    r.I8(level);
    r.I16(castTime);
    r.I16(hitTime);
    r.I16(cooldown);
    r.I16(range);
    r.I8(classValue);
    r.I8(kind);
    r.U8(targetLow);
    r.I8(areaShape);
    r.I16(areaSize1);
    r.I16(areaSize2);
    r.I16(manaCost);
    r.I16(extraValue);
    r.U16(linkedSkill);
    r.U8(value1);
    r.I8(targetLimit);
    r.U8(value2);
    r.Bytes(reserved, 2);
    r.U8(targetHigh);
    return r.Ok();
}

// The inverse of Read at fixed offsets; the reserved bytes are written back as they were read.
void SkillEntry::Write(uint8_t out[kSkillEntrySize]) const {
    std::memset(out, 0, kSkillEntrySize);
    bytes::StoreLe16(out + 0, id);
    out[2] = flags;
    out[3] = static_cast<uint8_t>(level);
    // Four 16-bit fields at 4, 6, 8 and 10; the second group below lands at 16, 18, 20 and 22.
    const int16_t words[] = {castTime, hitTime, cooldown, range};
    for (int i = 0; i < 4; ++i) bytes::StoreLe16(out + 4 + 2 * i, static_cast<uint16_t>(words[i]));
    out[12] = static_cast<uint8_t>(classValue);
    out[13] = static_cast<uint8_t>(kind);
    out[14] = targetLow;
    out[15] = static_cast<uint8_t>(areaShape);
    const int16_t more[] = {areaSize1, areaSize2, manaCost, extraValue};
    for (int i = 0; i < 4; ++i) bytes::StoreLe16(out + 16 + 2 * i, static_cast<uint16_t>(more[i]));
    bytes::StoreLe16(out + 24, linkedSkill);
    out[26] = value1;
    out[27] = static_cast<uint8_t>(targetLimit);
    out[28] = value2;
    out[29] = reserved[0];
    out[30] = reserved[1];
    out[31] = targetHigh;
}

CSkill::CSkill(int skillId, const uint8_t* record) : CItem(skillId, kItemSkill, record, kSkillDescSize) {}

// Copies the record and the state but not `show`, which StartSimulation sets on its copies itself.
void CSkill::CopyStateFrom(const CSkill& other) {
    SetRecord(other.record_, kSkillDescSize);
    s = other.s;
}

CSkillMgr::CSkillMgr(const char* tableName) {
    g_pSkillMgr = this;
    descs_ = LoadCheckedTable(tableName, kSkillDescSize);
    shows_ = LoadCheckedTable("ov_skillshow.bin", kSkillShowRecordSize);
    limits_ = LoadCheckedTable("ov_skilllimit.bin", kSkillLimitRecordSize);
    if (descs_) {
        for (int i = 0; i < descs_->count; ++i) {
            const uint8_t* r = static_cast<const uint8_t*>(descs_->GetAt(i));
            // The table has a record per id and level. Only level 1 makes an object, so a skill
            // exists once, and ApplySkillEntry later swaps in the record of the level reached.
            if (RecU16(r, sk::kLevel) != 1) continue;
            auto skill = std::make_unique<CSkill>(RecU16(r, sk::kId), r);
            SkillState& s = skill->s;
            s.level = 1;
            s.classValue = r[sk::kClass];
            s.kind = r[sk::kKind];
            s.range = RecI16(r, sk::kRange);
            s.areaShape = r[sk::kAreaShape];
            s.areaSize1 = RecI16(r, sk::kAreaSize1);
            s.targetLimit = r[sk::kTargetLimit];
            s.manaCost = RecI16(r, sk::kMana);
            s.secondCost = RecI16(r, sk::kSecondCost);
            s.value350 = r[sk::kValue350];
            s.value351 = r[sk::kValue351];
            s.value372 = RecI16(r, sk::kValue372);
            s.specialBar = r[sk::kSpecialBar];
            s.targetFlags = TargetFlags(r, 9);
            skills_.push_back(std::move(skill));
        }
    }
    lastHit_ = skills_.empty() ? nullptr : skills_.front().get();
    // Has to come before the `show` pointers are set: they point into showEntries_, and refilling
    // that vector later would leave them dangling.
    BuildShowEntries();
    for (auto& skill : skills_) skill->show = FindSkillShow(skill->id);
    LoadSkillPages("res\\skillconfig.lua");
}

CSkillMgr::~CSkillMgr() {
    simCopies_.clear();
    skills_.clear();
    // Another manager may have taken over the global since, and then it must stay.
    if (g_pSkillMgr == this) g_pSkillMgr = nullptr;
}

// Turns each show record into a flat array: the key in v[0], general values up to v[5], then four
// phase blocks of 19 numbers from v[6]. In a block, 0..4 describe the effect and 17 and 18 the
// sound. Without the show table the list stays empty.
void CSkillMgr::BuildShowEntries() {
    showEntries_.clear();
    if (!shows_) return;
    showEntries_.resize(static_cast<size_t>(shows_->count));
    for (int i = 0; i < shows_->count; ++i) {
        const uint8_t* r = static_cast<const uint8_t*>(shows_->GetAt(i));
        int32_t* v = showEntries_[static_cast<size_t>(i)].v;
        v[0] = RecI32(r, 0);
        v[3] = RecI32(r, 44);
        v[4] = RecI32(r, 36) == 1 ? 1 : 0;
        v[5] = RecI16(r, 96);
        auto setEffect = [&](int phase, int number, int sub, int delay, int mode) {
            // Phase 2 starts at 6 + 19 * 2 = 44.
            int32_t* p = v + 6 + 19 * phase;
            p[0] = 1;
            p[1] = number;
            p[2] = sub;
            p[3] = delay;
            p[4] = mode;
        };
        if (RecI32(r, 60) > 0) setEffect(1, RecI32(r, 60), 20, RecI32(r, 68), RecI32(r, 64));
        if (RecI32(r, 48) > 0) setEffect(3, RecI32(r, 48), 40, RecI32(r, 56), RecI32(r, 52));
        if (RecI32(r, 72) > 0) setEffect(2, RecI32(r, 72), 30, RecI32(r, 80), RecI32(r, 76));
        // Shares phase 2 with the line above and runs after it, so when both numbers are above 0
        // this one stays, with sub 50.
        if (RecI32(r, 84) > 0) setEffect(2, RecI32(r, 84), 50, RecI32(r, 92), RecI32(r, 88));
    }
    // The sounds are needed only here: the table goes again afterwards.
    auto sounds = LoadCheckedTable("ov_sound.bin", kSkillSoundRecordSize);
    if (!sounds) return;
    for (SkillShowEntry& e : showEntries_) {
        const uint8_t* r = static_cast<const uint8_t*>(sounds->Find(e.v[0]));
        if (!r) continue;
        // Record offsets of the two sound numbers, by phase; phase 3 takes 12 and 16, so the order
        // is not that of the record.
        const int fields[4][2] = {{4, 8}, {20, 24}, {28, 32}, {12, 16}};
        for (int phase = 0; phase < 4; ++phase) {
            e.v[6 + 19 * phase + 17] = RecI32(r, fields[phase][0]);
            e.v[6 + 19 * phase + 18] = RecI32(r, fields[phase][1]);
        }
    }
}

// Replaces the pages with those of the script. A missing list leaves none, and the first entry
// that is not a table or has no "skill" ends the reading while the pages before it are kept.
void CSkillMgr::LoadSkillPages(const char* path) {
    pages_.clear();
    ScriptList list("skillpage");
    LoadScriptGlobal(path, &list);
    if (list.Failed()) {
        LogError("%s: no skillpage list", path);
        return;
    }
    for (int i = 0; i < list.GetCount(); ++i) {
        const ScriptValue* node = list.GetAt(i);
        if (!node || node->GetType() != ScriptHost::kTypeTable) break;
        const ScriptTable& t = static_cast<const ScriptTable&>(*node);
        const ScriptValue* skillNode = t.Get("skill");
        if (!skillNode) break;
        SkillPage page;
        page.pageId = t.GetIntOf("pageid");
        int n = t.GetIntOf("skillnum");
        if (n > kMaxPageSkills) {
            LogError("%s: page %d has %d skills, %d kept", path, page.pageId, n, kMaxPageSkills);
            n = kMaxPageSkills;
        }
        page.skillCount = std::max(n, 0);
        page.name = t.GetStringOf("name");
        // Sized by skillnum, not by the list: with skillnum 5 and three list entries, the last two
        // elements keep their defaults; with seven entries, two are ignored.
        page.skills.resize(static_cast<size_t>(page.skillCount));
        if (skillNode->GetType() == ScriptHost::kTypeList) {
            const ScriptList& skills = static_cast<const ScriptList&>(*skillNode);
            const int read = std::min(page.skillCount, skills.GetCount());
            for (int k = 0; k < read; ++k) {
                const ScriptValue* e = skills.GetAt(k);
                // Skips but keeps the position, so element k still belongs to list entry k.
                if (!e || e->GetType() != ScriptHost::kTypeTable) continue;
                const ScriptTable& st = static_cast<const ScriptTable&>(*e);
                SkillPageSkill& out = page.skills[static_cast<size_t>(k)];
                out.id = st.GetIntOf("id", -1);
                out.flag = st.GetIntOf("flag", 0);
                out.xpos = st.GetIntOf("xpos", -1);
                out.ypos = st.GetIntOf("ypos", -1);
                out.xabspos = st.GetIntOf("xabspos", -1);
                out.yabspos = st.GetIntOf("yabspos", -1);
            }
        }
        pages_.push_back(std::move(page));
    }
}

// Finds the record of a level, taking levels below 1 as 1. A missing record is logged and replaced
// by level 1 of the fallback skill, so the result may describe another skill; it is null only when
// that is missing too. FindDescRecord is the lookup without a substitute.
const uint8_t* CSkillMgr::FindResRecord(int id, int level) {
    if (level <= 0) level = 1;
    const uint8_t* r = descs_ ? static_cast<const uint8_t*>(descs_->Find(Key(id, level))) : nullptr;
    if (r) return r;
    LogError("CSkillMgr::FindResRecord(%d, %d) return NULL", id, level);
    r = descs_ ? static_cast<const uint8_t*>(descs_->Find(Key(kSkillRecordFallbackId, 1))) : nullptr;
    if (!r) LogError("CSkillMgr::FindResRecord(%d, %d) return NULL", kSkillRecordFallbackId, 1);
    return r;
}

std::string CSkillMgr::FindSkillName(int id, int level) const {
    if (level <= 0) level = 1;
    const auto* r = descs_ ? static_cast<const uint8_t*>(descs_->Find(Key(id, level))) : nullptr;
    if (!r) return {};
    const char* name = reinterpret_cast<const char*>(r + itemdesc::kName);
    // The length is bounded because a name that fills all 32 bytes has no terminator.
    return std::string(name, strnlen(name, 32));
}

// Remembers the last hit, as the same id is often asked for in a row; otherwise it scans. The
// remembered pointer stays valid because skills_ keeps its objects until the destructor.
CSkill* CSkillMgr::FindSkill(int id) {
    if (id == 0) return nullptr;
    if (lastHit_ && lastHit_->id == id) return lastHit_;
    for (auto& s : skills_)
        if (s->id == id) return lastHit_ = s.get();
    return nullptr;
}

// The same for the trial copies. These do get freed, so whoever clears simCopies_ must also set
// simLastHit_, as StartSimulation and EndSimulation do.
CSkill* CSkillMgr::FindSimSkill(int id) {
    if (id == 0) return nullptr;
    if (simLastHit_ && simLastHit_->id == id) return simLastHit_;
    for (auto& s : simCopies_)
        if (s->id == id) return simLastHit_ = s.get();
    return nullptr;
}

int CSkillMgr::GetSkillCount(int list) const {
    switch (list) {
        case 99: {
            int n = 0;
            for (CSkill* s : bar_) n += s != nullptr;
            // One filled slot is enough to report the full bar, since the skills may stand in any
            // slot; callers must expect null from GetSkillAt for the empty ones.
            return n ? kSkillBarSlots : 0;
        }
        case 100: case 101: case 119: return static_cast<int>(professionList_.size());
        case 102: return static_cast<int>(lifeList_.size());
        case 121: return static_cast<int>(lifeDisplayList_.size());
        default: return 0;
    }
}

CSkill* CSkillMgr::GetSkillAt(int list, int index) const {
    const std::vector<CSkill*>* v = nullptr;
    switch (list) {
        case 99: return index >= 0 && index < kSkillBarSlots ? bar_[index] : nullptr;
        case 100: case 101: v = &professionList_; break;
        case 102: v = &lifeList_; break;
        case 121: v = &lifeDisplayList_; break;
        default: return nullptr;
    }
    return index >= 0 && index < static_cast<int>(v->size()) ? (*v)[static_cast<size_t>(index)] : nullptr;
}

// The letters are the numeric list codes: 'c' is 99, 'd' 100, 'e' 101, 'f' 102, 'w' 119 and 'x'
// 120. Empty bar slots are null, hence the test in the search.
CSkill* CSkillMgr::FindSkillInList(int listCode, int id) const {
    auto find = [id](const auto& range) -> CSkill* {
        for (CSkill* s : range)
            if (s && s->id == id) return s;
        return nullptr;
    };
    switch (listCode) {
        case 'c': return find(bar_);
        case 'd': case 'e': case 'w': case 'x': return find(professionList_);
        case 'f': return find(lifeList_);
        default: return nullptr;
    }
}

// Sorts the skills into the life list, whatever the profession, and the list of the given
// profession. The same profession again changes nothing; ResetSkills sets -1 first to force a
// rebuild.
void CSkillMgr::SetProfession(int profession) {
    if (profession == profession_) return;
    profession_ = profession;
    professionList_.clear();
    lifeList_.clear();
    for (auto& s : skills_) {
        if (IsLifeSkill(s->id))
            lifeList_.push_back(s.get());
        else if (s->GetProfession() == profession)
            professionList_.push_back(s.get());
    }
}

void CSkillMgr::RefreshLifeSkills(int profession) {
    lifeDisplayList_.clear();
    for (CSkill* s : lifeList_) {
        s->s.greyed = !s->s.learned;
        lifeDisplayList_.push_back(s);
    }
    if (profession_ == 0) {
        // With profession_ 0 the list gets one extra skill, 13602 for a profession up to 3 and
        // 13601 above. The search before adding keeps repeated refreshes from adding it twice.
        const int extra = profession <= 3 ? 13602 : 13601;
        if (!FindSkillInList('d', extra))
            if (CSkill* s = FindSkill(extra)) professionList_.push_back(s);
    }
    if (profession == profession_)
        for (CSkill* s : professionList_) s->s.greyed = !s->s.learned;
}

void CSkillMgr::ResetSkills(int profession) {
    // First, because ending a trial copies the saved states back over skills_; done later it would
    // undo the reset.
    EndSimulation();
    for (auto& skill : skills_) {
        SkillState& s = skill->s;
        s.learned = s.usable = s.usable2 = s.greyed = s.disabled = 0;
        const uint8_t* r = FindResRecord(skill->id, 1);
        if (r) skill->SetRecordFrom(r);
        const uint8_t* rec = skill->Record();
        s.level = 1;
        s.extraValue = s.castTime = s.hitTime = 0;
        s.targetFlags = TargetFlags(rec, 8);
        s.range = RecI16(rec, sk::kRange);
        s.areaShape = rec[sk::kAreaShape];
        s.areaSize1 = RecI16(rec, sk::kAreaSize1);
        s.areaSize2 = 0;
        s.targetLimit = rec[sk::kTargetLimit];
        s.linkerId = s.linkedId = 0;
    }
    // No longer equal to the argument, so SetProfession rebuilds the lists even for an unchanged
    // profession.
    profession_ = -1;
    SetProfession(profession);
}

// A link is held at both ends: the linking skill has the target's id in linkedId, the target has
// the linker's id in linkerId. The target is released only if it still names this skill. `list`
// must be the one the skill comes from, or real and trial objects would mix.
void CSkillMgr::Unlink(CSkill& skill, std::vector<std::unique_ptr<CSkill>>& list) {
    if (skill.s.linkedId)
        for (auto& other : list)
            if (other->id == skill.s.linkedId && other->s.linkerId == skill.id) other->s.linkerId = 0;
    skill.s.linkerId = skill.s.linkedId = 0;
}

// Applies one entry to its skill; ids without an object are ignored. During a trial a server entry
// (not local) goes to the saved copy, so it leaves the trial alone and reaches skills_ when
// EndSimulation copies back. Hints compare old with new values and so must come before the fields
// are overwritten.
void CSkillMgr::ApplySkillEntry(const SkillEntry& e, bool local) {
    const uint8_t* record = FindResRecord(e.id, e.level);
    const bool toCopy = simulating_ && !local;
    CSkill* skill = toCopy ? FindSimSkill(e.id) : FindSkill(e.id);
    if (!skill) return;
    auto& list = toCopy ? simCopies_ : skills_;
    SkillState& s = skill->s;
    // Flag 0x2 takes the skill away: nothing else of the entry is used, its cooldown is cleared
    // and its link is dissolved.
    if (e.flags & 0x2) {
        s.learned = s.usable = s.usable2 = s.greyed = s.disabled = 0;
        s.level = 0;
        GameEvents().ClearCoolDown(e.id);
        Unlink(*skill, list);
        return;
    }
    if (!s.learned)
        WorldNotices().ShowActionHint(7);
    else if (e.level > s.level)
        WorldNotices().ShowActionHint(9);
    // These two skills give a hint when extraValue leaves 0, passes 200 or passes 500: 36, 37, 38
    // for 11005 and 39, 40, 41 for 11002. One change gives at most one hint, the lowest step
    // crossed: 150 to 600 shows base + 1.
    if (e.id == 11005 || e.id == 11002) {
        const int base = e.id == 11005 ? 36 : 39;
        const int before = s.extraValue, after = e.extraValue;
        if (before == 0 && after > 0)
            WorldNotices().ShowActionHint(base);
        else if (before <= 200 && after > 200)
            WorldNotices().ShowActionHint(base + 1);
        else if (before <= 500 && after > 500)
            WorldNotices().ShowActionHint(base + 2);
    }
    if (record) skill->SetRecordFrom(record);
    s.extraValue = e.extraValue;
    s.level = e.level;
    s.castTime = e.castTime;
    s.hitTime = e.hitTime;
    // The entry counts in tenths of a second: 15 becomes 1500 ms.
    s.cooldownMs = e.cooldown * 100;
    s.range = e.range;
    s.areaShape = e.areaShape;
    s.areaSize1 = e.areaSize1;
    s.areaSize2 = e.areaSize2;
    if (e.linkedSkill) {
        // Links only to another skill of the same list that nobody links to yet. The same entry
        // applied again finds the target taken and leaves both ids as they are.
        for (auto& other : list)
            if (other->id == e.linkedSkill && other.get() != skill && other->s.linkerId == 0) {
                other->s.linkerId = skill->id;
                s.linkedId = e.linkedSkill;
                break;
            }
    } else {
        Unlink(*skill, list);
    }
    s.targetLimit = e.targetLimit;
    s.classValue = e.classValue;
    // The high byte carries the flags from 0x100 up: high 1 and low 0x21 give 0x121.
    s.targetFlags = e.targetHigh << 8 | e.targetLow;
    s.kind = e.kind;
    s.manaCost = e.manaCost;
    s.entryValue1 = e.value1;
    s.entryValue2 = e.value2;
    // A skill changed in a trial is usable at once, though SimulatedChange sets flag 0x1, which
    // otherwise makes it unusable.
    if (local && simulating_) {
        s.usable = s.usable2 = 1;
    } else {
        s.usable = !(e.flags & 0x1);
        s.usable2 = !(e.flags & 0x4);
    }
    s.learned = 1;
    s.greyed = 0;
    // Last, as it reads the `usable` and `learned` just set.
    UpdateDisabled(*skill);
}

void CSkillMgr::ApplySkillList(const void* entries, size_t length, int count) {
    // Whole entries only: 100 bytes hold three of 32, and the rest is not read.
    const int present = static_cast<int>(std::min<size_t>(length / kSkillEntrySize, INT32_MAX));
    if (count > present) {
        LogError("skill list: %d entries announced, %d present", count, present);
        count = present;
    }
    const uint8_t* p = static_cast<const uint8_t*>(entries);
    for (int i = 0; i < count; ++i) {
        SkillEntry e;
        if (e.Read(p + static_cast<size_t>(i) * kSkillEntrySize, kSkillEntrySize) && e.id != 0)
            ApplySkillEntry(e, false);
    }
}

// Refills the bar from a count byte and two bytes per skill. The skills that were on it are
// unlearned first, so an empty or unreadable list leaves an empty bar.
void CSkillMgr::LoadActiveSkillBar(const void* list, size_t length) {
    for (CSkill*& slot : bar_) {
        if (slot) slot->s.learned = slot->s.usable = slot->s.disabled = 0;
        slot = nullptr;
    }
    ByteReader r(list, length);
    int8_t count = 0;
    if (!r.I8(count) || count <= 0) return;
    if (static_cast<size_t>(count) > r.Remaining() / 2) {
        LogError("skill bar: %d entries announced, %d present", count, static_cast<int>(r.Remaining() / 2));
        count = static_cast<int8_t>(r.Remaining() / 2);
    }
    has13011 = false;
    int ordinary = 0, special = 8;
    for (int i = 0; i < count; ++i) {
        uint8_t id = 0, unused = 0;
        r.U8(id);
        r.U8(unused);
        // The message holds only the offset from 13000: 11 stands for skill 13011.
        CSkill* s = FindSkill(13000 + id);
        if (!s) continue;
        s->s.learned = s->s.usable = 1;
        s->s.disabled = 0;
        if (s->id == 13011) has13011 = true;
        // Slots 0..7 take ordinary skills and those from 8 on the special ones, each in message
        // order. A skill that finds its part full is learned all the same but gets no slot.
        if (s->s.specialBar) {
            if (special < kSkillBarSlots) bar_[special++] = s;
        } else if (ordinary < 8) {
            bar_[ordinary++] = s;
        }
    }
}

// Decides from the player's states whether a usable, learned skill is blocked. The limit record
// has up to ten state entries: of those with mode 1 at least one state must be active, and one
// active state with mode 2 blocks at once. Without playerStates_ the old value stays; without a
// record the skill is not blocked.
void CSkillMgr::UpdateDisabled(CSkill& skill) {
    if (!playerStates_) return;
    skill.s.disabled = 0;
    if (!skill.s.usable || !skill.s.learned) return;
    const uint8_t* r = limits_ ? static_cast<const uint8_t*>(limits_->Find(skill.id)) : nullptr;
    if (!r) return;
    bool needsOne = false, metOne = false;
    for (int k = 0; k < 10; ++k) {
        const uint8_t* e = r + 4 + 8 * k;
        const int32_t state = RecI32(e, 0);
        if (state == 0) break;
        // The record holds state ids, the table wants indexes: 1002 asks for state 2.
        const bool active = playerStates_->HasState(state - kStateIdFirst);
        if (e[4] == 1) {
            needsOne = true;
            metOne = metOne || active;
        } else if (e[4] == 2 && active) {
            skill.s.disabled = 1;
            return;
        }
    }
    if (needsOne && !metOne) skill.s.disabled = 1;
}

void CSkillMgr::UpdateAllDisabled() {
    for (auto& s : skills_) UpdateDisabled(*s);
}

const uint8_t* CSkillMgr::FindDescRecord(int id, int level) const {
    return descs_ ? static_cast<const uint8_t*>(descs_->Find(Key(id, level))) : nullptr;
}

int CSkillMgr::PageIdOfKind(int pageKind) {
    // Indexed by the page kind of a record: kind 4 gives page 11, kind 7 page 1. Kinds outside
    // 1..15 give 0.
    static constexpr int kPageOfKind[] = {0, 13, 14, 15, 11, 10, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    return pageKind > 0 && pageKind < static_cast<int>(std::size(kPageOfKind)) ? kPageOfKind[pageKind] : 0;
}

// A skill counts as many points as its level: learned skills of levels 3 and 5 on the page make 8.
// Summed in 64 bits and clamped.
int CSkillMgr::GetUsedPoints(int kind, int pageId) const {
    if (kind != 100 && kind != 101 && kind != 119 && kind != 120) return 0;
    int64_t sum = 0;
    for (const CSkill* s : professionList_)
        if (s->s.learned && PageIdOfKind(s->Record()[sk::kPageKind]) == pageId) sum += s->s.level;
    return static_cast<int>(std::min<int64_t>(sum, INT32_MAX));
}

// Tests in turn the profession list, player level, prerequisite, points spent on the page, free
// skill points and money; the first failure answers. It changes nothing, and without a main player
// the level counts as 0.
bool CSkillMgr::PassesLearnTest(int id) const {
    if (!FindSkillInList('d', id)) return false;
    const uint8_t* r = FindDescRecord(id, 1);
    if (!r) return false;
    const CMainPlayer* player = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    const int32_t level = player ? player->Attrib().GetValue(42) : 0;
    if (level < r[sk::kReqLevel]) return false;
    // The first prerequisite the player has a skill object for decides.
    for (int i = 0; i < sk::kPrereqCount; ++i) {
        const int32_t pre = RecI32(r, sk::kPrereqs + i * sk::kPrereqStep);
        if (pre == 0) break;
        const CSkill* known = FindKnownSkill(pre);
        // A prerequisite without an object is passed over, and the next one is asked.
        if (!known) continue;
        if (!known->s.learned) return false;
        break;
    }
    // Below kSkillPageTier the points spent on the page do not matter.
    if (r[sk::kTier] >= kSkillPageTier &&
        GetUsedPoints(100, PageIdOfKind(r[sk::kPageKind])) < RecI16(r, sk::kPagePoints))
        return false;
    if (skillPoints <= 0) return false;
    const int64_t money = g_pItemMgr ? g_pItemMgr->GetMoney(-1) : 0;
    return money >= static_cast<int64_t>(RecI32(r, sk::kMoneyCost));
}

const CSkill* CSkillMgr::FindKnownSkill(int id) const {
    for (const auto& s : skills_)
        if (s->id == id) return s.get();
    return nullptr;
}

const SkillPage* CSkillMgr::FindSkillPage(int pageId) const {
    for (const SkillPage& p : pages_)
        if (p.pageId == pageId) return &p;
    return nullptr;
}

const SkillShowEntry* CSkillMgr::FindSkillShow(int key) const {
    // Key 0 means no show, so it must not match an entry that holds a 0.
    if (key == 0) return nullptr;
    for (const SkillShowEntry& e : showEntries_)
        if (e.v[0] == key || e.v[1] == key) return &e;
    return nullptr;
}

// Starts a trial: the real states are saved in simCopies_ and changes then go straight to skills_,
// so the lists and the bar show them at once. The trial has at least 50 points: 12 becomes 50, 80
// stays.
void CSkillMgr::StartSimulation() {
    if (simulating_) return;
    simulating_ = true;
    savedPoints_ = skillPoints;
    if (skillPoints <= 50) skillPoints = 50;
    simCopies_.clear();
    for (auto& s : skills_) {
        auto copy = std::make_unique<CSkill>(s->id, s->Record());
        copy->CopyStateFrom(*s);
        copy->show = s->show;
        simCopies_.push_back(std::move(copy));
    }
    simLastHit_ = simCopies_.empty() ? nullptr : simCopies_.front().get();
}

void CSkillMgr::EndSimulation() {
    if (!simulating_) return;
    simulating_ = false;
    skillPoints = savedPoints_;
    // Copy i belongs to skill i, as StartSimulation made the copies in the order of skills_.
    // Copying into the existing objects keeps the pointers in the lists valid.
    for (size_t i = 0; i < simCopies_.size() && i < skills_.size(); ++i) skills_[i]->CopyStateFrom(*simCopies_[i]);
    simCopies_.clear();
    simLastHit_ = nullptr;
}

// Makes the entry a server would send, from the record of the wanted level, and applies it as a
// local one. Each change costs one point; ending the trial restores the saved count.
void CSkillMgr::SimulatedChange(int id, int level, bool needSkill) {
    if (needSkill && !FindSkill(id)) return;
    const uint8_t* r = FindResRecord(id, level);
    SkillEntry e;
    e.id = static_cast<uint16_t>(id);
    e.flags = 0x1;
    e.level = static_cast<int8_t>(level);
    if (r) {
        e.castTime = RecI16(r, sk::kCastTime);
        e.cooldown = RecI16(r, sk::kCooldown);
        e.kind = static_cast<int8_t>(r[sk::kKind]);
        e.manaCost = RecI16(r, sk::kMana);
        e.value1 = r[sk::kUpgradeValue];
    }
    --skillPoints;
    ApplySkillEntry(e, true);
    // Sent after the points and the skill have changed, so listeners read the new values.
    DispatchGameEvent(1317, 0, 0);
    DispatchGameEvent(1238, 0, 0);
}

void CSkillMgr::UpgradeSkill(int id) {
    const CSkill* s = FindSkill(id);
    if (!s) return;
    // The level comes from skills_, so trial upgrades add up: 2 to 3, then 3 to 4.
    SimulatedChange(id, s->s.level + 1, true);
}

void CSkillMgr::LearnSkill(int id) { SimulatedChange(id, 1, false); }
