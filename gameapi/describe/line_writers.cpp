/*
 * Turns one item's or skill's records into coloured tooltip lines and answers the yes/no tests
 * those lines rest on. Item attributes, gem holes and wash holes are read from the item's own
 * block, while limits and card data come from the item manager. Requirements run through one table
 * that both the line writer and the wear test walk, with RequirementValue supplying the player's
 * side. Writers append to the caller's TextOut, so the order of calls is the order of the text.
 * Skill tests return bits or levels and write nothing.
 */
#include "gameapi/describe/line_writers.h"

#include <algorithm>
#include <string>

#include "core/log.h"
#include "gameapi/describe/quality.h"
#include "gameapi/describe/text_out.h"
#include "gameapi/game_api.h"
#include "world/item/item.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_mgr.h"
#include "net/world/pet_records.h"
#include "world/player/main_player.h"
#include "world/skill/rpg_attrib.h"
#include "world/skill/skill_mgr.h"

namespace {

constexpr int kAttackMin = 30, kAttackMax = 32;
constexpr int kLevel = 42, kAscended = 68, kUseRequirement = 133;
constexpr int kRefineContainer = 10;
constexpr int kAttribBadStates = 118, kAttribDodge = 127;
constexpr int kMale = 1;

// An equipment requirement: the attribute it is compared with and where the
// value lies (the block's eight values, or the description's ascension byte).
struct Requirement {
    int code;
    int blockIndex;  // -1: the description's ascension byte
};
// The table order is the order of the lines in the tooltip. Block indexes count 16-bit values, so
// {3, 4} compares attribute 3 with the value 8 bytes into the requirement block.
constexpr Requirement kEquipRequirements[] = {{kLevel, 0}, {kAscended, -1}, {1, 1},  {7, 2}, {9, 3},
                                              {3, 4},      {61, 5},         {5, 6}, {11, 7}};

// Index 0, the level, is read unsigned, while the other block values are signed. The ascension
// need is the one value that comes from the shared item description instead of the piece's own
// block.
int RequirementNeed(const CItem& item, const Requirement& r) {
    if (r.blockIndex < 0) return item.Record()[itemdesc::kAscension];
    if (r.blockIndex == 0) return RecU16(item.Attribs(), itemattr::kRequirements);
    return RecI16(item.Attribs(), itemattr::kRequirements + 2 * r.blockIndex);
}

// The colour code goes first so that it covers both the prefix and the attribute text: /C18 for a
// met need, /C20 for an unmet one.
void WriteNeed(TextOut& out, bool met, int code, int need) {
    std::string line;
    WriteAttribLine(line, code, need, false, false, false);
    out.Add(met ? "/C18" : "/C20");
    out.Add("需要");
    out.Add(line);
}

CMainPlayer* Player() { return ApiMainPlayer(); }

}  // namespace

int64_t RequirementValue(const CMainPlayer* player, int code) {
    if (!player) return 0;
    const CRPGAttrib& a = player->Attrib();
    if (code == kLevel || code == kAscended) return a.GetValue(code);
    // Widened before adding, so two large attribute values cannot overflow int.
    return int64_t{a.GetValue(code)} + a.GetValue(code + 1);
}

// Walks the list twice because the attack line must come first, wherever codes 30 and 32 stand in
// the list. Entries {30, 12} and {32, 20} give "攻击 12~20". Code 0 ends the list, so an entry
// behind a gap is not seen.
void WriteAttackAndAttribs(TextOut& out, const CItem& item) {
    int attack[2] = {};
    bool hasAttack = false;
    for (int i = 0; i < itemattr::kBaseAttribMax; ++i) {
        const uint8_t* e = item.Attribs() + itemattr::kBaseAttribs + itemattr::kBaseAttribSize * i;
        const int code = RecI16(e, 0);
        if (code == 0) break;
        // Only the minimum's code switches the attack line on; a maximum alone is not shown by
        // either pass.
        if (code == kAttackMin) hasAttack = true, attack[0] = RecI16(e, 2);
        if (code == kAttackMax) attack[1] = RecI16(e, 2);
    }
    if (hasAttack && (attack[0] > 0 || attack[1] > 0)) out.Addf("攻击 %d~%d\n", attack[0], attack[1]);
    for (int i = 0; i < itemattr::kBaseAttribMax; ++i) {
        const uint8_t* e = item.Attribs() + itemattr::kBaseAttribs + itemattr::kBaseAttribSize * i;
        const int code = RecI16(e, 0), value = RecI16(e, 2);
        if (code == 0) break;
        // The range check keeps codes outside the attribute table away from WriteAttribLine; zero
        // values would only add empty bonuses.
        if (code == kAttackMin || code == kAttackMax || code < 0 || code >= kAttribCount || value == 0) continue;
        std::string line;
        WriteAttribLine(line, code, value, false, false, true);
        out.Add(line);
    }
}

// On an identified piece the first three holes hold attributes and the later ones cards; otherwise
// every hole is a card hole. Example: five identified holes with attributes in two of the first
// three, a card in the fourth and nothing in the fifth write two attribute lines, the card's text
// and "槽数 1/2", and return 3.
int WriteHoleLines(TextOut& out, const CItem& item, int container) {
    const int holes = GemHoleCount(item);
    const bool identified = (item.GetStateValue() & itemattr::kStateFlownUp) != 0;
    int written = 0, counted = 0, filled = 0, percents = 0;
    bool missingLogged = false;
    for (int i = 0; i < holes; ++i) {
        const uint8_t* e = GemHoleEntry(item, i);
        const int id = RecI16(e, 0);
        if (identified && i < 3) {
            // An identified hole needs both an id and a value to show. These holes never enter the
            // filled/counted pair, which is about card holes alone.
            if (id == 0 || e[2] == 0) continue;
            out.Addf("%s +%d", GetAttribName(id), e[2]);
            if (container == kRefineContainer && g_pItemMgr) {
                if (const uint8_t* limit = g_pItemMgr->FindAttrLimit(item.id, id)) out.Addf("/%d", RecI32(limit, 8));
            }
            if (id == kAttribBadStates || id == kAttribDodge) out.Add("%");
            out.Add("\n");
            ++written;
            continue;
        }
        // An empty card hole raises the total but not the filled count.
        if (id == 0) {
            ++counted;
            continue;
        }
        // An id that is no card drops out of both counts, so the total can be lower than
        // GemHoleCount.
        if (!IsCardItem(id)) continue;
        ++counted;
        ++filled;
        ++written;
        const uint8_t* desc = g_pItemMgr ? g_pItemMgr->FindItemDesc(id) : nullptr;
        // On an identified piece a card of this kind shows its description text instead of an
        // attribute list. The text is taken by length, at most 512 bytes, and does not rely on a
        // terminator in the record.
        if (desc && desc[itemdesc::kEquipType] == itemdesc::kGemKindLetter && identified) {
            out.Add(std::string(reinterpret_cast<const char*>(desc + itemdesc::kText),
                                RecTextLen(desc, itemdesc::kText, 512)));
            out.Add("\n");
            continue;
        }
        const uint8_t* card = g_pItemMgr ? g_pItemMgr->FindCardDesc(id) : nullptr;
        if (!card) {
            // Logged once per call however many cards are missing; each missing one still gets its
            // own line and counts as filled.
            if (!missingLogged) LogMessage("无法找到卡片资源%d", id);
            missingLogged = true;
            out.Addf("no card %d\n", id);
            continue;
        }
        std::string lines;
        percents += WriteCardAttribs(lines, card);
        out.Add(lines);
    }
    // No line break follows the count, so the percentage note brings its own and a caller adding
    // more text must start a new line.
    if (counted > 0) out.Addf("%s %d/%d", identified ? "槽数" : "孔数", filled, counted);
    if (percents > 0) out.Add("\n(百分比加成只对本装备有效)");
    return written;
}

// Taiji equipment (positions 14..19) keeps its wash holes where other
// equipment keeps its soul attributes.
int WashHoleCount(const CItem& item) {
    const int position = item.GetPositionCode();
    if (position < kFirstTaijiPosition || position > kLastTaijiPosition) return 0;
    // The stored byte is read as signed, so 0x80 and above turn negative and clamp to 0 holes; the
    // upper bound keeps the loop inside the hole entries.
    return std::clamp<int>(static_cast<int8_t>(item.Attribs()[itemattr::kTaijiHoleCount]), 0, itemattr::kTaijiHoleMax);
}

// Writes the number without its attribute name. Stored 5 under 1401 shows "+1.5", 250 under 23
// shows "+2.5%", and 15 under 27 shows "+1.5".
void WriteWashHoleValue(TextOut& out, int attribute, int value) {
    const int v = value < 0 ? -value : value;
    if (attribute >= 1401 && attribute <= 1409)
        out.Addf("+%0.1f", v * 0.3);
    else if (attribute == 23 || attribute == 66)
        out.Addf("+%0.1f%%", v * 0.01);
    else if (attribute == 27)
        out.Addf("+%0.1f", v * 0.1);
    else
        out.Addf("+%d", v);
}

// The card supplies the attribute, divisor and maximum, while the hole stores just the card id and
// the rolled value. With divisor 100 and maximum 1000, a stored 250 shows 2 stars by integer
// division and 1000 shows the full mark.
int WriteWashHoleLines(TextOut& out, const CItem& item, int qualityColour) {
    const int holes = WashHoleCount(item);
    if (holes == 0) return 0;
    for (int i = 0; i < holes; ++i) {
        const uint8_t* e = item.Attribs() + itemattr::kTaijiHoles + 4 * i;
        const int id = RecU16(e, 0);
        const uint8_t* card = id != 0 && g_pItemMgr ? g_pItemMgr->FindCardDesc(id) : nullptr;
        // A hole without a known card gets no line but is still part of the count written at the
        // end.
        if (!card) continue;
        const int attribute = RecI16(card, cardrec::kFirstAttrib);
        const int value = RecI16(e, 2), divisor = RecI16(card, cardrec::kFirstDivisor);
        out.Addf("/C%.2d%s ", qualityColour, GetAttribName(attribute));
        WriteWashHoleValue(out, attribute, value);
        if (card[cardrec::kFirstPercent] == 1) out.Add("%");
        // A divisor of 0 counts the stored value itself, as the forge shows it.
        if (value == RecI16(card, cardrec::kFirstMax))
            out.Add("  /C17满★\n");
        else
            out.Addf("  /C17%d★\n", divisor != 0 ? value / divisor : value);
    }
    out.Addf("洗炼孔数: %d", holes);
    return holes;
}

// Meant to be called once for each value of met: every non-zero requirement then lands in exactly
// one of the two groups. Without a player the value compared is 0, so positive needs count as
// unmet.
void WriteRequirementLines(TextOut& out, const CItem& item, bool met) {
    const CMainPlayer* me = Player();
    for (const Requirement& r : kEquipRequirements) {
        const int need = RequirementNeed(item, r);
        if (need == 0) continue;
        if ((RequirementValue(me, r.code) >= need) == met) WriteNeed(out, met, r.code, need);
    }
}

void WriteUseRequirementLines(TextOut& out, const CItem& item, bool met) {
    const int need = RecI16(item.Record(), itemdesc::kUseRequirement);
    if (need == 0) return;
    if ((RequirementValue(Player(), kUseRequirement) >= need) == met) WriteNeed(out, met, kUseRequirement, need);
}

bool IsProfessionAllowed(const CItem& item, const CMainPlayer* player) {
    if (!player) return false;
    const int p = player->GetProfession();
    // The profession indexes a row of one-byte flags, so the range test must come before the read.
    return p >= 0 && p < itemdesc::kProfessionFlagCount && item.Record()[itemdesc::kProfessionFlags + p] != 0;
}

bool IsSexAllowed(const CItem& item, const CMainPlayer* player) {
    if (!player) return false;
    const int rule = item.Record()[itemdesc::kSexRule];
    const bool male = player->GetGender() == kMale;
    // Rule 1 admits males only, rule 2 everyone but males, and other values admit both.
    return !(rule == 1 && !male) && !(rule == 2 && male);
}

// Needs a player, the right profession and sex, the table's requirements and durability above 0. A
// piece can pass here and still show the line for code 11 as unmet, since WriteRequirementLines
// does not skip it.
bool CanWearNow(const CItem& item) {
    const CMainPlayer* me = Player();
    if (!me || !IsProfessionAllowed(item, me) || !IsSexAllowed(item, me)) return false;
    for (const Requirement& r : kEquipRequirements) {
        if (r.code == 11) continue;  // the wear test leaves the eighth value to the server
        if (RequirementValue(me, r.code) < RequirementNeed(item, r)) return false;
    }
    return RecU16(item.Attribs(), itemattr::kDurability) > 0;
}

int GetSkillRequirementBits(const CSkill& skill, const CMainPlayer* player) {
    const uint8_t* r = skill.Record();
    int bits = 0;
    if (RequirementValue(player, kLevel) < r[skillrec::kReqLevel]) bits |= 1;
    const int weapon = r[skillrec::kWeaponKind];
    // The record holds a mask of weapon kinds, and one shared bit with the worn weapon is enough.
    // A mask of 0 asks for no weapon; without an item manager a needed weapon counts as missing.
    if (weapon != 0 && !(g_pItemMgr && (g_pItemMgr->GetWeaponEquipType() & weapon))) bits |= 2;
    for (int i = 0; i < skillrec::kPrereqCount; ++i) {
        const int32_t pre = RecI32(r, skillrec::kPrereqs + i * skillrec::kPrereqStep);
        // The prerequisite list ends at its first 0.
        if (pre == 0) break;
        const CSkill* known = g_pSkillMgr ? g_pSkillMgr->FindSkill(pre) : nullptr;
        // A stored level of 0 still demands level 1. Failing the second prerequisite (i = 1) sets
        // bit value 8.
        const int need = std::max<int>(1, r[skillrec::kPrereqLevels + i]);
        if (!known || !known->s.learned || known->s.level < need) bits |= 4 << i;
    }
    return bits;
}

bool PetHasSkill(const uint8_t* petRecord, int32_t skillId) {
    if (!petRecord) return false;
    // The record's count is capped so that a larger one cannot run the loop past the skill bytes.
    const int n = std::min<int>(petRecord[petrec::kSkillCount], petrec::kMaxSkills);
    for (int i = 0; i < n; ++i)
        if (kPetSkillBase + petRecord[petrec::kSkills + i] == skillId) return true;
    return false;
}

int PetSkillLevelFor(int petLevel, const uint8_t* skillRecord) {
    if (!skillRecord) return 0;
    // A level 20 pet with learn level 15 gets 20 - 15 + 1 = 6, which a maximum of 5 cuts to 5. A
    // maximum of 0 means no cap beyond the int range.
    const int64_t level = int64_t{petLevel} - skillRecord[skillrec::kReqLevel] + 1;
    if (level <= 0) return 0;
    const int maxLevel = skillRecord[skillrec::kMaxLevel];
    return static_cast<int>(maxLevel > 0 ? std::min<int64_t>(level, maxLevel) : std::min<int64_t>(level, INT32_MAX));
}

int GetPetSkillLevel(const CItem* pet, const CSkill& skill) {
    if (!pet || !g_pItemMgr || !PetHasSkill(pet->Attribs(), skill.id)) return 0;
    // The item manager keeps the selected pet's live attributes.
    return PetSkillLevelFor(g_pItemMgr->petAttribs.GetValue(kLevel), skill.Record());
}
