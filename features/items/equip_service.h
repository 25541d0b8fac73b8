#pragma once
// What the NPC equipment services share: the item-operation request (30)
// and its item references, the dialogs' display slots, the close of the
// service, and the small reads of an equipment item they all make.
#include <cstdint>
#include <string>

#include "core/log.h"

class CItem;
class RequestWriter;
class UiEventArgs;

namespace equipsvc {

// The item-operation request's fields.
inline constexpr int kRequestItemOp = 30;
inline constexpr int kSub = 0, kValue = 1, kMain = 5, kMaterialCount = 13, kMaterials = 14, kSecondValue = 54,
                     kSocketIndex = 58;
inline constexpr int kMaterialMax = 5;
inline constexpr int kSubClose = 6;

inline constexpr int kSound = 1424;
inline constexpr int kTwoHanded = 13, kWeapon = 4;
inline constexpr int kAttribLevel = 42;

CItem* ItemAt(int container, int slot);
void EmptySlot(int container, int slot);
// A display item (kind 8) of the id in a dialog slot, linked to the bag
// place it stands for (which copies that item's attributes).
CItem* PutDisplay(int container, int slot, int id, int count, int fromContainer, int fromSlot);
// The UI script's global query is set (its dialog is open).
bool QueryOpen(int index);
int64_t Money();
// The UI event with a formatted text (at most 1023 characters): a whole
// number reaches the handler as a number, anything else as one text.
void UiEvent(int index, const char* format, ...) YX_PRINTF(2, 3);
// The UI event with its values, each reaching the handler as itself.
void UiValues(int index, const UiEventArgs& args);
int64_t CountCarried(int container, int32_t itemId);

// The item reference of a dialog's display item: the bag place it stands
// for, with the given count. A slot without an item writes nothing.
void FillLinkedPos(RequestWriter& w, int at, const CItem* display, int count);
// The main player's action back to 0, the NPC interaction cleared and
// request 30 sub 6 (material count 0).
void CloseItemService();

bool IsFlownUp(const CItem& item);
// The class byte of the description; the two-handed weapon counts as a weapon.
int EquipClass(const CItem& item);
// The first requirement value (the level).
int LevelRequirement(const CItem& item);
int SocketCount(const CItem& item);
int SocketGem(const CItem& item, int entry);
int Durability(const CItem& item);
int DurabilityMax(const CItem& item);
int PlayerLevel();
// The description's name of an item id ("" without a description).
std::string ItemName(int32_t itemId);
// The bounded copy a tooltip buffer gets.
std::string Bounded(const std::string& text, size_t most);

}  // namespace equipsvc
