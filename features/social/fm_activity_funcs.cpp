// The family activity's script functions (RegisterFmActivityFuncs): the
// ranking, registration and exchange dialogs read and send through them.
extern "C" {
#include <lua.h>
}

#include "features/base/script_names.h"
#include "features/social/family_mgr.h"
#include "features/social/fm_activity.h"
#include "gameapi/game_api.h"
#include "net/requests/request_writer.h"
#include "ui/script/script_host.h"

namespace {

// Can be null, so the bindings that use it test it first and fall back to 0, an empty entry or no
// action.
FmActivity* A() { return FmActivity::Instance(); }

// Leaves one table with rank, name and num on the Lua stack and returns 1, the result count Lua
// expects. A rank of 0 or less and a negative num become empty strings, so a dialog can print the
// fields as they are: rank 3 with num 0 gives 3 and 0, while rank 0 with num -1 gives two blanks.
int PushRank(lua_State* L, int rank, const std::string& name, int64_t num) {
    lua_newtable(L);
    if (rank > 0) LuaSetFieldInt(L, "rank", rank, -1);
    else LuaSetFieldString(L, "rank", "", -1);
    LuaSetFieldString(L, "name", name.c_str(), -1);
    // num is 64 bits wide and goes out as a double, which holds whole numbers exactly up to 2^53.
    if (num >= 0) LuaSetFieldNumber(L, "num", static_cast<double>(num), -1);
    else LuaSetFieldString(L, "num", "", -1);
    return 1;
}

int LuaGetFmVoteRankInfo(lua_State* L) {
    const FmActivity::RankView v = A() ? A()->VoteRankInfo(ApiArgInt(L, 1)) : FmActivity::RankView();
    return PushRank(L, v.rank, v.name, v.num);
}

int LuaGetFmBonusRankInfo(lua_State* L) {
    const FmActivity::RankView v = A() ? A()->BonusRankInfo() : FmActivity::RankView();
    return PushRank(L, v.rank, v.name, v.num);
}

int LuaGetFPBonusRankInfo(lua_State* L) {
    // The entry carries no place, so rank 0 is passed and shows as blank. A default entry has
    // value 0, not -1, so num reads 0 here where an empty RankView would leave it blank.
    const FmRankEntry e = A() ? A()->fpBonus() : FmRankEntry();
    return PushRank(L, 0, e.name, e.value);
}

int LuaGetFPFieldRankInfo(lua_State* L) {
    const FmRankEntry e = A() ? A()->fpField() : FmRankEntry();
    return PushRank(L, 0, e.name, e.value);
}

int LuaActivityMemListOperate(lua_State* L) {
    // The arguments are the operation (0 adds, 1 removes) and an index; && stops before they are
    // read when there is no instance. The script gets 1 only if the list changed.
    return ApiPushInt(L, A() && A()->OperateFmEdit(ApiArgInt(L, 1), ApiArgInt(L, 2)) ? 1 : 0);
}

int LuaAffirmActivityMemList(lua_State*) {
    if (A()) A()->SendFmRegistration();
    return 0;
}

int LuaGetActivityStandbyMemNum(lua_State* L) { return ApiPushInt(L, A() ? static_cast<int>(A()->fmEditList().size()) : 0); }

int LuaFPActivityMemListOperate(lua_State* L) {
    return ApiPushInt(L, A() && A()->OperateFpEdit(ApiArgInt(L, 1), ApiArgInt(L, 2)) ? 1 : 0);
}

int LuaAffirmFPRegList(lua_State*) {
    if (A()) A()->SendFpRegistration();
    return 0;
}

int LuaFPGetStandbyMemNum(lua_State* L) { return ApiPushInt(L, A() ? static_cast<int>(A()->fpEditList().size()) : 0); }
int LuaGetFPMemNum(lua_State* L) { return ApiPushInt(L, A() ? static_cast<int>(A()->fpCandidates().size()) : 0); }

int LuaSetFPMemOnline(lua_State* L) {
    if (A()) A()->SetFpOnlineOnly(ApiArgInt(L, 1) != 0);
    return 0;
}

int LuaFPGetRegLimit(lua_State* L) { return ApiPushInt(L, A() ? A()->fpRegLimit() : 0); }
int LuaFPGetRegMemBonus(lua_State* L) { return ApiPushInt(L, A() ? A()->fpRegBonus() : 0); }

int LuaFPReqAddLimitMem(lua_State* L) {
    if (A()) A()->fpPendingAdd = ApiArgInt(L, 1);
    return 0;
}

int LuaFPAddRegMemLimite(lua_State*) {
    RequestWriter w(106);
    w.U8(0, 4).I32(1, 1);
    w.Send();
    return 0;
}

// int32 n at 1, then n (item id, count) pairs from 5; nothing for an empty cart.
void SendCart(int sub) {
    const auto cart = FmActivity::CartPairs();
    if (cart.empty()) return;
    RequestWriter w(106);
    w.U8(0, sub).I32(1, static_cast<int32_t>(cart.size()));
    for (size_t i = 0; i < cart.size(); ++i) {
        // Each pair takes 8 bytes after the 5-byte head: pair 0 sits at 5 and 9, pair 1 at 13 and
        // 17, and a full cart of 128 pairs makes a body of 1029 bytes.
        const int at = 5 + 8 * static_cast<int>(i);
        w.I32(at, cart[i].first).I32(at + 4, cart[i].second);
    }
    w.Send();
}

int LuaFPVoteForFm(lua_State*) {
    SendCart(2);
    return 0;
}

int LuaAffirmFPExchange(lua_State*) {
    SendCart(1);
    return 0;
}

// Shared by EndFPExchange and CancelExchange. The dialog is ended locally first, without waiting
// for a reply to the request.
void SendFpExchangeEnd() {
    FmActivity::EndExchangeDialog();
    RequestWriter w(106);
    w.U8(0, 3).U8(1, 1);
    w.Send();
}

int LuaEndFPExchange(lua_State*) {
    SendFpExchangeEnd();
    return 0;
}

int LuaGetBonus(lua_State* L) {
    if (!A()) return ApiPushInt(L, 0);
    return ApiPushInt(L, ApiArgInt(L, 1) == 0 ? A()->pointsLeft() : A()->pointsTotal());
}

int LuaGetExchangeItems(lua_State* L) { return ApiPushInt(L, A() ? A()->exchangeItemCount() : 0); }

// The family's creation time and id (0 without a family), then the cart.
void SendExchangeConfirm(int id, int sub) {
    const auto cart = FmActivity::CartPairs();
    if (cart.empty()) return;
    const FamilyMgr* f = FamilyMgr::Instance();
    const bool family = f && f->HasFamily();
    RequestWriter w(id);
    // The head is 13 bytes: sub-type at 0, creation time at 1, family id at 5, pair count at 9.
    // One flag decides both family fields, so they fall to 0 together.
    w.U8(0, sub).I32(1, family ? f->InfoI32(FamilyMgr::kCreateTime) : 0).I32(5, family ? f->InfoI32(FamilyMgr::kFamilyId) : 0);
    w.I32(9, static_cast<int32_t>(cart.size()));
    for (size_t i = 0; i < cart.size(); ++i) {
        // Same 8-byte pairs as in SendCart but counted from 13, so pair 1 starts at 21.
        const int at = 13 + 8 * static_cast<int>(i);
        w.I32(at, cart[i].first).I32(at + 4, cart[i].second);
    }
    w.Send();
}

int LuaConfirmExchange(lua_State* L) {
    // Nonzero confirms the family activity's exchange, message 100 sub-type 3; zero confirms the
    // family PK activity's, message 106 sub-type 9. The body layout is the same for both.
    if (ApiArgInt(L, 1) != 0) SendExchangeConfirm(100, 3);
    else SendExchangeConfirm(106, 9);
    return 0;
}

int LuaCancelExchange(lua_State* L) {
    // Nonzero takes the message 106 path, which also ends the dialog locally; zero only sends
    // message 100 sub-type 5. The flag reads the opposite way from the one in ConfirmExchange.
    if (ApiArgInt(L, 1) != 0) {
        SendFpExchangeEnd();
        return 0;
    }
    RequestWriter w(100);
    w.U8(0, 5).U8(1, 1);
    w.Send();
    return 0;
}

int LuaClearExchangeList(lua_State* L) { return ApiPushInt(L, A() && A()->ClearCart() ? 1 : 0); }

int LuaCancelExchangeItem(lua_State* L) {
    if (A()) A()->CancelCartItem(ApiArgInt(L, 1));
    return 0;
}

int LuaEndExchangeDlg(lua_State*) {
    FmActivity::EndExchangeDialog();
    return 0;
}

// Registration and the name lookup both use this table, so a new binding needs only its function
// and a row here. FPGetStandbyMemNum and FPGetActivityStandbyMemNum share one function.
constexpr ScriptName kNames[] = {
    {"GetFmVoteRankInfo", LuaGetFmVoteRankInfo},
    {"GetFmBonusRankInfo", LuaGetFmBonusRankInfo},
    {"GetFPBonusRankInfo", LuaGetFPBonusRankInfo},
    {"GetFPFieldRankInfo", LuaGetFPFieldRankInfo},
    {"ActivityMemListOperate", LuaActivityMemListOperate},
    {"AffirmActivityMemList", LuaAffirmActivityMemList},
    {"GetActivityStandbyMemNum", LuaGetActivityStandbyMemNum},
    {"FPActivityMemListOperate", LuaFPActivityMemListOperate},
    {"AffirmFPRegList", LuaAffirmFPRegList},
    {"FPGetStandbyMemNum", LuaFPGetStandbyMemNum},
    {"FPGetActivityStandbyMemNum", LuaFPGetStandbyMemNum},
    {"GetFPMemNum", LuaGetFPMemNum},
    {"SetFPMemOnline", LuaSetFPMemOnline},
    {"FPGetRegLimit", LuaFPGetRegLimit},
    {"FPGetRegMemBonus", LuaFPGetRegMemBonus},
    {"FPReqAddLimitMem", LuaFPReqAddLimitMem},
    {"FPAddRegMemLimite", LuaFPAddRegMemLimite},
    {"FPVoteForFm", LuaFPVoteForFm},
    {"AffirmFPExchange", LuaAffirmFPExchange},
    {"EndFPExchange", LuaEndFPExchange},
    {"GetBonus", LuaGetBonus},
    {"GetExchangeItems", LuaGetExchangeItems},
    {"ConfirmExchange", LuaConfirmExchange},
    {"CancelExchange", LuaCancelExchange},
    {"ClearExchangeList", LuaClearExchangeList},
    {"CancelExchangeItem", LuaCancelExchangeItem},
    {"EndExchangeDlg", LuaEndExchangeDlg},
};

}  // namespace

int FmActivityScriptNameCount() { return static_cast<int>(std::size(kNames)); }
const char* FmActivityScriptName(int i) { return i >= 0 && i < FmActivityScriptNameCount() ? kNames[i].name : nullptr; }

void FmActivity::Register(ScriptHost& host) { BindScriptNames(host, kNames); }
