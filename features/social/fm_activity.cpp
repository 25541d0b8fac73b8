/*
 * Keeps the client state of the family activity and family PK screens: vote and bonus rankings,
 * registration lists and the points exchange. Install routes server messages 100, 106 and 45/19 to
 * 45/21 through plain functions to the current instance, which decodes each body into its fields
 * or the shared FamilyMgr and then fires a UI event, so state has to be stored before the event.
 * The UI reads it back through GetListRow and the rank views. Registration edits stay local until
 * a Send call posts the difference to the server's list. The exchange works on two shared item
 * containers, offers and cart.
 */
#include "features/social/fm_activity.h"

#include <algorithm>
#include <cstring>

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/msg_body.h"
#include "features/base/feature_modules.h"
#include "features/social/battlefield.h"
#include "gameapi/game_event_dispatch.h"
#include "gameapi/ui_event_fire.h"
#include "net/requests/request_writer.h"
#include "net/world/item_records.h"
#include "ov_cs_layout.h"
#include "ui/widget/ui_event_args.h"
#include "uires/ui_event_ids.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"

namespace {

// The message handlers are plain functions without an object, so they reach the instance through
// this pointer. The constructor overwrites it, so the newest instance receives the messages; while
// it is null they are dropped.
FmActivity* g_activity = nullptr;

// The exchange list (offsets in the message, sub-type byte at 0).
// Both messages carry their records after the sub-type byte.
constexpr int kActivityData = ov_cs::SvrFmActivity::data;
// Both layouts must start their records at the same offset, because ShowOffers, ReadPkRanking and
// the registration readers use these constants for more than one message.
static_assert(kActivityData == ov_cs::SvrFpActivity::data);
constexpr int kExTotal = kActivityData + ov_cs::ExchangeList::total, kExUsed = kActivityData + ov_cs::ExchangeList::used,
              kExCount = kActivityData + ov_cs::ExchangeList::count, kExOffers = kActivityData + ov_cs::ExchangeList::offers,
              kExDialogKind = kActivityData + ov_cs::ExchangeList::dialogKind;
static_assert(kExTotal == 25 && kExOffers == 37 && kExDialogKind == 9893);
// The registration block of 106/5 and 45/19.
// (45/19 shares it up to the limit, which it reads signed.)
constexpr int kRegMemberCount = kActivityData + ov_cs::FpRegistration::count, kRegMembers = kActivityData + ov_cs::FpRegistration::members,
              kRegNameCount = kActivityData + ov_cs::FpRegistration::nameCount, kRegNames = kActivityData + ov_cs::FpRegistration::names,
              kRegLimit = kActivityData + ov_cs::FpRegistration::limit, kRegBonus = kActivityData + ov_cs::FpRegistration::bonus;
static_assert(kRegNameCount == 21003 && kRegLimit == 22285 && kRegBonus == 22289);
// Message 45 carries its records after its sub-type byte too.
constexpr int kFamilyData = ov_cs::SvrMessage45::data;
// ReadMembers and the kReg offsets are built on kActivityData but also decode 45/19, so the two
// bases have to agree.
static_assert(kFamilyData == kActivityData);
// Request layout of the registration lists.
constexpr int kReqLeaveCount = 1, kReqLeave = 3, kReqJoinCount = 1283, kReqJoin = 1285;

void Msg100(const uint8_t* body, int length) {
    if (g_activity) g_activity->OnFmActivityMsg(body, length);
}
void Msg106(const uint8_t* body, int length) {
    if (g_activity) g_activity->OnFpActivityMsg(body, length);
}
void Msg45(const uint8_t* body, int length) {
    if (g_activity) g_activity->OnFamilyActivityMsg(body, length);
}

CItemContainer* Container(int index) { return g_pItemMgr ? g_pItemMgr->GetContainer(index) : nullptr; }
CMainPlayer* Me() { return g_pGameData ? g_pGameData->mainPlayer() : nullptr; }

// Kind 1 shows the box (0 would only take a shown one down).
void Box(const char* text) { GameEvents().UiMessageBox(1, "Message", text); }

// The state set here is what EndExchangeDialog checks before it releases the player, so every
// exchange dialog has to be entered this way to be closable by it.
void EnterShop() {
    if (CMainPlayer* me = Me()) me->ChangeAction(FmActivity::kExchangeAction, false);
    if (g_pGameData) g_pGameData->npcInteract().state = FmActivity::kShopInteract;
}

// One ranking entry; the longer bonus form only adds bytes at its end.
static_assert(ov_cs::FmVoteRank::family == ov_cs::FmBonusRank::family && ov_cs::FmVoteRank::value == ov_cs::FmBonusRank::value);
// Serves vote and bonus entries alike; the assertion above guarantees that name and value sit at
// the same offsets in both.
FmRankEntry ReadRank(const MsgBody& e) {
    return {e.Text(ov_cs::FmVoteRank::family, ov_cs::FmVoteRank::family_count), e.I32(ov_cs::FmVoteRank::value)};
}

// A ranking of n announced entries of size bytes.
std::vector<FmRankEntry> ReadRanking(const MsgBody& b, int at, int size, int slots, int announced) {
    std::vector<FmRankEntry> out;
    // The cap is the smaller of the slots in the message layout and kRankSlots, so neither the
    // record array nor the local list limit is exceeded.
    const int n = b.Entries(announced, at, size, std::min(slots, static_cast<int>(FmActivity::kRankSlots)));
    for (int i = 0; i < n; ++i) out.push_back(ReadRank(b.From(at + i * size)));
    return out;
}

// My family's entry, then a counted list of (name, value) entries.
void ReadPkRanking(const MsgBody& b, FmRankEntry& mine, std::vector<FmRankEntry>& list) {
    namespace f = ov_cs::FpRanking;
    namespace e = ov_cs::FpRankEntry;
    mine = {b.Text(kActivityData + f::family, f::family_count), b.I32(kActivityData + f::value)};
    list.clear();
    const int n = b.Entries(b.I8(kActivityData + f::count), kActivityData + f::entries, e::kSize, std::min(f::entries_count, static_cast<int>(FmActivity::kRankSlots)));
    for (int i = 0; i < n; ++i) {
        const MsgBody entry = b.From(kActivityData + f::entries + i * e::kSize);
        list.push_back({entry.Text(e::family, e::family_count), entry.I32(e::value)});
    }
}

}  // namespace

// ---- life ----------------------------------------------------------------------------------

FmActivity::FmActivity() { g_activity = this; }

// An older instance that has already been replaced must leave the registrations alone, since they
// now serve the newer one. Even the current instance removes a handler only if it is still its
// own, so one registered later by someone else survives.
FmActivity::~FmActivity() {
    if (g_activity != this) return;
    g_activity = nullptr;
    if (RegisteredServerMessage(100) == &Msg100) RegisterServerMessage(100, nullptr);
    if (RegisteredServerMessage(106) == &Msg106) RegisterServerMessage(106, nullptr);
    for (int sub = 19; sub <= 21; ++sub)
        if (RegisteredServerSubMessage(45, sub) == &Msg45) RegisterServerSubMessage(45, sub, nullptr);
}

FmActivity* FmActivity::Instance() { return g_activity; }

int64_t FmActivity::GetHonourPoints() { return BattleHonourPoints(); }

// Claims the points group and the list rows for this module, then registers the handlers. Message
// 45 is registered per sub-type, 19 to 21 only, so this module does not take over the rest of that
// message.
void FmActivity::Install(FeatureModules& hub) {
    hub.Claim(WorldGroup::Points, *this, Name());
    for (int kind : {kRowVoteRank, kRowBonusRank, kRowActivityMem, kRowFpVotes, kRowFpBonus, kRowFpActivityMem,
                     kRowFpField, kRowFpMember})
        hub.ClaimListRows(kind, *this, Name());
    RegisterServerMessage(100, &Msg100);
    RegisterServerMessage(106, &Msg106);
    for (int sub = 19; sub <= 21; ++sub) RegisterServerSubMessage(45, sub, &Msg45);
}

// ---- rankings ------------------------------------------------------------------------------------

FmActivity::RankView FmActivity::VoteRankInfo(int place) const {
    RankView v;
    const int size = static_cast<int>(voteRank_.size());
    const FmRankEntry* e = nullptr;
    int rank = 0;
    if (place == 0 || place == myVotePlace_) {
        e = &myVote_;
        rank = myVotePlace_;
    } else if (place == 50 && size > 10) {
        e = &voteRank_[10];
        rank = 50;
    } else if (place > 0 && place <= size) {
        // Every place of the ranking can be shown, the last one too.
        e = &voteRank_[static_cast<size_t>(place - 1)];
        rank = place;
    }
    if (!e) return v;
    v.rank = rank > 0 ? rank : 0;
    v.name = e->name;
    // Minus one stands for no number; a count of 0 is kept as a real value.
    v.num = e->value >= 0 ? e->value : -1;
    return v;
}

FmActivity::RankView FmActivity::BonusRankInfo() const {
    RankView v;
    v.rank = myBonusPlace_;
    v.name = myBonus_.name;
    // An empty name means there is no entry of mine, so its value is hidden as -1 even if it is 0
    // or more.
    v.num = myBonus_.name.empty() || myBonus_.value < 0 ? -1 : myBonus_.value;
    return v;
}

// ---- registration -----------------------------------------------------------------------------------

bool FmActivity::OperateEditList(std::vector<FamilyMember>& edit, const std::vector<FamilyMember>& source, int op,
                                 int index) {
    // The index means different things per operation: for op 0 (add) it points into source, for op
    // 1 (remove) into edit. False means nothing changed, either for a bad index, an unknown op or
    // a duplicate.
    if (op == 0) {
        if (index < 0 || index >= static_cast<int>(source.size())) return false;
        const FamilyMember& m = source[static_cast<size_t>(index)];
        // The name is the key of an edit list; RegistrationLists compares by name as well, so a
        // duplicate here would produce a duplicate join.
        if (std::any_of(edit.begin(), edit.end(), [&](const FamilyMember& e) { return e.name == m.name; })) return false;
        edit.push_back(m);
        return true;
    }
    if (op == 1 && index >= 0 && index < static_cast<int>(edit.size())) {
        edit.erase(edit.begin() + index);
        return true;
    }
    return false;
}

bool FmActivity::OperateFmEdit(int op, int index) {
    // Without a family manager the source is empty, so adding fails while removing from the edit
    // list still works.
    static const std::vector<FamilyMember> kNone;
    const FamilyMgr* f = FamilyMgr::Instance();
    return OperateEditList(fmEditList_, f ? f->members() : kNone, op, index);
}

// For an add, the index refers to fpCandidates_ as last rebuilt, not to the full member list.
bool FmActivity::OperateFpEdit(int op, int index) { return OperateEditList(fpEditList_, fpCandidates_, op, index); }

// Rebuilding shifts the candidate indexes, so an index taken before the switch may name another
// member afterwards. The edit list itself is not filtered.
void FmActivity::SetFpOnlineOnly(bool on) {
    fpOnlineOnly_ = on;
    RebuildFpCandidates();
}

// Stores copies, so later changes in FamilyMgr do not show up until this runs again.
void FmActivity::RebuildFpCandidates() {
    fpCandidates_.clear();
    if (const FamilyMgr* f = FamilyMgr::Instance())
        for (const FamilyMember& m : f->members())
            if (!fpOnlineOnly_ || m.online()) fpCandidates_.push_back(m);
}

// Works out the difference between what the server holds and what the user edited. With held {A,
// B} and edit {B, C}, leave becomes {A} and join {C}. Both outputs are emptied first and capped at
// kMaxNames; the result is false when there is nothing to change.
bool FmActivity::RegistrationLists(const std::vector<std::string>& held, const std::vector<FamilyMember>& edit,
                                   std::vector<std::string>& leave, std::vector<std::string>& join) {
    leave.clear();
    join.clear();
    auto inEdit = [&](const std::string& n) {
        return std::any_of(edit.begin(), edit.end(), [&](const FamilyMember& m) { return m.name == n; });
    };
    for (const std::string& n : held)
        if (!inEdit(n) && static_cast<int>(leave.size()) < kMaxNames) leave.push_back(n);
    const FamilyMgr* f = FamilyMgr::Instance();
    for (const FamilyMember& m : edit) {
        const bool isHeld = std::find(held.begin(), held.end(), m.name) != held.end();
        // Only current family members may join, so a name-only entry made by EditFromNames is
        // never sent as new. Leaving has no such condition, because a held name may belong to
        // someone who has left the family.
        if (!isHeld && f && f->FindMember(m.name) && static_cast<int>(join.size()) < kMaxNames) join.push_back(m.name);
    }
    return !leave.empty() || !join.empty();
}

namespace {

// Sends nothing and returns false when the edit list matches the held one. It does not touch
// either list; the held names change only when a server message replaces them.
bool SendRegistration(int id, int sub, const std::vector<std::string>& held, const std::vector<FamilyMember>& edit) {
    std::vector<std::string> leave, join;
    if (!FmActivity::RegistrationLists(held, edit, leave, join)) return false;
    RequestWriter w(id);
    w.U8(0, sub).U16(kReqLeaveCount, static_cast<int>(leave.size())).U16(kReqJoinCount, static_cast<int>(join.size()));
    // Slot i starts at 3 + 32 * i, so the third name (i = 2) is written at offset 67. The join
    // slots follow the same pattern from 1285.
    for (size_t i = 0; i < leave.size(); ++i) w.Line(kReqLeave + 32 * static_cast<int>(i), 32, leave[i].c_str());
    for (size_t i = 0; i < join.size(); ++i) w.Line(kReqJoin + 32 * static_cast<int>(i), 32, join[i].c_str());
    w.Send();
    return true;
}

}  // namespace

// The held names come from FamilyMgr here, while the PK variant compares against its own
// fpRegistered_; otherwise both share the same request layout.
bool FmActivity::SendFmRegistration() {
    static const std::vector<std::string> kNone;
    const FamilyMgr* f = FamilyMgr::Instance();
    return SendRegistration(45, 47, f ? f->activityRegistered() : kNone, fmEditList_);
}

bool FmActivity::SendFpRegistration() { return SendRegistration(106, 5, fpRegistered_, fpEditList_); }

std::vector<FamilyMember> FmActivity::ReadMembers(const MsgBody& b) {
    std::vector<FamilyMember> out;
    const int n = b.Entries(b.I16(kRegMemberCount), kRegMembers, FamilyMember::kSize, kMaxMembers);
    for (int i = 0; i < n; ++i)
        out.push_back(FamilyMember::Read(b.Span(kRegMembers + i * FamilyMember::kSize, FamilyMember::kSize), FamilyMember::kSize));
    return out;
}

// A countAt of 0 or more is the offset of a 16-bit count in the message; a negative one means the
// caller supplies count directly.
std::vector<std::string> FmActivity::ReadNames(const MsgBody& b, int countAt, int at, int count, int width) {
    std::vector<std::string> out;
    const int n = b.Entries(countAt >= 0 ? b.I16(countAt) : count, at, width, kMaxNames);
    for (int i = 0; i < n; ++i) out.push_back(b.Text(at + i * width, width));
    return out;
}

// Turns registered names back into member records for an edit list. A name unknown to FamilyMgr is
// dropped with membersOnly; otherwise it is kept as a record holding just the name. The difference
// matters on sending: a dropped name is missing from the edit list, so RegistrationLists puts it
// in leave, while a kept one stays registered.
std::vector<FamilyMember> FmActivity::EditFromNames(const std::vector<std::string>& names, bool membersOnly) {
    std::vector<FamilyMember> out;
    const FamilyMgr* f = FamilyMgr::Instance();
    for (const std::string& n : names) {
        const FamilyMember* m = f ? f->FindMember(n) : nullptr;
        if (m) {
            out.push_back(*m);
        } else if (!membersOnly) {
            FamilyMember only;
            only.name = n;
            out.push_back(only);
        }
    }
    return out;
}

void FmActivity::OnPkRegistration(const MsgBody& b) {
    FamilyMgr* f = FamilyMgr::Instance();
    // The member list has to be replaced first, because RebuildFpCandidates and EditFromNames
    // below both look members up in FamilyMgr. It is replaced only while the query answers 0; the
    // remaining fields are taken over either way.
    if (f && GameEvents().GetGlobalQuery(kQueryFpRegistration) == 0) f->ReplaceMembers(ReadMembers(b));
    RebuildFpCandidates();
    fpRegLimit_ = b.U16(kRegLimit);
    fpRegBonus_ = b.I32(kRegBonus);
    fpRegistered_ = ReadNames(b, kRegNameCount, kRegNames, 0, kNameWidth);
    fpEditList_ = EditFromNames(fpRegistered_, true);
    FireGameUiEvent(kUiOnFamilyPkRegistered, UiEventArgs::Of(1));
}

// ---- exchange --------------------------------------------------------------------------------------

bool FmActivity::IsFmExchangeListedItem(int itemId) const {
    // Item id 0 is excluded explicitly, so a zero entry in listed_ never matches anything.
    return itemId != 0 && std::find(listed_.begin(), listed_.end(), itemId) != listed_.end();
}

// Gives (item id, count) pairs for the filled cart slots in slot order, skipping gaps and stopping
// at kMaxOffers pairs.
std::vector<std::pair<int32_t, int32_t>> FmActivity::CartPairs() {
    std::vector<std::pair<int32_t, int32_t>> out;
    const CItemContainer* cart = Container(kCartContainer);
    if (!cart) return out;
    for (int s = 0; s < cart->GetCapacity() && static_cast<int>(out.size()) < kMaxOffers; ++s)
        if (const CItem* it = cart->GetAt(s)) out.emplace_back(it->id, it->count);
    return out;
}

int FmActivity::CartSize() {
    const CItemContainer* cart = Container(kCartContainer);
    return cart ? cart->CountFilled() : 0;
}

// False means the container does not exist; clearing an already empty cart still counts as
// success.
bool FmActivity::ClearCart() {
    CItemContainer* cart = Container(kCartContainer);
    if (!cart) return false;
    cart->ClearRange(0, cart->GetCapacity());
    return true;
}

void FmActivity::CancelCartItem(int slot) {
    CItemContainer* cart = Container(kCartContainer);
    const CItem* it = cart ? cart->GetAt(slot) : nullptr;
    if (!it) return;
    // Returns the cart count to the matching offer: an offer showing 5 with 3 in the cart goes
    // back to 8. This must happen before the removal below, because it points at the item in the
    // cart slot.
    if (CItemContainer* offers = Container(kOfferContainer)) {
        const int at = offers->FindItem(it->id);
        if (CItem* offer = offers->GetAt(at)) offer->stock += it->count;
    }
    cart->RemoveAndClose(slot);
    DispatchGameEvent(kEventPanelRefresh, 2, CartSize());
}

void FmActivity::EndExchangeDialog() {
    // The state test makes the call harmless when no exchange is open, and keeps it from ending
    // some other NPC interaction.
    if (!g_pGameData || g_pGameData->npcInteract().state != kShopInteract) return;
    ClearNpcInteract(g_pGameData->npcInteract());
    if (CMainPlayer* me = Me()) me->ChangeAction(0, true);
}

// Fills the offer container from 100/2 (family) or 106/10. The cart is emptied first, since its
// contents were picked from the previous offers.
void FmActivity::ShowOffers(const MsgBody& b, bool family) {
    ClearCart();
    CItemContainer* offers = Container(kOfferContainer);
    const int n = b.Entries(b.I32(kExCount), kExOffers, kOfferSize, kMaxOffers);
    for (int i = 0; offers && i < n; ++i) {
        namespace f = ov_cs::ExchangeOffer;
        const int at = kExOffers + i * kOfferSize;
        const MsgBody offer = b.From(at);
        const int32_t id = offer.I32(f::itemId);
        const int kind = offer.I8(f::kind);
        // Offers of kind 3 are created from the fixed item kPetOfferItem; their own id reaches the
        // item only through ApplyOfferDetail below.
        CItem* item = offers->SetAt(i, kind == 3 ? kPetOfferItem : id, kItemShop, kUnlimitedStock);
        if (!item) continue;
        const int32_t stock = offer.I32(f::stock);
        // A stock of 0 or less in the message means unlimited, while 7 stays 7.
        item->stock = stock <= 0 ? kUnlimitedStock : stock;
        item->ownPrice = offer.I32(f::price);
        // The goods fields are reset before ApplyOfferDetail gets the item, so the reset cannot
        // wipe anything it sets.
        item->goodsKind = 0;
        item->goodsWord = 0;
        ApplyOfferDetail(*item, kind, id, offer.Span(f::detail, f::detail_count));
    }
    // Removes what a longer earlier list left behind: after 12 offers, a new list of 5 clears from
    // slot 5 on.
    if (offers) offers->ClearRange(n, offers->GetCapacity());
    if (family) {
        pointsTotal_ = b.I32(kExTotal);
        // The family message sends total and used, so 500 and 120 leave 380. Widening before the
        // subtraction keeps it from overflowing 32 bits. The other message sends the remaining
        // points directly in the total field.
        pointsLeft_ = static_cast<int64_t>(b.I32(kExTotal)) - b.I32(kExUsed);
    } else {
        pointsLeft_ = b.I32(kExTotal);
    }
    exchangeItemCount_ = n;
    // The dialog kind picks which of two UI events opens the window, and the flag tells it whose
    // points are used. Any other kind fires no event, yet the player still enters the shop state.
    const int dialog = b.U8(kExDialogKind);
    const int flag = family ? 1 : 0;
    if (dialog == 1) FireGameUiEvent(kUiOnFamilyPointsExchange, UiEventArgs::Of(1, flag));
    else if (dialog == 0) FireGameUiEvent(kUiOnFamilyPointsExchangeB, UiEventArgs::Of(1, flag));
    EnterShop();
}

void FmActivity::OnExchangeResult(const MsgBody& b) {
    namespace f = ov_cs::ExchangeResult;
    namespace r = ov_cs::ExchangeOutcome;
    // The spent points are deducted before the results are looked at, so the balance also follows
    // when only some of the items went through.
    pointsLeft_ -= b.I32(kActivityData + f::spent);
    const int32_t announced = b.I32(kActivityData + f::count);
    if (announced <= 0) {
        Box("条件不满足，兑换操作失败！");
    } else {
        CItemContainer* cart = Container(kCartContainer);
        const int n = b.Entries(announced, kActivityData + f::results, r::kSize, kMaxResults);
        int worst = 0;
        for (int i = 0; i < n; ++i) {
            const MsgBody result = b.From(kActivityData + f::results + i * r::kSize);
            const int32_t code = result.I32(r::code), id = result.I32(r::itemId);
            // Items that were exchanged leave the cart; failed ones stay there so the user can
            // still see or cancel them.
            if (code == 0 && cart) {
                const int slot = cart->FindItem(id);
                if (slot >= 0) cart->RemoveAndClose(slot);
            } else if (code >= -3 && code < 0) {
                // Keeps the lowest code so that a single box appears however many items fail: with
                // -1 and -3 in the results, only the text for -3 is shown. Codes outside -3 to 0
                // are ignored.
                worst = std::min(worst, code);
            }
        }
        if (worst == -3) Box("达到兑换上限,无法兑换所有物品！");
        else if (worst == -2) Box("积分不足，无法兑换所有物品！");
        else if (worst == -1) Box("购买列表中存在无定义物品！");
    }
    DispatchGameEvent(kEventPanelRefresh, 2, CartSize());
}

// Here the offers come from the player's own collectibles rather than from the message, which only
// lists the accepted item ids. Those ids must be in listed_ before the loop, as
// IsFmExchangeListedItem checks against it.
void FmActivity::OnPkVoteGoods(const MsgBody& b) {
    ClearCart();
    static_assert(ov_cs::FpVoteGoods::listed_count == kListed);
    for (int i = 0; i < kListed; ++i) listed_[static_cast<size_t>(i)] = b.I32(kActivityData + ov_cs::FpVoteGoods::listed + 4 * i);
    CItemContainer* offers = Container(kOfferContainer);
    const CItemContainer* bag = Container(kCollectibles);
    int n = 0;
    for (int s = 0; offers && bag && s < bag->GetCapacity() && n < offers->GetCapacity(); ++s) {
        const CItem* it = bag->GetAt(s);
        if (!it || !IsFmExchangeListedItem(it->id)) continue;
        // A copy is offered, so changing its kind, stock and price leaves the item in the bag
        // untouched. The offer container takes ownership of the copy.
        auto copy = std::make_unique<CItem>(*it);
        copy->kind = kItemShop;
        copy->stock = it->count;
        copy->ownPrice = it->GetPrice();
        // Offers are packed without gaps: listed items in bag slots 0, 4 and 9 land in offer slots
        // 0, 1 and 2.
        offers->PutAt(n++, std::move(copy));
    }
    exchangeItemCount_ = n;
    if (offers) offers->ClearRange(n, offers->GetCapacity());
    FireGameUiEvent(kUiOnFamilyPkGoods, UiEventArgs::Of(1));
    EnterShop();
}

// ---- messages -------------------------------------------------------------------------------------

void FmActivity::OnFmActivityMsg(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    switch (b.U8(ov_cs::SvrFmActivity::sub)) {
    case 0: {
        namespace f = ov_cs::FmVoteRanking;
        voteRank_ = ReadRanking(b, kActivityData + f::entries, ov_cs::FmVoteRank::kSize, f::entries_count, b.I32(kActivityData + f::count));
        myVote_ = ReadRank(b.From(kActivityData + f::mine));
        myVotePlace_ = b.U16(kActivityData + f::place);
        FireGameUiEvent(kUiOnFamilyVoteRanking, UiEventArgs());
        // The vote ranking also returns the player to action 0; the bonus ranking below does not.
        if (CMainPlayer* me = Me()) me->ChangeAction(0, true);
        break;
    }
    case 1: {
        namespace f = ov_cs::FmBonusRanking;
        bonusRank_ = ReadRanking(b, kActivityData + f::entries, ov_cs::FmBonusRank::kSize, f::entries_count, b.I32(kActivityData + f::count));
        myBonus_ = ReadRank(b.From(kActivityData + f::mine));
        myBonusPlace_ = b.U16(kActivityData + f::place);
        FireGameUiEvent(kUiOnFamilyBonusRanking, UiEventArgs());
        break;
    }
    case 2: ShowOffers(b, true); break;
    case 4: OnExchangeResult(b); break;
    default: LogMessage("family activity message sub %d: nothing to do", b.U8(0)); break;
    }
}

void FmActivity::OnFpActivityMsg(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    switch (b.U8(ov_cs::SvrFpActivity::sub)) {
    case 0: OnPkVoteGoods(b); break;
    case 1:
    case 2: {
        // Read as signed, because failures are negative. Zero means success: the cart is emptied
        // and the panel is told its size is 0.
        const int code = b.I8(kActivityData + ov_cs::FpCode::code);
        if (code == 0) {
            ClearCart();
            DispatchGameEvent(kEventPanelRefresh, 2, 0);
            break;
        }
        static const char* const kTexts[] = {"对不起，投票失败！", "对不起，您是非家族成员！", "对不起，PK家族数已超出！",
                                             "对不起，投票已达上限！", "对不起，投票有效物品不足！",
                                             "对不起，背包空间不足！", "对不起，兑换金钱不足！",
                                             "对不起，背包中扣除物品失败！"};
        // Code -1 picks text 0 and -8 picks text 7, so the order of the texts is fixed by the
        // codes. Anything else gets the general unknown-error text.
        Box(code <= -1 && code >= -8 ? kTexts[-code - 1] : "出现不明错误！");
        break;
    }
    case 4: {
        fpRegLimit_ = b.U16(kActivityData + ov_cs::FpLimits::limit);
        fpRegBonus_ = b.I32(kActivityData + ov_cs::FpLimits::bonus);
        // Completes an add that was waiting for the limits: the member at fpPendingAdd joins the
        // edit list unless the name is already there.
        if (const FamilyMember* m = GetFPMemberAt(fpPendingAdd)) {
            const bool in = std::any_of(fpEditList_.begin(), fpEditList_.end(), [&](const FamilyMember& e) { return e.name == m->name; });
            if (!in) fpEditList_.push_back(*m);
        }
        // Reset whether or not a member was found, so the next limits message does not repeat the
        // add.
        fpPendingAdd = -1;
        FireGameUiEvent(kUiOnFamilyPkLimits, UiEventArgs());
        break;
    }
    case 5: OnPkRegistration(b); break;
    case 6: {
        namespace f = ov_cs::FpEntry;
        // The event takes the third field before the second, unlike their numbering.
        FireGameUiEvent(kUiOnFamilyPkEntry, UiEventArgs::Of(b.Text(kActivityData + f::family, f::family_count), b.I32(kActivityData + f::value),
                                                            b.U16(kActivityData + f::third), b.U16(kActivityData + f::second)));
        break;
    }
    case 7:
        ReadPkRanking(b, fpBonus_, fpBonusList_);
        FireGameUiEvent(kUiOnFamilyPkBonus, UiEventArgs::Of(1));
        break;
    case 8: {
        namespace f = ov_cs::FpVotes;
        namespace e = ov_cs::FpVoteEntry;
        static_assert(f::entries_count == kMaxPkVotes);
        fpVoteName_ = b.Text(kActivityData + f::family, f::family_count);
        fpVotes_.clear();
        const int n = b.Entries(b.I32(kActivityData + f::count), kActivityData + f::entries, e::kSize, kMaxPkVotes);
        for (int i = 0; i < n; ++i) {
            const MsgBody entry = b.From(kActivityData + f::entries + i * e::kSize);
            fpVotes_.push_back({entry.Text(e::family, e::family_count), entry.U16(e::votes)});
        }
        FireGameUiEvent(kUiOnFamilyPkVotes, UiEventArgs::Of(1, n));
        break;
    }
    case 10: ShowOffers(b, false); break;
    case 11:
        ReadPkRanking(b, fpField_, fpFieldList_);
        FireGameUiEvent(kUiOnFamilyFieldRanking, UiEventArgs::Of(1));
        break;
    default: LogMessage("family PK message sub %d: nothing to do", b.U8(0)); break;
    }
}

void FmActivity::OnFamilyActivityMsg(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    FamilyMgr* f = FamilyMgr::Instance();
    switch (b.U8(ov_cs::SvrMessage45::sub)) {
    case 19:
        // Message 19 is dropped entirely without a family manager or while this query is nonzero,
        // so it cannot overwrite the member and registration lists then.
        if (!f || GameEvents().GetGlobalQuery(kQueryFmRegistration) != 0) break;
        f->ReplaceMembers(ReadMembers(b));
        f->SetActivityRegistered(ReadNames(b, kRegNameCount, kRegNames, 0, kNameWidth));
        f->SetRegLimit(b.I16(kRegLimit));
        // This needs both the new members and the new names in FamilyMgr, hence its place after
        // the calls above. Passing false keeps registered names that match no member.
        fmEditList_ = EditFromNames(f->activityRegistered(), false);
        FireGameUiEvent(kUiOnFamilyActivityMembers, UiEventArgs());
        break;
    case 20: {
        if (!f) break;
        namespace r = ov_cs::FmRelations;
        // Allies and hostiles share one record format and differ only in offsets, so one reader
        // serves both.
        auto links = [&](int countAt, int at) {
            std::vector<FamilyLink> out;
            const int n = b.Entries(b.I32(countAt), at, FamilyLink::kSize, FamilyMgr::kMaxLinks);
            for (int i = 0; i < n; ++i) out.push_back(FamilyLink::Read(b.Span(at + i * FamilyLink::kSize, FamilyLink::kSize), FamilyLink::kSize));
            return out;
        };
        f->ReplaceLinks(links(kFamilyData + r::allyCount, kFamilyData + r::allies), links(kFamilyData + r::hostileCount, kFamilyData + r::hostiles));
        break;
    }
    case 21: {
        static_assert(ov_cs::FmRegistered::names_count == kMaxNames && ov_cs::RegNames::kSize == kNameWidth);
        std::vector<std::string> names =
            ReadNames(b, kFamilyData + ov_cs::FmRegistered::count, kFamilyData + ov_cs::FmRegistered::names, 0, kNameWidth);
        // The same name list serves two registrations, and the query decides which one it belongs
        // to. When the PK query is nonzero it updates the PK lists of this object; otherwise it
        // goes to FamilyMgr and the activity edit list.
        if (GameEvents().GetGlobalQuery(kQueryFpRegistration) != 0) {
            fpRegistered_ = std::move(names);
            fpEditList_ = EditFromNames(fpRegistered_, false);
            FireGameUiEvent(kUiOnFamilyPkEditList, UiEventArgs::Of(std::string()));
        } else if (f) {
            f->SetActivityRegistered(std::move(names));
            fmEditList_ = EditFromNames(f->activityRegistered(), false);
            // The lists are updated in any case; only the event depends on the activity query.
            if (GameEvents().GetGlobalQuery(kQueryFmRegistration) != 0)
                FireGameUiEvent(kUiOnFamilyActivityRegistered, UiEventArgs::Of(std::string()));
        }
        break;
    }
    default: break;
    }
}

// ---- rows ------------------------------------------------------------------------------------------

bool FmActivity::GetListRow(int kind, int index, ListRow& row) {
    // The row is reset before anything else, so a false return leaves the caller with a blank row
    // instead of old text.
    row = ListRow();
    const FmRankEntry* r = nullptr;
    const FamilyMember* m = nullptr;
    switch (kind) {
    case kRowVoteRank: r = GetFmVoteRankAt(index); break;
    case kRowBonusRank: r = GetFmBonusRankAt(index); break;
    case kRowFpBonus: r = GetFPBonusRankAt(index); break;
    case kRowFpField: r = GetFPFieldRankAt(index); break;
    case kRowFpVotes: r = GetFPVoteAt(index); break;
    case kRowActivityMem: m = GetActivityMemAt(index); break;
    case kRowFpActivityMem: m = GetFPActivityMemAt(index); break;
    case kRowFpMember: m = GetFPMemberAt(index); break;
    default: return false;
    }
    if (m) {
        row.SetText(0, m->name.c_str());
        // Bit 0 of the flags marks an online member; member rows carry no number.
        row.flags = m->online() ? 1u : 0u;
        return true;
    }
    // An entry without a name counts as no row, just like an index for which the getter returned
    // null.
    if (!r || r->name.empty()) return false;
    // The ranking and vote rows draw their place from the row index and
    // their count from the first number.
    row.SetText(0, r->name.c_str());
    row.number[0] = r->value;
    return true;
}
