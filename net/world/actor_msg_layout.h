/*
 * Gives handlers compile-time positions for picking fields out of a raw message body, grouped by
 * message. Offsets count from the start of the body, except those of skill_target, which count
 * from the start of one entry and need the entry's own offset added. In actor_appear the records
 * of the different kinds lie over the same bytes, so a handler has to read kKind before it picks a
 * group of names. The two map_enter blocks define nothing: they compare constants declared
 * elsewhere with the schema. Where a literal is asserted, a moved field stops compilation instead
 * of shifting reads silently.
 */
#pragma once
// Byte offsets of the decoded bodies the actor, NPC and map-entry handlers
// read: the schema tool's offsets (ov_cs_layout.h, made from ov_cs.xml),
// under the names the handlers use. The asserts pin the layout the server
// relies on: a description change that moves one of these fields fails the
// build.
#include <cstdint>

#include "net/map_enter.h"
#include "ov_cs_layout.h"

namespace actor_appear {  // message 4
namespace s = ov_cs::SvrActorAppear;
namespace p = ov_cs::AppearPlayer;
namespace m = ov_cs::AppearMonster;
namespace n = ov_cs::AppearNpc;
namespace d = ov_cs::AppearDrop;
namespace t = ov_cs::AppearPet;
inline constexpr int kActorId = s::actorId, kX = s::x, kY = s::y, kFacing = s::facing, kKind = s::kind;
inline constexpr int kBodySize = s::kSize;
inline constexpr int kRecord = s::data;  // the kind's record
// Taken from the player record but used for monsters, NPCs and ground items too; an assert below
// holds their camp fields at the same place. Pets are not part of that assert.
inline constexpr int kCamp = kRecord + p::camp;
// Players.
inline constexpr int kNamePrefix = kRecord + p::namePrefix, kName = kRecord + p::name, kGender = kRecord + p::gender;
// The schema counts from the start of the record, hence the added base: kProfession is 15 + 97 =
// 112.
inline constexpr int kProfession = kRecord + p::profession, kFlags = kRecord + p::flags, kVisibility = kRecord + p::visibility;
inline constexpr int kTeamName = kRecord + p::teamName, kClanName = kRecord + p::clanName, kValue1 = kRecord + p::value1, kValue2 = kRecord + p::value2;
inline constexpr int kMasterName = kRecord + p::masterName, kShopName = kRecord + p::shopName, kKeptValue = kRecord + p::keptValue;
// kMaxAttribs is the array's capacity in the schema, while the number of entries sent stands at
// kAttribCount. The count has to be clamped to the capacity before a loop uses it, or reads run on
// into the fields that follow.
inline constexpr int kAttribCount = kRecord + p::attribCount, kAttribs = kRecord + p::attribs, kMaxAttribs = p::attribs_count;
// Equipment entry i starts at kEquips + i * kEquipSize; its own fields count from there.
inline constexpr int kEquipCount = kRecord + p::equipCount, kEquips = kRecord + p::equips, kEquipSize = ov_cs::AppearEquip::kSize;
inline constexpr int kMaxEquips = p::equips_count;
inline constexpr int kKeptInt = kRecord + p::keptInt, kDealing = kRecord + p::dealing, kKeptByte = kRecord + p::keptByte, kLevel = kRecord + p::level;
inline constexpr int kCovenantId = kRecord + p::covenantId, kTeamCount = kRecord + p::teamCount, kExtra = kRecord + p::extra;
// The 9 bytes of kExtra run from 7195 to 7203, directly before kKeptByte2 at 7204.
inline constexpr int kExtraSize = p::extra_count, kKeptByte2 = kRecord + p::keptByte2, kOptions = kRecord + p::options, kLooks = kRecord + p::looks;
inline constexpr int kRecordKind = kRecord + p::recordKind, kRecordValue = kRecord + p::recordValue, kHpPercent = kRecord + p::hpPercent;
inline constexpr int kAttrib133 = kRecord + p::attrib133;
// Monsters.
inline constexpr int kMonsterTemplate = kRecord + m::templateId, kMonsterLevel = kRecord + m::level, kMonsterLife = kRecord + m::lifePercent;
inline constexpr int kMonsterEffect = kRecord + m::appearEffect, kMonsterAttribCount = kRecord + m::attribCount, kMonsterAttribs = kRecord + m::attribs;
inline constexpr int kMonsterText1 = kRecord + m::text1, kMonsterByte = kRecord + m::keptByte, kMonsterText2 = kRecord + m::text2;
inline constexpr int kMonsterValue1 = kRecord + m::value1, kMonsterValue2 = kRecord + m::value2;
// NPCs.
inline constexpr int kNpcName = kRecord + n::name, kNpcTemplate = kRecord + n::templateId, kMarkCount = kRecord + n::markCount;
// The marks have at most 128 bytes, from 52 up to the timer at 180, whatever count the body gives.
inline constexpr int kMarks = kRecord + n::marks, kMaxMarks = n::marks_count, kNpcTimer = kRecord + n::timer, kNpcTimerByte = kRecord + n::timerByte;
// Ground items.
inline constexpr int kDropTemplate = kRecord + d::templateId, kDropOwner = kRecord + d::owner, kDropCount = kRecord + d::count;
// The name has at most 32 bytes, from 27 up to the entry count at 59. The entries begin at 61, two
// bytes after that count.
inline constexpr int kDropProtect = kRecord + d::protect, kDropName = kRecord + d::name, kDropEntryCount = kRecord + d::entryCount;
inline constexpr int kDropEntries = kRecord + d::entries, kDropEntrySize = ov_cs::DropEntry::kSize, kMaxDropEntries = d::entries_count;
inline constexpr int kDropStackFlag = kRecord + d::stackFlag, kDropStackCount = kRecord + d::stackCount;
// Pets.
inline constexpr int kPetTemplate = kRecord + t::templateId, kPetLevel = kRecord + t::level, kPetName = kRecord + t::name;
// The name has to end within 12 bytes: it starts at 20 and kPetElite follows at 32.
inline constexpr int kPetNameSize = t::name_count, kPetElite = kRecord + t::elite, kPetGroupByte = kRecord + t::groupByte;
inline constexpr int kPetSecondFlag = kRecord + t::secondFlag, kPetRideForm = kRecord + t::rideForm, kPetCaptionFlag = kRecord + t::captionFlag;

// The literals are positions in the whole body, with the base of 15 already added. If the server's
// layout really changes, they have to be changed together with the schema.
static_assert(kKind == 13 && kRecord == 15 && kName == 79 && kProfession == 112 && kFlags == 113 && kTeamName == 141);
static_assert(kAttribCount == 330 && kEquipCount == 6988 && kDealing == 7181 && kLevel == 7188 && kOptions == 7237);
static_assert(kLooks == 7286 && kRecordKind == 7318 && kCamp == 7323 && kHpPercent == 7324 && kAttrib133 == 7326);
// kCamp is built from the player record alone. Without this check a camp field that moved in
// another record would leave kCamp reading some other byte there.
static_assert(kRecord + m::camp == kCamp && kRecord + n::camp == kCamp && kRecord + d::camp == kCamp);
static_assert(kMonsterLevel == 19 && kMonsterAttribCount == 22 && kMonsterText1 == 6680 && kMonsterValue2 == 6749);
static_assert(kNpcTemplate == 47 && kMarkCount == 51 && kMarks == 52 && kNpcTimer == 180 && kNpcTimerByte == 184);
static_assert(kDropOwner == 19 && kDropName == 27 && kDropEntryCount == 59 && kDropEntries == 61 && kDropStackCount == 80);
static_assert(kValue1 == 222 && kValue2 == 226 && kKeptValue == 326 && kKeptInt == 7173 && kKeptByte == 7187);
static_assert(kExtra == 7195 && kExtraSize == 9 && kKeptByte2 == 7204 && kMonsterByte == 6712 && kMonsterValue1 == 6745);
static_assert(kPetLevel == 19 && kPetName == 20 && kPetElite == 32 && kPetRideForm == 35 && kPetCaptionFlag == 36);
}  // namespace actor_appear

namespace map_enter {  // message 2: the fields after the pets
namespace e = ov_cs::SvrMapEnter;
// The left-hand names are not defined here; they come from an included header. Each comparison
// ties such a constant to the schema, so that neither side can move alone.
static_assert(kCovenantId == e::covenantId && kClanName == e::clanName && kMasterName == e::masterName);
static_assert(kTitleKind == e::titleKind && kTitleName == e::titleName && kTitleItem == e::titleItem);
static_assert(kSpouseId == e::spouseId && kSpouseValue == e::spouseValue && kSpouseName == e::spouseName);
static_assert(kPlayerValue == e::playerValue && kPlayerValues == e::playerValues && kPkValues == e::pkValues);
static_assert(kCoolDownCount == e::coolDownCount && kCoolDowns == e::coolDowns && kMaxCoolDowns == e::coolDowns_count);
static_assert(kCoolDownSize == ov_cs::MapEnterCoolDown::kSize && kWardrobeCount == e::wardrobeCount && kWardrobe == e::wardrobe);
// The first store list is a count byte directly followed by its items, which is why the items are
// checked at kStoreList + 1.
static_assert(kMaxWardrobe == e::wardrobe_count && kStoreList == e::store56Count && kStoreList + 1 == e::store56);
static_assert(kStoreList2 == e::store56bCount && kMaxStoreItems == e::store56_count && kStoreValue == e::store56Value);
static_assert(ov_cs::MapEnterShortItem::kSize == 34 && kBodySize == e::kSize);
static_assert(kGameVars0 == e::gameVars0 && kGameVars1 == e::gameVars1 && kSkillPoints == e::skillPoints);
static_assert(kMagicStore == e::magicStore && kMagicStoreSize == ov_cs::MagicStoreBlock::kSize);
static_assert(kExpBonus == e::expBonus && kExpBonusCount == e::expBonus_count && kCanForget == e::canForget);
}  // namespace map_enter

namespace self_move {  // message 5
namespace s = ov_cs::SvrSelfMove;
inline constexpr int kSequence = s::sequence, kKind = s::kind, kValue1 = s::value1, kValue2 = s::value2;
inline constexpr int kPath = s::path, kPathSize = s::path_count, kPetFlag = s::petFlag, kBodySize = s::kSize;
// The pet flag at 254 leaves at most 241 bytes for a path that starts at 13.
static_assert(kPath == 13 && kPetFlag == 254);
}  // namespace self_move

namespace actor_move {  // message 6
namespace s = ov_cs::SvrActorMove;
inline constexpr int kActorId = s::actorId, kKind = s::kind, kSpeed = s::speed, kValue1 = s::value1, kValue2 = s::value2;
inline constexpr int kPath = s::path, kPathSize = s::path_count, kBodySize = s::kSize;
// The path starts at 15 here and at 13 in self_move, so the two kPath constants are not
// interchangeable.
static_assert(kSpeed == 5 && kValue1 == 7 && kPath == 15);
}  // namespace actor_move

namespace actor_leave {  // message 7
namespace s = ov_cs::SvrActorLeave;
inline constexpr int kActorId = s::actorId, kVanish = s::vanish, kBodySize = s::kSize;
static_assert(kVanish == 12);
}  // namespace actor_leave

namespace actor_cast {  // message 15
namespace s = ov_cs::SvrActorCast;
inline constexpr int kSequence = s::sequence, kCasterId = s::casterId, kTargetId = s::targetId, kSkillId = s::skillId;
inline constexpr int kOption = s::option, kX = s::x, kY = s::y, kBodySize = s::kSize;
static_assert(kSkillId == 12 && kOption == 14 && kX == 16 && kY == 20);
}  // namespace actor_cast

namespace skill_result {  // message 16
namespace s = ov_cs::SvrSkillResult;
inline constexpr int kSequence = s::sequence, kSkillId = s::skillId, kCount = s::count, kTargets = s::targets;
inline constexpr int kMaxTargets = s::targets_count, kBodySize = s::kSize;
// The id has the two bytes at 12 and 13 and the count the one at 14, so the targets start at 15.
static_assert(kSkillId == 12 && kCount == 14 && kTargets == 15);
}  // namespace skill_result

// One target entry of a skill result (message 16 and code 1017 of message 17).
namespace skill_target {
namespace s = ov_cs::SkillTarget;
// Add the entry's start before use: in message 16 the hits of the second target begin at 15 + 327
// + 7 = 349.
inline constexpr int kTargetId = s::targetId, kResult = s::result, kHpPercent = s::hpPercent, kHitCount = s::hitCount;
inline constexpr int kHits = s::hits, kHitSize = ov_cs::SkillHit::kSize, kMaxHits = s::hits_count, kSize = s::kSize;
static_assert(kHits == 7 && kHitSize == 5 && kSize == 327);
}  // namespace skill_target

namespace actor_state {  // message 17
namespace s = ov_cs::SvrActorState;
inline constexpr int kActorId = s::actorId, kCode = s::code, kData = s::data, kDataSize = s::data_count;
// The position stands behind the whole data area, so it keeps its offset of 10482 however little
// of the data a code uses.
inline constexpr int kX = s::x, kY = s::y, kBodySize = s::kSize;
static_assert(kCode == 4 && kData == 6 && kX == 10482 && kY == 10486 && kBodySize == 10490);
}  // namespace actor_state

namespace npc_dialog {  // message 22
namespace s = ov_cs::SvrNpcDialog;
inline constexpr int kNpcId = s::npcId, kKind = s::kind, kText = s::text, kTextSize = s::text_count, kCount = s::count;
// One area serves two shapes, picked by kKind: options of 1024 bytes or rows of 169, which is 1 +
// 32 + 128 + 4 + 4. Both sizes are written here by hand, not taken from the schema, so a change
// has to be matched in OnNpcDialogFrom.
inline constexpr int kEntries = s::entries, kEntriesSize = s::entries_count, kOptionSize = 1024, kRowSize = 169;
inline constexpr int kBodySize = s::kSize;
static_assert(kText == 6 && kCount == 1030 && kEntries == 1031);
}  // namespace npc_dialog

namespace npc_service {  // message 26
inline constexpr int kSub = ov_cs::SvrNpcNotice::sub, kId = ov_cs::SvrNpcNotice::id;
inline constexpr int kBodySize = ov_cs::SvrNpcNotice::kSize;
}  // namespace npc_service

namespace actor_dash {  // message 39
namespace s = ov_cs::SvrActorDash;
inline constexpr int kMoverId = s::moverId, kTargetId = s::targetId, kSkillId = s::skillId, kX = s::x, kY = s::y;
inline constexpr int kClockCorrection = s::clockCorrection, kBodySize = s::kSize;
// kX at 17 and kY at 21 are not aligned to four bytes, so they have to be loaded byte by byte.
static_assert(kMoverId == 4 && kSkillId == 12 && kX == 17 && kY == 21 && kClockCorrection == 137);
}  // namespace actor_dash

namespace actor_action {  // message 40
namespace s = ov_cs::SvrActorAction;
inline constexpr int kActorId = s::actorId, kState = s::state, kStallText = s::stallText, kBodySize = s::kSize;
static_assert(kState == 4 && kStallText == 5);
}  // namespace actor_action

namespace team_member_value {  // message 41
namespace s = ov_cs::SvrTeamMemberValue;
inline constexpr int kName = s::name, kSkip = s::skip, kValue = s::value, kBodySize = s::kSize;
static_assert(kSkip == 32 && kValue == 69);
}  // namespace team_member_value

namespace actor_flag {  // message 113
inline constexpr int kActorId = ov_cs::SvrActorFlag::actorId, kFlag = ov_cs::SvrActorFlag::flag;
inline constexpr int kBodySize = ov_cs::SvrActorFlag::kSize;
}  // namespace actor_flag

namespace actor_timer {  // message 114
namespace s = ov_cs::SvrActorTimer;
inline constexpr int kActorId = s::actorId, kSeconds = s::seconds, kValue = s::value, kBodySize = s::kSize;
}  // namespace actor_timer

namespace preview_avatar {  // message 115
namespace s = ov_cs::SvrPreviewAvatar;
inline constexpr int kResult = s::result, kCount = s::count, kParts = s::parts, kPartSize = ov_cs::PreviewPart::kSize;
inline constexpr int kMaxParts = s::parts_count, kBodySize = s::kSize;
// Part i starts at 7 + 3 * i, so the third part is at 13.
static_assert(kCount == 3 && kParts == 7 && kPartSize == 3);
}  // namespace preview_avatar

// The map-entry record's fields, as the map-entry handler names them.
namespace map_enter {
namespace s = ov_cs::SvrMapEnter;
static_assert(kMapFile == s::mapFile && kX == s::x && kMapKind == s::mapKind && kInstance == s::instance);
// The schema calls this field reserved3; this line is what links it to the name the handlers use.
static_assert(kPkBlock == s::reserved3 && kPkBlockSize == s::reserved3_count);
static_assert(kFootmark == s::footmark && kFootmarkOwner == s::footmarkOwner && kCovenantId == s::covenantId);
static_assert(kMapChangeOnly == s::mapChangeOnly && kName == s::name && kAttribs == s::attribs && kGender == s::gender);
static_assert(kItems == s::items && kEquips == s::equips && kSkills == s::skills && kSafeMode == s::safeMode);
static_assert(kMoneyLow == s::moneyLow && kEquipSet == s::equipSet && kShortcuts == s::shortcuts && kPetCount == s::petCount);
static_assert(kSummonedPet == s::summonedPet && kPets == s::pets && kOptions == s::options && kBodySize == s::kSize);
// Pet fields count from the start of one pet, not of the body: pet i has its level at kPets + i *
// kPetSize + kPetLevel.
static_assert(kPetSize == ov_cs::MapEnterPet::kSize && kPetLevel == ov_cs::MapEnterPet::level);
static_assert(kPetValues == ov_cs::MapEnterPet::values && kPetPairs == ov_cs::MapEnterPet::pairs);
}  // namespace map_enter
