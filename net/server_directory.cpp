/*
 * Turns script text and received world lists into a selection of cluster, world and zone, and
 * picks an address for a zone. A cluster has at most one block of raw records, which the views
 * read in place: storing a list again changes the bytes under a view, and reloading the clusters
 * leaves it dangling. Until StoreWorldList has run for the chosen cluster, counts are zero and
 * views invalid. PickZoneAddress prepares an address choice without waiting, and
 * ZoneAddressPick::Resolve finishes it with measurements that may block.
 */
#include "net/server_directory.h"

#include <algorithm>
#include <cstring>
#include <list>

#include "core/byte_reader.h"
#include "core/file_mgr.h"
#include "core/log.h"
#include "core/msg_body.h"
#include "core/text_util.h"
#include "platform/clock.h"
#include "ui/script/script_value.h"

namespace {

constexpr int kStoredWorldSize = kWorldRecordSize + 1;
constexpr int kBlockWorlds = 1 + kWorldListTextSize;
// The tail starts at 17 + 96 * 389 = 37361 here but at 17 + 96 * 388 = 37265 in the received list,
// because each stored world has one more byte for its average status.
constexpr int kBlockTail = kBlockWorlds + kMaxWorlds * kStoredWorldSize;
constexpr int kBlockSize = kBlockTail + 12;
constexpr int kUnmeasuredMs = 2000;

// Reads byte by byte, lowest first, so unaligned fields are fine. Without the casts, a p[3] of 128
// or more shifted by 24 would run into the sign bit of an int.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void FormatAddress(char* out, int size, uint32_t ip, uint16_t port) {
    SafeSprintf(out, size, "%u.%u.%u.%u:%u", ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255, port);
}

const char* StatusWord(int status) {
    switch (status) {
    case 1: return "空闲";
    case 2: return "正常";
    case 3: return "繁忙";
    case 4: return "爆满";
    default: return nullptr;
    }
}

}  // namespace

std::string ZoneView::name() const { return MsgBody::FieldText(r_ + 1, 16); }

int ZoneView::addressCount() const { return std::min<int>(r_[kZoneAddressCount], kMaxZoneAddresses); }

ZoneAddressEntry ZoneView::address(int i) const {
    // Entry 1 starts at 20 + 18 = 38 and ends at 56, exactly the record size. i is not checked, so
    // callers stay below addressCount().
    const uint8_t* a = r_ + kZoneAddresses + i * kAddressEntrySize;
    ZoneAddressEntry e;
    e.ip = U32(a);
    e.port = U16(a + 4);
    e.version = U16(a + 6);
    e.netType = a[9];
    e.extCount = a[10];
    e.extIp = U32(a + 11);
    e.extPort = U16(a + 15);
    return e;
}

std::string WorldView::name() const { return MsgBody::FieldText(r_ + 1, 16); }

int WorldView::zoneCount() const { return std::min<int>(r_[kWorldZoneCount], kMaxZones); }

std::string WorldView::host() const { return MsgBody::FieldText(r_ + kWorldHost, 32); }

int WorldView::netType() const {
    const int t = static_cast<int8_t>(r_[kWorldNetType]);
    return t < 0 || t > 2 ? 0 : t;
}

CServerDirectory::CServerDirectory(const char* path) {
    std::vector<uint8_t> bytes;
    if (!ReadGameFileBytes(path, bytes)) {
        LogError("Load dir server config error: %s", path);
        return;
    }
    bytes.push_back(0);
    if (!LoadFromText(reinterpret_cast<const char*>(bytes.data()))) LogError("Load dir server config error: %s", path);
}

bool CServerDirectory::LoadFromText(const char* text) {
    // Clearing first means a failed parse leaves no clusters rather than the old ones. clusters_
    // and lists_ grow together, so one index serves both.
    clusters_.clear();
    lists_.clear();
    ScriptList dir("diraddr");
    if (!LoadScriptGlobalFromText(text, &dir) || dir.Failed()) return false;
    for (int i = 0; i < dir.GetCount(); ++i) {
        const auto* t = dynamic_cast<const ScriptTable*>(dir.GetAt(i));
        if (!t) continue;
        Cluster c;
        c.name = t->GetStringOf("name").substr(0, 31);
        if (const auto* l = dynamic_cast<const ScriptList*>(t->Get("addr"))) {
            std::string addr[kMaxDirAddresses];
            const int n = l->GetStrings(addr, kMaxDirAddresses);
            for (int k = 0; k < n; ++k) c.addresses.push_back(addr[k].substr(0, 127));
        }
        clusters_.push_back(std::move(c));
        lists_.push_back(nullptr);
    }
    cluster_ = world_ = zone_ = cursor_ = 0;
    return true;
}

void CServerDirectory::SetClusterIndex(int i) {
    // Choosing the cluster already chosen keeps the address that answered.
    if (i >= 0 && i < GetClusterCount() && i != cluster_) {
        cluster_ = i;
        cursor_ = 0;
        // The network-type lists are the chosen cluster's (none before its
        // directory answered).
        RebuildIdcLists();
    }
}

// The lists hold positions in the current block, so they go stale when a list is stored or another
// cluster is chosen. Types 0 and 2 both land in list 0, type 1 in list 1.
void CServerDirectory::RebuildIdcLists() {
    for (auto& l : idc_) l.clear();
    for (int i = 0; i < GetWorldCount(); ++i) idc_[GetWorld(i).netType() == 1 ? 1 : 0].push_back(i);
}

CServerDirectory::Cluster* CServerDirectory::CurrentCluster() {
    return cluster_ < GetClusterCount() ? &clusters_[cluster_] : nullptr;
}
const CServerDirectory::Cluster* CServerDirectory::CurrentCluster() const {
    return cluster_ < GetClusterCount() ? &clusters_[cluster_] : nullptr;
}

const char* CServerDirectory::GetCurrentClusterName() const {
    const Cluster* c = CurrentCluster();
    return c ? c->name.c_str() : "";
}

const char* CServerDirectory::GetClusterName(int i) const {
    return i >= 0 && i < GetClusterCount() ? clusters_[i].name.c_str() : "";
}

// Hands out the address under the cursor, then moves on and wraps: with three addresses and the
// cursor at 2, the third is returned and the cursor becomes 0.
const char* CServerDirectory::NextDirAddress() {
    Cluster* c = CurrentCluster();
    if (!c || c->addresses.empty()) return nullptr;
    const int n = static_cast<int>(c->addresses.size());
    if (cursor_ >= n) cursor_ = 0;
    const char* a = c->addresses[cursor_].c_str();
    cursor_ = (cursor_ + 1) % n;
    return a;
}

void CServerDirectory::StepBackDirAddress() {
    if (cursor_ > 0) --cursor_;
}

int CServerDirectory::GetDirAddressCount() const {
    const Cluster* c = CurrentCluster();
    return c ? static_cast<int>(c->addresses.size()) : 0;
}

const char* CServerDirectory::GetDirAddress(int i) const {
    const Cluster* c = CurrentCluster();
    return c && i >= 0 && i < static_cast<int>(c->addresses.size()) ? c->addresses[i].c_str() : "";
}

const uint8_t* CServerDirectory::ListBlock() const {
    return cluster_ < static_cast<int>(lists_.size()) && lists_[cluster_] ? lists_[cluster_]->data() : nullptr;
}

// Converts a received list into the chosen cluster's block. The source must not be that block
// itself, because the block is cleared before the source is copied.
void CServerDirectory::StoreWorldList(const uint8_t* list, size_t size) {
    if (clusters_.empty()) {
        // A list from the account's cache before any cluster was read still
        // needs a home.
        clusters_.push_back(Cluster());
        lists_.push_back(nullptr);
        cluster_ = 0;
    }
    auto& slot = lists_[cluster_];
    if (!slot) slot = std::make_unique<std::vector<uint8_t>>(kBlockSize);
    std::vector<uint8_t>& b = *slot;
    std::fill(b.begin(), b.end(), 0);
    // The zeroed, full-size copy makes a short list read as zeros past its end and cuts a long
    // one, so the fixed offsets used later stay inside it.
    std::vector<uint8_t> in(kWorldListSize, 0);
    if (list && size) std::memcpy(in.data(), list, std::min<size_t>(size, kWorldListSize));
    const int count = std::min<int>(in[0], kMaxWorlds);
    b[0] = static_cast<uint8_t>(count);
    std::memcpy(&b[1], &in[1], kWorldListTextSize);
    struct Stored {
        uint8_t bytes[kStoredWorldSize];
    };
    std::vector<Stored> worlds(count);
    for (int i = 0; i < count; ++i) {
        uint8_t* w = worlds[i].bytes;
        std::memcpy(w, &in[kBlockWorlds + i * kWorldRecordSize], kWorldRecordSize);
        WorldView v(w);
        int sum = 0;
        const int zones = v.zoneCount();
        for (int z = 0; z < zones; ++z) sum += v.zone(z).status();
        // An integer average: statuses 1, 2 and 2 give 5 / 3 = 1. A world without zones counts as
        // 1.
        w[kWorldRecordSize] = static_cast<uint8_t>(zones ? sum / zones : 1);
    }
    const uint8_t* tail = &in[kBlockWorlds + kMaxWorlds * kWorldRecordSize];
    std::memcpy(&b[kBlockTail], tail, 12);
    // The tail holds the latency limit, the sort flag and the stamp. Only a flag of 1 sorts, and
    // worlds with equal averages keep the order they were sent in.
    if (static_cast<int32_t>(U32(tail + 4)) == 1) {
        std::stable_sort(worlds.begin(), worlds.end(),
                         [](const Stored& x, const Stored& y) { return x.bytes[kWorldRecordSize] < y.bytes[kWorldRecordSize]; });
    }
    for (int i = 0; i < count; ++i) std::memcpy(&b[kBlockWorlds + i * kStoredWorldSize], worlds[i].bytes, kStoredWorldSize);
    // The order matters from here: the lists need the finished block, and the zone check needs
    // world_ already in range, because GetZoneCount reads the current world. The listener is
    // called last and gets the block itself.
    RebuildIdcLists();
    if (world_ >= count) world_ = 0;
    if (zone_ >= GetZoneCount()) zone_ = 0;
    if (latency_.worldListStored) latency_.worldListStored(b.data(), b.size());
}

bool CServerDirectory::HasWorldList() const { return ListBlock() != nullptr; }

int CServerDirectory::GetWorldCount() const {
    const uint8_t* b = ListBlock();
    return b ? b[0] : 0;
}

// An index outside the list gives the first record. A stored list of zero worlds still gives a
// valid view, onto a record of zeros, so valid() shows that a list exists, not that it has worlds.
WorldView CServerDirectory::GetWorld(int i) const {
    const uint8_t* b = ListBlock();
    if (!b) return WorldView();
    if (i < 0 || i >= b[0]) i = 0;
    return WorldView(b + kBlockWorlds + i * kStoredWorldSize);
}

WorldView CServerDirectory::FindWorldById(int id) const {
    for (int i = 0; i < GetWorldCount(); ++i)
        if (GetWorld(i).id() == id) return GetWorld(i);
    return WorldView();
}

int CServerDirectory::FindWorldIndex(const WorldView& w) const {
    if (!w.valid()) return 0;
    for (int i = 0; i < GetWorldCount(); ++i)
        if (GetWorld(i).id() == w.id()) return i;
    return 0;
}

void CServerDirectory::SelectWorld(int i) {
    if (i < 0 || i >= GetWorldCount()) return;
    world_ = i;
    if (zone_ >= GetZoneCount()) zone_ = 0;
    // The watcher gets the buffer itself, which FormatServerLine later prints, so the directory
    // must stay in place while a world is watched.
    if (latency_.watchWorld) {
        latency_.watchWorld(GetWorld(i).id(), latencyText_, static_cast<int>(sizeof latencyText_));
        return;
    }
    const std::string t = latency_.latencyText ? latency_.latencyText(GetWorld(i).id()) : std::string();
    if (SafeStrCopy(latencyText_, t.c_str()) != 0) latencyText_[0] = 0;
}

void CServerDirectory::SelectWorldById(int id) {
    for (int i = 0; i < GetWorldCount(); ++i)
        if (GetWorld(i).id() == id) {
            SelectWorld(i);
            return;
        }
}

int32_t CServerDirectory::GetLatencyLimit() const {
    const uint8_t* b = ListBlock();
    return b ? static_cast<int32_t>(U32(b + kBlockTail)) : 0;
}

int32_t CServerDirectory::GetSortFlag() const {
    const uint8_t* b = ListBlock();
    return b ? static_cast<int32_t>(U32(b + kBlockTail + 4)) : 0;
}

uint32_t CServerDirectory::GetListStamp() const {
    const uint8_t* b = ListBlock();
    return b ? U32(b + kBlockTail + 8) : 0;
}

int CServerDirectory::GetZoneCount() const {
    const WorldView w = GetCurrentWorld();
    return w.valid() ? w.zoneCount() : 0;
}

ZoneView CServerDirectory::GetZone(int i) const {
    const WorldView w = GetCurrentWorld();
    if (!w.valid()) return ZoneView();
    if (i < 0 || i >= w.zoneCount()) i = 0;
    return w.zone(i);
}

void CServerDirectory::SelectZone(int i) {
    if (i >= 0 && i < GetZoneCount()) zone_ = i;
}

void CServerDirectory::SelectZoneById(int id) {
    for (int i = 0; i < GetZoneCount(); ++i)
        if (GetZone(i).id() == id) {
            zone_ = i;
            return;
        }
}

int CServerDirectory::GetZoneVersion() const {
    const ZoneView z = GetCurrentZone();
    return z.valid() && z.addressCount() > 0 ? z.address(0).version : 0;
}

// Needs at least one address, since the count is the divisor; the callers return before this on
// zero.
int CServerDirectory::PickAddress(const ZoneView& z) {
    random_.Seed(platform::NowMs());
    return random_.Next() % z.addressCount();
}

namespace {

std::string Dotted(uint32_t ip) {
    char dotted[20];
    SafeSprintf(dotted, sizeof dotted, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255);
    return dotted;
}

std::string AddressText(uint32_t ip, uint16_t port) {
    char text[32];
    FormatAddress(text, sizeof text, ip, port);
    return text;
}

}  // namespace

// The two addresses are measured one after the other, so this may wait twice. A result of -1 means
// no answer: a silent further address loses, and a silent main one loses only if
// unmeasuredMainLoses is set. Otherwise further must be strictly lower, so 30 against 30 stays
// with main.
std::string ZoneAddressPick::Resolve(const std::stop_token& stop) const {
    if (further.empty() || decided == 0) return main;
    if (decided == 1) return further;
    if (!measure || stop.stop_requested()) return main;
    const int m = measure(mainHost.c_str(), stop);
    if (stop.stop_requested()) return main;
    const int f = measure(furtherHost.c_str(), stop);
    const bool furtherFaster = f != -1 && (m == -1 ? unmeasuredMainLoses : f < m);
    return furtherFaster ? further : main;
}

// The pick gets its own strings and a copy of the measuring function, so Resolve never reads the
// directory from its worker.
bool CServerDirectory::PickZoneAddress(int worldId, int zoneId, ZoneAddressPick* out) {
    const WorldView w = FindWorldById(worldId);
    if (!w.valid()) return false;
    ZoneView z;
    for (int i = 0; i < w.zoneCount(); ++i)
        if (w.zone(i).id() == zoneId) z = w.zone(i);
    if (!z.valid() || z.addressCount() == 0) return false;
    const ZoneAddressEntry e = z.address(PickAddress(z));
    *out = ZoneAddressPick();
    out->main = AddressText(e.ip, e.port);
    out->mainHost = Dotted(e.ip);
    if (e.extCount == 0) return true;
    if (e.extCount > 1) {
        LogError("extend URL number %d error", e.extCount);
        return true;
    }
    out->further = AddressText(e.extIp, e.extPort);
    out->furtherHost = Dotted(e.extIp);
    out->measure = latency_.measureUrl;
    // With a choice of 2, an entry of type 1 gives 1 (further) and an entry of type 2 gives 0
    // (main). Without a choice decided stays -1 and Resolve measures.
    if (netChoice_ == 1 || netChoice_ == 2) out->decided = e.netType != netChoice_ ? 1 : 0;
    return true;
}

int CServerDirectory::GetSuggestZoneConnection() {
    const ZoneView z = GetCurrentZone();
    if (!z.valid() || z.addressCount() == 0) return 0;
    const ZoneAddressEntry e = z.address(PickAddress(z));
    // The further address is taken to be of the opposite type: an entry of type 1 makes it 2, and
    // an entry of another type counts as 2 and makes it 1.
    const int own = e.netType == 1 ? 1 : 2, other = own == 1 ? 2 : 1;
    if (e.extCount == 0) return own;
    // Answered from what the zone-connect workers measured: the frame never
    // waits for an echo.
    int main = -1, ext = -1;
    if (!latency_.knownUrl || !latency_.knownUrl(Dotted(e.ip).c_str(), &main) || !latency_.knownUrl(Dotted(e.extIp).c_str(), &ext))
        return own;
    return ext != -1 && (main == -1 || ext < main) ? other : own;
}

// Takes the five worlds of lowest latency and scores each of their zones as latency plus five
// times its status. A 40 ms world with a zone of status 4 scores 60 and loses to a 50 ms one with
// status 1, which scores 55. The winner is also selected, not just reported.
bool CServerDirectory::SuggestServer(int* worldIndex, int* zoneIndex) {
    std::list<std::pair<int, int>> order;  // (latency, index), stable by latency
    for (int i = 0; i < GetWorldCount(); ++i) {
        const int ms = latency_.worldLatency ? latency_.worldLatency(GetWorld(i).id()) : kUnmeasuredMs;
        auto it = order.begin();
        while (it != order.end() && it->first <= ms) ++it;
        order.insert(it, {ms, i});
    }
    int best = -1, bestWorld = 0, bestZone = 0, kept = 0;
    for (const auto& [ms, index] : order) {
        if (kept++ == 5) break;
        const WorldView w = GetWorld(index);
        for (int z = 0; z < w.zoneCount(); ++z) {
            const int score = ms + 5 * w.zone(z).status();
            if (best < 0 || score < best) {
                best = score;
                bestWorld = index;
                bestZone = z;
            }
        }
    }
    if (best < 0) return false;
    // The world goes first, because SelectZone checks its index against the current world's zones.
    SelectWorld(bestWorld);
    SelectZone(bestZone);
    if (worldIndex) *worldIndex = bestWorld;
    if (zoneIndex) *zoneIndex = bestZone;
    return true;
}

// The line is built in a member buffer, so the next call overwrites what an earlier returned
// pointer shows.
const char* CServerDirectory::FormatServerLine() {
    serverLine_[0] = 0;
    char piece[128];
    const ZoneView z = GetCurrentZone();
    SafeSprintf(piece, sizeof piece, "当前服务器： %s  %s  ", GetWorldName().c_str(), GetZoneName().c_str());
    SafeStrCat(serverLine_, piece);
    SafeSprintf(piece, sizeof piece, "(%s)    ", z.valid() && z.pvp() ? "PVP" : "PVE");
    SafeStrCat(serverLine_, piece);
    SafeSprintf(piece, sizeof piece, "%s    ", latencyText_);
    SafeStrCat(serverLine_, piece);
    SafeStrCat(serverLine_, "状态：");
    if (const char* word = StatusWord(z.valid() ? z.status() : 0)) SafeStrCat(serverLine_, word);
    return serverLine_;
}

// Entries are compared position by position, so the same two addresses in swapped order do not
// match. The network type is not compared.
bool CServerDirectory::SameAddresses(const ZoneView& a, const ZoneView& b) {
    if (a.addressCount() != b.addressCount()) return false;
    for (int i = 0; i < a.addressCount(); ++i) {
        const ZoneAddressEntry x = a.address(i), y = b.address(i);
        if (x.ip != y.ip || x.port != y.port || x.version != y.version) return false;
        if (x.extCount && (x.extCount != y.extCount || x.extIp != y.extIp || x.extPort != y.extPort)) return false;
    }
    return true;
}

// Gives a zone the id of the first zone it shares addresses with: if zones 0 and 2 match, asking
// for 2 returns the id of zone 0. Without an earlier match it is the zone's own id.
int CServerDirectory::ZoneOfSameAddresses(int i) const {
    const WorldView w = GetCurrentWorld();
    if (!w.valid() || i < 0 || i >= w.zoneCount()) return 0;
    for (int k = 0; k < i; ++k)
        if (SameAddresses(w.zone(k), w.zone(i))) return w.zone(k).id();
    return w.zone(i).id();
}

// The selected zone comes first, then its matches in list order, until capacity ids are written.
int CServerDirectory::ListSameAddressZones(int* out, int capacity) const {
    const WorldView w = GetCurrentWorld();
    if (!w.valid() || capacity <= 0 || zone_ >= w.zoneCount()) return 0;
    int n = 0;
    out[n++] = w.zone(zone_).id();
    for (int k = 0; k < w.zoneCount() && n < capacity; ++k)
        if (k != zone_ && SameAddresses(w.zone(k), w.zone(zone_))) out[n++] = w.zone(k).id();
    return n;
}

int CServerDirectory::IdcCount(int type) const {
    return type >= 0 && type <= 2 ? static_cast<int>(idc_[type].size()) : 0;
}

// Unlike IdcCount, which answers 0 for an unknown type, this falls back to list 0, and a bad index
// falls back to the first entry.
WorldView CServerDirectory::IdcWorld(int type, int i) const {
    if (type < 0 || type > 2) type = 0;
    const auto& l = idc_[type];
    if (l.empty()) return WorldView();
    if (i < 0 || i >= static_cast<int>(l.size())) i = 0;
    return GetWorld(l[i]);
}
