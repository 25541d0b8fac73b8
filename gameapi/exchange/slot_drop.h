#pragma once
// Where a dragged item, skill or shortcut may go. Every drop between item
// slots ends in CheckSlotDrop, which decides by the pair (source container,
// target container) and the game's state: a request to the server (move,
// equip, discard, deposit, mount, wardrobe), a change of a dialog's staging
// container, a question (an amount, a confirmation) or a refusal said to the
// player.
//
// A DropRequest is the toolkit's UiDropRecord: the source is drag.type and
// drag.index, the target target.dragtype and target.index, the icon the
// dragged picture's rect (x, y, w, h). Its amount is drag.count: 1 when
// Shift was held as the drag began, else -1 (ask when there is more than
// one). Ctrl refuses a drag, so a whole count comes only through MoveItem.
#include <cstdint>

#include "ui/widget/ui_hooks.h"

class CItem;
struct lua_State;

using DropRequest = UiDropRecord;

// One drop as the feature handlers see it; amount is the request's (-1 ask).
struct SlotDrop {
    const CItem* item = nullptr;
    int amount = -1;
    int fromContainer = -1, fromSlot = -1, toContainer = -1, toSlot = -1;
};

// The feature units that may take a drop, asked in this order. The soul
// refine's pre-check runs before the general rules; the soul and identify
// handlers before the bound-item rule; the soul refine's staging among the
// dialog staging rules.
enum class SlotDropStage : int {
    SoulRefineCheck,
    RingSoul,
    ShoeRing,
    GloveSoul,
    WingSoul,
    ClothSoul,
    NeckRing,
    FaceSoul,
    CapSoul,
    IdentifyWash,
    SoulRefineStage,
    Count
};
// True when the handler took the drop (done or refused, said): the rules stop.
using SlotDropHandler = bool (*)(const SlotDrop& drop);
// Handlers of one stage are asked in the order they were added.
void AddSlotDropHandler(SlotDropStage stage, SlotDropHandler handler);
void ClearSlotDropHandlers();  // tests

// UI hook 16: runs the rules; when they ask for an amount the request is
// kept as the pending drop and game event 1230 opens the count prompt.
int HookSlotDrop(DropRequest& request);
// True only to ask for an amount; false when done, refused or nothing to do.
bool CheckSlotDrop(DropRequest* request, int amount);

// The drop waiting for an amount; used once.
bool HasPendingDrop();
// The amount the player typed: clamped to 1..what the source holds; 0 or
// less cancels. Nothing happens without a pending drop.
void SetInputNumber(int amount);
// The rules for a move the script asks for (count -1: ask).
void MoveItem(int fromContainer, int fromSlot, int toContainer, int toSlot, int count);
// Forgets the pending drop (leaving the world, tests).
void ResetSlotDrop();

// The small tests the rules share.
// Bit 0x20 of the state word and, among the first min(3, holes) socket
// entries, one with a flag and a card.
bool HasExtraAttributes(const CItem& item);
inline bool IsBagCode(int c) { return c >= 1 && c <= 3; }
inline bool IsBagOrPetCode(int c) { return IsBagCode(c) || c == 24; }
inline bool IsWornEquipmentCode(int c) { return c == 5; }
// amount -1 with more than one: true (ask); -1 otherwise becomes the count.
bool NeedsAmountPrompt(const CItem& item, int& amount);
// A bound piece of a bindable kind stays near its owner: the shortcut bar,
// the ground, the bags and worn equipment, NPC storage (not the family
// stash), the shop basket, the refine, upgrade, inlay and replenish dialogs,
// a buying stall and the outfit set. Anything else may go anywhere.
bool CanMoveBoundItem(const CItem& item, int targetContainer);

int LuaMoveItem(lua_State* L);
int LuaSetInputNumber(lua_State* L);
