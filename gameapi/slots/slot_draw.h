#pragma once
// Drawing item slots: the icon helpers every slot and list cell uses (icon,
// count, greying, cool-down, focus frames) and UI hook 17, which turns a
// cell's (kind, index) into pixels. Hook 17 dispatches by kind through a
// table of row routines; kinds without a routine are drawn as general item
// slots. The list families register their routines here.
#include <cstdint>
#include <string>

#include "gfx/rect.h"
#include "ui/widget/ui_hooks.h"

class AvatarSprite;
class CItem;
class IDisplay;
class SpriteImage;

// Pictures the slots draw.
inline constexpr const char* kFocusFrame0 = "res/effect/focusbk0.gsa";
inline constexpr const char* kFocusFrame1 = "res/effect/focusbk1.gsa";
inline constexpr const char* kActiveSetFrame = "res\\effect\\keyong.gsa";
inline constexpr uint32_t kGreyOverlay = 0x80808080u;

// A row routine of hook 17 draws one cell of its kind.
using SlotRowRoutine = void (*)(const UiItemDrawRecord& record, IDisplay& display);
// Installs (or, with null, removes) the routine of a kind; false outside 0..511.
bool SetSlotRowRoutine(int kind, SlotRowRoutine routine);
SlotRowRoutine GetSlotRowRoutine(int kind);

int HookDrawSlot(const UiItemDrawRecord& record, IDisplay* display);
// The general item slot (steps of every container code without a row).
void DrawGeneralItemSlot(const UiItemDrawRecord& record, IDisplay& display);

// ---- icon helpers ----------------------------------------------------------------
// Returns 0 when (container, slot) holds nothing.
int DrawSlotThingByIndex(IDisplay& display, int container, int slot, const Rect& rect);
void DrawSlotThing(IDisplay& display, CItem& thing, const Rect& rect, int number);
void DrawSlotIcon(IDisplay& display, CItem& thing, const Rect& rect, int number, bool showNumber, bool picture = false);
// "need" alone over a number background (have < 0), else "have/need".
void DrawCountText(IDisplay& display, int have, int need, const Rect& rect);
void DrawRectOverlay(IDisplay& display, const Rect& rect);
void DrawSpriteCentered(AvatarSprite* sprite, const Rect& rect, bool highlight);
void DrawSpriteBlinking(AvatarSprite* sprite, const Rect& rect, bool blink, uint32_t tick);
// The alpha of a blinking sprite at a tick: |(tick mod 1000) - 500| x 255 / 500.
uint32_t BlinkAlpha(uint32_t tick);
void DrawImageRevealed(IDisplay& display, SpriteImage* image, int x, int y, int percent, bool vertical);
// The number background for a number (below 10, below 100, or more).
int NumberBackgroundIndex(int number);
// The discount label frame of goods at price of a list price (-1: none).
int DiscountFrame(int64_t price, int64_t listPrice);
// Whether cell index of kind stands for the active equipment set and gets
// its animated frame: only the outfit-set list (40), whose cells are the
// sets. The worn equipment (5) is named with it, but its cells are the
// equipment positions (0 the face piece): none of them is a set.
bool IsActiveSetCell(int kind, int index, int activeSet);
// The hair dialog's option at index, from the styles while the hair-change
// mode is 1, else from the colours: its id (0 when there is none), and its
// cost: the money of a kind-1 entry, the name of a kind-2 entry's item as the
// consumables bag holds it ("不知名物品" when it holds none).
int32_t GetHairOptionId(int index);
void GetHairOptionCost(int index, std::string& itemName, int64_t& money);
// Its name (a style's up to 19 bytes, a colour's one character); "" without one.
std::string GetHairOptionName(int index);
// Shop list codes (8, 9, 23).
bool IsShopListCode(int code);
