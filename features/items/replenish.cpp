/*
 * Runs the dialog that sets gems into a placed piece of equipment and knocks set ones out again.
 * UpdateReplenishDlg rebuilds holes_ from the equipment and the gem slots, and the placement
 * checks, the tooltip and both requests rely on that array. A request clears ready_ or
 * beatAllowed_, which stops rebuilding and further requests until a result, the effect's end or a
 * timer sets it again. Any step that sets such a flag must do so before it calls
 * UpdateReplenishDlg.
 */
#include "features/items/replenish.h"

#include <algorithm>

extern "C" {
#include <lua.h>
}

#include "core/msg_body.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "features/items/equip_service.h"
#include "gameapi/game_api.h"
#include "gameapi/item_placement.h"
#include "gameapi/ui_event_fire.h"
#include "net/requests/request_writer.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_mgr.h"

using namespace replenish;
using namespace equipsvc;

namespace {

GemReplenish* g_replenish = nullptr;

constexpr int kCardKindAt = 5;

int LuaReplenishItem(lua_State* L) {
    if (g_replenish) g_replenish->ReplenishItem(ApiArgBool(L, 1));
    return 0;
}
int LuaBeatAwayItem(lua_State* L) {
    if (g_replenish) g_replenish->BeatAwayItem(ApiArgInt(L, 1));
    return 0;
}
int LuaEndPlayBeatAwayEffect(lua_State* L) {
    (void)ApiArgInt(L, 1);
    if (g_replenish) g_replenish->EndPlayBeatAwayEffect();
    return 0;
}
int LuaToggleBeatAway(lua_State* L) {
    if (g_replenish) g_replenish->ToggleBeatAway(ApiArgBool(L, 1));
    return 0;
}
int LuaClearReplenishEquiptment(lua_State*) {
    if (g_replenish) g_replenish->ClearReplenishEquiptment();
    return 0;
}

constexpr ScriptName kNames[] = {
    {"ReplenishItem", LuaReplenishItem},       {"BeatAwayItem", LuaBeatAwayItem},
    {"EndPlayBeatAwayEffect", LuaEndPlayBeatAwayEffect}, {"ToggleBeatAway", LuaToggleBeatAway},
    {"ClearReplenishEquiptment", LuaClearReplenishEquiptment},
};

// Only the target hole matters here; whether the gem suits the equipment is tested earlier by
// CanPlaceReplenishItem.
bool PlaceGem(int, int, int, int targetSlot) { return g_replenish && g_replenish->CanPutGemInHole(targetSlot); }
void RefreshDialog() {
    if (g_replenish) g_replenish->UpdateReplenishDlg(false);
}

CItem* PlacedEquip() { return ItemAt(kEquip, 0); }

}  // namespace

// Gives -1 for an id without a card record, a value no real kind can have because the kind is an
// unsigned byte.
int GemKindOf(int32_t gemId) {
    const uint8_t* card = g_pItemMgr ? g_pItemMgr->FindCardDesc(gemId) : nullptr;
    return card ? card[kCardKindAt] : -1;
}

bool GemFitsEquipment(int32_t gemId, const CItem& equipment) {
    const uint8_t* gem = g_pItemMgr ? g_pItemMgr->FindItemDesc(gemId) : nullptr;
    if (!gem) return false;
    const int fits = RecU16(gem, itemdesc::kCardFit);
    const int cls = EquipClass(equipment);
    // The mask has one bit per equipment class, and 0 means it fits all. A mask of 6 accepts
    // classes 1 and 2; a class outside 0 to 15 is accepted only by mask 0.
    return fits == 0 || (cls >= 0 && cls < 16 && (fits & (1 << cls)) != 0);
}

GemReplenish::GemReplenish() { g_replenish = this; }
GemReplenish::~GemReplenish() {
    if (g_replenish == this) g_replenish = nullptr;
}

void GemReplenish::Install(FeatureModules& hub) {
    hub.Claim(WorldGroup::MoveReplenish, *this, Name());
    hub.Claim(CursorGroup::BeatAway, *this, Name());
    hub.JoinItemDialogs(ItemDialogRank::Replenish, *this, Name());
    hub.ClaimServiceDialog(kService, *this, Name());
    hub.ClaimServiceResult(kResultReplenish, *this, Name());
    hub.ClaimServiceResult(kResultBeatAway, *this, Name());
    hub.ClaimTooltipType(kTooltipKind, *this, Name());
}

void GemReplenish::Register(ScriptHost& host) {
    BindScriptNames(host, kNames);
    if (!HasItemPlacement(kGems)) AddItemPlacement(kGems, {&PlaceGem, &RefreshDialog});
}

bool GemReplenish::Open() const { return QueryOpen(kQuery); }

void GemReplenish::ReplenishItem(bool flag) {
    if (!flag) {
        CancelReplenishService();
        return;
    }
    // Ignores a second press while a request is under way.
    if (!ready_) return;
    ready_ = false;
    replenishMs_ = kBusyMs;
    // Sends the saved state with the button off. UpdateReplenishDlg could not do this, as it
    // returns at once while ready_ is false.
    RefreshReplenishDlg();
    SendReplenish();
}

void GemReplenish::BeatAwayItem(int h) {
    // Only a hole that holds a set gem can be emptied, and only one removal can run at a time.
    if (!beatAllowed_ || h < 0 || h >= holeCount_ || holes_[h] != kInlaid) return;
    SendBeatAway(h);
    beatAllowed_ = false;
    beatMs_ = kBusyMs;
    RefreshReplenishDlg();
}

// Last step of a successful removal: OnBeatAwayResult leaves the lock on while the effect plays,
// and this call lifts it and reads the equipment again.
void GemReplenish::EndPlayBeatAwayEffect() {
    beatMs_ = 0;
    beatAllowed_ = true;
    ResetReplenishDisplay();
    UpdateReplenishDlg(false);
}

void GemReplenish::ClearReplenishEquiptment() {
    EmptySlot(kEquip, 0);
    for (int h = 0; h < kHoles; ++h) EmptySlot(kGems, h);
    UpdateReplenishDlg(false);
}

bool GemReplenish::OpenServiceDialog(int kind) {
    if (kind != kService) return false;
    OpenReplenishDlg();
    return true;
}

void GemReplenish::OpenReplenishDlg() {
    if (Open()) return;
    ClearReplenishSlots();
    // Both flags must be true before the update below, which would otherwise send nothing to the
    // new dialog.
    beatAllowed_ = ready_ = true;
    hammer_ = false;
    holeCount_ = 0;
    pressMs_ = replenishMs_ = beatMs_ = 0;
    shown_ = {};
    GameEvents().RaiseUiEvent(kUiOpen, "1");
    UpdateReplenishDlg(true);
}

void GemReplenish::RaiseState(const Shown& s) {
    UiValues(kUiState, UiEventArgs::Of(s.hasEquip, s.canReplenish, s.canBeatAway, s.name, s.fee, s.holes));
}

// Works out hole states and buttons from the equipment and the gem slots, then saves them in
// shown_. It does nothing during a request, so the hole states the request was built from stay as
// they were.
void GemReplenish::UpdateReplenishDlg(bool force) {
    if (!(Open() || force) || !beatAllowed_ || !ready_) return;
    const int64_t money = Money();
    std::fill(std::begin(holes_), std::end(holes_), kEmpty);
    Shown s;
    int newGem = 0;
    const CItem* equip = PlacedEquip();
    if (equip && IsFlownUp(*equip)) {
        s.hasEquip = 1;
        s.name = equip->GetName();
        // The dialog has three gem slots whatever the socket count says.
        holeCount_ = std::clamp(SocketCount(*equip) - itemattr::kFirstGemHole, 0, kHoles);
        for (int h = 0; h < holeCount_; ++h) {
            const int gem = SocketGem(*equip, h + itemattr::kFirstGemHole);
            const CItem* slotted = ItemAt(kGems, h);
            if (gem != 0) {
                // A set gem is shown by a display item with no source place; it is replaced only
                // when the id differs.
                if (!slotted || slotted->id != gem) PutDisplay(kGems, h, gem, 1, 0, 0);
                holes_[h] = kInlaid;
                s.canBeatAway = 1;
            } else if (slotted) {
                // The socket is empty but the slot is filled, so this gem was placed by the player
                // and is not yet part of the equipment.
                holes_[h] = kNewGem;
                newGem = 1;
                s.canBeatAway = 0;
            }
        }
    }
    if (!beatAllowed_) s.canBeatAway = 0;
    // Needs at least one new gem and enough money for the fee.
    s.canReplenish = money >= fee_ ? newGem : 0;
    s.fee = fee_;
    s.holes = holeCount_;
    RaiseState(s);
    shown_ = s;
}

void GemReplenish::RefreshReplenishDlg() {
    if (!Open()) return;
    // Works on a copy, so the button turned off for the wait is not saved in shown_ and comes back
    // with the next refresh.
    Shown s = shown_;
    if (!ready_) s.canReplenish = 0;
    RaiseState(s);
}

void GemReplenish::OnServiceResult(int operation, const uint8_t* body, int length) {
    if (operation == kResultReplenish) OnReplenishResult();
    else if (operation == kResultBeatAway) OnBeatAwayResult(body, length);
}

void GemReplenish::OnReplenishResult() {
    beatMs_ = 0;
    ready_ = true;
    // Drops the gem items from the slots first; the update then shows again what the equipment's
    // sockets really hold.
    ResetReplenishDisplay();
    UpdateReplenishDlg(false);
}

// Finds the removed gem by comparison: the first hole that was set in holes_ but whose socket in
// the message is now 0. Its slot is emptied and the UI is told the hole number.
void GemReplenish::OnBeatAwayResult(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    beatAllowed_ = false;
    // At most the six sockets an item has, and only the entries the body holds.
    const int sockets = std::min<int>(b.I8(kRecordSocketCount), itemattr::kSocketMax);
    for (int i = itemattr::kFirstGemHole; i < sockets; ++i) {
        const int at = kRecordSockets + itemattr::kSocketEntrySize * i;
        // Stops at the first entry that is not fully in the body, so a short message is never read
        // past its end.
        if (!b.Has(at, 2)) break;
        const int h = i - itemattr::kFirstGemHole;
        if (h >= kHoles || holes_[h] != kInlaid || b.I16(at) != 0) continue;
        if (ItemAt(kGems, h)) EmptySlot(kGems, h);
        UiEvent(kUiBeaten, "%d", h);
        // Leaves beatAllowed_ false on purpose of the effect: EndPlayBeatAwayEffect lifts it, or
        // the timer in TickReplenish if that call does not come.
        return;
    }
    // No hole changed, so there is no effect to wait for and the lock is lifted at once.
    beatMs_ = 0;
    beatAllowed_ = true;
    UpdateReplenishDlg(false);
}

// Counts the waits down while the dialog is open. If no answer comes within kBusyMs the lock is
// lifted, so a lost reply does not block the dialog for good.
void GemReplenish::TickReplenish(int ms) {
    if (!Open()) return;
    if (pressMs_ > 0) pressMs_ = std::max(0, pressMs_ - ms);
    if (replenishMs_ > 0) {
        replenishMs_ -= ms;
        if (replenishMs_ <= 0) {
            replenishMs_ = 0;
            ready_ = true;
            RefreshReplenishDlg();
        }
    }
    if (beatMs_ > 0) {
        beatMs_ -= ms;
        if (beatMs_ <= 0) {
            beatMs_ = 0;
            beatAllowed_ = true;
            RefreshReplenishDlg();
        }
    }
}

bool GemReplenish::AllowsMove(MoveCheck check, int container, int slot, const CItem& item) {
    return check != MoveCheck::Replenish || CanPlaceReplenishItem(item, container, slot);
}

// Decides whether an item may be moved for this dialog. Moves in the gem container depend on the
// hole alone; items from containers 1 to 3 must be suitable equipment or a gem that fits, and
// other containers are not restricted.
bool GemReplenish::CanPlaceReplenishItem(const CItem& item, int container, int slot) {
    if (!Open()) return true;
    if (container == kGems) return IsHoleOpenForGem(slot);
    if (container < 1 || container > 3) return true;
    const CItem* equip = PlacedEquip();
    if (item.IsEquipment()) {
        if (!IsFlownUp(item)) return false;
        return !equip || !equip->IsLinkedTo(container, slot);
    }
    if (!IsGemItem(item.id)) return false;
    int filled = 0;
    for (int h = 0; h < kHoles; ++h) {
        const CItem* g = ItemAt(kGems, h);
        if (!g) continue;
        ++filled;
        // Only newly placed gems link to a carried item, so only they can show that this one is
        // already in use.
        if (holes_[h] == kNewGem && g->IsLinkedTo(container, slot)) return false;
    }
    if (filled == kHoles) return false;
    // Without equipment, or for a gem without a card record, there is nothing to compare with, so
    // the fit and kind tests are left out.
    if (!equip || !g_pItemMgr->FindCardDesc(item.id)) return true;
    if (!GemFitsEquipment(item.id, *equip)) return false;
    const int kind = GemKindOf(item.id);
    // One gem of each kind per item: this compares with the gems already set as well as the new
    // ones.
    for (int h = 0; h < kHoles; ++h)
        if (const CItem* g = ItemAt(kGems, h); g && GemKindOf(g->id) == kind) return false;
    return true;
}

bool GemReplenish::CanPutGemInHole(int h) {
    if (!PlacedEquip()) {
        ShowSysMsgText("请先放置需添补的装备！");
        return false;
    }
    // Placing needs an empty hole. IsHoleOpenForGem also accepts a hole with a new gem, which may
    // still be moved, while a set gem never passes either test.
    return h >= 0 && h < holeCount_ && beatAllowed_ && ready_ && holes_[h] == kEmpty;
}

bool GemReplenish::IsHoleOpenForGem(int h) const {
    return h >= 0 && h < holeCount_ && beatAllowed_ && ready_ && (holes_[h] == kEmpty || holes_[h] == kNewGem);
}

bool GemReplenish::IsBeatAwayCursorOn() const { return Open() && hammer_; }

// Gives two answers: the return value says whether the hammer cursor is on, and picked whether it
// is pressed.
bool GemReplenish::BeatAway(bool& picked) {
    picked = IsBeatAwayPressed();
    return IsBeatAwayCursorOn();
}

// Names the first thing missing: equipment, a new gem, then money. An empty text means nothing
// stands in the way.
std::string GemReplenish::GetReplenishTooltip() const {
    if (!PlacedEquip()) return "请放置要炼化的装备";
    if (std::none_of(std::begin(holes_), std::end(holes_), [](int s) { return s == kNewGem; }))
        return "你没有在装备上放置宝石";
    if (Money() < fee_) return "钱不够";
    return {};
}

bool GemReplenish::GetTypeText(int type, int, std::string& out) {
    if (type != kTooltipKind) return false;
    out = Bounded(GetReplenishTooltip(), 4095);
    return true;
}

void GemReplenish::ResetReplenishDisplay() {
    if (const CItem* equip = PlacedEquip()) {
        // Copied out first, because PutDisplay writes to the very slot that equip points into.
        const int id = equip->id, c = equip->sourceContainer, s = equip->sourceSlot;
        PutDisplay(kEquip, 0, id, 1, c, s);
    }
    for (int h = 0; h < kHoles; ++h) EmptySlot(kGems, h);
}

void GemReplenish::ClearReplenishSlots() {
    EmptySlot(kEquip, 0);
    for (int h = 0; h < kHoles; ++h) EmptySlot(kGems, h);
    std::fill(std::begin(holes_), std::end(holes_), kEmpty);
}

void GemReplenish::SendReplenish() {
    const CItem* equip = PlacedEquip();
    if (!equip) return;
    RequestWriter w(kRequestItemOp);
    w.U8(kSub, kSubReplenish);
    FillLinkedPos(w, kMain, equip, 1);
    // The count covers all open holes and not just the new gems, since an entry's position names
    // its hole: a gem for hole 2 goes to kMaterials + 16 even when holes 0 and 1 have none.
    w.U8(kMaterialCount, holeCount_);
    bool lastHeld = false;
    for (int h = 0; h < holeCount_; ++h) {
        if (holes_[h] != kNewGem) continue;
        const CItem* gem = ItemAt(kGems, h);
        lastHeld = gem != nullptr;
        if (gem) FillLinkedPos(w, kMaterials + h * 8, gem, 1);
    }
    if (lastHeld) w.Send();
}

void GemReplenish::SendBeatAway(int h) {
    const CItem* equip = PlacedEquip();
    if (h < 0 || h >= holeCount_ || !equip || holes_[h] != kInlaid) return;
    RequestWriter w(kRequestItemOp);
    w.U8(kSub, kSubBeatAway);
    FillLinkedPos(w, kMain, equip, 1);
    // The server counts the item's own sockets, so the dialog's hole number is shifted by the
    // first gem hole.
    w.I32(kSocketIndex, h + itemattr::kFirstGemHole);
    w.Send();
}

void GemReplenish::CancelReplenishService() { CloseItemService(); }
