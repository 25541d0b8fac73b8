#pragma once
// Putting on equipment from the equipment bag: the player's state and the
// item's attribute requirements are checked first, each refusal telling the
// player why.
#include <cstdint>

class CItem;
class CRPGAttrib;

// Wears the equipment-bag item at slot into the target equipment slot.
void EquipFromBag(int slot, int target);
// Every way of putting a piece on (drag, double click, work tools) asks the
// equipment checks first: profession, gender, requirements, wear, and the
// bind-on-equip question, whose yes sends the wear itself.
void WearFromBag(int slot, int target);
// Sitting, riding with work clothes, a cooling magic item: false (and says so).
bool CheckEquipState(const CItem& item);
// The player's attributes against the item's requirements; false (and says
// which) at the first one not met. Skills and non-equipment always pass.
bool CheckEquipAttributes(const CItem& item);
// An attribute with its bonus (the type after it); 0 outside the block.
int64_t GetAttribWithBonus(const CRPGAttrib& attrib, int type);
