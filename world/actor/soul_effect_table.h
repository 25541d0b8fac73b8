#pragma once
// The soul-effect table "ov_souleffect.bin" (a soul item id and the number of
// its "TFX%d.eff" effect) with the predicates that sort worn soul items into
// the actor's effect slots, and the fixed effect files of the other looks.
//
// The table is read once through the shared table cache: the equipment
// refresh asks it for every worn item, and reopening it per question would
// cost a file read each time.

// Record layout: +0 item id, +36 effect number; 40 bytes is the least a
// record must have.
constexpr int kSoulEffectRecordBytes = 40;

bool IsGloveSoulEffect(int id);
bool IsWingSoulEffect(int id);
bool IsCapSoulEffect(int id);
bool IsNeckRingEffect(int id);
bool IsShoeRingEffect(int id);
bool IsClothSoulEffect(int id);
bool IsLookSoulEffect(int id);  // any id the table lists
bool IsFaceSoulEffect(int id);  // fixed ranges, no table
bool IsEffectSuitA(int id);
bool IsEffectSuitB(int id);
// The item's avatar-arm look is one of the special equipment looks.
bool IsSpecialEquipLook(int id);
// The effect number of the record with that key; 0 when there is none.
int GetSoulEffectNumber(int id);
// Whether a look id is in the special equipment list (for the table test).
bool IsSpecialLookId(int lookId);

// Effect files chosen by item id; null when the id has none.
const char* FaceSoulEffectFile(int id);
const char* CapSoulEffectFile(int id);
// Standing and walking necklace effects; false when the id has none.
bool NeckRingEffectFiles(int id, const char*& standing, const char*& walking);
const char* SuitGlowEffectFile(int id);
const char* SuitEffectFile(int id);
const char* NpcSuitEffectFile(int npcId);
