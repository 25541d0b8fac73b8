/*
 * Decides what the UI may show and do with an item slot, and turns clicks, double clicks and drags
 * on it into game actions. HookSlotState clears the record and lets FixedState or ItemState fill
 * it by container; a true answer from either ends the query, a false one goes on to the step that
 * disables dragging during a pick. HookSlotDoubleClick passes through a row of refusals and then
 * routes by NPC state and container to storage, wearing, taking off or plain use. Pending uses
 * come before wearing, so the order of those tests matters. The drag hooks share the item
 * manager's equipment highlight: begin may set it, end clears it.
 */
#include "gameapi/slots/slot_hooks.h"

#include <cstdio>

#include "core/log.h"
#include "gameapi/game_api.h"
#include "gameapi/slots/equip.h"
#include "gameapi/slots/item_use.h"
#include "gameapi/slots/slot_lookup.h"
#include "gameapi/widget_hooks.h"
#include "net/requests/item_requests.h"
#include "net/requests/storage_requests.h"
#include "net/world/world_message_features.h"
#include "platform/winmsg.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_root.h"
#include "world/box_answers.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/game_services.h"
#include "world/item/item.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"
#include "world/world_features.h"

namespace {

constexpr int kUiChatItemLink = 244;
// Both are values of npcInteract().state: 2 sends double clicks to StorageDoubleClick, 5 gives the
// NPC shop slots their reduced state in ItemState.
constexpr int kStorageState = 2;
constexpr int kNpcServiceState = 5;
constexpr int kSoundPickUp = 1001, kSoundPutDown = 1010;
constexpr int kSystemLine = 1307;

void ChatLine(const char* text) {
    if (g_pGameData) g_pGameData->PostChatMsg(kSystemLine, "", text, 0, 0);
}

// The slot and the item id travel with the question in the BoxContext. Without game data no box
// appears and the caller is not told.
void Box(int code, int sub, const char* text, int container, int slot, int32_t itemId) {
    if (!g_pGameData) return;
    BoxContext context;
    context.place = {container, slot};
    context.itemId = itemId;
    g_pGameData->ShowMessageBox(code, text, sub, context);
}

// ---- hook 10 -----------------------------------------------------------------

void Marked(UiItemQueryRecord& r, const CItem& item) {
    // maxCount and dragAllowed stay untouched: callers set them by their own rule or keep the
    // zeros HookSlotState wrote.
    r.itemType = GetItemClass(item.id);
    r.hasInfo = 1;
    r.hasTooltip = 1;
    r.dropOnClick = 1;
}

// Containers that say only whether they have a tooltip (and a count).
bool FixedState(UiItemQueryRecord& r, int c, int s) {
    // True means the record is final, so ItemState is not asked and the pick-mode step is skipped.
    switch (c) {
    case 35:
        r.maxCount = 1;
        r.hasTooltip = 1;
        r.hasInfo = 1;
        return true;
    case 42: {
        const CItem* item = FindSlotItem(c, s);
        // These flags hold for an empty slot too; only the class depends on the item, and an empty
        // slot reports 0 here instead of the -1 set by the reset.
        r.hasTooltip = 1;
        r.dragAllowed = 1;
        r.dropOnClick = 1;
        r.itemType = item ? GetItemClass(item->id) : 0;
        return true;
    }
    case 122:
    case 128: case 129: case 130: case 138: case 140: case 141: case 142: case 144:
        r.maxCount = 1;
        r.hasTooltip = 1;
        return true;
    case 166: case 171: case 173: case 179: r.hasTooltip = 1; return true;
    case 175:
        r.hasTooltip = 1;
        r.maxCount = 0;
        return true;
    case 103: case 104: case 105: {
        ListRow row;
        // A tooltip needs both a row at this index and a non-empty number text in it.
        r.hasTooltip = Features().GetListRow(c, s, row) && row.number[0] != 0 ? 1 : 0;
        return true;
    }
    case 107: case 108:
        // The slot is an index into the buddy list, so with 3 buddies slots 0 to 2 get a count of
        // 1 and slot 3 keeps 0.
        if (s < MessageFeatures().BuddyCount()) r.maxCount = 1;
        return true;
    // Kinds in these ranges without a case of their own are answered with the cleared record.
    // Kinds such as 50 or 120 return false and go on to ItemState.
    default: return (c >= 103 && c <= 118) || c >= 122;
    }
}

// The rest of the item containers; true when the state is complete (no
// pick-mode step after it).
bool ItemState(UiItemQueryRecord& r, int c, int s) {
    const CItem* item = FindSlotItem(c, s);
    // In this state a shop slot shows count and tooltip, but dragAllowed and dropOnClick stay 0.
    // With param 2 or another state the slot falls through to the general rule at the end.
    if (c == slotkind::kNpcShop && g_pGameData && g_pGameData->npcInteract().state == kNpcServiceState &&
        g_pGameData->npcInteract().param != 2) {
        if (item) {
            r.maxCount = item->count;
            r.itemType = GetItemClass(item->id);
            r.hasInfo = 1;
            r.hasTooltip = 1;
        }
        return true;
    }
    switch (c) {
    case 10:
    case 139:
        if (!item) {
            r.hasTooltip = 1;
            return true;
        }
        r.maxCount = item->count;
        Marked(r, *item);
        r.dragAllowed = 1;
        return true;
    case 11:
    case 17:
    case 20:
    case 21:
        // Container 11 describes an item only in slot 0; its other slots get the bare tooltip flag
        // below, as empty slots do.
        if (item && (c != 11 || s == 0)) {
            r.maxCount = item->count;
            Marked(r, *item);
            // In container 21 the slot itself must be open before its item can be dragged; the
            // other three containers always allow it.
            r.dragAllowed = c == 21 ? (Features().IsReplenishGemSlotOpen(s) ? 1 : 0) : 1;
        }
        r.hasTooltip = 1;
        return true;
    case 30:
        if (!item) return true;
        r.maxCount = item->count;
        Marked(r, *item);
        // Only the item in slot 0 can be dragged; the others still show their class, count and
        // tooltip.
        r.dragAllowed = s == 0 ? 1 : 0;
        return true;
    case 31:
        if (!item) return true;
        r.maxCount = item->count;
        r.itemType = GetItemClass(item->id);
        r.hasInfo = 1;
        r.dropOnClick = 1;
        r.hasTooltip = 1;
        return true;
    case 32:
        if (!item) return true;
        r.maxCount = 1;
        Marked(r, *item);
        return true;
    case 36:
    case 37:
    case 38:
        if (!item) return true;
        r.maxCount = item->count;
        Marked(r, *item);
        r.dragAllowed = 1;
        // This one item id keeps its count and tooltip in container 38 but can be neither dragged
        // nor click-dropped.
        if (c == 38 && item->id == 25232) r.dragAllowed = r.dropOnClick = 0;
        return true;
    default: break;
    }
    // An empty slot of any remaining container keeps the cleared record, with itemType at -1.
    if (!item) return false;
    r.maxCount = item->count;
    Marked(r, *item);
    // The same test guards HookSlotDoubleClick, so for these containers the drag flag and the
    // double click agree on whether an item may leave.
    r.dragAllowed = CanMoveFromSlot(c, s) ? 1 : 0;
    // Overrides the movable check for these two containers; dropOnClick from Marked stays set.
    if (c == 18 || c == 19) r.dragAllowed = 0;
    if (item->kind == kItemSkill) {
        const auto* skill = static_cast<const CSkill*>(item);
        // The kind test above makes the cast to CSkill valid. An unlearned skill loses both
        // dragging and click-drop, while a learned passive one loses only dragging.
        r.hasInfo = 0;
        if (!skill->s.learned) r.dragAllowed = r.dropOnClick = 0;
        if (skill->s.kind == kSkillPassive) r.dragAllowed = 0;
    }
    return false;
}

// ---- hook 14 -----------------------------------------------------------------

// The soul parts in the order a pending use is looked for.
constexpr SoulItemKind kSoulPendingOrder[] = {SoulItemKind::ShoeRing,  SoulItemKind::NeckRing, SoulItemKind::CapSoul,
                                              SoulItemKind::FaceSoul,  SoulItemKind::GloveSoul, SoulItemKind::WingSoul,
                                              SoulItemKind::ClothSoul};

// The use on a piece of equipment picks it and asks first.
void PickEquipTarget(int c, int s, int32_t itemId) {
    if (Features().PickEquipUseTarget(c, s)) Box(129, 0, "您是否确认为该装备进行变装操作?", c, s, itemId);
}

// The first matching step takes the double click: an item-on-item use, then a pending equipment
// use, then a pending soul part, and only then wearing. Moving the wear step up would put on a
// piece the player meant as a target.
void DoubleClickEquipBag(int s, const CItem& item) {
    if (Features().SendItemOnItem(slotkind::kEquipBag, s)) return;
    if (GetCursorModes().UseOnEquipPending()) return PickEquipTarget(slotkind::kEquipBag, s, item.id);
    for (const SoulItemKind kind : kSoulPendingOrder)
        if (Features().IsSoulItemUsePending(kind)) {
            // The loop ends at the first pending kind even if the target is refused, so a refused
            // piece is not worn by accident.
            const SoulMemberRow& m = SoulMember(kind);
            if (Features().PickSoulItemTarget(kind, slotkind::kEquipBag, s))
                Box(2, m.boxSub, m.boxText, slotkind::kEquipBag, s, item.id);
            return;
        }
    const uint8_t* arm = g_pItemMgr ? g_pItemMgr->FindArmRecord(item.id) : nullptr;
    if (item.IsEquipment()) {
        // Equipment without an arm record is left alone, since the soul-part mark is read from
        // that record.
        if (!arm) return;
        if (arm[kArmSoulPartMark] == 1)
            for (const SoulMemberRow& p : kSoulMembers)
                if (item.GetPositionCode() == p.position) {
                    // The count is read as a signed byte: 3 starts the use, while 0 and bytes
                    // above 127, which turn negative, give the sealed message.
                    if (static_cast<int8_t>(item.Attribs()[itemattr::kSoulCount]) > 0) {
                        Features().BeginSoulItemUse(p.kind, slotkind::kEquipBag, s, item.id);
                        ChatLine(p.unsealed);
                    } else {
                        ChatLine(p.sealed);
                    }
                    return;
                }
        const int slot = item.GetEquipSlot();
        // Equipment that names no slot of its own goes to slot 3.
        WearFromBag(s, slot >= 0 ? slot : 3);
        return;
    }
    // Items that are not equipment are placed by position code: 5 goes to slot 4, 12 to slot 11,
    // and 13 or more to slot 3.
    const int code = item.GetPositionCode();
    WearFromBag(s, code >= 13 ? 3 : code - 1);
}

void TakeOff(int s) {
    CItemContainer* bag = g_pItemMgr ? g_pItemMgr->GetContainer(slotkind::kEquipBag) : nullptr;
    // A missing bag counts as a full one. A free slot of 0 or more also proves that g_pItemMgr is
    // set, which the last line relies on.
    const int free = bag ? bag->FindFreeSlot() : -1;
    if (free < 0) {
        ShowSysMsgText("装备栏已满,无法卸下该装备!");
        return;
    }
    CmdItemEquip(free, s, g_pItemMgr->GetActiveSet());
}

// Storage open: bag items go in, storage items go back to their bag.
void StorageDoubleClick(int c, int s, const CItem& item) {
    // g_pItemMgr is used unchecked here because HookSlotDoubleClick has already tested it. A full
    // storage ends the action without a message.
    if (IsBagContainer(c)) {
        const CItemContainer* store = g_pItemMgr->GetContainer(slotkind::kStorage);
        const int free = store ? store->FindFreeSlot() : -1;
        if (free >= 0) CmdStorageDeposit(free, c, s);
        return;
    }
    if (c != slotkind::kStorage) return;
    // 0 stands for no home bag, and the item then stays in storage. A class 3 item goes to
    // container 1, a pet to container 24.
    int bag = 0;
    switch (GetItemClass(item.id)) {
    case 1: case 2: bag = slotkind::kEquipBag; break;
    case 3: bag = slotkind::kConsumables; break;
    case 4: bag = slotkind::kCollectibles; break;
    default: bag = item.IsPet() ? slotkind::kPets : 0; break;
    }
    const CItemContainer* target = bag ? g_pItemMgr->GetContainer(bag) : nullptr;
    const int free = target ? target->FindFreeSlot() : -1;
    if (free >= 0) CmdStorageWithdraw(s, bag, free);
}

}  // namespace

// The return value is 0 on every path; the answer lies in the record.
int HookSlotState(UiItemQueryRecord& r) {
    r.maxCount = 0;
    r.itemType = -1;
    r.hasInfo = 0;
    r.hasTooltip = 0;
    r.dragAllowed = 0;
    r.dropOnClick = 0;
    r.countAdjustable = 0;
    const int c = r.ids.dragtype, s = r.ids.index;
    // Negative ids stop after the reset, so the caller still gets a defined, empty state.
    if (c < 0 || s < 0) return 0;
    if (c == 5 || c == 6 || c == 56 || c == 57) {
        if (const CItem* item = FindSlotItem(c, s)) {
            r.hasInfo = 1;
            r.hasTooltip = 1;
            r.dropOnClick = 1;
            r.maxCount = item->count;
            r.dragAllowed = CanMoveFromSlot(c, s) ? 1 : 0;
            r.itemType = GetItemClass(item->id);
        } else {
            r.maxCount = 1;
            r.hasTooltip = 1;  // the slot's name
        }
    } else if (FixedState(r, c, s) || ItemState(r, c, s)) {
        return 0;
    }
    // While a pick is on, HookSlotClick hands presses to it, so the slot must not offer a drag or
    // click-drop as well. States completed by FixedState or ItemState have returned before this.
    if (GetCursorModes().RepairPick() || Features().IsSpecialUsePicking()) r.dragAllowed = r.dropOnClick = 0;
    return 0;
}

int HookSlotClick(const UiItemIds& r) {
    constexpr int kIgnored = 0x8000;
    // Cancelling the drag does not end the click; the pick modes and the link below still get
    // their turn.
    if (GetCursorModes().MallPreview())
        if (UiRoot* root = GetUiRoot()) root->CancelDrag();
    if (GetCursorModes().RepairPick()) {
        Features().RepairPickSlot(r.dragtype, r.index);
        return kIgnored;
    }
    if (Features().IsSpecialUsePicking()) {
        Features().SpecialUsePickSlot(r.dragtype, r.index);
        return kIgnored;
    }
    // Without Ctrl a press does nothing more. With it, the item is offered to the chat as a link.
    if (!UiKeyHeld(static_cast<int>(VK_CONTROL))) return kIgnored;
    const CItem* item = FindSlotItem(r.dragtype, r.index);
    if (!item || item->IsSkill()) return kIgnored;
    char link[32];
    // Slot 12 of the equipment bag becomes "/[3,12]", the form ReadItemLink in the tag hooks
    // parses. Two ints of full length still fit the 32 bytes.
    std::snprintf(link, sizeof link, "/[%d,%d]", r.dragtype, r.index);
    FireUiEvent(kUiChatItemLink, UiEventArgs::Of(link));
    return kIgnored;
}

// Refusals run from the general to the particular: no player, arena state, container kind, empty
// slot, wardrobe pick, movable check. An open storage then takes precedence over wearing and
// using.
int HookSlotDoubleClick(const UiItemIds& r) {
    const int c = r.dragtype, s = r.index;
    if (!ApiMainPlayer()) return 0;
    if (Features().IsArenaWatching() || Features().IsArenaLocked()) {
        ChatLine("对不起，您当前的所处的状态无法进行此操作!");
        return 0;
    }
    if (c == 109) {
        // For container 109 the slot number itself is the destination index, so no item is looked
        // up.
        CmdTransportTo(s);
        return 0;
    }
    // Kinds 60 to 98 and those above 102 have no double-click action apart from 109, handled
    // above.
    if (!(c < 60 || (c >= 99 && c <= 102))) return 0;
    const CItem* item = FindSlotItem(c, s);
    if (!item || !g_pItemMgr) return 0;
    // Taking a costume out is the wardrobe's own rule, which tells the player
    // why an active one stays (the movable check would refuse it unsaid).
    if (Features().IsWardrobePickPending() && c == slotkind::kWardrobeStore) {
        if (Features().PickWardrobeTarget(c, s)) Box(2, 19, "您是否确认要提取该变装?", c, s, item->id);
        return 0;
    }
    if (!CanMoveFromSlot(c, s)) return 0;
    // With storage open a double click moves the item between bag and storage; it does not wear or
    // use it.
    if (g_pGameData && g_pGameData->npcInteract().state == kStorageState) {
        StorageDoubleClick(c, s, *item);
        return 0;
    }
    if (c == slotkind::kEquipBag) {
        DoubleClickEquipBag(s, *item);
    } else if (c == slotkind::kWorn) {
        if (GetCursorModes().UseOnEquipPending())
            PickEquipTarget(c, s, item->id);
        else
            TakeOff(s);
    } else {
        UseSlotItem(c, s);
    }
    return 0;
}

// Code 13 shares slot 3 with code 4, so the codes after it close the gap: 12 gives 11, 14 gives 12
// and 19 gives 17.
int EquipHighlightOfPosition(int code) {
    if (code == 13) return 3;
    if (code >= 14 && code <= 19) return code - 2;
    return code - 1;  // 0 gives -1: no slot
}

int HookDragBegin(const UiItemIds& r) {
    // Only pieces from the equipment bag set the highlight; the sound plays for a drag from any
    // container.
    if (r.dragtype == slotkind::kEquipBag)
        if (const CItem* item = FindSlotItem(r.dragtype, r.index); item && g_pItemMgr)
            g_pItemMgr->equipHighlight = EquipHighlightOfPosition(item->GetPositionCode());
    if (g_pGameData) g_pGameData->services().PlaySound(kSoundPickUp);
    return 0;
}

int HookDragEnd(const UiItemIds&) {
    // Cleared whatever the drag's source was, so a highlight never outlives its drag.
    if (g_pItemMgr) g_pItemMgr->equipHighlight = -1;
    if (g_pGameData) g_pGameData->services().PlaySound(kSoundPutDown);
    return 0;
}

