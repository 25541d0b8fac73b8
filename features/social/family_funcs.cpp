// The family script functions (RegisterFamilyFuncs): the family windows read
// the lists and my family through them and send every family request.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern "C" {
#include <lua.h>
}

#include "core/log.h"
#include "features/base/password_field.h"
#include "features/base/script_names.h"
#include "features/social/family_mgr.h"
#include "gameapi/api_functions.h"
#include "gameapi/game_api.h"
#include "net/requests/family_requests.h"
#include "net/requests/request_writer.h"
#include "net/world/actor_npc_interact.h"
#include "ui/script/script_host.h"
#include "ui/widget/prop_value.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/widget.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/msg_queue.h"
#include "world/player/main_player.h"

namespace {

constexpr int kAttribLevel = 42;

// May be null, so a binding tests it before use. Helpers that use it untested, such as PushMember
// with a member, rely on their callers having done so.
FamilyMgr* F() { return FamilyMgr::Instance(); }

// Writes three fields into the table on top of the Lua stack, so the caller must have pushed that
// table and left nothing above it. The field names are parameters because one table can hold
// several amounts, as in LuaGetRevenueValue.
void PushMoney(lua_State* L, const char* gold, const char* silver, const char* copper, int64_t v) {
    const MoneySplit m = SplitMoney(v);
    LuaSetFieldNumber(L, gold, static_cast<double>(m.gold), -1);
    LuaSetFieldNumber(L, silver, static_cast<double>(m.silver), -1);
    LuaSetFieldNumber(L, copper, static_cast<double>(m.copper), -1);
}

// Null for a null or empty name, without an actor manager, or when nobody of that name is found.
// The dynamic_cast passes a null through and also turns an actor of another class into null.
const PlayerActor* PlayerNamed(const char* name) {
    Actor* a = g_pActorMgr && name && *name ? g_pActorMgr->FindActorByName(name, kActorPlayer) : nullptr;
    return dynamic_cast<const PlayerActor*>(a);
}

// The general queue's current request when it is of that event.
const QueuedMsg* CurrentQuestion(uint32_t eventId) {
    if (!g_pGameData) return nullptr;
    const QueuedMsg* m = g_pGameData->GetMsgQueue(1308).Current();
    // A current message of another event gives null, so an answer typed for one question can't go
    // to the sender of a different one.
    return m && m->eventId == eventId ? m : nullptr;
}

// A password typed into an edit widget (the widget is left empty).
using Password = PasswordField;
inline void TakePassword(const char* path, Password& out) { TakePasswordField(path, out); }

void MismatchBox() { GameEvents().UiMessageBox(1, "Message", "两次密码输入不一致，请重新输入！"); }

// ---- Part of the family manager ----------------------------------------------------

int LuaUpdateMyFamilyInfo(lua_State* L) {
    // Called without an argument, it refreshes with false.
    if (F()) F()->Refresh(ApiArgCount(L) >= 1 && ApiArgBool(L, 1));
    return 0;
}

int LuaSetFamilySortType(lua_State* L) {
    if (F()) F()->SortFamilyList(ApiArgInt(L, 1));
    return 0;
}

int LuaSetFamilyDetailSortType(lua_State* L) {
    if (!F()) return 0;
    // SortMembers takes no key, so the new key has to be stored in the manager before the call.
    F()->memberSortKey = ApiArgInt(L, 1);
    F()->SortMembers(true);
    return 0;
}

int LuaSetFamilyDetailOnline(lua_State* L) {
    if (!F()) return 0;
    F()->showOnline = ApiArgInt(L, 1) != 0;
    F()->SortMembers(false);
    return 0;
}

int LuaIsFmlShowOnline(lua_State* L) { return ApiPushBool(L, F() && F()->showOnline); }

int LuaGetFmlOnlineCount(lua_State* L) {
    int n = 0;
    if (F())
        for (const FamilyMember& m : F()->members()) n += m.online() ? 1 : 0;
    return ApiPushInt(L, n);
}

int LuaGetMyFamilyMemNum(lua_State* L) { return ApiPushInt(L, F() ? static_cast<int>(F()->members().size()) : 0); }
int LuaGetRegLimit(lua_State* L) { return ApiPushInt(L, F() ? F()->regLimit() : 0); }
int LuaGetNumFamily(lua_State* L) { return ApiPushInt(L, F() ? F()->GetFamilyCount() : 0); }

// The table has the same fields whether or not the index finds a family. Without one the script
// reads an empty name and date, level and grade 1, status 2, and zero for the counts and the
// money.
int LuaGetFamilyInfo(lua_State* L) {
    const int index = ApiArgInt(L, 1);
    const FamilyListEntry* e = F() ? F()->GetFamilyAt(index) : nullptr;
    lua_newtable(L);
    LuaSetFieldString(L, "name", e ? e->name().c_str() : "", -1);
    LuaSetFieldInt(L, "level", e ? e->level() : 1, -1);
    LuaSetFieldInt(L, "grade", e ? e->grade() : 1, -1);
    LuaSetFieldInt(L, "prestige", e ? e->prestige() : 0, -1);
    LuaSetFieldInt(L, "memnum", e ? e->memberCount() : 0, -1);
    LuaSetFieldInt(L, "status", e ? F()->GetFamilyRelationAt(index) : 2, -1);
    const std::string date = e ? FormatFamilyDate(e->createTime(), "%Y/%m/%d") : std::string();
    LuaSetFieldString(L, "createtime", date.c_str(), -1);
    PushMoney(L, "gold", "silver", "copper", e ? e->money() : 0);
    return 1;
}

// Without a manager the table comes back empty, unlike LuaGetFamilyInfo, which fills in defaults;
// a script then reads nil for each field.
int LuaGetFamilyDetialInfo(lua_State* L) {
    FamilyMgr* f = F();
    lua_newtable(L);
    if (!f) return 1;
    LuaSetFieldString(L, "name", f->FamilyName().c_str(), -1);
    LuaSetFieldInt(L, "level", static_cast<int8_t>(f->InfoU8(FamilyMgr::kLevel)), -1);
    LuaSetFieldInt(L, "grade", f->InfoI32(FamilyMgr::kGrade), -1);
    LuaSetFieldInt(L, "prestige", f->InfoI32(FamilyMgr::kPrestige), -1);
    // The count is put together from two bytes, low byte first: 44 and 1 give 44 + 256 = 300. The
    // cast then makes it a signed 16-bit value.
    LuaSetFieldInt(L, "memnum", static_cast<int16_t>(f->InfoU8(FamilyMgr::kMemberCount) |
                                                     (f->InfoU8(FamilyMgr::kMemberCount + 1) << 8)), -1);
    LuaSetFieldString(L, "logo", f->InfoText(FamilyMgr::kLogo, 260).c_str(), -1);
    LuaSetFieldInt(L, "memcount", static_cast<int>(f->members().size()), -1);
    LuaSetFieldInt(L, "allycount", static_cast<int>(f->allies().size()), -1);
    LuaSetFieldInt(L, "hoscount", static_cast<int>(f->hostiles().size()), -1);
    LuaSetFieldInt(L, "popular", f->InfoI32(FamilyMgr::kPopularity), -1);
    LuaSetFieldInt(L, "exstatus", f->ExState(), -1);
    LuaSetFieldString(L, "quasileader", f->InfoText(FamilyMgr::kSuccessor, 32).c_str(), -1);
    PushMoney(L, "mgold", "msilver", "mcopper", f->InfoI64(FamilyMgr::kMoney2));
    PushMoney(L, "gold", "silver", "copper", f->InfoI64(FamilyMgr::kMoney));
    return 1;
}

int LuaGetFaminlyRelation(lua_State* L) {
    const int kind = ApiArgInt(L, 1), index = ApiArgInt(L, 2);
    // Kind 0 picks the allies and kind 1 the hostiles. Another kind leaves the list null, and the
    // lookups below then fall through to an empty name and zeros.
    const std::vector<FamilyLink>* list = !F() ? nullptr : kind == 0 ? &F()->allies() : kind == 1 ? &F()->hostiles() : nullptr;
    const FamilyLink* link = list && index >= 0 && index < static_cast<int>(list->size()) ? &(*list)[static_cast<size_t>(index)] : nullptr;
    // The link supplies the name, while the figures come from the family list. A linked family
    // that isn't in that list keeps its name and shows zeros.
    const FamilyListEntry* e = link ? F()->FindFamily(link->name) : nullptr;
    lua_newtable(L);
    LuaSetFieldString(L, "name", link ? link->name.c_str() : "", -1);
    LuaSetFieldInt(L, "level", e ? e->level() : 0, -1);
    LuaSetFieldInt(L, "grade", e ? e->grade() : 0, -1);
    LuaSetFieldInt(L, "memnum", e ? e->memberCount() : 0, -1);
    LuaSetFieldInt(L, "popular", e ? e->popularity() : 0, -1);
    return 1;
}

// The main player's value, or 0 while there is no main player; PushMember passes it on to
// GetProfessionName.
int ViewerLevel() {
    const CMainPlayer* me = ApiMainPlayer();
    return me ? me->Attrib().GetValue(kAttribLevel) : 0;
}

// Pushes one value in either case: nil without a member, else a table. A non-null member implies a
// manager, since both callers take the member from F(), and that is why F() is used untested
// below. Only the lookup by index asks for "bonline".
int PushMember(lua_State* L, const FamilyMember* m, bool withOnline) {
    if (!m) {
        lua_pushnil(L);
        return 1;
    }
    lua_newtable(L);
    LuaSetFieldString(L, "name", m->name.c_str(), -1);
    LuaSetFieldString(L, "posname", m->posName.c_str(), -1);
    LuaSetFieldString(L, "level", F()->GetLevelPermName(m->level).c_str(), -1);
    LuaSetFieldInt(L, "contribute", m->contribution, -1);
    LuaSetFieldString(L, "profname", GetProfessionName(m->profession, ViewerLevel()), -1);
    LuaSetFieldInt(L, "right", F()->PositionRank(m->position), -1);
    if (withOnline) LuaSetFieldBool(L, "bonline", m->online(), -1);
    return 1;
}

int LuaGetFamilyMemInfo(lua_State* L) {
    // The index is the script's second argument, and the first is not read. It counts from 0, and
    // a value outside the member list gives nil.
    const int index = ApiArgInt(L, 2);
    const FamilyMember* m = F() && index >= 0 && index < static_cast<int>(F()->members().size())
                                ? &F()->members()[static_cast<size_t>(index)]
                                : nullptr;
    return PushMember(L, m, true);
}

int LuaGetFamilyMemInfoEx(lua_State* L) { return PushMember(L, F() ? F()->FindMember(ApiArgTextOr(L, 2, "")) : nullptr, false); }

int LuaGetMyRightInFamily(lua_State* L) { return ApiPushInt(L, F() ? F()->GetMyRank() : -1); }
// Whether my right level holds a permission of the right table: the family
// box offers its invitation only with permission 5.
int LuaGetFamilyPermission(lua_State* L) { return ApiPushBool(L, F() && F()->HasPermission(ApiArgInt(L, 1))); }
int LuaGetFamilyMenuType(lua_State* L) { return ApiPushInt(L, F() ? F()->MenuType(ApiArgTextOr(L, 1, "")) : 0); }

// A family can be named directly or through one of its players. A non-empty family name decides
// alone: if the list doesn't hold it, nothing is sent and the player's name isn't tried.
int LuaApplyJoinFamily(lua_State* L) {
    const std::string family = ApiArgTextOr(L, 1, ""), player = ApiArgTextOr(L, 2, "");
    const char* text = ApiArgText(L, 3);
    if (!F()) return 0;
    if (!family.empty()) {
        if (const FamilyListEntry* e = F()->FindFamily(family))
            CmdApplyJoinFamily(e->name().c_str(), e->familyId(), e->createTime(), text);
        return 0;
    }
    if (const PlayerActor* p = PlayerNamed(player.c_str())) {
        const int32_t* ids = p->GetFamilyIds();
        // In the player's pair the creation time comes first and the family id second, while the
        // request takes the id first, hence the crossed order. A player with an empty clan name
        // sends nothing.
        if (*p->GetClanName()) CmdApplyJoinFamily(p->GetClanName(), ids[1], ids[0], text);
    }
    return 0;
}

int LuaInviteJoinFamily(lua_State* L) {
    CmdFamilyInvite(ApiArgTextOr(L, 1, ""), ApiArgTextOr(L, 2, ""));
    return 0;
}

// Requests that carry my family's name, creation time and id.
template <void (*Send)(const char*, int32_t, int32_t)>
int MyFamilyRequest(lua_State*) {
    // The id goes before the creation time. Both are int32_t, so the compiler would not notice a
    // swap. The command is a template argument, which gives each request its own plain function
    // for the name table.
    if (F()) Send(F()->FamilyName().c_str(), F()->InfoI32(FamilyMgr::kFamilyId), F()->InfoI32(FamilyMgr::kCreateTime));
    return 0;
}

int LuaKickOutFamily(lua_State* L) {
    CmdKickOutFamily(ApiArgTextOr(L, 1, ""));
    return 0;
}

int LuaTransferPosFamily(lua_State* L) {
    const char* member = ApiArgTextOr(L, 1, "");
    // The request carries the member's id beside the name; without a manager the id is 0.
    CmdTransferPosFamily(member, F() ? F()->GetMemberId(member) : 0);
    return 0;
}

int LuaConferPosFamily(lua_State* L) {
    const std::string member = ApiArgTextOr(L, 1, ""), position = ApiArgTextOr(L, 2, "");
    // This position is fixed: id 2 and right level 2 go out without a look at the custom
    // positions. Another name must be found among them, and an unknown one sends nothing.
    if (position == "长老") {
        CmdConferPosFamily(member.c_str(), "长老", 2, 2);
    } else if (const CustomPosition* p = F() ? F()->FindPosition(position) : nullptr) {
        CmdConferPosFamily(member.c_str(), p->name.c_str(), p->id, p->rightLevel);
    }
    return 0;
}

int LuaReleasePosFamily(lua_State* L) {
    CmdReleasePosFamily(ApiArgTextOr(L, 1, ""));
    return 0;
}

// Returns two numbers derived from one count: with 9 records the script gets 8 and 6.
int LuaGetRightNumFamily(lua_State* L) {
    const int n = F() ? F()->PosPermCount() : 0;
    ApiPushInt(L, n - 1);
    ApiPushInt(L, n - 3);
    return 2;
}

// Returns the number of values pushed, so a binding can return this call directly.
int PushThree(lua_State* L, const std::string& a, int b, const std::string& c) {
    ApiPushText(L, a);
    ApiPushInt(L, b);
    ApiPushText(L, c);
    return 3;
}

int LuaGetRightInfoFamily(lua_State* L) {
    const int kind = ApiArgInt(L, 1), index = ApiArgInt(L, 2);
    PosPerm p;
    // The kind chooses which of the two lookups reads the index, and another kind counts as not
    // found. p is read only when a lookup succeeded.
    const bool found = F() && ((kind == 0 && F()->GetPosPerm(index, p)) || (kind == 1 && F()->GetCustomPosPerm(index, p)));
    // Without a record the scripts get empty texts and level 0.
    ApiPushText(L, found ? p.name : std::string());
    ApiPushText(L, found ? p.description : std::string());
    ApiPushInt(L, found ? p.rightLevel : 0);
    return 3;
}

// Returns three counts. With 3 custom positions they are 5, 3 and a last one that depends on my
// rank: 4 for rank 1, 3 for rank 2, 0 otherwise. The last count must match what
// LuaGetPosInfoFamily serves for kind 2, where rank 1 has one entry ahead of the custom ones.
int LuaGetPosNumFamily(lua_State* L) {
    const int n = F() ? static_cast<int>(F()->positions().size()) : 0;
    const int rank = F() ? F()->GetMyRank() : -1;
    ApiPushInt(L, n + 2);
    ApiPushInt(L, n);
    ApiPushInt(L, rank == 1 ? n + 1 : rank == 2 ? n : 0);
    return 3;
}

// The caller must have checked F(). An index outside the list, negative ones included, gives empty
// values, so callers may pass a shifted index without testing it.
int PushCustomPosition(lua_State* L, int k) {
    const auto& list = F()->positions();
    if (k < 0 || k >= static_cast<int>(list.size())) return PushThree(L, "", 0, "");
    const CustomPosition& c = list[static_cast<size_t>(k)];
    PosPerm p;
    // The level and its name come from the right table. When no record has the position's rank,
    // the position's own name is still returned, with level 0 and an empty level name.
    if (F()->FindPosPermByRank(c.rightLevel, p)) return PushThree(L, c.name, p.rightLevel, p.name);
    return PushThree(L, c.name, 0, "");
}

int LuaGetPosInfoFamily(lua_State* L) {
    const int kind = ApiArgInt(L, 1), index = ApiArgInt(L, 2);
    if (!F()) return PushThree(L, "", 0, "");
    PosPerm p;
    if (kind == 0) return F()->GetPosPerm(index, p) ? PushThree(L, p.name, p.rightLevel, p.name) : PushThree(L, "", 0, "");
    if (kind == 1) return PushCustomPosition(L, index);
    // Kind 2 lists entries according to my rank. For rank 1, index 0 is record 1 of the right
    // table and the custom positions follow, so index 1 is custom position 0. For rank 2 the index
    // goes straight into the custom positions.
    if (kind == 2) {
        const int rank = F()->GetMyRank();
        if (rank == 1) {
            if (index == 0) return F()->GetPosPerm(1, p) ? PushThree(L, p.name, p.rightLevel, p.name) : PushThree(L, "", 0, "");
            return PushCustomPosition(L, index - 1);
        }
        if (rank == 2) return PushCustomPosition(L, index);
    }
    // Any other right level or kind: empty values, never nothing pushed.
    return PushThree(L, "", 0, "");
}

int LuaDefinePosFamily(lua_State* L) {
    const std::string name = ApiArgTextOr(L, 1, "");
    const int level = ApiArgInt(L, 2);
    // Without a manager the id is -1, which stops the request below just as a negative answer from
    // NextPositionId does.
    const int id = F() ? F()->NextPositionId(true) : -1;
    // Levels 3 to 9 are accepted; anything else is dropped without a message to the player.
    if (id >= 0 && level > 2 && level <= 9) CmdDefinePosFamily(name.c_str(), id, level);
    return 0;
}

int LuaUpdatePosFamily(lua_State* L) {
    const std::string name = ApiArgTextOr(L, 1, "");
    // The script knows a position by its name, the request needs its id. A name that isn't among
    // the custom positions sends nothing.
    if (const CustomPosition* p = F() ? F()->FindPosition(name) : nullptr) CmdUpdatePosFamily(name.c_str(), p->id, ApiArgInt(L, 2));
    return 0;
}

int LuaDelPosFamily(lua_State* L) {
    const std::string name = ApiArgTextOr(L, 1, "");
    // The id and the right level both come from the stored position, so the script passes only the
    // name.
    if (const CustomPosition* p = F() ? F()->FindPosition(name) : nullptr) CmdDelPosFamily(name.c_str(), p->id, p->rightLevel);
    return 0;
}

int LuaGetFamilyStatus(lua_State* L) {
    const int s = F() ? F()->InfoU8(FamilyMgr::kState) : 0;
    // The state is compared as a whole value, not as a set of bits: 2, 4 and 8 answer 1, while 6
    // answers 0.
    return ApiPushInt(L, s == 2 || s == 4 || s == 8 ? 1 : 0);
}

int LuaFamilyUpgrade(lua_State*) {
    CmdFamilyUpgrade();
    return 0;
}

int LuaUpdateFamilyLogo(lua_State* L) {
    CmdUpdateFamilyLogo(ApiArgTextOr(L, 1, ""));
    return 0;
}

int LuaCloseFmListPanel(lua_State*) {
    CmdFamilyPanelClose();
    return 0;
}

int LuaOpenFmRelationPanel(lua_State*) {
    if (F()) F()->OpenRelationPanel();
    return 0;
}

int LuaCloseFmRelationPanel(lua_State*) {
    if (F()) F()->CloseRelationPanel();
    return 0;
}

// Bound to two panel names in the table below, so that scripts can call them without hitting a nil
// function.
int LuaNothing(lua_State*) { return 0; }

int LuaChangeFamilyFlag(lua_State* L) {
    // Only the family's name is at hand here, so both numbers go as 0. LuaModifyFamilyFlag makes
    // the same call with the numbers of a player's family and false at the end.
    if (F()) F()->ChangeRelation(ApiArgTextOr(L, 1, ""), ApiArgInt(L, 2), 0, 0, true);
    return 0;
}

int LuaModifyFamilyFlag(lua_State* L) {
    const PlayerActor* p = PlayerNamed(ApiArgTextOr(L, 1, ""));
    // The family is reached through a player: one who can't be found, or whose clan name is empty,
    // ends the call before anything changes.
    if (!F() || !p || !*p->GetClanName()) return 0;
    const int32_t* ids = p->GetFamilyIds();
    F()->ChangeRelation(p->GetClanName(), ApiArgInt(L, 2), ids[0], ids[1], false);
    return 0;
}

int LuaFamStopTransfer(lua_State*) {
    FamilyMgr* f = F();
    // The state is tested before the rank, so outside a transfer the player reads the state
    // message whatever the rank. Bit 2 of the extra state marks the transfer: 3 & 2 is 2 and goes
    // on, 1 & 2 is 0 and stops here.
    if (!f || f->members().empty() || (f->ExState() & 2) == 0) ShowSysMsgText("家族不处于族长转让状态，无法执行该操作！");
    else if (f->GetMyRank() == 1) CmdFamStopTransfer();
    else ShowSysMsgText("对不起，您没有权限执行该操作！");
    return 0;
}

int LuaFamMemJoinSet(lua_State* L) {
    const int flag = ApiArgInt(L, 1);
    const int rank = F() ? F()->GetMyRank() : -1;
    // Ranks 1 and 2 may change the setting, and only to a different value; asking for the current
    // one shows the refusal too. Without a manager the rank is -1, so the test fails before F() is
    // dereferenced.
    if ((rank == 1 || rank == 2) && flag != F()->joinDeny()) CmdFamMemJoinSet(flag);
    else ShowSysMsgText("对不起，您当前无法执行该操作！");
    return 0;
}

int LuaIsJoinDeny(lua_State* L) { return ApiPushInt(L, F() ? F()->joinDeny() : 0); }
// Answers 2 rather than 1 when the bit is set, and 0 otherwise. Lua treats 0 as true, so a script
// has to compare the number.
int LuaIsJobSeling(lua_State* L) { return ApiPushInt(L, F() && !F()->members().empty() ? F()->ExState() & 2 : 0); }

// ---- emblem, stash password, treasury, votes, house ---------------------------------

int LuaFamilyCreate(lua_State* L) {
    if (!F()) return 0;
    const std::string name = ApiArgTextOr(L, 1, ""), text = ApiArgTextOr(L, 2, "");
    const int number = ApiArgInt(L, 3);
    const char* file = ApiArgText(L, 4);
    // The block is allocated at its full size and zeroed; FillEmblemData returns the length that
    // the request then passes along with it.
    std::vector<uint8_t> block(FamilyMgr::kEmblemRequestMax, 0);
    const int length = F()->FillEmblemData(number, file, block.data(), static_cast<int>(block.size()));
    // The request's fields bound the name to 12 characters and the text to 256.
    CmdFamilyCreate(GetNpcDialog().npcId, name.c_str(), text.c_str(), block.data(), length);
    return 0;
}

// Runs the same fill as LuaFamilyCreate but sends nothing: the returned length is ignored and the
// block is dropped on return, which leaves just what FillEmblemData does besides filling it.
int LuaFamilyPreviewEmblem(lua_State* L) {
    if (!F()) return 0;
    std::vector<uint8_t> block(FamilyMgr::kEmblemRequestMax, 0);
    F()->FillEmblemData(ApiArgInt(L, 1), ApiArgText(L, 2), block.data(), static_cast<int>(block.size()));
    return 0;
}

int LuaFamStashVerifyId(lua_State* L) {
    CmdFamStashVerify(ApiArgTextOr(L, 1, ""));
    return 0;
}

int LuaFamStashNew(lua_State* L) {
    // The script counts from 0 and the manager keeps the number from 1, so 0 is stored as 1. It is
    // stored before the event goes out, and LuaSetGaragePwd later sends it with the new password.
    if (F()) F()->stashNumber = ApiArgInt(L, 1) + 1;
    DispatchGameEvent(FamilyMgr::kEventStash, 1, 0);
    return 0;
}

int LuaSetGaragePwd(lua_State* L) {
    Password first, second;
    TakePassword(ApiArgText(L, 1), first);
    TakePassword(ApiArgText(L, 2), second);
    // Both widgets have been emptied by now, so after a mismatch the player types both passwords
    // again. The false result tells the script that nothing was sent.
    if (std::strcmp(first.text, second.text) != 0) {
        MismatchBox();
        return ApiPushBool(L, false);
    }
    CmdSetGaragePwd(F() ? F()->stashNumber : 0, first.text);
    return ApiPushBool(L, true);
}

// The new password is compared with its repeat; the old one is not checked here but travels with
// the request. A result of true means the request was sent, not that the server accepted it.
int LuaModifyGaragePwd(lua_State* L) {
    Password old, fresh, repeat;
    TakePassword(ApiArgText(L, 1), old);
    TakePassword(ApiArgText(L, 2), fresh);
    TakePassword(ApiArgText(L, 3), repeat);
    if (std::strcmp(fresh.text, repeat.text) != 0) {
        MismatchBox();
        return ApiPushBool(L, false);
    }
    CmdModifyGaragePwd(old.text, fresh.text);
    return ApiPushBool(L, true);
}

int LuaInputGaragePwd(lua_State* L) {
    // The mode decides what the typed password is for: in mode 4 it answers another player's
    // queued request, in mode 0 it opens the stash for me. Other modes leave the widget untouched.
    // Without a manager the mode counts as 0.
    const int mode = F() ? F()->stashMode : 0;
    if (mode == 4) {
        const QueuedMsg* q = CurrentQuestion(1333);
        if (!q) return 0;  // nothing to grant: the widget keeps its text
        Password p;
        TakePassword(ApiArgText(L, 1), p);
        CmdFamStashAuth(q->sender, p.text);
    } else if (mode == 0) {
        Password p;
        TakePassword(ApiArgText(L, 1), p);
        CmdFamStashVerify(p.text);
    }
    return 0;
}

int LuaCancelInputGaragePwd(lua_State*) {
    // Cancelling is reported only for my own check in mode 0. Unlike LuaInputGaragePwd, a missing
    // manager sends nothing here.
    if (F() && F()->stashMode == 0) CmdCancelInputGaragePwd();
    return 0;
}

int LuaFamApplyStashAuth(lua_State*) {
    CmdFamApplyStashAuth();
    return 0;
}

int LuaFamAcceptStashAuth(lua_State* L) {
    // Takes the password as a script argument instead of from a widget. The receiver is the sender
    // of the current request, so nothing goes out once that request is no longer at the front.
    if (const QueuedMsg* q = CurrentQuestion(1333)) CmdFamStashAuth(q->sender, ApiArgTextOr(L, 1, ""));
    return 0;
}

int LuaGetLandVoteInfo(lua_State* L) {
    lua_newtable(L);
    FamilyMgr* f = F();
    LuaSetFieldInt(L, "listnum", f ? f->landVoteCount() : 0, -1);
    LuaSetFieldString(L, "rank", "", -1);
    const std::string name = f ? f->FamilyName() : std::string();
    LuaSetFieldString(L, "name", name.c_str(), -1);
    // Starts from the manager's fallback, or -1 without a manager. An entry under my family's name
    // replaces it, and with several such entries the last one wins.
    int32_t votes = f ? f->landVoteFallback() : -1;
    if (f)
        for (const LandVoteEntry& e : f->landVotes())
            if (e.name == name) votes = e.votes;
    // A negative count means there is nothing to show, so "num" becomes an empty text; otherwise
    // it is a number. Scripts must expect both types.
    if (votes < 0) LuaSetFieldString(L, "num", "", -1);
    else LuaSetFieldInt(L, "num", votes, -1);
    return 1;
}

int LuaGetRevenueValue(lua_State* L) {
    // Without a manager a default RevenueInfo is used, so the table has the same fields in either
    // case.
    const RevenueInfo r = F() ? F()->revenue() : RevenueInfo();
    lua_newtable(L);
    LuaSetFieldInt(L, "playertype", r.playerType, -1);
    LuaSetFieldInt(L, "taxrate", r.taxRate, -1);
    PushMoney(L, "termtaxgold", "termtaxsilver", "termtaxcopper", r.termTax);
    PushMoney(L, "totaltaxgold", "totaltaxsilver", "totaltaxcopper", r.totalTax);
    PushMoney(L, "daytaxgold", "daytaxsilver", "daytaxcopper", r.dayTax);
    PushMoney(L, "taxinhandgold", "taxinhandsilver", "taxinhandcopper", r.taxInHand);
    // The same amount goes out twice: here as one decimal text that keeps every digit, and below
    // split into the three coins.
    LuaSetFieldString(L, "fmprivatemoney", std::to_string(r.privateMoney).c_str(), -1);
    PushMoney(L, "fmprivatemoneygold", "fmprivatemoneysilver", "fmprivatemoneycopper", r.privateMoney);
    return 1;
}

int LuaRevenueSetRate(lua_State* L) {
    const int rate = ApiArgInt(L, 1);
    // An unchanged rate sends no request.
    if (F() && rate != F()->revenue().taxRate) CmdRevenueSetRate(rate);
    return 0;
}

// A whole decimal number, optionally signed, with nothing after it.
bool ParseWhole(const char* text, int64_t& out) {
    if (!text || !*text) return false;
    // strtoll sets errno on overflow but never clears it, so a value left by an earlier call would
    // make a good number look bad.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    // end has to reach the terminator: "12a" stops at the "a" and is refused, and a text without
    // digits leaves end at its start. On failure out keeps its old value.
    if (errno != 0 || !end || *end != '\0' || end == text) return false;
    out = v;
    return true;
}

int LuaRevenuePutTax(lua_State* L) {
    // A whole number from 0 up that the 64-bit request holds. The treasury
    // box passes its text as typed; a script may pass a number ("1e30",
    // "inf" or "nan" among them), which is refused unless it is whole.
    int64_t amount = 0;
    bool whole = false;
    std::string shown;
    // lua_type tells a real number from a text of digits. Texts take the other branch and are
    // parsed as integers, so a long amount doesn't lose digits by passing through a double.
    if (lua_type(L, 1) == LUA_TNUMBER) {
        const double v = lua_tonumber(L, 1);
        // The bound is 2^63, exclusive: the largest int64_t has no exact double, and casting 2^63
        // itself would be undefined. NaN fails the first comparison, infinity the second, and 1.5
        // differs from its floor.
        whole = v >= 0 && v < 9223372036854775808.0 && v == std::floor(v);
        if (whole) amount = static_cast<int64_t>(v);
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", v);
        shown = text;
    } else {
        shown = ApiArgTextOr(L, 1, "");
        whole = ParseWhole(shown.c_str(), amount) && amount >= 0;
    }
    if (!whole) {
        LogError("RevenuePutTax: amount \"%s\" refused", shown.c_str());
        ShowSysMsgText("存入金额必须是0或以上的整数！");
        return 0;
    }
    // The amount travels as two 32-bit halves, low half first: 4294967301, which is 2^32 + 5, goes
    // out as 5 and 1.
    CmdRevenuePutTax(static_cast<int32_t>(amount & 0xFFFFFFFF), static_cast<int32_t>(amount >> 32));
    return 0;
}

int LuaRevenueGetTax(lua_State* L) {
    const char* text = ApiArgTextOr(L, 1, "");
    int64_t amount = 0;
    // The request carries 32 bits: anything else would reach the server cut.
    if (!ParseWhole(text, amount) || amount < 0 || amount > 2147483647LL) {
        LogError("RevenueGetTax: amount \"%s\" refused", text);
        ShowSysMsgText("提取金额必须是0到2147483647之间的整数！");
        return 0;
    }
    // The range test above makes this cast lossless: 2147483647 still passes, 2147483648 has been
    // refused.
    CmdRevenueGetTax(static_cast<int32_t>(amount));
    return 0;
}

// True implies that the manager exists, which is why the callers can use F() after it without a
// further test.
bool OwnsHouse() { return F() && F()->InfoU8(FamilyMgr::kHouse) != 0; }

int LuaReqFmHouse(lua_State* L) {
    // Answers 1 when my family has a house and its relation to the named family is anything but 1.
    return ApiPushInt(L, OwnsHouse() && F()->GetRelationByName(ApiArgTextOr(L, 1, "")) != 1 ? 1 : 0);
}

int LuaInviteJoinFmHouse(lua_State* L) {
    if (OwnsHouse()) CmdInviteJoinFmHouse(ApiArgTextOr(L, 1, ""));
    return 0;
}

// Scripts find the functions by these exact texts, so odd spellings such as "GetFaminlyRelation"
// must stay. Two names may share one function, as "GetFmlOnlineCount" and "GetOnlineMemNum" do.
constexpr ScriptName kFamilyNames[] = {
    {"UpdateMyFamilyInfo", LuaUpdateMyFamilyInfo},
    {"SetFamilySortType", LuaSetFamilySortType},
    {"SetFamilyDetailSortType", LuaSetFamilyDetailSortType},
    {"SetFamilyDetailOnline", LuaSetFamilyDetailOnline},
    {"IsFmlShowOnline", LuaIsFmlShowOnline},
    {"GetFmlOnlineCount", LuaGetFmlOnlineCount},
    {"GetOnlineMemNum", LuaGetFmlOnlineCount},
    {"GetMyFamilyMemNum", LuaGetMyFamilyMemNum},
    {"GetRegLimit", LuaGetRegLimit},
    {"GetNumFamily", LuaGetNumFamily},
    {"GetFamilyInfo", LuaGetFamilyInfo},
    {"GetFamilyDetialInfo", LuaGetFamilyDetialInfo},
    {"GetFaminlyRelation", LuaGetFaminlyRelation},
    {"GetFamilyMemInfo", LuaGetFamilyMemInfo},
    {"GetFamilyMemInfoEx", LuaGetFamilyMemInfoEx},
    {"GetMyRightInFamily", LuaGetMyRightInFamily},
    {"GetFamilyPermission", LuaGetFamilyPermission},
    {"GetFamilyMenuType", LuaGetFamilyMenuType},
    {"ApplyJoinFamily", LuaApplyJoinFamily},
    {"InviteJoinFamily", LuaInviteJoinFamily},
    {"QuitFamily", MyFamilyRequest<CmdQuitFamily>},
    {"KickOutFamily", LuaKickOutFamily},
    {"TransferPosFamily", LuaTransferPosFamily},
    {"ConferPosFamily", LuaConferPosFamily},
    {"ReleasePosFamily", LuaReleasePosFamily},
    {"GetRightNumFamily", LuaGetRightNumFamily},
    {"GetRightInfoFamily", LuaGetRightInfoFamily},
    {"GetPosNumFamily", LuaGetPosNumFamily},
    {"GetPosInfoFamily", LuaGetPosInfoFamily},
    {"DefinePosFamily", LuaDefinePosFamily},
    {"UpdatePosFamily", LuaUpdatePosFamily},
    {"DelPosFamily", LuaDelPosFamily},
    {"GetFamilyStatus", LuaGetFamilyStatus},
    {"FamilyDismiss", MyFamilyRequest<CmdFamilyDismiss>},
    {"FamilyCancelDismiss", MyFamilyRequest<CmdFamilyCancelDismiss>},
    {"FamilyUpgrade", LuaFamilyUpgrade},
    {"UpdateFamilyLogo", LuaUpdateFamilyLogo},
    {"CloseFmListPanel", LuaCloseFmListPanel},
    {"OpenFmRelationPanel", LuaOpenFmRelationPanel},
    {"CloseFmRelationPanel", LuaCloseFmRelationPanel},
    {"OpenMyFmDetialPanel", LuaNothing},
    {"CloseMyFmDetialPanel", LuaNothing},
    {"ChangeFamilyFlag", LuaChangeFamilyFlag},
    {"ModifyFamilyFlag", LuaModifyFamilyFlag},
    {"FamStopTransfer", LuaFamStopTransfer},
    {"FamMemJoinSet", LuaFamMemJoinSet},
    {"IsJoinDeny", LuaIsJoinDeny},
    {"IsJobSeling", LuaIsJobSeling},
    // The emblem, the stash password, the treasury, the votes and the house.
    {"FamilyCreate", LuaFamilyCreate},
    {"FamilyPreviewEmblem", LuaFamilyPreviewEmblem},
    {"FamStashVerifyId", LuaFamStashVerifyId},
    {"FamStashNew", LuaFamStashNew},
    {"SetGaragePwd", LuaSetGaragePwd},
    {"ModifyGaragePwd", LuaModifyGaragePwd},
    {"InputGaragePwd", LuaInputGaragePwd},
    {"CancelInputGaragePwd", LuaCancelInputGaragePwd},
    {"FamApplyStashAuth", LuaFamApplyStashAuth},
    {"FamAcceptStashAuth", LuaFamAcceptStashAuth},
    {"GetLandVoteInfo", LuaGetLandVoteInfo},
    {"GetRevenueValue", LuaGetRevenueValue},
    {"RevenueSetRate", LuaRevenueSetRate},
    {"RevenuePutTax", LuaRevenuePutTax},
    {"RevenueGetTax", LuaRevenueGetTax},
    // The game table's own function: both bindings answer alike.
    {"GetCurMapName", ::LuaGetCurMapName},
    {"ReqFmHouse", LuaReqFmHouse},
    {"InviteJoinFmHouse", LuaInviteJoinFmHouse},
};

}  // namespace

// The count is taken from the table itself, so a new entry needs no change here. FamilyScriptName
// answers null for an index outside 0 to count - 1.
int FamilyScriptNameCount() { return static_cast<int>(std::size(kFamilyNames)); }
const char* FamilyScriptName(int i) { return i >= 0 && i < FamilyScriptNameCount() ? kFamilyNames[i].name : nullptr; }

// This member of FamilyMgr is defined here because the table is local to this file.
void FamilyMgr::Register(ScriptHost& host) { BindScriptNames(host, kFamilyNames); }
