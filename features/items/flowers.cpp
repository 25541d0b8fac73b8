/*
 * Handles flower giving and the flower rankings over one sub-type of message 90, in both
 * directions. OnSub23 strips the sub-type byte and hands the rest to the manager in g_flowers,
 * whose OnMessage keeps ranking blocks as raw bytes and queues notices. A block is stored before
 * its UI event fires, and GetListRow decodes its rows only when the list asks. Notices are
 * announced by the world tick, shown by ShowRecvFlowerDlg and removed by GetRecvFlowerListSize, so
 * a script must show one before it asks for the size.
 */
#include "features/items/flowers.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <lua.h>
}

#include "core/log.h"
#include "core/msg_body.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "features/social/buddy_mgr.h"
#include "gameapi/game_api.h"
#include "net/requests/request_writer.h"
#include "net/world/world_message_features.h"
#include "ov_cs_layout.h"
#include "ui/script/script_host.h"
#include "gameapi/ui_event_fire.h"
#include "uires/ui_event_ids.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"

using namespace flowers;

// The blocks as the server lays them out: the ranking rows share their bytes
// with the named fields (row 0's name is the block's name).
static_assert(kBlockSize == ov_cs::FlowerBlock::kSize && kBoardSize == ov_cs::FlowerBoard::kSize &&
              kKindAt == ov_cs::FlowerBlock::kind && kNameAt == ov_cs::FlowerBlock::name &&
              kNameWidth == ov_cs::FlowerBlock::name_count && kCountAt == ov_cs::FlowerBlock::count &&
              kFlagAt == ov_cs::FlowerBlock::flag && kText2At == ov_cs::FlowerBlock::text && kValue2At == ov_cs::FlowerBlock::value);
// The board offsets count from the start of the message, not from the block as the offsets above
// do. That is why OnMessage reads the board's fields through m and the others through d.
static_assert(kBoardFlagAt == ov_cs::Svr90Flower::data + ov_cs::FlowerBoard::flag &&
              kBoardTextAt == ov_cs::Svr90Flower::data + ov_cs::FlowerBoard::text &&
              kBoardTextWidth == ov_cs::FlowerBoard::text_count &&
              kBoardValueAt == ov_cs::Svr90Flower::data + ov_cs::FlowerBoard::value);

static_assert(kEvSendDlg == kUiOnSendFlowerDialog && kEvRecvDlg == kUiOnRecvFlowerDialog &&
              kEvRankSelf == kUiOnFlowerRankOwn && kEvRankKind2 == kUiOnFlowerRankSecond &&
              kEvFlowerKind1 == kUiOnFlowerDataFirst && kEvFlowerOther == kUiOnFlowerDataOther &&
              kEvBoard == kUiOnFlowerBoard && kEvPending == kUiOnFlowerNotice && kEvNotify == kUiOnScreenEffect79 &&
              kEvRankOther == kUiOnFlowerRankOther);

namespace {

FlowerMgr* g_flowers = nullptr;

// The router hands over the body from the sub-type byte on.
void OnSub23(const uint8_t* body, int length) {
    // Skips the sub-type byte so that the operation is found at the layout's offset. The length
    // test keeps length - 1 from going negative.
    if (g_flowers && body && length > 0) g_flowers->OnMessage(body + 1, length - 1);
}

// Gives an empty text instead of null when there is no main player, so scripts still receive a
// string.
const char* MainPlayerName() {
    const CMainPlayer* me = ApiMainPlayer();
    return me ? me->GetName() : "";
}

int LuaShowSendFlowerDlg(lua_State* L) {
    if (g_flowers) g_flowers->ShowSendFlowerDlg(ApiArgTextOr(L, 1));
    return 0;
}
int LuaAffardSendFlower(lua_State* L) {
    if (g_flowers) g_flowers->AffardSendFlower(ApiArgInt(L, 1), ApiArgInt(L, 2), ApiArgTextOr(L, 3));
    return 0;
}
int LuaGetFlowerNumber(lua_State* L) { return ApiPushInt(L, g_flowers ? g_flowers->GetFlowerNumber() : 0); }
int LuaSelectSelf(lua_State* L) { return ApiPushText(L, MainPlayerName()); }
int LuaOpenFlowerRank(lua_State*) {
    if (g_flowers) g_flowers->OpenFlowerRank();
    return 0;
}
int LuaThankYou(lua_State* L) {
    if (g_flowers) g_flowers->ThankYou(ApiArgTextOr(L, 1));
    return 0;
}
int LuaShowRecvFlowerDlg(lua_State*) {
    if (g_flowers) g_flowers->ShowRecvFlowerDlg();
    return 0;
}
int LuaGetRecvFlowerListSize(lua_State* L) {
    return ApiPushInt(L, g_flowers ? g_flowers->GetRecvFlowerListSize() : 0);
}
// Returns the table of names and their count. The counter advances only for buddies that exist, so
// the keys run from 1 without holes even when an entry is skipped.
int LuaGetSendFlowerFriendsList(lua_State* L) {
    lua_newtable(L);
    int n = 0;
    if (const BuddyMgr* buddies = BuddyMgr::Instance()) {
        for (int i = 0; i < buddies->GetGameBuddyCount(); ++i) {
            const GameBuddy* b = buddies->GetGameBuddyAt(i);
            if (!b) continue;
            const std::string name = b->name();
            lua_pushnumber(L, ++n);
            lua_pushlstring(L, name.data(), name.size());
            // Takes the key and the name off the stack and leaves the table on top for the next
            // round.
            lua_settable(L, -3);
        }
    }
    lua_pushnumber(L, n);
    return 2;
}

constexpr ScriptName kNames[] = {
    {"ShowSendFlowerDlg", LuaShowSendFlowerDlg},         {"AffardSendFlower", LuaAffardSendFlower},
    {"GetFlowerNumber", LuaGetFlowerNumber},             {"SelectSelf", LuaSelectSelf},
    {"OpenFlowerRank", LuaOpenFlowerRank},               {"ThankYou", LuaThankYou},
    {"ShowRecvFlowerDlg", LuaShowRecvFlowerDlg},         {"GetRecvFlowerListSize", LuaGetRecvFlowerListSize},
    {"GetSendFlowerFriendsList", LuaGetSendFlowerFriendsList},
};

}  // namespace

FlowerMgr::FlowerMgr() { g_flowers = this; }
FlowerMgr::~FlowerMgr() {
    if (g_flowers != this) return;
    g_flowers = nullptr;
    // Another handler may have taken the registration since, so it is cleared only while it is
    // still this one.
    if (RegisteredServerSubMessage(90, kSub) == &OnSub23) RegisterServerSubMessage(90, kSub, nullptr);
}
FlowerMgr* FlowerMgr::Instance() { return g_flowers; }

void FlowerMgr::Install(FeatureModules& hub) {
    RegisterServerSubMessage(90, kSub, &OnSub23);
    // Claims consecutive list kinds, one for each stored block. GetListRow subtracts the same base
    // to find the block again.
    for (int k = 0; k < kRankKinds; ++k) hub.ClaimListRows(kFirstRankKind + k, *this, Name());
}

void FlowerMgr::Register(ScriptHost& host) { BindScriptNames(host, kNames); }

void FlowerMgr::OnRunEnd() {
    received_.clear();
    for (auto& b : blocks_) b.fill(0);
    // -1 equals neither 0 nor 1, so the next tick reports the pending state again even if it has
    // not changed.
    pendingShown_ = -1;
}

void FlowerMgr::TickWorld(uint32_t) { NotifyPendingFlowers(); }

// Runs on each tick but fires only when the queue turns from empty to filled or back. A second
// notice that arrives while one is waiting raises no new event.
void FlowerMgr::NotifyPendingFlowers() {
    const int pending = received_.empty() ? 0 : 1;
    if (pending == pendingShown_) return;
    pendingShown_ = pending;
    FireGameUiEvent(kEvPending, UiEventArgs::Of(pending));
}

// Clearing first means that a message too short for the block leaves no rows of the previous
// ranking behind. The last index holds the board, which has its own size.
void FlowerMgr::StoreBlock(int which, const uint8_t* data, int length) {
    auto& b = blocks_[which];
    b.fill(0);
    const int size = which == kRankKinds - 1 ? kBoardSize : kBlockSize;
    MsgBody(data, length).Copy(0, b.data(), size);
}

// The common fields are read before the operation is known. They mean something only to the
// ranking and flower data cases, while the others read their own layouts.
void FlowerMgr::OnMessage(const uint8_t* body, int length) {
    const MsgBody m(body, length);
    const MsgBody d = m.From(ov_cs::Svr90Flower::data);  // the block: the message from its byte 1
    const int op = m.U8(ov_cs::Svr90Flower::op);
    const int kind = d.U8(kKindAt);
    const int flag = d.U8(kFlagAt);
    const std::string name = d.Text(kNameAt, kNameWidth);
    const std::string text2 = d.Text(kText2At, kNameWidth);
    const int32_t count = d.I32(kCountAt), value2 = d.I32(kValue2At);
    // With the flag 0 the second pair is shown empty.
    const std::string shownText = flag ? text2 : std::string();
    const int32_t shownValue = flag ? value2 : 0;
    switch (op) {
    case kOpOpenSend: FireGameUiEvent(kEvSendDlg, UiEventArgs::Of("")); return;
    case kOpSent: {
        namespace f = ov_cs::FlowerSent;
        if (d.U8(f::flag) == 0) return;
        // The final 1 tells this use of the dialog event from the one in ShowRecvFlowerDlg, which
        // passes 2.
        FireGameUiEvent(kEvRecvDlg, UiEventArgs::Of(d.Text(f::name, f::name_count), d.I32(f::first), d.I32(f::second), 1));
        return;
    }
    case kOpNotice:
        // A full queue keeps the oldest notices and drops the new one, which bounds the memory
        // when no script takes them out.
        if (received_.size() >= kNoticesMax) {
            LogError("flowers: %zu notices wait to be shown, a new one is dropped", received_.size());
            return;
        }
        // Nothing is shown here. The next TickWorld sees the filled queue and raises the pending
        // event.
        received_.push_back({d.I32(ov_cs::FlowerNotice::first), d.I32(ov_cs::FlowerNotice::second),
                             d.Text(ov_cs::FlowerNotice::sender, ov_cs::FlowerNotice::sender_count)});
        return;
    case kOpRank:
        if (kind == 1) {
            StoreBlock(0, d.data(), d.length());
            FireGameUiEvent(kEvRankSelf,
                        UiEventArgs::Of(shownText, count > 0 ? name : std::string(), shownValue, count, flag));
        } else if (kind == 2) {
            // This return comes before the store, so a block without the flag leaves the ranking
            // kept earlier as it was.
            if (!flag) return;
            StoreBlock(2, d.data(), d.length());
            FireGameUiEvent(kEvRankKind2, UiEventArgs::Of(text2, value2, flag));
        } else {
            StoreBlock(1, d.data(), d.length());
            FireGameUiEvent(kEvRankOther, UiEventArgs::Of(shownText, shownValue, flag));
        }
        return;
    case kOpFlowerData:
        if (kind == 1) {
            StoreBlock(3, d.data(), d.length());
            FireGameUiEvent(kEvFlowerKind1, UiEventArgs::Of(shownText, shownValue, flag));
        } else {
            StoreBlock(4, d.data(), d.length());
            // The pair goes out even with flag 0, unlike for kind 1, so the handler has to look at
            // the flag itself.
            FireGameUiEvent(kEvFlowerOther, UiEventArgs::Of(text2, value2, flag));
        }
        return;
    case kOpBoard:
        StoreBlock(5, d.data(), d.length());
        FireGameUiEvent(kEvBoard, UiEventArgs::Of(m.Text(kBoardTextAt, kBoardTextWidth), m.I32(kBoardValueAt),
                                              static_cast<int>(m.U8(kBoardFlagAt))));
        return;
    case kOpNotify: FireGameUiEvent(kEvNotify, UiEventArgs()); return;
    default: LogMessage("Flowers: unknown operation %d", op); return;
    }
}

void FlowerMgr::ShowSendFlowerDlg(const char* name) { FireGameUiEvent(kEvSendDlg, UiEventArgs::Of(name ? name : "")); }

void FlowerMgr::AffardSendFlower(int a, int b, const char* receiver) {
    const char* me = MainPlayerName();
    // An empty own name never counts as a match, so without a main player the request is not
    // marked as a gift to oneself.
    const bool self = receiver && *me && std::strcmp(receiver, me) == 0;
    RequestWriter w(90);
    // The fields lie at fixed offsets: a fills bytes 4 to 7 and the receiver's text starts at 8,
    // while b has the single byte 2.
    w.U8(0, kSub).U8(1, kReqSend).U8(2, b).U8(3, self ? 1 : 0).I32(4, a).Line(8, kNameField, receiver ? receiver : "");
    w.Send();
}

int FlowerMgr::GetFlowerNumber() const {
    if (!g_pItemMgr) return 0;
    const int64_t n = g_pItemMgr->CountItem(kBag, kFlowerSmall) + g_pItemMgr->CountItem(kBag, kFlowerBig);
    // The two counts are added in 64 bits and capped before the cast, so a huge total does not
    // turn negative.
    return static_cast<int>(std::min<int64_t>(n, INT32_MAX));
}

void FlowerMgr::OpenFlowerRank() {
    RequestWriter w(90);
    w.U8(0, kSub).U8(1, kReqRank).U8(2, 1);
    w.Send();
}

void FlowerMgr::ThankYou(const char* giver) {
    RequestWriter w(90);
    w.U8(0, kSub).U8(1, kReqThank).U8(2, 0).Line(3, kNameField, giver ? giver : "");
    w.Send();
}

// Only looks at the oldest notice and leaves it queued. Calling it again shows the same one until
// GetRecvFlowerListSize removes it.
void FlowerMgr::ShowRecvFlowerDlg() {
    if (received_.empty()) return;
    const FlowerNotice& n = received_.front();
    FireGameUiEvent(kEvRecvDlg, UiEventArgs::Of(n.sender, n.valueA, n.valueB, 2));
}

// Removes the notice just shown and then tells whether another waits, so it is not a plain read.
// With three queued, successive calls return 1, 1 and 0. The result is a yes or no, not a count.
int FlowerMgr::GetRecvFlowerListSize() {
    if (received_.empty()) return 0;
    received_.pop_front();
    return received_.empty() ? 0 : 1;
}

bool FlowerMgr::GetListRow(int kind, int index, ListRow& row) {
    const int which = kind - kFirstRankKind;
    if (which < 0 || which >= kRankKinds || index < 0 || index >= kRankRows) return false;
    // Rows have a fixed size, so row 2 starts two row lengths after the first. The range test
    // above keeps the address within the rows.
    const uint8_t* r = blocks_[which].data() + kRankFirst + index * kRankRow;
    const std::string name = MsgBody::FieldText(r + kRowName, kNameField);
    // An empty name marks an unused row, so a cleared block lists nothing.
    if (name.empty()) return false;
    row.SetText(0, name.c_str());
    const MsgBody e(r, kRankRow);
    row.number[0] = e.U16(kRowLevel);
    row.number[1] = e.U8(kRowProfession);
    row.number[2] = e.I32(kRowScore);
    return true;
}
