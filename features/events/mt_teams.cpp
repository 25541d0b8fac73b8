/*
 * Keeps the mountain team state that message 90 sub 14 brings and hands it to scripts and list
 * rows. OnMessage passes the body to HandleMtTeamMessage, which replaces the stored list, members
 * or state and then runs a script call for the window concerned. Requests go the other way: a Lua
 * function calls a Send method, which writes a packet and leaves the stored state alone until a
 * message changes it. The instance table, loaded in Register, supplies the names and difficulties;
 * while it is empty the lookups give default texts.
 */
#include "features/events/mt_teams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

extern "C" {
#include <lua.h>
}

#include "core/log.h"
#include "core/res_table.h"
#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"
#include "features/base/password_field.h"
#include "features/base/script_names.h"
#include "gameapi/game_api.h"
#include "net/requests/request_writer.h"
#include "net/world/msg_body.h"
#include "ov_cs_layout.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_glue.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/player/main_player.h"

namespace {

// The live module, set by the constructor and cleared by the destructor. Lua functions and the
// message handler are plain functions, so they reach the module through this pointer and must test
// it for null.
MtTeams* g_mt = nullptr;

constexpr int kMsg90 = 90, kSub = 14;
// The team list and the own team as the server lays them out.
static_assert(MtTeams::kListSize == ov_cs::MtTeamList::kSize && MtTeams::kEntriesAt == ov_cs::MtTeamList::teams &&
              MtTeams::kEntrySize == ov_cs::MtTeamEntry::kSize && MtTeams::kMaxTeams == ov_cs::MtTeamList::teams_count);
static_assert(MtTeams::kOwnSize == ov_cs::MtOwnTeam::kSize && MtTeams::kMemberCountAt == ov_cs::MtOwnTeam::count &&
              MtTeams::kMembersAt == ov_cs::MtOwnTeam::members && MtTeams::kMemberSize == ov_cs::MtMember::kSize &&
              MtTeams::kMaxMembers == ov_cs::MtOwnTeam::members_count);
constexpr const char* kTable = "ov_YHFPworld.bin";

// Byte 0 is the sub-type, so the module gets what follows it. A body of one byte or less has no
// operation to read and is dropped.
void OnMessage(const uint8_t* body, int length) {
    if (g_mt && length > 1) g_mt->HandleMtTeamMessage(body + 1, length - 1);
}

void Run(const char* text) {
    if (ScriptHost* host = FeatureScript()) host->DoString(text);
}

int LuaListNum(lua_State* L) { return ApiPushInt(L, g_mt ? g_mt->ShownCount() : 0); }
// The index counts from 0. A bad index returns no value at all, which a script sees as nil, not as
// an empty table.
int LuaListAt(lua_State* L) {
    const MtTeams::Entry* e = g_mt ? g_mt->ShownAt(ApiArgInt(L, 1)) : nullptr;
    if (!e) return 0;
    lua_newtable(L);
    LuaSetFieldString(L, "teamname", e->name.c_str(), -1);
    LuaSetFieldInt(L, "curnum", e->cur, -1);
    LuaSetFieldInt(L, "maxnum", e->max, -1);
    LuaSetFieldString(L, "fbdif", g_mt->DifficultyOf(e->instance).c_str(), -1);
    LuaSetFieldInt(L, "teamcid", e->id, -1);
    LuaSetFieldInt(L, "teamctime", e->ctime, -1);
    LuaSetFieldInt(L, "pwd", e->pwd, -1);
    return 1;
}
int LuaRefresh(lua_State*) {
    if (g_mt) g_mt->RefreshMtTeamList();
    return 0;
}
int LuaDifNum(lua_State* L) { return ApiPushInt(L, g_mt ? g_mt->DifNum() : 0); }
int LuaDifAt(lua_State* L) {
    const MtTeams::YhfRecord* r = g_mt ? g_mt->DifAt(ApiArgInt(L, 1)) : nullptr;
    return r ? ApiPushText(L, r->difficulty) : 0;
}
int LuaFbName(lua_State* L) { return ApiPushText(L, g_mt ? g_mt->FbName() : std::string()); }
int LuaFbDesc(lua_State* L) { return ApiPushText(L, g_mt ? g_mt->FbDesc() : std::string("难度说明")); }
// The difficulty text is the script's third argument; the second is not read.
int LuaSetType(lua_State* L) {
    if (g_mt) g_mt->SetMtTeamType(ApiArgInt(L, 1), ApiArgTextOr(L, 3));
    return 0;
}
int LuaCreate(lua_State* L) {
    return ApiPushBool(L, g_mt && g_mt->SendCreateMtTeam(ApiArgTextOr(L, 1), ApiArgTextOr(L, 2)));
}
int LuaJoin(lua_State* L) {
    if (g_mt) g_mt->SendJoinMtTeam(ApiArgInt(L, 1), ApiArgInt(L, 2), ApiArgTextOr(L, 3));
    return 0;
}
// A lua_CFunction carries no parameter of its own, so each operation code gets its own instance:
// LuaSimple<4>, bound to SendDisbandMtTeam, sends operation 4.
template <int Op>
int LuaSimple(lua_State*) {
    if (g_mt) g_mt->SendSimple(Op);
    return 0;
}
int LuaDeleteMem(lua_State* L) {
    if (g_mt) g_mt->SendDeleteMtMem(ApiArgInt(L, 1));
    return 0;
}
int LuaMemNum(lua_State* L) { return ApiPushInt(L, g_mt ? g_mt->MemberCount() : 0); }
int LuaMemAt(lua_State* L) {
    const MtTeams::Member* m = g_mt ? g_mt->MemberAt(ApiArgInt(L, 1)) : nullptr;
    if (!m) return 0;
    lua_newtable(L);
    LuaSetFieldString(L, "name", m->name.c_str(), -1);
    LuaSetFieldInt(L, "level", m->level, -1);
    LuaSetFieldString(L, "prof", GetProfessionName(m->profession, 0), -1);
    LuaSetFieldInt(L, "gender", m->gender, -1);
    return 1;
}
// Pushes the number 1 or 0, not a boolean. Lua treats 0 as true, so a script has to compare the
// result.
int LuaAmILeader(lua_State* L) { return ApiPushInt(L, g_mt && g_mt->AmITeamLeader() ? 1 : 0); }
int LuaFbStat(lua_State* L) { return ApiPushInt(L, g_mt ? g_mt->FbState() : 0); }

constexpr ScriptName kNames[] = {
    {"GetMtTeamListNum", LuaListNum},   {"GetMtTeamListAt", LuaListAt},    {"RefreshMtTeamList", LuaRefresh},
    {"Mt_GetYHFDifNum", LuaDifNum},     {"Mt_GetYHFDifAt", LuaDifAt},      {"Mt_GetYHFFBName", LuaFbName},
    {"Mt_GetYHFFBDesc", LuaFbDesc},     {"SetMtTeamType", LuaSetType},     {"SendCreateMtTeam", LuaCreate},
    {"SendJoinMtTeam", LuaJoin},        {"SendDisbandMtTeam", LuaSimple<4>}, {"SendLeaveMtTeam", LuaSimple<5>},
    {"SendBeginfb", LuaSimple<9>},      {"SendCancelfb", LuaSimple<10>},   {"SendDeleteMtMem", LuaDeleteMem},
    {"Mt_GetTeamMemNum", LuaMemNum},    {"Mt_GetTeamMemAt", LuaMemAt},     {"Mt_AmITeamLeader", LuaAmILeader},
    {"Mt_GetFBStat", LuaFbStat},
};

// The password's first nine characters, terminated, in the 10-byte field.
void PutPassword(RequestWriter& w, int at, const PasswordField& p) {
    // PasswordField takes up to 15 characters but only nine fit here with the terminator, so a
    // 12-character password goes out as its first nine. Starting from zeros keeps leftover stack
    // bytes out of the packet.
    char field[MtTeams::kPasswordField] = {};
    std::memcpy(field, p.text, strnlen(p.text, sizeof field - 1));
    w.Bytes(at, field, sizeof field);
    WipeBytes(field, sizeof field);
}

}  // namespace

MtTeams::MtTeams() { g_mt = this; }
// If a newer MtTeams has taken over g_mt, the old one leaves both the pointer and the handler
// alone. The handler is compared as well, so a registration made by someone else stays in place.
MtTeams::~MtTeams() {
    if (g_mt != this) return;
    g_mt = nullptr;
    if (RegisteredServerSubMessage(kMsg90, kSub) == &OnMessage) RegisterServerSubMessage(kMsg90, kSub, nullptr);
}

// Both row kinds claimed here are answered by GetListRow; a new kind needs a claim here and a
// branch there.
void MtTeams::Install(FeatureModules& hub) {
    RegisterServerSubMessage(kMsg90, kSub, &OnMessage);
    hub.ClaimListRows(kMemberRows, *this, Name());
    hub.ClaimListRows(kListRows, *this, Name());
}

bool MtTeams::GetListRow(int kind, int index, ListRow& row) {
    if (kind == kListRows) {
        const Entry* e = ShownAt(index);
        if (!e) return false;
        // The counts come from single bytes, so the longest text is "255/255" and 16 bytes are
        // enough.
        char members[16];
        std::snprintf(members, sizeof members, "%d/%d", e->cur, e->max);
        row.SetText(0, e->name.c_str());
        row.SetText(1, DifficultyOf(e->instance).c_str());
        row.SetText(2, members);
        row.SetText(3, e->pwd ? "密码" : "");
        row.number[0] = e->id;
        row.number[1] = e->ctime;
        return true;
    }
    // Any kind other than the two claimed ones ends up as a null member and is refused.
    const Member* m = kind == kMemberRows ? MemberAt(index) : nullptr;
    if (!m) return false;
    row.number[0] = m->actorId;
    row.SetText(0, m->name.c_str());
    return true;
}

void MtTeams::Register(ScriptHost& host) {
    BindScriptNames(host, kNames);
    LoadTable();
}

// Clears first, so a missing table or one that fails the size check leaves no old records behind.
void MtTeams::LoadTable() {
    table_.clear();
    CResTable* t = CResTableCache::Instance().GetTable(kTable);
    if (!t || !t->RequireRecordSize(kRecordSize)) return;
    for (int i = 0; i < t->count; ++i) {
        const MsgBody r(static_cast<const uint8_t*>(t->GetAt(i)), kRecordSize);
        // Offsets in the record: id 0, category 4, name 8, difficulty 56, and the description from
        // 88 to the end, 630 - 88 = 542 bytes. The order must follow the fields of YhfRecord.
        table_.push_back({r.I32(0), r.I32(4), r.Text(8, 48), r.Text(56, 32), r.Text(88, kRecordSize - 88)});
    }
}

// ---- message 90 sub 14 (data after the sub-type byte) --------------------------------------------
void MtTeams::HandleMtTeamMessage(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    // A message that ends with its header gives null data and length 0.
    const uint8_t* data = length > ov_cs::Svr90Mountain::data ? body + ov_cs::Svr90Mountain::data : nullptr;
    const int n = std::max(0, length - ov_cs::Svr90Mountain::data);
    switch (b.U8(ov_cs::Svr90Mountain::op)) {
    case 1:
        ReadList(data, n);
        Run("UI.children.gameui.ShowMtTeamListdlg()");
        break;
    case 2:
        // Operation 2 resets the instance state, while operation 3 keeps it and takes over the
        // team's instance instead.
        fbState_ = 0;
        ReadOwnTeam(data, n);
        Run("UI.children.gameui.ShowMtTeamInfodlg()");
        break;
    case 3:
        ReadOwnTeam(data, n);
        // FbDesc and the next SendCreateMtTeam work with this instance, so it is stored before the
        // scripts run.
        selected_ = MsgBody(data, n).I32(ov_cs::MtOwnTeam::instance);
        Run("UI.children.gameui.UpdateCreateNote()");
        Run("UI.children.gameui.ShowMtTeamInfodlg()");
        break;
    case 5:
        // Operation 5 makes the same dialog call as 4, but only while the current screen is
        // gameui.
        if (std::strcmp(GetCurScreenName(), "gameui") != 0) break;
        [[fallthrough]];
    case 4: RunScriptFormat("UI.children.gameui.ShowHideMtTeamdlg(%d,%d)", 1, 0); break;
    case 6: RunScriptFormat("UI.children.gameui.ShowHideMtTeamdlg(%d,%d)", 0, 0); break;
    case 8: {
        const MsgBody d(data, n);
        ReadMembers(data, n, ov_cs::MtMemberList::count, ov_cs::MtMemberList::members);
        // Members and state are both stored before the script call, so a script that asks for them
        // during the call gets the new values.
        fbState_ = d.I8(ov_cs::MtMemberList::state);
        Run("UI.children.gameui.ShowMtTeamInfodlg()");
        break;
    }
    case 9:
        fbState_ = 1;
        Run("UI.children.gameui.ShowMtTeamInfodlg()");
        break;
    case 10:
        fbState_ = 0;
        Run("UI.children.gameui.ShowMtTeamInfodlg()");
        break;
    default: break;
    }
}

void MtTeams::ReadList(const uint8_t* data, int length) {
    const MsgBody b(data, length);
    namespace e = ov_cs::MtTeamEntry;
    // The last list received decides the category that RefreshMtTeamList asks for and that DifNum
    // and DifAt count in.
    category_ = b.U8(ov_cs::MtTeamList::category);
    teams_.clear();
    // The count is cut to the entries the body holds and to 800, so a claimed count of 1000 cannot
    // read past the list.
    const int n = b.Entries(b.I32(ov_cs::MtTeamList::count), kEntriesAt, kEntrySize, kMaxTeams);
    for (int i = 0; i < n; ++i) {
        const MsgBody t = b.From(kEntriesAt + i * kEntrySize);
        // The values follow the field order of Entry. Several neighbours are integers, so a
        // swapped pair would still compile.
        teams_.push_back({t.I32(e::created), t.I32(e::teamId), t.I32(e::instance), t.Text(e::name, e::name_count),
                          t.U8(e::members), t.U8(e::maxMembers), t.U8(e::password)});
    }
    // A new list drops the difficulty filter; all teams show until SetMtTeamType is called with
    // mode 0 again.
    shown_ = teams_;
}

void MtTeams::ReadOwnTeam(const uint8_t* data, int length) { ReadMembers(data, length, kMemberCountAt, kMembersAt); }

// Operations 2 and 3 use the own-team offsets and operation 8 those of the member list, while the
// 40-byte entries are the same. The order of arrival is kept, because AmITeamLeader relies on the
// first member.
void MtTeams::ReadMembers(const uint8_t* data, int length, int countAt, int membersAt) {
    const MsgBody b(data, length);
    members_.clear();
    const int n = b.Entries(b.U8(countAt), membersAt, kMemberSize, kMaxMembers);
    namespace f = ov_cs::MtMember;
    for (int i = 0; i < n; ++i) {
        const MsgBody m = b.From(membersAt + i * kMemberSize);
        members_.push_back({m.I32(f::actorId), m.Text(f::name, f::name_count), m.I8(f::gender), m.I8(f::profession), m.I16(f::level)});
    }
}

// ---- requests ---------------------------------------------------------------------------------
void MtTeams::RefreshMtTeamList() const { RequestWriter(kMsg90).U8(0, kSub).U8(1, 1).U8(2, category_).Send(); }

// Both widgets are emptied before the texts are compared, so after a mismatch the player types
// both again. Two empty fields match and send a password of ten zero bytes.
bool MtTeams::SendCreateMtTeam(const char* passwordPath, const char* confirmPath) {
    PasswordField password, confirm;
    TakePasswordField(passwordPath, password);
    TakePasswordField(confirmPath, confirm);
    if (std::strcmp(password.text, confirm.text) != 0) {
        GameEvents().UiMessageBox(1, "Message", "两次密码输入不一致，请重新输入！");
        return false;
    }
    RequestWriter w(kMsg90);
    // Sub-type at 0, operation at 1, instance at 2 and password at 6 make 16 bytes. The instance
    // is the one last chosen by SetMtTeamType with mode 1 or taken from operation 3.
    w.U8(0, kSub).U8(1, 2).I32(2, selected_);
    PutPassword(w, 6, password);
    w.SendAndWipe(6 + kPasswordField);
    return true;
}

void MtTeams::SendJoinMtTeam(int32_t a, int32_t b, const char* passwordPath) const {
    PasswordField password;
    TakePasswordField(passwordPath, password);
    RequestWriter w(kMsg90);
    // The second argument goes first in the packet: b at offset 2, a at 6, then the password at
    // 10, for 20 bytes in all.
    w.U8(0, kSub).U8(1, 3).I32(2, b).I32(6, a);
    PutPassword(w, 10, password);
    w.SendAndWipe(10 + kPasswordField);
}

void MtTeams::SendSimple(int op) const { RequestWriter(kMsg90).U8(0, kSub).U8(1, op).U8(2, 1).Send(); }

// The packet names the member by actor id, so the index only has to fit members_ at this moment. A
// bad index sends nothing and returns false.
bool MtTeams::SendDeleteMtMem(int index) const {
    const Member* m = MemberAt(index);
    if (!m) return false;
    RequestWriter(kMsg90).U8(0, kSub).U8(1, 7).I32(2, m->actorId).Send();
    return true;
}

// ---- queries ----------------------------------------------------------------------------------
const MtTeams::Entry* MtTeams::ShownAt(int index) const {
    // The pointer holds only until shown_ is refilled by a new list or filter.
    return index >= 0 && index < ShownCount() ? &shown_[static_cast<size_t>(index)] : nullptr;
}

const MtTeams::Member* MtTeams::MemberAt(int index) const {
    return index >= 0 && index < MemberCount() ? &members_[static_cast<size_t>(index)] : nullptr;
}

const MtTeams::YhfRecord* MtTeams::FindInstance(int32_t id) const {
    for (const YhfRecord& r : table_)
        if (r.id == id) return &r;
    return nullptr;
}

std::string MtTeams::DifficultyOf(int32_t instance) const {
    const YhfRecord* r = FindInstance(instance);
    return r ? r->difficulty : "难度";
}

int MtTeams::DifNum() const {
    return static_cast<int>(std::count_if(table_.begin(), table_.end(), [this](const YhfRecord& r) { return r.category == category_; }));
}

// The category test comes first, so n counts only matching records. With categories 0, 1, 1 and
// category_ 1, index 1 gives the third record.
const MtTeams::YhfRecord* MtTeams::DifAt(int index) const {
    int n = 0;
    for (const YhfRecord& r : table_)
        if (r.category == category_ && n++ == index) return &r;
    return nullptr;
}

std::string MtTeams::FbName() const {
    const YhfRecord* r = DifAt(category_);
    // Falls back to the first record of the table; an empty table gives an empty name.
    if (!r && !table_.empty()) r = &table_.front();
    return r ? r->name : std::string();
}

std::string MtTeams::FbDesc() const {
    const YhfRecord* r = FindInstance(selected_);
    return r ? r->description : "难度说明";
}

// Turns the difficulty text into an instance id, then uses it as a filter for the list (mode 0) or
// as the instance for the next team (mode 1). A text without a record leaves id 0, which shows all
// teams in mode 0.
void MtTeams::SetMtTeamType(int mode, const char* difficulty) {
    int32_t id = 0;
    for (const YhfRecord& r : table_)
        if (r.difficulty == (difficulty ? difficulty : "")) {
            id = r.id;
            break;
        }
    if (mode == 0) {
        // Filters from teams_, not from the rows now shown, so choosing one difficulty after
        // another does not narrow the list further each time.
        shown_.clear();
        for (const Entry& e : teams_)
            if (id == 0 || e.instance == id) shown_.push_back(e);
        Run("UI.children.gameui.UpdateMtTeamList()");
    } else if (mode == 1) {
        selected_ = id;
        Run("UI.children.gameui.UpdateCreateNote()");
    }
}

// The first member counts as the leader, so the order in which the server sends members matters. A
// player with a nonzero id and no members gets false.
bool MtTeams::AmITeamLeader() const {
    CMainPlayer* me = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    const int32_t mine = me ? me->GetId() : 0;
    return members_.empty() ? mine == 0 : members_[0].actorId == mine;
}
