/*
 * Decides what dragging an item from one slot to another does. HookSlotDrop and MoveItem both lead
 * to CheckSlotDrop, which looks up the item and passes the case through RunRules, where the first
 * rule that claims the drop ends it with a request, a message, a local placement or nothing.
 * Features outside take part through handlers registered per stage. When a stack needs an amount,
 * the request is kept in g_pending until SetInputNumber runs it through the same rules again with
 * the typed number, so anything that changed meanwhile is checked anew.
 */
#include "gameapi/exchange/slot_drop.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "core/log.h"
#include "gameapi/exchange/drop_rules.h"
#include "gameapi/game_api.h"
#include "gameapi/item_placement.h"
#include "gameapi/slots/equip.h"
#include "gameapi/slots/slot_lookup.h"
#include "net/requests/feature_requests.h"
#include "net/requests/item_requests.h"
#include "net/requests/storage_requests.h"
#include "net/secu_lock.h"
#include "net/world/timed_lock_msgs.h"
#include "ui/widget/ui_glue.h"
#include "world/box_answers.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/map/map_state.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"
#include "world/world_features.h"

using namespace droprules;

namespace {

constexpr int kMaxSourceContainer = 102;
constexpr int kSkillList = 99, kMountSlot = 124, kGround = 113;
constexpr int kTimeLimited = 56;
constexpr int kShortcutSkillList = 100;
constexpr int kFlyResult = 30, kFlyOffer = 31;
constexpr int kUpgradeStones = 17;
constexpr int kItemTypeSevenStar = 0x10016;
constexpr int kQueryFlyEquip = 22;
constexpr int kLockFull = 0x8000;
constexpr int kTransformedStates[] = {56, 57};
constexpr int kMountSkillTransformed = 13002;
constexpr int kCountPromptEvent = 1230;
constexpr int kCountPromptFlag = 0x10000;
constexpr int kDiscardBox = 112;
constexpr int kWardrobeBox = 2, kWardrobePutSub = 18;
constexpr int kTimeLimitedBox = 111;
constexpr int kPaidDropLevel = 25;
constexpr int kWardrobeCostumePart = 18, kWardrobeCostumePartAs = 3;

// One drop at most waits for an amount; a later one that asks replaces it.
std::optional<DropRequest> g_pending;

std::vector<SlotDropHandler>& Handlers(SlotDropStage stage) {
    // A function-local static is built on first use, so handlers can be registered during static
    // initialisation. The index is not checked here; AddSlotDropHandler does that for its callers.
    static std::vector<SlotDropHandler> stages[static_cast<int>(SlotDropStage::Count)];
    return stages[static_cast<int>(stage)];
}

const char* StageName(SlotDropStage stage) {
    // Indexed by the stage's value, so a change to the order of SlotDropStage must be repeated
    // here.
    static const char* const kNames[] = {"SoulRefineCheck", "RingSoul",  "ShoeRing",     "GloveSoul",
                                         "WingSoul",        "ClothSoul", "NeckRing",     "FaceSoul",
                                         "CapSoul",         "IdentifyWash", "SoulRefineStage"};
    return kNames[static_cast<int>(stage)];
}

// ---- 2: the magic wardrobe -----------------------------------------------------

int CostumePart(int storeSlot) {
    // Part 18 is reported as 3, so a bar of type 3 takes costumes of either part.
    const int part = Features().GetWardrobeSlotPart(storeSlot);
    return part == kWardrobeCostumePart ? kWardrobeCostumePartAs : part;
}

// The put was stored in Features() before the question was shown; a no sends nothing.
void OnWardrobePutAnswer(bool yes, const BoxContext&) {
    if (yes) Features().SendPendingWardrobePut();
}

// True when the wardrobe rules decided the drop.
bool WardrobeDrop(const DropCase& d) {
    using namespace slotkind;
    WorldFeatures& f = Features();
    const int id = d.item->id;
    // From the store onto a bar the costume's part must match the bar's type, and bar B must also
    // have a level above 0. The operation is 2 for bar A and 6 for bar B.
    if (d.fc == kWardrobeStore && (d.tc == kWardrobeBarA || d.tc == kWardrobeBarB)) {
        const bool a = d.tc == kWardrobeBarA;
        const int type = a ? f.GetPropertyBarA(d.ts, 1) : f.GetPropertyBarB(d.ts, 1);
        if (type != CostumePart(d.fs)) return Refuse("请拖入与激活类型相符的变装!");
        if (!a && f.GetWardrobeBarLevel(d.ts) == 0) return Refuse("相应属性激活栏并没开启!");
        f.SendWardrobeOp(a ? 2 : 6, id, d.fs, d.ts);
        return true;
    }
    // Moving inside the store needs a target within the opened capacity; the source needs no such
    // test.
    if (d.fc == kWardrobeStore && d.tc == kWardrobeStore) {
        if (d.ts >= f.GetWardrobeCapacity()) return Refuse("此位置未被开启!");
        f.SendWardrobeOp(4, id, d.fs, d.ts);
        return true;
    }
    // Dropping a bar's costume on the ground takes it off the bar, with operation 5 for bar A and
    // 7 for bar B; it is not a discard.
    if ((d.fc == kWardrobeBarA || d.fc == kWardrobeBarB) && d.tc == kGround) {
        f.SendWardrobeOp(d.fc == kWardrobeBarA ? 5 : 7, id, d.fs, d.ts);
        return true;
    }
    if (d.fc == kConsumables && d.tc == kWardrobeStore) {
        if (FindSlotItem(kWardrobeStore, d.ts)) return Refuse("此位置已被放置变装，请将变装存入衣橱其它位置!");
        if (d.ts >= f.GetWardrobeCapacity()) return Refuse("此位置未被开启!");
        if (!f.IsWardrobeItem(id))
            return Refuse("目前魔法衣橱只支持面饰、衣服、帽子、背包、变装武器五种类型变装!");
        // The put is stored and the answer claimed before the box opens, so both are in place when
        // the player answers.
        f.SetPendingWardrobePut(d.fs, d.ts, id);
        ClaimBoxAnswer(kWardrobeBox, kWardrobePutSub, &OnWardrobePutAnswer);
        if (g_pGameData) {
            BoxContext context;
            context.place = {d.fc, d.fs};
            context.itemId = id;
            g_pGameData->ShowMessageBox(kWardrobeBox, "放入魔法衣橱的魔法斗篷只能通过使用魔法衣橱提取凭证来取出",
                                        kWardrobePutSub, context);
        }
        return true;
    }
    return false;
}

// ---- 5: special sources ----------------------------------------------------------------

bool SpecialSource(const DropCase& d) {
    if (d.fc == slotkind::kConsumables && d.tc == kTimeLimited) {
        // The drop counts as handled even when the item cannot be worn, so no later rule tries it.
        if (!Features().CanWearTimeLimited(d.item->id, d.ts)) return true;
        const int flags = GetItemLockFlags(d.fc, d.fs);
        // -1 has every bit set and would pass the mask test, so it is excluded first. A fully
        // locked item is worn at once, while another one is asked about first because wearing
        // binds it.
        if (flags != -1 && (flags & kLockFull)) {
            // Slot 0 is sent as kind 2 and other slots as kind 1; taking the item off below uses
            // the same mapping.
            CmdConfirmWearTimeLimited(d.ts == 0 ? 2 : 1, d.fs, d.ts);
        } else {
            Features().RememberTimeLimitedWear(d.fs, d.ts);
            // Asked on the fashion window, whose yes sends the remembered wear.
            UiMessageBox(1, "确认穿上这件时装吗？穿戴后即绑定哦。", "系统消息", kTimeLimitedBox, "UI.gameui.timelimiteddlg");
        }
        return true;
    }
    if (d.fc == kTimeLimited && d.tc == slotkind::kConsumables) {
        if (d.ts >= 0) CmdTimeLimitedUse(d.fs == 0 ? 2 : 1, d.fs, d.ts);
        return true;
    }
    if (d.fc == kSkillList && d.tc == kMountSlot) {
        const CItem* skill = FindSlotItem(d.fc, d.fs);
        if (!skill) return true;
        const CMainPlayer* me = ApiMainPlayer();
        if (skill->id == kMountSkillTransformed && me)
            for (int state : kTransformedStates)
                if (me->States().HasState(state)) return Refuse("变身状态不能使用骑宠技能");
        // The flag is false when the dropped skill is the one already being ridden and true
        // otherwise, so dropping the same skill again asks for the opposite.
        CmdRideMount(skill->id, skill->id != (g_pSkillMgr ? g_pSkillMgr->rideSkill : 0));
        return true;
    }
    return false;
}

// ---- 6: locks -----------------------------------------------------------------------------

bool StallWhileSelling(int tc) { return tc == 23 && NpcParam() == 1; }

// Targets a bound item may still go to. Two depend on state: the storage is allowed while the
// family stash is not open, and container 23 while NpcParam is 1.
bool BoundTargetAllowed(int tc) {
    static const int kAllowed[] = {0, kGround, 1, 2, 3, 4, 5, 9, 10, 11, 15, 20, 40, 139};
    if (tc == slotkind::kStorage) return !FamilyStashOpen();
    if (StallWhileSelling(tc)) return true;
    return std::find(std::begin(kAllowed), std::end(kAllowed), tc) != std::end(kAllowed);
}

// ---- 8 and 10: the flying-equipment dialog ---------------------------------------------

bool FlyEquipDrop(const DropCase& d) {
    // The item is linked into the dialog, not moved, and no request is sent here. Only slot 0
    // takes one, and only while it is empty, but the drop is used up either way so that later
    // rules do not act on it.
    if (IsBagCode(d.fc) && d.tc == kFlyResult) {
        if (Query(kQueryFlyEquip) && d.ts == 0 && !FindSlotItem(kFlyResult, 0)) {
            PutLinked(kFlyResult, 0, *d.item, kItemDialog8, d.fc, d.fs);
            RefreshItemPlacements(kFlyResult);
        }
        return true;
    }
    return false;
}

bool FlyEquipTakeBack(const DropCase& d) {
    // Dragging the result back to a bag just empties the dialog's slot 0. The target slot plays no
    // part, since the item was only linked.
    if (d.fc == kFlyResult && IsBagCode(d.tc)) {
        if (Query(kQueryFlyEquip) && d.fs == 0) {
            Empty(kFlyResult, 0);
            RefreshItemPlacements(kFlyResult);
        }
        return true;
    }
    if (d.fc == kFlyOffer && d.tc == kFlyResult) {
        // Offers 0 to 3 may go to result slot 1 and nowhere else in the result container.
        if (Query(kQueryFlyEquip) && d.fs >= 0 && d.fs <= 3 && d.ts == 1)
            CheckItemPlacement(kFlyResult, d.item->id, d.fc, d.fs, d.ts);
        return true;
    }
    return false;
}

// ---- 12, 13: shortcuts ------------------------------------------------------------------

bool ShortcutDrop(const DropCase& d) {
    // A shortcut dragged anywhere is cleared, so dropping it outside the bar removes it. Moving it
    // from 2 to 5 clears 2 and sets 5 from the source container and id kept in the entry; nothing
    // puts the old content of 5 into 2.
    if (d.fc == slotkind::kShortcut) {
        CmdClearShortcut(d.fs);
        if (d.tc == slotkind::kShortcut) CmdSetShortcut(d.ts, d.item->sourceContainer, d.item->id);
        return true;
    }
    if (d.tc != slotkind::kShortcut) return false;
    if (IsBagCode(d.fc) || IsSkillKind(d.fc)) {
        const auto* skill = d.item->IsSkill() ? static_cast<const CSkill*>(d.item) : nullptr;
        if (skill && skill->s.kind == kSkillPassive) return RefuseKey("passivemove");
        // Worn slot 10 does not place the equipment itself but the skill its record names, as an
        // entry of the skill list. An id of 0 leaves the shortcut as it was.
        CmdSetShortcut(d.ts, d.fc, d.item->id);
    } else if (d.fc == slotkind::kWorn && d.fs == 10) {
        const int skillId = RecU16(d.item->Record(), itemdesc::kCastSkill);
        if (skillId != 0) CmdSetShortcut(d.ts, kShortcutSkillList, skillId);
    }
    // Other sources dropped on the bar end here too, without effect.
    return true;
}

// ---- 14: equipment, moves and discards ------------------------------------------------------

// The amount a rule acts on once it does not ask: -1 and below 1 become 1, cut
// to what may move.
int CutAmount(int amount, int available) { return std::clamp(amount, 1, std::max(1, available)); }

// Returns true when the move belongs to this rule, even if nothing was sent; ask is set only when
// an amount is still needed. Moves between different containers are left to the later rules.
bool SameContainerMove(DropCase& d, bool& ask) {
    if (d.fc != d.tc || !(IsBagCode(d.fc) || d.fc == slotkind::kPets || d.fc == slotkind::kStorage)) return false;
    // The target slot is tested as well, so a move cannot land on the active pet.
    if (d.fc == slotkind::kPets && (IsActivePet(d.fc, d.fs) || IsActivePet(d.fc, d.ts)))
        return Refuse("不能移动激活的宠物蛋");
    if (NeedsAmountPrompt(*d.item, d.amount)) {
        ask = true;
        return true;
    }
    if (!CanMoveFromSlot(d.fc, d.fs)) return true;
    // With 4 movable, a wish for 10 becomes 4. CutAmount never lets its upper bound fall below 1,
    // because std::clamp needs a range that is not reversed.
    const int amount = CutAmount(d.amount, GetMovableCount(d.fc, d.fs));
    // The two requests order the slots differently: the storage one takes source then target, the
    // bag one target then source.
    if (d.fc == slotkind::kStorage)
        CmdStorageItemMove(d.fs, d.ts, amount);
    else
        CmdItemMove(d.fc, d.ts, d.fs, amount);
    return true;
}

void OnDiscardAnswer(bool yes, const BoxContext& c) {
    if (!yes) return;
    // The box's slot must still hold that item with at least that many.
    const CItem* item = FindSlotItem(c.place.container, c.place.slot);
    if (!item || item->id != c.itemId || item->count < c.amount) {
        LogMessage("discard of %d at %d/%d: the slot changed; nothing sent", c.itemId, c.place.container,
                   c.place.slot);
        return;
    }
    CmdItemDrop(c.place.container, c.place.slot, c.amount, c.x, c.y);
}

// Watchers in an arena room do not count as fighting.
bool ArenaFighting() { return Features().IsInArenaRoom() && !Features().IsArenaWatching(); }

// Covers drops on the ground from containers 1 to 5 and from the pets. The refusals run before the
// amount prompt, so the player is not asked for a number that could not be used. Returning true
// with ask false means the drop is settled.
bool Discard(DropCase& d, bool& ask) {
    if (d.tc != kGround || !((d.fc >= 1 && d.fc <= 5) || d.fc == slotkind::kPets)) return false;
    if (g_pGameData && g_pGameData->CheckSafeMode(2)) return true;
    if (IsPaid(*d.item) && PlayerLevel() < kPaidDropLevel) return Refuse("您的等级不到25级，不能丢弃付费道具");
    if (d.fc == slotkind::kPets) {
        if (IsActivePet(d.fc, d.fs)) return Refuse("不能丢弃激活的宠物蛋");
        if (Features().IsPetOnCircle(d.fs)) return Refuse("已装载在宠物法阵上的宠物蛋不能丢弃");
    }
    if (!IsDroppable(*d.item)) return RefuseKey("itemcantdrop");
    // The cursor already shows whether the spot takes items, so its name serves as the position
    // test.
    if (g_pGameData && std::strcmp(g_pGameData->cursorName(), "Forbid") == 0) return RefuseKey("itemdroppos");
    // A stack stops here on its first pass. The confirmation question below comes on the second
    // pass, when the amount is known.
    if (NeedsAmountPrompt(*d.item, d.amount)) {
        ask = true;
        return true;
    }
    if (!CanMoveFromSlot(d.fc, d.fs)) return true;
    const int amount = CutAmount(d.amount, d.item->count);
    // The item lands at the bottom centre of the icon, shifted by the view's origin into map
    // coordinates. An icon at 100, 200 sized 32 by 32 with the view at 1000, 500 gives 1116, 732.
    int x = d.icon[0] + d.icon[2] / 2, y = d.icon[1] + d.icon[3];
    if (g_pGameData) {
        x += g_pGameData->viewRect().x;
        y += g_pGameData->viewRect().y;
    }
    const char* question = nullptr;
    // The precious test comes first, so its question wins when the player is also fighting in an
    // arena.
    if (IsPreciousItem(*d.item))
        question = "这样做物品会永久消失，您确定要丢弃吗？";
    else if (ArenaFighting())
        question = "竞技结束后地上物品将永久丢失，您确认要丢弃吗？";
    if (!question) {
        CmdItemDrop(d.fc, d.fs, amount, x, y);
        return true;
    }
    ClaimBoxAnswer(kDiscardBox, kAnyBoxSub, &OnDiscardAnswer);
    if (g_pGameData) {
        // The context carries everything OnDiscardAnswer needs, the amount and the drop point
        // included, since the drop case is gone by the time of the answer.
        BoxContext context;
        context.place = {d.fc, d.fs};
        context.itemId = d.item->id;
        context.amount = amount;
        context.x = x;
        context.y = y;
        g_pGameData->ShowMessageBox(kDiscardBox, question, 0, context);
    }
    return true;
}

bool EquipDrop(const DropCase& d) {
    if (d.fc == slotkind::kEquipBag && d.tc == slotkind::kWorn) {
        WearFromBag(d.fs, d.ts);
        return true;
    }
    if (d.fc == slotkind::kWorn && d.tc == slotkind::kEquipBag) {
        // The bag slot goes first and the worn slot second.
        CmdItemEquip(d.ts, d.fs, 0);
        return true;
    }
    return false;
}

bool SevenStarHeld(const DropCase& d) {
    // A drop onto the upgrade container itself is let through; elsewhere a stone linked from this
    // very slot is held until its link is gone.
    if (!IsBagCode(d.fc) || d.tc == kUpgradeStones || !IsItemType(kItemTypeSevenStar, d.item->id)) return false;
    const CItemContainer* stones = Container(kUpgradeStones);
    for (int i = 0; stones && i < stones->GetCapacity(); ++i)
        if (const CItem* s = stones->GetAt(i); s && s->IsLinkedTo(d.fc, d.fs)) return true;
    return false;
}

bool AnySoulPickPending() {
    for (int i = 0; i < static_cast<int>(SoulItemKind::Count); ++i)
        if (Features().IsSoulItemUsePending(static_cast<SoulItemKind>(i))) return true;
    return false;
}

// A refusal of the rules below: the text shows and no amount is asked for
// (RunRules answers whether the drop waits for an amount).
bool Stop(const char* text) {
    Refuse(text);
    return false;
}

// True when the drop waits for the amount the player types.
bool RunRules(DropCase& d) {
    using namespace slotkind;
    // 1
    if (d.fc > kMaxSourceContainer || !d.item || AnySoulPickPending()) return false;
    // 2
    if (WardrobeDrop(d)) return false;
    // 3
    if (OfferDropStage(SlotDropStage::SoulRefineCheck, d)) return false;
    // 4
    if (SevenStarHeld(d)) return Stop("该七星石已被拖放到装备升级界面中，不能再作操作！");
    // 5
    if (SpecialSource(d)) return false;
    // 6
    const int flags = GetItemLockFlags(d.fc, d.fs);
    // -1 is excluded because it would match the mask. Drops claimed by steps 2 to 5 never get this
    // far, which is why the time-limited wear reads the lock flag itself.
    if (flags != -1 && (flags & kLockFull) && !IsLockableContainerEx(d.tc))
        return Stop("此物品被锁定，不能执行这个操作！");
    if (IsItemTimeLocked(d.fc, d.fs) == 1 && !IsSecuMarkContainer(d.tc))
        return Stop("此物品被按时锁定，不能执行这个操作！");
    // 7
    if (IsPreciousItem(*d.item) && !d.item->IsSkill() && d.tc == kStorage && FamilyStashOpen())
        return Stop("此物品不能放入家族仓库！");
    // 8
    if (FlyEquipDrop(d)) return false;
    // 9
    for (SlotDropStage s = SlotDropStage::RingSoul; s <= SlotDropStage::IdentifyWash;
         s = static_cast<SlotDropStage>(static_cast<int>(s) + 1))
        if (OfferDropStage(s, d)) return false;
    // 10
    if (FlyEquipTakeBack(d)) return false;
    // 11
    if (!CanMoveBoundItem(*d.item, d.tc)) return Stop("此物品已经绑定，不能执行此操作！");
    // 12, 13
    if (ShortcutDrop(d)) return false;
    // 14
    if (EquipDrop(d)) return false;
    bool ask = false;
    // Either function returning true settles the drop, and ask then tells whether an amount is
    // awaited. The second is not called when the first claimed the drop.
    if (SameContainerMove(d, ask) || Discard(d, ask)) return ask;
    // What no rule claimed is offered to the staging windows, whose answer becomes the result.
    return CheckStagingDrop(d);
}

}  // namespace

bool droprules::OfferDropStage(SlotDropStage stage, const DropCase& d) {
    const std::vector<SlotDropHandler>& list = Handlers(stage);
    // A stage without handlers logs an error but does not block the drop; RunRules goes on to its
    // next rule.
    if (list.empty()) {
        LogError("SlotDropHandler(%s) not available", StageName(stage));
        return false;
    }
    const SlotDrop drop{d.item, d.amount, d.fc, d.fs, d.tc, d.ts};
    // Handlers run in the order they were added, and the first to return true keeps the rest from
    // seeing the drop.
    for (SlotDropHandler h : list)
        if (h(drop)) return true;
    return false;
}

bool HasExtraAttributes(const CItem& item) {
    if (!(item.GetStateValue() & itemattr::kStateFlownUp)) return false;
    const uint8_t* a = item.Attribs();
    // The inlay count is held between 0 and 3 to stay within the socket entries: 5 reads three and
    // -1 reads none.
    const int holes = std::min(3, std::max(0, item.GetInlayCount()));
    for (int i = 0; i < holes; ++i) {
        const int at = itemattr::kSocketEntries + itemattr::kSocketEntrySize * i;
        // An entry counts when both its 16-bit value at offset 0 and its byte at offset 2 are
        // nonzero.
        if (a[at + 2] != 0 && RecI16(a, at) != 0) return true;
    }
    return false;
}

bool CanMoveBoundItem(const CItem& item, int targetContainer) {
    // The order matters: the record is tested for null before its bindable flag is read. An item
    // that is not bindable, or not yet bound, may go to any container as far as this rule is
    // concerned.
    if (item.IsSkill() || !item.Record() || !itemdesc::Flag(item.Record(), itemdesc::kBindable) ||
        !(item.GetStateValue() & itemattr::kStateBound))
        return true;
    return BoundTargetAllowed(targetContainer);
}

// -1 stands for an amount not yet chosen. A stack of 20 then returns true and keeps -1, while a
// single item has its amount set to 1 and needs no prompt. A given amount such as 5 is left alone.
bool NeedsAmountPrompt(const CItem& item, int& amount) {
    if (amount != -1) return false;
    if (item.count > 1) return true;
    amount = item.count;
    return false;
}

void AddSlotDropHandler(SlotDropStage stage, SlotDropHandler handler) {
    // Handlers indexes its array with the stage unchecked, so a value out of range must be stopped
    // here; a null handler would crash when the stage is offered.
    if (!handler || stage < SlotDropStage::SoulRefineCheck || stage >= SlotDropStage::Count) {
        LogError("AddSlotDropHandler(%d): refused", static_cast<int>(stage));
        return;
    }
    Handlers(stage).push_back(handler);
}

void ClearSlotDropHandlers() {
    for (int i = 0; i < static_cast<int>(SlotDropStage::Count); ++i) Handlers(static_cast<SlotDropStage>(i)).clear();
}

// True means the drop waits for an amount; false covers everything else, a refusal as well as a
// finished move.
bool CheckSlotDrop(DropRequest* request, int amount) {
    if (!request) return false;
    DropCase d;
    d.fc = request->drag.type;
    d.fs = request->drag.index;
    d.tc = request->target.dragtype;
    d.ts = request->target.index;
    d.amount = amount;
    std::copy(std::begin(request->rect), std::end(request->rect), d.icon);
    if (d.fc > kMaxSourceContainer) return false;
    // The item is looked up anew on each run, so a slot emptied since the drag gives null and
    // RunRules stops at its first step.
    d.item = FindSlotItem(d.fc, d.fs);
    return RunRules(d);
}

// Returns 1 while the drop waits for an amount and 0 when it is over.
int HookSlotDrop(DropRequest& request) {
    const bool ask = CheckSlotDrop(&request, request.drag.count);
    if (!ask) return 0;
    g_pending = request;
    g_pending->drag.source = nullptr;  // the widget may be gone by the answer
    const int c = request.drag.type, s = request.drag.index;
    if (const CItem* item = FindSlotItem(c, s)) {
        const std::string name = RecItemName(item->Record());
        // The event packs the largest movable count with a flag in bit 16: 12 is sent as 0x1000C.
        // The count must stay below 0x10000 to remain readable.
        DispatchGameEvent(kCountPromptEvent,
                          GameEventArgs::IntText(GetMovableCount(c, s) | kCountPromptFlag, name.c_str()));
    }
    return 1;
}

bool HasPendingDrop() { return g_pending.has_value(); }

void SetInputNumber(int amount) {
    if (!g_pending) {
        LogMessage("SetInputNumber(%d): no drop waits for an amount", amount);
        return;
    }
    // The request is copied and the pending one dropped before the rules run, so one answer serves
    // one drop, and a cancelled amount clears it too.
    DropRequest request = *g_pending;
    g_pending.reset();
    if (amount <= 0) {
        LogMessage("SetInputNumber(%d): the drop is cancelled", amount);
        return;
    }
    const CItem* item = FindSlotItem(request.drag.type, request.drag.index);
    if (!item) return;
    // The number is cut to what the slot holds now: 50 typed for a stack of 20 gives 20. It is at
    // least 1 and so never -1, which means the second pass cannot ask again.
    CheckSlotDrop(&request, std::min(amount, std::max(1, item->count)));
}

// A move without a widget, run through the same rules as a drag. A count of -1 on a stack
// therefore opens the amount prompt, and the move stays pending until SetInputNumber.
void MoveItem(int fromContainer, int fromSlot, int toContainer, int toSlot, int count) {
    DropRequest request;
    request.drag.type = fromContainer;
    request.drag.index = fromSlot;
    request.drag.count = count;
    request.target.dragtype = toContainer;
    request.target.index = toSlot;
    HookSlotDrop(request);
}

void ResetSlotDrop() { g_pending.reset(); }

int LuaMoveItem(lua_State* L) {
    const int n = ApiArgCount(L);
    // Four arguments are required and are used as they come, without a 1-based shift. A missing
    // fifth becomes -1, the amount not yet chosen.
    if (n < 4) return 0;
    MoveItem(ApiArgInt(L, 1), ApiArgInt(L, 2), ApiArgInt(L, 3), ApiArgInt(L, 4), n >= 5 ? ApiArgInt(L, 5) : -1);
    return 0;
}

int LuaSetInputNumber(lua_State* L) {
    SetInputNumber(ApiArgInt(L, 1));
    return 0;
}
