#pragma once
// What an item slot offers and what clicking it means (UI hooks 10, 13, 14,
// 18 and 19). The toolkit's records stand for the slot records here:
//   slot state        -> UiItemQueryRecord: count -> maxCount, class ->
//                        itemType, show infotip -> hasInfo, has tooltip ->
//                        hasTooltip, can drag -> dragAllowed, the second drag
//                        byte -> countAdjustable, click-drop -> dropOnClick;
//   slot action       -> UiItemIds (container = dragtype, slot = index);
//   slot draw record  -> UiItemDrawRecord (slot_draw.h): `unused` carries the
//                        further value, `state` the row flags.
#include "ui/widget/ui_hooks.h"

int HookSlotState(UiItemQueryRecord& record);
// A left press; 0x8000 (the toolkit takes no answer from it).
int HookSlotClick(const UiItemIds& record);
int HookSlotDoubleClick(const UiItemIds& record);
int HookDragBegin(const UiItemIds& record);
int HookDragEnd(const UiItemIds& record);

// The equipment slot of an item's position code (13 -> 3; -1 for none); a
// dragged piece sets it as the item manager's equipment highlight.
int EquipHighlightOfPosition(int code);
