// The land war's script functions (bound by FmLandWar::Init): the land box,
// the alliance menus, the history and the wage panel read and send through them.
#include <algorithm>
#include <cstring>

extern "C" {
#include <lua.h>
}

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/msg_body.h"
#include "core/res_table.h"
#include "features/base/script_names.h"
#include "features/social/family_mgr.h"
#include "features/social/land_war.h"
#include "gameapi/game_api.h"
#include "net/requests/family_requests.h"
#include "ov_cs_layout.h"
#include "ui/script/script_host.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/map/map_state.h"
#include "world/msg_queue.h"

namespace {

// Callers test this for null before use, so without a module scripts get zeros, empty text or an
// error record, and no request that needs the module is sent.
FmLandWar* W() { return FmLandWar::Instance(); }

int32_t Le32(const uint8_t* p) { return static_cast<int32_t>(bytes::LoadLe32(p)); }
// The 16-bit value keeps its sign: bytes FF FF read as -1, not 65535.
int Le16(const uint8_t* p) { return static_cast<int16_t>(bytes::LoadLe16(p)); }
std::string Field(const uint8_t* p, int width) { return MsgBody::FieldText(p, width); }

// Lands are addressed by index 0..3 (land ids 1..4); anything else is refused.
int LandIdOf(lua_State* L, int arg, const char* function) {
    // The returned id doubles as the verdict. Index 2 gives land 3, while -1 or 4 is logged and
    // gives 0, which is no land id and reads as false in the callers' conditions.
    const int index = ApiArgInt(L, arg);
    if (index >= 0 && index < FmLandWar::kLandCount) return index + 1;
    LogError("%s: land index %d refused (0..3)", function, index);
    return 0;
}

int LuaLandWarMenuJoinRes(lua_State* L) {
    if (const int land = LandIdOf(L, 1, "LandWarMenuJoinRes")) CmdLandWarMenuJoinRes(land);
    return 0;
}

int LuaStartLandWar(lua_State* L) {
    if (const int land = LandIdOf(L, 1, "StartLandWar")) CmdStartLandWar(land);
    return 0;
}

int LuaGetLandWarInfoNum(lua_State* L) { return ApiPushInt(L, W() ? W()->LandCount() : 0); }

int LuaGetLandWarInfo(lua_State* L) {
    // The table has the same fields whether or not a record is found. A refused index or an absent
    // land fills them with 0 and empty text, so a script need not test each field for nil.
    const int land = LandIdOf(L, 1, "GetLandWarInfo");
    const uint8_t* e = W() && land ? W()->GetLandInfoByLand(land) : nullptr;
    lua_newtable(L);
    const std::string lord = e ? FmLandWar::LandLord(e) : std::string();
    std::string city1, city2;
    if (e) FmLandWar::LandCities(e, city1, city2);
    namespace f = ov_cs::LandInfo;
    LuaSetFieldInt(L, "totaltax", e ? Le32(e + f::totalTax) : 0, -1);
    // Three cases: no record gives an empty name, a land without a lord gives the placeholder
    // text, and otherwise the lord family's name is shown. The status field tells a held land from
    // the first two, where it is 0.
    LuaSetFieldString(L, "fmname", !e ? "" : lord.empty() ? "暂无领主" : lord.c_str(), -1);
    LuaSetFieldInt(L, "status", e && !lord.empty() ? 1 : 0, -1);
    LuaSetFieldString(L, "leader", e ? Field(e + f::leader, f::leader_count).c_str() : "", -1);
    LuaSetFieldInt(L, "memonline", e ? Le16(e + f::online) : 0, -1);
    LuaSetFieldInt(L, "memtotal", e ? Le16(e + f::total) : 0, -1);
    LuaSetFieldInt(L, "landid", e ? Le16(e + f::landId) : 0, -1);
    LuaSetFieldInt(L, "fmlevel", e ? static_cast<int8_t>(e[f::level]) : 0, -1);
    LuaSetFieldInt(L, "citynum", e ? static_cast<int8_t>(e[f::cities]) : 0, -1);
    LuaSetFieldString(L, "city1", city1.c_str(), -1);
    LuaSetFieldString(L, "city2", city2.c_str(), -1);
    return 1;
}

int LuaGetLandFamilyCount(lua_State* L) {
    // Two results go to the script, the attacker families first and the lord alliance second; the
    // 1 in the return counts the value already pushed here.
    ApiPushInt(L, W() ? W()->AttackerFamilyTotal() : 0);
    return 1 + ApiPushInt(L, W() ? W()->LordCount() : 0);
}

// The entry of the alliance requests, with the land id of the war info.
template <class Send>
int AllianceRequest(lua_State* L, Send send, bool choose) {
    if (!W()) return 0;
    const uint8_t* first = nullptr;
    const uint8_t* e = W()->ChooseEntry(ApiArgInt(L, 1), ApiArgInt(L, 2), &first);
    // Leaving before the choice is stored means a row without an entry keeps the earlier chosen
    // alliance and sends nothing.
    if (!e) return 0;
    // The alliance is remembered by the pair of its first family, while the request below names
    // the row that was picked. For a family that does not lead its alliance the two differ.
    if (choose) W()->SetChosenAlliance(first);
    send(W()->LandWarLandId(), Le32(e + ov_cs::LandFamilyEntry::first), Le32(e + ov_cs::LandFamilyEntry::second));
    return 0;
}

// Only this request records the chosen alliance; joining and kicking pass false and leave it as it
// was.
int LuaFamilyLandMenuFMReq(lua_State* L) { return AllianceRequest(L, CmdFamilyLandMenuFMReq, true); }
int LuaFamilyJoinLandWarReq(lua_State* L) { return AllianceRequest(L, CmdFamilyJoinLandWarReq, false); }
int LuaFamilyKickFMReq(lua_State* L) { return AllianceRequest(L, CmdFamilyKickFMReq, false); }

int LuaGetFMLandFamily(lua_State* L) {
    lua_newtable(L);
    if (!W()) return 1;
    namespace f = ov_cs::LandFamilyCard;
    const uint8_t* c = W()->card();
    LuaSetFieldString(L, "fmname", Field(c + f::family, f::family_count).c_str(), -1);
    LuaSetFieldInt(L, "fmlevel", static_cast<int8_t>(c[f::level]), -1);
    LuaSetFieldString(L, "leader", Field(c + f::leader, f::leader_count).c_str(), -1);
    LuaSetFieldInt(L, "total", Le16(c + f::total), -1);
    LuaSetFieldInt(L, "online", Le16(c + f::online), -1);
    return 1;
}

int LuaFamilyLandWarExitReq(lua_State*) {
    if (W()) CmdFamilyLandWarExitReq(W()->LandWarLandId());
    return 0;
}

int LuaFamilyLandNoticeRes(lua_State* L) {
    // Only a card question at the head of the queue is answered: another
    // question's sender must never be taken for an alliance request.
    const QueuedMsg* m = g_pGameData ? g_pGameData->GetMsgQueue(FmLandWar::kQuestionCard).Current() : nullptr;
    // Event id, payload type and size must all hold before the fixed offsets below are read. A
    // payload of another type makes the cast null, and one shorter than 63 bytes is refused.
    const auto* card = m && m->eventId == FmLandWar::kQuestionCard ? dynamic_cast<const RecordPayload*>(m->payload.get()) : nullptr;
    if (!card || card->bytes().size() < static_cast<size_t>(FmLandWar::kCardSize)) return 0;
    const uint8_t* c = card->bytes().data();
    namespace f = ov_cs::LandFamilyCard;
    // The land and the family pair come from the queued question itself, not from the card the
    // module stores, so the answer names the request that is being asked about.
    CmdFamilyLandNoticeRes(Le16(c + f::landId), Le32(c + f::first), Le32(c + f::second), ApiArgAnswer(L, 1) ? 1 : 0);
    return 0;
}

int LuaFamilyLandHistListReq(lua_State*) {
    CmdFamilyLandHistListReq(0);
    return 0;
}

int LuaFamilyLandHistDetailReq(lua_State* L) {
    const uint8_t* e = W() ? W()->GetHistoryEntry(ApiArgInt(L, 1)) : nullptr;
    // Scripts pass a list index, but the request carries the entry's id, held in its first four
    // bytes. Without an entry nothing is sent.
    if (e) CmdFamilyLandHistDetailReq(Le32(e));
    return 0;
}

int LuaGetFMLandHistDetail(lua_State* L) { return ApiPushText(L, W() ? W()->HistoryText() : std::string()); }

int LuaFamilyLandExemptPlayer(lua_State* L) {
    const char* name = ApiArgText(L, 1);
    if (name && *name) CmdFamilyLandExemptPlayer(name);
    return 0;
}

int LuaGetFMLandPlayerWage(lua_State* L) {
    const int index = ApiArgInt(L, 1);
    FamilyMgr* f = FamilyMgr::Instance();
    const int count = f ? static_cast<int>(f->members().size()) : 0;
    lua_newtable(L);
    // Without a family manager the count is 0, so this test also keeps f from being used while
    // null. The error record carries the refused index and the member count: index 5 with 3
    // members gives position 5 and money 3. Position is a number here but text in a good record.
    if (!W() || index < 0 || index >= count) {
        LuaSetFieldString(L, "name", "数据出错", -1);
        LuaSetFieldInt(L, "position", index, -1);
        LuaSetFieldInt(L, "money", count, -1);
        return 1;
    }
    const FamilyMember& m = f->members()[static_cast<size_t>(index)];
    LuaSetFieldString(L, "name", m.name.c_str(), -1);
    LuaSetFieldString(L, "position", m.posName.c_str(), -1);
    // The wage is found by member name, not by index, so it stays with the member when the list
    // order changes. An absent name is entered with 0, so merely listing members can add to the
    // book.
    LuaSetFieldInt(L, "money", W()->WageOf(m.name), -1);
    return 1;
}

int LuaSetFMLandPlayerWage(lua_State* L) {
    // The index is a position in the member list and the wage is in gold. A refusal is reported by
    // SetWage's system line; the script gets no result.
    if (W()) W()->SetWage(ApiArgInt(L, 1), ApiArgInt(L, 2));
    return 0;
}

int LuaFamilyLandSalaryReq(lua_State*) {
    if (!W()) return 0;
    // The block's last two bytes follow the builder's 10,800-byte table.
    const std::vector<uint8_t> block = W()->SalaryBlock();
    // The vector must stay alive through this call, since the request takes a bare pointer into
    // it. The second argument is read as unsigned 16-bit, low byte first.
    CmdFamilyLandSalaryReq(block.data(), bytes::LoadLe16(block.data() + kFamilySalaryTable));
    return 0;
}

int LuaFamilyLandGetAllWage(lua_State* L) { return ApiPushInt(L, W() ? W()->TotalWages() : 0); }

int LuaFamilyLandIsLandLeader(lua_State* L) {
    return ApiPushInt(L, FamilyMgr::Instance() && FamilyMgr::Instance()->IsLeaderWarFlag() ? 1 : 0);
}

// Scripts call these functions by the exact text on the left, so changing a name breaks its
// callers. The count and the name lookup below follow the table, so a new function needs only its
// row here.
constexpr ScriptName kNames[] = {
    {"LandWarMenuJoinRes", LuaLandWarMenuJoinRes},
    {"StartLandWar", LuaStartLandWar},
    {"GetLandWarInfoNum", LuaGetLandWarInfoNum},
    {"GetLandWarInfo", LuaGetLandWarInfo},
    {"GetLandFamilyCount", LuaGetLandFamilyCount},
    {"FamilyLandMenuFMReq", LuaFamilyLandMenuFMReq},
    {"GetFMLandFamily", LuaGetFMLandFamily},
    {"FamilyJoinLandWarReq", LuaFamilyJoinLandWarReq},
    {"FamilyKickFMReq", LuaFamilyKickFMReq},
    {"FamilyLandWarExitReq", LuaFamilyLandWarExitReq},
    {"FamilyLandNoticeRes", LuaFamilyLandNoticeRes},
    {"FamilyLandHistListReq", LuaFamilyLandHistListReq},
    {"FamilyLandHistDetailReq", LuaFamilyLandHistDetailReq},
    {"GetFMLandHistDetail", LuaGetFMLandHistDetail},
    {"FamilyLandExemptPlayer", LuaFamilyLandExemptPlayer},
    {"GetFMLandPlayerWage", LuaGetFMLandPlayerWage},
    {"SetFMLandPlayerWage", LuaSetFMLandPlayerWage},
    {"FamilyLandSalaryReq", LuaFamilyLandSalaryReq},
    {"FamilyLandGetAllWage", LuaFamilyLandGetAllWage},
    {"FamilyLandIsLandLeader", LuaFamilyLandIsLandLeader},
};

}  // namespace

int LandWarScriptNameCount() { return static_cast<int>(std::size(kNames)); }
// With the twenty rows above, 0 to 19 give a name, while -1 and 20 give null.
const char* LandWarScriptName(int i) { return i >= 0 && i < LandWarScriptNameCount() ? kNames[i].name : nullptr; }

void FmLandWar::Register(ScriptHost& host) {
    BindScriptNames(host, kNames);
    // The land table stays loaded for the war; its records are not read.
    table_ = std::make_unique<CResTable>("ov_fmland.bin");
}
