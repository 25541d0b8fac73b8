/*
 * Turns server message 45 into the state the family screens read: the player's own family with its
 * members, links and positions, a separate list of families, land votes and revenue. ServerMsg45
 * passes a message to the current manager, OnFamilyMsg picks a handler by sub-type, and the
 * handler changes the stored state before raising a game event, which OnFamilyUiEvent can turn
 * into a UI event. List widgets then pull their rows through GetListRow. Requests leave through
 * the Cmd functions without changing the family data here. The constructor publishes the global
 * pointer and Install connects the handlers.
 */
#include "features/social/family_mgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/msg_body.h"
#include "core/res_table.h"
#include "display/include/image.h"
#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"
#include "features/social/fm_activity.h"
#include "gameapi/game_event_dispatch.h"
#include "gameapi/ui_event_fire.h"
#include "gfx/bmp_file.h"
#include "gfx/pixel.h"
#include "gfx/sprite_image.h"
#include "gfx/sprite_set.h"
#include "gfx/tga_file.h"
#include "net/requests/family_requests.h"
#include "net/world/actor_npc_interact.h"
#include "ov_cs_layout.h"
#include "ui/widget/ui_event_args.h"
#include "uires/ui_event_ids.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/map/map_state.h"
#include "world/msg_queue.h"
#include "world/player/main_player.h"

namespace {

// Set by the constructor and cleared by the destructor. The plain function callbacks have no
// object of their own and reach the manager through it.
FamilyMgr* g_family = nullptr;

namespace L = ov_cs;

// Message 45: the sub-type byte, then the sub-type's record.
constexpr int kData = L::SvrMessage45::data;
// These offsets count from the start of the whole message body, not from the sub-type's record, so
// they go with the full MsgBody and not with one rebased by From.
constexpr int kSub0Info = kData + L::FmMyFamily::info, kSub0MemberCount = kData + L::FmMyFamily::memberCount,
              kSub0Members = kData + L::FmMyFamily::members, kSub0AllyCount = kData + L::FmMyFamily::allyCount,
              kSub0Allies = kData + L::FmMyFamily::allies, kSub0HostileCount = kData + L::FmMyFamily::hostileCount,
              kSub0Hostiles = kData + L::FmMyFamily::hostiles, kSub0PositionCount = kData + L::FmMyFamily::positionCount,
              kSub0Positions = kData + L::FmMyFamily::positions;
// Pins the message layout at compile time. The positions start one byte after their count, 27975
// and 27976, which is why that count is read as a single byte.
static_assert(kSub0MemberCount == 4565 && kSub0AllyCount == 25567 && kSub0PositionCount == 27975 && kSub0Positions == 27976);
constexpr int kMemberCountAt = kData + L::FmMembers::count, kMembersAt = kData + L::FmMembers::members;
// The members start two bytes after their count, 25 and 27, which matches the 16-bit read in
// OnMembers.
static_assert(kMemberCountAt == 25 && kMembersAt == 27);
// The block kept whole is the message's own record.
static_assert(L::FmInfo::kSize == FamilyMgr::kInfoSize && L::FmInfo::leader == FamilyMgr::kLeader &&
              L::FmInfo::state == FamilyMgr::kState && L::FmInfo::logo == FamilyMgr::kLogo &&
              L::FmInfo::emblemLength == FamilyMgr::kEmblemLength && L::FmInfo::emblem == FamilyMgr::kEmblem &&
              L::FmInfo::emblem_count == FamilyMgr::kEmblemMax && L::FmInfo::house == FamilyMgr::kHouse &&
              L::FmInfo::money == FamilyMgr::kMoney && L::FmInfo::money2 == FamilyMgr::kMoney2 &&
              L::FmInfo::popularity == FamilyMgr::kPopularity && L::FmInfo::exState == FamilyMgr::kExState &&
              L::FmInfo::successor == FamilyMgr::kSuccessor && L::FmInfo::memberCount == FamilyMgr::kMemberCount &&
              L::FmInfo::prestige == FamilyMgr::kPrestige && L::FmInfo::level == FamilyMgr::kLevel &&
              L::FmInfo::grade == FamilyMgr::kGrade && L::FmInfo::createTime == FamilyMgr::kCreateTime &&
              L::FmInfo::familyId == FamilyMgr::kFamilyId && L::FmInfo::name == FamilyMgr::kName);
// The read loops step through arrays by the sizes of these types, so a size that differs from the
// message layout would shift every entry after the first.
static_assert(L::FmMemberRecord::kSize == FamilyMember::kSize && L::FmLink::kSize == FamilyLink::kSize &&
              L::FmPosition::kSize == CustomPosition::kSize && L::FmListEntry::kSize == FamilyListEntry::kWireSize &&
              L::FmLandVote::kSize == LandVoteEntry::kSize);
// The caps on the stored lists equal the places in the message arrays, so one limit serves both
// for reading a list and for storing it.
static_assert(L::FmMyFamily::members_count == FamilyMgr::kMaxMembers && L::FmMyFamily::allies_count == FamilyMgr::kMaxLinks &&
              L::FmMyFamily::positions_count == FamilyMgr::kMaxPositions && L::FmLinks::links_count == FamilyMgr::kMaxLinks &&
              L::FmLandVotes::entries_count == FamilyMgr::kLandVoteSlots);
constexpr int kQueryListOpen = 12, kQueryMembers = 135;
constexpr uint32_t kRefreshWaitMs = 10000;
constexpr double kRelationQueryGap = 15.0;

// Tables: 0 ov_famperm, 1 ov_famposperm, 2 ov_famlevelperm, 3 ov_famstash.
enum Table { kPerm = 0, kPosPerm = 1, kLevelPerm = 2, kStash = 3 };
// The order must follow the Table enum, because LoadTables fills tables_ by this index and the
// readers look tables up by the enum value.
constexpr const char* kTableNames[4] = {"ov_famperm.bin", "ov_famposperm.bin", "ov_famlevelperm.bin",
                                        "ov_famstash.bin"};
// The furthest byte each reader takes.
constexpr int kTableBytes[4] = {54, 284, 32, 24};

// Indexed by stash level minus one, so level 1 takes the first name and level 10 the last.
const char* const kStashNames[10] = {"一级仓库", "二级仓库", "三级仓库", "四级仓库", "五级仓库",
                                     "六级仓库", "七级仓库", "八级仓库", "九级仓库", "十级仓库"};

// The sub-message registry takes a plain function. A message that arrives while no manager exists
// is dropped.
void ServerMsg45(const uint8_t* body, int length) {
    if (g_family) g_family->OnFamilyMsg(body, length);
}

// The subs this module reads: 0-17 and 22-30 (18 is the world's stash,
// 19-21 and 31 up belong to the activities and the land war).
bool IsOwnSub(int sub) { return (sub >= 0 && sub <= 17) || (sub >= 22 && sub <= 30); }

// Null until game data and a main player exist, so the callers test the result before use.
CMainPlayer* Me() { return g_pGameData ? g_pGameData->mainPlayer() : nullptr; }

int64_t Le64(const uint8_t* p) { return static_cast<int64_t>(bytes::LoadLe64(p)); }

template <class T>
int Compare(const T& a, const T& b) {
    // Built on less-than alone and returns -1, 0 or 1. A subtraction could overflow for the 32-bit
    // and 64-bit fields compared here.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Three-way comparison for one sort column. An unknown key makes members equal, so the stable sort
// leaves their order as it was.
int CompareMembers(const FamilyMember& a, const FamilyMember& b, int key) {
    switch (key) {
    case 0: return a.name.compare(b.name);
    case 1: return a.posName.compare(b.posName);
    case 2: return Compare(a.level, b.level);
    case 3: return Compare(a.contribution, b.contribution);
    case 4: return Compare(a.profession, b.profession);
    case 5: return Compare(a.key5, b.key5);
    case 6: return Compare(a.key6, b.key6);
    default: return 0;
    }
}

int CompareFamilies(const FamilyListEntry& a, const FamilyListEntry& b, int key) {
    switch (key) {
    // The relation is not part of the wire entry. SortFamilyList fills it in just before sorting
    // by this key.
    case 0: return Compare(a.relation, b.relation);
    case 1: return a.name().compare(b.name());
    case 2: return Compare(a.level(), b.level());
    case 3: return Compare(a.memberCount(), b.memberCount());
    case 4: return Compare(a.prestige(), b.prestige());
    case 5: return Compare(a.money(), b.money());
    case 6: return Compare(a.createTime(), b.createTime());
    default: return 0;
    }
}

std::string Field(const uint8_t* p, int width) { return MsgBody::FieldText(p, width); }

void Event(uint32_t id, int32_t a, int32_t b = 0) { DispatchGameEvent(id, a, b); }

// A list longer than its places keeps what fits, as the codec does with
// counted lists, and says so.
int Kept(const MsgBody& b, const char* list, int announced, int at, int entrySize, int places) {
    // The log line reports the cut, while Entries supplies the count to use. Callers loop up to
    // that count and read whole entries, so the announced number must not be used as the loop
    // bound.
    if (announced > places) LogMessage("FamilyMgr: %s of %d sent; the first %d kept", list, announced, places);
    return b.Entries(announced, at, entrySize, places);
}

}  // namespace

// ---- records ---------------------------------------------------------------------

namespace {
namespace E = L::FmListEntry;
int32_t EntryI32(const uint8_t* raw, int at) { return static_cast<int32_t>(bytes::LoadLe32(raw + at)); }
}  // namespace

// An entry stays in its wire form and its fields are decoded on each call. That lets sub-type 13
// update a family by replacing the raw bytes alone.
std::string FamilyListEntry::name() const { return Field(raw.data() + E::name, E::name_count); }
int32_t FamilyListEntry::createTime() const { return EntryI32(raw.data(), E::createTime); }
int32_t FamilyListEntry::familyId() const { return EntryI32(raw.data(), E::familyId); }
int32_t FamilyListEntry::prestige() const { return EntryI32(raw.data(), E::prestige); }
int FamilyListEntry::level() const { return static_cast<int8_t>(raw[E::level]); }
int32_t FamilyListEntry::grade() const { return EntryI32(raw.data(), E::grade); }
int FamilyListEntry::memberCount() const { return static_cast<int16_t>(bytes::LoadLe16(raw.data() + E::memberCount)); }
int64_t FamilyListEntry::money() const { return Le64(raw.data() + E::money); }
int32_t FamilyListEntry::popularity() const { return EntryI32(raw.data(), E::popularity); }

// Decodes one member record from its own start, so the offsets are relative to p. Sub-types 8 and
// 9 pass length 0 when the record does not lie wholly inside the message.
FamilyMember FamilyMember::Read(const uint8_t* p, int length) {
    namespace r = L::FmMemberRecord;
    const MsgBody b(p, length);
    FamilyMember m;
    m.name = b.Text(r::name, r::name_count);
    m.profession = b.I8(r::profession);
    m.key5 = b.I16(r::key5);
    m.contribution = b.I32(r::contribution);
    // Read as signed because GetMemberRank treats a negative level as having no rank.
    m.level = b.I8(r::level);
    m.position = b.U8(r::position);
    m.posName = b.Text(r::posName, r::posName_count);
    m.memberId = b.I32(r::memberId);
    m.flags = b.U8(r::flags);
    m.sex = b.U8(r::sex);
    m.key6 = b.I32(r::key6);
    return m;
}

// Formats in the machine's local time zone, so one timestamp can show different dates on two
// machines. A failed conversion, or a result that does not fit the 32-byte buffer, gives the fixed
// text 0/0/0.
std::string FormatFamilyDate(int32_t time, const char* format) {
    char date[32];
    const time_t t = time;
    struct tm local {};
    if (!localtime_r(&t, &local) || std::strftime(date, sizeof date, format, &local) == 0) return "0/0/0";
    return date;
}

FamilyLink FamilyLink::Read(const uint8_t* p, int length) {
    namespace r = L::FmLink;
    const MsgBody b(p, length);
    // The braces fill the struct by position: name, creation time, then id. Creation time and id
    // together identify a family in GetFamilyRelationAt.
    return {b.Text(r::name, r::name_count), b.I32(r::createTime), b.I32(r::familyId)};
}

CustomPosition CustomPosition::Read(const uint8_t* p, int length) {
    namespace r = L::FmPosition;
    const MsgBody b(p, length);
    return {b.U8(r::id), b.Text(r::name, r::name_count), b.I8(r::rightLevel)};
}

// Splits by thousands: 1234567 gives 1 gold, 234 silver and 567 copper. For a negative amount the
// nonzero parts are negative, since C++ division truncates toward zero.
MoneySplit SplitMoney(int64_t v) { return {v / 1000000, (v % 1000000) / 1000, v % 1000}; }

// ---- life ------------------------------------------------------------------------

FamilyMgr::FamilyMgr() {
    // The newest manager becomes the one that callbacks use.
    g_family = this;
    LoadTables();
    ClearMyFamily();
}

FamilyMgr::~FamilyMgr() {
    // A manager that has already been replaced must not clear the pointer or the handlers that now
    // serve its successor.
    if (g_family != this) return;
    g_family = nullptr;
    // A sub-type is released only if it still points at this module's handler, so a handler
    // registered later by other code stays in place.
    for (int sub = 0; sub < 64; ++sub)
        if (IsOwnSub(sub) && RegisteredServerSubMessage(45, sub) == &ServerMsg45) RegisterServerSubMessage(45, sub, nullptr);
}

FamilyMgr* FamilyMgr::Instance() { return g_family; }

void FamilyMgr::LoadTables() {
    for (int i = 0; i < 4; ++i) {
        auto t = std::make_unique<CResTable>(kTableNames[i]);
        // A table that fails to load or fails the record size check stays null. TableCount then
        // gives 0 and TableRecord gives null, so the lookups fall back to their defaults.
        if (t->IsLoaded() && t->RequireRecordSize(kTableBytes[i])) tables_[i] = std::move(t);
    }
}

int FamilyMgr::TableCount(int which) const { return tables_[which] ? tables_[which]->count : 0; }

// Null covers both a missing table and an index outside it. The level lookups rely on this: they
// pass level - 1, so level 0 becomes index -1 and is refused here.
const uint8_t* FamilyMgr::TableRecord(int which, int i) const {
    if (!tables_[which] || i < 0 || i >= tables_[which]->count) return nullptr;
    return static_cast<const uint8_t*>(tables_[which]->GetAt(i));
}

// Connects the manager to world results, messages, questions, list rows, the emblem widget and
// message 45. Row kinds claimed here need a matching case in GetListRow, or their lists stay
// empty.
void FamilyMgr::Install(FeatureModules& hub) {
    hub.Claim(WorldGroup::Family, *this, Name());
    hub.Claim(WorldGroup::FamilyLists, *this, Name());
    hub.Claim(MessageGroup::Family, *this, Name());
    hub.ClaimFamilyQuestions(*this);
    for (int kind : {kRowFamilies, kRowMembers, kRowMemberNames, kRowMemberNames2, kRowStash, kRowLandVotes})
        hub.ClaimListRows(kind, *this, Name());
    hub.ClaimFeatureWidget(kWidgetEmblem, *this, Name());
    for (int sub = 0; sub <= 30; ++sub)
        if (IsOwnSub(sub)) RegisterServerSubMessage(45, sub, &ServerMsg45);
    // The hook is a static function, so it reaches the object's stash mode through g_family.
    AddGameEventHook(GameEventHookSlot::kFamily, &FamilyMgr::OnFamilyUiEvent);
}

// Empties the family list as well as the family itself, so the next character does not start with
// data that belonged to the one before.
void FamilyMgr::OnCharacterChosen() {
    ClearFamilyList();
    ClearMyFamily();
}

// ---- the family list ---------------------------------------------------------------

const FamilyListEntry* FamilyMgr::GetFamilyAt(int i) const {
    // The pointer leads into list_, so it must not be kept across a page, a sort or a removal.
    return i >= 0 && i < GetFamilyCount() ? &list_[static_cast<size_t>(i)] : nullptr;
}

int FamilyMgr::FindFamilyIndex(const std::string& name) const {
    for (size_t i = 0; i < list_.size(); ++i)
        if (list_[i].name() == name) return static_cast<int>(i);
    return -1;
}

const FamilyListEntry* FamilyMgr::FindFamily(const std::string& name) const { return GetFamilyAt(FindFamilyIndex(name)); }

// The target is the index the entry has after the move. With A B C D, moving 0 to 2 erases A and
// inserts it at 2, giving B C A D. Returns 1 for a move, and 0 for a bad index or when both are
// equal.
int FamilyMgr::MoveFamily(int from, int to) {
    const int n = GetFamilyCount();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return 0;
    FamilyListEntry e = list_[static_cast<size_t>(from)];
    list_.erase(list_.begin() + from);
    list_.insert(list_.begin() + to, e);
    return 1;
}

void FamilyMgr::ClearFamilyList() {
    list_.clear();
    // With the flag left set, the next page would be taken as the start of a new list.
    listComplete_ = false;
}

// Matches on creation time and id together rather than on the name. Returns 0 for an ally, 1 for a
// hostile, 2 for neither and -1 for a missing row. Allies are searched first, so an entry in both
// lists counts as an ally.
int FamilyMgr::GetFamilyRelationAt(int i) const {
    const FamilyListEntry* e = GetFamilyAt(i);
    if (!e) return -1;
    const int32_t t = e->createTime(), id = e->familyId();
    for (const FamilyLink& l : allies_)
        if (l.createTime == t && l.familyId == id) return 0;
    for (const FamilyLink& l : hostiles_)
        if (l.createTime == t && l.familyId == id) return 1;
    return 2;
}

// One change of the list can be announced in two ways: a zero answer to the query raises the
// detail event with 1, and another answer raises the list event.
void FamilyMgr::ListEvent() {
    if (GameEvents().GetGlobalQuery(kQueryListOpen) == 0) Event(kEventDetail, 1);
    else Event(kEventList, 0);
}

// Remembers the key so that a list completed later is sorted by the same column, then sorts,
// announces and reverses the direction. Two calls in a row with one key give ascending and then
// descending order, or the reverse, depending on the starting direction.
void FamilyMgr::SortFamilyList(int key) {
    familySortKey_ = key;
    // The cached relation is refreshed just for this key. Other sorts leave it alone, so it should
    // not be read as the current relation elsewhere.
    if (key == 0)
        for (FamilyListEntry& e : list_) e.relation = GetRelationByName(e.name());
    const bool ascending = familyAscending_;
    // Descending order swaps the test instead of reversing the result, so families with equal
    // values keep their relative order in both directions.
    std::stable_sort(list_.begin(), list_.end(), [key, ascending](const FamilyListEntry& a, const FamilyListEntry& b) {
        const int c = CompareFamilies(a, b, key);
        return ascending ? c < 0 : c > 0;
    });
    ListEvent();
    familyAscending_ = !familyAscending_;
}

// Gathers a list that arrives in pages. With a total of 25 and pages of 10, 10 and 5, the count
// goes 10, 20, 25, and the third page completes and sorts the list. Until then no event is raised.
void FamilyMgr::OnListPage(const MsgBody& b) {
    namespace f = L::FmListPage;
    const int total = b.I16(kData + f::total);
    // A page that follows a complete list starts a new one. Clearing here rather than on
    // completion keeps the old list on view until fresh data arrives.
    if (listComplete_) list_.clear();
    const int n = Kept(b, "a family list page", b.I16(kData + f::count), kData + f::entries, FamilyListEntry::kWireSize, f::entries_count);
    for (int i = 0; i < n; ++i) {
        FamilyListEntry e;
        b.Copy(kData + f::entries + i * FamilyListEntry::kWireSize, e.raw.data(), FamilyListEntry::kWireSize);
        list_.push_back(e);
    }
    listComplete_ = false;
    // A list that reached or passed its total is whole (a total smaller than
    // what already arrived must not leave it growing page after page).
    if (GetFamilyCount() >= total) {
        // An empty page with total 0 also gets here, because 0 >= 0, so an empty result still
        // counts as complete and raises its event.
        listComplete_ = true;
        SortFamilyList(familySortKey_);
    }
}

// ---- my family -----------------------------------------------------------------------

void FamilyMgr::ClearMyFamily() {
    // Resets what belongs to the player's own family and leaves the list of families alone. An
    // empty members_ is what Refresh and GetMemberRank take as not being in a family, and the
    // relation map has to go together with the links it is built from.
    info_.fill(0);
    joinDeny_ = 0;
    members_.clear();
    allies_.clear();
    hostiles_.clear();
    positions_.clear();
    relationByName_.clear();
}

std::string FamilyMgr::InfoText(int at, int width) const { return Field(info_.data() + at, width); }
int32_t FamilyMgr::InfoI32(int at) const { return static_cast<int32_t>(bytes::LoadLe32(info_.data() + at)); }
int64_t FamilyMgr::InfoI64(int at) const { return Le64(info_.data() + at); }
// A 16-bit set of flags. Mask 6 covers the two bits that govern the leader and successor display,
// bit value 16 gives the join refusal setting, and 32 is tested by IsLeaderWarFlag.
int FamilyMgr::ExState() const { return bytes::LoadLe16(info_.data() + kExState); }

void FamilyMgr::SetInfoText(int at, int width, const std::string& text) {
    // Clearing the whole field first removes the tail of a longer old text. At most width - 1
    // bytes are then copied, 31 for a width of 32, so the field keeps a closing zero.
    std::memset(info_.data() + at, 0, static_cast<size_t>(width));
    std::memcpy(info_.data() + at, text.data(), std::min(text.size(), static_cast<size_t>(width - 1)));
}

// Lookups by name read this map and not the link lists, so it must be rebuilt after a change to
// either list. ReplaceLinks, OnMyFamily and OnFieldUpdate do so.
void FamilyMgr::RebuildRelations() {
    relationByName_.clear();
    for (const FamilyLink& l : hostiles_) relationByName_[l.name] = 1;
    for (const FamilyLink& l : allies_) relationByName_[l.name] = 0;  // an ally wins over a hostile
}

// Uses the codes 0 for ally, 1 for hostile and 2 for neither, and gives 2 for an unknown name.
// GetFamilyRelation translates these into a different set.
int FamilyMgr::GetRelationByName(const std::string& name) const {
    auto it = relationByName_.find(name);
    return it == relationByName_.end() ? 2 : it->second;
}

bool FamilyMgr::IsFamilyMember(const std::string& name) const {
    const CMainPlayer* me = Me();
    // The player's own name counts as a member even while the member list is empty.
    if (me && name == me->GetName()) return true;
    return FindMember(name) != nullptr;
}

const FamilyMember* FamilyMgr::FindMember(const std::string& name) const {
    // The returned pointer leads into members_ and is good only until that list is sorted,
    // replaced or changed.
    for (const FamilyMember& m : members_)
        if (m.name == name) return &m;
    return nullptr;
}

int32_t FamilyMgr::GetMemberId(const std::string& name) const {
    const FamilyMember* m = FindMember(name);
    // 0 stands for a name that is not in the list.
    return m ? m->memberId : 0;
}

const CustomPosition* FamilyMgr::FindPosition(const std::string& name) const {
    for (const CustomPosition& p : positions_)
        if (p.name == name) return &p;
    return nullptr;
}

const CustomPosition* FamilyMgr::FindPositionById(int id) const {
    for (const CustomPosition& p : positions_)
        if (p.id == id) return &p;
    return nullptr;
}

// Ids 1, 2 and 10 are their own rank, and another id takes the right level of its custom position.
// An id with no such position falls back to 10.
int FamilyMgr::PositionRank(int position) const {
    if (position == 1 || position == 2 || position == 10) return position;
    const CustomPosition* p = FindPositionById(position);
    return p ? p->rightLevel : 10;
}

// Takes the rank of the member's position and lowers the number to the level's cap if that is
// smaller. Position rank 10 with cap 5 gives 5, while rank 2 with cap 5 stays 2. An unknown member
// or a negative level gives -1.
int FamilyMgr::GetMemberRank(const std::string& name) const {
    const FamilyMember* m = members_.empty() ? nullptr : FindMember(name);
    if (!m) return -1;
    int rank = PositionRank(m->position);
    if (m->level < 0) return -1;
    const int cap = GetLevelRankCap(m->level);
    // GetLevelRankCap returns -1 when the level has no record, and the cap >= 0 test keeps that
    // from being taken as a rank.
    if (cap >= 0 && cap < rank) rank = cap;
    return rank;
}

int FamilyMgr::GetMyRank() const {
    const CMainPlayer* me = Me();
    return me ? GetMemberRank(me->GetName()) : -1;
}

// Answers only for kinds 5 and 6, which are stored in bytes 9 and 10 of the permission record
// whose first four bytes hold the player's rank. The first matching record decides, and a rank
// without a record has no permission.
bool FamilyMgr::HasPermission(int kind) const {
    if (kind != 5 && kind != 6) return false;
    const int rank = GetMyRank();
    for (int i = 0; i < TableCount(kPerm); ++i) {
        const uint8_t* r = TableRecord(kPerm, i);
        if (static_cast<int32_t>(bytes::LoadLe32(r)) == rank) return r[kind == 5 ? 9 : 10] == 1;
    }
    return false;
}

// Levels count from 1 and records from 0, so level 1 reads the first record. A missing level gives
// empty text.
std::string FamilyMgr::GetLevelPermName(int level) const {
    const uint8_t* r = TableRecord(kLevelPerm, level - 1);
    return r ? Field(r + 4, 24) : std::string();
}

int FamilyMgr::GetLevelRankCap(int level) const {
    const uint8_t* r = TableRecord(kLevelPerm, level - 1);
    // The cap follows the 24-byte name: 4 + 24 = 28, and four more bytes reach the 32 that
    // kTableBytes asks for.
    return r ? static_cast<int32_t>(bytes::LoadLe32(r + 28)) : -1;
}

int FamilyMgr::PosPermCount() const { return TableCount(kPosPerm); }

// The fields lie back to back: id at 0, name at 4, right level at 20, description at 24. 24 + 260
// = 284 is the record size LoadTables demands. When there is no record, out is left untouched.
bool FamilyMgr::GetPosPerm(int i, PosPerm& out) const {
    const uint8_t* r = TableRecord(kPosPerm, i);
    if (!r) return false;
    out.id = static_cast<int32_t>(bytes::LoadLe32(r));
    out.name = Field(r + 4, 16);
    out.rightLevel = static_cast<int32_t>(bytes::LoadLe32(r + 20));
    out.description = Field(r + 24, 260);
    return true;
}

// Uses out as the scratch record while it searches, so after a false result out may hold the last
// record read. Callers must look at the return value first.
bool FamilyMgr::FindPosPermByRank(int value, PosPerm& out) const {
    for (int i = 0; i < PosPermCount(); ++i)
        if (GetPosPerm(i, out) && out.rightLevel == value) return true;
    return false;
}

bool FamilyMgr::GetCustomPosPerm(int i, PosPerm& out) const {
    // Leaves out the first two records and the last one. With 8 records, i runs from 0 to 4 and
    // reaches records 2 to 6.
    if (i < 0 || i > PosPermCount() - 4) return false;
    return GetPosPerm(i + 2, out);
}

// Returns the lowest free id, or -1 if there is none. The on-screen message appears just for the
// full list, and only when announce is set.
int FamilyMgr::NextPositionId(bool announce) const {
    if (static_cast<int>(positions_.size()) >= kMaxPositions) {
        if (announce) ShowSysMsgText("自定义职位已达到最大值，不能继续增加．");
        return -1;
    }
    // Goes through 3 to 9 and then 11 to 15, passing over 10 because PositionRank gives that id a
    // fixed meaning. With 3 and 4 taken the result is 5, and with 3 to 9 taken it is 11.
    int id = 3;
    while (FindPositionById(id)) id = id == 9 ? 11 : id + 1;
    return id > 15 || id == 10 ? -1 : id;
}

// Asks the server for the family again, at most once in ten seconds. MenuType calls it silently,
// while announce shows the player the reason for a refusal or the success text.
void FamilyMgr::Refresh(bool announce) {
    if (members_.empty()) {
        if (announce) ShowSysMsgText("你不在家族中!");
        return;
    }
    // An injected clock takes precedence over the feature tick.
    const uint32_t now = tick_ ? tick_() : FeatureTick();
    // 0 means that no refresh has been sent yet, so the first one goes out without a wait.
    if (lastRefreshTick_ != 0) {
        // Signed: past ten seconds the remainder goes negative and the
        // refresh is allowed again; the difference survives a tick wrap.
        const int64_t seconds = static_cast<int64_t>(static_cast<uint32_t>(now - lastRefreshTick_) / 1000u);
        // Whole seconds are counted: 3400 ms after the last refresh gives 3, so the message asks
        // for another 7.
        const int64_t remain = kRefreshWaitMs / 1000 - seconds;
        if (remain > 0) {
            if (announce) ShowSysMsg("家族刷新不能太频繁!请%d秒后再试!", static_cast<int>(remain));
            return;
        }
    }
    CmdFamilyRefresh(FamilyName().c_str(), 0, 0);
    // Stamped only when a request goes out, so refused attempts do not lengthen the wait.
    lastRefreshTick_ = now;
    if (announce) ShowSysMsgText("家族刷新成功!");
}

bool FamilyMgr::IsLeaderWarFlag() const {
    const CMainPlayer* me = Me();
    if (!me) return false;
    const int32_t* ids = me->GetFamilyIds();
    // Both ids being zero means the player has no family, whatever is left in the stored record.
    if (ids[0] == 0 && ids[1] == 0) return false;
    // Needs rank 1 and the 32 bit of the family state together.
    return GetMyRank() == 1 && (ExState() & 32) != 0;
}

// Sorts by the public sort settings, then tells the UI. With flip set the direction is reversed
// afterwards, so the next sort runs the other way.
void FamilyMgr::SortMembers(bool flip) {
    const int key = memberSortKey;
    const bool ascending = memberAscending, online = showOnline;
    std::stable_sort(members_.begin(), members_.end(), [=](const FamilyMember& a, const FamilyMember& b) {
        // Online members come first in both directions. The chosen column and its direction only
        // order the members within the two groups.
        if (online && a.online() != b.online()) return a.online();
        const int c = CompareMembers(a, b, key);
        return ascending ? c < 0 : c > 0;
    });
    // When online members are not grouped and either flag bit is set, the leader and successor
    // move to the top. The partition is stable, so these two, like the rest, keep the order the
    // sort gave them.
    if (!showOnline && (ExState() & 6) != 0) {
        const std::string leader = InfoText(kLeader, 32), successor = InfoText(kSuccessor, 32);
        std::stable_partition(members_.begin(), members_.end(), [&](const FamilyMember& m) {
            return m.name == leader || m.name == successor;
        });
    }
    // The event's first value is 1 when the query answers 0, and 0 otherwise.
    Event(kEventMembersSorted, GameEvents().GetGlobalQuery(kQueryMembers) == 0 ? 1 : 0, 0);
    if (flip) memberAscending = !memberAscending;
}

void FamilyMgr::SortMembersByContribution() {
    // Puts the highest contribution first. It leaves the stored sort key and direction unchanged
    // and raises no event.
    std::stable_sort(members_.begin(), members_.end(),
                     [](const FamilyMember& a, const FamilyMember& b) { return a.contribution > b.contribution; });
}

// The family record has its own 16-bit member count, so it is rewritten here to agree with the new
// list. Extra members beyond the limit are cut off first.
void FamilyMgr::ReplaceMembers(std::vector<FamilyMember> members) {
    if (static_cast<int>(members.size()) > kMaxMembers) members.resize(kMaxMembers);
    members_ = std::move(members);
    bytes::StoreLe16(info_.data() + kMemberCount, static_cast<uint16_t>(members_.size()));
}

void FamilyMgr::ReplaceLinks(std::vector<FamilyLink> allies, std::vector<FamilyLink> hostiles) {
    // Both lists are trimmed to the message's limit before they are stored, and the name map is
    // built from what remains.
    if (static_cast<int>(allies.size()) > kMaxLinks) allies.resize(kMaxLinks);
    if (static_cast<int>(hostiles.size()) > kMaxLinks) hostiles.resize(kMaxLinks);
    allies_ = std::move(allies);
    hostiles_ = std::move(hostiles);
    RebuildRelations();
}

int FamilyMgr::MenuType(const std::string& name) {
    Refresh(false);
    // The target is looked up among the actors in the world, so a player who is not there gives 0.
    Actor* a = g_pActorMgr && !name.empty() ? g_pActorMgr->FindActorByName(name.c_str(), kActorPlayer) : nullptr;
    const auto* p = dynamic_cast<const PlayerActor*>(a);
    if (!p) return 0;
    const std::string clan = p->GetClanName();
    const int mine = GetMyRank();
    if (mine < 0 && !clan.empty()) return 2;
    if (HasPermission(5) && clan.empty()) return 1;
    if (!clan.empty() && p->GetFamilyFlag() == 1 && mine == 1) {
        const int r = GetRelationByName(clan);
        return r == 0 ? 3 : r == 1 ? 4 : 5;
    }
    return 0;
}

// Sends the request that leads from the current relation to the wanted one. The local lists stay
// as they are; they change when message 45 brings the new links. Going from ally to hostile sends
// nothing, so the caller has to return to neutral first.
void FamilyMgr::ChangeRelation(const std::string& name, int wanted, int32_t createTime, int32_t familyId, bool byList) {
    const int current = GetRelationByName(name);
    if (wanted == current) return;
    if (byList) {
        const FamilyListEntry* e = FindFamily(name);
        if (!e) return;
        // With byList set, the values passed in are replaced by those of the listed family, and a
        // name missing from the list ends the call.
        createTime = e->createTime();
        familyId = e->familyId();
    }
    // Ally and hostile never change into each other in one step.
    if (current == 0 && wanted == 2) CmdFamilyAllyRemove(name.c_str(), familyId, createTime);
    else if (current == 1 && wanted == 2) CmdFamilyHostileRemove(name.c_str(), familyId, createTime);
    else if (current == 2 && wanted == 0) CmdFamilyAllyAdd(name.c_str(), familyId, createTime);
    else if (current == 2 && wanted == 1) CmdFamilyHostileAdd(name.c_str(), familyId, createTime);
}

void FamilyMgr::OpenRelationPanel() {
    relationPanelOpen_ = true;
    const int64_t now = calendar_ ? calendar_() : static_cast<int64_t>(std::time(nullptr));
    // Opening the panel again within 15 seconds shows the stored relations without a new query.
    // After 14 seconds nothing is sent; after 15 the query goes out.
    if (std::difftime(static_cast<time_t>(now), static_cast<time_t>(lastRelationQuery_)) >= kRelationQueryGap) {
        lastRelationQuery_ = now;
        CmdFamilyRelationQuery(0);
    }
}

void FamilyMgr::CloseRelationPanel() {
    CmdFamilyPanelClose();
    relationPanelOpen_ = false;
    CmdFamilyPanelClose();
}

// ---- stash table ----------------------------------------------------------------------

const char* FamilyMgr::GetStashLevelName(int i) const {
    const uint8_t* r = TableRecord(kStash, i);
    if (!r) return nullptr;
    const int32_t level = static_cast<int32_t>(bytes::LoadLe32(r));
    return level >= 1 && level <= 10 ? kStashNames[level - 1] : nullptr;
}

// 0 can be a stored value or a missing record, so GetListRow checks the name first.
int32_t FamilyMgr::GetStashValue(int i) const {
    const uint8_t* r = TableRecord(kStash, i);
    return r ? static_cast<int32_t>(bytes::LoadLe32(r + 4)) : 0;
}

// ---- message 45 ----------------------------------------------------------------------

void FamilyMgr::OnFamilyMsg(const uint8_t* body, int length) {
    // The sub-type byte selects the handler, and the record it describes starts at kData.
    // Sub-types without a case are only logged.
    const MsgBody b(body, length);
    const int sub = b.U8(L::SvrMessage45::sub);
    switch (sub) {
    case 0: OnMyFamily(b); break;
    case 1:
    case 2: {
        // The invitation or join request is kept whole for the answer.
        namespace j = L::FmJoinRequest;
        // Both messages share one size and hold the person's record at the same offset, so one
        // copy and one name lookup serve the two. Only the join request, sub-type 2, has a text.
        constexpr int kRecord = L::FmInvitation::kSize;
        static_assert(L::FmInvitation::inviter == j::asker && j::kSize == kRecord);
        uint8_t record[kRecord];
        b.Copy(kData, record, kRecord);
        const std::string name = Field(record + j::asker + L::FmMemberRecord::name, L::FmMemberRecord::name_count);
        const std::string text = sub == 2 ? Field(record + j::text, j::text_count) : std::string();
        // The question is posted with the raw record as its payload. AnswerQuestion later receives
        // it under the same id, 1325 or 1326, and sends the reply.
        if (g_pGameData)
            g_pGameData->PostChatMsg(sub == 1 ? 1325 : 1326, name.c_str(), text.c_str(), 0, 0,
                                     std::make_unique<RecordPayload>(record, kRecord));
        break;
    }
    case 3:
    case 4:
    case 5: OnMembers(sub, b); break;
    case 7: OnFieldUpdate(b); break;
    case 8:
    case 9: {
        constexpr int kAsker = kData + L::FmRelationAsk::asker, kLink = kData + L::FmRelationAsk::family;
        // A length of 0 marks a record that does not lie completely inside the message, so the
        // reader is not told that bytes are there when they are not.
        const FamilyMember asker = FamilyMember::Read(b.Span(kAsker, FamilyMember::kSize), b.Has(kAsker, FamilyMember::kSize) ? FamilyMember::kSize : 0);
        const FamilyLink link = FamilyLink::Read(b.Span(kLink, FamilyLink::kSize), b.Has(kLink, FamilyLink::kSize) ? FamilyLink::kSize : 0);
        // The asker goes in as the sender and the family name as the text. AnswerQuestion reads
        // the family back from that text, so the argument order matters.
        if (g_pGameData)
            g_pGameData->PostChatMsg(sub == 8 ? 1327 : 1328, asker.name.c_str(), link.name.c_str(), link.createTime,
                                     link.familyId);
        break;
    }
    case 10: OnListPage(b); break;
    case 11: {
        FamilyListEntry e;
        b.Copy(kData, e.raw.data(), FamilyListEntry::kWireSize);
        // The new family goes to the end. The list is not sorted again until the next sort.
        list_.push_back(e);
        ListEvent();
        break;
    }
    case 12: {
        namespace f = L::FmListRemoval;
        const int n = Kept(b, "a family list removal", b.I16(kData + f::count), kData + f::links, FamilyLink::kSize, f::links_count);
        for (int i = 0; i < n; ++i) {
            const int at = kData + f::links + i * FamilyLink::kSize;
            const std::string name = FamilyLink::Read(b.Span(at, FamilyLink::kSize), FamilyLink::kSize).name;
            // Removal goes by name alone, and an entry with no match in the list is ignored.
            std::erase_if(list_, [&](const FamilyListEntry& e) { return e.name() == name; });
        }
        ListEvent();
        break;
    }
    case 13: {
        FamilyListEntry e;
        b.Copy(kData, e.raw.data(), FamilyListEntry::kWireSize);
        const int i = FindFamilyIndex(e.name());
        // Copies only the wire bytes, so the cached relation survives. An unknown family is not
        // added, but the list event is still raised.
        if (i >= 0) list_[static_cast<size_t>(i)].raw = e.raw;
        ListEvent();
        break;
    }
    case 14:
        ClearMyFamily();
        Event(kEventDetail, 3);
        break;
    case 22:
        // Overrides the setting that OnMyFamily derives from the family state bits.
        joinDeny_ = b.I8(kData + L::FmFlag::value);
        Event(kEventDetail, 0);
        break;
    case 23: {
        const std::string name = b.Text(kData + L::FmHouseInvite::name, L::FmHouseInvite::name_count);
        if (g_pGameData) g_pGameData->PostChatMsg(1246, name.c_str(), "", 0, 0);
        break;
    }
    case 24:
        houseRevive_ = b.I8(kData + L::FmFlag::value);
        LogMessage("family house revival: %d", houseRevive_);
        break;
    case 25:
        if (b.I8(kData + L::FmFlag::value) != 0) ShowSysMsgText("回家族屋失败！");
        break;
    case 26: {
        namespace f = L::FmLandVotes;
        namespace e = L::FmLandVote;
        landVotes_.clear();
        // Keeps the announced number, which can be larger than landVotes_ when the message holds
        // fewer entries. Rows must be bounded by the vector's size, as GetListRow does.
        landVoteCount_ = b.I16(kData + f::count);
        const int n = b.Entries(landVoteCount_, kData + f::entries, LandVoteEntry::kSize, kLandVoteSlots);
        for (int i = 0; i < n; ++i) {
            // Moves the base to this entry, so the field offsets inside it can be used as they
            // stand.
            const MsgBody entry = b.From(kData + f::entries + i * LandVoteEntry::kSize);
            landVotes_.push_back({entry.Text(e::family, e::family_count), entry.I32(e::votes)});
        }
        landVoteFallback_ = b.I32(kData + f::fallback);
        FireGameUiEvent(kUiOnLandVoteList, UiEventArgs::Of(1));
        break;
    }
    case 27: OnRevenue(b); break;
    case 28: {
        // Indexed by the result code. A null slot, or a code outside 0 to 9, shows nothing.
        static const char* const kTexts[10] = {nullptr, "对不起,领地战时不允许这个操作!", "对不起,参数不合法!",
                                               "对不起,当天已设置过税率，不能再设!", nullptr, nullptr, nullptr,
                                               nullptr, nullptr, "对不起,系统错误!"};
        const int code = b.I8(kData + L::FmCode::code);
        if (code >= 0 && code < 10 && kTexts[code]) ShowSysMsgText(kTexts[code]);
        break;
    }
    case 29: {
        // Here code 0 has a text of its own, so success is reported as well.
        static const char* const kTexts[10] = {"转入金库成功!", "对不起,用户权限不足!", "对不起,参数不合法!", nullptr,
                                               "对不起,当前时间不允许此操作!", nullptr,
                                               "对不起, 提现和发放工资当日总额超过5000金的上限!", nullptr, nullptr,
                                               "对不起,系统错误!"};
        const int code = b.I8(kData + L::FmCode::code);
        if (code >= 0 && code < 10 && kTexts[code]) ShowSysMsgText(kTexts[code]);
        // Raised for every code, including those without a text, so the screen learns that the
        // request is finished.
        FireGameUiEvent(kUiOnTreasuryResult, UiEventArgs::Of(0));
        break;
    }
    case 30: {
        const int code = b.I8(kData + L::FmCode::code);
        if (code == 1) ShowSysMsgText("对不起,用户权限不足!");
        else if (code == 2) ShowSysMsgText("对不起,参数不合法!");
        else if (code == 9) ShowSysMsgText("对不起,系统错误!");
        break;
    }
    default:
        // 6, 15, 16 and 17 carry nothing the client shows.
        LogMessage("family message sub %d: nothing to do", sub);
        break;
    }
}

void FamilyMgr::OnMyFamily(const MsgBody& b) {
    // A nonzero status leaves the whole stored family as it was.
    if (b.I32(kData + L::FmMyFamily::status) != 0) return;
    uint8_t info[kInfoSize];
    b.Copy(kSub0Info, info, kInfoSize);
    std::memcpy(info_.data(), info, kInfoSize);
    // The clan name on the player is what GetFamilyRelation compares with, so it has to follow the
    // record.
    if (CMainPlayer* me = Me()) me->SetClanName(FamilyName().c_str());
    // Takes the 16 bit of the state as 0 or 1: a state of 20 gives 1, a state of 6 gives 0.
    joinDeny_ = (ExState() >> 4) & 1;
    const int members = Kept(b, "a member list", b.I16(kSub0MemberCount), kSub0Members, FamilyMember::kSize, kMaxMembers);
    members_.clear();
    for (int i = 0; i < members; ++i)
        members_.push_back(FamilyMember::Read(b.Span(kSub0Members + i * FamilyMember::kSize, FamilyMember::kSize), FamilyMember::kSize));
    // Replaces one link list from its count and array. The counts are 32-bit here, while
    // OnFieldUpdate reads a 16-bit count for link changes.
    auto links = [&](int countAt, int at, std::vector<FamilyLink>& out) {
        out.clear();
        const int n = Kept(b, "a family link list", b.I32(countAt), at, FamilyLink::kSize, kMaxLinks);
        for (int i = 0; i < n; ++i) out.push_back(FamilyLink::Read(b.Span(at + i * FamilyLink::kSize, FamilyLink::kSize), FamilyLink::kSize));
    };
    links(kSub0AllyCount, kSub0Allies, allies_);
    links(kSub0HostileCount, kSub0Hostiles, hostiles_);
    positions_.clear();
    const int n = Kept(b, "a position list", b.I8(kSub0PositionCount), kSub0Positions, CustomPosition::kSize, kMaxPositions);
    for (int i = 0; i < n; ++i)
        positions_.push_back(CustomPosition::Read(b.Span(kSub0Positions + i * CustomPosition::kSize, CustomPosition::kSize), CustomPosition::kSize));
    // Must come after both link lists are filled, since names are looked up in the map.
    RebuildRelations();
    // The block inside info_ is passed directly, so a stock number that ShowEmblem corrects is
    // corrected in the stored record too.
    ShowEmblem(static_cast<int16_t>(bytes::LoadLe16(info_.data() + kEmblemLength)), info_.data() + kEmblem);
    // Runs after the record is stored because the sort reads the state, leader and successor from
    // it.
    SortMembers(true);
    Event(kEventDetail, 0);
}

void FamilyMgr::OnMembers(int sub, const MsgBody& b) {
    // Sub-type 3 adds the listed members, 4 removes them and 5 replaces them in place. None of
    // these sorts the list again.
    const int n = Kept(b, "a member list", b.I16(kMemberCountAt), kMembersAt, FamilyMember::kSize, kMaxMembers);
    std::vector<FamilyMember> list;
    for (int i = 0; i < n; ++i) list.push_back(FamilyMember::Read(b.Span(kMembersAt + i * FamilyMember::kSize, FamilyMember::kSize), FamilyMember::kSize));
    // Keeps the count inside the family record equal to the list, as ReplaceMembers does.
    auto storeCount = [this] { bytes::StoreLe16(info_.data() + kMemberCount, static_cast<uint16_t>(members_.size())); };
    if (sub == 3) {
        for (FamilyMember& m : list)
            if (static_cast<int>(members_.size()) < kMaxMembers) members_.push_back(std::move(m));
        storeCount();
    } else if (sub == 4) {
        const CMainPlayer* me = Me();
        // Looked for before the removals: if the player is among those leaving, the entire family
        // is dropped and not just one row.
        const bool self = me && std::any_of(list.begin(), list.end(), [&](const FamilyMember& m) { return m.name == me->GetName(); });
        if (self) {
            ClearMyFamily();
            if (CMainPlayer* p = Me()) p->SetClanName("");
            Event(kEventDetail, 4);
            // Leaving raises this second event in addition to the detail event with value 4.
            Event(kEventLeft, 0);
            return;
        }
        for (const FamilyMember& gone : list)
            std::erase_if(members_, [&](const FamilyMember& m) { return m.name == gone.name; });
        storeCount();
    } else {
        // Members are matched by name. A name that is not in the list is skipped, so this path
        // cannot add members and the count needs no update.
        for (FamilyMember& m : list)
            for (FamilyMember& have : members_)
                if (have.name == m.name) have = m;
    }
    Event(kEventDetail, 0);
}

void FamilyMgr::OnFieldUpdate(const MsgBody& b) {
    // Kind 0 changes one field of the family record. Kinds 1 to 3 add, remove or replace
    // positions, 4 and 5 add or remove allies, and 6 and 7 do the same for hostiles. Other kinds
    // are ignored.
    const int kind = b.U8(kData + L::FmFieldUpdate::kind);
    // The data is rebased twice for a record field: here past the kind byte's header, then to the
    // value after the selector. The field offsets below count from that last base.
    const MsgBody data = b.From(kData + L::FmFieldUpdate::data);
    if (kind == 0) {
        // One field of the family record, picked by its selector.
        const MsgBody v = data.From(L::FmInfoField::value);
        switch (data.U8(L::FmInfoField::field)) {
        case 0: SetInfoText(kLeader, 32, v.Text(L::FmLeaderField::leader, L::FmLeaderField::leader_count)); break;
        case 1:
            // Prestige, level and grade arrive together under one selector and are stored
            // together.
            bytes::StoreLe32(info_.data() + kPrestige, static_cast<uint32_t>(v.I32(L::FmGradeField::prestige)));
            info_[kLevel] = v.U8(L::FmGradeField::level);
            bytes::StoreLe32(info_.data() + kGrade, static_cast<uint32_t>(v.I32(L::FmGradeField::grade)));
            break;
        case 2: info_[kState] = v.U8(L::FmByteField::value); break;
        case 3: SetInfoText(kLogo, 260, v.Text(L::FmLogoField::logo, L::FmLogoField::logo_count - 1)); break;
        case 4:
            // The block changes; its length stays what the family record said.
            static_assert(L::FmEmblemField::emblem_count == kEmblemMax);
            v.Copy(L::FmEmblemField::emblem, info_.data() + kEmblem, kEmblemMax);
            ShowEmblem(static_cast<int16_t>(bytes::LoadLe16(info_.data() + kEmblemLength)), info_.data() + kEmblem);
            break;
        case 5: bytes::StoreLe64(info_.data() + kMoney, static_cast<uint64_t>(v.I64(L::FmMoneyField::money))); break;
        case 6:
            // The message has one byte for a 16-bit field, so the upper byte becomes zero.
            // Selector 7 writes the same field without touching the two names.
            bytes::StoreLe16(info_.data() + kExState, v.U8(L::FmLeadersField::exState));
            SetInfoText(kSuccessor, 32, v.Text(L::FmLeadersField::successor, L::FmLeadersField::successor_count));
            SetInfoText(kLeader, 32, v.Text(L::FmLeadersField::leader, L::FmLeadersField::leader_count));
            break;
        case 7: bytes::StoreLe16(info_.data() + kExState, v.U8(L::FmByteField::value)); break;
        case 9: info_[kHouse] = v.U8(L::FmByteField::value); break;
        default: break;
        }
        // Raised for unknown selectors as well, although nothing has changed then.
        Event(kEventDetail, 0);
        return;
    }
    if (kind >= 1 && kind <= 3) {
        namespace f = L::FmPositions;
        const int n = Kept(data, "a position change", data.I8(f::count), f::positions, CustomPosition::kSize, kMaxPositions);
        for (int i = 0; i < n; ++i) {
            const int at = f::positions + i * CustomPosition::kSize;
            const CustomPosition p = CustomPosition::Read(data.Span(at, CustomPosition::kSize), CustomPosition::kSize);
            if (kind == 1) {
                if (static_cast<int>(positions_.size()) < kMaxPositions) positions_.push_back(p);
            } else if (kind == 2) {
                // Positions are matched by id, since a replacement may bring a new name.
                std::erase_if(positions_, [&](const CustomPosition& q) { return q.id == p.id; });
            } else {
                for (CustomPosition& q : positions_)
                    if (q.id == p.id) q = p;
            }
        }
        Event(kEventDetail, 2);
        return;
    }
    if (kind >= 4 && kind <= 7) {
        // The kind gives both the list and the action: 4 and 5 mean allies, 6 and 7 hostiles, with
        // the even one adding. Kind 7 therefore removes from the hostiles.
        std::vector<FamilyLink>& list = kind <= 5 ? allies_ : hostiles_;
        const bool add = kind == 4 || kind == 6;
        namespace f = L::FmLinks;
        const int n = Kept(data, "a family link change", data.I16(f::count), f::links, FamilyLink::kSize, kMaxLinks);
        for (int i = 0; i < n; ++i) {
            const int at = f::links + i * FamilyLink::kSize;
            const FamilyLink l = FamilyLink::Read(data.Span(at, FamilyLink::kSize), FamilyLink::kSize);
            if (add) {
                if (static_cast<int>(list.size()) < kMaxLinks) list.push_back(l);
            } else {
                // Removes by name, which is also the key of the relation map rebuilt below.
                std::erase_if(list, [&](const FamilyLink& q) { return q.name == l.name; });
            }
        }
        RebuildRelations();
        // A link change affects the relation panel and the relation shown in the family list, so
        // both events are raised.
        Event(kEventDetail, 1);
        ListEvent();
    }
}

// Returns the map text and sets two numbers for the UI. Player type 3 with a nonzero extra gives a
// = 1 and b = 1; type 3 without it, or type 2, gives 0 and 1; other types give 0 and 0.
std::string FamilyMgr::RevenueMapText(const RevenueInfo& r, int extra, int32_t map1, int32_t map2, int& a, int& b) {
    if (extra != 0 && r.playerType == 3) {
        a = 1;
        b = 1;
    } else {
        a = 0;
        b = r.playerType == 2 || r.playerType == 3 ? 1 : 0;
    }
    const char* first = ListedMapName(map1);
    const char* second = ListedMapName(map2);
    // An unlisted first map gives the unknown-map text even if the second is listed. An unlisted
    // second map leaves just the first name.
    if (!first) return "未知地图";
    if (!second) return first;
    return std::string(first) + "、" + second;
}

void FamilyMgr::OnRevenue(const MsgBody& b) {
    namespace f = L::FmRevenue;
    const MsgBody r = b.From(kData);
    revenue_.playerType = r.I8(f::playerType);
    revenue_.taxRate = r.I16(f::taxRate);
    revenue_.termTax = r.I64(f::termTax);
    revenue_.totalTax = r.I64(f::totalTax);
    revenue_.dayTax = r.I64(f::dayTax);
    revenue_.taxInHand = r.I64(f::taxInHand);
    revenue_.privateMoney = r.I64(f::privateMoney);
    int a = 0, c = 0;
    const std::string maps = RevenueMapText(revenue_, r.U8(f::extra), r.I32(f::map1), r.I32(f::map2), a, c);
    // The UI receives the map text, the first number, a fixed 1 and then the second number, in
    // this order.
    FireGameUiEvent(kUiOnFamilyRevenue, UiEventArgs::Of(maps, a, 1, c));
}

// ---- results, questions, UI hook -------------------------------------------------------

void FamilyMgr::OnFamilyResult(int result) {
    switch (result) {
    case 20: Event(kEventB, 0); break;
    case 40:
        Event(kEventList, 0);
        // Asks through the NPC of the open dialog, whereas OpenRelationPanel passes 0.
        CmdFamilyRelationQuery(GetNpcDialog().npcId);
        break;
    // The family level from the stored record travels as the second value, which OnFamilyUiEvent
    // passes on to the UI.
    case 60: Event(kEventStash, 3, InfoU8(kLevel)); break;
    case 70: Event(kEventStash, 2, 0); break;
    case 90: Event(kEventD, 2, 0); break;
    default: break;
    }
}

void FamilyMgr::AnswerQuestion(const QueuedMsg& current, bool yes) {
    // Null when the question has no payload or one of another type. Only accepting an invitation
    // needs the record.
    const auto* record = dynamic_cast<const RecordPayload*>(current.payload.get());
    switch (current.eventId) {
    case 1246: CmdFmHouseInviteReply(current.sender, yes); break;
    case 1325:
        if (yes) {
            // The reply takes a fixed 70 bytes. A shorter record leaves the rest zero, and a
            // longer one is cut to its first 70.
            uint8_t invitation[70] = {};
            if (record) std::memcpy(invitation, record->bytes().data(), std::min<size_t>(70, record->bytes().size()));
            CmdFamilyInviteAccept(invitation);
        } else {
            CmdFamilyInviteRefuse(current.sender);
        }
        break;
    case 1326:
        if (yes) CmdFamilyJoinAccept(current.sender);
        else CmdFamilyJoinRefuse(current.sender);
        break;
    case 1327:
    case 1328: {
        // The question holds the asking family's name, creation time (data)
        // and id (value).
        const int sub = (current.eventId == 1327 ? 22 : 24) + (yes ? 0 : 1);
        // The reply code depends on the question and the answer: 1327 gives 22 for yes and 23 for
        // no, 1328 gives 24 and 25.
        CmdFamilyRelationReply(sub, current.text, current.value, static_cast<int32_t>(current.data));
        break;
    }
    case 1333:
        // Yes sends nothing and only raises the stash event with mode 4. No is answered to the
        // server at once.
        if (yes) Event(kEventStash, 4, 0);
        else CmdFamilyMemberAnswer(current.sender);
        break;
    default: break;
    }
}

// Translates the module's game events into UI events. It is static, so the UI events fire even
// without a manager.
void FamilyMgr::OnFamilyUiEvent(uint32_t id, const GameEventArgs& args) {
    switch (id) {
    case kEventList: FireGameUiEvent(kUiOnFamilyA, UiEventArgs::Of(args.a)); break;
    case kEventB: FireGameUiEvent(kUiOnFamilyB, UiEventArgs::Of(args.a)); break;
    case kEventDetail: FireGameUiEvent(kUiOnFamilyC, UiEventArgs::Of(args.a)); break;
    case kEventStash:
        // The mode is stored as it came, before the UI value is derived. Mode 4 is shown to the UI
        // as 0, so stashMode is the place where 0 and 4 can still be told apart.
        if (g_family) g_family->stashMode = args.a;
        FireGameUiEvent(kUiOnFamilyResult, UiEventArgs::Of(args.a == 0 || args.a == 4 ? 0 : args.a, args.b));
        break;
    case kEventD: FireGameUiEvent(kUiOnFamilyD, UiEventArgs()); break;
    default: break;
    }
}

// ---- emblem -------------------------------------------------------------------------------

Image* FamilyMgr::LoadEmblemImage(int number, const char* file) {
    // A number from 0 up selects a stock emblem and the file is ignored; a negative number loads
    // the file. A number past the last stock emblem becomes 0, and names on disk count from 1, so
    // number 0 opens emblem1. The caller owns the returned image and must destroy it.
    if (number >= 0) {
        if (number >= kStockEmblems) number = 0;
        char path[64];
        std::snprintf(path, sizeof path, "res\\effect\\emblem%d.gsa", number + 1);
        SpriteSetPtr set = LoadSpriteSet(path);
        const Image* piece = set ? set->GetPiece(0, 0, 0) : nullptr;
        // The piece belongs to the sprite set, which is freed on the next line, so a copy has to
        // be made first.
        Image* copy = piece ? DuplicateImage(piece) : nullptr;
        FreeSpriteSet(set);
        return copy;
    }
    if (!file) return nullptr;
    const size_t len = std::strlen(file);
    // A name of three characters or fewer cannot hold a usable extension, so it gets a dummy one
    // that ends in the unsupported-format message.
    std::string ext = len <= 3 ? std::string("xxx") : std::string(file + len - 3);
    // Lower-cases ASCII letters only, so BMP and bmp are treated alike.
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    int width = 0, height = 0, result = -1;
    std::vector<uint8_t> rgb, alpha;
    if (ext == "bmp") {
        result = ReadBmpFile(file, width, height, rgb);
    } else if (ext == "tga") {
        result = ReadTgaFile(file, width, height, rgb, alpha);
    } else {
        ShowSysMsg("家族徽章的上传图像只支持%d*%d像素的BMP或TGA格式。", kEmblemSide, kEmblemSide);
        return nullptr;
    }
    if (result != 0) {
        ShowSysMsg("装载图像%s失败！", file);
        return nullptr;
    }
    if (width != kEmblemSide || height != kEmblemSide) {
        ShowSysMsg("家族徽章的上传图像只支持%d*%d像素大小。", kEmblemSide, kEmblemSide);
        return nullptr;
    }
    Image* image = CreateImage(kEmblemSide, kEmblemSide, kImage1555);
    // Only the TGA reader fills the alpha data. For a BMP the vector stays empty and a null
    // pointer is passed instead.
    if (image) ConvertRgbToImage(image, width, height, rgb.data(), 0, 0, alpha.empty() ? nullptr : alpha.data());
    return image;
}

// Builds the emblem block that ShowEmblem reads and returns the bytes used, or 0 when nothing was
// built. A stock emblem takes 8 bytes with its number at offset 4. A picture has -1 there, then
// width, height, pitch and format from offset 8, and its pixels from 28.
int FamilyMgr::FillEmblemData(int number, const char* file, uint8_t* block, int capacity) {
    if (!block || capacity <= 0) return 0;
    // Clearing the whole block gives fixed contents to the bytes that are not written below, such
    // as 24 to 27 of a picture header.
    std::memset(block, 0, static_cast<size_t>(capacity));
    Image* image = LoadEmblemImage(number, file);
    if (!image) return 0;
    int length = 0;
    if (number >= 0) {
        if (capacity >= 8) {
            bytes::StoreLe32(block, 0x10000);
            bytes::StoreLe32(block + 4, static_cast<uint32_t>(number));
            length = 8;
        }
    } else {
        // The size uses the pitch and not the width, as rows may be padded. A pitch of 60 with 30
        // rows makes 1800 bytes, and 1828 with the header.
        const int pixels = image->pitch * image->height;
        if (28 + pixels <= capacity) {
            bytes::StoreLe32(block, 0x10000);
            bytes::StoreLe32(block + 4, 0xFFFFFFFFu);
            bytes::StoreLe32(block + 8, static_cast<uint32_t>(image->width));
            bytes::StoreLe32(block + 12, static_cast<uint32_t>(image->height));
            bytes::StoreLe32(block + 16, static_cast<uint32_t>(image->pitch));
            bytes::StoreLe32(block + 20, static_cast<uint32_t>(image->format));
            std::memcpy(block + 28, ImagePixels(image), static_cast<size_t>(pixels));
            length = pixels + 28;
        }
    }
    // Shows the choice at once. The number is limited in the same way as in LoadEmblemImage, so
    // shownEmblem_ names the picture that was really loaded.
    PutEmblem(image, number >= 0 ? (number >= kStockEmblems ? 0 : number) : -1);
    DestroyImage(&image);
    return length;
}

void FamilyMgr::ShowEmblem(int length, uint8_t* block) {
    // A length of 0 means the family has no emblem, so this returns without the error that a
    // malformed block gets.
    if (length <= 0 || !block) return;
    // The number occupies bytes 4 to 7, so fewer than 8 bytes cannot be read.
    if (length < 8 || length > kEmblemMax) {
        LogError("family emblem of %d bytes refused", length);
        return;
    }
    const int32_t number = static_cast<int32_t>(bytes::LoadLe32(block + 4));
    if (number == -1) {
        // The header comes from the network: only a 30 x 30 picture whose
        // rows fit its format and whose pixels lie inside the block is shown.
        if (length < 28) {
            LogError("family emblem picture of %d bytes refused", length);
            return;
        }
        // The header values are read as signed, so a huge unsigned number turns negative and fails
        // the tests below.
        const int32_t w = static_cast<int32_t>(bytes::LoadLe32(block + 8));
        const int32_t h = static_cast<int32_t>(bytes::LoadLe32(block + 12));
        const int32_t pitch = static_cast<int32_t>(bytes::LoadLe32(block + 16));
        const int32_t format = static_cast<int32_t>(bytes::LoadLe32(block + 20));
        const bool knownFormat = format == kImage1555 || format == kImage4444 || format == kImage8888;
        // The minimum pitch is the width times the bytes per pixel, 30 * 2 = 60 for a 16-bit
        // format. The product is taken in 64 bits so it cannot overflow before it is compared with
        // the length.
        if (w != kEmblemSide || h != kEmblemSide || !knownFormat || pitch < w * ImageBytesPerPixel(format) ||
            pitch > kEmblemMax || static_cast<int64_t>(pitch) * h + 28 > length) {
            LogError("family emblem picture %dx%d pitch %d format %d in %d bytes refused", w, h, pitch, format, length);
            return;
        }
        Image* image = CreateImage(w, h, format);
        if (!image) return;
        for (int y = 0; y < h; ++y)
            std::memcpy(ImagePixels(image) + y * image->pitch, block + 28 + y * pitch, static_cast<size_t>(image->pitch));
        PutEmblem(image, -1);
        DestroyImage(&image);
        return;
    }
    int stock = number;
    if (stock < 0 || stock >= kStockEmblems) {
        stock = 0;
        // Writes the replacement number back into the caller's block, so the stored record agrees
        // with the emblem on screen.
        bytes::StoreLe32(block + 4, 0);
    }
    Image* image = LoadEmblemImage(stock, nullptr);
    PutEmblem(image, stock);
    if (image) DestroyImage(&image);
}

void FamilyMgr::PutEmblem(const Image* image, int stock) {
    if (!image) return;
    // Holds the stock number, or -1 for an uploaded picture. A null image returns earlier and
    // leaves the previous value and emblem in place.
    shownEmblem_ = stock;
    if (emblemSink_) {
        // An installed sink takes the picture instead of the effect manager. The image is
        // destroyed by the caller after this returns, so the sink must not keep the pointer.
        emblemSink_(image);
        return;
    }
    EffectMgr* effects = g_pGameData ? g_pGameData->effectMgr() : nullptr;
    // Image 15 is also the one DrawFeatureWidget draws, so the two numbers must stay the same.
    if (SpriteImage* target = effects ? effects->GetMoneyImage(15) : nullptr) target->UploadPiece(0, 0, 0, image);
}

void FamilyMgr::DrawFeatureWidget(int kind, const Rect& r, uint32_t colour) {
    if (kind != kWidgetEmblem) return;
    EffectMgr* effects = g_pGameData ? g_pGameData->effectMgr() : nullptr;
    SpriteImage* emblem = effects ? effects->GetMoneyImage(15) : nullptr;
    if (!emblem || emblem->GetFrameCount() == 0) return;
    // Centres the emblem in the widget: a 30-wide emblem in a 40-wide box starts 5 pixels in. A
    // larger emblem sticks out on both sides.
    emblem->DrawFrame(r.x + (r.w - emblem->GetWidth()) / 2, r.y + (r.h - emblem->GetHeight()) / 2, colour, 0);
}

// ---- seams -------------------------------------------------------------------------------

int FamilyMgr::GetFamilyRelation(const char* familyName) {
    // Translates the stored relation for outside callers: 0 is the player's own family, 1 an ally,
    // 2 a hostile and -1 no relation. These differ from the codes of GetRelationByName, where 0 is
    // an ally. A player without a clan name gets -1.
    const CMainPlayer* me = Me();
    const char* clan = me ? me->GetClanName() : "";
    if (!clan || !*clan || !familyName || !*familyName) return -1;
    if (std::strcmp(clan, familyName) == 0) return 0;
    const int r = GetRelationByName(familyName);
    return r == 0 ? 1 : r == 1 ? 2 : -1;
}

bool FamilyMgr::IsOnFamilyExchangeList(int itemId) {
    const FmActivity* a = FmActivity::Instance();
    // The activity module owns the list, and without it no item counts as listed.
    return a && a->IsFmExchangeListedItem(itemId);
}

// Moves the family it finds to the top of the list but returns the index it had before, or -1.
// After a hit the row to show is therefore 0.
int FamilyMgr::FamilyFindByName(const char* name) {
    const int i = FindFamilyIndex(name ? name : "");
    if (i > 0) MoveFamily(i, 0);
    return i;
}

std::string FamilyMgr::GetFamilyListItemName(int index) {
    const FamilyListEntry* e = GetFamilyAt(index);
    return e ? e->name() : std::string();
}

std::string FamilyMgr::GetFamilyMemberListItemName(int index) {
    return index >= 0 && index < static_cast<int>(members_.size()) ? members_[static_cast<size_t>(index)].name
                                                                    : std::string();
}

// The position flag beside a member's name: frame 2 for the leader while
// either flag bit is set; the member the record names (the successor) gets
// frame 1 while bit 1 is set, 0 while only bit 2 is.
int FamilyMgr::PositionFlagFrame(const FamilyMember& m) const {
    const int flags = ExState();
    if (!(flags & 6)) return -1;
    // The leader is recognised by rank here, not by the leader name in the family record.
    if (GetMemberRank(m.name) == 1) return 2;
    if (m.name.empty() || m.name != InfoText(kSuccessor, 32)) return -1;
    return (flags & 2) ? 1 : 0;
}

// Fills one row by kind and returns false when there is none. The row is reset first, so columns
// from an earlier call cannot remain.
bool FamilyMgr::GetListRow(int kind, int index, ListRow& row) {
    row = ListRow();
    char text[64];
    switch (kind) {
    case kRowFamilies: {
        const FamilyListEntry* e = GetFamilyAt(index);
        if (!e) return false;
        row.SetText(0, e->name().c_str());
        std::snprintf(text, sizeof text, "%d", e->level());
        row.SetText(1, text);
        std::snprintf(text, sizeof text, "%d", e->memberCount());
        row.SetText(2, text);
        row.SetText(3, FormatFamilyDate(e->createTime(), "%Y/%m/%d").c_str());
        row.number[0] = e->prestige();
        row.number[1] = e->money();
        // Worked out from the links now, so it does not depend on the relation cached by the last
        // sort.
        row.number[2] = GetFamilyRelationAt(index);
        return true;
    }
    case kRowMembers:
    case kRowMemberNames:
    case kRowMemberNames2: {
        if (index < 0 || index >= static_cast<int>(members_.size())) return false;
        const FamilyMember& m = members_[static_cast<size_t>(index)];
        row.SetText(0, m.name.c_str());
        row.flags = m.online() ? 1u : 0u;
        // The two name-only kinds need just the name and the online flag and stop here.
        if (kind != kRowMembers) return true;
        row.SetText(1, m.posName.c_str());
        row.SetText(2, GetLevelPermName(m.level).c_str());
        row.number[0] = m.contribution;
        // Can be -1 for a member without a rank, and the widget receives that value as it is.
        row.number[1] = GetMemberRank(m.name);
        row.number[2] = m.profession;
        row.number[3] = m.key5;
        row.number[4] = m.key6;
        row.number[5] = m.sex;
        row.number[6] = PositionFlagFrame(m);
        return true;
    }
    case kRowLandVotes: {
        if (index < 0 || index >= static_cast<int>(landVotes_.size())) return false;
        row.SetText(0, landVotes_[static_cast<size_t>(index)].name.c_str());
        row.number[0] = landVotes_[static_cast<size_t>(index)].votes;
        return true;
    }
    case kRowStash: {
        const char* name = GetStashLevelName(index);
        if (!name) return false;
        row.SetText(0, name);
        row.number[0] = GetStashValue(index);
        return true;
    }
    default: return false;
    }
}

// Builds the tooltip text for a family in the received list. A null or unlisted name returns false
// with out empty.
bool FamilyMgr::DescribeFamily(const char* name, std::string& out) {
    out.clear();
    const FamilyListEntry* e = name ? FindFamily(name) : nullptr;
    if (!e) return false;
    const MoneySplit m = SplitMoney(e->money());
    const std::string date = FormatFamilyDate(e->createTime(), "%Y / %m / %d");
    out = "家族 " + e->name() + "\n等级 " + std::to_string(e->level()) + "\n声望 " + std::to_string(e->prestige()) +
          "\n人气 " + std::to_string(e->popularity()) + "\n金钱 " + std::to_string(m.gold) + "金" +
          std::to_string(m.silver) + "银" + std::to_string(m.copper) + "铜\n创建时间 " + date;
    // The motto, link counts and member list are known only for the player's own family, so
    // another family's text ends here.
    if (e->name() != FamilyName()) return true;
    out += "\n\n宣言 " + InfoText(kLogo, 260) + "\n盟友家族个数 " + std::to_string(allies_.size()) +
           "\n敌对家族个数 " + std::to_string(hostiles_.size());
    // Without members the heading would stand alone, so the text is finished before it.
    if (members_.empty()) return true;
    out += "\n成员列表 ";
    // Raised before it is printed, so members are numbered from 1 in the current sort order.
    int n = 0;
    // The member's level is the record's 16-bit value (its rank byte is the right level).
    for (const FamilyMember& mem : members_)
        out += "\n    成员" + std::to_string(++n) + " " + mem.name + "    " + mem.name + "    " + std::to_string(mem.key5);
    return true;
}
