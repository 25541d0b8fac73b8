#pragma once
// Timed item locks as the item rules see them, and message 90: its notices
// (family vote, timed-lock answers, ring soul, server countdown, titles)
// and the sub-types the feature modules own.
#include <cstdint>

#include "world/item/item_desc.h"

void OnMessage90(const uint8_t* body, int length);
// The notice step every message 90 passes first.
void OnMessage90Notice(const uint8_t* body, int length);

// Containers whose equipment and pets can carry a timed lock.
bool IsTimedLockContainer(int kind);
// -1 not lockable (no property lock or card, wrong container, empty slot,
// neither pet nor equipment, value -1); else 1 locked, 0 not.
int IsItemTimeLocked(int kind, int slot);
// Where the timed-lock value (i32) sits in an item's data.
inline constexpr int kEquipTimedLockAt = itemattr::kEquipExpiry;
inline constexpr int kPetTimedLockAt = itemattr::kPetExpiry;
int32_t GetItemTimedLockValue(int kind, int slot, bool* found);

// The server countdown of sub-type 8: its value and the tick it came.
int32_t GetServerCountdown(uint32_t* tick);
