/*
 * Measures round trips with ICMP echoes in two ways. CZonePinger probes a list of worlds in the
 * background, each worker thread taking its own range of the active list; UrlLatencyMeter measures
 * one host while the caller waits and caches the result. Workers read the active list and the
 * split points without the mutex, so both may change only while no worker runs. A differing list
 * that arrives meanwhile waits as pending: the workers are told to end, and Tick joins them, swaps
 * the list in and starts new ones. Latencies and answer counts are atomics, readable during a
 * pass.
 */
#include "net/proto/zone_pinger.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/byte_reader.h"
#include "core/log.h"
#include "net/proto/socket_url.h"
#include "platform/clock.h"
#include "platform/net_socket.h"
#include "platform/process.h"
#include "platform/thread.h"

namespace {

constexpr uint8_t kEchoRequest = 8;
constexpr uint8_t kEchoReply = 0;
constexpr size_t kWorkerEchoSize = 44;
constexpr size_t kUrlEchoSize = 40;
// A measure that waits for its echo looks at the stop request this often.
constexpr int kUrlSliceMs = 100;
constexpr uint8_t kWorkerFill = 0x47;
constexpr int kSliceMs = 20;

uint16_t EchoIdentifier() { return static_cast<uint16_t>(platform::ProcessId() & 0xFFFF); }

// The echo message (checksum left for the socket to fill).
std::vector<uint8_t> EchoMessage(size_t size, uint16_t identifier, uint16_t sequence, uint32_t stamp, uint8_t fill) {
    // The size must be at least 12, as the fields below take bytes 0 to 11 and the rest keeps the
    // fill. Sequence and stamp come back as sent, so their byte order only has to match the loads
    // in ReadEchoReply.
    std::vector<uint8_t> m(size, fill);
    m[0] = kEchoRequest;
    m[1] = 0;
    m[2] = m[3] = 0;
    bytes::StoreLe16(&m[4], identifier);
    bytes::StoreLe16(&m[6], sequence);
    bytes::StoreLe32(&m[8], stamp);
    return m;
}

struct EchoReply {
    uint16_t identifier = 0, sequence = 0;
    uint32_t stamp = 0;
};

// An echo reply in a received datagram: a raw socket's begin with the IP
// header, a datagram socket's do not. False for anything else.
bool ReadEchoReply(const uint8_t* d, int n, bool raw, EchoReply* out) {
    if (n <= 0) return false;
    const size_t size = static_cast<size_t>(n);
    // The low half of an IPv4 header's first byte is its length in 4-byte words: 0x45 gives 5 * 4
    // = 20 bytes to skip, so such a datagram needs at least 32.
    const size_t skip = raw ? size_t(d[0] & 0x0F) * 4 : 0;
    if (size < skip + 12) return false;
    const uint8_t* icmp = d + skip;
    if (icmp[0] != kEchoReply) return false;
    out->identifier = bytes::LoadLe16(icmp + 4);
    out->sequence = bytes::LoadLe16(icmp + 6);
    out->stamp = bytes::LoadLe32(icmp + 8);
    return true;
}

// Has the socket keep only this echo's reply. Without the filter the replies
// are still checked one by one, but a busy host may crowd them out.
void AwaitReply(platform::IcmpSocket& icmp, uint32_t address, const std::vector<uint8_t>& echo, const char* what) {
    if (!icmp.AwaitEchoReply(address, echo.data(), echo.size()))
        LogError("%s: the system would not filter echo replies (%s)", what,
                 platform::SystemErrorText(platform::LastSocketError()).c_str());
}

// The signed difference stays right when the 32-bit clock wraps: a deadline of 10 with the clock
// at 4294967290 leaves 16 ms.
bool Expired(uint32_t deadline) { return static_cast<int32_t>(deadline - platform::NowMs()) <= 0; }

}  // namespace

bool OpenSystemIcmp(platform::IcmpSocket& socket) { return socket.Open(); }

// The first answer is taken as it is, each later one is averaged half and half with the stored
// value: trips of 40, 80 and 20 give 40, 60 and 40. The latency is stored before the count goes
// up, so a reader who sees an answer also finds a measured latency. The separate load and store
// rely on a single worker owning the entry.
void RecordEchoAnswer(PingEntry& e, int32_t trip) {
    const int32_t before = e.latency.load();
    e.latency.store(e.answers.load() == 0 ? trip : (before + trip) >> 1);
    ++e.answers;
}

void FormatSpeedText(const PingEntry* e, char* out, size_t size) {
    if (!out || size == 0) return;
    char text[kSpeedTextSize];
    if (!e) {
        std::snprintf(text, sizeof text, "网络速度：未知");
    } else if (e->answers.load() <= 0) {
        std::snprintf(text, sizeof text, "网络速度：侦测中");
    } else {
        const int32_t l = e->latency.load();
        if (l <= 9) std::snprintf(text, sizeof text, "网络速度：极快(<10ms)");
        else if (l <= 49) std::snprintf(text, sizeof text, "网络速度：快(%dms)", l);
        else if (l <= 199) std::snprintf(text, sizeof text, "网络速度：普通(%dms)", l);
        else if (l <= 999) std::snprintf(text, sizeof text, "网络速度：慢(%dms)", l);
        else std::snprintf(text, sizeof text, "网络速度：极慢(>999ms)");
    }
    const size_t n = std::min(std::strlen(text), size - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// ---- CZonePinger ----

CZonePinger::~CZonePinger() {
    probing_ = false;
    Join();
}

void CZonePinger::Join() {
    for (auto& w : workers_) {
        w.request_stop();
        if (w.joinable()) w.join();
    }
    workers_.clear();
}

// Neighbouring points bound one worker's range, the end not included, and the last point is n, so
// the ranges cover the list without overlap. Within the worker limit, 5 worlds give 0, 1, 3, 5:
// the world at a split is not counted, so the ranges after the first hold two. An empty list gives
// one empty range.
std::vector<size_t> CZonePinger::SplitPoints(size_t n) {
    std::vector<size_t> splits{0};
    if (n == 0) {
        splits.push_back(0);
        return splits;
    }
    size_t s = 1, r = 0;
    if (n > kMaxPingWorkers) {
        s = n / kMaxPingWorkers;
        r = n - kMaxPingWorkers * s;
    }
    size_t c = 0;
    for (size_t i = 0; i < n; ++i) {
        if ((r > 0 && c == s + 1) || (r == 0 && c == s)) {
            splits.push_back(i);
            c = 0;
            if (r > 0) --r;
        } else {
            ++c;
        }
    }
    splits.push_back(n);
    return splits;
}

int CZonePinger::AddWorld(PingList& list, int32_t worldId, const char* host, size_t hostSize) {
    if (Find(list, worldId)) return 0;
    if (!host) return 0;
    // The host field may fill its bytes without a terminator, so its length is bounded. A port is
    // cut off next: "host:8000" becomes "host", and without a colon find gives npos, which keeps
    // the whole text.
    std::string text(host, strnlen(host, std::min(hostSize, kPingHostSize - 1)));
    text = text.substr(0, text.find(':'));
    uint32_t address = 0;
    if (!platform::ParseIpv4(text, &address) && (text.empty() || !platform::ResolveIpv4(text, &address))) return 0;
    auto e = std::make_unique<PingEntry>();
    e->worldId = worldId;
    e->addressNet = address;
    list.push_back(std::move(e));
    return 1;
}

const PingEntry* CZonePinger::Find(const PingList& list, int32_t worldId) {
    for (const auto& e : list)
        if (e->worldId == worldId) return e.get();
    return nullptr;
}

void CZonePinger::FillList(PingList& list, const uint8_t* block, size_t size) {
    list.clear();
    if (size < kPingListHeader) return;
    // The count is clamped to the records present.
    const size_t count = std::min<size_t>(block[0], (size - kPingListHeader) / kPingWorldSize);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* r = block + kPingListHeader + i * kPingWorldSize;
        AddWorld(list, static_cast<int8_t>(r[0]), reinterpret_cast<const char*>(r + kPingHostOffset), kPingHostSize);
    }
}

// The caller holds mutex_. A watch ends when the active list is replaced, so WatchWorld has to be
// called again for the new one.
void CZonePinger::ClearWatch() {
    watchedId_ = -1;
    target_ = nullptr;
    targetLength_ = 0;
}

// Returns 1 when the active list was replaced and StartWorkers should follow, 0 when it stays as
// it was. A null block asks for the pending list to be made active, which destroys the old
// entries; the workers must have ended by then, as Tick ensures by joining them first.
int CZonePinger::TakeWorldList(const uint8_t* block, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!block) {
        if (pending_.empty()) return 0;
        active_.clear();
        std::swap(active_, pending_);
        ClearWatch();
        probing_ = true;
        return 1;
    }
    if (size < kPingListHeader) {
        LogError("world list of %zu bytes is too short to measure", size);
        return 0;
    }
    if (activeWorkers_.load() == 0) {
        ClearWatch();
        active_.clear();
        pending_.clear();
        probing_ = true;
        FillList(active_, block, size);
        return 1;
    }
    // Workers run: the same worlds in any order change nothing.
    const PingList& current = pending_.empty() ? active_ : pending_;
    const size_t count = std::min<size_t>(block[0], (size - kPingListHeader) / kPingWorldSize);
    if (current.size() == count) {
        bool same = true;
        for (size_t i = 0; i < count && same; ++i)
            same = Find(current, static_cast<int8_t>(block[kPingListHeader + i * kPingWorldSize])) != nullptr;
        if (same) return 0;
    }
    probing_ = false;
    FillList(pending_, block, size);
    return 0;
}

int CZonePinger::StartWorkers() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (active_.empty() || activeWorkers_.load() != 0) return 0;
    workers_.clear();  // all ended: their count is 0
    splits_ = SplitPoints(active_.size());
    const size_t k = splits_.size() - 1;
    // Set before any thread starts, because each worker counts it down as it ends; a quick one
    // would otherwise take it below zero.
    activeWorkers_.exchange(static_cast<int>(k));
    for (size_t i = k; i-- > 0;) workers_.push_back(platform::StartJThread([this, i](std::stop_token stop) { Worker(stop, i); }));
    return 1;
}

void CZonePinger::Tick() {
    bool swapIn = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        swapIn = !pending_.empty() && activeWorkers_.load() == 0;
    }
    if (swapIn) {
        // The lock is released by here, since TakeWorldList and StartWorkers take the same
        // non-recursive mutex. The count can reach 0 while a thread is still returning, so Join
        // waits for its real end.
        Join();
        if (TakeWorldList(nullptr, 0) == 1) StartWorkers();
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.clear();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (target_ && targetLength_ > 0) FormatSpeedText(FindWorld(watchedId_), target_, static_cast<size_t>(targetLength_));
}

int32_t CZonePinger::GetWorldLatency(int32_t worldId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const PingEntry* e = FindWorld(worldId);
    return e ? e->latency.load() : kUnmeasuredLatency;
}

const PingEntry* CZonePinger::FindWorld(int32_t worldId) const { return Find(active_, worldId); }

// Tick keeps writing to text, so the buffer must outlive the watch; a null text or a length of 0
// or less ends it. A world not in the list is still watched and shows as unknown.
int CZonePinger::WatchWorld(int32_t worldId, char* text, int length) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!text || length <= 0) {
        target_ = nullptr;
        targetLength_ = 0;
        return 0;
    }
    target_ = text;
    targetLength_ = length;
    watchedId_ = worldId;
    FormatSpeedText(FindWorld(worldId), text, static_cast<size_t>(length));
    return 1;
}

// Returns without waiting; the workers notice at their next check.
void CZonePinger::Stop() { probing_ = false; }

size_t CZonePinger::PendingCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size();
}

size_t CZonePinger::ActiveCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return active_.size();
}

void CZonePinger::Worker(std::stop_token stop, size_t range) {
    // Counts the worker out on each way of leaving, early returns included; StartWorkers and Tick
    // rely on the count reaching 0.
    struct Done {
        std::atomic<int>& count;
        ~Done() { --count; }
    } done{activeWorkers_};
    if (range >= kMaxPingWorkers || range + 1 >= splits_.size() || splits_[range] >= splits_[range + 1]) return;
    const size_t first = splits_[range], last = splits_[range + 1];
    platform::IcmpSocket icmp;
    if (!openIcmp_(icmp)) {
        LogError("zone latency: no ICMP socket (%s): the worlds stay unmeasured",
                 platform::SystemErrorText(platform::LastSocketError()).c_str());
        return;
    }
    const bool raw = icmp.IsRaw();
    const uint16_t identifier = EchoIdentifier();
    auto running = [&] { return probing_.load() && !stop.stop_requested(); };
    uint8_t reply[1024];
    for (int pass = 0; pass < timing_.passes && running(); ++pass) {
        // Sleeping in slices lets a stop be seen within about 20 ms: a pause of 50 becomes 20, 20
        // and 10.
        for (int waited = 0; waited < timing_.pauseMs && running(); waited += kSliceMs)
            platform::SleepMs(static_cast<uint32_t>(std::min(kSliceMs, timing_.pauseMs - waited)));
        // Each pass may lose this many worlds to failed sends or silence; after that the rest of
        // the range waits for the next pass.
        int budget = timing_.budget;
        for (size_t i = first; i < last && budget > 0 && running(); ++i) {
            PingEntry& e = *active_[i];
            // The pass number serves as sequence, which tells a late reply to an earlier pass from
            // the current one.
            const std::vector<uint8_t> echo =
                EchoMessage(kWorkerEchoSize, identifier, static_cast<uint16_t>(pass), platform::NowMs(), kWorkerFill);
            AwaitReply(icmp, e.addressNet, echo, "zone latency");
            if (!icmp.Send(e.addressNet, echo.data(), echo.size())) {
                --budget;  // a world we cannot send to costs the pass a unit and is passed over
                continue;
            }
            // One deadline per world: other workers' replies do not extend it.
            const uint32_t deadline = platform::NowMs() + static_cast<uint32_t>(timing_.replyMs);
            bool answered = false;
            while (!answered && !Expired(deadline) && running()) {
                uint32_t from = 0;
                // Waits at most 100 ms at a time to notice a stop. The clock may pass the deadline
                // after the loop's check and make this zero or negative, hence the minimum of 1
                // below.
                const int wait = std::min<int>(kSliceMs * 5, static_cast<int32_t>(deadline - platform::NowMs()));
                const int n = icmp.Receive(reply, sizeof reply, std::max(wait, 1), &from);
                if (n < 0) break;
                EchoReply r;
                if (n == 0 || from != e.addressNet || !ReadEchoReply(reply, n, raw, &r)) continue;
                // Identifiers are compared on raw sockets only, since the system may put its own
                // into the echoes of a datagram socket.
                if ((raw && r.identifier != identifier) || r.sequence != static_cast<uint16_t>(pass)) continue;
                RecordEchoAnswer(e, static_cast<int32_t>(platform::NowMs() - r.stamp));
                answered = true;
            }
            if (!answered) --budget;  // silent: costs a unit, the next world is tried
        }
    }
}

// ---- MeasureUrlLatency ----

bool UrlLatencyMeter::Known(const char* text, int* ms) const {
    if (!text || !*text) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // Cut to 255 bytes exactly as Measure cuts its key, otherwise longer texts would not match. A
    // failed measure is known too, with -1.
    const auto it = cache_.find(std::string(text, strnlen(text, 255)));
    if (it == cache_.end()) return false;
    if (ms) *ms = it->second;
    return true;
}

int UrlLatencyMeter::Measure(const char* text, const std::stop_token& stop) {
    if (!text || !*text) return -1;
    std::string key(text, strnlen(text, 255));
    {
        // The lock is let go before the lookup and the wait, so Known does not block meanwhile.
        // Two calls at once for one text may both measure, and the later result stays.
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    }
    platform::IcmpSocket icmp;
    if (!openIcmp(icmp)) {
        LogError("latency: no ICMP socket (%s): datagram ICMP is not allowed and raw sockets need the right to", platform::SystemErrorText(platform::LastSocketError()).c_str());
        return -1;
    }
    std::string host = key;
    if (host.compare(0, 6, "tcp://") == 0) host = host.substr(6);
    host = host.substr(0, host.find(':'));
    int result = -1;
    uint32_t address = 0;
    // A name is looked up as the connects do it: a stop (the zone change
    // given up) ends the wait at once, whatever the name server does.
    SocketAddress resolved;
    bool found = platform::ParseIpv4(host, &address);
    if (!found && !host.empty()) {
        found = ResolveAddress(host.c_str(), &resolved, stop) == 0;
        if (stop.stop_requested()) return -1;  // not cached: a later measure asks again
        address = resolved.addressNet;
    }
    if (found) {
        const uint16_t sequence = sequence_++;
        // Microseconds here, not milliseconds as in the workers. 32 bits wrap after about 71
        // minutes, but the unsigned difference stays right for a short wait; 12700 microseconds
        // count as 12 ms.
        const uint32_t stamp = static_cast<uint32_t>(platform::NowUs());
        const std::vector<uint8_t> echo = EchoMessage(kUrlEchoSize, 0, sequence, stamp, 0);
        AwaitReply(icmp, address, echo, "latency");
        if (icmp.Send(address, echo.data(), echo.size())) {
            // One 2 s deadline; unrelated ICMP does not restart it.
            const uint32_t deadline = platform::NowMs() + static_cast<uint32_t>(replyMs);
            uint8_t reply[4096];
            while (result < 0 && !Expired(deadline)) {
                if (stop.stop_requested()) return -1;  // not cached: a later measure asks again
                std::memset(reply, 0, sizeof reply);
                uint32_t from = 0;
                const int left = std::max<int>(1, static_cast<int32_t>(deadline - platform::NowMs()));
                const int n = icmp.Receive(reply, sizeof reply, std::min(left, kUrlSliceMs), &from);
                if (n < 0) break;
                EchoReply r;
                if (n == 0 || from != address || !ReadEchoReply(reply, n, icmp.IsRaw(), &r)) continue;
                if ((icmp.IsRaw() && r.identifier != 0) || r.sequence != sequence) continue;
                const uint32_t d = static_cast<uint32_t>(platform::NowUs()) - r.stamp;
                result = static_cast<int>(d / 1000);
            }
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // An unresolved host or a missing answer is stored as -1, so later calls return that from the
    // cache without a new try.
    cache_[key] = result;
    return result;
}

namespace {
// Built on first use and shared by the three functions below, so they work on one cache.
UrlLatencyMeter& Meter() {
    static UrlLatencyMeter meter;
    return meter;
}
}  // namespace

int MeasureUrlLatency(const char* text, const std::stop_token& stop) { return Meter().Measure(text, stop); }
bool KnownUrlLatency(const char* text, int* ms) { return Meter().Known(text, ms); }
void ClearUrlLatencies() { Meter().Clear(); }
