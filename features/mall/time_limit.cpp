/*
 * Tracks items that run out a set time after their first use. Each world tick feeds a timer that
 * now and then scans the bag and fashion containers, reports expired items to the server and warns
 * in chat shortly before the end. A server message fills a separate container with a list of timed
 * items and tells the UI. The fashion display flag is kept here too, and some maps force it on.
 * Script functions and the message handler are plain functions that reach the module through one
 * global pointer, set by the constructor and cleared by the destructor.
 */
#include "features/mall/time_limit.h"

extern "C" {
#include <lua.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/msg_body.h"
#include "core/res_table.h"
#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"
#include "features/items/special_use.h"
#include "features/social/other_player.h"
#include "gameapi/game_api.h"
#include "net/requests/feature_requests.h"
#include "ov_cs_layout.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_root.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/game_util.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

namespace mall {

namespace {

TimeLimitMgr* g_timeLimit = nullptr;

constexpr int kSubTimeLimit = 24;
constexpr int kOpList = 6;
constexpr int kUiTimedList = 309;
constexpr int kNoticeExpiry = 1307;
// The list of op 6 as the server lays it out: the few entries, then the many.
namespace tl = ov_cs::TimeLimitList;
namespace te = ov_cs::TimeLimitedEntry;
// The two counts are the room each part of the message has, and they cap the counts the server
// sends.
constexpr int kEntryBytes = te::kSize, kFewEntries = tl::entries_count, kManyEntries = tl::others_count;
// Seconds left, both bounds exclusive: the warning goes out at 29, 30 or 31 seconds, around the 30
// its text names.
constexpr int64_t kWarnFrom = 28, kWarnTo = 32;
constexpr const char* kShowNormalPath = "UI.gameui.timelimiteddlg.shownormal";
// Maps on which fashion always shows.
constexpr int32_t kFashionMaps[] = {176, 239, 240, 285, 286, 287, 292, 293, 296, 297,  298,
                                    299, 300, 301, 302, 303, 37900, 40500, 40600};

void OnSub24(const uint8_t* body, int length) {
    // The first byte is skipped before the module sees the body, so at least one more must follow
    // it.
    if (g_timeLimit && body && length > 1) g_timeLimit->OnTimeLimitMessage(body + 1, length - 1);
}

int LuaConfirmWearTimelimited(lua_State*) {
    if (g_timeLimit) g_timeLimit->ConfirmWear();
    return 0;
}
int LuaGetFashionShowFlag(lua_State* L) { return ApiPushInt(L, g_timeLimit ? g_timeLimit->GetFashionShowFlag() : 0); }
int LuaSetFashionShowFlag(lua_State* L) {
    if (g_timeLimit) g_timeLimit->SetFashionShowFlag(ApiArgInt(L, 1));
    return 0;
}
int LuaShowTimelimitedOther(lua_State* L) {
    if (g_timeLimit) g_timeLimit->ShowTimelimitedOther(ApiArgText(L, 1));
    return 0;
}

}  // namespace

TimeLimitMgr::TimeLimitMgr() { g_timeLimit = this; }
TimeLimitMgr::~TimeLimitMgr() {
    // If a newer instance has taken over the pointer, this one leaves both the pointer and the
    // handler alone. The handler is removed only while it is still ours, so one registered later
    // by other code survives.
    if (g_timeLimit != this) return;
    g_timeLimit = nullptr;
    if (RegisteredServerSubMessage(90, kSubTimeLimit) == &OnSub24) RegisterServerSubMessage(90, kSubTimeLimit, nullptr);
}

void TimeLimitMgr::Install(FeatureModules& hub) {
    hub.Claim(WorldGroup::TimeLimited, *this, Name());
    hub.Claim(MessageGroup::TimedItems, *this, Name());
    RegisterServerSubMessage(90, kSubTimeLimit, &OnSub24);
}

void TimeLimitMgr::Register(ScriptHost& host) {
    host.RegisterGlobal("ConfirmWearTimelimited", LuaConfirmWearTimelimited);
    host.RegisterGlobal("GetFashionShowFlag", LuaGetFashionShowFlag);
    host.RegisterGlobal("SetFashionShowFlag", LuaSetFashionShowFlag);
    host.RegisterGlobal("ShowTimelimitedOther", LuaShowTimelimitedOther);
}

const uint8_t* TimeLimitMgr::ItemRecord(int itemId) const {
    // The item special-use module holds ov_item.bin; a table too short for
    // the time-limit fields counts as none.
    const ItemSpecialUse* special = ItemSpecialUse::Instance();
    const CResTable* t = special ? special->table() : nullptr;
    if (!t || t->recordSize < kRecordBytes) return nullptr;
    return static_cast<const uint8_t*>(t->Find(itemId));
}

// Returns 0 both for a missing record and for a real appearance of 0; FindItemAppearance tells the
// two apart.
int32_t TimeLimitMgr::GetItemAppearance(int itemId) const {
    const uint8_t* r = ItemRecord(itemId);
    return r ? RecI32(r, kAppearanceAt) : 0;
}

bool TimeLimitMgr::FindItemAppearance(int itemId, int32_t& appearance) {
    if (!ItemRecord(itemId)) return false;
    appearance = GetItemAppearance(itemId);
    return true;
}

// The result is in seconds, on the same scale as the first use. 0 means the item has no time
// limit, either because it has no record or because its flag isn't 1. A 7-day item first used at
// second 1000 gives 7 × 86400 + 1000 = 605800.
int64_t TimeLimitMgr::ExpiryOf(int itemId, int32_t firstUse) const {
    const uint8_t* r = ItemRecord(itemId);
    if (!r || r[kFlagAt] != 1) return 0;
    // Days × 86400 plus the first use passes 32 bits for long lifetimes.
    return int64_t{RecI16(r, kLifetimeAt)} * 86400 + firstUse;
}

// Restarts the check timer and forgets the pending wear request. The fashion flag is left as it
// is.
void TimeLimitMgr::ResetTimeLimit() {
    accumulated_ = 0;
    quietMs_ = 0;
    pendingSlot_ = pendingValue_ = 0;
}

void TimeLimitMgr::ResetTimedItems() {
    ResetTimeLimit();
    // The rule can't run here because it needs the map, so it is left for the first tick that has
    // game data.
    ruleDue_ = true;
}

void TimeLimitMgr::TickWorld(uint32_t ms) {
    if (ruleDue_ && g_pGameData) {
        // Cleared first, so the rule runs once per reset and not on every tick.
        ruleDue_ = false;
        ApplyFashionRule(g_pGameData->mapWord());
    }
    UpdateTimeLimit(ms);
}

void TimeLimitMgr::UpdateTimeLimit(uint32_t elapsed) {
    // Both conditions must be met: a full check interval has built up and the quiet time after a
    // report has run out. A call that only completes the interval still returns, and the scan
    // happens on the next one.
    if (accumulated_ < static_cast<uint32_t>(kCheckMs) || quietMs_ > 0) {
        accumulated_ += elapsed;
        quietMs_ = std::max<int64_t>(0, int64_t{quietMs_} - elapsed);
        return;
    }
    accumulated_ = 0;
    if (!g_pItemMgr) return;
    int32_t now = 0, microseconds = 0;
    GetServerClock().GetTime(FeatureTick(), now, microseconds);
    for (int container : {kBagContainer, kFashionContainer}) {
        const CItemContainer* c = g_pItemMgr->GetContainer(container);
        for (int slot = 0; c && slot < c->GetCapacity(); ++slot) {
            const CItem* item = c->GetAt(slot);
            if (!item) continue;
            const int64_t expiry = ExpiryOf(item->id, item->AttribI32(kFirstUseAt));
            if (expiry <= 0) continue;
            if (now >= expiry) {
                // The scan goes on after a hit, so several expired items are all reported in one
                // pass. The quiet time then holds back the next scan, which would otherwise repeat
                // the report for items still there.
                quietMs_ = kExpiredQuietMs;
                // The server is told where the item was: 3 for the bag, 2 for fashion slot 0, 1
                // for the other fashion slots.
                const int kind = container == kBagContainer ? 3 : slot == 0 ? 2 : 1;
                LogMessage("time-limited item %d in container %d slot %d has expired", item->id, container, slot);
                CmdTimeLimitedExpired(kind, slot);
            } else if (expiry - now > kWarnFrom && expiry - now < kWarnTo) {
                // This overwrites a quiet time set earlier in the same scan, so the last item
                // found decides how long the pause is.
                quietMs_ = kWarnQuietMs;
                LogMessage("time-limited item %d in container %d slot %d ends in %lld s: warned", item->id, container,
                           slot, static_cast<long long>(expiry - now));
                char text[160];
                std::snprintf(text, sizeof text,
                              container == kBagContainer ? "您的物品栏中有\"%s\"在30秒后即将到期!"
                                                         : "您的时装栏中有\"%s\"在30秒后即将到期!",
                              item->GetName());
                WorldNotices().PostChatMsg(kNoticeExpiry, text);
            }
        }
    }
}

void TimeLimitMgr::OnTimeLimitMessage(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    if (b.U8(ov_cs::Svr90TimeLimit::op) != kOpList) return;
    const MsgBody d = b.From(ov_cs::Svr90TimeLimit::data);
    CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(kTimedListContainer) : nullptr;
    if (!c) return;
    // The message replaces the whole list: a slot it doesn't name ends up empty.
    c->ClearRange(0, c->GetCapacity());
    auto put = [&](int at) {
        const MsgBody e = d.From(at);
        const int slot = e.U8(te::slot);
        const int32_t id = e.I32(te::itemId);
        // Only the seven slots of the list exist: anything else is skipped.
        if (slot >= kTimedSlots || slot >= c->GetCapacity()) {
            LogMessage("time-limited list: slot %d skipped", slot);
            return;
        }
        // Id 0 empties the slot, which also removes an item put there by an earlier entry of the
        // same message.
        if (id == 0) {
            c->RemoveAt(slot);
            return;
        }
        CItem* item = c->SetAt(slot, id, kItemBag, 1);
        if (!item) return;
        uint8_t* a = item->MutableAttribs();
        // Clears attribute bytes 0 to 33, so nothing remains beside the fields written below; the
        // last of these, four bytes at 30, ends exactly at 33.
        std::memset(a, 0, 34);
        a[0] = static_cast<uint8_t>(slot);
        bytes::StoreLe16(a + 1, static_cast<uint16_t>(id));
        bytes::StoreLe32(a + kFirstUseAt, static_cast<uint32_t>(e.I32(te::firstUse)));
        bytes::StoreLe32(a + 30, static_cast<uint32_t>(e.I32(te::value)));
    };
    // This part goes first and the smaller one second, so where both name a slot the smaller part
    // wins. Each loop also stops at the first entry that doesn't fit whole in the body, whatever
    // the count says.
    const int m = std::min<int>(d.U8(tl::otherCount), kManyEntries);
    for (int i = 0; i < m && d.Has(tl::others + i * kEntryBytes, kEntryBytes); ++i) put(tl::others + i * kEntryBytes);
    const int k = std::min<int>(d.U8(tl::count), kFewEntries);
    for (int i = 0; i < k && d.Has(tl::entries + i * kEntryBytes, kEntryBytes); ++i) put(tl::entries + i * kEntryBytes);
    // Raised after both parts are in, so the UI sees the finished list, even when it is empty.
    GameEvents().RaiseUiEvent(kUiTimedList, "1");
}

bool TimeLimitMgr::CanWearTimeLimited(int itemId, int targetSlot) {
    // A time-limited fashion goes only to the fashion slot its record names
    // (its appearance: 0 the body, 1 keeps the clothes of another slot).
    const uint8_t* r = ItemRecord(itemId);
    return r && r[kFlagAt] == 1 && RecI32(r, kAppearanceAt) == targetSlot;
}

// Sends 1 with a positive pending value and 2 otherwise; after a reset that is 2 with slot and
// value 0.
void TimeLimitMgr::ConfirmWear() { CmdConfirmWearTimeLimited(pendingValue_ <= 0 ? 2 : 1, pendingSlot_, pendingValue_); }

void TimeLimitMgr::SetFashionShowFlag(int flag) {
    if (flag == fashionShow_) return;
    // Any value other than 1 is stored and sent as 0.
    fashionShow_ = flag == 1 ? 1 : 0;
    CmdSetFashionShowFlag(fashionShow_);
}

void TimeLimitMgr::ShowTimelimitedOther(const char* name) {
    const char* n = name ? name : "";
    CmdShowTimelimitedOther(n);
    // The view, like the request's field, keeps the first 31 bytes.
    ::SetOtherPlayerName(n);
}

// On a listed map the flag is forced to 1 and the widget locked. Elsewhere the widget is only
// unlocked: the flag stays as it was, so a choice overridden on a listed map doesn't come back by
// itself.
void TimeLimitMgr::ApplyFashionRule(int32_t id) {
    UiRoot* root = GetUiRoot();
    WIDGET* w = root ? root->FindByPath(kShowNormalPath) : nullptr;
    if (!w) return;
    if (std::find(std::begin(kFashionMaps), std::end(kFashionMaps), id) == std::end(kFashionMaps)) {
        w->SetEnabled(true);
        return;
    }
    if (!g_pGameData || !g_pGameData->mainPlayer()) return;
    // The server is told only when the flag really changes, so entering one listed map after
    // another sends a single request. The flag is set directly, together with the widget's check
    // mark, which is off while the flag is 1.
    if (fashionShow_ != 1) {
        w->SetChecked(false);
        fashionShow_ = 1;
        CmdSetFashionShowFlag(1);
    }
    w->SetEnabled(false);
}

}  // namespace mall
