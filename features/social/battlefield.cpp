/*
 * Moves the player through a battlefield's queue, fight and end, and runs the honour goods
 * exchange beside it. Server messages reach the instance in g_battle through two free functions,
 * and the script functions at the end reach it the same way and send requests back.
 * SetBattleStatus is the usual path for a change: it resets clocks and informs the player and the
 * UI. TickBattleTimers and OnPhase also write the status directly, with a different notice or
 * none. The exchange list fills an item container which a later purchase reads, so the list has to
 * arrive first.
 */
#include "features/social/battlefield.h"

#include <algorithm>
#include <cstdio>

extern "C" {
#include <lua.h>
}

#include "core/log.h"
#include "core/msg_body.h"
#include "display/include/display.h"
#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "features/social/fm_activity.h"
#include "gameapi/game_api.h"
#include "gameapi/ui_event_fire.h"
#include "net/requests/request_writer.h"
#include "net/world/actor_npc_interact.h"
#include "net/world/item_records.h"
#include "ui/widget/ui_event_args.h"
#include "uires/ui_event_ids.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/game_services.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"

namespace {

// Set by the constructor, so the instance built last receives the messages and script calls. Users
// test it for null and then do nothing or give 0.
Battlefield* g_battle = nullptr;

constexpr int kMsgBattle = 107, kMsgExchange = 111;
// The count byte is read as signed, so 127 is the largest number of lines a message can announce.
constexpr int kMaxFieldEntries = 127;
constexpr int kShopInteract = 3, kExchangeParam = 34, kExchangeHint = 13, kExchangeAction = 15, kLockAction = 14;
constexpr int kReviveX = 500, kReviveXWide = 640, kReviveY = 100, kReviveW = 128, kReviveH = 12, kReviveSize = 12;
constexpr unsigned kReviveFlags = 5;

void Msg107(const uint8_t* body, int length) {
    if (g_battle) g_battle->OnBattleMsg(body, length);
}
void Msg111(const uint8_t* body, int length) {
    if (g_battle) g_battle->OnBattleExchangeList(body, length);
}

CMainPlayer* Me() { return g_pGameData ? g_pGameData->mainPlayer() : nullptr; }
CItemContainer* Offers() { return g_pItemMgr ? g_pItemMgr->GetContainer(Battlefield::kOfferContainer) : nullptr; }

// Flag 0 goes out for the statuses none and over, 1 for the others.
void FireTeam(int flag) { FireGameUiEvent(kUiOnTeamDismissed, UiEventArgs::Of(flag)); }

// Request 107: sub-type, a byte and (except sub-type 2) the battlefield id.
void SendBattle(int sub, int value, int32_t id, bool withId) {
    // Sub-type at offset 0, value at 1, id at 2: the body takes 6 bytes with the id and 2 without
    // it.
    RequestWriter w(kMsgBattle);
    w.U8(0, sub).U8(1, value);
    if (withId) w.I32(2, id);
    w.Send();
}

}  // namespace

int64_t BattleHonourPoints() { return g_battle ? g_battle->honourPoints() : 0; }

Battlefield::Battlefield() { g_battle = this; }

Battlefield::~Battlefield() {
    // If another instance has taken g_battle over, the registered handlers serve that one and must
    // stay.
    if (g_battle != this) return;
    g_battle = nullptr;
    // A handler is taken out only while it is still the registered one, so a replacement set by
    // other code survives.
    if (RegisteredServerMessage(kMsgBattle) == &Msg107) RegisterServerMessage(kMsgBattle, nullptr);
    if (RegisteredServerMessage(kMsgExchange) == &Msg111) RegisterServerMessage(kMsgExchange, nullptr);
}

Battlefield* Battlefield::Instance() { return g_battle; }

void Battlefield::Install(FeatureModules& hub) {
    hub.Claim(WorldGroup::Battlefield, *this, Name());
    hub.Claim(MessageGroup::BattleRevive, *this, Name());
    hub.ClaimListRows(kRowFieldInfo, *this, Name());
    hub.ClaimTooltipType(kTipQueue, *this, Name());
    hub.ClaimEntryModule(EntryModule::FieldBattle, *this, Name());
    // The handlers are free functions that look up g_battle at each call, so the registry holds no
    // pointer to this object.
    RegisterServerMessage(kMsgBattle, &Msg107);
    RegisterServerMessage(kMsgExchange, &Msg111);
}

// ---- status ------------------------------------------------------------------------------

void Battlefield::SetBattleStatus(int status) {
    // The new status is in place before any event fires, while prevStatus_ still holds the status
    // of the previous call until the end; the queue text below depends on that.
    battleStatus_ = status;
    switch (status) {
    case kBattleNone:
        battlefieldId_ = 0;
        // -1 marks a stopped clock, which TickBattleTimers skips.
        queueWaitMs_ = -1;
        readyWaitMs_ = -1;
        fieldInfo_.clear();
        FireTeam(0);
        break;
    case kBattleQueued:
        readyWaitMs_ = -1;
        // Coming from none this is a first entry into the queue; from any other status, such as
        // ready, the player is told of a return to it. The queue clock is left alone here, so the
        // caller starts it.
        ShowSysMsgText(prevStatus_ == kBattleNone ? "您已进入排队状态，请点击屏幕右上角管理按钮进行操作" : "您已经重新进入排队状态");
        FireTeam(1);
        break;
    case kBattleReady:
        // Starts the ready clock that sends the player back to the queue at kReadyTimeoutMs. The
        // queue clock keeps running meanwhile.
        readyWaitMs_ = 0;
        ShowSysMsgText("您已经可以进入战场了，请点击屏幕右上角管理按钮进行操作");
        FireGameUiEvent(kUiOnBattleFieldReady, UiEventArgs::Of(1));
        FireTeam(1);
        break;
    case kBattleEntering:
        ShowSysMsgText("已发送请求，等待其他队友进入战场...");
        FireTeam(1);
        break;
    case kBattleOver:
        ShowSysMsgText("请关闭对话框，离开战场！");
        FireTeam(0);
        break;
    // Fighting lands here: the UI flag is set but no system line is shown.
    default: FireTeam(1); break;
    }
    prevStatus_ = status;
}

std::string Battlefield::GetBattleStatusText() const {
    switch (battleStatus_) {
    case kBattleQueued: {
        // A stopped clock of -1 reads as 0:00. A wait of 125000 ms gives 125 s and so the text
        // 2:05, the seconds padded to two digits.
        const int32_t s = std::max(queueWaitMs_, 0) / 1000;
        char text[64];
        std::snprintf(text, sizeof text, "您已经等待了%d:%.2d", s / 60, s % 60);
        return text;
    }
    case kBattleReady: return "您现在已经可以进入战场了";
    case kBattleEntering: return "请等待其他队友进入战场";
    case kBattleFighting: return "您正在战场中";
    case kBattleOver: return "战场已结束";
    default: return std::string();
    }
}

// The pointer leads into fieldInfo_ and is good only until the list is next cleared or refilled,
// so callers should not keep it. An index outside the list gives null.
const BattleFieldEntry* Battlefield::GetBattleFieldAt(int i) const {
    return i >= 0 && i < static_cast<int>(fieldInfo_.size()) ? &fieldInfo_[static_cast<size_t>(i)] : nullptr;
}

void Battlefield::TickBattleTimers(int32_t ms) {
    // The clocks stop at a day rather than wrap.
    auto run = [ms](int32_t& clock, int sign) {
        // Negative means stopped, and a tick must not start the clock again.
        if (clock < 0) return;
        clock = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(clock) + sign * static_cast<int64_t>(ms),
                                                        -1, 86400000));
    };
    run(readyWaitMs_, 1);
    run(queueWaitMs_, 1);
    // Counts down and ends at -1, the stopped value: 10 ms left less a 16 ms step gives -6, raised
    // to -1. Exactly 0 still counts as running, so the line can show 0 seconds until the next
    // tick.
    if (reviveLeftMs_ >= 0) reviveLeftMs_ = static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(reviveLeftMs_) - ms, -1));
    // The ready status has to be tested too, since the ready clock runs on after the player chose
    // to enter. The return to the queue is made locally, with no request sent. Writing
    // battleStatus_ directly shows the timeout line instead of the queue line and leaves
    // prevStatus_ as it was. The queue wait restarts from 0.
    if (battleStatus_ == kBattleReady && readyWaitMs_ >= kReadyTimeoutMs) {
        readyWaitMs_ = -1;
        queueWaitMs_ = 0;
        battleStatus_ = kBattleQueued;
        ShowSysMsgText("等待超过1分钟，您已经重新进入排队状态");
        FireTeam(1);
    }
}

namespace {

// Whole seconds, rounded down: 29999 ms shows as 29.
std::string ReviveLine(int32_t leftMs) {
    char text[64];
    std::snprintf(text, sizeof text, "复活倒计时：%d秒", leftMs / 1000);
    return text;
}

}  // namespace

// The countdown alone is not enough: a player who is alive again before it ends no longer sees the
// line, although the clock runs on.
bool Battlefield::RevivePending() const {
    const CMainPlayer* me = Me();
    return reviveLeftMs_ >= 0 && me && me->GetLifeState() == kLifeDead;
}

std::string Battlefield::ReviveText() const { return RevivePending() ? ReviveLine(reviveLeftMs_) : std::string(); }

void Battlefield::DrawReviveLine(IDisplay& display, int screenType, int32_t leftMs) {
    const std::string text = ReviveLine(leftMs);
    display.DrawTextBox(screenType != 0 ? kReviveXWide : kReviveX, kReviveY, kReviveW, kReviveH, text.c_str(), kReviveSize,
                        0, kReviveTextColour, kReviveFlags);
}

void Battlefield::DrawBattleReviveCountdown() {
    IDisplay* d = FeatureDisplay();
    if (!d || !RevivePending()) return;
    // g_pGameData needs no test of its own here, because RevivePending is true only when a main
    // player was found through it.
    DrawReviveLine(*d, g_pGameData->services().GetConfigValue("screentype"), reviveLeftMs_);
}

void Battlefield::Draw(WorldDrawStage stage) {
    if (stage == WorldDrawStage::BeforeUi) DrawBattleReviveCountdown();
}

void Battlefield::OnBattleMapEnter(int camp, int32_t honourPoints) {
    honourPoints_ = honourPoints;
    // Entering the map ends a countdown left from an earlier death.
    reviveLeftMs_ = -1;
    battleCamp_ = static_cast<int8_t>(camp);
    FireGameUiEvent(kUiOnBattleFieldEntered, UiEventArgs());
}

void Battlefield::LoadEntryModule(EntryModule module, const uint8_t*, int) {
    if (module != EntryModule::FieldBattle) return;
    savedPkMode_ = -1;
    selectedOffer_ = -1;
}

// ---- messages ----------------------------------------------------------------------------------

void Battlefield::RestorePkMode() {
    // -1 means no mode is put aside. Resetting it after the change makes a second call do nothing,
    // so a mode the player picks later is not overwritten.
    if (savedPkMode_ == -1) return;
    Features().ChangePkMode(savedPkMode_, true);
    savedPkMode_ = -1;
}

// Each phase is accepted only from the status it follows, so a repeated message has no effect.
// Phase 1 starts the fight, 2 ends it with a notice and the information list, 3 ends it quietly.
void Battlefield::OnPhase(int phase) {
    const int entries = static_cast<int>(fieldInfo_.size());
    if (phase == 1 && battleStatus_ != kBattleFighting) {
        SetBattleStatus(kBattleFighting);
        FireGameUiEvent(kUiOnBattleFieldInfo, UiEventArgs::Of(0, entries));
        // The mode must be read before the forced one replaces it. The status test above keeps a
        // second phase 1 from saving the forced mode as the player's own.
        savedPkMode_ = Features().GetPkMode();
        Features().ChangePkMode(kFightPkMode, true);
    } else if (phase == 2 && battleStatus_ == kBattleFighting) {
        SetBattleStatus(kBattleOver);
        FireGameUiEvent(kUiOnBattleFieldInfo, UiEventArgs::Of(1, entries));
        RestorePkMode();
    } else if (phase == 3 && battleStatus_ == kBattleFighting) {
        // Bypasses SetBattleStatus, so no closing line is shown and prevStatus_ stays at fighting.
        battleStatus_ = kBattleOver;
        FireTeam(0);
        RestorePkMode();
    }
}

// Byte 0 selects the sub-type and byte 1 is its result, phase, count or operation where one is
// read. Sub-types without a case are ignored.
void Battlefield::OnBattleMsg(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    switch (b.U8(0)) {
    case 0:
        // Kept for EnterBattle and LeaveQue, which send this id back.
        battlefieldId_ = b.I32(2);
        SetBattleStatus(kBattleReady);
        break;
    case 1:
        switch (b.I8(1)) {
        case 0:
            SetBattleStatus(kBattleNone);
            ShowSysMsgText("您已经离开了等待队列！");
            break;
        // A refusal: the player stays in the queue, so the status is not touched.
        case 1: ShowSysMsgText("对不起，您不是队长，无法离开等待队列！"); break;
        case 2:
            SetBattleStatus(kBattleNone);
            ShowSysMsgText("对不起，您不在等待队列中！");
            break;
        default: break;
        }
        break;
    case 3: OnPhase(b.I8(1)); break;
    case 4: {
        // A list that arrives outside the fight is dropped, so it cannot refill what the none
        // status cleared.
        if (battleStatus_ != kBattleFighting) break;
        const int n = b.Entries(b.I8(1), 2, BattleFieldEntry::kSize, kMaxFieldEntries);
        fieldInfo_.clear();
        for (int i = 0; i < n; ++i) {
            const int at = 2 + i * BattleFieldEntry::kSize;
            fieldInfo_.push_back({b.Text(at, 32), b.I8(at + 32), b.I16(at + 33), b.I16(at + 35), b.I32(at + 37), b.I32(at + 41)});
        }
        FireGameUiEvent(kUiOnBattleFieldInfo, UiEventArgs::Of(0, n));
        break;
    }
    case 5:
        // Started here because SetBattleStatus does not touch the queue clock when it enters the
        // queue.
        queueWaitMs_ = 0;
        SetBattleStatus(kBattleQueued);
        break;
    case 6:
        if (CMainPlayer* me = Me()) {
            const int op = b.I8(1);
            if (op == 1) me->priestBlessingLevel = b.I32(2);
            else if (op == 2) me->priestBlessingLevel = 0;
        }
        break;
    default: break;
    }
}

void Battlefield::OnBattleExchangeList(const uint8_t* body, int length) {
    CItemContainer* offers = Offers();
    CMainPlayer* me = Me();
    if (!offers || !me || !g_pGameData) return;
    const MsgBody b(body, length);
    NpcInteract& npc = g_pGameData->npcInteract();
    // Another kind of NPC interaction is closed before the new id and state are written; closing
    // afterwards would act on the exchange itself.
    if (npc.state != kShopInteract) CloseNpcInteract();
    g_pGameData->ShowActionHint(kExchangeHint, false);
    npc.npcId = b.I32(0);
    npc.state = kShopInteract;
    const int n = b.Entries(b.I8(4), 5, kOfferSize, offers->GetCapacity());
    for (int i = 0; i < n; ++i) {
        // Records start after the NPC id (4 bytes) and the count (1). Each takes 73 bytes: id 4,
        // price 4, kind 1, detail 64, so record 1 starts at 78.
        const int at = 5 + i * kOfferSize;
        const int32_t id = b.I32(at);
        const int kind = b.I8(at + 8);
        // Goods of kind 3 are shown by the fixed item kPetOfferItem, while their own id still goes
        // to ApplyOfferDetail below.
        CItem* item = offers->SetAt(i, kind == 3 ? kPetOfferItem : id, kItemShop, 1);
        if (!item) continue;
        item->stock = 1;
        item->ownPrice = b.I32(at + 4);
        item->goodsKind = kind;
        item->goodsWord = 0;
        ApplyOfferDetail(*item, kind, id, b.Span(at + 9, 64));
    }
    // Clears the slots past the new list, so a shorter list does not keep goods of a longer one
    // before it.
    offers->ClearRange(n, 65535);
    npc.param = kExchangeParam;
    FireGameUiEvent(kUiOnHonourExchange, UiEventArgs::Of(n, std::string("飓风"), std::string(), honourPoints_));
    me->ChangeAction(kExchangeAction, true);
}

// ---- script functions ------------------------------------------------------------------------

void Battlefield::EnterBattle() {
    // The status changes at once, without waiting for an answer. The id survives this change,
    // since only the none status zeroes it.
    SetBattleStatus(kBattleEntering);
    SendBattle(0, 0, battlefieldId_, true);
}

// While queued, the request carries 0 in place of an id; otherwise it names the battlefield the
// server offered. The status stays until sub-type 1 answers.
void Battlefield::LeaveQue() {
    if (battleStatus_ == kBattleQueued) SendBattle(1, 0, 0, true);
    else SendBattle(1, 1, battlefieldId_, true);
}

void Battlefield::LeaveBattle() {
    if (battleStatus_ != kBattleOver) return;
    // This zeroes the battlefield id, which does no harm as sub-type 2 is sent without one.
    SetBattleStatus(kBattleNone);
    SendBattle(2, 1, 0, false);
}

void Battlefield::EscapeBattle() {
    // Sends 2 where LeaveBattle sends 1, and leaves the status alone; a phase 2 or 3 message then
    // ends the fight in OnPhase.
    if (battleStatus_ == kBattleFighting) SendBattle(2, 2, 0, false);
}

bool Battlefield::BattleExchange() {
    // The good is looked up now: the list may have changed since it was picked.
    const CItemContainer* offers = Offers();
    if (!offers || !g_pGameData || selectedOffer_ < 0 || selectedOffer_ >= offers->CountFilled()) return false;
    const CItem* item = offers->GetAt(selectedOffer_);
    if (!item) return false;
    RequestWriter w(kMsgExchange);
    // The kind and id come from the item now in the slot, and the NPC id from the list that opened
    // the exchange.
    w.U8(0, 1).I32(1, g_pGameData->npcInteract().npcId).U8(5, 1).U8(6, item->goodsKind).U8(7, 0).I32(8, item->id).I32(12, 1);
    w.Send();
    return true;
}

void Battlefield::BattleCancelExchange() {
    if (!g_pGameData) return;
    NpcInteract& npc = g_pGameData->npcInteract();
    RequestWriter w(kMsgExchange);
    w.U8(0, 2).I32(1, npc.npcId);
    w.Send();
    // The request above has read the NPC id before it is cleared here. If another interaction has
    // taken over, it and the player's action are left as they are.
    if (npc.state == kShopInteract) {
        ClearNpcInteract(npc);
        if (CMainPlayer* me = Me()) me->ChangeAction(0, true);
    }
}

void Battlefield::SelectFieldExchgItem(int slot) {
    // Stored unchecked; BattleExchange tests the range when the purchase is made.
    selectedOffer_ = slot;
    FireGameUiEvent(kUiOnHonourOfferChosen, UiEventArgs::Of(slot));
}

// ---- rows and tips --------------------------------------------------------------------------------

bool Battlefield::GetListRow(int kind, int index, ListRow& row) {
    // Reset first, so a refused row comes back blank rather than with old values.
    row = ListRow();
    const BattleFieldEntry* e = kind == kRowFieldInfo ? GetBattleFieldAt(index) : nullptr;
    if (!e) return false;
    row.SetText(0, e->name.c_str());
    row.number[0] = e->profession;
    row.number[1] = e->level;
    row.number[2] = e->first;
    row.number[3] = e->second;
    row.number[4] = e->third;
    return true;
}

bool Battlefield::GetTypeText(int type, int, std::string& out) {
    if (type != kTipQueue) return false;
    out = GetBattleStatusText();
    return true;
}

// ---- bindings ------------------------------------------------------------------------------------

namespace {

// Turns a member function without arguments or result into the plain function a ScriptName entry
// takes. Returning 0 tells Lua that no values were pushed.
template <void (Battlefield::*Call)()>
int Void(lua_State*) {
    if (g_battle) (g_battle->*Call)();
    return 0;
}

// Written out because BattleExchange returns a bool and so does not fit Void; the result is
// dropped.
int LuaBattleExchange(lua_State*) {
    if (g_battle) g_battle->BattleExchange();
    return 0;
}

int LuaViewFieldInfo(lua_State*) {
    // Shows the list already held, without asking the server.
    FireGameUiEvent(kUiOnBattleFieldInfo, UiEventArgs::Of(1, g_battle ? static_cast<int>(g_battle->fieldInfo().size()) : 0));
    return 0;
}

int LuaGetBattleStatus(lua_State* L) { return ApiPushInt(L, g_battle ? g_battle->status() : 0); }

int LuaSelectFieldExchgItem(lua_State* L) {
    if (g_battle) g_battle->SelectFieldExchgItem(ApiArgInt(L, 1));
    return 0;
}

int LuaGetBattleHonor(lua_State* L) { return ApiPushInt(L, BattleHonourPoints()); }

int LuaLockPlayer(lua_State* L) {
    if (CMainPlayer* me = Me()) me->ChangeAction(ApiArgInt(L, 1) != 0 ? kLockAction : 0, true);
    return 0;
}

int LuaIsInBattle(lua_State* L) { return ApiPushInt(L, g_battle && g_battle->IsInBattleFight() ? 1 : 0); }

int LuaIsInBattleDeque(lua_State* L) {
    // A ready player still counts as queued for scripts.
    const int s = g_battle ? g_battle->status() : 0;
    return ApiPushInt(L, s == kBattleQueued || s == kBattleReady ? 1 : 0);
}

int LuaClearBattleStatus(lua_State*) {
    // Clears the local status only; the server is not told.
    if (g_battle) g_battle->SetBattleStatus(kBattleNone);
    return 0;
}

constexpr ScriptName kNames[] = {
    {"EnterBattle", Void<&Battlefield::EnterBattle>},
    {"LeaveQue", Void<&Battlefield::LeaveQue>},
    {"LeaveBattle", Void<&Battlefield::LeaveBattle>},
    {"EscapeBattle", Void<&Battlefield::EscapeBattle>},
    {"BattleExchange", LuaBattleExchange},
    {"ViewFieldInfo", LuaViewFieldInfo},
    {"GetBattleStatus", LuaGetBattleStatus},
    {"BattleCancelExchange", Void<&Battlefield::BattleCancelExchange>},
    {"SelectFieldExchgItem", LuaSelectFieldExchgItem},
    {"GetBattleHonor", LuaGetBattleHonor},
    {"LockPlayer", LuaLockPlayer},
    {"IsInBattle", LuaIsInBattle},
    {"IsInBattleDeque", LuaIsInBattleDeque},
    {"ClearBattleStatus", LuaClearBattleStatus},
};

}  // namespace

void Battlefield::Register(ScriptHost& host) {
    BindScriptNames(host, kNames);
    // Registering also resets the module, which sends the UI flag 0 and makes the next queue entry
    // read as a first one.
    SetBattleStatus(kBattleNone);
}
