#pragma once
// Server message 2: the player enters a map. The first entry after the
// character choice carries the character (name, profession, look, bags,
// skills, attributes); a later one only moves the player to another map.
// Either way the map loads, the player is placed and the world page shows.
#include <cstdint>

// Byte offsets of the fields of the decoded body (the message description
// SvrMapEnter); the tests check them against the description.
namespace map_enter {
inline constexpr int kActorId = 0, kMapId = 4, kMapName = 10, kMapFile = 74, kX = 106, kY = 110, kFacing = 114;
inline constexpr int kMapFlag = 117, kMapKind = 118, kMapOption = 119, kChannelFilter = 120, kInstance = 134;
inline constexpr int kPkBlock = 122, kPkBlockSize = 12;  // the PK manager's part of the character
inline constexpr int kHasTime = 138, kSeconds = 139, kMicroseconds = 143, kGameMaster = 147, kMapChangeOnly = 148;
inline constexpr int kName = 149, kProfession = 181, kAttribCount = 182, kAttribs = 183;
inline constexpr int kAttribSize = 26, kMaxAttribs = 32;
inline constexpr int kGender = 1015, kTemplate = 1016, kLookCount = 1032, kLooks = 1033;
inline constexpr int kLookSize = 5, kMaxLooks = 16;
inline constexpr int kEquipCount = 1113, kEquips = 1114, kEquipSize = 5, kMaxEquips = 16;
inline constexpr int kItemCount = 1194, kItems = 1195, kItemSize = 10, kMaxItems = 64;
inline constexpr int kSkillCount = 1835, kSkills = 1836, kSkillSize = 32, kMaxSkills = 64;
inline constexpr int kBannedItemCount = 3884, kBannedItems = 3885;
inline constexpr int kBannedSkillCount = 4013, kBannedSkills = 4014, kMaxBanned = 32;
inline constexpr int kSafeMode = 4142, kServerSeconds = 4143;
inline constexpr int kMoneyLow = 4147, kMoneyHigh = 4151, kBarCapacity = 4155, kEquipSet = 4156;
inline constexpr int kShortcutCount = 4157, kShortcuts = 4158, kShortcutSize = 4, kMaxShortcuts = 32;
inline constexpr int kPetCount = 4286, kSummonedPet = 4287, kPets = 4288, kPetSize = 138, kMaxPets = 8;
inline constexpr int kOptions = 5392;
inline constexpr int kFootmark = 5393, kFootmarkOwner = 5394, kCovenantId = 5398;
inline constexpr int kClanName = 5402, kMasterName = 5434, kTitleKind = 5466, kTitleName = 5467, kTitleItem = 5499;
inline constexpr int kSpouseId = 5503, kSpouseValue = 5507, kSpouseName = 5509;
inline constexpr int kPlayerValue = 5541, kPlayerValues = 5545, kPkValues = 5553;
inline constexpr int kCoolDownCount = 5561, kCoolDowns = 5562, kCoolDownSize = 4, kMaxCoolDowns = 32;
inline constexpr int kWardrobeCount = 5690, kWardrobe = 5691, kMaxWardrobe = 32;
// Container 56's two lists of short item records, each {count, records}.
inline constexpr int kStoreList = 5819, kStoreList2 = 6058, kMaxStoreItems = 7, kStoreValue = 6297;
// The server's two halves of the game variables (flags 1..64 and 65..128,
// 8 little-endian bytes each) and the free skill points.
inline constexpr int kGameVars0 = 6299, kGameVars1 = 6307, kSkillPoints = 6315;
// The magic wardrobe's store block (capacity, items, the two bars).
inline constexpr int kMagicStore = 6317, kMagicStoreSize = 6830;
// The pet circle's state {73-byte circle, 17-byte blessing}.
inline constexpr int kPetCircle = kMagicStore + kMagicStoreSize, kPetCircleSize = 90;
// The battlefield's camp on this map (signed, 0: none) and the honour points.
inline constexpr int kBattleCamp = kPetCircle + kPetCircleSize, kHonourPoints = kBattleCamp + 1;
// The character's own fight team (its 264-byte record) and fight-team state.
inline constexpr int kFightTeam = kHonourPoints + 4, kFightTeamSize = 264, kFightTeamState = kFightTeam + kFightTeamSize;
// The titles: the ordinary list {int16 count, 128 int16 ids, int16 current
// ordinary id at 258}, the honour and attribute lists as message 28 sub 9
// brings them; then the ancient-card album.
inline constexpr int kOrdinaryTitles = kFightTeamState + 4, kOrdinaryTitlesSize = 260;
inline constexpr int kTitleLists = kOrdinaryTitles + kOrdinaryTitlesSize, kTitleListsSize = 566;
inline constexpr int kAncientCards = kTitleLists + kTitleListsSize, kAncientCardsSize = 501;
// The experience-bonus values (expire time, total, times, left, left in
// store) and whether the character may forget skills.
inline constexpr int kExpBonus = kAncientCards + kAncientCardsSize, kExpBonusCount = 5;
inline constexpr int kCanForget = kExpBonus + 4 * kExpBonusCount;
inline constexpr int kBodySize = kCanForget + 1;
// One pet record of the list.
inline constexpr int kPetSlot = 0, kPetTemplate = 1, kPetLevel = 5, kPetSkillCount = 6, kPetSkillKinds = 7;
inline constexpr int kPetValues = 15, kPetPairs = 63;
}  // namespace map_enter

// The PK mode a map of kind 98 put aside until the next other map (-1:
// none); a mode change the player makes there forgets it.
int BattleMapPkMode();
void ForgetBattleMapPkMode();

// The handler (body zero-padded to kBodySize by the pump).
void OnMapEnter(const uint8_t* body, int length);
// The main player's bags, shortcuts, pets and equipment set of a first entry.
void LoadPlayerData(const uint8_t* body);
// The bag list of a main-player record into containers 1, 2 and 3 (the
// 25th kind of a container is worth a warning).
void LoadBagItems(const uint8_t* body);
