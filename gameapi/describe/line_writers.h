#pragma once
// The line writers of the item and skill texts: attack and attributes, the
// hole lines, the requirement lines, and the tests the texts colour by
// (may the player wear it now, profession, sex, skill requirements).
#include <cstdint>

class CItem;
class CSkill;
class CMainPlayer;
class TextOut;

// The attack line ("攻击 min~max", codes 30 and 32) and one line for every
// other attribute of the equipment's own list.
void WriteAttackAndAttribs(TextOut& out, const CItem& item);
// The hole lines (identified attributes, cards, the count line and the
// percentage note); the hole lines written, 0 when none. container is where
// the item lies (the refine container shows the identified maximums).
int WriteHoleLines(TextOut& out, const CItem& item, int container);
// The wash holes of Taiji equipment (positions 14..19): one line per hole
// with an attribute card (its value, and its stars, full at the card's
// maximum), then the hole count. The count written, 0 for other equipment
// (nothing written then).
inline constexpr int kFirstTaijiPosition = 14, kLastTaijiPosition = 19;
int WashHoleCount(const CItem& item);
// "+" and a hole's stored value as its attribute shows it (1401..1409 x 0.3,
// 23 and 66 x 0.01 with "%", 27 x 0.1; negative values shown positive).
void WriteWashHoleValue(TextOut& out, int attribute, int value);
int WriteWashHoleLines(TextOut& out, const CItem& item, int qualityColour);
// The equipment's requirements that are met (met) or not met (!met).
void WriteRequirementLines(TextOut& out, const CItem& item, bool met);
// The same for a consumable's single requirement.
void WriteUseRequirementLines(TextOut& out, const CItem& item, bool met);

bool CanWearNow(const CItem& item);
bool IsProfessionAllowed(const CItem& item, const CMainPlayer* player);
bool IsSexAllowed(const CItem& item, const CMainPlayer* player);

// Bit 0 level too low, bit 1 the needed weapon kind not worn, bit 2 + i the
// i-th prerequisite not learned or below its level.
int GetSkillRequirementBits(const CSkill& skill, const CMainPlayer* player);
// The pet's level in the skill (0 when the pet lacks it or is null): the
// selected pet's level against the skill's learn level, for a skill on the
// pet's own list.
int GetPetSkillLevel(const CItem* pet, const CSkill& skill);
// Pet skills are numbered from here; a pet record lists each by its offset.
inline constexpr int kPetSkillBase = 13000;
// Whether a 138-byte pet record lists the skill.
bool PetHasSkill(const uint8_t* petRecord, int32_t skillId);
// A pet of petLevel in the skill of that description record: level − learn
// level + 1, capped at the record's maximum when positive, 0 when below 1.
int PetSkillLevelFor(int petLevel, const uint8_t* skillRecord);

// A player's attribute for a requirement: the code plus its bonus code
// (42 and 68 alone); 0 without a player.
int64_t RequirementValue(const CMainPlayer* player, int code);
