/*
 * Holds the player's game buddies as raw fixed-size records and the external messenger's contacts
 * as parsed objects in two sets of groups. Incoming blocks replace or extend these lists, and
 * lookups by name, number, position or tree node read them. Ownership differs between the sets:
 * contacts of list 0 belong to yx_ and its groups merely point at them, while groups of list 1 own
 * their members. List 1's groups must arrive before their members, since members for an unknown
 * group are ignored. Going offline or a reset empties both sets.
 */
#include "features/social/buddy_mgr.h"

#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "core/msg_body.h"
#include "features/base/feature_modules.h"
#include "features/social/mail_mgr.h"
#include "features/social/social_text.h"
#include "gameapi/chat_lines.h"
#include "world/game_data.h"
#include "world/player/main_player.h"

namespace {

// The manager constructed last. It is null when that one is destroyed, even if an older one still
// exists.
BuddyMgr* g_buddies = nullptr;

// A plain function, so it can be handed out as the buddy check. It looks the manager up on each
// call and answers false when there is none.
bool IsGameBuddyName(const char* name) { return g_buddies && g_buddies->FindGameBuddy(name); }

// The player's master name ("" without a player).
std::string PlayerMasterName() {
    const CMainPlayer* me = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    return me ? me->GetMasterName() : "";
}

// A text of the messenger data without its leading CR and LF characters.
std::string WithoutLeadingBreaks(const uint8_t* field, size_t width) {
    std::string s = social::FieldText(field, width);
    // Breaks inside or after the text are kept; a text made of breaks alone becomes empty.
    const size_t start = s.find_first_not_of("\r\n");
    return start == std::string::npos ? std::string() : s.substr(start);
}

// A profile value cut to its field (terminator included) without a final newline.
std::string ProfileField(const std::string& value, size_t field) {
    // A field of 8 leaves 7 bytes for text. After the cut, one newline and then one carriage
    // return are removed, in that order, so "20\r\n" becomes "20".
    std::string s = social::CutText(value, field - 1);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    if (!s.empty() && s.back() == '\r') s.pop_back();
    return s;
}

// The entries a block really holds: the announced count within the block's
// capacity and the bytes that arrived.
int BlockEntries(const MsgBody& b, int countAt, int capacity) {
    // The announced count is not taken at its word: 10 announced with bytes for 3 gives 3, and a
    // negative count gives 0. This keeps the callers' loops inside the block.
    const int announced = b.I32(countAt);
    return std::clamp(std::min(announced, b.length() / BuddyMgr::kEntrySize), 0, capacity);
}

// A space counts as a break too, so a key is the single word before its colon.
bool IsBreak(char c) { return c == '\r' || c == '\n' || c == ' '; }

}  // namespace

std::string GameBuddy::name() const { return social::FieldText(bytes.data(), kNameBytes); }

// Splits a text of key:value pairs in two passes: first the place of each key, then the values
// between them. "ab:1\ncd:2 3" gives ab = "1" and cd = "2 3". Null gives no pairs.
std::vector<std::pair<std::string, std::string>> ParseProfilePairs(const char* text) {
    constexpr int kMaxPairs = 16;
    constexpr size_t kMaxPart = 255;
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!text) return pairs;
    const std::string s = text;
    // Each pair's key start and colon.
    std::vector<std::pair<size_t, size_t>> keys;
    // For "a:b:c" the second key stops at the first colon and is "b", which leaves the first value
    // empty instead of letting the keys overlap.
    size_t floor = 0;  // a key never reaches back over the previous colon
    for (size_t colon = s.find(':'); colon != std::string::npos && static_cast<int>(keys.size()) < kMaxPairs;
         colon = s.find(':', colon + 1)) {
        size_t start = colon;
        while (start > floor && !IsBreak(s[start - 1])) --start;
        keys.emplace_back(start, colon);
        floor = colon + 1;
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        const size_t valueAt = keys[i].second + 1;
        size_t end = s.size();
        if (i + 1 < keys.size()) {
            // A value runs up to the next key and may contain spaces. One separator is taken off,
            // so before a CR LF pair the CR stays on the value; ProfileField removes it later.
            end = keys[i + 1].first;
            // The separator before the next key is not part of the value.
            if (end > valueAt && IsBreak(s[end - 1])) --end;
        }
        pairs.emplace_back(social::CutText(s.substr(keys[i].first, keys[i].second - keys[i].first), kMaxPart),
                           social::CutText(s.substr(valueAt, end > valueAt ? end - valueAt : 0), kMaxPart));
    }
    return pairs;
}

BuddyMgr::BuddyMgr() { g_buddies = this; }

BuddyMgr::~BuddyMgr() {
    // Only the manager now in use takes the hooks down. An older one destroyed after a newer was
    // created leaves the newer one's hooks alone.
    if (g_buddies == this) {
        g_buddies = nullptr;
        SetGameBuddyCheck(nullptr);
        UninstallPendingRequests();
    }
}

BuddyMgr* BuddyMgr::Instance() { return g_buddies; }

// Claims the buddy messages and both trees for this manager, then installs the name check and the
// request popup. The destructor takes back those last two.
void BuddyMgr::Install(FeatureModules& hub) {
    hub.Claim(MessageGroup::Buddies, *this, Name());
    hub.ClaimTree(kContactTree, *this, Name());
    hub.ClaimTree(kGroupTree, *this, Name());
    SetGameBuddyCheck(&IsGameBuddyName);
    InstallPendingRequests();
}

// ---- game buddies --------------------------------------------------------------

const GameBuddy* BuddyMgr::GetGameBuddyAt(int index) const {
    return index >= 0 && index < GetGameBuddyCount() ? &game_[static_cast<size_t>(index)] : nullptr;
}

// Names are compared exactly and the first match wins. Null and unknown names both give -1, which
// GetGameBuddyAt turns into null, so FindGameBuddy needs no check of its own.
int BuddyMgr::IndexOfGameBuddy(const char* name) const {
    if (!name) return -1;
    for (size_t i = 0; i < game_.size(); ++i)
        if (game_[i].name() == name) return static_cast<int>(i);
    return -1;
}

const GameBuddy* BuddyMgr::FindGameBuddy(const char* name) const { return GetGameBuddyAt(IndexOfGameBuddy(name)); }

// Adds a buddy or replaces the record of the same name, so a name is held once. The caller must
// supply GameBuddy::kSize readable bytes.
void BuddyMgr::SetGameBuddy(const uint8_t* record) {
    if (!record) return;
    GameBuddy rec;
    std::memcpy(rec.bytes.data(), record, GameBuddy::kSize);
    // Done before name() is read, since the name is the key for the lookup below.
    rec.bytes[GameBuddy::kNameBytes - 1] = 0;  // a name always ends in its field
    const std::string name = rec.name();
    const int at = IndexOfGameBuddy(name.c_str());
    // emplace_back may move the list, so pointers from GetGameBuddyAt or FindGameBuddy must not be
    // kept across this call.
    GameBuddy& slot = at >= 0 ? game_[static_cast<size_t>(at)] : game_.emplace_back();
    slot = rec;
    // The server does not know the client's reject list: a resent buddy keeps its mark.
    const MailMgr* mail = MailMgr::Instance();
    if (mail && mail->IsRejectedName(name)) slot.setFlags(slot.flags() | GameBuddy::kRejected);
}

void BuddyMgr::BuddyRemove(const uint8_t* record) {
    if (!record) return;
    RemoveGameBuddy(social::FieldText(record, GameBuddy::kNameBytes).c_str());
}

// An unknown or null name changes nothing. Later buddies move up one position, so indexes held
// elsewhere go stale.
void BuddyMgr::RemoveGameBuddy(const char* name) {
    const int at = IndexOfGameBuddy(name);
    if (at >= 0) game_.erase(game_.begin() + at);
}

void BuddyMgr::SortGameBuddies() {
    const std::string master = PlayerMasterName();
    // The master comes first, then online buddies, then the rest; the stable sort keeps the
    // previous order within each group. Offline A, online B and an offline master M become M, B,
    // A.
    std::stable_sort(game_.begin(), game_.end(), [&](const GameBuddy& a, const GameBuddy& b) {
        // Without a master the empty name must match nobody, or a record with an empty name would
        // be sorted to the front.
        const bool am = !master.empty() && a.name() == master, bm = !master.empty() && b.name() == master;
        if (am != bm) return am;
        return a.online() && !b.online();
    });
}

bool BuddyMgr::IsGameBuddyRejected(int index) const {
    const GameBuddy* b = GetGameBuddyAt(index);
    return b && b->rejected();
}

void BuddyMgr::ToggleGameBuddyReject(int index) {
    // The range is checked here because IsGameBuddyRejected answers false for a bad index as well
    // as for a buddy without the mark.
    if (index >= 0 && index < GetGameBuddyCount()) SetGameBuddyReject(index, !IsGameBuddyRejected(index));
}

void BuddyMgr::SetGameBuddyReject(int index, bool on) {
    if (index < 0 || index >= GetGameBuddyCount()) return;
    GameBuddy& b = game_[static_cast<size_t>(index)];
    // Only the reject bit changes; the other flags of the record are kept.
    b.setFlags(on ? (b.flags() | GameBuddy::kRejected) : (b.flags() & ~GameBuddy::kRejected));
}

void BuddyMgr::ClearAllRejects() {
    for (GameBuddy& b : game_) b.setFlags(b.flags() & ~GameBuddy::kRejected);
}

// ---- messenger contacts ------------------------------------------------------

const YxBuddy* BuddyMgr::GetYxBuddyAt(int index) const {
    return index >= 0 && index < GetYxBuddyCount() ? yx_[static_cast<size_t>(index)].get() : nullptr;
}

// Searches list 0's contacts. Members owned by list 1's groups are found with FindYxGroupMember
// instead.
YxBuddy* BuddyMgr::FindYxBuddy(int32_t number) {
    for (auto& b : yx_)
        if (b->number == number) return b.get();
    return nullptr;
}

const YxBuddy* BuddyMgr::FindYxBuddyByName(const char* name) const {
    if (!name) return nullptr;
    for (const auto& b : yx_)
        if (b->nickname == name) return b.get();
    return nullptr;
}

const char* BuddyMgr::GetYxGroupName(int index, bool list1) const {
    const auto& list = groups_[list1 ? 1 : 0];
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)]->name.c_str() : "";
}

BuddyGroup* BuddyMgr::FindYxGroupByName(bool list1, const char* name) {
    if (!name) return nullptr;
    for (auto& g : groups_[list1 ? 1 : 0])
        if (g->name == name) return g.get();
    return nullptr;
}

// Looks in list 1 alone, as SetGroups gives ids to that list's groups and not to list 0's.
BuddyGroup* BuddyMgr::FindYxGroup(int32_t id) {
    for (auto& g : groups_[1])
        if (g->id == id) return g.get();
    return nullptr;
}

// False means the kind is not one of this manager's trees; an unknown node still gives true, with
// no children. Results are appended, so the caller passes an empty vector.
bool BuddyMgr::GetTreeChildren(int kind, int64_t node, std::vector<int64_t>& children) {
    if (kind != kContactTree && kind != kGroupTree) return false;
    const bool list1 = kind == kGroupTree;
    const auto& groups = groups_[list1 ? 1 : 0];
    const BuddyGroup* group = nullptr;
    if (node == -1) {
        // Node -1 is the root. Below it, contact groups are known by their position and list 1's
        // groups by their id; the lookup below reads a node the same way.
        for (size_t i = 0; i < groups.size(); ++i) children.push_back(list1 ? groups[i]->id : static_cast<int64_t>(i));
        return true;
    }
    // The cast comparison lets through nodes that fit 32 bits, so a larger value can't be
    // shortened into the id of an existing group.
    if (list1 && node == static_cast<int32_t>(node))
        group = FindYxGroup(static_cast<int32_t>(node));
    else if (node >= 0 && node < static_cast<int64_t>(groups.size()))
        group = groups[static_cast<size_t>(node)].get();
    if (group)
        for (const YxBuddy* b : group->members) children.push_back(b->number);
    return true;
}

YxBuddy* BuddyMgr::FindYxGroupMember(int32_t number) {
    for (auto& g : groups_[1])
        for (YxBuddy* b : g->members)
            if (b->number == number) return b;
    return nullptr;
}

void BuddyMgr::ClearGroups(int list) {
    // The groups go before the contacts because list 0's groups hold bare pointers into yx_.
    // Clearing list 1 also frees the members its groups own.
    groups_[static_cast<size_t>(list)].clear();
    if (list == 0) yx_.clear();
}

// Contact pointers obtained earlier are dead after going offline. Other statuses are stored and
// leave the lists alone.
void BuddyMgr::SetYxStatus(int32_t status) {
    if (status == kStatusOffline) {
        ClearGroups(1);
        ClearGroups(0);
    }
    status_ = status;
}

void BuddyMgr::CopyEntry(const uint8_t* e, YxBuddy& out) {
    // Starts from a fresh contact, so no age, city or other profile text of a reused object
    // survives. The caller guarantees kEntrySize bytes at e.
    out = YxBuddy();
    const MsgBody b(e, kEntrySize);
    out.nickname = WithoutLeadingBreaks(e, 256);
    out.second = WithoutLeadingBreaks(e + 256, 256);
    out.number = b.I32(512);
    out.valueA = b.I32(520);
    out.status = b.I32(524);
    out.valueB = b.I16(528);
    out.valueC = b.U8(530);
    // Cut to 31 bytes, the same limit SetGroups applies to list 1's group names.
    out.group = social::CutText(social::FieldText(e + 531, 32), 31);
}

// Replaces a whole list. For list 1 an entry is a group with its name and id; for list 0 an entry
// is a contact, and groups are created as their names first appear.
void BuddyMgr::SetGroups(const uint8_t* block, int length, bool list1) {
    const MsgBody b(block, length);
    const int n = BlockEntries(b, kBlockCountAt, kBlockEntries);
    ClearGroups(list1 ? 1 : 0);
    if (list1) {
        for (int i = 0; i < n; ++i) {
            auto g = std::make_unique<BuddyGroup>();
            g->name = social::CutText(social::FieldText(block + i * kEntrySize, 256), 31);
            g->id = b.I32(i * kEntrySize + 512);
            groups_[1].push_back(std::move(g));
        }
        return;
    }
    auto& list = groups_[0];
    list.push_back(std::make_unique<BuddyGroup>());
    // Stays valid while the list grows, because the vector holds owning pointers and the group
    // object itself doesn't move.
    BuddyGroup* fallback = list.front().get();
    for (int i = 0; i < n; ++i) {
        auto buddy = std::make_unique<YxBuddy>();
        CopyEntry(block + i * kEntrySize, *buddy);
        BuddyGroup* g = fallback;
        // Contacts without a group name go to the first group, which exists even when the block
        // has no entries.
        if (!buddy->group.empty()) {
            g = FindYxGroupByName(false, buddy->group.c_str());
            if (!g) {
                list.push_back(std::make_unique<BuddyGroup>());
                g = list.back().get();
                g->name = buddy->group;
            }
        }
        // The pointer is taken before the move below, after which buddy is empty. yx_ owns the
        // contact and the group just refers to it.
        g->members.push_back(buddy.get());
        yx_.push_back(std::move(buddy));
    }
    // Named last: a contact whose group is literally the default's name gets a group of its own.
    fallback->name = kDefaultGroup;
}

void BuddyMgr::AddGroupMembers(const uint8_t* block, int length) {
    const MsgBody b(block, length);
    BuddyGroup* g = FindYxGroup(b.I32(kMemberGroupAt));
    // Members for a group that SetGroups hasn't delivered are dropped.
    if (!g) return;
    const int n = BlockEntries(b, kMemberCountAt, kMemberEntries);
    for (int i = 0; i < n; ++i) {
        auto buddy = std::make_unique<YxBuddy>();
        CopyEntry(block + i * kEntrySize, *buddy);
        g->members.push_back(buddy.get());
        // The group owns these contacts, so they are freed with it and don't show up in yx_.
        g->owned.push_back(std::move(buddy));
    }
}

void BuddyMgr::SetProfile(int32_t number, const char* text) {
    // The profile last asked for takes the answer first, which lets a stranger's profile be
    // received. Otherwise it goes to the listed contact, and an unknown number is ignored.
    YxBuddy* target = profile_.number == number ? &profile_ : FindYxBuddy(number);
    if (!target) return;
    // Keys the text doesn't contain keep their earlier value, and labels that are not listed here
    // are skipped.
    for (const auto& [key, value] : ParseProfilePairs(text)) {
        if (key == "昵称") target->nickname = ProfileField(value, 256);
        else if (key == "年龄") target->age = ProfileField(value, 8);
        else if (key == "性别") target->sex = ProfileField(value, 8);
        else if (key == "国家") target->country = ProfileField(value, 32);
        else if (key == "省份") target->province = ProfileField(value, 32);
        else if (key == "城市") target->city = ProfileField(value, 32);
    }
}

// Adds a bare contact, marked online, when the number is unknown. It enters yx_ but no group, so
// the contact tree doesn't list it.
void BuddyMgr::EnsureBuddy(int32_t number) {
    if (FindYxBuddy(number)) return;
    auto buddy = std::make_unique<YxBuddy>();
    buddy->number = number;
    buddy->status = kStatusOnline;
    yx_.push_back(std::move(buddy));
}

void BuddyMgr::RemoveFromGroup(BuddyGroup& group, int32_t number) {
    auto it = std::find_if(group.members.begin(), group.members.end(), [&](YxBuddy* b) { return b->number == number; });
    if (it == group.members.end()) return;
    // The pointer is remembered so the same object can be found among the owned ones. It leaves
    // members before it is freed, so the group doesn't point at a dead contact.
    YxBuddy* gone = *it;
    group.members.erase(it);
    auto own = std::find_if(group.owned.begin(), group.owned.end(), [&](const auto& p) { return p.get() == gone; });
    // A contact of list 0 isn't owned by its group; it leaves the group here and lives on in yx_.
    if (own != group.owned.end()) group.owned.erase(own);
}

void BuddyMgr::setRequestedProfile(int32_t number) {
    requested_ = number;
    // SetProfile compares against this number to recognise the answer.
    profile_.number = number;
}

void BuddyMgr::Reset() {
    requested_ = 0;
    masterFlag_ = 0;
    game_.clear();
    ClearGroups(1);
    ClearGroups(0);
}

// Writes one line per buddy with name, sex, level and online state, with line breaks between lines
// and none at the end. False means the list was empty.
bool BuddyMgr::DescribeGameBuddies(std::string& out) {
    out.clear();
    for (const GameBuddy& b : game_) {
        if (!out.empty()) out += "\n";
        out += b.name() + "     " + (b.male() ? "男" : "女") + "     " + std::to_string(b.level()) + "     " +
               (b.online() ? "在线" : "离线");
    }
    return !out.empty();
}
