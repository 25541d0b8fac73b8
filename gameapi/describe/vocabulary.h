#pragma once
// The words of item and skill texts: weapon kinds and equipment positions,
// the card fitting list, professions and their advanced titles, skill
// series, elements, pet diets and sexes. Out-of-range values get the
// table's fallback word.
#include <cstdint>

// Weapon kinds by bit (1 "长枪" ... 32 "暗器", else "空手"); kinds above 100
// name equipment positions (kind - 100).
const char* GetWeaponKindName(int kind);
// Equipment positions 0..19 ("无名" for anything else).
const char* GetPositionName(int position);
// The weapon-kind name for positions 4 and 13, else the position name.
const char* GetEquipTypeName(int position, int weaponKind);
// Professions 0..10 ("" outside); the advanced title of 6..10 ("" otherwise).
const char* GetProfessionName(int profession);
const char* GetAdvancedTitle(int profession);
constexpr int kProfessionCount = 11;
// Skill series 1..15, else "未知".
const char* GetSeriesName(int series);
// Elements 1..5, diets 1..3, sexes 0..2 ("" outside).
const char* GetElementName(int element);
const char* GetDietName(int diet);
const char* GetPetSexName(int sex);

class TextOut;
// "可镶嵌:" and the names of the fitting flags, then a newline.
void WriteCardFitting(TextOut& out, uint32_t flags);
