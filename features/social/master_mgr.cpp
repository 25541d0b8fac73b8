/*
 * Keeps the master and apprentice groups and the list of registered masters, and serves them to
 * scripts, tips and the question box. Message 44 fills one of two groups, depending on whether the
 * player leads it; list pages fill a fixed set of places, from which a separate view is sorted or
 * searched. Script functions and the message handler are plain functions that reach the manager
 * through one global pointer, so they handle its absence. Row indexes given by scripts refer to
 * the view, which changes with each successful sort or search.
 */
#include "features/social/master_mgr.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

extern "C" {
#include <lua.h>
}

#include "core/log.h"
#include "core/msg_body.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "features/social/buddy_mgr.h"
#include "features/social/social_text.h"
#include "gameapi/game_api.h"
#include "net/requests/player_requests.h"
#include "net/requests/social_requests.h"
#include "ui/script/script_host.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/msg_queue.h"
#include "world/player/main_player.h"

namespace {

MasterMgr* g_master = nullptr;

constexpr int kAttribLevel = 42;
constexpr int kQueryMasterOnlineCheck = 11;
// Three int32 fields come before the records of a list page: the last-page flag at 0, the first
// place at 4 and the record count at 8.
constexpr int kPageHead = 12;
constexpr const char* kMasterAway = "师父不在，无法拜师！";

void OnMessage44(const uint8_t* body, int length) {
    if (g_master) g_master->OnMasterInfo(body, length);
}

CMainPlayer* Me() { return g_pGameData ? g_pGameData->mainPlayer() : nullptr; }

int PlayerLevel(const CMainPlayer* me) { return me ? me->Attrib().GetValue(kAttribLevel) : 0; }

// ---- script functions --------------------------------------------------------------

// The waiting master request (event 1244) of the general queue, if any.
const QueuedMsg* WaitingMasterRequest() {
    // The current message is the one considered, and its event is checked because other events can
    // share the queue. A request waiting behind another message is therefore not found.
    if (!g_pGameData) return nullptr;
    const QueuedMsg* m = g_pGameData->GetMsgQueue(MasterMgr::kEventMasterRequest).Current();
    return m && m->eventId == MasterMgr::kEventMasterRequest ? m : nullptr;
}

// The reply kind comes from the calling script function, not from the message's own value as in
// AnswerQuestion. Nothing is sent when no request is waiting, and the message is not taken off the
// queue here.
void ReplyToWaiting(int kind, bool agree) {
    if (const QueuedMsg* m = WaitingMasterRequest()) CmdMasterReply(m->sender, kind, agree);
}

// The online check runs when the global query is nonzero, and it stops the request only on a
// result of 0. A name missing from the registered list gives -1, so that request is still sent.
int LuaMasterRequest(lua_State* L) {
    const std::string name = ApiArgTextOr(L, 1, "");
    if (GameEvents().GetGlobalQuery(kQueryMasterOnlineCheck) != 0 && g_master && g_master->RegMasterOnline(name) == 0) {
        ShowSysMsgText(kMasterAway);
        return 0;
    }
    CmdMasterRequest(name.c_str(), 0, ApiArgTextOr(L, 2, ""));
    return 0;
}

// Requests share one command whose second argument is the kind: 0 asks for a master, 1 for an
// apprentice, 2 to leave. The Agree* replies use the same numbers.
int LuaApprRequest(lua_State* L) {
    CmdMasterRequest(ApiArgTextOr(L, 1, ""), 1, ApiArgTextOr(L, 2, ""));
    return 0;
}

int LuaLeaveMasterRequest(lua_State* L) {
    CmdMasterRequest(ApiArgTextOr(L, 1, ""), 2, nullptr);
    return 0;
}

// The three Agree* functions agree on an answer of exactly 1.
bool AgreedWithOne(lua_State* L) { return lua_isboolean(L, 1) ? lua_toboolean(L, 1) != 0 : ApiArgInt(L, 1) == 1; }

int LuaAgreeMasterRequest(lua_State* L) {
    ReplyToWaiting(0, AgreedWithOne(L));
    return 0;
}
int LuaAgreeApprRequest(lua_State* L) {
    ReplyToWaiting(1, AgreedWithOne(L));
    return 0;
}
int LuaAgreeLeaveRequest(lua_State* L) {
    ReplyToWaiting(2, AgreedWithOne(L));
    return 0;
}
int LuaOnReqMaster(lua_State* L) {
    ReplyToWaiting(0, ApiArgAnswer(L, 1));
    return 0;
}
int LuaOnReqPrentice(lua_State* L) {
    ReplyToWaiting(1, ApiArgAnswer(L, 1));
    return 0;
}

// The list argument follows GetMember: 0 is the group of the player's master, any other value the
// player's own apprentices. A script can loop from 0 to count - 1 and pass the same list to
// GetMPItem.
int LuaGetMPItemCount(lua_State* L) {
    if (!g_master) return ApiPushInt(L, 0);
    return ApiPushInt(L, ApiArgInt(L, 1) != 0 ? g_master->GetPrenticeCount() : g_master->GetMasterGroupCount());
}

// Pushes nil when the index is outside the list or there is no player, so scripts must test the
// result before reading fields.
int LuaGetMPItem(lua_State* L) {
    const MasterMember* m = g_master ? g_master->GetMember(ApiArgInt(L, 1), ApiArgInt(L, 2)) : nullptr;
    const CMainPlayer* me = Me();
    if (!m || !me) {
        lua_pushnil(L);
        return 1;
    }
    lua_newtable(L);
    LuaSetFieldString(L, "name", m->name.c_str(), -1);
    LuaSetFieldBool(L, "bmale", m->sex == 1, -1);
    LuaSetFieldString(L, "prof", GetProfessionName(m->profession, PlayerLevel(me)), -1);
    LuaSetFieldInt(L, "level", m->level, -1);
    LuaSetFieldInt(L, "type", g_master->MemberKind(m->name, nullptr), -1);
    return 1;
}

// One toggle serves every sort key: it starts false, so the first call sorts descending, the
// second ascending, even if the key changed in between. The panel event goes out after the sort so
// that its readers find the new order.
int LuaSortRegMList(lua_State* L) {
    if (g_master) {
        g_master->SortRegMasters(ApiArgInt(L, 1), g_master->sortToggle);
        g_master->sortToggle = !g_master->sortToggle;
    }
    DispatchGameEvent(MasterMgr::kEventMasterPanel, 1, 0);
    return 0;
}

int LuaSearchRegMList(lua_State* L) {
    const int key = ApiArgInt(L, 1);
    const std::string text = ApiArgTextOr(L, 2, "");
    int32_t value = 0;
    // Profession names become an index, levels and apprentice counts become numbers; text without
    // leading digits gives 0. Other keys leave value at 0, and the title search compares the text
    // itself.
    if (key == 2) value = GetProfessionIndex(text.c_str());
    else if (key == 3 || key == 4) value = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
    if (g_master) g_master->SearchRegMasters(key, value, text);
    DispatchGameEvent(MasterMgr::kEventMasterPanel, 1, 0);
    return 0;
}

int LuaGetRegMItemCount(lua_State* L) { return ApiPushInt(L, g_master ? g_master->GetRegMasterCount() : 0); }

int LuaGetRegMItem(lua_State* L) {
    const RegMaster* r = g_master ? g_master->GetRegMaster(ApiArgInt(L, 1)) : nullptr;
    if (!r) {
        lua_pushnil(L);
        return 1;
    }
    // This text stays as the date if the time cannot be converted.
    char date[32] = "0/0/0";
    // The stored time is 32 bits wide, so it is copied into a time_t before its address goes to
    // localtime_r.
    const time_t t = r->regTime;
    struct tm local {};
    if (localtime_r(&t, &local)) std::strftime(date, sizeof date, "%Y/%m/%d", &local);
    lua_newtable(L);
    LuaSetFieldString(L, "name", r->name.c_str(), -1);
    LuaSetFieldString(L, "prof", GetProfessionName(r->profession, PlayerLevel(Me())), -1);
    LuaSetFieldInt(L, "prennum", r->apprentices, -1);
    LuaSetFieldInt(L, "level", r->level, -1);
    LuaSetFieldString(L, "regtime", date, -1);
    LuaSetFieldString(L, "mptitle", r->title.c_str(), -1);
    LuaSetFieldString(L, "introduce", r->introduction.c_str(), -1);
    LuaSetFieldInt(L, "online", r->online, -1);
    return 1;
}

int LuaRegMIntroduce(lua_State* L) {
    CmdRegMasterIntroduce(0, ApiArgTextOr(L, 1, ""));
    return 0;
}

int LuaOweMaster(lua_State*) {
    if (const CMainPlayer* me = Me()) CmdOweMaster(me->GetMasterName());
    return 0;
}

int LuaMasterKickout(lua_State* L) {
    CmdMasterKickout(ApiArgTextOr(L, 1, ""));
    return 0;
}

int LuaMasterBetray(lua_State* L) {
    CmdMasterBetray(ApiArgTextOr(L, 1, ""));
    return 0;
}

// Null for a missing actor manager, a null or empty name, or an actor that is not found;
// dynamic_cast passes null through, so callers need a single test.
const PlayerActor* PlayerNamed(const char* name) {
    Actor* a = g_pActorMgr && name && *name ? g_pActorMgr->FindActorByName(name, kActorPlayer) : nullptr;
    return dynamic_cast<const PlayerActor*>(a);
}

int LuaGetMasterName(lua_State* L) {
    const PlayerActor* p = PlayerNamed(ApiArgTextOr(L, 1, ""));
    return ApiPushText(L, p ? p->GetMasterName() : "");
}

int LuaGetMasterMenuType(lua_State* L) {
    return ApiPushInt(L, g_master ? g_master->MenuType(ApiArgTextOr(L, 1, "")) : -1);
}

// The strings are the names scripts call, so changing one breaks its callers. Register binds the
// whole table.
constexpr ScriptName kMasterNames[] = {
    {"MasterRequest", LuaMasterRequest},
    {"ApprRequest", LuaApprRequest},
    {"LeaveMasterRequest", LuaLeaveMasterRequest},
    {"AgreeMasterRequest", LuaAgreeMasterRequest},
    {"AgreeApprRequest", LuaAgreeApprRequest},
    {"AgreeLeaveRequest", LuaAgreeLeaveRequest},
    {"OnReqMaster", LuaOnReqMaster},
    {"OnReqPrentice", LuaOnReqPrentice},
    {"GetMPItemCount", LuaGetMPItemCount},
    {"GetMPItem", LuaGetMPItem},
    {"SortRegMList", LuaSortRegMList},
    {"SearchRegMList", LuaSearchRegMList},
    {"GetRegMItemCount", LuaGetRegMItemCount},
    {"GetRegMItem", LuaGetRegMItem},
    {"RegMIntroduce", LuaRegMIntroduce},
    {"OweMaster", LuaOweMaster},
    {"MasterKickout", LuaMasterKickout},
    {"MasterBetray", LuaMasterBetray},
    {"GetMasterName", LuaGetMasterName},
    {"GetMasterMenuType", LuaGetMasterMenuType},
};

// Byte-wise text order of two fields (the names and titles of the list).
int CompareText(const std::string& a, const std::string& b) { return a.compare(b); }

// Widens the numeric fields to one type so that a single comparison serves them. Key 5, the
// registration time, takes the default branch; keys 0 and 1 are text and are handled by
// SortRegMasters before it gets here.
int64_t SortValue(const RegMaster& r, int key) {
    switch (key) {
    case 2: return r.profession;
    case 3: return r.level;
    case 4: return r.apprentices;
    default: return r.regTime;
    }
}

}  // namespace

// Offsets are fixed by the 48-byte record: the name field takes bytes 8 to 39, with at most 31
// bytes of text, and the last int32 ends at 48.
MasterMember MasterMember::Read(const uint8_t* p) {
    const MsgBody b(p, kSize);
    MasterMember m;
    m.value1 = b.I32(0);
    m.value2 = b.I32(4);
    m.name = b.Text(8, 31);  // a terminated field
    m.sex = b.U8(40);
    m.profession = b.U8(41);
    m.level = b.I16(42);
    m.online = b.I32(44);
    return m;
}

// The 204-byte record ends with the introduction: it starts at 76 and takes 128 bytes, of which at
// most 127 are text.
RegMaster RegMaster::Read(const uint8_t* p) {
    const MsgBody b(p, kSize);
    RegMaster r;
    r.name = b.Text(0, 31);  // terminated fields
    r.profession = b.U8(32);
    r.apprentices = b.U8(33);
    r.level = b.I16(34);
    r.regTime = b.I32(36);
    r.online = b.I32(40);
    r.title = b.Text(44, 31);
    r.introduction = b.Text(76, 127);
    return r;
}

MasterMgr::MasterMgr() { g_master = this; }

MasterMgr::~MasterMgr() {
    // If a newer manager has taken over the global pointer, destroying the older one must leave
    // both the pointer and the handler alone.
    if (g_master != this) return;
    g_master = nullptr;
    // The handler is removed only while it is still this one, so a replacement registered by other
    // code survives.
    if (RegisteredServerMessage(44) == &OnMessage44) RegisterServerMessage(44, nullptr);
}

MasterMgr* MasterMgr::Instance() { return g_master; }

void MasterMgr::Install(FeatureModules& hub) {
    hub.Claim(WorldGroup::Master, *this, Name());
    hub.Claim(MessageGroup::Masters, *this, Name());
    // These are the types GetTypeText answers; a new type has to be added in both places.
    for (int type : {128, 129, 130}) hub.ClaimTooltipType(type, *this, Name());
    hub.ClaimQuestion(kEventMasterRequest, *this);
    RegisterServerMessage(44, &OnMessage44);
}

void MasterMgr::Register(ScriptHost& host) { BindScriptNames(host, kMasterNames); }

void MasterMgr::AnswerQuestion(const QueuedMsg& current, bool yes) {
    // The request's value is its kind: 0 master, 1 apprentice, 2 leaving.
    if (current.eventId == kEventMasterRequest) CmdMasterReply(current.sender, current.value, yes);
}

// The flag is held by the buddy manager, not here; without one the call does nothing.
void MasterMgr::SetMasterRegistered(bool on) {
    if (BuddyMgr* buddies = BuddyMgr::Instance()) buddies->SetMasterFlag(on);
}

void MasterMgr::OnMasterInfo(const uint8_t* body, int length) {
    const CMainPlayer* me = Me();
    if (!me) return;
    const MsgBody b(body, length);
    const std::string self = me->GetName();
    MasterGroup g;
    g.kind = b.I32(0);
    g.count = b.I32(4);
    g.master = MasterMember::Read(b.Span(8, MasterMember::kSize) ? b.Span(8, MasterMember::kSize) : nullptr);
    // Only the records that arrived, and never more than the 50 places.
    const int present = b.Entries(MasterGroup::kMaxApprentices, 8 + MasterMember::kSize, MasterMember::kSize,
                                  MasterGroup::kMaxApprentices);
    const int announced = std::clamp(g.count, 0, MasterGroup::kMaxApprentices);
    // The leader's name decides which group this is: the player's own apprentices if it matches
    // the player, otherwise the group of the player's master. The other group is left untouched.
    const bool mine = social::SameNameFolded(g.master.name, self);
    // A list longer than its places keeps what fits, as the codec does with
    // counted lists, and says so (my master's count takes in the player).
    if (g.count > MasterGroup::kMaxApprentices + (mine ? 0 : 1))
        LogMessage("MasterMgr: a master group of %d sent; the first %d kept", g.count, MasterGroup::kMaxApprentices);
    // Takes the smaller of the records that arrived and the number announced, so unused places
    // after the announced ones are not read as members. Record 0 starts at byte 56, after the
    // 8-byte head and the master, and record 1 at 104.
    for (int i = 0; i < std::min(present, announced); ++i) {
        MasterMember m = MasterMember::Read(b.Span(8 + MasterMember::kSize * (i + 1), MasterMember::kSize));
        if (mine || m.name != self) g.apprentices.push_back(std::move(m));
    }
    if (mine) {
        // Set from the records kept, before g is moved from, so that count and vector agree for
        // GetMember.
        g.count = static_cast<int32_t>(g.apprentices.size());
        mine_ = std::move(g);
    } else {
        // The count takes in the player, who is not among the records kept.
        g.count = std::clamp(g.count, 0, static_cast<int32_t>(g.apprentices.size()) + 1);
        group_ = std::move(g);
    }
    // A pending request counts as answered when a group led by someone else arrives. The mark is
    // cleared, so the panel event carries 4 once and 2 for later groups.
    const bool answered = requestPending_ && !mine;
    if (answered) requestPending_ = 0;
    DispatchGameEvent(kEventMasterPanel, answered ? 4 : 2, 0);
}

// In list 0 the fellows are shifted by one: index 1 is apprentices[0]. Pointers refer into the
// stored groups and go stale when the next message 44 replaces them or Reset runs.
const MasterMember* MasterMgr::GetMember(int list, int index) const {
    if (list == 0) {
        if (group_.count <= 0 || index < 0 || index >= group_.count) return nullptr;
        if (index == 0) return &group_.master;
        return index - 1 < static_cast<int>(group_.apprentices.size()) ? &group_.apprentices[static_cast<size_t>(index - 1)]
                                                                        : nullptr;
    }
    if (index < 0 || index >= mine_.count || index >= static_cast<int>(mine_.apprentices.size())) return nullptr;
    return &mine_.apprentices[static_cast<size_t>(index)];
}

const RegMaster* MasterMgr::GetRegMaster(int index) const {
    return index >= 0 && index < GetRegMasterCount() ? &view_[static_cast<size_t>(index)] : nullptr;
}

// Searches apprentices, then fellows, then the master, and the first exact match wins. The fellow
// loop starts at 1 because index 0 is the master. The online value is written only on a match, so
// callers should initialise it.
int MasterMgr::MemberKind(const std::string& name, int32_t* online) const {
    for (int i = 0; i < GetPrenticeCount(); ++i)
        if (const MasterMember* m = GetMember(1, i); m && m->name == name) {
            if (online) *online = m->online;
            return 0;
        }
    for (int i = 1; i < GetMasterGroupCount(); ++i)
        if (const MasterMember* m = GetMember(0, i); m && m->name == name) {
            if (online) *online = m->online;
            return 1;
        }
    if (GetMasterGroupCount() > 0 && group_.master.name == name) {
        if (online) *online = group_.master.online;
        return 2;
    }
    return -1;
}

int MasterMgr::RegMasterOnline(const std::string& name) const {
    for (int i = 0; i < std::min(total_, kPlaces); ++i)
        if (places_[static_cast<size_t>(i)].name == name) return places_[static_cast<size_t>(i)].online;
    return -1;
}

void MasterMgr::OnRegMasterList(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    // A clear flag means the previous list was finished, so this page starts a new one and the
    // count restarts. The flag stays set until a page marked as last arrives.
    if (!pageFlag_) {
        total_ = 0;
        pageFlag_ = 1;
    }
    const int32_t start = b.I32(4);
    const int present = b.Entries(b.I32(8), kPageHead, RegMaster::kSize, kPlaces);
    // A refused page stores nothing, but the last-page mark below is still honoured, so the list
    // can finish.
    if (start < 0 || start >= kPlaces) {
        LogError("master list: page at place %d beyond the %d places; refused", start, kPlaces);
    } else {
        // A page starting at place 250 with 3 records stores 1 and refuses 2, as the last place is
        // 250.
        const int stored = std::min(present, kPlaces - start);
        if (stored < present) LogError("master list: %d records beyond place %d refused", present - stored, kPlaces);
        // Sized in full before the first write, since pages are stored by index. It also keeps
        // indexes below total_ valid, because total_ is capped at the same number.
        if (places_.size() < static_cast<size_t>(kPlaces)) places_.resize(kPlaces);
        for (int i = 0; i < stored; ++i)
            places_[static_cast<size_t>(start + i)] = RegMaster::Read(b.Span(kPageHead + i * RegMaster::kSize, RegMaster::kSize));
        total_ = std::min(total_ + stored, kPlaces);
    }
    // Needed for a search result still in view: the sort would not refill it, so rows of the old
    // list would remain.
    if (total_ == 0) view_.clear();
    if (b.I32(0) == 1) {
        // The list is complete: the next page starts a new one, and the view is ordered by
        // registration time, oldest first.
        pageFlag_ = 0;
        SortRegMasters(5, true);
    }
}

void MasterMgr::SortRegMasters(int key, bool ascending) {
    if (key < 0 || key > 5) return;
    // Showing the whole list, the view is rebuilt from the places, which brings in newly arrived
    // records. After a search the rows found are reordered without a refill.
    if (wholeList_) view_.assign(places_.begin(), places_.begin() + std::min<int>(total_, static_cast<int>(places_.size())));
    if (view_.empty()) return;
    sortKey_ = key;
    sortAscending_ = ascending;
    // Descending order tests c > 0 rather than negating the ascending result, so equal records
    // never come before each other, as stable_sort requires. Ties keep their earlier order.
    std::stable_sort(view_.begin(), view_.end(), [key, ascending](const RegMaster& a, const RegMaster& b) {
        int c = 0;
        if (key == 0) c = CompareText(a.name, b.name);
        else if (key == 1) c = CompareText(a.title, b.title);
        else c = SortValue(a, key) < SortValue(b, key) ? -1 : SortValue(a, key) > SortValue(b, key) ? 1 : 0;
        return ascending ? c < 0 : c > 0;
    });
}

bool MasterMgr::SearchRegMasters(int key, int32_t value, const std::string& text) {
    view_.clear();
    // With no list loaded the view is left empty and no box is shown.
    if (total_ <= 0) return true;
    searchValue_ = value;
    searchText_ = text;
    // A negative key ends a search: the whole list returns to the view, sorted by name.
    if (key < 0) {
        wholeList_ = 1;
        SortRegMasters(0, true);
        return true;
    }
    for (int i = 0; i < total_; ++i) {
        const RegMaster& r = places_[static_cast<size_t>(i)];
        const bool match = (key == 1 && r.title == text) || (key == 2 && r.profession == value) ||
                           (key == 3 && r.level == value) || (key == 4 && r.apprentices == value);
        if (match) view_.push_back(r);
    }
    // Cleared even when nothing matched, so a later sort does not bring the whole list back into
    // view.
    wholeList_ = 0;
    if (!view_.empty()) return true;
    char message[512] = "";
    switch (key) {
    case 1: std::snprintf(message, sizeof message, "按【师父称号】为 %s 搜索的结果为空！", text.c_str()); break;
    // Shows the text typed, since value holds only the profession's index here.
    case 2: std::snprintf(message, sizeof message, "按【师父职业】为 %s 搜索的结果为空！", text.c_str()); break;
    case 3: std::snprintf(message, sizeof message, "按【师父等级】为 %d级 搜索的结果为空！", value); break;
    case 4: std::snprintf(message, sizeof message, "按【徒弟人数】为 %d个 搜索的结果为空！", value); break;
    default: break;
    }
    GameEvents().UiMessageBox(1, "Message", message);
    return false;
}

// Known members are settled first. For others, the player's level decides, and they must be found
// among the actors: a player of level 29 without a master gets 0; one of level 30 gets 1 if the
// other has no master. Remaining cases give -1.
int MasterMgr::MenuType(const std::string& name) const {
    int32_t online = 0;
    switch (MemberKind(name, &online)) {
    case 0: return 3;
    case 1: return -1;
    case 2: return online == 1 ? 2 : 4;
    default: break;
    }
    const PlayerActor* other = PlayerNamed(name.c_str());
    const CMainPlayer* me = Me();
    if (!other || !me) return -1;
    const int level = PlayerLevel(me);
    if (!*me->GetMasterName() && level < kMenuLevel) return 0;
    if (!*other->GetMasterName() && level >= kMenuLevel) return 1;
    return -1;
}

// Runs when a character is chosen, so nothing of the previous one stays. The places and total_
// must be cleared together, because searches index the places up to total_. wholeList_ returns to
// 1 so that the next list fills the view.
void MasterMgr::Reset() {
    group_ = MasterGroup();
    mine_ = MasterGroup();
    places_.clear();
    view_.clear();
    total_ = 0;
    pageFlag_ = 0;
    requestPending_ = 0;
    wholeList_ = 1;
}

// True means the type belongs here, not that a text was found: a bad index gives true with an
// empty text. Type 129 reads the master's group, 130 the player's apprentices.
bool MasterMgr::GetTypeText(int type, int index, std::string& out) {
    out.clear();
    if (type == 128) {
        if (const RegMaster* r = GetRegMaster(index)) out = "自我介绍：" + r->introduction;
        return true;
    }
    if (type != 129 && type != 130) return false;
    if (const MasterMember* m = GetMember(type == 129 ? 0 : 1, index)) {
        char text[256];
        std::snprintf(text, sizeof text, "名称：%s\n性别：%s\n职业：%s\n等级：%d", m->name.c_str(), m->sex == 1 ? "男" : "女",
                      GetProfessionName(m->profession, PlayerLevel(Me())), m->level);
        out = text;
    }
    return true;
}

bool MasterMgr::DescribeMasters(std::string& out) {
    out.clear();
    if (!HasMasterOrApprentices()) return false;
    // The line break goes before each line but the first, so the text has no trailing break.
    auto line = [&out](const char* mark, const MasterMember& m) {
        if (!out.empty()) out += "\n";
        out += std::string(mark) + "     " + m.name + "     " + (m.sex == 1 ? "男" : "女") + "     " +
               std::to_string(m.level) + "     " + GetProfessionName(m.profession, m.level);
    };
    for (int i = 0; i < group_.count; ++i)
        if (const MasterMember* m = GetMember(0, i)) line(i == 0 ? "师" : "同", *m);
    for (int i = 0; i < mine_.count; ++i)
        if (const MasterMember* m = GetMember(1, i)) line("徒", *m);
    return true;
}
