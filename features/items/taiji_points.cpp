/*
 * Keeps the player's pool of Taiji points on the client and binds the script functions of its
 * window. A state from the server fills state_ and the free pool, whose points then move to and
 * from the pending amounts by single steps, by a spread per profession, or all back at once.
 * Confirming only sends the pending amounts; the totals change when the server's answer is stored,
 * which also empties the pending ones. Script functions that need the object reach it through
 * g_points and give 0 or do nothing while it is null. The shared message is also passed on to the
 * Taiji forge.
 */
#include "features/items/taiji_points.h"

#include <algorithm>

extern "C" {
#include <lua.h>
}

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/msg_body.h"
#include "core/res_table.h"
#include "features/base/script_names.h"
#include "features/items/soul_service.h"
#include "features/items/taiji_forge.h"
#include "gameapi/game_api.h"
#include "net/requests/request_writer.h"
#include "ov_cs_layout.h"
#include "net/world/world_message_features.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item_desc.h"
#include "world/player/main_player.h"
#include "world/res_tables.h"

using namespace taijipoints;

namespace {

TaijiPoints* g_points = nullptr;
// The state is seven int16 values, the free points and six attributes, so 14 bytes.
constexpr int kRequest = 90, kSub = 18, kStateBytes = 2 * (1 + kSlots);

CMainPlayer* Me() { return g_pGameData ? g_pGameData->mainPlayer() : nullptr; }
int MyAttrib(int id) {
    const CMainPlayer* me = Me();
    return me ? me->Attrib().GetValue(id) : 0;
}

// The router hands the body from the sub-type byte: the points read it
// first, then the forge.
void OnSub18(const uint8_t* body, int length) {
    const MsgBody rest = MsgBody(body, length).From(1);
    const int op = rest.U8(0);
    if (op != kOpConfirm && op != kOpQuery && op != taiji::kOpIdentify && op != taiji::kOpWash &&
        op != taiji::kOpReplace && op != taiji::kOpDialog)
        LogMessage("Taiji: message 90 sub 18 op %d unknown", op);
    // Both modules get each answer, even one logged above as unknown; the points ignore ops other
    // than 7 and 12. The points run first, so their state is already stored when the forge is
    // called.
    if (g_points) g_points->OnMessage(rest.data(), rest.length());
    if (TaijiForge* forge = TaijiForge::Instance()) forge->OnMessage(rest.data(), rest.length());
}

// Kind 1 is the free infusion and kind 2 the paid one. The remaining counts are neither tested nor
// lowered here; they follow the state the server sends with op 12.
void SendInfuse(int kind) {
    RequestWriter w(kRequest);
    w.U8(0, kSub).U8(1, kOpInfuse).U8(2, kind);
    w.Send();
}

int Slot(lua_State* L) { return ApiArgInt(L, 1); }
int LuaGetPoint(lua_State* L) { return ApiPushInt(L, g_points ? g_points->GetPoint(Slot(L)) : 0); }
int LuaTotal(lua_State* L) { return ApiPushInt(L, g_points ? g_points->freePoints() : 0); }
int LuaLevel(lua_State* L) { return ApiPushInt(L, MyAttrib(kAttribLevel)); }
int LuaFreeTimes(lua_State* L) { return ApiPushInt(L, g_points ? g_points->freeTimes() : 0); }
int LuaPaidTimes(lua_State* L) { return ApiPushInt(L, g_points ? g_points->paidTimes() : 0); }
int LuaExp(lua_State* L) { return ApiPushInt(L, MyAttrib(kAttribExp)); }
int LuaNeedExp(lua_State* L) { return ApiPushInt(L, g_points ? g_points->NeedExp() : 0); }
int LuaRestore(lua_State*) {
    if (g_points) g_points->RestorePoints();
    return 0;
}
int LuaAssign(lua_State*) {
    if (g_points) g_points->AssignPoints();
    return 0;
}
int LuaConfirm(lua_State*) {
    if (g_points) g_points->ConfirmPoints();
    return 0;
}
int LuaInfuseFree(lua_State*) {
    SendInfuse(1);
    return 0;
}
int LuaInfusePaid(lua_State*) {
    SendInfuse(2);
    return 0;
}
int LuaDec(lua_State* L) {
    if (g_points) g_points->DecPoint(Slot(L));
    return 0;
}
int LuaInc(lua_State* L) {
    if (g_points) g_points->IncPoint(Slot(L));
    return 0;
}
int LuaQuery(lua_State*) {
    RequestWriter w(kRequest);
    w.U8(0, kSub).U8(1, kOpQuery);
    w.Send();
    return 0;
}
int LuaCanOpen(lua_State* L) { return ApiPushInt(L, MyAttrib(kAttribCharLevel) >= kOpenLevel ? 1 : 0); }

constexpr ScriptName kNames[] = {
    {"Taiji_getPoint", LuaGetPoint},      {"Taiji_getTotalPoint", LuaTotal},
    {"Taiji_getTaiJiLevel", LuaLevel},    {"Taiji_getFreeTimes", LuaFreeTimes},
    {"Taiji_getNoFreeTimes", LuaPaidTimes}, {"Taiji_getTaiJiExp", LuaExp},
    {"Taiji_getNeedExp", LuaNeedExp},     {"Taiji_restorePoint", LuaRestore},
    {"Taiji_assignPoint", LuaAssign},     {"Taiji_confirmPoint", LuaConfirm},
    {"Taiji_GuanZhuFree", LuaInfuseFree}, {"Taiji_NoGuanZhuFree", LuaInfusePaid},
    {"Taiji_decPoint", LuaDec},           {"Taiji_incPoint", LuaInc},
    {"Taiji_GetTaiJiInfo", LuaQuery},     {"Taiji_CanOpen", LuaCanOpen},
};

bool ValidSlot(int slot) { return slot >= 0 && slot < kSlots; }

}  // namespace

TaijiPoints::TaijiPoints() { g_points = this; }
TaijiPoints::~TaijiPoints() {
    // When a newer object has taken over g_points, its pointer and handler must stay. The handler
    // is removed only while it is still this one, so a later registration by other code survives.
    if (g_points != this) return;
    g_points = nullptr;
    if (RegisteredServerSubMessage(kRequest, kSub) == &OnSub18) RegisterServerSubMessage(kRequest, kSub, nullptr);
}

void TaijiPoints::Install(FeatureModules&) { RegisterServerSubMessage(kRequest, kSub, &OnSub18); }

void TaijiPoints::Register(ScriptHost& host) {
    BindScriptNames(host, kNames);
    levels_ = LoadCheckedTable("ov_taijilevel.bin", kLevelRecord);
    Clear();
}

void TaijiPoints::Clear() {
    free_ = freeTimes_ = paidTimes_ = received_ = 0;
    std::fill(std::begin(state_), std::end(state_), 0);
    std::fill(std::begin(pending_), std::end(pending_), 0);
}

// The slots and the server's state list the attributes in different orders, so the slot is
// translated through its attribute id. Slot 1 is attribute 7, which is at index 3 of
// kStateAttribs, so its confirmed points are in state_[4], after the free points in state_[0].
int TaijiPoints::GetPoint(int slot) const {
    if (!ValidSlot(slot)) return 0;
    const int at = static_cast<int>(std::find(std::begin(kStateAttribs), std::end(kStateAttribs), kSlotAttribs[slot]) -
                                    std::begin(kStateAttribs));
    return state_[1 + at] + pending_[slot];
}

// Searches for the row of the next level: at level 12 it wants the record that starts with 13. The
// result is 0 at level 60, without a table, or when no row matches.
int TaijiPoints::NeedExp() const {
    const int level = MyAttrib(kAttribLevel);
    if (level >= kLevelMax || !levels_) return 0;
    for (int i = 0; i < levels_->count; ++i)
        if (const auto* r = static_cast<const uint8_t*>(levels_->GetAt(i)); r && RecI16(r, 0) == level + 1)
            return RecI32(r, kLevelExpAt);
    return 0;
}

void TaijiPoints::RestorePoints() {
    for (int& p : pending_) {
        free_ += p;
        p = 0;
    }
}

void TaijiPoints::AssignPoints() {
    const CMainPlayer* me = Me();
    const int profession = me ? (me->GetProfession() != 0 ? me->GetProfession() : me->GetBaseProfession()) : 0;
    const int index = profession - 1;
    if (index < 0 || index >= kProfessions) {
        LogMessage("Taiji_assignPoint: profession %d has no spread; points left as they are", profession);
        return;
    }
    // The spread starts again from received_, the free points of the last state, and replaces
    // earlier pending amounts. Points already moved by hand are therefore not counted twice.
    const SpreadRow& row = kSpread[index];
    const int p = received_;
    const int total = row.weights[0] + row.weights[1] + row.weights[2];
    int share[3] = {p * row.weights[0] / total, p * row.weights[1] / total, 0};
    // The last share takes what integer division leaves over, so no point is lost. With weights 1,
    // 1, 2 and 10 points the shares are 2, 2 and 6.
    share[2] = p - share[0] - share[1];
    // A row with two attributes gives the rest to the first: 5 points at weights 2, 2, 0 make 2, 2
    // and 1, which becomes 3 and 2.
    if (row.attribs[2] == -1) share[0] += share[2];
    std::fill(std::begin(pending_), std::end(pending_), 0);
    for (int k = 0; k < 3; ++k) {
        if (row.attribs[k] < 0) continue;
        for (int s = 0; s < kSlots; ++s)
            if (kSlotAttribs[s] == row.attribs[k]) pending_[s] = share[k];
    }
    free_ = 0;
}

void TaijiPoints::ConfirmPoints() {
    RequestWriter w(kRequest);
    w.U8(0, kSub).U8(1, kOpConfirm);
    int n = 0;
    for (int s = 0; s < kSlots; ++s) {
        if (pending_[s] <= 0) continue;
        // Pairs of attribute id and amount are packed without gaps from byte 4, skipping slots
        // with nothing pending. Points in slots 0 and 3 go to bytes 4 and 8, and the count 2 is
        // written at byte 2 after the loop.
        w.U16(4 + 4 * n, kSlotAttribs[s]).U16(6 + 4 * n, pending_[s]);
        ++n;
    }
    w.U16(2, n);
    w.Send();
}

void TaijiPoints::DecPoint(int slot) {
    if (!ValidSlot(slot) || pending_[slot] <= 0) return;
    --pending_[slot];
    ++free_;
}

void TaijiPoints::IncPoint(int slot) {
    if (!ValidSlot(slot) || free_ <= 0) return;
    --free_;
    ++pending_[slot];
}

void TaijiPoints::StoreState(const uint8_t* state) {
    for (int i = 0; i < 1 + kSlots; ++i) state_[i] = RecI16(state, 2 * i);
    // received_ keeps the size of the pool while free_ shrinks as points are moved.
    free_ = received_ = state_[0];
    std::fill(std::begin(pending_), std::end(pending_), 0);
}

void TaijiPoints::OnMessage(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    const MsgBody d = b.From(ov_cs::Svr90Taiji::data);
    uint8_t state[kStateBytes];
    switch (b.U8(ov_cs::Svr90Taiji::op)) {
    case kOpQuery: {
        namespace f = ov_cs::TaijiStatus;
        d.Copy(f::state, state, kStateBytes);
        StoreState(state);
        freeTimes_ = d.I8(f::freeInfusions);
        paidTimes_ = d.I8(f::paidInfusions);
        // Experience and level are kept in the player's attributes, not here, and are set before
        // the event so that a window reading them on it gets the new values.
        if (CMainPlayer* me = Me()) {
            me->Attrib().SetValue(kAttribExp, d.I32(f::exp));
            me->Attrib().SetValue(kAttribLevel, d.I16(f::level));
        }
        if (d.U8(f::quiet) == 0) GameEvents().RaiseUiEvent(kUiState, "");
        break;
    }
    case kOpConfirm:
        d.Copy(ov_cs::TaijiConfirmed::state, state, kStateBytes);
        StoreState(state);
        GameEvents().RaiseUiEvent(kUiConfirmed, "");
        break;
    default:
        break;
    }
}
