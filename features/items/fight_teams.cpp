/*
 * Decodes server message 1112 into the own team, the tournament list, the details of one listed
 * team and the final bracket, then serves them to the scripts and the drawn lists. Install routes
 * the message through a plain function to the one manager that g_ft points to. List, detail and
 * bracket data are stored before the script that opens their dialog runs, because the dialog reads
 * them back through the bindings. Requests for a row or member start from an index into the
 * current store, so a new message or search can change what an index means.
 */
#include "features/items/fight_teams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

extern "C" {
#include <lua.h>
}

#include "core/msg_body.h"
#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "gameapi/game_api.h"
#include "gameapi/ui_event_fire.h"
#include "net/map_enter.h"
#include "net/requests/feature_requests.h"
#include "uires/ui_event_ids.h"
#include "ui/script/script_host.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/msg_queue.h"
#include "world/player/main_player.h"
#include "ov_cs_layout.h"

namespace {

// The message handler and the Lua callbacks are plain functions without an object, so they reach
// the manager through this pointer. It is null while no manager exists, and they check it before
// use.
FightTeamMgr* g_ft = nullptr;

constexpr int kLeader = 1;

void OnMessage(const uint8_t* body, int length) {
    if (g_ft) g_ft->HandleFightTeamMessage(body, length);
}

// The events' numbers reach the page as numbers: (1, state) or (state).
void RaiseState(int event, bool pair, int32_t state) {
    FireGameUiEvent(event, pair ? UiEventArgs::Of(1, state) : UiEventArgs::Of(state));
}

// Null when the game data or the main player is missing. Callers must test for that before
// comparing, since a std::string cannot be compared with a null pointer.
const char* MyName() {
    const CMainPlayer* me = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    return me ? me->GetName() : nullptr;
}

// The blocks of message 1112 as the server lays them out.
namespace fm = ov_cs::FtMember;
namespace ot = ov_cs::OwnFightTeam;
namespace fx = ov_cs::FtMatch;
namespace pr = ov_cs::PkListRow;
// The parsers mix offsets from the layout with sizes from the class, so the two must agree. A
// change on one side alone stops the build instead of shifting the fields that are read.
static_assert(FightTeamMgr::kOwnTeamSize == ot::kSize && FightTeamMgr::kMaxMembers == ot::members_count &&
              FightTeamMgr::kMemberSize == fm::kSize && FightTeamMgr::kMembersAt == ot::members &&
              FightTeamMgr::kNameBytes == ot::name_count && FightTeamMgr::kNameBytes == fm::name_count);
static_assert(FightTeamMgr::kDetailSize == ov_cs::FtTeamDetail::kSize && FightTeamMgr::kMaxMembers == ov_cs::FtTeamDetail::members_count &&
              FightTeamMgr::kFinalSize == ov_cs::FtFinal::kSize && FightTeamMgr::kMatches == ov_cs::FtFinal::matches_count &&
              FightTeamMgr::kMatchSize == fx::kSize);
static_assert(FightTeamMgr::kRowSize == pr::kSize && FightTeamMgr::kMaxRows == ov_cs::PkList::rows_count &&
              FightTeamMgr::kListSize == ov_cs::PkList::kSize);

// Reads one member record starting at byte `at` of the block. The own team and the team details
// share this record, so a change here affects both.
FightTeamMgr::Member ReadMember(const MsgBody& b, int at) {
    const MsgBody m = b.From(at);
    return {m.Text(fm::name, FightTeamMgr::kNameBytes), m.U8(fm::job), m.I16(fm::level), m.U8(fm::profession)};
}

// Scripts that pass a row or a member put it last.
int LastArg(lua_State* L) { return ApiArgInt(L, std::max(1, ApiArgCount(L))); }

int LuaCreate(lua_State* L) {
    CmdCreateFtTeam(ApiArgTextOr(L, 1));
    return 0;
}
int LuaInvite(lua_State* L) {
    CmdFtInvitePlayer(ApiArgTextOr(L, 1));
    return 0;
}
int LuaApply(lua_State* L) {
    CmdApplyFtTeam(ApiArgTextOr(L, 1), ApiArgInt(L, 2));
    return 0;
}
int LuaDelPlayer(lua_State* L) {
    if (g_ft) g_ft->SendDelPlayer(ApiArgInt(L, 1));
    return 0;
}
// Without a manager the script gets no value at all instead of an empty table. The games played
// are not stored but summed, so 3 wins and 2 losses give a pknum of 5.
int LuaTeamInfo(lua_State* L) {
    if (!g_ft) return 0;
    const FightTeamMgr::OwnTeam& t = g_ft->ownTeam();
    lua_newtable(L);
    LuaSetFieldInt(L, "pknum", t.wins + t.losses, -1);
    LuaSetFieldInt(L, "pkpoint", t.points, -1);
    LuaSetFieldInt(L, "pkwin", t.wins, -1);
    LuaSetFieldInt(L, "pklose", t.losses, -1);
    LuaSetFieldInt(L, "membernum", static_cast<int>(t.members.size()), -1);
    LuaSetFieldString(L, "teamname", t.name.c_str(), -1);
    LuaSetFieldString(L, "stage", FightTeamStageText(t.stage), -1);
    return 1;
}
// The index counts from 0 in the own team. A missing manager also leaves m null, so the later use
// of g_ft is covered by the same test.
int LuaMemInfo(lua_State* L) {
    const int index = ApiArgInt(L, 1);
    const FightTeamMgr::Member* m = g_ft ? g_ft->MemberAt(index) : nullptr;
    if (!m) return 0;
    lua_newtable(L);
    LuaSetFieldInt(L, "prof", m->profession, -1);
    LuaSetFieldString(L, "name", m->name.c_str(), -1);
    LuaSetFieldInt(L, "job", m->job, -1);
    LuaSetFieldInt(L, "showbtn", g_ft->ShowsButton(index) ? 1 : 0, -1);
    return 1;
}
int LuaCanInvite(lua_State* L) { return ApiPushBool(L, g_ft && g_ft->CanInvite()); }
int LuaListNum(lua_State* L) { return ApiPushInt(L, g_ft ? g_ft->RowCount() : 0); }
// The index is a place in the sorted and possibly narrowed list, not in the order received.
// Returns the name and then the id, or nothing for an index outside the list.
int LuaListAt(lua_State* L) {
    const FightTeamMgr::Row* r = g_ft ? g_ft->RowAt(LastArg(L)) : nullptr;
    if (!r) return 0;
    ApiPushText(L, r->name);
    ApiPushInt(L, r->id);
    return 2;
}
// The pattern is taken from the last argument, as LastArg does for numbers. The lower bound of 1
// keeps the position valid when the script passes no arguments.
int LuaSearch(lua_State* L) {
    if (g_ft) g_ft->SearchTeam(ApiArgTextOr(L, std::max(1, ApiArgCount(L))));
    return 0;
}
int LuaDetail(lua_State* L) {
    if (g_ft) g_ft->SendTeamDetail(LastArg(L));
    return 0;
}
int LuaDetailNum(lua_State* L) { return ApiPushInt(L, g_ft ? g_ft->DetailCount() : 0); }
// Returns four values in a fixed order that the script relies on: title, name, profession name and
// level. The profession name depends on the level as well as on the profession.
int LuaDetailAt(lua_State* L) {
    const FightTeamMgr::Member* m = g_ft ? g_ft->DetailAt(LastArg(L)) : nullptr;
    if (!m) return 0;
    ApiPushText(L, m->job ? "队长" : "成员");
    ApiPushText(L, m->name);
    ApiPushText(L, GetProfessionName(m->profession, m->level));
    ApiPushInt(L, m->level);
    return 4;
}
// Both names come first and then both scores, not side by side. An absent side gives an empty name
// and 0, because ReadFinal resets it.
int LuaFinalAt(lua_State* L) {
    const FightTeamMgr::Match* m = g_ft ? g_ft->MatchAt(LastArg(L)) : nullptr;
    if (!m) return 0;
    ApiPushText(L, m->a.name);
    ApiPushText(L, m->b.name);
    ApiPushInt(L, m->a.score);
    ApiPushInt(L, m->b.score);
    return 4;
}
int LuaChampion(lua_State* L) { return ApiPushText(L, g_ft ? g_ft->Champion() : std::string()); }
int LuaObserve(lua_State* L) {
    CmdPkFightObserve(ApiArgInt(L, 1));
    return 0;
}

// Register binds these names for the scripts. They are the interface to the pages, so a renamed
// entry breaks the scripts that call it.
constexpr ScriptName kNames[] = {
    {"SendCreateFtTeam", LuaCreate},       {"SendInvitePlayer", LuaInvite},
    {"SendApplyFtTeam", LuaApply},         {"SendDelPlayer", LuaDelPlayer},
    {"GetPKTeamInfo", LuaTeamInfo},        {"GetPkTeamMemInfo", LuaMemInfo},
    {"CanInvitePKTeam", LuaCanInvite},     {"PKListGetNumTeam", LuaListNum},
    {"PKListGetTeamInfoAt", LuaListAt},    {"PKListSearchTeam", LuaSearch},
    {"PKListTeamDetail", LuaDetail},       {"PKListTeamInfoGetNum", LuaDetailNum},
    {"PKTeamInfoGetRowAt", LuaDetailAt},   {"PKTeamGetFinalInfoAt", LuaFinalAt},
    {"PKTeamGetFinalChampion", LuaChampion}, {"SendPKFightObserve", LuaObserve},
};

}  // namespace

// The bound 6 must follow the length of kStages. Stage 1 gives 32强, stage 5 gives 决赛, and 6 or -1
// gives the empty text.
const char* FightTeamStageText(int stage) {
    static const char* const kStages[] = {"初赛", "32强", "16强", "8强", "4强", "决赛"};
    return stage >= 0 && stage < 6 ? kStages[stage] : "";
}

// The bracket has its full number of matches from the start. MatchAt and Champion can therefore
// index it before any bracket has arrived.
FightTeamMgr::FightTeamMgr() : final_(kMatches) { g_ft = this; }
// Only the manager that g_ft points to cleans up. One that has been replaced by a newer manager
// must leave the pointer and the registration alone.
FightTeamMgr::~FightTeamMgr() {
    if (g_ft != this) return;
    g_ft = nullptr;
    // The handler is removed only if it is still this one, so a handler registered later by
    // someone else stays in place.
    if (RegisteredServerMessage(kMessage) == &OnMessage) RegisterServerMessage(kMessage, nullptr);
}

// Each claim leads to one override: the questions to AnswerQuestion, the list kinds to GetListRow
// and the entry module to LoadEntryModule. A new question or list kind needs both its claim here
// and its case there.
void FightTeamMgr::Install(FeatureModules& hub) {
    RegisterServerMessage(kMessage, &OnMessage);
    hub.ClaimQuestion(kInviteQuestion, *this);
    hub.ClaimQuestion(kApplyQuestion, *this);
    hub.ClaimListRows(kMemberRows, *this, Name());
    hub.ClaimListRows(kListRows, *this, Name());
    hub.ClaimEntryModule(EntryModule::FightTeam, *this, Name());
}

void FightTeamMgr::Register(ScriptHost& host) { BindScriptNames(host, kNames); }

// Both answers are sent, so a refusal reaches the server too. The reply names the sender of the
// queued question, not whoever wrote last.
void FightTeamMgr::AnswerQuestion(const QueuedMsg& current, bool yes) {
    if (current.eventId == kInviteQuestion) CmdFtInviteReply(yes, current.sender);
    if (current.eventId == kApplyQuestion) CmdFtApplyReply(yes, current.sender);
}

void FightTeamMgr::LoadEntryModule(EntryModule module, const uint8_t* body, int length) {
    if (module != EntryModule::FightTeam) return;
    // The character record carries the own team and its state; a record cut
    // short leaves them empty.
    const MsgBody b(body, length);
    const uint8_t* team = b.At(map_enter::kFightTeam, kOwnTeamSize);
    // A missing block is passed on with length 0, which still resets the own team, so nothing of
    // an earlier character's team remains.
    SetOwnFightTeam(team, team ? kOwnTeamSize : 0);
    teamState_ = b.I32(map_enter::kFightTeamState);
}

// ---- message 1112 ------------------------------------------------------------------------------
void FightTeamMgr::HandleFightTeamMessage(const uint8_t* body, int length) {
    constexpr int kData = ov_cs::SvrFightTeam::data;
    const MsgBody b(body, length);
    // A body that ends with the header gives a null block and length 0, so no pointer past the end
    // is formed.
    const uint8_t* data = length > kData ? body + kData : nullptr;
    const int n = std::max(0, length - kData);
    const MsgBody d(data, n);
    switch (b.U8(ov_cs::SvrFightTeam::sub)) {
    case 1:
        // The state is stored first because later events, such as those of sub-types 9 and 14,
        // send the stored value again.
        teamState_ = d.I8(ov_cs::FtState::state);
        RaiseState(kUiOnFightTeamState, true, teamState_);
        break;
    case 2:
    case 4: {
        // An invitation (with its text) or an application waits for the answer.
        static_assert(ov_cs::FtChat::name == ov_cs::FtName::name);
        const bool invite = b.U8(ov_cs::SvrFightTeam::sub) == 2;
        const std::string name = d.Text(ov_cs::FtChat::name, kNameBytes);
        const std::string text = invite ? d.Text(ov_cs::FtChat::text, n - ov_cs::FtChat::text) : std::string();
        // The question is queued before the event fires, so it is already there when the page
        // reacts. Without game data nothing is queued, yet the event still fires.
        if (g_pGameData)
            g_pGameData->PostChatMsg(invite ? kInviteQuestion : kApplyQuestion, name.c_str(), text.c_str(), 0, 0);
        RaiseState(kUiOnFightTeamChat, false, teamState_);
        break;
    }
    case 7:
        ReadList(data, n);
        RunScriptFormat("GameUI_ShowPKListDlg();");
        break;
    case 8:
        ReadDetail(data, n);
        RunScriptFormat("GameUI_ShowPKTeamInfoDlg();");
        break;
    case 9:
        SetOwnFightTeam(data, n);
        RaiseState(kUiOnFightTeamChat, false, teamState_);
        break;
    case 13:
        ReadFinal(data, n);
        RunScriptFormat("GameUI_ShowPkfinaldlg();");
        break;
    case 14: RaiseState(kUiOnFightTeamTournament, true, teamState_); break;
    default: break;
    }
}

// Replaces the whole team, so no members of the previous one survive a shorter block. Pointers
// from MemberAt are invalid afterwards. Bytes beyond the block's fixed size are ignored.
void FightTeamMgr::SetOwnFightTeam(const uint8_t* block, int length) {
    const MsgBody b(block, std::min(length, kOwnTeamSize));
    own_ = OwnTeam();
    own_.name = b.Text(ot::name, kNameBytes);
    const int count = b.Entries(b.U8(ot::count), kMembersAt, kMemberSize, kMaxMembers);
    // Records follow each other without gaps: member 2 starts at 33 + 2 * 42 = 117, and five
    // members end at 243, inside the 264 bytes of the block.
    for (int i = 0; i < count; ++i) own_.members.push_back(ReadMember(b, kMembersAt + i * kMemberSize));
    own_.wins = b.U8(ot::wins);
    own_.losses = b.U8(ot::losses);
    own_.points = b.I32(ot::points);
    own_.stage = b.U8(ot::stage);
}

// received_ keeps the server's order and the full list, while rows_ is the copy that is sorted and
// narrowed. A new list therefore also ends any earlier search.
void FightTeamMgr::ReadList(const uint8_t* data, int length) {
    const MsgBody b(data, length);
    received_.clear();
    const int count = b.Entries(b.I16(ov_cs::PkList::count), ov_cs::PkList::rows, kRowSize, kMaxRows);
    received_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const MsgBody r = b.From(ov_cs::PkList::rows + i * kRowSize);
        received_.push_back({r.I32(pr::team), r.Text(pr::name, kNameBytes), r.I32(pr::points), r.I32(pr::wins), r.I32(pr::losses),
                             r.I32(pr::key2), r.I32(pr::key3)});
    }
    rows_ = received_;
    Sort();
}

// The team's id is not kept with the members, so DetailAt always speaks of the last answer that
// arrived.
void FightTeamMgr::ReadDetail(const uint8_t* data, int length) {
    const MsgBody b(data, std::min(length, kDetailSize));
    detail_.clear();
    namespace f = ov_cs::FtTeamDetail;
    const int count = b.Entries(b.I8(f::count), f::members, kMemberSize, kMaxMembers);
    for (int i = 0; i < count; ++i) detail_.push_back(ReadMember(b, f::members + i * kMemberSize));
}

void FightTeamMgr::ReadFinal(const uint8_t* data, int length) {
    const MsgBody b(data, std::min(length, kFinalSize));
    // All matches are overwritten in place and the vector never changes its size. The 15 matches
    // of 68 bytes fill the 1020 bytes of the block exactly.
    for (int i = 0; i < kMatches; ++i) {
        const MsgBody x = b.From(ov_cs::FtFinal::matches + i * kMatchSize);
        Match& m = final_[static_cast<size_t>(i)];
        m.a = {x.U8(fx::presentA) != 0, x.Text(fx::nameA, kNameBytes), x.I8(fx::scoreA)};
        m.b = {x.U8(fx::presentB) != 0, x.Text(fx::nameB, kNameBytes), x.I8(fx::scoreB)};
        // A side not present has no name and no score.
        for (Side* s : {&m.a, &m.b})
            if (!s->present) *s = Side{};
    }
}

// More points come first, and ties go to the smaller key2, then the smaller key3. Rows with
// (points, key2, key3) of (10, 3, 1), (12, 9, 9) and (10, 2, 5) end up as 12, then 10 with key2 2,
// then 10 with key2 3.
void FightTeamMgr::Sort() {
    // Equal rows keep the order they arrived in.
    std::stable_sort(rows_.begin(), rows_.end(), [](const Row& x, const Row& y) {
        if (x.points != y.points) return x.points > y.points;
        if (x.key2 != y.key2) return x.key2 < y.key2;
        return x.key3 < y.key3;
    });
}

// Filters the received list, never the previous result, so a second search can find teams the
// first one dropped. An empty or null pattern brings back all rows. The match is a plain byte
// search anywhere in the name and is case sensitive.
void FightTeamMgr::SearchTeam(const char* pattern) {
    const std::string_view p = pattern ? pattern : "";
    rows_.clear();
    for (const Row& r : received_)
        if (p.empty() || r.name.find(p) != std::string::npos) rows_.push_back(r);
    Sort();
}

// The pointer leads into rows_ and is valid only until the next search or list message. Testing
// for a negative index comes before the cast, which would turn it into a huge number.
const FightTeamMgr::Row* FightTeamMgr::RowAt(int index) const {
    return index >= 0 && index < RowCount() ? &rows_[static_cast<size_t>(index)] : nullptr;
}

// The index is resolved at the moment of the call, and the request carries the id and name, so the
// server needs no knowledge of the local order.
bool FightTeamMgr::SendTeamDetail(int index) const {
    const Row* r = RowAt(index);
    if (!r) return false;
    CmdPkListTeamDetail(r->id, r->name.c_str());
    return true;
}

bool FightTeamMgr::SendDelPlayer(int index) const {
    const Member* m = MemberAt(index);
    if (!m) return false;
    CmdFtDelPlayer(m->name.c_str());
    return true;
}

const FightTeamMgr::Member* FightTeamMgr::MemberAt(int index) const {
    return index >= 0 && index < static_cast<int>(own_.members.size()) ? &own_.members[static_cast<size_t>(index)]
                                                                        : nullptr;
}

// The player leads only if the member marked as leader bears his name. With no team or no main
// player the answer is false.
bool FightTeamMgr::CanInvite() const {
    const char* me = MyName();
    if (!me) return false;
    for (const Member& m : own_.members)
        if (m.job == kLeader && m.name == me) return true;
    return false;
}

// A leader gets the button on every member's row, a plain member only on his own. An index outside
// the team gives false.
bool FightTeamMgr::ShowsButton(int index) const {
    const Member* m = MemberAt(index);
    const char* me = MyName();
    return m && me && (m->name == me || CanInvite());
}

const FightTeamMgr::Member* FightTeamMgr::DetailAt(int index) const {
    return index >= 0 && index < DetailCount() ? &detail_[static_cast<size_t>(index)] : nullptr;
}

const FightTeamMgr::Match* FightTeamMgr::MatchAt(int index) const {
    return index >= 0 && index < kMatches ? &final_[static_cast<size_t>(index)] : nullptr;
}

// The first match decides. If only one side is present it wins without regard to scores, and with
// no side the result is empty. With both present, the scores must add up to 3: 2 to 1 names side
// a, 1 to 2 names side b, and 1 to 0 still gives an empty text. A sum of 3 rules out a draw.
std::string FightTeamMgr::Champion() const {
    const Match& m = final_.front();
    if (!m.a.present) return m.b.present ? m.b.name : std::string();
    if (m.b.present && m.a.score + m.b.score != 3) return {};
    return m.b.present && m.b.score >= m.a.score ? m.b.name : m.a.name;
}

// Serves both claimed list kinds and returns false for a row that does not exist. The slots of
// number are fixed positions for the list's reader: a member has his profession in 0 and his level
// in 7.
bool FightTeamMgr::GetListRow(int kind, int index, ListRow& row) {
    if (kind == kMemberRows) {
        const Member* m = MemberAt(index);
        if (!m) return false;
        row.SetText(0, m->job == kLeader ? "队长" : "队员");
        row.SetText(1, m->name.c_str());
        row.number[0] = m->profession;
        row.number[7] = m->level;
        return true;
    }
    if (kind != kListRows) return false;
    const Row* r = RowAt(index);
    if (!r) return false;
    // Place, name, points, games, wins - losses (the columns the list draws).
    row.SetText(0, r->name.c_str());
    row.SetText(1, "-");
    row.number[0] = r->points;
    // Widening before the addition keeps the sum of two large 32-bit counts from overflowing.
    row.number[1] = int64_t{r->wins} + r->losses;
    row.number[2] = r->wins;
    row.number[3] = r->losses;
    row.number[4] = r->id;
    return true;
}
