/*
 * Carries out the use of an item on something else: an item, equipment, an actor, the wardrobe, a
 * destination or an NPC. A Begin method remembers the used item by place and id and, where a
 * target click must follow, raises a pending flag. The click either sends at once or records a
 * chosen target for a yes/no box, whose answer sends the request and drops the pending state.
 * Before sending, the remembered item is looked up again, and nothing goes out if it has gone. The
 * box handlers reach the one live module through a file-level pointer.
 */
#include "features/items/item_use_target.h"

#include <cstring>

#include "core/log.h"
#include "core/res_table.h"
#include "features/base/feature_modules.h"
#include "features/items/special_use.h"
#include "features/social/magic_store.h"
#include "gameapi/slots/item_use.h"
#include "net/requests/item_requests.h"
#include "net/requests/request_writer.h"
#include "net/world/actor_look_change.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/game_data.h"
#include "world/player/main_player.h"
#include "world/box_answers.h"
#include "world/game_event.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_mgr.h"
#include "world/res_tables.h"

namespace {

using namespace itemuse;

ItemUseTarget* g_itemUse = nullptr;

constexpr int kConsumables = 1;
constexpr int kRequestItemUse = 108;
constexpr int32_t kMountItemFirst = 14971, kMountItemLast = 14976;

bool HasHolyFire(const CItem& item) { return item.AttribI32(itemattr::kHolyFire) > 0; }
bool HasMagicCloak(const CItem& item) { return item.AttribI32(itemattr::kMagicCloak) > 0; }
bool IsWeapon(int32_t id) { return IsItemType(kItemWeapon, id); }
bool IsArmor(int32_t id) { return IsItemType(kItemArmor, id); }
// The magic cloaks share the second costume list's looks.
bool IsMagicCloakItem(int32_t id) { return IsSecondCostumeList(id); }

// The constant false lets a check show its reason and fail in one return statement.
bool Refuse(const char* text) {
    ShowSysMsgText(text);
    return false;
}

// A player who rides a mount that carries several riders (its own, as the
// server mounted it), or rides on one: the main player's or another's.
bool InSharedRide(const Actor& actor) {
    const auto* p = dynamic_cast<const PlayerActor*>(&actor);
    if (!p) return false;
    // A mount of the actor's own counts only if it can carry several riders; a single-rider mount
    // falls through to the tests below.
    if (p->GetMountId() != 0 && IsMultiRiderMount(p->GetMountId())) return true;
    if (p->GetPassengerOf() != 0 || !p->Riders().empty() || p->GetCoRiderId() != 0) return true;
    const CMainPlayer* me = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    // The actor's own fields may show nothing, so the main player's riders and co-rider are asked
    // about this actor too.
    return me && (me->IsRider(p->GetId()) || me->GetCoRiderId() == p->GetId());
}

void OnEquipBox(bool yes, const BoxContext& c) {
    if (g_itemUse) g_itemUse->AnswerEquipBox(yes, c);
}
void OnWardrobeBox(bool yes, const BoxContext& c) {
    if (g_itemUse) g_itemUse->AnswerWardrobeBox(yes, c);
}
void OnPlayerCardBox(bool yes, const BoxContext&) {
    if (g_itemUse) g_itemUse->AnswerCardBox(false, yes);
}
void OnPetCardBox(bool yes, const BoxContext&) {
    if (g_itemUse) g_itemUse->AnswerCardBox(true, yes);
}
// A box answer does not say which soul part it is for, so each part gets its own handler with the
// part fixed at compile time.
template <SoulItemKind P>
void OnSoulBox(bool yes, const BoxContext& c) {
    if (g_itemUse) g_itemUse->AnswerSoulBox(P, yes, c);
}
// In SoulItemKind order, as the member table.
constexpr BoxAnswerHandler kSoulBoxes[kSoulMemberCount] = {
    &OnSoulBox<SoulItemKind::ShoeRing>, &OnSoulBox<SoulItemKind::FaceSoul>,  &OnSoulBox<SoulItemKind::NeckRing>,
    &OnSoulBox<SoulItemKind::CapSoul>,  &OnSoulBox<SoulItemKind::GloveSoul>, &OnSoulBox<SoulItemKind::WingSoul>,
    &OnSoulBox<SoulItemKind::ClothSoul>,
};

struct BoxRow {
    int code, sub;
    BoxAnswerHandler handler;
};
// Install claims and the destructor releases from this one list, so the two cannot drift apart.
// The first four rows are fixed and soul part i stands at row 4 + i, which relies on kSoulMembers
// and kSoulBoxes having the same order.
std::array<BoxRow, 4 + kSoulMemberCount> BoxRows() {
    std::array<BoxRow, 4 + kSoulMemberCount> rows{{{kBoxEquip, kAnyBoxSub, &OnEquipBox},
                                                 {kBoxCode2, kBoxWardrobeSub, &OnWardrobeBox},
                                                 {kBoxPlayerCard, kAnyBoxSub, &OnPlayerCardBox},
                                                 {kBoxPetCard, kAnyBoxSub, &OnPetCardBox}}};
    for (int i = 0; i < kSoulMemberCount; ++i) rows[4 + static_cast<size_t>(i)] = {kBoxCode2, kSoulMembers[i].boxSub, kSoulBoxes[i]};
    return rows;
}

}  // namespace

ItemUseTarget::ItemUseTarget() { g_itemUse = this; }
ItemUseTarget::~ItemUseTarget() {
    // If a newer module has taken the pointer, the box answers stay claimed, because the same
    // handlers now serve that module.
    if (g_itemUse != this) return;
    g_itemUse = nullptr;
    for (const BoxRow& r : BoxRows()) ReleaseBoxAnswer(r.code, r.sub, r.handler);
}
ItemUseTarget* ItemUseTarget::Instance() { return g_itemUse; }

void ItemUseTarget::Install(FeatureModules& hub) {
    hub.Claim(WorldGroup::ItemCommands, *this, Name());
    hub.Claim(WorldGroup::ItemUse, *this, Name());
    hub.Claim(CursorGroup::ItemUse, *this, Name());
    hub.JoinSoulItemCursor(*this, Name());
    // The wardrobe and the soul parts share one box code and differ only by their sub code.
    for (const BoxRow& r : BoxRows()) ClaimBoxAnswer(r.code, r.sub, r.handler);
    hub.ClaimListRows(kRowsCallNpc, *this, Name());
    hub.ClaimListRows(kRowsTransport, *this, Name());
}

bool ItemUseTarget::GetListRow(int kind, int index, ListRow& row) {
    if (index < 0) return false;
    if (kind == kRowsCallNpc) {
        // Rows past the table draw nothing (the record lookup would give the first).
        if (index >= GetCallNpcCount()) return false;
        const uint8_t* r = GetCallNpcRecord(index);
        char name[kCallNpcNameBytes + 1];
        // The name may fill its whole field without a terminator, so the buffer has one byte more
        // and the zero is set by hand.
        std::memcpy(name, r + kCallNpcNameAt, kCallNpcNameBytes);
        name[kCallNpcNameBytes] = '\0';
        row.SetText(0, name);
        return true;
    }
    if (kind == kRowsTransport) {
        const char* name = GetTransportDestinationName(index);
        if (!name) return false;
        row.SetText(0, name);
        return true;
    }
    return false;
}

void ItemUseTarget::Register(ScriptHost&) {
    LoadTables();
    LoadTwoHoleAvatarTable();
}

// The methods that read these tables test for a null table and then act as if it had no records.
void ItemUseTarget::LoadTables() {
    transport_ = LoadCheckedTable("ov_transdesc.bin", kTransportRecord);
    callNpcs_ = LoadCheckedTable("ov_callnpc.bin", kCallNpcRecord);
}

void ItemUseTarget::LoadTwoHoleAvatarTable() { twoHole_ = LoadCheckedTable("ov_twoholeavatar.bin", 4); }

// Only looks and logs. The pending flags are left as they are, so the caller must drop them.
bool ItemUseTarget::StillThere(const ItemPlaceRef& used, const char* what) const {
    if (used.Resolve()) return true;
    LogMessage("item use %s: the item %d is no longer at %d/%d; the use is cancelled", what, used.itemId,
               used.container, used.slot);
    return false;
}

// ---- compose ---------------------------------------------------------------

void ItemUseTarget::BeginComposeUse(int container, int slot, int32_t itemId) {
    composePending_ = true;
    compose_ = {container, slot, itemId};
}

// compose_ is the item being used, while the arguments name the item it is used on. If the used
// item has gone, the whole compose use is dropped here.
bool ItemUseTarget::SendComposeUse(int container, int slot, int32_t itemId) {
    if (!StillThere(compose_, "on an item")) {
        CancelComposeUse();
        return false;
    }
    uint8_t used[6];
    compose_.Wire(used);
    CmdItemUseOnItem(used, container, slot, itemId);
    return true;
}

// ---- transport and NPC calling -------------------------------------------

void ItemUseTarget::BeginTransportTextUse(int kind, int container, int slot, int32_t itemId) {
    transportText_ = {container, slot, itemId};
    transportKind_ = kind;
}

bool ItemUseTarget::SendTransportText(const char* text) {
    if (!transportText_.IsSet() || !StillThere(transportText_, "transport text")) return false;
    uint8_t used[6];
    transportText_.Wire(used);
    // Null text goes out as an empty string. The kind is shifted by 6 for the request, so kind 0
    // is sent as 6 and kind 1 as 7.
    CmdTransportInfo(used, text ? text : "", transportKind_ + 6);
    return true;
}

void ItemUseTarget::BeginTransportListUse(int container, int slot, int32_t itemId) {
    transportList_ = {container, slot, itemId};
}

// Each comparison adds 0 or 1, so the sum is the number of records whose item id, at byte 4,
// matches. Without a table it is 0.
int ItemUseTarget::CountTransportDestinations(int32_t itemId) const {
    int n = 0;
    for (int i = 0; transport_ && i < transport_->count; ++i)
        n += RecI32(static_cast<const uint8_t*>(transport_->GetAt(i)), 4) == itemId;
    return n;
}

// n counts only the records of the remembered item, not table rows: if rows 2, 5 and 9 belong to
// it, n = 1 gives row 5. Until BeginTransportListUse has set the item, there are no records to
// give.
const uint8_t* ItemUseTarget::TransportRecord(int n) const {
    if (n < 0 || !transportList_.IsSet()) return nullptr;
    for (int i = 0; transport_ && i < transport_->count; ++i) {
        const uint8_t* r = static_cast<const uint8_t*>(transport_->GetAt(i));
        // The id test must come first: n then goes down only on matching records.
        if (RecI32(r, 4) == transportList_.itemId && n-- == 0) return r;
    }
    return nullptr;
}

// The result points to one buffer per thread that the next call overwrites, so copy the name
// before asking for another.
const char* ItemUseTarget::GetTransportDestinationName(int n) const {
    const uint8_t* r = TransportRecord(n);
    // The loader checked the record holds the whole 32-byte name; the last
    // byte may not be a terminator, so the caller gets a bounded copy.
    static thread_local char name[kTransportNameBytes + 1];
    if (!r) return nullptr;
    std::memcpy(name, r + kTransportNameAt, kTransportNameBytes);
    name[kTransportNameBytes] = '\0';
    return name;
}

bool ItemUseTarget::SendTransportChoice(int n) {
    const uint8_t* r = TransportRecord(n);
    // The first field of the record is the destination that gets sent; a record marked
    // kNoDestination can be listed but not chosen.
    if (!r || RecI32(r, 0) == kNoDestination || !StillThere(transportList_, "transport")) return false;
    uint8_t used[6];
    transportList_.Wire(used);
    CmdTransportItemUse(used, RecI32(r, 0));
    return true;
}

void ItemUseTarget::BeginCallNpcUse(int container, int slot, int32_t itemId) { callNpc_ = {container, slot, itemId}; }

int ItemUseTarget::GetCallNpcCount() const { return callNpcs_ ? callNpcs_->count : 0; }
int ItemUseTarget::GetTransportRecordCount() const { return transport_ ? transport_->count : 0; }

// An index outside the table falls back to record 0: with 5 records, index 7 gives the first. An
// empty or absent table gives null.
const uint8_t* ItemUseTarget::GetCallNpcRecord(int index) const {
    if (GetCallNpcCount() == 0) return nullptr;
    if (index < 0 || index >= GetCallNpcCount()) index = 0;
    return static_cast<const uint8_t*>(callNpcs_->GetAt(index));
}

bool ItemUseTarget::SendCallNpcChoice(int index) {
    const uint8_t* r = GetCallNpcRecord(index);
    if (!r || !callNpc_.IsSet() || !StillThere(callNpc_, "call NPC")) return false;
    uint8_t used[6];
    callNpc_.Wire(used);
    CmdCallNpc(used, RecI32(r, 0), RecI32(r, kCallNpcValueAt));
    return true;
}

// ---- experience cards ------------------------------------------------------

void ItemUseTarget::SetPlayerExpCardUse(int slot, int32_t targetId) {
    playerCard_ = ItemPlaceRef::At(kConsumables, slot);
    cardTarget_ = targetId;
}
void ItemUseTarget::SetPetExpCardUse(int slot, int32_t targetId) {
    petCard_ = ItemPlaceRef::At(kConsumables, slot);
    // Both kinds of card share this one target, so the card remembered last decides it.
    cardTarget_ = targetId;
}

bool ItemUseTarget::ConfirmPlayerExpCardUse() {
    // A target of 0 or below means that none was given. The card must still lie in its slot, since
    // the request names it only by container and slot.
    if (cardTarget_ <= 0 || !StillThere(playerCard_, "experience card")) return false;
    CmdItemUse(kConsumables, playerCard_.slot, cardTarget_);
    return true;
}
bool ItemUseTarget::ConfirmPetExpCardUse() {
    if (cardTarget_ <= 0 || !StillThere(petCard_, "pet experience card")) return false;
    CmdItemUse(kConsumables, petCard_.slot, cardTarget_);
    return true;
}

void ItemUseTarget::GetChosenTarget(int& container, int& slot, int32_t& itemId) const {
    container = chosen_.container;
    slot = chosen_.slot;
    itemId = chosen_.itemId;
}

// ---- actors ----------------------------------------------------------------

void ItemUseTarget::BeginActorUse(int container, int slot, bool monsterOnly) {
    actorPending_ = true;
    actorItem_ = ItemPlaceRef::At(container, slot);
    // For an empty slot the place is still kept, with id 0, so GetUseTargetRef can name it.
    // StillThere stops the use later.
    if (!actorItem_.IsSet()) actorItem_ = {container, slot, 0};
    monsterOnly_ = monsterOnly;
}

void ItemUseTarget::UseOnActor(int32_t actorId) {
    const Actor* actor = g_pActorMgr && actorId != 0 ? g_pActorMgr->FindActor(actorId) : nullptr;
    if (!actor) return;
    const uint32_t kind = actor->GetKind();
    // monsterOnly_ picks the single kind of actor accepted; any other actor gets the matching
    // message and no request.
    if (monsterOnly_ ? kind != kActorMonster : kind != kActorPlayer) {
        ShowSysMsgText(monsterOnly_ ? "请双击选择怪物使用该道具" : "请双击选择其它玩家使用该道具");
        return;
    }
    // What lies in the place now is what the server will use: it must be
    // the item the use began with.
    if (!StillThere(actorItem_, "on an actor")) {
        CancelActorUse();
        return;
    }
    const int32_t id = actorItem_.itemId;
    // This range of items is refused for players in a shared ride; the monster uses skip the test.
    if (!monsterOnly_ && id >= kMountItemFirst && id <= kMountItemLast && InSharedRide(*actor)) {
        ShowSysMsgText("该道具不能对多人骑乘状态的玩家使用");
        return;
    }
    CmdItemUse(actorItem_.container, actorItem_.slot, actorId);
    // The cooldown starts as soon as the request is sent, without waiting for an answer.
    if (Features().HasCoolDownGroup(id)) Features().StartCoolDown(id);
}

void ItemUseTarget::OnLeaveWorld() { ResetItemUseState(); }

bool ItemUseTarget::OnDoubleClickActor(int32_t actorId) {
    // With nothing pending the double click is left to others. Otherwise it is taken and the use
    // ends after this one try, even if UseOnActor refused the target.
    if (!actorPending_) return false;
    UseOnActor(actorId);
    CancelActorUse();
    return true;
}

// ---- equipment -------------------------------------------------------------

void ItemUseTarget::BeginEquipUse(int container, int slot, int32_t itemId) {
    inlaidToolId_ = 0;
    if (IsSpecialCostume(itemId)) {
        holyFire_ = true;
    } else if (IsMagicCloakItem(itemId)) {
        magicCloak_ = true;
    } else if (itemId == kToolAnyInlay || itemId == kToolCloakInlay) {
        inlaidTool_ = true;
        inlaidToolId_ = itemId;
    } else {
        plainEquip_ = true;
    }
    equipTarget_ = {container, slot, itemId};
}

bool ItemUseTarget::IsTwoHoleAvatarItem(int32_t itemId) const { return twoHole_ && twoHole_->Find(itemId); }

bool ItemUseTarget::IsWeaponLookCloakItem(int32_t itemId) const {
    // The looks' table, loaded once and kept by the table cache.
    const uint8_t* r = ItemMgr::FindAvatarArmRecord(itemId, kAvatarArmRecord);
    // The last byte of the record marks the weapon look; an item without a record does not count
    // as one.
    return r && r[kAvatarArmRecord - 1] == 1;
}

// The first raised flag, in the order below, decides which rule applies. Refuse shows the reason,
// while the two rules that end in a bare cloak test turn a target down without a message.
bool ItemUseTarget::CheckEquipUseTarget(const CItem* item, int container) {
    if (!item) return false;
    if (holyFire_) {
        if (IsWeapon(item->id) && !item->IsKind5Equipment() && !HasHolyFire(*item)) return true;
        return Refuse("该道具只能对未镶有圣火元素的武器使用");
    }
    if (magicCloak_) {
        if (IsArmor(item->id) && !HasMagicCloak(*item)) return true;
        return Refuse("该道具只能对未镶有魔法斗篷的装备使用");
    }
    if (inlaidTool_ && inlaidToolId_ == kToolAnyInlay) {
        // The inlay is tested before the container, so an unfit item hears what is wrong with it,
        // and only a fitting one is told to go into the bag first.
        if (item->IsEquipment() && (HasHolyFire(*item) || HasMagicCloak(*item)))
            return container == kEquipBag || Refuse("请将物品放入背包后再使用");
        return Refuse("该道具只能对镶有圣火元素或魔法斗篷的武器或装备使用");
    }
    if (inlaidTool_ && inlaidToolId_ == kToolCloakInlay) {
        if (item->IsEquipment() && HasMagicCloak(*item)) return container == kEquipBag || Refuse("请将物品放入背包后再使用");
        return Refuse("该道具只能对镶有武器外形魔法斗篷的武器使用");
    }
    if (plainEquip_) {
        // A two-hole item is judged by the cloak alone, so a target with holy fire still passes.
        // This must precede the general test below, which would let equipment with a cloak
        // through.
        if (IsTwoHoleAvatarItem(equipTarget_.itemId)) return !HasMagicCloak(*item);
        if (item->IsEquipment() && !HasHolyFire(*item)) return true;
        // Reached only by targets that failed the test above, such as a weapon with holy fire: a
        // weapon-look cloak may still go on it if it has no cloak yet.
        if (IsWeaponLookCloakItem(equipTarget_.itemId)) return !HasMagicCloak(*item);
        return Refuse("该道具只能对未镶有魔法斗篷的装备使用");
    }
    return true;
}

// equipTarget_ holds the item being used, despite its name; the item it is used on comes in
// through the arguments.
bool ItemUseTarget::SendEquipUse(int container, int slot, int32_t itemId, int sub) {
    if (!StillThere(equipTarget_, "on equipment")) return false;
    uint8_t used[6];
    equipTarget_.Wire(used);
    CmdItemUseEx(used, container, slot, itemId, sub);
    return true;
}

// ---- wardrobe --------------------------------------------------------------

void ItemUseTarget::BeginWardrobeUse(int container, int slot, int32_t itemId) {
    wardrobe_ = {container, slot, itemId};
    // The place is remembered for any item, but only a wardrobe item raises the flag, and without
    // the flag a yes in the box sends nothing.
    if (IsWardrobeItemId(itemId)) wardrobePending_ = true;
}

bool ItemUseTarget::SendWardrobeUse(int, int slot, int32_t itemId, int sub) {
    if (!StillThere(wardrobe_, "wardrobe")) return false;
    RequestWriter w(kRequestItemUse);
    uint8_t used[6];
    wardrobe_.Wire(used);
    // The body is the 6-byte reference of the used item, then the operation at 6, the target's
    // slot at 7 and its id at 8. The target's container is not sent.
    w.Bytes(0, used, 6).U8(6, sub).U8(7, slot).I32(8, itemId);
    w.Send();
    return true;
}

// ---- soul parts ------------------------------------------------------------

void ItemUseTarget::BeginSoulItemUse(SoulItemKind part, int container, int slot, int itemId) {
    SoulFlags& f = soul_[static_cast<size_t>(part)];
    if (IsSoulComposeItemId(part, itemId)) f.compose = true;
    else f.plain = true;
    soulItem_ = {container, slot, itemId};
    // The same item is stored twice because SendSoulItemUse writes both references into its
    // request.
    equipTarget_ = {container, slot, itemId};
}

// The position in the item's own description must match the part, and a use of that part must be
// pending.
bool ItemUseTarget::IsSoulTargetItem(SoulItemKind part, const CItem* item) const {
    return item && item->Record()[itemdesc::kPosition] == SoulMember(part).position && IsSoulItemPending(part);
}

bool ItemUseTarget::SendSoulItemUse(SoulItemKind part, int container, int slot, int32_t itemId, int sub) {
    const bool compose = IsSoulComposeItem(part);
    // The form of the use decides which of the two references is checked, though both go into the
    // request.
    if (!StillThere(compose ? equipTarget_ : soulItem_, SoulMember(part).name)) return false;
    uint8_t a[8], b[8];
    soulItem_.Record(a);
    equipTarget_.Record(b);
    CmdSoulPartItemUse(a, b, container, slot, itemId, sub, compose);
    return true;
}

int ItemUseTarget::SoulItemUsesPending() {
    int n = 0;
    // Counts parts, not flags: a part with both its plain and its compose flag raised adds 1.
    for (const SoulFlags& f : soul_) n += f.plain || f.compose;
    return n;
}

// ---- answers ---------------------------------------------------------------

ItemPlaceRef ItemUseTarget::TargetOf(const BoxContext& c) const {
    // The box carries the double-clicked target; a box without one answers
    // for the chosen target.
    return c.place.container >= 0 ? ItemPlaceRef{c.place.container, c.place.slot, c.itemId} : chosen_;
}

void ItemUseTarget::AnswerEquipBox(bool yes, const BoxContext& c) {
    const ItemPlaceRef t = TargetOf(c);
    // The send comes before the cancel, because it needs the pending flags and the remembered
    // item. The cancel runs on a no as well, so one answer always ends the use.
    if (yes && IsEquipUsePending()) SendEquipUse(t.container, t.slot, t.itemId, inlaidTool_ ? kSubInlaid : kSubEquip);
    CancelEquipUse();
}

void ItemUseTarget::AnswerWardrobeBox(bool yes, const BoxContext& c) {
    const ItemPlaceRef t = TargetOf(c);
    if (yes && wardrobePending_) SendWardrobeUse(t.container, t.slot, t.itemId, kSubWardrobe);
    CancelWardrobeItemUse();
}

void ItemUseTarget::AnswerSoulBox(SoulItemKind part, bool yes, const BoxContext& c) {
    const ItemPlaceRef t = TargetOf(c);
    if (yes && IsSoulItemPending(part)) {
        SendSoulItemUse(part, t.container, t.slot, t.itemId, IsSoulComposeItem(part) ? kSubSoulCompose : kSubSoulPlain);
    } else if (!yes) {
        const int sub = SoulMember(part).boxSub;
        // For these box codes a no also resets the special use module; a yes leaves its state
        // alone.
        if (sub == 22 || (sub >= 25 && sub <= 27))
            if (ItemSpecialUse* s = ItemSpecialUse::Instance()) s->Reset();
    }
    CancelSoulItemUse(part);
}

void ItemUseTarget::AnswerCardBox(bool pet, bool yes) {
    // A no sends nothing and keeps the remembered card, which has no pending flag to drop.
    if (!yes) return;
    if (pet) ConfirmPetExpCardUse();
    else ConfirmPlayerExpCardUse();
}

// Drops the compose and equipment uses only, and returns true whether or not one was pending.
bool ItemUseTarget::CancelMagicCard() {
    CancelComposeUse();
    CancelEquipUse();
    return true;
}

bool ItemUseTarget::OnRightPress() {
    // Must be read before the cancels below, which clear these states. The result tells the caller
    // whether the press had something to cancel.
    bool any = composePending_ || actorPending_ || IsEquipUsePending() || wardrobePending_ || SoulItemUsesPending() > 0;
    CancelComposeUse();
    CancelActorUse();
    CancelEquipUse();
    CancelWardrobeItemUse();
    for (int i = 0; i < kSoulMemberCount; ++i) CancelSoulItemUse(static_cast<SoulItemKind>(i));
    return any;
}

// ---- the item slots' questions ----------------------------------------------

namespace {
const CItem* ItemAt(int container, int slot) { return g_pItemMgr ? g_pItemMgr->GetItem(container, slot) : nullptr; }
}  // namespace

// kind matters only to the letter mode; the other modes ignore it.
void ItemUseTarget::BeginItemUse(ItemUseMode mode, int kind, int container, int slot, int itemId) {
    switch (mode) {
    case ItemUseMode::Letter: BeginTransportTextUse(kind, container, slot, itemId); break;
    case ItemUseMode::Transport: BeginTransportListUse(container, slot, itemId); break;
    case ItemUseMode::Equip: BeginEquipUse(container, slot, itemId); break;
    case ItemUseMode::CallNpc: BeginCallNpcUse(container, slot, itemId); break;
    case ItemUseMode::Compose: BeginComposeUse(container, slot, itemId); break;
    case ItemUseMode::Wardrobe: BeginWardrobeUse(container, slot, itemId); break;
    }
}

void ItemUseTarget::RememberExpCard(bool pet, int slot, int target) {
    if (pet) SetPetExpCardUse(slot, target);
    else SetPlayerExpCardUse(slot, target);
}

bool ItemUseTarget::GetUseTargetRef(int which, int& container, int& slot) {
    // 0: the target a box asks about; 1: the item waiting for an actor.
    const ItemPlaceRef& r = which == 0 ? chosen_ : actorItem_;
    // A remembered target is not enough: it counts only while an equipment, wardrobe or soul use
    // is still pending.
    const bool live = which == 0 ? chosen_.IsSet() && (IsEquipUsePending() || wardrobePending_ || SoulItemUsesPending() > 0)
                                 : actorPending_;
    if (!live || !r.IsSet()) return false;
    container = r.container;
    slot = r.slot;
    return true;
}

bool ItemUseTarget::SendItemOnItem(int container, int slot) {
    if (!composePending_) return false;
    const CItem* target = ItemAt(container, slot);
    // An empty slot sends nothing, but the compose use ends all the same and the click counts as
    // handled.
    if (target) SendComposeUse(container, slot, target->id);
    CancelComposeUse();
    return true;
}

bool ItemUseTarget::IsSoulItemUsePending(SoulItemKind part) { return IsSoulItemPending(part); }

bool ItemUseTarget::PickSoulItemTarget(SoulItemKind part, int container, int slot) {
    const CItem* item = ItemAt(container, slot);
    if (!item) return false;
    // The target is recorded before it is judged, so chosen_ changes even when the item does not
    // fit the part.
    SetChosenTarget(container, slot, item->id);
    return IsSoulTargetItem(part, item);
}

bool ItemUseTarget::PickEquipUseTarget(int container, int slot) {
    const CItem* item = ItemAt(container, slot);
    // Unlike the soul pick, this tests for a pending use first, so a stray click leaves the chosen
    // target as it was.
    if (!item || !IsEquipUsePending()) return false;
    SetChosenTarget(container, slot, item->id);
    return CheckEquipUseTarget(item, container);
}

bool ItemUseTarget::PickWardrobeTarget(int container, int slot) {
    const CItem* item = ItemAt(container, slot);
    if (!item || !wardrobePending_) return false;
    SetChosenTarget(container, slot, item->id);
    // The wardrobe says why an active costume stays.
    const MagicStore* store = MagicStore::Instance();
    // Without the store module nothing objects and the target is accepted.
    return !store || store->CanTakeOut(item, container);
}
