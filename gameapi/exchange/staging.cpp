/*
 * Decides drops that go into or out of the dialogs where goods wait for confirmation, and into NPC
 * storage. CheckStagingDrop passes one drop along a chain of rules, and each rule recognises its
 * own pairs of source and target container. A staged entry is a counted copy linked to its source
 * slot, so the bag item itself stays where it is, while storage moves go out as commands. A rule
 * that needs an amount asks before it changes anything, so the same drop can run again with the
 * typed number. Two records outlive a drop: the stall item awaiting its price and the listed inlay
 * holes.
 */
#include "gameapi/exchange/staging.h"

#include <algorithm>
#include <cstdio>

#include "core/log.h"
#include "gameapi/exchange/drop_rules.h"
#include "gameapi/exchange/slot_drop.h"
#include "gameapi/game_api.h"
#include "gameapi/item_placement.h"
#include "gameapi/slots/equip.h"
#include "gameapi/slots/slot_lookup.h"
#include "gameapi/ui_event_fire.h"
#include "net/requests/storage_requests.h"
#include "net/requests/trade_requests.h"
#include "world/actor/player_actor.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/world_features.h"

using namespace droprules;

namespace {

constexpr int kAttribLoad = 40;
constexpr int kPaidLevel = 25;
// Container codes, here and in the next three lines, compared with a drop's source and target. Two
// codes share one staging area: drops on 139 are stored in container 10.
constexpr int kArousal = 42, kStorage = 7, kGoods = 8, kBasket = 9, kRefine = 10, kUpgrade = 11, kOffer = 12;
constexpr int kCardHoles = 14, kInlayEquip = 15, kUpgradeStones = 17, kReplenish = 20, kGems = 21, kStall = 23;
constexpr int kPets = 24, kMail1 = 26, kMail2 = 28, kMallGoods = 33, kCart = 34, kMallGoods2 = 39;
constexpr int kOutfit = 40, kRefine2 = 139;
// Numbers passed to Query, which tells the rules which dialog or shop is active; they are not
// container codes, although 17 and 20 occur in both sets.
constexpr int kQueryRefine = 17, kQueryUpgrade = 19, kQueryReplenish = 20, kQueryPointsShop = 27,
              kQueryPricelessShop = 30;
// The State values are compared with NpcState and the Param values with NpcParam. Param 69 is also
// read bit by bit: (69 >> 5) & 7 is 2 and 69 & 1 is 1, so ShopKindTwo and PaysWithPoints both hold
// for it.
constexpr int kShopState = 3, kServiceState = 5, kInlayParam = 2, kSellBackParam = 69, kStallNpcState = 7;
constexpr int kFamilyPointsEntryMax = 9999;
constexpr int kStallItemOneLess = 3375;
constexpr uint8_t kOneAtATimeLetter = 'o';
// The panel numbers 2 and 7 are the first argument of event 1124, not container codes; 7 as a
// container is the storage.
constexpr int kPanelRefresh = 1124, kPanelBasket = 2, kPanelCart = 7;
constexpr int kInlayPicked = 1243;
constexpr int kUiArousal = 251, kUiArousalEmpty = 252, kUiStallPrice = 76;

// Written by StallGoods when it opens the price dialog and reached from outside through
// PendingStallItem.
StallPriceSource g_stallItem;
// Must agree with containers 14 and 15: slot i of container 14 stands for socket holes[i] of the
// staged equipment. Change them together, as ClearInlay does.
InlayState g_inlay;

// Bits 5 to 7 of the parameter hold the shop kind. For 65, 65 >> 5 is 2, so the test holds; for 33
// it gives 1 and fails.
bool ShopKindTwo() { return ((NpcParam() >> 5) & 7) == 2; }
bool PaysWithPoints() { return (NpcParam() & 1) != 0; }
bool OneAtATime(const CItem& item) { return item.GetEquipType() == kOneAtATimeLetter; }
// Packs container and slot into one word, container in the high half: container 8, slot 5 gives
// 0x80005. The mask keeps a slot of -1 from overwriting the container bits.
int SourceWord(int c, int s) { return static_cast<int>(static_cast<uint32_t>(c) << 16 | (static_cast<uint32_t>(s) & 0xFFFF)); }

// Sends the number of filled slots, not the sum of the counts; a container that does not exist is
// reported as 0.
void RaisePanel(int what, int container) {
    const CItemContainer* c = Container(container);
    DispatchGameEvent(kPanelRefresh, what, c ? c->CountFilled() : 0);
}

void UiEvent(int index, int a, int b) { FireGameUiEvent(index, UiEventArgs::Of(a, b)); }

// Put a staged copy with count; the slot links to its source.
CItem* Stage(int container, int slot, const CItem& item, int kind, int count, int fc, int fs) {
    CItem* put = PutLinked(container, slot, item, kind, fc, fs);
    // The count is set after the put, so callers can stage part of a stack. A failed put comes
    // back as null.
    if (put) put->count = count;
    return put;
}

// ---- 1: pet arousal -----------------------------------------------------------------------

bool Arousal(DropCase& d) {
    if (IsBagCode(d.fc) && d.tc == kArousal) {
        if (!CheckItemPlacement(kArousal, d.item->id, d.fc, d.fs, d.ts)) return true;
        // Keeps the amount between 1 and the stack: 5 asked of a stack of 3 stages 3, and -1
        // stages 1.
        const int amount = std::min(d.amount < 1 ? 1 : d.amount, std::max(1, d.item->count));
        Stage(kArousal, d.ts, *d.item, kItemDialog8, amount, d.fc, d.fs);
        RefreshItemPlacements(kArousal);
        UiEvent(kUiArousal, 1, 1);
        return true;
    }
    if (d.fc == kArousal && IsBagCode(d.tc)) {
        Empty(kArousal, d.fs);
        // Event 251 carries 0 only once the last entry is gone; event 252 follows every removal.
        const CItemContainer* c = Container(kArousal);
        if (!c || c->CountFilled() == 0) UiEvent(kUiArousal, 1, 0);
        UiEvent(kUiArousalEmpty, 0, 0);
        return true;
    }
    return false;
}

// ---- 2: storage ---------------------------------------------------------------------------

bool StorageMove(const DropCase& d) {
    if (IsBagOrPetCode(d.fc) && d.tc == kStorage) {
        if (!IsDroppable(*d.item)) return RefuseKey("itemcantdrop");
        // The level rule for paid items applies only while the family stash is open; ordinary
        // storage takes them at any level.
        if (FamilyStashOpen() && IsPaid(*d.item) && PlayerLevel() < kPaidLevel)
            return Refuse("您的等级不到25级，不能将付费道具放置在家族仓库");
        CmdStorageDeposit(d.ts, d.fc, d.fs);
        return true;
    }
    if (d.fc == kStorage && IsBagOrPetCode(d.tc)) {
        CmdStorageWithdraw(d.fs, d.tc, d.ts);
        return true;
    }
    return false;
}

// ---- 3: the shop basket ----------------------------------------------------------------------

// Stacks amount onto the basket entry of the same goods and source word,
// else a new entry; the entry takes the goods' price, source words and
// attributes, so that clearing the basket finds the goods row again.
CItem* AddToBasket(const CItem& goods, int amount, int maxEntries) {
    CItemContainer* basket = Container(kBasket);
    if (!basket) return nullptr;
    const int gc = goods.sourceContainer, gs = goods.sourceSlot;
    // Looks only for whether this drop would join an existing entry, because the entry limit
    // concerns new rows. A full basket therefore still accepts more of goods it already lists.
    // Pets of the same id join only when their uid matches too.
    bool stacking = false;
    for (int i = 0; i < basket->GetCapacity() && !stacking; ++i)
        if (const CItem* e = basket->GetAt(i); e && e->id == goods.id && e->IsLinkedTo(gc, gs))
            stacking = !goods.IsPet() || e->GetPetUid() == goods.GetPetUid();
    if (!stacking && basket->CountFilled() >= maxEntries) {
        RefuseKey("shopfull");
        return nullptr;
    }
    // The source word goes along with the id, so the same item id sold from two goods rows is kept
    // apart.
    CItem* e = basket->AddCount(goods.id, kItemShop, amount, SourceWord(gc, gs), goods.GetPetUid());
    if (!e) {
        RefuseKey("shopfull");
        return nullptr;
    }
    e->ownPrice = goods.GetPrice();
    e->sourceContainer = gc;
    e->sourceSlot = gs;
    e->extraWord = goods.extraWord;
    e->CopyAttribs(goods);
    if (e->count > kBasketEntryMax) {
        e->count = kBasketEntryMax;
        ShowSysMsgText("超过栏位最大允许数量！");
    }
    RaisePanel(kPanelBasket, kBasket);
    return e;
}

// Handles goods dragged into the basket and back out. The amount is settled first, then one of
// three branches applies its own limits: the priceless shop, the points shop, or the ordinary
// shop. AddToBasket is reached only after the tests of that branch pass.
bool ShopBasket(DropCase& d, bool& ask) {
    if (d.fc == kBasket && d.tc == kGoods) {
        ClearNpcShopBasket(d.fs);
        return true;
    }
    if (d.fc != kGoods || d.tc != kBasket) return false;
    CItem& goods = *d.item;
    if (IsPaid(goods) && PaysWithPoints() && ShopKindTwo() && PlayerLevel() < kPaidLevel)
        return Refuse("您的等级不到25级，不能交易付费道具");
    if (d.amount == -1) {
        // Only shops not paid with points skip the question for one-at-a-time goods; with points,
        // a count above 1 is enough to ask.
        const bool more = PaysWithPoints() ? goods.count > 1 : goods.count > 1 && !OneAtATime(goods);
        if (more) {
            ask = true;
            return true;
        }
        d.amount = 1;
    }
    // Cannot exceed the count the goods row shows. A row at 0 ends the drop silently.
    int64_t amount = std::min<int64_t>(d.amount, goods.count);
    if (amount <= 0) return true;
    const CItemContainer* basket = Container(kBasket);
    const int64_t basketPrice = basket ? basket->GetTotalPrice() : 0;
    // No price, load or bag-space test here; only the stock and the 20-entry limit restrict the
    // drop.
    if (Query(kQueryPricelessShop)) {
        const CItem* e = AddToBasket(goods, static_cast<int>(amount), kExchangeShopEntries);
        if (e && e->count < kBasketEntryMax) goods.count -= static_cast<int>(amount);
        return true;
    }
    if (Query(kQueryPointsShop)) {
        // What the basket already costs is taken off first, so that several drops cannot each
        // spend the same points.
        const int64_t points = Features().GetExchangePoints() - basketPrice;
        const int64_t load = FreeLoad(kBasket);
        // All or nothing: with 1000 points, 700 in the basket and a unit price of 100, room is
        // left for 3, so a drop of 5 is refused rather than cut to 3.
        if (FitAmount(amount, points, goods.GetPrice(), load, goods.GetWeight()) < amount)
            return Refuse("超过可以购买的最大物品数量");
        if (g_pItemMgr && !g_pItemMgr->CheckBagSpace(kBasket, goods.id, static_cast<int>(amount))) return true;
        const int64_t held = basket ? basket->CountItem(goods.id) : 0;
        if (held + amount > kFamilyPointsEntryMax) return Refuse("超过最大允许数量！");
        AddToBasket(goods, static_cast<int>(amount), kExchangeShopEntries);
        return true;
    }
    // Shops of kind two stop at 10 entries; the others are limited by the basket's capacity.
    const int maxEntries = ShopKindTwo() ? kLimitedShopEntries : (basket ? basket->GetCapacity() : 0);
    if (NpcState() == kShopState && NpcParam() == kSellBackParam && OutsideValidity(goods))
        return Refuse("该物品当前无效，无法出售到收购店");
    if (!PaysWithPoints()) {
        if (OneAtATime(goods)) amount = 1;
        amount = std::min<int64_t>(amount, kBasketEntryMax);
        const int64_t money = (g_pItemMgr ? g_pItemMgr->GetMoney(-1) : 0) - basketPrice;
        // Here the amount is cut to what fits instead of refused: with money for 3, a drop of 5
        // adds 3. Only a result of 0 is refused. The basket's own price and weight are already
        // deducted.
        amount = FitAmount(amount, money, goods.GetPrice(), FreeLoad(kBasket), goods.GetWeight());
        if (amount <= 0) return Refuse("超过可以购买的最大物品数量");
    }
    // Comes after the cut, so that space is tested for the amount that will really be added.
    if (g_pItemMgr && !g_pItemMgr->CheckBagSpace(kBasket, goods.id, static_cast<int>(amount))) return true;
    if (!AddToBasket(goods, static_cast<int>(amount), maxEntries)) return true;
    // A count of 0xFFFF marks goods without a stock limit and must stay as it is; otherwise the
    // displayed stock goes down.
    if (goods.count != kGoodsUnlimited) goods.count -= static_cast<int>(amount);
    return true;
}

// ---- 4: the mall cart ----------------------------------------------------------------------------

int64_t RackPrice(const CItem& item) {
    RackGoods goods;
    return Features().FindRackGoods(item, goods) ? goods.price : item.GetPrice();
}

// Works like the shop basket but prices goods through RackPrice, limits the cart by its total
// price, and leaves the count shown on the rack unchanged.
bool MallCart(DropCase& d, bool& ask) {
    if (d.fc == kCart && d.tc == kMallGoods) {
        if (CItemContainer* cart = Container(kCart)) cart->RemoveAndClose(d.fs);
        RaisePanel(kPanelCart, kCart);
        return true;
    }
    if ((d.fc != kMallGoods && d.fc != kMallGoods2) || d.tc != kCart) return false;
    CItemContainer* cart = Container(kCart);
    if (!cart) return true;
    const CItem& goods = *d.item;
    // With 10 entries in use, only goods whose id is already in the cart may still come in.
    if (cart->CountFilled() >= kCartEntries && cart->FindItem(goods.id) < 0) return RefuseKey("shopfull");
    if (d.amount == -1) {
        if (goods.count > 1 && !OneAtATime(goods)) {
            ask = true;
            return true;
        }
        d.amount = 1;
    }
    int64_t amount = OneAtATime(goods) ? 1 : std::min<int64_t>(std::max(d.amount, 1), kBasketEntryMax);
    const int64_t unit = RackPrice(goods);
    // The room is what the price ceiling leaves: with the cart at 9999000 and a unit price of 400,
    // 999 / 400 allows 2. The load may cut it further.
    amount = FitAmount(amount, kCartPriceMax - CartPrice(), unit, FreeLoad(kCart), goods.GetWeight());
    if (amount < 1) return Refuse("超过可以购买的最大物品数量");
    if (g_pItemMgr && !g_pItemMgr->CheckBagSpace(kCart, goods.id, static_cast<int>(amount))) return true;
    // A limited good shows what is left of it as its count.
    if (RackGoods rack; Features().FindRackGoods(goods, rack) && rack.limited && goods.count < amount)
        return Refuse("该物品限量出售!");
    CItem* e = cart->AddItem(0, goods.id, kItemShop, static_cast<int>(amount), SourceWord(d.fc, d.fs), 0);
    if (!e) return RefuseKey("shopfull");
    e->ownPrice = goods.GetPrice();
    // The mall words, with the rack row (extra word) the buy names.
    e->goodsKind = goods.goodsKind, e->goodsWord = goods.goodsWord, e->stock = goods.stock;
    e->extraWord = goods.extraWord;
    e->sourceContainer = d.fc;
    e->sourceSlot = d.fs;
    e->CopyAttribs(goods);
    // Checked on the whole entry after the add, since earlier drops may have filled it: 200 plus
    // 150 ends at 299.
    if (e->count > kCartEntryMax) {
        e->count = kCartEntryMax;
        ShowSysMsgText("超过最大允许购买数量！");
    }
    RaisePanel(kPanelCart, kCart);
    return true;
}

// ---- 5: the trade offer -----------------------------------------------------------------------------

bool TradeLocked() { return (NpcParam() & 1) != 0; }

// Moves units between the bags and the offer. Both directions are refused once the trade is
// locked, and that test precedes the question for an amount.
bool TradeOffer(DropCase& d, bool& ask) {
    if (d.fc == kOffer && IsBagOrPetCode(d.tc)) {
        if (TradeLocked()) return RefuseKey("lockdeal");
        CItemContainer* offer = Container(kOffer);
        CItem* entry = offer ? offer->GetAt(d.fs) : nullptr;
        if (!entry) return true;
        if (d.amount == -1 && entry->count > 1) {
            ask = true;
            return true;
        }
        // The upper bound is raised to at least 1 because std::clamp requires low not above high.
        // It also turns -1 into 1 for a single item.
        const int amount = std::clamp(d.amount, 1, std::max(1, entry->count));
        // Taking out part of a stack leaves the rest on offer: 2 out of 5 leaves 3. The slot is
        // removed only when nothing remains.
        entry->count -= amount;
        if (entry->count <= 0) offer->RemoveAt(d.fs);
        return true;
    }
    if (!IsBagOrPetCode(d.fc) || d.tc != kOffer) return false;
    const CItem& item = *d.item;
    if (TradeLocked()) return RefuseKey("lockdeal");
    if (d.fc == kPets) {
        if (IsActivePet(d.fc, d.fs)) return Refuse("不能移动激活的宠物蛋");
        if (PetTrustTooLow(item)) return Refuse("信任低于30的宠物不能交易");
    }
    if (IsPaid(item) && PlayerLevel() < kPaidLevel) return Refuse("您的等级不到25级，不能交易付费道具");
    if (!IsTradable(item)) return RefuseKey("itemcantdeal");
    // Asks by the movable count rather than the stack's full count, so the player is not asked for
    // units that cannot go.
    const int movable = GetMovableCount(d.fc, d.fs);
    if (d.amount == -1 && movable > 1) {
        ask = true;
        return true;
    }
    const int amount = std::clamp(d.amount, 1, std::max(1, movable));
    CItemContainer* offer = Container(kOffer);
    if (!offer) return true;
    int slot = d.ts;
    // A target slot that is out of range or occupied is not an error; the first free slot is used,
    // and only a full offer refuses.
    if (slot < 0 || slot >= offer->GetCapacity() || offer->GetAt(slot)) slot = offer->FindFreeSlot();
    if (slot < 0) return RefuseKey("dealfull");
    Stage(kOffer, slot, item, kItemShop, amount, d.fc, d.fs);
    return true;
}

// ---- 6: card inlay --------------------------------------------------------------------------------

void ClearInlay() {
    if (CItemContainer* c = Container(kInlayEquip)) c->ClearRange(0, c->GetCapacity());
    if (CItemContainer* c = Container(kCardHoles)) c->ClearRange(0, c->GetCapacity());
    g_inlay = InlayState();
}

// Four drops belong here: equipment in or out and a card in or out. Equipment lists its usable
// sockets in container 14, and cards are then matched against that list through g_inlay.
bool CardInlay(const DropCase& d) {
    const bool equipIn = d.fc == slotkind::kEquipBag && d.tc == kInlayEquip;
    const bool equipOut = d.fc == kInlayEquip && IsBagCode(d.tc);
    const bool cardIn = IsBagCode(d.fc) && d.tc == kCardHoles;
    const bool cardOut = d.fc == kCardHoles && IsBagCode(d.tc);
    if (!equipIn && !equipOut && !cardIn && !cardOut) return false;
    // Outside the inlay service the drop is still taken, with no change, so later rules do not
    // treat it.
    if (NpcState() != kServiceState || NpcParam() != kInlayParam) return true;
    const CItem& item = *d.item;
    if (equipIn) {
        if (item.GetStateValue() & itemattr::kStateFlownUp) return Refuse("该装备为飞升后装备，不能拖放到此界面中！");
        // Must run before staging: the loop below appends from g_inlay.count, which has to start
        // at 0.
        ClearInlay();
        Stage(kInlayEquip, 0, item, kItemDialog4, 1, d.fc, d.fs);
        CItemContainer* holes = Container(kCardHoles);
        // The clamp keeps h and the list index inside the six-element arrays, whatever count the
        // item reports.
        const int n = std::clamp(item.GetInlayCount(), 0, InlayState::kHoles);
        for (int h = 0; h < n; ++h) {
            const int at = itemattr::kSocketEntries + itemattr::kSocketEntrySize * h;
            const int card = RecI16(item.Attribs(), at);
            // Only empty holes and holes holding a card are offered.
            if (card != 0 && !IsCardItem(card)) continue;
            // Skipped sockets close up the list. If socket 0 holds a card, socket 1 something else
            // and socket 2 nothing, then holes becomes 0, 2 and count 2.
            const int index = g_inlay.count++;
            g_inlay.holes[index] = h;
            if (card > 0 && holes) {
                holes->SetAt(index, card, kItemDialog4, 1);
                // Marks a card that came with the equipment, which the drag-out branch below
                // refuses to remove. Cards staged by the player stay unmarked.
                g_inlay.set[index] = true;
            }
        }
        const int64_t price = g_pItemMgr ? g_pItemMgr->GetEnchaseBonus(item) : 0;
        // The factor is a percentage: a price of 5000 at 120 gives 6000. The product is 64-bit and
        // is clamped below because the event takes a 32-bit number.
        const int64_t fee = price * Features().GetPkPriceFactor(kServiceState) / 100;
        DispatchGameEvent(kInlayPicked, g_inlay.count, static_cast<int32_t>(std::clamp<int64_t>(fee, 0, INT32_MAX)));
        return true;
    }
    if (equipOut) {
        ClearInlay();
        DispatchGameEvent(kInlayPicked, 0, 0);
        return true;
    }
    if (cardIn) {
        // A card needs equipment in place and a listed hole. A target at or beyond g_inlay.count
        // has no socket behind it, so the drop ends without a message.
        if (GetMovableCount(d.fc, d.fs) <= 0 || !FindSlotItem(kInlayEquip, 0) || d.ts < 0 || d.ts >= g_inlay.count)
            return true;
        if (FindSlotItem(kCardHoles, d.ts)) return Refuse("这个洞已经镶嵌了卡片");
        Stage(kCardHoles, d.ts, item, kItemDialog4, 1, d.fc, d.fs);
        return true;
    }
    // The range test must come first, as the source slot indexes the array.
    if (d.fs >= 0 && d.fs < InlayState::kHoles && g_inlay.set[d.fs]) return Refuse("已经镶嵌的卡片不能拖动");
    Empty(kCardHoles, d.fs);
    return true;
}

// ---- 7, 8: mail attachments -----------------------------------------------------------------------

int AttachedFrom(int fc, int fs) {
    int n = 0;
    for (int m : {kMail1, kMail2})
        if (const CItemContainer* c = Container(m))
            for (int i = 0; i < c->GetCapacity(); ++i)
                if (const CItem* e = c->GetAt(i); e && e->IsLinkedTo(fc, fs)) n += e->count;
    return n;
}

bool MailStaging(const DropCase& d) {
    if ((d.fc == kMail1 || d.fc == kMail2) && IsBagCode(d.tc)) {
        Empty(d.fc, d.fs);
        return true;
    }
    if (!IsBagOrPetCode(d.fc) || (d.tc != kMail1 && d.tc != kMail2)) return false;
    if (IsPaid(*d.item) && PlayerLevel() < kPaidLevel) return Refuse("您的等级不到25级，不能邮寄付费道具");
    CItemContainer* mail = Container(d.tc);
    // Each drop attaches one unit, so a stack of 3 can be dropped three times; the fourth finds 3
    // attached and is refused.
    if (!mail || AttachedFrom(d.fc, d.fs) >= d.item->count) return RefuseKey("cantintomail");
    int slot = d.ts;
    if (slot < 0 || slot >= mail->GetCapacity() || mail->GetAt(slot)) slot = mail->FindFreeSlot();
    if (slot < 0) return RefuseKey("cantintomail");
    Stage(d.tc, slot, *d.item, kItemDialog4, 1, d.fc, d.fs);
    return true;
}

// ---- 9: stall goods -----------------------------------------------------------------------------------

bool StallGoods(const DropCase& d) {
    if (!IsBagOrPetCode(d.fc) || d.tc != kStall) return false;
    const CMainPlayer* me = ApiMainPlayer();
    if (!me) return true;
    const CItem& item = *d.item;
    if (me->GetStallState() == kStallOpen) return Refuse("您已经开店！请结束营业后再添加商品！");
    if (IsBagCode(d.fc) && OutsideValidity(item)) return Refuse("该物品当前无效，无法拖动到商店");
    const bool buying = NpcParam() == 1;
    if (d.fc == kPets) {
        if (IsActivePet(d.fc, d.fs)) return Refuse("不能买卖当前激活的宠物蛋");
        if (PetTrustTooLow(item)) return Refuse("信任低于30的宠物不能交易");
        if (NpcState() == kStallNpcState && buying && IsPaid(item) && PlayerLevel() < kPaidLevel)
            return Refuse("您的等级不到25级，不能交易付费道具");
    } else if (NpcState() == kStallNpcState && NpcParam() == 0 && IsPaid(item) && PlayerLevel() < kPaidLevel) {
        return Refuse("您的等级不到25级，不能交易付费道具");
    }
    if (!IsTradable(item)) return RefuseKey("itemcantdeal");
    const CItemContainer* stall = Container(kStall);
    if (stall && stall->CountFilled() >= kStallEntries) return RefuseKey("shopfull");
    g_stallItem = {d.fc, d.fs};
    int64_t most = 0;
    const int64_t unit = item.GetPrice();
    if (!buying) {
        most = item.count - (item.id == kStallItemOneLess ? 1 : 0);
    } else if (unit == 0) {
        most = kStallBuyMax;
    } else {
        // Money already bound by listed purchases is not counted again: 1000 less 400 at a unit
        // price of 150 allows 4. The result is then capped at 299.
        const int64_t money = (g_pItemMgr ? g_pItemMgr->GetMoney(-1) : 0) - (stall ? stall->GetTotalPrice() : 0);
        most = money / unit;
        if (most < 1) return Refuse("金钱不够， 不能再添加收购物品");
        most = std::min<int64_t>(most, kStallBuyMax);
    }
    FireGameUiEvent(kUiStallPrice, UiEventArgs::Of(static_cast<int>(unit), static_cast<int>(most), RecItemName(item.Record())));
    return true;
}

// ---- 10: dialog staging -----------------------------------------------------------------------------------

bool Movable(const DropCase& d) { return GetMovableCount(d.fc, d.fs) > 0; }

// Slot 0 takes the equipment to refine and slot 1 the material. The material needs slot 0 filled
// first, must come from another source slot and must have extra attributes.
void RefineIn(const DropCase& d) {
    if (!IsBagCode(d.fc) || (d.tc != kRefine && d.tc != kRefine2) || !Query(kQueryRefine) || !Movable(d)) return;
    if (!d.item->IsEquipment()) {
        Refuse("该位置只能放置装备！");
        return;
    }
    // Reads and writes container 10 even when the target is 139, so both codes see the same two
    // slots.
    if (FindSlotItem(kRefine, d.ts)) {
        Refuse("请先清除该位置的上装备！");
        return;
    }
    if (d.ts == 1) {
        const CItem* first = FindSlotItem(kRefine, 0);
        if (!first) {
            Refuse("请先放置需炼化的装备！");
            return;
        }
        if (first->IsLinkedTo(d.fc, d.fs)) {
            Refuse("不能放置同一件装备！");
            return;
        }
        if (!HasExtraAttributes(*d.item)) {
            Refuse("材料装备上没有附加属性！");
            return;
        }
    }
    Stage(kRefine, d.ts, *d.item, kItemDialog8, 1, d.fc, d.fs);
    RefreshItemPlacements(kRefine);
}

void RefineOut(const DropCase& d) {
    if ((d.fc != kRefine && d.fc != kRefine2) || !IsBagCode(d.tc)) return;
    // Taking out the main equipment takes the material with it, as a material alone is not
    // allowed; dragging out slot 1 removes only that.
    if (d.fs == 0) Empty(kRefine, 0);
    Empty(kRefine, 1);
    RefreshItemPlacements(kRefine);
}

// Says the refusal itself, so callers need no else branch.
bool SlotEmptyOr(int container, int slot, const char* text) {
    if (!FindSlotItem(container, slot)) return true;
    Refuse(text);
    return false;
}

// Equipment and stones sit in separate containers, and the placements of the stones are refreshed
// after each change to either.
void Upgrade(const DropCase& d) {
    if (!Query(kQueryUpgrade)) return;
    if (IsBagCode(d.fc) && d.tc == kUpgrade && d.ts == 0 && Movable(d)) {
        if (!d.item->IsEquipment()) {
            Refuse("该位置只能放置装备！");
        } else if (RecI32(d.item->Record(), 649) == 0) {
            Refuse("该装备暂时无法升级！");
        } else if (SlotEmptyOr(kUpgrade, 0, "请先清除该位置上的装备！")) {
            Stage(kUpgrade, 0, *d.item, kItemDialog8, 1, d.fc, d.fs);
            RefreshItemPlacements(kUpgradeStones);
        }
    } else if (d.fc == kUpgrade && IsBagCode(d.tc) && d.fs == 0) {
        // Slot 1 is emptied along with the equipment; a drag that starts from slot 1 matches no
        // branch and does nothing.
        Empty(kUpgrade, 0);
        Empty(kUpgrade, 1);
        RefreshItemPlacements(kUpgradeStones);
    } else if (IsBagCode(d.fc) && d.tc == kUpgradeStones && Movable(d)) {
        if (!CheckItemPlacement(kUpgradeStones, d.item->id, d.fc, d.fs, d.ts)) {
            Refuse("该物品不能放入此位置。");
        } else if (SlotEmptyOr(kUpgradeStones, d.ts, "请先清除该位置上的七星石！")) {
            Stage(kUpgradeStones, d.ts, *d.item, kItemDialog8, 1, d.fc, d.fs);
            RefreshItemPlacements(kUpgradeStones);
        }
    } else if (d.fc == kUpgradeStones && IsBagCode(d.tc)) {
        Empty(kUpgradeStones, d.fs);
        RefreshItemPlacements(kUpgradeStones);
    }
}

void Replenish(const DropCase& d) {
    if (!Query(kQueryReplenish)) return;
    if (IsBagCode(d.fc) && d.tc == kReplenish && d.ts == 0 && Movable(d)) {
        if (!d.item->IsEquipment()) {
            Refuse("该位置只能放置装备！");
        } else if (SlotEmptyOr(kReplenish, 0, "请先清除该位置上的装备！")) {
            // Gems chosen for earlier equipment are dropped before the new piece is staged.
            for (int i = 0; i < 3; ++i) Empty(kGems, i);
            Stage(kReplenish, 0, *d.item, kItemDialog8, 1, d.fc, d.fs);
            RefreshItemPlacements(kGems);
        }
    } else if (d.fc == kReplenish && IsBagCode(d.tc) && d.fs == 0) {
        Empty(kReplenish, 0);
        RefreshItemPlacements(kGems);
    } else if (IsBagCode(d.fc) && d.tc == kGems && Movable(d)) {
        if (!IsGemItem(d.item->id)) {
            Refuse("该位置只能放置宝石！");
        } else if (SlotEmptyOr(kGems, d.ts, "请先清除该位置上的宝石！") &&
                   CheckItemPlacement(kGems, d.item->id, d.fc, d.fs, d.ts)) {
            Stage(kGems, d.ts, *d.item, kItemDialog8, 1, d.fc, d.fs);
            RefreshItemPlacements(kGems);
        }
    } else if (d.fc == kGems && IsBagCode(d.tc)) {
        Empty(kGems, d.fs);
        RefreshItemPlacements(kGems);
    }
}

void Outfit(const DropCase& d) {
    if (IsBagCode(d.fc) && d.tc == kOutfit) {
        const CItem* piece = FindSlotItem(slotkind::kEquipBag, d.fs);
        if (piece && piece->GetEquipSlot() == d.ts && CheckEquipAttributes(*piece))
            Stage(kOutfit, d.ts, *piece, kItemDialog8, 1, slotkind::kEquipBag, d.fs);
    } else if (d.fc == kOutfit && IsBagCode(d.tc)) {
        Empty(kOutfit, d.fs);
    }
}

}  // namespace

// Each limit rounds down and the smallest wins: for 10 units, money 450 at 100 gives 4 and load 30
// at 8 gives 3, so the result is 3.
int64_t FitAmount(int64_t amount, int64_t moneyLeft, int64_t unitPrice, int64_t loadLeft, int64_t unitWeight) {
    if (amount <= 0) return 0;
    int64_t most = amount;
    if (unitPrice > 0) most = std::min(most, std::max<int64_t>(moneyLeft, 0) / unitPrice);
    if (unitWeight > 0) most = std::min(most, std::max<int64_t>(loadLeft, 0) / unitWeight);
    return most;
}

int64_t FreeLoad(int listContainer) {
    const CMainPlayer* me = ApiMainPlayer();
    // Without a player the limit is 0, which leaves no room for goods that have weight.
    const int64_t limit = me ? me->Attrib().GetValue(kAttribLoad) : 0;
    const CItemContainer* list = listContainer >= 0 ? Container(listContainer) : nullptr;
    return limit - (g_pItemMgr ? g_pItemMgr->GetPackWeight() : 0) - (list ? list->GetTotalWeight() : 0);
}

// Looks up each rack price again at the time of the call instead of using the ownPrice stored in
// the entry.
int64_t CartPrice() {
    int64_t sum = 0;
    if (const CItemContainer* cart = Container(kCart))
        for (int i = 0; i < cart->GetCapacity(); ++i)
            if (const CItem* e = cart->GetAt(i)) sum += RackPrice(*e) * e->count;
    return sum;
}

StallPriceSource& PendingStallItem() { return g_stallItem; }
InlayState& GetInlayState() { return g_inlay; }

// Clears only the two records; the staging containers are not touched here.
void ResetStaging() {
    g_stallItem = StallPriceSource();
    g_inlay = InlayState();
}

namespace droprules {

// True means only that an amount is needed; a drop that was done, refused or not recognised gives
// false.
bool CheckStagingDrop(DropCase& d) {
    bool ask = false;
    // The chain stops at the first rule that takes the drop. Only the shop, cart and trade rules
    // can set ask, so the return is false after the others.
    if (Arousal(d) || StorageMove(d) || ShopBasket(d, ask) || MallCart(d, ask) || TradeOffer(d, ask)) return ask;
    if (CardInlay(d) || MailStaging(d) || StallGoods(d)) return false;
    RefineIn(d);
    RefineOut(d);
    // Feature handlers come after the two refine rules, which report nothing back, and can keep
    // the drop from the three rules below.
    if (OfferDropStage(SlotDropStage::SoulRefineStage, d)) return false;
    Upgrade(d);
    Replenish(d);
    Outfit(d);
    return false;
}

}  // namespace droprules
