#pragma once
// How far each world is: ICMP echo from up to five worker threads over the
// worlds of the current world list (three passes, a running latency per
// world, a speed text for the watched world), and a one-echo measurement of
// a single address with a cache by address text.
//
// Threads: TakeWorldList may run on the log-in thread; everything else is
// called on the main thread. Workers only write their entries' atomics; the
// speed text is formatted on the main thread (WatchWorld, Tick).
#include <atomic>
#include <cstddef>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {
class IcmpSocket;
}

inline constexpr int32_t kUnmeasuredLatency = 2000;

// Opens the ICMP socket a measurement uses (tests replace it to play a
// system without ICMP rights).
using IcmpOpener = std::function<bool(platform::IcmpSocket&)>;
bool OpenSystemIcmp(platform::IcmpSocket& socket);
inline constexpr int kMaxPingWorkers = 5;
inline constexpr size_t kSpeedTextSize = 50;

// World-list block: count byte, a 16-byte text, then 389-byte world records
// holding the world id at byte 0 and the host text (char[32]) at 354.
inline constexpr size_t kPingListHeader = 17;
inline constexpr size_t kPingWorldSize = 389;
inline constexpr size_t kPingHostOffset = 354;
inline constexpr size_t kPingHostSize = 32;

struct PingEntry {
    int32_t worldId = 0;
    uint32_t addressNet = 0;
    std::atomic<int32_t> latency{kUnmeasuredLatency};
    std::atomic<int32_t> answers{0};
};
using PingList = std::vector<std::unique_ptr<PingEntry>>;

// Counts an echo answer: the first gives the round trip, later ones the
// average with what was there (rounded down).
void RecordEchoAnswer(PingEntry& entry, int32_t roundTrip);

// The speed text of an entry (null: unknown), cut to size - 1 bytes.
void FormatSpeedText(const PingEntry* entry, char* out, size_t size);

class CZonePinger {
public:
    struct Timing {
        int pauseMs = 1000;  // before each pass
        int replyMs = 2000;  // one world's wait for its echo
        int passes = 3;
        int budget = 10;  // failed sends and silent worlds a pass may cost
    };

    CZonePinger() = default;
    ~CZonePinger();
    CZonePinger(const CZonePinger&) = delete;
    CZonePinger& operator=(const CZonePinger&) = delete;

    // A new world list (null: take the pending one over). 1 when the caller
    // is to start the workers now.
    int TakeWorldList(const uint8_t* block, size_t size);
    int StartWorkers();
    // Once per frame: swaps a waiting list in after the last worker ended,
    // and refreshes the watched world's speed text.
    void Tick();
    int32_t GetWorldLatency(int32_t worldId) const;
    // The active list's entry of the world, or null. The lists change only
    // under the pinger's lock: the caller holds it (the pinger's own
    // operations do) or knows that no other thread takes a list meanwhile.
    const PingEntry* FindWorld(int32_t worldId) const;
    int WatchWorld(int32_t worldId, char* text, int length);
    // Workers end after their current step.
    void Stop();
    // Waits for the workers to end (shutdown, tests).
    void Join();
    int ActiveWorkers() const { return activeWorkers_.load(); }
    size_t PendingCount() const;
    size_t ActiveCount() const;
    void SetTiming(const Timing& t) { timing_ = t; }
    void SetIcmpOpener(IcmpOpener open) { openIcmp_ = std::move(open); }

    // Range borders for n worlds: the first entry, each range start, the end.
    static std::vector<size_t> SplitPoints(size_t n);
    // Adds a world (host text cut at 32 bytes and at its colon; dotted, else
    // looked up). 1 when added, 0 for a known id or a host that does not resolve.
    static int AddWorld(PingList& list, int32_t worldId, const char* host, size_t hostSize);

private:
    void Worker(std::stop_token stop, size_t range);
    void FillList(PingList& list, const uint8_t* block, size_t size);
    void ClearWatch();
    static const PingEntry* Find(const PingList& list, int32_t worldId);

    mutable std::mutex mutex_;  // the lists and the watch, against the log-in thread
    PingList active_, pending_;
    std::vector<size_t> splits_;
    std::atomic<bool> probing_{false};
    std::atomic<int> activeWorkers_{0};
    std::vector<std::jthread> workers_;
    int32_t watchedId_ = -1;
    char* target_ = nullptr;
    int targetLength_ = 0;
    Timing timing_;
    IcmpOpener openIcmp_ = OpenSystemIcmp;
};

// One echo to an address text ("tcp://" and ":port" are stripped): the round
// trip in ms, or -1. Cached by text until ClearUrlLatencies, except when no
// ICMP socket could be opened or the measure was stopped. Blocks up to
// replyMs, so the log-in workers measure, never the main thread; the wait
// looks at the stop request every 100 ms. The cache is locked: the main
// thread reads it (Known) while a worker measures.
class UrlLatencyMeter {
public:
    int Measure(const char* text, const std::stop_token& stop = {});
    // The cached round trip of a text measured before; false when none is known yet.
    bool Known(const char* text, int* ms) const;
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        cache_.clear();
    }
    int replyMs = 2000;
    IcmpOpener openIcmp = OpenSystemIcmp;
    // Echoes sent so far (the sequence counter).
    uint16_t Sent() const { return sequence_; }

private:
    mutable std::mutex mutex_;
    std::map<std::string, int> cache_;
    std::atomic<uint16_t> sequence_{0};
};

int MeasureUrlLatency(const char* text, const std::stop_token& stop = {});
bool KnownUrlLatency(const char* text, int* ms);
void ClearUrlLatencies();
