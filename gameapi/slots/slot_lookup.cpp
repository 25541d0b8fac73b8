/*
 * Resolves a (container kind, slot) pair to its item and decides whether, and how many of it, may
 * leave the slot. FindSlotItem chooses among the skill lists, the chat link store and the item
 * containers. CanMoveFromSlot starts from that item, applies the rules special to a container, and
 * mostly ends in GetMovableCount, which asks the feature dialogs one by one. Nothing is kept
 * between calls, so every answer reflects the current state of dialogs, money and trade.
 */
#include "gameapi/slots/slot_lookup.h"

#include <algorithm>

#include "gameapi/game_api.h"
#include "world/chat/chat_link_store.h"
#include "world/actor/actor.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"
#include "world/world_features.h"

namespace {

// Script queries that change what a slot may give up.
constexpr int kQueryTradeOpen = 5, kQueryExchangeShop = 27, kQueryNoBuying = 29, kQueryFamilyExchange = 30;
constexpr int kAttribAscension = 68;

// The skill lists searched by id rather than by index ('d', 'e', 'w', 'x').
bool SearchedById(int kind) { return kind == 100 || kind == 101 || kind == 119 || kind == 120; }

CItemContainer* Container(int kind) { return g_pItemMgr ? g_pItemMgr->GetContainer(kind) : nullptr; }

bool Query(int index) { return GameEvents().GetGlobalQuery(index) != 0; }

// The open use dialog holds this slot as one of its two references.
bool HeldByUseTarget(int which, int kind, int slot) {
    // The -1 presets match no real slot if the query leaves them unset.
    int c = -1, s = -1;
    return Features().GetUseTargetRef(which, c, s) && c == kind && s == slot;
}

// True only for an item flagged unique whose id is already in the container; a missing container
// counts as not holding it.
bool IsUniqueInContainer(const CItem& item, int container) {
    if (!itemdesc::Flag(item.Record(), itemdesc::kUnique)) return false;
    const CItemContainer* c = Container(container);
    return c && c->FindItem(item.id) >= 0;
}

// Rule 6: shop goods against the basket, the money or the points.
bool ShopGoodsMayMove(const CItem& item, int slot) {
    using namespace slotkind;
    // In a family exchange the stock alone decides; price, basket and ascension are not looked at.
    if (Query(kQueryFamilyExchange)) return item.count > 0;
    const CItemContainer* basket = Container(kBasket);
    // The sum is kept in 64 bits: a huge basket must not wrap into "affordable".
    const int64_t total = (basket ? basket->GetTotalPrice() : 0) + int64_t{item.GetPrice()};
    if (Query(kQueryExchangeShop)) {
        // With 900 in the basket and a price of 200 the total is 1100, so 1000 points refuse the
        // item. A negative total is refused too, or it would pass as affordable.
        if (total < 0 || total > Features().GetExchangePoints()) return false;
    } else {
        if (Query(kQueryNoBuying)) return false;
        // Bit 0 of the NPC parameter lifts only the money test; the unique, ascension and movable
        // checks below still apply.
        const bool free = g_pGameData && (g_pGameData->npcInteract().param & 1) != 0;
        // Without an item manager the money counts as 0, so only goods with a total of 0 pass.
        if (!free && (total < 0 || total > (g_pItemMgr ? g_pItemMgr->GetMoney(-1) : 0))) return false;
    }
    if (IsUniqueInContainer(item, kBasket)) return false;
    const CMainPlayer* me = ApiMainPlayer();
    const int need = itemdesc::U8(item.Record(), itemdesc::kAscension);
    // Goods asking for a higher ascension than the player has stay put; while there is no player
    // the test is skipped.
    if (me && me->Attrib().GetValue(kAttribAscension) < need) return false;
    return GetMovableCount(kShopGoods, slot) > 0;
}

// Rule 7: a costume whose look a wardrobe bar shows stays in the store (the
// wardrobe's own take-out rule, unsaid: this is asked every frame).
bool WardrobeItemMayMove(const CItem& item) { return !Features().IsWardrobeCostumeActive(item.id); }

}  // namespace

CItem* FindSlotItem(int kind, int slot) {
    if (IsSkillKind(kind)) {
        if (!g_pSkillMgr) return nullptr;
        // For the kinds searched by id, slot is a skill id, not a position.
        return SearchedById(kind) ? g_pSkillMgr->FindSkillInList(kind, slot) : g_pSkillMgr->GetSkillAt(kind, slot);
    }
    // Placed before the sign and capacity tests because slot is a link id here, not an index into
    // a container.
    if (kind == slotkind::kChatLinks) return ChatLinkStore::Instance().FindItem(slot);
    if (slot < 0) return nullptr;
    const CItemContainer* c = Container(kind);
    // The capacity test comes before GetAt, so a slot past the end gives null.
    return c && slot < c->GetCapacity() ? c->GetAt(slot) : nullptr;
}

bool IsBagContainer(int kind) { return kind >= 1 && kind <= 3; }

int GetMovableCount(int kind, int slot) {
    if (IsSkillKind(kind)) return 1;
    const CItemContainer* c = Container(kind);
    const CItem* item = slot >= 0 && c ? c->GetAt(slot) : nullptr;
    if (!item) return 0;
    // With 500 available n starts at 299; if the soul-refine dialogs hold 4 of them, 295 remain.
    int n = std::min(c->GetAvailable(slot), kMovableLimit);
    for (int i = 0; i < static_cast<int>(MoveCheck::Count); ++i) {
        const auto check = static_cast<MoveCheck>(i);
        // A single refusal makes the whole slot immovable, whatever count was left.
        if (!Features().AllowsMove(check, kind, slot, *item)) return 0;
        // What the soul-refine dialogs hold of this bag place cannot move twice.
        if (check == MoveCheck::SoulRefine) n = std::max(0, n - Features().CountInSoulRefine(kind, slot));
    }
    return n;
}

bool CanMoveFromSlot(int kind, int slot) {
    using namespace slotkind;
    const CItem* item = FindSlotItem(kind, slot);
    if (!item) return false;
    // Honour goods are decided by points alone and skip all later checks, GetMovableCount
    // included.
    if (kind == kHonourShop) return Features().GetHonourPoints() >= item->GetPrice();
    // Compares ids, not places, so every item with the same id as the aroused pet is held back.
    if (const CItem* aroused = FindSlotItem(kPetArousal, 0); aroused && aroused->id == item->id) return false;
    if (item->IsEquipment()) {
        const int equipSlot = item->GetEquipSlot();
        // An outfit entry for the same equipment slot may link back to this very place; moving the
        // piece would leave that link pointing at something else.
        const CItem* outfit = equipSlot >= 0 ? FindSlotItem(kOutfitSet, equipSlot) : nullptr;
        if (outfit && outfit->IsLinkedTo(kind, slot)) return false;
    }
    switch (kind) {
    case kPets:
        // During a trade, a pet already linked in the offer must not be moved out of its slot.
        if (Query(kQueryTradeOpen))
            if (const CItemContainer* offer = Container(kTradeOffer))
                for (int i = 0; i < offer->GetCapacity(); ++i)
                    if (const CItem* o = offer->GetAt(i); o && o->IsLinkedTo(kPets, slot)) return false;
        return GetMovableCount(kind, slot) > 0;
    case kShortcut:
    case kCollectibles:
        if (Query(kQueryFamilyExchange) && Features().IsOnFamilyExchangeList(item->id)) return false;
        if (HeldByUseTarget(1, kCollectibles, slot)) return false;
        break;
    // Shop goods and wardrobe items are decided by their own rule; of the two only the shop rule
    // asks GetMovableCount itself.
    case kShopGoods: return ShopGoodsMayMove(*item, slot);
    case kWardrobeStore: return WardrobeItemMayMove(*item);
    case kMallGoods2: return false;
    case kMallGoods:
        if (IsUniqueInContainer(*item, kMallCart)) return false;
        break;
    case kEquipBag:
        // Either reference of the use dialog may point into the equipment bag, so both are tested;
        // the collectibles case tests only reference 1.
        if (HeldByUseTarget(0, kEquipBag, slot) || HeldByUseTarget(1, kEquipBag, slot)) return false;
        break;
    default: break;
    }
    return GetMovableCount(kind, slot) > 0;
}

int GetItemClass(int itemId) { return ItemCategory(itemId); }
