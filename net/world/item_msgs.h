#pragma once
// The main player's attribute changes (message 19), item changes (23) and
// the change records that the NPC-shop messages reuse, the wardrobe, and
// the first step of the soul-refining results (1114).
#include <cstdint>

class CRPGAttrib;
class MsgBody;

void OnPlayerAttrList(const uint8_t* body, int length);  // 19
void OnItemChangeList(const uint8_t* body, int length);  // 23
void OnSoulRefineMsg(const uint8_t* body, int length);   // 1114

// One change record: a type byte and its data (at most recordSize bytes).
void ApplyItemChange(const MsgBody& record);
inline constexpr int kItemChangeRecordSize = 6802;

// Wardrobe items {count, 34-byte records} and a bar {count, 3-byte entries}
// (bar 0: container 46, bar 1: container 47).
void ApplyWardrobeItems(const MsgBody& list);
void ApplyWardrobeBar(const MsgBody& list, int bar);

// Replaces the profession word in the main player's title when the level
// passes 100 (professions 6..10).
void AdvanceTitleAtLevel100(int oldLevel, int newLevel);
// The effects of the main player's worn items (the active equipment set):
// after the worn records and at map entry.
void RefreshWornSouls();
// The NPC service list of an open service panel (state 5).
void RefreshNpcServiceList(int a, int b);
