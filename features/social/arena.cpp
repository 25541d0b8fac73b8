/*
 * Keeps the list of arena rooms and the state of the room the player is in, both driven by server
 * messages. Route tables bind message numbers to small functions that forward to the live
 * ArenaList or ArenaRoom. Creating or entering a room resets the room state and fills it anew;
 * member events then edit the slots, the start message locks the room for the countdown, and the
 * result message leaves the fight but keeps the room. Most room messages must first pass Accepts,
 * which depends on the current room number and fight flags, so handlers change those flags only
 * after asking it. The list reads the room's fight flag to decide whether updates are still
 * wanted.
 */
#include "features/social/arena.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/msg_body.h"
#include "core/res_table.h"
#include "features/base/feature_modules.h"
#include "features/base/item_services.h"
#include "gameapi/chat_lines.h"
#include "gameapi/ui_event_fire.h"
#include "net/requests/social_requests.h"
#include "net/world/world_message_features.h"
#include "ui/widget/ui_event_args.h"
#include "world/box_answers.h"
#include "uires/ui_event_ids.h"
#include "world/actor/actor_mgr.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/player/main_player.h"

namespace {

ArenaList* g_list = nullptr;
ArenaRoom* g_room = nullptr;

constexpr int kAttrLevel = 42;
constexpr uint32_t kEventTargetLost = 1314;
constexpr uint32_t kEventActionHint = 1307;
constexpr int kRefuseCode = 6;
// Message 73: the team block after the countdown, the direct-start byte after it.
constexpr int kStartTeam = 4, kStartDirect = 786;
// Message 65: the header, the members and the direct-entry byte.
constexpr int kRoomHeader = 6, kRoomCount = 124, kRoomMembers = 126, kRoomDirect = 506;

CMainPlayer* Me() { return g_pGameData ? g_pGameData->mainPlayer() : nullptr; }
const char* MyName() {
    const CMainPlayer* me = Me();
    return me ? me->GetName() : nullptr;
}
int ListSize() { return g_list ? g_list->GetCount() : 0; }

void FireList(int open) { FireGameUiEvent(kUiOnArenaList, UiEventArgs::Of(open, ListSize())); }
void FireRoom(int open) { FireGameUiEvent(kUiOnArenaRoom, UiEventArgs::Of(open)); }

void TakeAction(int action) {
    if (CMainPlayer* me = Me()) me->ChangeAction(action, true);
}

// The format must take exactly one string. The line is cut at 127 bytes, terminator aside.
std::string Format(const char* format, const std::string& name) {
    char line[128];
    std::snprintf(line, sizeof line, format, name.c_str());
    return line;
}

// These forwarders look the unit up at call time, so a message that arrives after the unit is gone
// is dropped. Messages 67 and 68 share one handler and differ in whether the slot ends up open or
// closed.
void Msg63(const uint8_t* b, int n) { if (g_room) g_room->OnArenaCreated(b, n); }
void Msg64(const uint8_t* b, int n) { if (g_list) g_list->OnArenaList(b, n); }
void Msg65(const uint8_t* b, int n) { if (g_room) g_room->OnRoomInfo(b, n); }
void Msg67(const uint8_t* b, int n) { if (g_room) g_room->OnSlotChanged(b, n, false); }
void Msg68(const uint8_t* b, int n) { if (g_room) g_room->OnSlotChanged(b, n, true); }
void Msg69(const uint8_t* b, int n) { if (g_room) g_room->OnMemberChange(b, n); }
void Msg71(const uint8_t* b, int n) { if (g_room) g_room->OnArenaChat(b, n); }
void Msg72(const uint8_t* b, int n) { if (g_list) g_list->OnArenaListUpdate(b, n); }
void Msg73(const uint8_t* b, int n) { if (g_room) g_room->OnArenaStart(b, n); }
void Msg74(const uint8_t* b, int n) { if (g_room) g_room->OnArenaResult(b, n); }
void Msg77(const uint8_t*, int) { if (g_room) g_room->OnWatchStart(); }
void Msg78(const uint8_t* b, int n) { if (g_room) g_room->OnRoomEvent(b, n); }
void Msg79(const uint8_t* b, int n) { if (g_room) g_room->OnRoomClosed(b, n); }
void Msg82(const uint8_t* b, int n) { if (g_room) g_room->OnPlayerUpdate(b, n); }
void Msg83(const uint8_t*, int) { if (g_room) g_room->OnArenaStop(); }
void Msg84(const uint8_t* b, int n) { if (g_room) g_room->OnDamageReport(b, n); }

struct Route {
    int id;
    ServerMessageHandler handler;
};
constexpr Route kListRoutes[] = {{64, Msg64}, {72, Msg72}};
constexpr Route kRoomRoutes[] = {{63, Msg63}, {65, Msg65}, {67, Msg67}, {68, Msg68}, {69, Msg69},
                                 {71, Msg71}, {73, Msg73}, {74, Msg74}, {77, Msg77}, {78, Msg78},
                                 {79, Msg79}, {82, Msg82}, {83, Msg83}, {84, Msg84}};

// Box 118 (a dead fighter clicked himself): watch another fighter, or leave.
constexpr int32_t kBoxWatchOrLeave = 118;
void OnWatchOrLeave(bool yes, const BoxContext&) {
    if (yes) {
        CmdArenaChangeSight(0);
    } else if (g_room) {
        CmdArenaExit(g_room->header().arena, g_room->GetMySlot(), 0);
    }
}

template <size_t N>
void Unroute(const Route (&routes)[N]) {
    // A number whose handler has been replaced since is left alone, so tearing down one unit does
    // not cut off another's messages.
    for (const Route& r : routes)
        if (RegisteredServerMessage(r.id) == r.handler) RegisterServerMessage(r.id, nullptr);
}

}  // namespace

// Exact, case-sensitive match; null is no match. A room hosted under this name counts as a match
// room: it leads the list, gets the two-name tooltip and clears cooldowns at the start.
bool IsGmName(const char* name) { return name && std::strcmp(name, "GM") == 0; }

// Reads one room from fixed offsets relative to the given start. The last text ends at 86 + 32 =
// 118, so in message 65, where the entry starts at 6, it ends at 124, just where the member count
// lies.
ArenaEntry ArenaEntry::Read(const MsgBody& b, int at) {
    ArenaEntry e;
    e.arena = b.I16(at);
    e.created = b.I16(at + 2);
    e.athletes = b.I16(at + 4);
    e.second = b.I16(at + 6);
    e.spectators = b.I16(at + 8);
    e.fighting = b.I8(at + 10);
    e.audienceChat = b.I8(at + 11);
    e.minLevel = b.I16(at + 12);
    e.maxLevel = b.I16(at + 14);
    e.mapId = b.I32(at + 16);
    e.name = b.Text(at + 20, 32);
    e.host = b.Text(at + 52, 32);
    e.sortCount = b.I16(at + 84);
    e.guest = b.Text(at + 86, 32);
    return e;
}

// ---- the list ------------------------------------------------------------------------------

ArenaList::ArenaList() { g_list = this; }

ArenaList::~ArenaList() {
    // If a newer list has replaced this one, the routes now serve that one and must stay.
    if (g_list != this) return;
    g_list = nullptr;
    Unroute(kListRoutes);
}

ArenaList* ArenaList::Instance() { return g_list; }

void ArenaList::Install(FeatureModules& hub) {
    for (const Route& r : kListRoutes) RegisterServerMessage(r.id, r.handler);
    hub.ClaimTooltipType(kTipType, *this, Name());
    hub.ClaimListRows(kRowKind, *this, Name());
}

void ArenaList::Register(ScriptHost&) { LoadMaps(); }

void ArenaList::LoadMaps(const char* file) {
    // Cleared before loading, so a missing file or a wrong record size leaves no maps. Rows then
    // show an empty map name and the unknown limit. Pointers handed out by the map lookups do not
    // outlast this call.
    maps_.clear();
    CResTable table(file);
    if (!table.IsLoaded() || !table.RequireRecordSize(kMapRecordSize)) return;
    for (int i = 0; i < table.count; ++i) {
        const MsgBody r(static_cast<const uint8_t*>(table.GetAt(i)), kMapRecordSize);
        maps_.push_back({r.I32(0), r.Text(4, 32), r.I32(36)});
    }
}

const ArenaMap* ArenaList::FindMapById(int32_t id) const {
    for (const ArenaMap& m : maps_)
        if (m.id == id) return &m;
    return nullptr;
}

const ArenaMap* ArenaList::GetMapAt(int i) const {
    return i >= 0 && i < GetMapCount() ? &maps_[static_cast<size_t>(i)] : nullptr;
}

const ArenaMap* ArenaList::FindMapByName(const std::string& name) const {
    for (const ArenaMap& m : maps_)
        if (m.name == name) return &m;
    return nullptr;
}

const ArenaEntry* ArenaList::At(int i) const {
    return i >= 0 && i < GetCount() ? &entries_[static_cast<size_t>(i)] : nullptr;
}

// Unlike At, an index out of range falls back to the first room; null comes back only when the
// list is empty.
const ArenaEntry* ArenaList::GetArena(int i) const {
    if (entries_.empty()) return nullptr;
    const ArenaEntry* e = At(i);
    return e ? e : &entries_.front();
}

void ArenaList::Clear() {
    entries_.clear();
    // With the flag at 0, the next update makes the client ask the server to stop sending the
    // list, unless a fight is on.
    listOpen = 0;
}

void ArenaList::SetSortType(int key) {
    sortKey_ = key;
    // The direction flips on every call, also when the key is a new one.
    ascending_ = !ascending_;
    Sort();
}

void ArenaList::Sort() {
    const int key = sortKey_;
    auto value = [key](const ArenaEntry& e) -> int64_t {
        switch (key) {
        case kByMinLevel: return e.minLevel;
        case kByMap: return e.mapId;
        // Both counts make up the number shown in the row: 3 athletes and a sortCount of 2 sort as
        // 5, the same sum GetListRow gives.
        case kByAthletes: return static_cast<int64_t>(e.athletes) + e.sortCount;
        // Names and hosts are compared as text below. An unknown key makes all rooms equal, so the
        // stable sort leaves their order as it was.
        default: return 0;
        }
    };
    // Equal keys keep their order in either direction.
    auto less = [&](const ArenaEntry& a, const ArenaEntry& b) {
        if (key == kByName) return a.name < b.name;
        if (key == kByHost) return a.host < b.host;
        return value(a) < value(b);
    };
    // Descending order swaps the arguments instead of reversing the result, because a reversal
    // would also turn round rooms with equal keys.
    if (ascending_) std::stable_sort(entries_.begin(), entries_.end(), less);
    else std::stable_sort(entries_.begin(), entries_.end(), [&](const ArenaEntry& a, const ArenaEntry& b) { return less(b, a); });
    // Match rooms lead, in their sorted order.
    std::stable_partition(entries_.begin(), entries_.end(), [](const ArenaEntry& e) { return IsGmName(e.host.c_str()); });
}

// Replaces the whole list. The count is at byte 2 and the entries start at 4. The sort key goes
// back to the name while the direction stays as last set, and the open flag is raised so that
// later updates are taken.
void ArenaList::OnArenaList(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    const int n = b.Entries(b.I16(2), 4, ArenaEntry::kSize, kMaxEntries);
    entries_.clear();
    for (int i = 0; i < n; ++i) entries_.push_back(ArenaEntry::Read(b, 4 + i * ArenaEntry::kSize));
    sortKey_ = kByName;
    Sort();
    FireList(1);
    TakeAction(ArenaRoom::kActionList);
    listOpen = 1;
}

void ArenaList::OnArenaListUpdate(const uint8_t* body, int length) {
    if (listOpen == 0 && !(g_room && g_room->inFight())) {
        // Nobody looks at the list: the server stops sending it.
        CmdArenaListRefresh(0);
        return;
    }
    const MsgBody b(body, length);
    const int n = b.Entries(b.I16(2), 4, kUpdateRecordSize, kMaxEntries);
    for (int i = 0; i < n; ++i) {
        // An update record is one operation byte followed by a full room entry, hence the entry is
        // read from the next byte.
        const int at = 4 + i * kUpdateRecordSize;
        const ArenaEntry e = ArenaEntry::Read(b, at + 1);
        // Rooms are matched by their arena number. An erase or a replacement for a room that is
        // not listed does nothing.
        auto same = std::find_if(entries_.begin(), entries_.end(), [&](const ArenaEntry& x) { return x.arena == e.arena; });
        switch (b.U8(at)) {
        case 1:
            if (GetCount() < kMaxListed) entries_.push_back(e);
            else LogError("arena list: more than %d rooms; room %d not listed", kMaxListed, e.arena);
            break;
        case 2:
            if (same != entries_.end()) entries_.erase(same);
            break;
        case 3:
            if (same != entries_.end()) *same = e;
            break;
        default: break;
        }
    }
    // New rooms were appended at the end, so the order is restored once, after all records are
    // applied.
    Sort();
    FireGameUiEvent(kUiOnArenaList, UiEventArgs::Of(GameEvents().GetGlobalQuery(ArenaRoom::kQueryListShown), GetCount()));
}

// True means the type belongs to the list, even if the text stays empty. Text is made for match
// rooms with both names set: names A and B give "A vs B".
bool ArenaList::GetTypeText(int type, int index, std::string& out) {
    out.clear();
    if (type != kTipType) return false;
    const ArenaEntry* e = At(index);
    if (e && IsGmName(e->host.c_str()) && !e->name.empty() && !e->guest.empty()) out = e->name + " vs " + e->guest;
    return true;
}

bool ArenaList::GetListRow(int kind, int index, ListRow& row) {
    row = ListRow();
    const ArenaEntry* e = kind == kRowKind ? At(index) : nullptr;
    if (!e) return false;
    const ArenaMap* map = FindMapById(e->mapId);
    row.SetText(0, e->name.c_str());
    row.SetText(1, map ? map->name.c_str() : "");
    row.SetText(2, e->host.c_str());
    row.number[0] = e->minLevel;
    row.number[1] = e->maxLevel;
    row.number[2] = static_cast<int64_t>(e->athletes) + e->sortCount;
    // The map's number counts one side, so it is doubled for the room's limit: 5 gives 10.
    row.number[3] = map ? 2 * static_cast<int64_t>(map->fighters) : kUnknownMapLimit;
    row.flags = (e->fighting == 2 || e->fighting == 3 ? kRowFighting : 0u) | (IsGmName(e->host.c_str()) ? kRowMatch : 0u);
    return true;
}

// ---- the room --------------------------------------------------------------------------------

ArenaRoom::ArenaRoom() {
    g_room = this;
    header_.audienceChat = 1;
}

ArenaRoom::~ArenaRoom() {
    // The routes and the box answer go through the shared pointer, so an older instance must leave
    // them to the newer one.
    if (g_room != this) return;
    g_room = nullptr;
    Unroute(kRoomRoutes);
    ReleaseBoxAnswer(kBoxWatchOrLeave, kAnyBoxSub, &OnWatchOrLeave);
}

ArenaRoom* ArenaRoom::Instance() { return g_room; }

void ArenaRoom::Install(FeatureModules& hub) {
    hub.Claim(WorldGroup::Arena, *this, Name());
    ClaimBoxAnswer(kBoxWatchOrLeave, kAnyBoxSub, &OnWatchOrLeave);
    for (const Route& r : kRoomRoutes) RegisterServerMessage(r.id, r.handler);
}

// Team 0 starts at slot 0 and any other team at kTeamSize. Team 1, index 2 gives kTeamSize + 2; an
// index out of range gives the team's first slot.
int ArenaRoom::GetSlot(int team, int index) {
    const int base = team == 0 ? 0 : kTeamSize;
    return index >= 0 && index < kTeamSize ? base + index : base;
}

// Looks at the two teams in turn, slot 0, kTeamSize, 1, kTeamSize + 1 and so on. Only taken slots
// count, as a closed one may still carry a name; -1 means no such fighter.
int ArenaRoom::FindSlotByName(const char* name) const {
    if (!name) return -1;
    for (int i = 0; i < kTeamSize; ++i)
        for (int s : {i, i + kTeamSize}) {
            const ArenaSlot& slot = slots_[static_cast<size_t>(s)];
            if (slot.state == ArenaSlot::kTaken && std::strcmp(slot.name, name) == 0) return s;
        }
    return -1;
}

// Gives -1 for a spectator as well as when there is no main player, so callers must test the sign
// before using it as an index.
int ArenaRoom::GetMySlot() const {
    const char* mine = MyName();
    return mine ? FindSlotByName(mine) : -1;
}

int ArenaRoom::CountTeamMembers(int team) const {
    const int base = team == 0 ? 0 : kTeamSize;
    int n = 0;
    for (int i = base; i < base + kTeamSize; ++i) n += slots_[static_cast<size_t>(i)].state == ArenaSlot::kTaken;
    return n;
}

bool ArenaRoom::IsOwner() const {
    const char* mine = MyName();
    // Slot 0 is the owner's place, so ownership follows from who sits there and moves with a swap.
    return mine && slots_[0].state == ArenaSlot::kTaken && std::strcmp(slots_[0].name, mine) == 0;
}

std::string ArenaRoom::GetArenaOwnerName() {
    return open_ && slots_[0].state == ArenaSlot::kTaken ? std::string(slots_[0].name) : std::string();
}

// Wipes everything known about the room, then clears the fight state through LeaveRoom. Callers
// must run it before they store new room data, as it would erase that data otherwise.
void ArenaRoom::Reset() {
    header_ = ArenaEntry();
    header_.audienceChat = 1;
    slots_ = {};
    spectatorSide_ = 0;
    watching_ = false;
    open_ = false;
    LeaveRoom();
}

// Ends the fight without forgetting the room: header, slots and the watching flag survive, which
// lets OnArenaResult show the same room again. It clears the direct-entry and in-fight flags, so
// nothing that relies on them may follow.
void ArenaRoom::LeaveRoom() {
    if (CMainPlayer* me = Me()) me->ClearTeam();
    FireGameUiEvent(kUiOnArenaFight, UiEventArgs::Of(0));
    GameEvents().UiMessageBox(0, "Message", "");
    FireGameUiEvent(kUiOnArenaDamage, UiEventArgs::Of(0, std::string(), std::string()));
    inFight_ = false;
    countdown_ = 0;
    fightRunning_ = false;
    directEntry_ = 0;
    lockMs_ = 0;
}

void ArenaRoom::Tick(uint32_t ms) {
    if (lockMs_ <= 0) return;
    // A step as long as the rest goes straight to 0, so the lock does not turn negative: 300 ms
    // left and a tick of 500 give 0. Later ticks return at the top, which keeps the log line to
    // one per countdown.
    lockMs_ = ms >= static_cast<uint32_t>(lockMs_) ? 0 : lockMs_ - static_cast<int32_t>(ms);
    if (lockMs_ == 0) LogMessage("arena: the start countdown is over, the room is unlocked");
}

// Decides whether a room message concerns this client. Direct entry lets any room number through;
// otherwise the number must match and the room must be on screen or a fight under way. A refusal
// is reported back to the server, and the caller must return before touching any state.
bool ArenaRoom::Accepts(int arena) {
    if (directEntry_ == 1) return true;
    if (arena == header_.arena && (GameEvents().GetGlobalQuery(kQueryRoomShown) == 1 || inFight_)) return true;
    LogMessage("arena: a message of room %d refused (in room %d)", arena, header_.arena);
    CmdArenaAudienceChat(kRefuseCode, arena);
    return false;
}

void ArenaRoom::Refresh() {
    const int mine = GetMySlot();
    const int chat = header_.audienceChat;
    UiEventArgs a = UiEventArgs::Of(kTeamSize, kTeamSize, header_.spectators, header_.second);
    // Each branch adds three values, a text, a side and a flag, so the chat setting stays the
    // eighth argument. Fighters get an empty text, spectators the name of the side they watch. The
    // flag is 1 for home fighters other than slot 0, and for home-side spectators while the first
    // away slot is taken.
    if (mine >= 0 && mine < kTeamSize) a.Add(std::string()).Add(0).Add(mine != 0 ? 1 : 0);
    else if (mine >= kTeamSize) a.Add(std::string()).Add(1).Add(0);
    else if (spectatorSide_ == 0) a.Add(std::string("主队")).Add(0).Add(slots_[kTeamSize].state == ArenaSlot::kTaken ? 1 : 0);
    else a.Add(std::string("客队")).Add(1).Add(0);
    a.Add(chat);
    FireGameUiEvent(kUiOnArenaRoomRefresh, a);
}

void ArenaRoom::SystemLine(const std::string& text) { AddArenaChatLine(kArenaSystem, text.c_str(), ""); }

// Stores one member record. A negative slot is a spectator, who is merely counted and leaves no
// name behind; a slot beyond the last is ignored. An empty name marks the slot closed.
void ArenaRoom::FillSlot(const MsgBody& b, int at) {
    const int slot = b.I16(at);
    if (slot < 0) {
        ++header_.spectators;
        return;
    }
    if (slot >= kSlots) return;
    ArenaSlot& s = slots_[static_cast<size_t>(slot)];
    const std::string name = b.Text(at + 6, 32);
    std::snprintf(s.name, sizeof s.name, "%s", name.c_str());
    s.level = b.I16(at + 2);
    s.profession = b.I8(at + 4);
    s.gender = b.I8(at + 5);
    s.state = name.empty() ? ArenaSlot::kClosed : ArenaSlot::kTaken;
}

void ArenaRoom::OpenSlot(int slot) {
    if (slot >= 0 && slot < kSlots) slots_[static_cast<size_t>(slot)] = ArenaSlot();
}

void ArenaRoom::OnArenaCreated(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    // Sent before the outcome is read, so it goes out for a refused creation too. A negative first
    // number then brings the list back and leaves the room state untouched.
    FireGameUiEvent(kUiOnArenaCreated, UiEventArgs::Of(0));
    if (b.I32(0) < 0) {
        FireList(1);
        return;
    }
    Reset();
    open_ = true;
    header_.arena = b.I16(48);
    header_.mapId = b.I32(40);
    header_.minLevel = b.I16(36);
    header_.maxLevel = b.I16(38);
    header_.created = b.I16(44);
    header_.second = b.I16(46);
    header_.name = b.Text(4, 32);
    // No member record is read from this message, so the creator's own slot 0 is filled from the
    // main player.
    if (const CMainPlayer* me = Me()) {
        ArenaSlot& s = slots_[0];
        s.state = ArenaSlot::kTaken;
        std::snprintf(s.name, sizeof s.name, "%s", me->GetName());
        s.level = static_cast<int16_t>(me->Attrib().GetValue(kAttrLevel));
        s.profession = static_cast<int8_t>(me->GetProfession());
        s.gender = static_cast<int8_t>(me->GetGender());
    }
    FireRoom(1);
    Refresh();
}

void ArenaRoom::OnRoomInfo(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    if (b.I32(0) < 0) return;
    Reset();
    open_ = true;
    // Must follow Reset, which sets this flag to 0 by way of LeaveRoom.
    directEntry_ = b.I8(kRoomDirect);
    // The player counts as a spectator until the member loop finds his name in a fighter's slot.
    watching_ = true;
    // Read before the members, because FillSlot adds spectators to this header's count, which a
    // later read would overwrite.
    header_ = ArenaEntry::Read(b, kRoomHeader);
    // The members end where the direct-entry byte starts: ten at most.
    const int n = std::min(b.Entries(b.I16(kRoomCount), kRoomMembers, kMemberSize, kSlots),
                           (kRoomDirect - kRoomMembers) / kMemberSize);
    const char* mine = MyName();
    for (int i = 0; i < n; ++i) {
        const int at = kRoomMembers + i * kMemberSize;
        FillSlot(b, at);
        if (mine && b.I16(at) >= 0 && b.Text(at + 6, 32) == mine) watching_ = false;
    }
    // On direct entry the room is taken in without showing its window or touching the list.
    if (directEntry_ == 0) {
        FireList(0);
        FireRoom(1);
        Refresh();
    }
}

void ArenaRoom::OnSlotChanged(const uint8_t* body, int length, bool closed) {
    const MsgBody b(body, length);
    if (!Accepts(b.I16(0))) return;
    const int slot = b.I16(2);
    const std::string text = b.Text(4, 256);
    // Looked up before any slot is changed, since opening the slot would erase the name searched
    // for.
    const int mine = GetMySlot();
    // The player's own slot was taken away, so he is out of the room: all state is dropped, the
    // list comes back and the reason is shown as a system message, not as a chat line.
    if (mine >= 0 && slot == mine) {
        Reset();
        FireRoom(0);
        FireList(1);
        ShowSysMsgText(text.c_str());
        return;
    }
    if (slot >= 0 && slot < kSlots) {
        // Opening wipes the former occupant; a closed slot is then marked on top of the blank one,
        // so no old name remains in it.
        OpenSlot(slot);
        if (closed) slots_[static_cast<size_t>(slot)].state = ArenaSlot::kClosed;
    }
    Refresh();
    if (!text.empty()) SystemLine(text);
}

void ArenaRoom::OnMemberChange(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    if (!Accepts(b.I16(0))) return;
    const int from = b.I16(2), to = b.I16(4);
    const std::string name = b.Text(6, 32);
    // A source of -1 is a spectator changing sides, which moves no slot. Otherwise the two slots
    // trade contents, which also covers a move to an empty place.
    if (from == -1) {
        const char* mine = MyName();
        // The side is kept as the team's first slot number, 0 or kTeamSize, not as 0 or 1.
        if (watching_ && mine && name == mine) spectatorSide_ = to == 0 ? 0 : kTeamSize;
        SystemLine(Format(to == 0 ? "观战者%s切换到主队观战." : "观战者%s切换到客队观战.", name));
    } else if (from >= 0 && from < kSlots && to >= 0 && to < kSlots) {
        std::swap(slots_[static_cast<size_t>(from)], slots_[static_cast<size_t>(to)]);
    }
    // Comes after the swap, so the slot already holds the new captain's name.
    if (from >= 0 && to == kTeamSize) SystemLine(Format("%s当上了队长!", slots_[kTeamSize].name));
    Refresh();
}

void ArenaRoom::OnArenaChat(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    if (!Accepts(b.I16(0))) return;
    // Two 32-byte names lie at 3 and 35, and the text begins where the second ends, at 67.
    AddArenaChatLine(b.I8(2), b.Text(67, 1024).c_str(), b.Text(3, 32).c_str(), b.Text(35, 32).c_str());
}

void ArenaRoom::OnArenaStart(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    // The direct-start byte lets the message in without a room check, for a fight that begins
    // without the room having been shown.
    if (b.U8(kStartDirect) != 1 && !Accepts(b.I16(0))) return;
    CMainPlayer* me = Me();
    if (me) {
        const MsgBody team = b.From(kStartTeam);
        // The team block runs from 4 to 786, 782 bytes at most; a shorter message hands over what
        // it has.
        me->SetArenaTeam(std::span<const uint8_t>(team.data(), static_cast<size_t>(std::min(team.length(), kStartDirect - kStartTeam))));
    }
    // The raw count is kept, and the lock and the effects below bound it on their own. A count of
    // 5 locks for 5000 ms; a negative one locks nothing.
    countdown_ = b.I16(2);
    // Set before the room window closes: from then on Accepts lets messages of this room through
    // because of the in-fight flag, not because the room is shown.
    fightRunning_ = inFight_ = true;
    // The digits run a second each; a hostile count locks no longer than ten.
    lockMs_ = std::clamp(countdown_, 0, kMaxLockSeconds) * 1000;
    if (lockMs_ > 0) LogMessage("arena: the start countdown locks the room for %d ms", lockMs_);
    FireRoom(0);
    FireGameUiEvent(kUiOnFightRunning, UiEventArgs::Of(1));
    ItemServices& items = GetItemServices();
    items.SetQuestionActive(true);
    if (me) {
        // The start digits: ten effects a kind, whatever the server counts.
        const int digits = std::clamp(countdown_, 0, kDigitEffects);
        // Every digit plays two effects, one from each series, with the same index.
        for (int i = 0; i < digits; ++i) {
            items.PlayQuizScreenEffect(kFirstDigitEffect + i);
            items.PlayQuizScreenEffect(kSecondDigitEffect + i);
        }
        me->ChangeAction(kActionFight, true);
    }
    FireGameUiEvent(kUiOnArenaStart, UiEventArgs::Of(std::string()));
    if (watching_ && g_pGameData)
        g_pGameData->PostChatMsg(kEventActionHint, "", "观战提示: 拖拽鼠标左键可以移屏观看, 单击人物头像返回.", 0, 0);
    if (IsGmName(header_.host.c_str())) items.ClearCoolDowns();
}

void ArenaRoom::OnArenaResult(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    // The target and the actor display are put back before the room check, so this happens even if
    // the result itself is refused.
    DispatchGameEvent(kEventTargetLost, 0, 0);
    ActorDisplay().mode = ActorDisplay().arenaRestoreMode;
    if (!Accepts(b.I16(0))) return;
    // Must come after Accepts, which reads the in-fight and direct-entry flags cleared here.
    LeaveRoom();
    if (watching_) {
        if (g_pGameData) g_pGameData->SetViewOffset(0, 0);
        if (CMainPlayer* me = Me()) me->SetAction(0, 0, 0);
    }
    // A fighter who went over to watching still holds his slot and becomes a member again; a
    // spectator has no slot and goes on watching.
    if (GetMySlot() >= 0) watching_ = false;
    // 0 returns to the list and 1 to the room; other values open neither window.
    const int result = b.U8(3);
    if (result == 0) {
        FireList(1);
    } else if (result == 1) {
        FireRoom(1);
        Refresh();
    }
    TakeAction(kActionList);
}

void ArenaRoom::OnWatchStart() {
    if (g_pGameData) g_pGameData->SetViewOffset(0, 0);
    TakeAction(kActionWatch);
    // The slot is left as it is, so a fighter who starts to watch can still be told from a
    // spectator when the result comes.
    watching_ = true;
}

void ArenaRoom::OnRoomEvent(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    if (!Accepts(b.I16(0))) return;
    // The member record starts at byte 3, after the room number and the event code, so its slot is
    // at 3 and its name at 9.
    constexpr int kMember = 3;
    const int slot = b.I16(kMember);
    const std::string name = b.Text(kMember + 6, 32);
    switch (b.I8(2)) {
    case 1:
        FillSlot(b, kMember);
        SystemLine(Format(slot < 0 ? "观战者%s进入了竞技场!" : "%s进入了竞技场!", name));
        break;
    case 2:
        if (slot < 0) {
            // The count stops at 0 if more spectators leave than were counted.
            if (header_.spectators > 0) --header_.spectators;
            SystemLine(Format("观战者%s离开了竞技场!", name));
        } else if (slot < kSlots) {
            OpenSlot(slot);
            SystemLine(Format("%s离开了竞技场!", name));
        } else {
            SystemLine(std::string());
        }
        break;
    case 3: {
        const int held = FindSlotByName(name.c_str());
        if (held >= 0) {
            // The old slot is emptied before the new one is filled. This keeps the name from
            // standing in two slots, and when both are the same the fresh data is not wiped. A
            // name held by no slot changes nothing.
            OpenSlot(held);
            FillSlot(b, kMember);
        }
        if (slot == 0) SystemLine(Format("%s当上了场主!", name));
        else if (slot == kTeamSize) SystemLine(Format("%s当上了队长!", name));
        break;
    }
    case 4: header_.audienceChat = 1; break;
    case 5: header_.audienceChat = 0; break;
    default: break;
    }
    // Runs for each accepted event, so chat switches 4 and 5 show up at once.
    Refresh();
}

void ArenaRoom::OnRoomClosed(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    if (!Accepts(b.I16(0))) return;
    // The flag is read before it is cleared: a room entered directly showed no window from here,
    // so none is closed and the list is not opened.
    if (!directEntry_) {
        FireRoom(0);
        FireList(1);
    }
    directEntry_ = 0;
    open_ = false;
}

void ArenaRoom::OnPlayerUpdate(const uint8_t* body, int length) {
    if (CMainPlayer* me = Me())
        me->UpdateArenaTeam(std::span<const uint8_t>(body, body && length > 0 ? static_cast<size_t>(length) : 0));
}

void ArenaRoom::OnArenaStop() {
    // The in-fight flag stays up until the result arrives, as Accepts still needs it to let that
    // message through.
    fightRunning_ = false;
    lockMs_ = 0;
    FireGameUiEvent(kUiOnArenaFight, UiEventArgs::Of(1));
    FireGameUiEvent(kUiOnFightRunning, UiEventArgs::Of(0));
    GetItemServices().SetQuestionActive(false);
    TakeAction(0);
    // The action was just set to 0 for everyone; a watcher has to be put back into the watching
    // action.
    if (watching_) TakeAction(kActionWatch);
}

void ArenaRoom::OnDamageReport(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    if (!Accepts(b.I16(0))) return;
    char home[64], away[64];
    // The home total is at byte 2 and the away total right after it at 6. The leading 1 shows the
    // two lines; LeaveRoom sends 0 with empty texts.
    std::snprintf(home, sizeof home, "主队伤害: %d", b.I32(2));
    std::snprintf(away, sizeof away, "客队伤害: %d", b.I32(6));
    FireGameUiEvent(kUiOnArenaDamage, UiEventArgs::Of(1, std::string(home), std::string(away)));
}
