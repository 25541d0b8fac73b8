/*
 * Builds the tooltip of an item, pet or skill as three texts, name, body and desc, written into
 * the buffers of a DescribeRequest with inline colour codes such as /C18. DescribeSlotThing finds
 * the thing by container and slot, and DescribeThing resets the outputs and picks a writer by
 * kind. The writers read values at fixed offsets in the description record and, for items, in the
 * attribute bytes. Skills split into a simple and a full layout, and the full one prepares its
 * extra sections first because their widest line decides how the title is centred.
 */
#include "gameapi/describe/describe_slot.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/log.h"
#include "gameapi/describe/line_writers.h"
#include "gameapi/describe/quality.h"
#include "gameapi/describe/text_out.h"
#include "gameapi/describe/vocabulary.h"
#include "gameapi/game_api.h"
#include "gameapi/slots/slot_lookup.h"
#include "gameapi/tooltip_sources.h"
#include "net/world/pet_records.h"
#include "platform/clock.h"
#include "world/game_data.h"
#include "world/item/item.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"
#include "world/world_features.h"

namespace {

// In these two containers a skill not yet learned is shown at level 1 together with its learning
// conditions; see DescribeFullSkill.
constexpr int kLearnListA = 119, kLearnListB = 120;
// Containers 103 to 118 and everything from 122 up are treated as holding nothing to describe, so
// 119, 120 and 121 still go through the slot lookup.
constexpr int kFirstUndescribed = 103, kLastUndescribed = 118, kFirstHostType = 122;
constexpr int kGiftCards = 19;
// A gift card of the jade market keeps its record's value, price, time and
// serial number in its first attribute words.
constexpr int kGiftValue = 0, kGiftPrice = 4, kGiftTime = 8, kGiftSerial = 12;
constexpr int kShopState = 3, kShopPetView = 0x20;
constexpr int kAttribLevel = 42, kAttribAscended = 68;
constexpr int kPassiveKind = 18;
// Upper bound of the search in SkillMaxLevel, so the loop ends even if every level asked for has a
// record.
constexpr int kMaxSkillLevel = 127;
// Upper limit, in bytes of text, of the width that the full skill layout centres its headings in.
constexpr int kSkillWidthMax = 33;

// Copies a fixed-width text field into a string of its own. The length comes from RecTextLen, so
// callers can pass c_str() to a %s format without relying on the field's own ending.
std::string RecText(const uint8_t* r, int at, int width) {
    return std::string(reinterpret_cast<const char*>(r + at), RecTextLen(r, at, width));
}
std::string ItemText(const uint8_t* r) { return RecText(r, itemdesc::kText, 512); }
std::string SkillText(const uint8_t* r) { return RecText(r, skillrec::kText, skillrec::kTextSize); }
std::string SkillName(const uint8_t* r) { return RecText(r, 4, 32); }

// Colour of a condition: /C16 when met, /C20 when not. The requirement bits mark what is not met,
// so callers pass them negated, as in Met(!(bits & 1)).
const char* Met(bool ok) { return ok ? "/C16" : "/C20"; }

CMainPlayer* Player() { return ApiMainPlayer(); }

void AddMapBan(TextOut& body, const CItem& item) {
    // The text starts with a newline because it is appended to a body whose last line may still be
    // open. Without game data no ban is reported.
    if (g_pGameData && g_pGameData->IsItemBannedOnMap(item.id)) body.Add("\n/C20此物品在当前地图禁止使用");
}

// ---- Equipment ------------------------------------------------------------------------------

void WriteRequirementsAndProfessions(TextOut& body, const CItem& item) {
    const CMainPlayer* me = Player();
    WriteRequirementLines(body, item, true);
    WriteRequirementLines(body, item, false);
    // The sex line appears just when the player fails the rule, so an allowed player sees nothing
    // about it.
    if (me && !IsSexAllowed(item, me)) body.Addf("/C20需要性别: %s\n", item.Record()[itemdesc::kSexRule] == 1 ? "男" : "女");
    body.Add("/C18可装备职业: \n");
    // One colour covers the whole list below: it tells whether the player's own profession is
    // allowed, not which of the listed ones match.
    body.Add(IsProfessionAllowed(item, me) ? "/C18" : "/C20");
    const uint8_t* flags = item.Record() + itemdesc::kProfessionFlags;
    // When every profession flag is set, one word for "general" replaces the list.
    if (std::all_of(flags, flags + itemdesc::kProfessionFlagCount, [](uint8_t f) { return f != 0; })) {
        body.Add("通用\n");
        return;
    }
    // The first requirement value decides how professions from index 6 up are named. With a value
    // of 100, index 7 prints its profession name and then its advanced title; with 101 it prints
    // the advanced title alone. Indices 0 to 5 print the profession name in both cases.
    const bool basicNames = RecU16(item.Attribs(), itemattr::kRequirements) < 101;
    for (int p = 0; p < itemdesc::kProfessionFlagCount; ++p) {
        if (!flags[p]) continue;
        if (p < 6 || basicNames) body.Addf("%s\n", GetProfessionName(p));
        if (p >= 6) body.Addf("%s\n", GetAdvancedTitle(p));
    }
}

void WriteCostumes(TextOut& body, const CItem& item) {
    for (int i = 0; i < 2; ++i) {
        // Two costume ids lie side by side as 16-bit values. A 0 is an empty place and is skipped
        // rather than ending the loop, so a costume in the second place still shows when the first
        // is empty.
        const int costume = RecU16(item.Record(), itemdesc::kCostumeIds + 2 * i);
        if (costume == 0) continue;
        const uint8_t* desc = g_pItemMgr ? g_pItemMgr->FindItemDesc(costume) : nullptr;
        body.Addf("/C17变装: %s\n", desc ? RecItemName(desc).c_str() : "");
        const uint8_t* card = g_pItemMgr ? g_pItemMgr->FindCardDesc(costume) : nullptr;
        // Without a card record there are no attributes to list, so the id is printed instead and
        // the loop goes on to the other costume.
        if (!card) {
            body.Addf("未知名卡 %d\n", costume);
            continue;
        }
        std::string lines;
        WriteCardAttribs(lines, card);
        body.Add(lines);
    }
}

void DescribeEquipment(DescribeRequest& r, const CItem& item) {
    TextOut name(r.name, r.nameSize), body(r.body, r.bodySize), desc(r.desc, r.descSize);
    const int qualityColour = GetQualityColorCode(GetItemQuality(item));
    // The colour code is optional for the name because the caller may want it plain. %.2d pads to
    // the two digits the codes have here, so 7 becomes /C07.
    if (r.prefix) name.Addf("/C%.2d", qualityColour);
    name.Add(DisplayName(item));
    if (item.GetRefineLevel() > 0) name.Addf("+%d", item.GetRefineLevel());

    const uint8_t* rec = item.Record();
    // This state bit gates both the upgrade label and the refine count below; without it neither
    // is printed.
    const bool refinable = (item.GetStateValue() & itemattr::kStateFlownUp) != 0;
    body.Addf("/C18(%s", GetEquipTypeName(item.GetPositionCode(), item.GetEquipType()));
    if (rec[itemdesc::kUnique]) body.Add(", 唯一");
    body.Add(")");
    if (refinable) body.Add(RecI32(rec, itemdesc::kUpgrade) != 0 ? "(可升级)" : "(当前不可升级)");
    body.Add("\n\n");
    if (rec[itemdesc::kBindable])
        body.Add(item.GetStateValue() & itemattr::kStateBound ? "/C18已绑定\n" : "/C18装备后绑定\n");
    WriteCostumes(body, item);
    // The byte is read as signed so that 0xFF becomes -1, the mark for "cannot be refined". Read
    // as unsigned it would be 255, miss the test for -1 and be printed as a limit. A 0 prints no
    // refine line.
    const int refineLimit = static_cast<int8_t>(rec[itemdesc::kRefineLimit]);
    if (refinable && refineLimit != 0) {
        if (refineLimit == -1)
            body.Add("/C19不能参与炼化\n");
        else
            body.Addf("/C19炼化次数: %d/%d\n", std::max(0, item.GetRefineLevel()), refineLimit);
    }
    body.Addf("/C19耐久度: %d/%d\n", RecU16(item.Attribs(), itemattr::kDurability),
              RecU16(item.Attribs(), itemattr::kDurabilityMax));
    WriteRequirementsAndProfessions(body, item);
    // The text ends with /C18 to switch back from the /C07 of the skill name, since a colour code
    // stays in force for what follows.
    if (const int skill = RecU16(rec, itemdesc::kCastSkill); skill != 0 && g_pSkillMgr)
        body.Addf("/C18绑定技能: \n/C07%s\n/C18", g_pSkillMgr->FindSkillName(skill, 1).c_str());
    body.Add("\n/C21");
    WriteAttackAndAttribs(body, item);
    body.Addf("重量 %d", item.GetWeight());
    // Values 1 to 5 have an element name; anything else, 0 included, prints no resistance line.
    if (const int element = rec[itemdesc::kElement]; element >= 1 && element <= 5)
        body.Addf("\n%s行抗性 %d", GetElementName(element), RecI16(item.Attribs(), itemattr::kElementValue));
    if (item.GetInlayCount() > 0) {
        body.Addf("\n\n/C%.2d", qualityColour);
        // The result of WriteHoleLines goes back to the caller through the request. DescribeThing
        // sets it to 0 beforehand, so a piece without inlays reports 0.
        r.holes = WriteHoleLines(body, item, r.container);
    }
    if (WashHoleCount(item) > 0) {
        body.Add("\n\n");
        WriteWashHoleLines(body, item, qualityColour);
    }
    std::string soulLines;
    GetTooltipSources().BuildSoulAttribText(item, soulLines);
    if (!soulLines.empty()) {
        body.Add("\n");
        body.Add(soulLines);
    }
    // For equipment the description text goes to desc alone, while pets and other items repeat it
    // in the body.
    desc.Add(ItemText(rec));
    AddMapBan(body, item);
}

// ---- Pet egg ------------------------------------------------------------------------------

void DescribePet(DescribeRequest& r, const CItem& item) {
    TextOut name(r.name, r.nameSize), body(r.body, r.bodySize), desc(r.desc, r.descSize);
    const uint8_t* rec = item.Attribs();
    // An egg counts as unhatched by its flag or by having no template id. Either case hides the
    // stats, skills and fruit lines, which depend on a real pet record.
    const bool unhatched = rec[petrec::kUnhatched] != 0 || RecI32(rec, petrec::kTemplate) == 0;
    const NpcInteract* npc = g_pGameData ? &g_pGameData->npcInteract() : nullptr;
    // The buyer's view needs all of these: the egg lies among the shop goods or in the basket, the
    // NPC dialogue is in the shop state, and its parameter has the pet view bit. Looking at an egg
    // in one's own bag while the shop is open gives the owner's view.
    const bool shopView = (r.container == slotkind::kShopGoods || r.container == slotkind::kBasket) && npc &&
                          npc->state == kShopState && (npc->param & kShopPetView);
    const std::string species = RecItemName(item.Record());
    const std::string petName = RecText(rec, petrec::kName, petrec::kNameSize);
    // The pet's own name shows just for a hatched pet outside the shop that has one; otherwise the
    // species name stands in.
    name.Add(unhatched || shopView || petName.empty() ? species : petName);
    body.Add("/C18(");
    if (unhatched)
        body.Add("未孵化");
    else if (shopView)
        body.Add(species);
    else
        body.Addf("%s%s", petName.c_str(), species.c_str());
    body.Add(")\n\n");
    if (const int awake = rec[petrec::kAwakening]; awake > 0) body.Addf("/C21觉醒等级: %d\n", awake);
    if (unhatched) {
        body.Addf("/C21类别: %s\n", species.c_str());
    } else {
        // The compact pet record is expanded into an attribute set first, so the lines below can
        // read strength, wisdom, stamina and agility at indices 1, 3, 5 and 7 and the level at 42.
        CRPGAttrib a;
        PetRecordToAttribs(rec, a);
        PetGrowLooks grow;
        // If no growth entry exists for the template, both the holy line and the transform line
        // are left out.
        if (Features().FindPetGrow(RecI32(rec, petrec::kTemplate), grow)) {
            if (rec[petrec::kHolyState] >= 1) body.Add("/C17已圣化\n");
            body.Add(grow.transformItem != 0 ? "/C17已有变形功能\n" : "/C17未有变形功能\n");
        }
        const char* diet = GetDietName(rec[petrec::kHabit]);
        if (shopView) {
            // The buyer needs the pet's level and the honour (attribute 68)
            // its description asks of a buyer.
            body.Addf("/C21食性: %s\n力量: %d\n智慧: %d\n体力: %d\n敏捷: %d\n等级需求: %d\n荣誉需求: %d\n", diet,
                      a.GetValue(1), a.GetValue(3), a.GetValue(5), a.GetValue(7), a.GetValue(kAttribLevel),
                      item.Record()[itemdesc::kAscension]);
        } else {
            body.Addf("/C21性别: %s\n食性: %s\n等级: %d\n力量: %d\n智慧: %d\n体力: %d\n敏捷: %d\n饥饿: %d\n信任: %d\n",
                      GetPetSexName(rec[petrec::kGender]), diet, a.GetValue(kAttribLevel), a.GetValue(1), a.GetValue(3),
                      a.GetValue(5), a.GetValue(7), rec[petrec::kHunger], rec[petrec::kTrust]);
            body.Add("拥有技能:\n");
            const int level = a.GetValue(kAttribLevel);
            // The count comes from the record itself, so it is capped at kMaxSkills to keep the
            // loop inside the skill bytes.
            const int count = std::min<int>(rec[petrec::kSkillCount], petrec::kMaxSkills);
            for (int i = 0; i < count; ++i) {
                // Each skill is stored as one byte counted from kPetSkillBase: a stored 5 means
                // skill id kPetSkillBase + 5. Ids without a level 1 record are skipped.
                const int id = kPetSkillBase + rec[petrec::kSkills + i];
                const uint8_t* s = g_pSkillMgr ? g_pSkillMgr->FindDescRecord(id, 1) : nullptr;
                if (!s) continue;
                // The record holds no skill levels here; the level shown is worked out from the
                // pet's level and the skill's record.
                body.Addf("%s %d\n", SkillName(s).c_str(), PetSkillLevelFor(level, s));
            }
        }
    }
    const std::string text = ItemText(item.Record());
    body.Addf("说明: %s", text.c_str());
    desc.Add(text);
    if (!unhatched) {
        const int holy = rec[petrec::kHolyState];
        // The holy state selects the fruit counter and its limit together: any state but 0 uses
        // the holy fruit pair, 0 the love fruit pair. Keep the two choices in step, or the points
        // would be shown against the wrong limit.
        const int points = RecI16(rec, holy ? petrec::kHolyFruit : petrec::kLoveFruit);
        const int most = Features().GetPetFruitMaxPoints(holy != 0);
        // The care bonus: love fruits the pet has eaten.
        if (const int care = RecI16(rec, petrec::kLoveFruit); care > 0)
            body.Addf("\n最多加成%d个自由点数，已成功使用宠爱PP果增加%d点自由点。", Features().GetPetFruitMaxPoints(false), care);
        // State 1 has a limit 70 points below the one Features() returns, while state 2 shows it
        // in full. If that limit were 100, state 1 would print 30 and state 2 would print 100.
        if (holy == 1)
            body.Addf("\n/C17宠物已圣化，最多加成%d个自由点数，已成功使用圣化PP果增加%d点自由点", most - 70, points);
        else if (holy == 2)
            body.Addf("\n/C17宠物已黄金圣化，最多加成%d个自由点数，已成功使用圣化PP果增加%d点自由点", most, points);
        else
            body.Add("\n/C17该宠物 未圣化");
    }
    AddMapBan(body, item);
}

// ---- Consumables, collectibles, cards --------------------------------------------------------------

void DescribeItem(DescribeRequest& r, const CItem& item) {
    TextOut name(r.name, r.nameSize), body(r.body, r.bodySize), desc(r.desc, r.descSize);
    const uint8_t* rec = item.Record();
    // A named-item soul takes the colour of its level.
    if (const char* colour = GetTooltipSources().GetSoulColorCode(item))
        name.Addf("%s%s", colour, RecItemName(rec).c_str());
    else
        name.Add(RecItemName(rec));

    const bool consumable = item.IsConsumable();
    body.Addf("/C18(%s", consumable ? "消耗品" : "收集品");
    if (rec[itemdesc::kUnique]) body.Add(", 唯一");
    body.Add(")\n\n");
    if (consumable) {
        WriteUseRequirementLines(body, item, true);
        WriteUseRequirementLines(body, item, false);
    }
    if (item.GetWeight() != 0) body.Addf("/C21重量: %d\n", item.GetWeight());
    if (consumable) {
        // Rule 1 admits players before ascension and rule 2 players after it, so the two colour
        // choices are mirror images: an ascended player sees /C20 for rule 1 and /C21 for rule 2.
        // Other values mean no limit.
        const int rule = rec[itemdesc::kAscension];
        const bool ascended = RequirementValue(Player(), kAttribAscended) > 0;
        if (rule == 1)
            body.Addf("%s限制: 仅限飞升前玩家使用\n", ascended ? "/C20" : "/C21");
        else if (rule == 2)
            body.Addf("%s限制: 仅限飞升后玩家可使用\n", ascended ? "/C21" : "/C20");
        else
            body.Add("/C21限制: 无\n");
    }
    body.Add("/C21");
    if (item.IsCard()) {
        WriteCardFitting(body, RecU16(rec, itemdesc::kCardFit));
        // Cards of the letter gem kind skip the attribute lookup, and so also the log message for
        // a card without a record.
        if (rec[itemdesc::kEquipType] != itemdesc::kGemKindLetter) {
            if (const uint8_t* card = g_pItemMgr ? g_pItemMgr->FindCardDesc(item.id) : nullptr) {
                std::string lines;
                WriteCardAttribs(lines, card);
                body.Add(lines);
            } else {
                // A card without a record is logged and the tooltip goes on without attribute
                // lines.
                LogMessage("无法找到卡片资源%d", item.id);
            }
        }
    }
    const std::string text = ItemText(rec);
    body.Addf("说明: %s", text.c_str());
    desc.Add(text);
    if (r.container == kGiftCards) {
        // A time of 0 or below is not converted and shows as 0/0/0. Otherwise it becomes local
        // time with padded fields, for example 2024/03/05 09:07:02.
        const int32_t when = item.AttribI32(kGiftTime);
        std::string date = "0/0/0";
        if (when > 0) {
            const platform::LocalTime t = platform::LocalTimeAt(when);
            char buf[40];
            std::snprintf(buf, sizeof buf, "%d/%.2d/%.2d %.2d:%.2d:%.2d", t.year, t.month, t.day, t.hour, t.minute, t.second);
            date = buf;
        }
        char lines[256];
        std::snprintf(lines, sizeof lines, "\n面值: %d\n价格: %d\n时间: %s\n序号: %d", item.AttribI32(kGiftValue),
                      item.AttribI32(kGiftPrice), date.c_str(), item.AttribI32(kGiftSerial));
        // The gift card lines go into both texts, so a view that shows desc alone still has the
        // value and serial number.
        body.Add(lines);
        desc.Add(lines);
    }
    std::string soulLines;
    GetTooltipSources().BuildSoulItemTooltip(item, soulLines);
    if (!soulLines.empty()) {
        body.Add("\n");
        body.Add(soulLines);
    }
    AddMapBan(body, item);
    // Either end of the validity period may be 0, meaning open. With from 0 and until 1000, the
    // item still counts as valid at second 1000 and is marked invalid from 1001.
    const int32_t from = RecI32(rec, itemdesc::kValidFrom), until = RecI32(rec, itemdesc::kValidUntil);
    if ((from != 0 || until != 0) && g_pGameData) {
        // The comparison uses the server's time, so the player's local clock does not affect it.
        const int32_t now = g_pGameData->GetServerSeconds();
        if ((from != 0 && now < from) || (until != 0 && now > until)) body.Add("\n/C20此物品当前无效");
    }
}

// ---- Skills --------------------------------------------------------------------------------------

int SkillMaxLevel(const CSkill& skill) {
    // The record's own maximum wins if above 0. Otherwise levels are counted upwards from 1 until
    // a record is lacking: records for 1, 2, 3 and 5 give 3. Without a skill manager the result is
    // 0, so DescribeFullSkill offers no next level.
    if (const int m = skill.Record()[skillrec::kMaxLevel]; m > 0) return m;
    int level = 0;
    while (g_pSkillMgr && level < kMaxSkillLevel && g_pSkillMgr->FindDescRecord(skill.id, level + 1)) ++level;
    return level;
}

const char* SkillCategory(const CSkill& skill) {
    // The id tests come before the switch because life and pet skills do not use its kinds: a pet
    // skill is either passive or active, even if its kind is 1 or 2.
    if (IsLifeSkill(skill.id)) return "生活技能";
    const int kind = skill.Record()[skillrec::kKind];
    if (IsPetSkill(skill.id)) return kind == kPassiveKind ? "被动技能" : "主动技能";
    switch (kind) {
    case 1: return "目标攻击";
    case 2: return "范围攻击";
    case 17: return "蓄力攻击";
    default: return "被动技能";
    }
}

int64_t SimpleMana(const CSkill& skill, int proficiency) {
    const uint8_t* r = skill.Record();
    const int base = RecI16(r, skillrec::kMana);
    if (IsLifeSkill(skill.id)) {
        // A life skill's cost moves with proficiency above a starting point, rounded towards zero.
        // With base 10, start 20, step 5 and span 10, proficiency 45 gives 10 + 25 * 5 / 10 = 22.
        // The span test prevents a division by zero, and the 64-bit product avoids overflow.
        const int start = RecI16(r, skillrec::kProficiencyStart), step = RecI16(r, skillrec::kProficiencyStep),
                  span = RecI16(r, skillrec::kProficiencySpan);
        if (proficiency > start && span > 0) return base + int64_t{proficiency - start} * step / span;
        return base;
    }
    // For other skills the rise per level is read from the level 2 record and not from the skill's
    // own. Base 10 and a rise of 3 give 10 + 3 * 3 = 19 at level 4. Level 0 costs the same as
    // level 1, and without a level 2 record the base stands.
    const uint8_t* second = g_pSkillMgr ? g_pSkillMgr->FindDescRecord(skill.id, 2) : nullptr;
    const int perLevel = second ? RecI16(second, skillrec::kManaPerLevel) : 0;
    return int64_t{perLevel} * std::max(0, skill.s.level - 1) + base;
}

void DescribeSimpleSkill(DescribeRequest& r, const CSkill& skill) {
    TextOut name(r.name, r.nameSize), body(r.body, r.bodySize), desc(r.desc, r.descSize);
    const uint8_t* rec = skill.Record();
    name.Addf("%s(%s)", SkillName(rec).c_str(), SkillCategory(skill));
    // The brief form stops after name and description and writes nothing to the body.
    if (r.brief) {
        desc.Add(SkillText(rec));
        return;
    }
    // A set bit means a requirement that is not met: 1 for the character level, 2 for the weapon
    // and 4 << i for prerequisite i, so the third prerequisite is bit 16. The full skill layout
    // reads the same bits.
    const int bits = GetSkillRequirementBits(skill, Player());
    body.Add("需求:\n");
    body.Addf("%s角色等级 %d\n", bits & 1 ? "/C20" : "/C18", rec[skillrec::kReqLevel]);
    if (const int weapon = rec[skillrec::kWeaponKind])
        body.Addf("%s装备武器 %s\n", bits & 2 ? "/C20" : "/C18", GetWeaponKindName(weapon));
    body.Add("/C18能力:\n");
    const int proficiency = skill.s.extraValue;
    if (IsLifeSkill(skill.id)) {
        if (proficiency == 0)
            body.Add("熟练度 无\n");
        else
            body.Addf("熟练度 %d\n", proficiency);
    } else if (IsPetSkill(skill.id)) {
        // A pet skill's level depends on the pet that has it, so it is taken from the selected
        // pet; with none selected the line is left out.
        if (const CItem* pet = g_pItemMgr ? g_pItemMgr->GetSelectedPet() : nullptr)
            body.Addf("等级 %d\n", GetPetSkillLevel(pet, skill));
    } else {
        body.Addf("等级 %d\n", skill.s.level);
    }
    // The cast makes the argument match %lld on platforms where int64_t is a plain long.
    body.Addf("消耗法力 %lld\n", static_cast<long long>(SimpleMana(skill, proficiency)));
    for (int i = 0; i < skillrec::kPrereqCount; ++i) {
        const int32_t pre = RecI32(rec, skillrec::kPrereqs + i * skillrec::kPrereqStep);
        // The list of prerequisites ends at the first 0; entries after it are not looked at.
        if (pre == 0) break;
        if (i == 0) body.Add("前置技能:\n");
        const std::string preName = g_pSkillMgr ? g_pSkillMgr->FindSkillName(pre, 1) : std::string();
        // A stored prerequisite level of 0 is shown as 1.
        body.Addf("%s%s %d\n", bits & (4 << i) ? "/C20" : "/C18", preName.c_str(), std::max<int>(1, rec[skillrec::kPrereqLevels + i]));
    }
    const std::string text = SkillText(rec);
    body.Addf("/C18说明:%s", text.c_str());
    desc.Add(text);
}

// The money of a cost, gold, silver and copper each only when above 0.
std::string MoneyText(int64_t cost) {
    // One gold is 1000 silver and one silver 1000 copper: 2005030 gives 2 gold, 5 silver and 30
    // copper. A cost of 0 gives an empty string.
    std::string out;
    if (cost / 1000000 > 0) out += std::to_string(cost / 1000000) + "金";
    if (cost / 1000 % 1000 > 0) out += std::to_string(cost / 1000 % 1000) + "银";
    if (cost % 1000 > 0) out += std::to_string(cost % 1000) + "铜";
    return out;
}

// The extra sections of a full skill are built here before the body is written, since their widest
// line is needed to centre the title. The arrays start zeroed, so an empty learn text means that
// section was not written.
struct FullSkillTexts {
    char learn[2048] = {};
    char next[2048] = {};
    int widest = 0;  // the longest hint or next-level line
};

// Widths are byte lengths, the same measure DescribeFullSkill uses for the description and the
// name. The extra argument allows for text that is printed apart from the line.
void NoteWidth(FullSkillTexts& t, const char* line, int extra = 0) {
    t.widest = std::max(t.widest, static_cast<int>(std::strlen(line)) + extra);
}

// "需要<series>系已投入技能点数: <points>" for pages above 5; true when met.
bool WriteSeriesLine(TextOut& out, FullSkillTexts& t, const uint8_t* rec) {
    const int pageKind = rec[skillrec::kPageKind];
    if (pageKind <= 5) return true;
    const int need = RecI16(rec, skillrec::kPagePoints);
    // Without a skill manager the condition counts as met. The number is printed either way, and
    // its colour shows the result.
    const bool ok = !g_pSkillMgr || g_pSkillMgr->GetUsedPoints(100, CSkillMgr::PageIdOfKind(pageKind)) >= need;
    char line[128];
    std::snprintf(line, sizeof line, "需要%s系已投入技能点数: ", GetSeriesName(rec[skillrec::kSeries]));
    // The line is measured without its number, and the 2 makes up for that.
    NoteWidth(t, line, 2);
    out.Addf("/C01%s%s%d\n", line, Met(ok), need);
    return ok;
}

void Hint(TextOut& out, FullSkillTexts& t, const char* colour, const char* text) {
    // The hint is measured without its colour code, which takes no room on screen.
    NoteWidth(t, text);
    out.Addf("%s%s\n", colour, text);
}

void WriteLearnSection(FullSkillTexts& t, const CSkill& skill, const uint8_t* rec, int bits) {
    TextOut out(t.learn, sizeof t.learn);
    out.Add("/C01前置技能: ");
    for (int i = 0; i < skillrec::kPrereqCount; ++i) {
        const int32_t pre = RecI32(rec, skillrec::kPrereqs + i * skillrec::kPrereqStep);
        if (pre == 0) break;
        out.Addf("%s%s  ", Met(!(bits & (4 << i))), g_pSkillMgr ? g_pSkillMgr->FindSkillName(pre, 1).c_str() : "");
    }
    out.Add("\n");
    const int64_t cost = RecI32(rec, skillrec::kMoneyCost);
    // Without an item manager the player's money counts as 0, which still covers a skill that
    // costs nothing.
    const bool money = (g_pItemMgr ? g_pItemMgr->GetMoney(-1) : 0) >= cost;
    out.Addf("/C01需要金钱: %s%s\n", Met(money), MoneyText(cost).c_str());
    out.Addf("/C01需要等级: %s%d\n", Met(!(bits & 1)), rec[skillrec::kReqLevel]);
    const bool series = WriteSeriesLine(out, t, rec);
    out.Add("\n");
    const bool points = g_pSkillMgr && g_pSkillMgr->skillPoints > 0;
    // Learning needs a free skill point, the money, the series points and no requirement bit set
    // at all, so an unsuitable weapon or an unlearned prerequisite blocks this hint too.
    if (points && money && series && bits == 0) {
        Hint(out, t, "/C16", "点击技能学习按钮以学习这个技能");
    } else if (skill.s.learned) {
        Hint(out, t, "/C20", "您已经学会这个技能");
    } else {
        if (!points) Hint(out, t, "/C20", "您现在的剩余技能点数为0");
        Hint(out, t, "/C20", "您现在无法学习这个技能");
    }
}

void WriteCastLines(TextOut& out, const uint8_t* rec) {
    out.Addf("消耗: %d点法力\n", RecI16(rec, skillrec::kMana));
    // Cast time is stored in thousandths of a second and the interval in tenths: 1500 prints as
    // 1.5 and an interval of 25 as 2.5. %g drops trailing zeros, so 2000 prints as 2.
    const int cast = RecI16(rec, skillrec::kCastTime);
    if (cast == 0)
        out.Add("技能吟唱: 瞬发\n");
    else
        out.Addf("技能吟唱: %g秒\n", cast * 0.001);
    out.Addf("技能间隔: %g秒\n", RecI16(rec, skillrec::kCooldown) * 0.1);
}

void WriteNextSection(FullSkillTexts& t, const CSkill& skill, const uint8_t* next, int bits) {
    // The figures here come from the next level's record, while the requirement bits and the
    // usable and disabled flags belong to the skill as it stands now.
    TextOut out(t.next, sizeof t.next);
    const std::string text = SkillText(next);
    NoteWidth(t, text.c_str());
    out.Addf("%s\n", text.c_str());
    WriteCastLines(out, next);
    out.Addf("/C01需要等级: %s%d\n", Met(RequirementValue(Player(), kAttribLevel) >= next[skillrec::kReqLevel]),
             next[skillrec::kReqLevel]);
    const bool series = WriteSeriesLine(out, t, next);
    const bool weaponMissing = (bits & 2) != 0;
    if (weaponMissing) out.Addf("/C01装备需求: /C20%s\n", GetWeaponKindName(next[skillrec::kWeaponKind]));
    const int bound = RecI32(next, skillrec::kBoundItem);
    bool boundMissing = false;
    if (bound != 0 && g_pItemMgr) {
        const CItemContainer* worn = g_pItemMgr->GetActiveEquipContainer();
        // A bound item must be worn in the active equipment; with no such container it counts as
        // not worn. The check is skipped if the record names no item or there is no item manager.
        boundMissing = !worn || worn->FindItem(bound) < 0;
        if (boundMissing) {
            const uint8_t* d = g_pItemMgr->FindItemDesc(bound);
            out.Addf("/C01装备绑定: /C20%s\n", d ? RecItemName(d).c_str() : "");
        }
    }
    const bool points = g_pSkillMgr && g_pSkillMgr->skillPoints > 0;
    const bool levelOk = RequirementValue(Player(), kAttribLevel) >= next[skillrec::kReqLevel];
    // Two separate hints follow. This one is about upgrading and looks at points, level and
    // series; the weapon and the bound item matter just to the hint about use below.
    if (points && levelOk && series) {
        Hint(out, t, "/C16", "点击技能升级按钮以升级这个技能");
    } else {
        if (!points) Hint(out, t, "/C20", "您现在的剩余技能点数为0");
        Hint(out, t, "/C20", "您现在无法升级这个技能");
    }
    const bool passive = skill.Record()[skillrec::kKind] == kPassiveKind;
    // The map ban is asked about after the other conditions hold, so a skill that cannot be used
    // anyway gets the general message instead.
    if (skill.s.usable && !skill.s.disabled && !weaponMissing && !boundMissing) {
        if (g_pGameData && g_pGameData->IsSkillBannedOnMap(skill.id))
            Hint(out, t, "/C20", passive ? "此技能在当前地图禁止生效" : "此技能在当前地图禁止使用");
        else
            Hint(out, t, "/C16", passive ? "被动技能自动生效" : "双击或拖曳至快捷栏以使用这个技能");
    } else {
        Hint(out, t, "/C20", passive ? "此技能现在无法生效" : "您现在无法使用这个技能");
    }
}

void DescribeFullSkill(DescribeRequest& r, const CSkill& skill, bool shortcut) {
    TextOut name(r.name, r.nameSize), body(r.body, r.bodySize), desc(r.desc, r.descSize);
    const uint8_t* own = skill.Record();
    const bool learnList = r.container == kLearnListA || r.container == kLearnListB;
    const bool unlearnedEntry = learnList && !skill.s.learned;
    // An unlearned entry of a learning list is described at level 1, and other skills at level 1
    // or above, so a stored level of 0 does not ask for a level 0 record.
    const int level = unlearnedEntry ? 1 : std::max(1, static_cast<int>(skill.s.level));
    const uint8_t* rec = g_pSkillMgr ? g_pSkillMgr->FindDescRecord(skill.id, level) : nullptr;
    // If the manager has no record for that level, the record the skill itself carries is used, so
    // rec is set from here on.
    if (!rec) rec = own;
    const std::string skillName = SkillName(rec), text = SkillText(rec);
    desc.Add(text);
    if (r.brief) {
        name.Add(skillName);
        return;
    }
    const int bits = GetSkillRequirementBits(skill, Player());
    auto t = std::make_unique<FullSkillTexts>();
    const uint8_t* next = nullptr;
    if (unlearnedEntry) {
        WriteLearnSection(*t, skill, rec, bits);
    } else if (skill.s.learned) {
        // The next level is looked up for learned skills below their maximum, but not for
        // shortcuts, whose tooltip stays at the current level. If it stays null, the section is
        // left out.
        if (!shortcut && level < SkillMaxLevel(skill) && g_pSkillMgr) next = g_pSkillMgr->FindDescRecord(skill.id, level + 1);
        if (next) WriteNextSection(*t, skill, next, bits);
    } else {
        TextOut out(t->learn, sizeof t->learn);
        out.Addf("/C01需要等级: %s%d\n", Met(!(bits & 1)), rec[skillrec::kReqLevel]);
        WriteSeriesLine(out, *t, rec);
        out.Add("\n");
        Hint(out, *t, "/C20", "您还未学会这个技能");
    }
    // The width is that of the longest text, capped at 33. With a 60 byte description and a 9 byte
    // name, the name gets (33 - 9) / 2 = 12 leading spaces. The 6 and 8 further down are the
    // widths assumed for the level line and the heading.
    const int width = std::min(kSkillWidthMax, std::max(static_cast<int>(text.size()), t->widest));
    name.Spaces((width - static_cast<int>(skillName.size())) / 2);
    name.Addf("%s%s", "/C10", skillName.c_str());
    body.Spaces((width - 6) / 2);
    body.Addf("/C18等级: %d\n", level);
    body.Addf("/C11%s\n", text.c_str());
    WriteCastLines(body, rec);
    // At most one section follows the cast lines: conditions for a skill not learned, or the next
    // level for a learned one. Each path above fills just its own buffer.
    if (t->learn[0]) {
        body.Add(t->learn);
    } else if (next) {
        body.Add("/C11");
        body.Spaces((width - 8) / 2);
        body.Add("下一等级\n");
        body.Add(t->next);
    }
}

bool IsSimpleSkill(const CSkill& skill) {
    // Life skills and pet skills of page kinds up to 5 use the simple layout; a pet skill of a
    // higher page kind gets the full one.
    return IsLifeSkill(skill.id) || (IsPetSkill(skill.id) && skill.Record()[skillrec::kPageKind] <= 5);
}

}  // namespace

// The name a named-item soul gives the piece, else its own.
std::string DisplayName(const CItem& item) {
    std::string soulName;
    if (GetTooltipSources().FormatSoulItemName(item, soulName) && !soulName.empty()) return soulName;
    return RecItemName(item.Record());
}

int WornWeaponKind() { return g_pItemMgr ? g_pItemMgr->GetWeaponEquipType() : 0; }

void DescribeSkill(DescribeRequest& r, const CSkill& skill) {
    // Skills turn centring off, while DescribeThing turns it on for items. Called directly, this
    // function does not reset the buffers or r.holes as DescribeThing does.
    r.centre = 0;
    if (IsSimpleSkill(skill))
        DescribeSimpleSkill(r, skill);
    else
        DescribeFullSkill(r, skill, false);
}

CItem* DescribeThing(DescribeRequest& r, CItem* thing) {
    // These temporaries are made for their effect on the three buffers and come before the early
    // returns, so an empty slot does not leave the previous tooltip's text standing.
    TextOut(r.name, r.nameSize);
    TextOut(r.desc, r.descSize);
    TextOut(r.body, r.bodySize);
    r.holes = 0;
    r.centre = 1;
    if (!thing || !Player()) return nullptr;
    // A shortcut to a skill is resolved by id to the player's skill, and that skill is returned
    // instead of the shortcut. Other shortcuts carry on to the item writers below.
    if (thing->kind == kItemShortcut && IsSkillKind(thing->sourceContainer)) {
        CSkill* skill = g_pSkillMgr ? g_pSkillMgr->FindSkill(thing->id) : nullptr;
        if (!skill) return nullptr;
        r.centre = 0;
        if (IsSimpleSkill(*skill))
            DescribeSimpleSkill(r, *skill);
        else
            DescribeFullSkill(r, *skill, true);
        return skill;
    }
    if (thing->kind == kItemSkill) {
        // The cast relies on the kind just tested: a thing marked kItemSkill has to be a CSkill.
        DescribeSkill(r, static_cast<const CSkill&>(*thing));
        return thing;
    }
    // The order matters if a thing answers to more than one test: pet comes first, then equipment,
    // and whatever is left is described as an ordinary item.
    if (thing->IsPet())
        DescribePet(r, *thing);
    else if (thing->IsEquipment())
        DescribeEquipment(r, *thing);
    else
        DescribeItem(r, *thing);
    return thing;
}

CItem* DescribeSlotThing(DescribeRequest& r) {
    const bool undescribed = (r.container >= kFirstUndescribed && r.container <= kLastUndescribed) || r.container >= kFirstHostType;
    // An undescribed container passes null instead of returning at once, so DescribeThing still
    // resets the outputs before it returns null.
    return DescribeThing(r, undescribed ? nullptr : FindSlotItem(r.container, r.slot));
}
