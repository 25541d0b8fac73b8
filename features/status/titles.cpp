/*
 * Keeps the player's ordinary, honour and attribute titles, with a current id for each list and
 * one current kind that picks among them. Entry data and server messages fill this state; title
 * list and title change messages then raise a game event, which the hook turns into a UI event.
 * Scripts reach the single manager through a file-level pointer, read the lists back as text, and
 * ask for changes that go out as requests without touching the local state. The tables must be
 * loaded before server data arrives, because the honour table decides whether a current id counts
 * as honour or attribute.
 */
#include "features/status/titles.h"

#include <algorithm>
#include <cstdio>
#include <memory>

extern "C" {
#include <lua.h>
}

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/msg_body.h"
#include "core/res_table.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "gameapi/game_api.h"
#include "gameapi/game_event_dispatch.h"
#include "gameapi/ui_event_fire.h"
#include "net/map_enter.h"
#include "net/requests/player_requests.h"
#include "ov_cs_layout.h"
#include "platform/clock.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_event_args.h"
#include "uires/ui_event_ids.h"
#include "world/game_event.h"
#include "world/item/item_mgr.h"

namespace titles {

// KindToIndex answers 0 both for kind 0 and for an unknown kind, so the table entry is compared
// again before the name is used. Kind 3 gives index 1 and the second name; kind 42 also gives
// index 0, but kKindTable[0] is not 42, so the result is empty.
const char* KindName(int kind) {
    static constexpr const char* kNames[kKindCount] = {"职业称号", "任务称号", "师徒称号", "家族称号", "荣誉称号",
                                                       "亲密称号", "圣火称号", "属性称号", ""};
    const int i = KindToIndex(kind);
    return kKindTable[i] == kind ? kNames[i] : "";
}

int KindToIndex(int kind) {
    for (int i = 0; i < kKindCount; ++i)
        if (kKindTable[i] == kind) return i;
    return 0;
}

}  // namespace titles

using namespace titles;

namespace {

TitleMgr* g_titles = nullptr;

// A 1-based position from the script; 1 when absent.
int PositionArg(lua_State* L, int index) { return ApiArgCount(L) >= index ? ApiArgInt(L, index) : 1; }

// The table must be on top of the stack at entry. Key and value are pushed above it, which puts it
// at -3 for lua_settable, and both are popped again, so calls can follow one another.
void SetTableText(lua_State* L, int key, const std::string& text) {
    lua_pushnumber(L, key);
    lua_pushlstring(L, text.data(), text.size());
    lua_settable(L, -3);
}
void SetFieldText(lua_State* L, const char* key, const std::string& text) {
    lua_pushlstring(L, text.data(), text.size());
    lua_setfield(L, -2, key);
}

int LuaSetPlayerTitle(lua_State* L) {
    if (g_titles && ApiArgCount(L) >= 1) g_titles->SetPlayerTitle(ApiArgInt(L, 1), PositionArg(L, 2));
    return 0;
}

// Returns five values: 1-based kind index, position of the current title, count, names, expiries.
// The first two describe the title being worn, while the last three follow the selector argument,
// so they may concern different lists.
int LuaGetPlayerTitle(lua_State* L) {
    if (!g_titles) return 0;
    const int selector = ApiArgCount(L) >= 1 ? ApiArgInt(L, 1) : 0;
    const TitleMgr& t = *g_titles;
    lua_pushnumber(L, KindToIndex(t.currentKind()) + 1);
    lua_pushnumber(L, t.CurrentPosition());
    const std::vector<int16_t> ids = t.SelectedIds(selector);
    lua_pushnumber(L, static_cast<lua_Number>(ids.size()));
    // An empty list gives nil for the names, not an empty table, so a script must check the count
    // or nil before indexing.
    if (ids.empty()) {
        lua_pushnil(L);
    } else {
        lua_newtable(L);
        for (size_t i = 0; i < ids.size(); ++i) SetTableText(L, static_cast<int>(i) + 1, t.TitleName(ids[i]));
    }
    // The expiries of the selected list itself (its own entries, not the
    // honour list's, whichever list was asked for).
    const std::vector<TimedTitle>* timed = t.SelectedTimed(selector);
    // Ordinary titles have no expiry, so they give nil here. An empty honour or attribute list
    // still gives an empty table, unlike the names above.
    if (selector == 0 || !timed) {
        lua_pushnil(L);
    } else {
        lua_newtable(L);
        for (size_t i = 0; i < timed->size(); ++i)
            SetTableText(L, static_cast<int>(i) + 1, TitleMgr::ExpiryText((*timed)[i].expiry));
    }
    return 5;
}

int LuaDelPlayerTaskTitle(lua_State* L) {
    if (g_titles && ApiArgCount(L) >= 1) g_titles->DelPlayerTaskTitle(ApiArgInt(L, 1));
    return 0;
}

int LuaDelPlayerHonorTitle(lua_State* L) {
    if (g_titles && ApiArgCount(L) >= 1) g_titles->DelPlayerHonorTitle(ApiArgInt(L, 1));
    return 0;
}

// The position is 0-based here, unlike the 1-based positions of the other script functions. A
// position outside the attribute list still returns a table with all three fields, holding a
// single space for the ability and empty text for the rest.
int LuaGetNatureTitleInfo(lua_State* L) {
    if (!g_titles) return 0;
    const int pos = ApiArgInt(L, 1);
    const auto& list = g_titles->attributeTitles();
    const bool in = pos >= 0 && pos < static_cast<int>(list.size());
    std::string desc;
    if (in)
        if (const uint8_t* r = g_titles->FindHonorAttr(list[static_cast<size_t>(pos)].id))
            desc = MsgBody::FieldText(r + kHonorDescAt, kHonorDescWidth);
    lua_newtable(L);
    SetFieldText(L, "natureability", g_titles->NatureAbility(pos));
    SetFieldText(L, "naturedesc", desc);
    SetFieldText(L, "naturetime", in ? TitleMgr::ExpiryText(list[static_cast<size_t>(pos)].expiry) : std::string());
    return 1;
}

constexpr ScriptName kNames[] = {
    {"SetPlayerTitle", LuaSetPlayerTitle},           {"GetPlayerTitle", LuaGetPlayerTitle},
    {"DelPlayerTaskTitle", LuaDelPlayerTaskTitle},   {"DelPlayerHonorTitle", LuaDelPlayerHonorTitle},
    {"GetNatureTitleInfo", LuaGetNatureTitleInfo},
};

// Reads count 7-byte entries from at (count clamped to the capacity and the body).
// Message 28 sub 9 (and the enter-game data's copy) as the server lays it out.
static_assert(kEntrySize == ov_cs::TimedTitle::kSize && kHonourCountAt == ov_cs::SvrTitleLists::honourCount &&
              kHonourListAt == ov_cs::SvrTitleLists::honours && kMaxHonour == ov_cs::SvrTitleLists::honours_count &&
              kCurrentAt == ov_cs::SvrTitleLists::current && kAttributeCountAt == ov_cs::SvrTitleLists::attributeCount &&
              kAttributeListAt == ov_cs::SvrTitleLists::attributes && kMaxAttribute == ov_cs::SvrTitleLists::attributes_count &&
              map_enter::kTitleListsSize == ov_cs::SvrTitleLists::kSize);

// Entries limits the announced count, so the loop stays within the capacity and the body. Each
// entry takes 7 bytes, of which the id and the expiry use six; the stride must stay kEntrySize and
// not the size of TimedTitle, which the compiler may pad.
std::vector<TimedTitle> ReadTimed(const MsgBody& b, int announced, int at, int capacity) {
    std::vector<TimedTitle> out;
    const int n = b.Entries(announced, at, kEntrySize, capacity);
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const MsgBody e = b.From(at + i * kEntrySize);
        out.push_back({e.I16(ov_cs::TimedTitle::id), e.I32(ov_cs::TimedTitle::expiry)});
    }
    return out;
}

// These own the tables, while the manager holds plain pointers into them. Whoever resets one must
// also clear or renew the manager's pointer.
std::unique_ptr<CResTable> g_titleTable, g_honourTable;

}  // namespace

void OnTitleGameEvent(uint32_t id, const GameEventArgs&) {
    if (id == kTitleEvent) FireGameUiEvent(kUiOnTitles, UiEventArgs());
}

TitleMgr::TitleMgr() { g_titles = this; }
// The pointer is cleared only if it still names this object, so destroying an older manager does
// not cut the scripts off from a newer one.
TitleMgr::~TitleMgr() {
    if (g_titles == this) g_titles = nullptr;
}

void TitleMgr::Install(FeatureModules& hub) {
    hub.Claim(WorldGroup::Titles, *this, Name());
    hub.Claim(MessageGroup::Titles, *this, Name());
    AddGameEventHook(GameEventHookSlot::kTitle, OnTitleGameEvent);
    hub.ClaimEntryModule(EntryModule::Titles, *this, Name());
}

void TitleMgr::LoadEntryModule(EntryModule module, const uint8_t* body, int length) {
    namespace me = map_enter;
    // The length check below covers the title lists, the last block read. This assertion keeps the
    // kind byte in front of them, so the same check covers it too.
    static_assert(me::kTitleKind < me::kTitleLists);
    if (module != EntryModule::Titles) return;
    // A new character starts with the kind its record gives, none when the
    // record is cut short.
    currentKind_ = 0;
    if (!body || length < me::kTitleLists + me::kTitleListsSize) return;
    SetOrdinaryTitles(body + me::kOrdinaryTitles, me::kOrdinaryTitlesSize);
    SetTitleLists(body + me::kTitleLists, me::kTitleListsSize);
    // A kind-4 title listed among the honour titles is kept as kind 7.
    const int kind = body[me::kTitleKind];
    // The current id is read from the block again because SetTitleLists stores it in one of two
    // fields and does not report which. Only wire kind 4 is split this way; other kinds are kept
    // as sent.
    const int16_t current = MsgBody(body + me::kTitleLists, me::kTitleListsSize).I16(kCurrentAt);
    currentKind_ = kind == kHonourKind && IsHonorTitle(current) ? kAttributeKind : kind;
}

void TitleMgr::Register(ScriptHost& host) {
    BindScriptNames(host, kNames);
    LoadTables();
}

void TitleMgr::LoadTables() {
    g_titleTable = std::make_unique<CResTable>("ov_title.bin");
    // A table that fails to load or has another record size is dropped, because the lookups use
    // fixed offsets. The manager then holds null and the lookups return empty results.
    if (!g_titleTable->IsLoaded() || !g_titleTable->RequireRecordSize(kTitleRecord)) g_titleTable.reset();
    g_honourTable = std::make_unique<CResTable>("ov_honorattr.bin");
    if (!g_honourTable->IsLoaded() || !g_honourTable->RequireRecordSize(kHonorRecord)) g_honourTable.reset();
    titles_ = g_titleTable.get();
    honours_ = g_honourTable.get();
}

void TitleMgr::OnRunEnd() {
    // The borrowed pointers are cleared before their owners, so no lookup can reach a destroyed
    // table.
    titles_ = honours_ = nullptr;
    g_titleTable.reset();
    g_honourTable.reset();
}

// The id packs a record key and a name slot: 305 is record 3, slot 5, at byte 4 + 5 * 32 = 164. A
// record holds 16 names, so ids whose last two digits are 16 to 99 name nothing.
std::string TitleMgr::TitleName(int id) const {
    // Ids are int16 on the wire: a negative one names nothing.
    if (id < 0 || !titles_ || id % 100 >= kNamesPerClass) return {};
    const auto* r = static_cast<const uint8_t*>(titles_->Find(id / 100));
    if (!r) return {};
    return MsgBody::FieldText(r + 4 + (id % 100) * kNameWidth, kNameWidth);
}

const uint8_t* TitleMgr::FindHonorAttr(int titleId) const {
    if (!honours_ || titleId <= 0) return nullptr;
    return static_cast<const uint8_t*>(honours_->Find(titleId));
}

// Having a record in the honour table is what makes an id an attribute title. With no table loaded
// every id counts as an honour title.
bool TitleMgr::IsHonorTitle(int titleId) { return FindHonorAttr(titleId) != nullptr; }

// The byte is signed, so 0xFF reads as -1. A missing record gives 0, which a caller cannot tell
// from a stored 0.
int TitleMgr::GetHonorAttrValue(int titleId) const {
    const uint8_t* r = FindHonorAttr(titleId);
    return r ? static_cast<int8_t>(r[kHonorValueAt]) : 0;
}

std::string TitleMgr::ExpiryText(int32_t seconds) {
    const platform::LocalTime t = platform::LocalTimeAt(seconds);
    char buf[64];
    std::snprintf(buf, sizeof buf, "到期时间:%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
    return buf;
}

// Joins the attribute text of up to six cards named by the title's honour record. A position
// outside the list gives a single space, while a missing record or item manager gives an empty
// string.
std::string TitleMgr::NatureAbility(int position) const {
    if (position < 0 || position >= static_cast<int>(attributeTitles_.size())) return " ";
    std::string out;
    const uint8_t* r = FindHonorAttr(attributeTitles_[static_cast<size_t>(position)].id);
    if (!r || !g_pItemMgr) return out;
    for (int i = 0; i < kHonorCards; ++i) {
        // Card ids sit 8 bytes apart from offset 5, so the third is at 5 + 2 * 8 = 21. They are
        // unaligned, hence the byte-wise load.
        const int32_t card = static_cast<int32_t>(bytes::LoadLe32(r + kHonorCardsAt + i * 8));
        if (card <= 0) continue;
        if (const uint8_t* c = g_pItemMgr->FindCardDesc(card)) WriteCardAttribs(out, c);
    }
    return out;
}

// Replaces both timed lists whole. The message carries one current id for the two of them, so only
// the matching field changes and the other keeps its last value.
void TitleMgr::SetTitleLists(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    honourTitles_ = ReadTimed(b, b.I16(kHonourCountAt), kHonourListAt, kMaxHonour);
    attributeTitles_ = ReadTimed(b, b.I16(kAttributeCountAt), kAttributeListAt, kMaxAttribute);
    const int16_t current = b.I16(kCurrentAt);
    if (IsHonorTitle(current))
        currentAttribute_ = current;
    else
        currentHonour_ = current;
    // The title window shows the new lists.
    DispatchGameEvent(kTitleEvent, 0, 0);
}

void TitleMgr::SetOrdinaryTitles(const uint8_t* block, int length) {
    // The count takes 2 bytes and the list has room for 128 ids of 2 bytes, so the current id
    // follows at 2 + 256 = 258, however many ids are in use.
    constexpr int kCurrentOrdinaryAt = 258;
    const MsgBody b(block, length);
    const int n = b.Entries(b.I16(0), 2, 2, kMaxOrdinary);
    ordinaryTitles_.clear();
    for (int i = 0; i < n; ++i) ordinaryTitles_.push_back(b.I16(2 + i * 2));
    currentOrdinary_ = b.I16(kCurrentOrdinaryAt);
}

void TitleMgr::OnTitleChange(const uint8_t* body, int length) {
    namespace f = ov_cs::SvrTitleChange;
    const MsgBody b(body, length);
    const int op = b.U8(f::op), kind = b.U8(f::kind);
    const int16_t id = b.I16(f::titleId);
    // Op 0 changes the current title, op 1 removes an owned one, and op 2 adds an ordinary title
    // and makes it current. An op outside these changes nothing but still raises the event.
    switch (op) {
    case 0:
        currentKind_ = kind;
        if (kind == kHonourKind) {
            if (IsHonorTitle(id))
                currentAttribute_ = id;
            else
                currentHonour_ = id;
        } else {
            currentOrdinary_ = id;
        }
        break;
    case 1:
        if (kind == kHonourKind) {
            // The id may already be gone, so the end iterator is checked before erasing. Only the
            // first match is removed.
            auto it = std::find_if(honourTitles_.begin(), honourTitles_.end(), [&](const TimedTitle& t) { return t.id == id; });
            if (it != honourTitles_.end()) honourTitles_.erase(it);
        } else {
            auto it = std::find(ordinaryTitles_.begin(), ordinaryTitles_.end(), id);
            if (it != ordinaryTitles_.end()) ordinaryTitles_.erase(it);
        }
        break;
    case 2:
        currentKind_ = kind;
        currentOrdinary_ = id;
        // An id already owned is not listed twice, and the list stops growing at 128 entries; the
        // title becomes current in either case.
        if (std::find(ordinaryTitles_.begin(), ordinaryTitles_.end(), id) == ordinaryTitles_.end() &&
            static_cast<int>(ordinaryTitles_.size()) < kMaxOrdinary)
            ordinaryTitles_.push_back(id);
        break;
    default: break;
    }
    DispatchGameEvent(kTitleEvent, 0, 0);
}

std::vector<int16_t> TitleMgr::SelectedIds(int selector) const {
    std::vector<int16_t> out;
    if (const std::vector<TimedTitle>* timed = SelectedTimed(selector)) {
        for (const TimedTitle& t : *timed) out.push_back(t.id);
        return out;
    }
    return ordinaryTitles_;
}

const std::vector<TimedTitle>* TitleMgr::SelectedTimed(int selector) const {
    if (selector == 1) return &honourTitles_;
    if (selector == 2) return &attributeTitles_;
    return nullptr;
}

// Every kind except honour and attribute shares the ordinary id.
int16_t TitleMgr::CurrentIdOfKind(int kind) const {
    if (kind == kHonourKind) return currentHonour_;
    if (kind == kAttributeKind) return currentAttribute_;
    return currentOrdinary_;
}

// Finds the current id in the list that belongs to the current kind. With ids 5, 9, 12 and current
// 9 the answer is 2; an absent id also gives 1, so 1 does not prove a match.
int TitleMgr::CurrentPosition() const {
    const int16_t current = CurrentIdOfKind(currentKind_);
    const std::vector<int16_t> ids = SelectedIds(currentKind_ == kHonourKind ? 1 : currentKind_ == kAttributeKind ? 2 : 0);
    const auto it = std::find(ids.begin(), ids.end(), current);
    return it == ids.end() ? 1 : static_cast<int>(it - ids.begin()) + 1;
}

// The found flag is needed because the 0 returned for a bad position is not an error code in
// itself. Kinds without a list of their own look in the ordinary one.
int16_t TitleMgr::IdAt(int kind, int position, bool* found) const {
    const std::vector<int16_t> ids = SelectedIds(kind == kHonourKind ? 1 : kind == kAttributeKind ? 2 : 0);
    *found = position >= 1 && position <= static_cast<int>(ids.size());
    return *found ? ids[static_cast<size_t>(position - 1)] : 0;
}

// Turns the script's index into a kind, so index 2 means kind 3, and sends the request. The
// current fields stay as they are until the server's answer reaches OnTitleChange.
void TitleMgr::SetPlayerTitle(int index, int position) {
    if (index < 1 || index > kKindCount) {
        LogMessage("SetPlayerTitle: kind index %d outside 1..%d refused", index, kKindCount);
        return;
    }
    const int kind = kKindTable[index - 1];
    bool found = false;
    const int16_t id = IdAt(kind, position, &found);
    // A title of the listed kinds must exist at the position; the others
    // carry no title of their own (the id goes out as the server expects).
    if (!found && (kind == kTaskKind || kind == kHonourKind || kind == kAttributeKind)) {
        LogMessage("SetPlayerTitle: no title at position %d of kind %d", position, kind);
        return;
    }
    const int16_t current = CurrentIdOfKind(currentKind_);
    if (kind == currentKind_) {
        if (kind == kAttributeKind) {
            if (id == current) return;
            // Kind 7 exists only on this side; the request carries kind 4, and the id alone tells
            // the two apart.
            CmdPlayerTitle(0, kHonourKind, id);
            ShowSysMsg("设置当前称号为: %s", TitleName(id).c_str());
            return;
        }
        // Choosing a kind again that has no list of its own changes nothing, so no request goes
        // out. For task and honour titles the id decides.
        if (kind != kTaskKind && kind != kHonourKind) return;
        if (id == current) return;
    } else if (kind == kAttributeKind) {
        CmdPlayerTitle(0, kHonourKind, id);
        ShowSysMsg("设置当前称号为: %s", TitleName(id).c_str());
        return;
    }
    CmdPlayerTitle(0, kind, id);
    if (kind == kHiddenKind)
        ShowSysMsg("当前称号已隐藏");
    else if (kind == kTaskKind || kind == kHonourKind)
        ShowSysMsg("设置当前称号为: %s", TitleName(id).c_str());
    else
        ShowSysMsg("设置当前称号为: %s", KindName(kind));
}

// Sends op 1 with the id at that position and leaves the list alone; the entry goes when
// OnTitleChange receives the removal.
void TitleMgr::DelPlayerTaskTitle(int position) {
    if (position < 1 || position > static_cast<int>(ordinaryTitles_.size())) return;
    CmdPlayerTitle(1, kTaskKind, ordinaryTitles_[static_cast<size_t>(position - 1)]);
}

// Honour titles are deleted with op 3, not the op 1 used for task titles.
void TitleMgr::DelPlayerHonorTitle(int position) {
    if (position < 1 || position > static_cast<int>(honourTitles_.size())) return;
    CmdPlayerTitle(3, kHonourKind, honourTitles_[static_cast<size_t>(position - 1)].id);
}
