#pragma once
// What the drop rules share: the drop being decided and the small questions
// every rule asks of the game (level, NPC panel, script queries, flags).
#include <cstdint>

#include "gameapi/exchange/slot_drop.h"

class CItem;
class CItemContainer;

namespace droprules {

struct DropCase {
    CItem* item = nullptr;
    int amount = -1;
    int fc = -1, fs = -1, tc = -1, ts = -1;
    int icon[4] = {0, 0, 0, 0};  // the dragged picture (x, y, w, h)
};

// A system line, then stop.
bool Refuse(const char* text);
// The client-info text of a key, then stop.
bool RefuseKey(const char* key);

int PlayerLevel();
int NpcState();
int NpcParam();
bool Query(int id);
CItemContainer* Container(int kind);
// The paid flag: a pet egg's from its record, others' from the description.
bool IsPaid(const CItem& item);
bool IsPreciousItem(const CItem& item);
bool IsDroppable(const CItem& item);
bool IsTradable(const CItem& item);
// The pet slot that holds the active (selected) pet egg.
bool IsActivePet(int container, int slot);
// A pet whose trust is below 30 and is not exempt.
bool PetTrustTooLow(const CItem& item);
// A collectible or consumable (not the pet egg) outside its validity window.
bool OutsideValidity(const CItem& item);
// The open storage is the family stash.
bool FamilyStashOpen();
// Puts id into (container, slot) as kind with count 1, linked to its source.
CItem* PutLinked(int container, int slot, const CItem& source, int kind, int fromContainer, int fromSlot);
void Empty(int container, int slot);

// The feature handlers of a stage: true when one took the drop.
bool OfferDropStage(SlotDropStage stage, const DropCase& d);

// The staging and storage rules after the general ones: true only to ask
// for an amount.
bool CheckStagingDrop(DropCase& d);

}  // namespace droprules
