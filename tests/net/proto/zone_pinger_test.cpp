// Zone latency: worker ranges, speed texts, the running average, list swaps
// while workers run, and real ICMP echo to 127.0.0.x only (0.0.0.0 is the
// local silent world: its replies come from 127.0.0.1).
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "net/proto/socket_url.h"
#include "net/proto/zone_pinger.h"
#include "platform/clock.h"
#include "platform/net_socket.h"

namespace {

// A world-list block of the given worlds (id, host text).
std::vector<uint8_t> WorldBlock(const std::vector<std::pair<int, std::string>>& worlds) {
    std::vector<uint8_t> b(kPingListHeader + worlds.size() * kPingWorldSize, 0);
    b[0] = static_cast<uint8_t>(worlds.size());
    for (size_t i = 0; i < worlds.size(); ++i) {
        uint8_t* r = b.data() + kPingListHeader + i * kPingWorldSize;
        r[0] = static_cast<uint8_t>(worlds[i].first);
        std::memcpy(r + kPingHostOffset, worlds[i].second.data(), std::min<size_t>(worlds[i].second.size(), 31));
    }
    return b;
}

std::vector<std::pair<int, std::string>> LoopbackWorlds(int n, int silentIndex = -1) {
    std::vector<std::pair<int, std::string>> w;
    for (int i = 0; i < n; ++i)
        w.emplace_back(i + 1, i == silentIndex ? "0.0.0.0" : "127.0.0." + std::to_string(i + 1) + ":5000");
    return w;
}

// ICMP needs a datagram socket the system allows or the right to a raw one
// (root, as the test runs); without either the measuring cases fail.
bool IcmpAvailable(std::string* why) {
    platform::IcmpSocket s;
    if (s.Open()) return true;
    *why = "no ICMP socket: datagram ICMP is not allowed by ping_group_range and raw sockets need root";
    return false;
}
#define REQUIRE_ICMP()                                                        \
    do {                                                                      \
        std::string why_;                                                     \
        if (!IcmpAvailable(&why_)) FAIL() << why_;                            \
    } while (0)

// Three passes over loopback worlds: no pause, and a reply time generous for
// loaded machines (only a silent world waits it out).
CZonePinger::Timing QuickPasses() {
    CZonePinger::Timing t;
    t.pauseMs = 0;
    t.replyMs = 4000;
    return t;
}

// Starts the workers on the list taken and waits until their passes are
// done; how long that takes depends on how loaded the machine is, so the
// bound only ends a hung run.
void WaitOutPasses(CZonePinger& pinger) {
    ASSERT_EQ(pinger.StartWorkers(), 1);
    const uint32_t start = platform::NowMs();
    while (pinger.ActiveWorkers() > 0 && platform::NowMs() - start < 120000) platform::SleepMs(10);
    ASSERT_EQ(pinger.ActiveWorkers(), 0);
}

std::vector<size_t> Ranges(size_t n) {
    const std::vector<size_t> p = CZonePinger::SplitPoints(n);
    std::vector<size_t> r;
    for (size_t i = 0; i + 1 < p.size(); ++i) r.push_back(p[i + 1] - p[i]);
    return r;
}

TEST(ZonePinger, WorkerRanges) {
    struct Case {
        size_t n;
        std::vector<size_t> ranges;
    } cases[] = {
        {1, {1}}, {2, {1, 1}}, {5, {1, 2, 2}}, {6, {2, 2, 2}}, {12, {3, 4, 3, 2}}, {96, {20, 20, 20, 20, 16}}, {255, {51, 52, 52, 52, 48}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ranges(c.n), c.ranges) << c.n;
        EXPECT_LE(c.ranges.size(), size_t(kMaxPingWorkers));
    }
}

TEST(ZonePinger, SpeedTextBands) {
    struct Case {
        int answers, latency;
        const char* text;
    } cases[] = {
        {0, 5, "网络速度：侦测中"},         {1, 9, "网络速度：极快(<10ms)"},   {1, 10, "网络速度：快(10ms)"},
        {1, 49, "网络速度：快(49ms)"},      {1, 50, "网络速度：普通(50ms)"},   {1, 199, "网络速度：普通(199ms)"},
        {1, 200, "网络速度：慢(200ms)"},    {1, 999, "网络速度：慢(999ms)"},   {1, 1000, "网络速度：极慢(>999ms)"},
    };
    for (const Case& c : cases) {
        PingEntry e;
        e.answers = c.answers;
        e.latency = c.latency;
        char text[kSpeedTextSize];
        FormatSpeedText(&e, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.latency;
    }
    char text[kSpeedTextSize];
    FormatSpeedText(nullptr, text, sizeof text);
    EXPECT_STREQ(text, "网络速度：未知");
    char small[5];
    FormatSpeedText(nullptr, small, sizeof small);
    EXPECT_EQ(std::strlen(small), 4u);  // cut to the target's length
}

TEST(ZonePinger, RunningAverage) {
    PingEntry e;
    RecordEchoAnswer(e, 31);
    EXPECT_EQ(e.latency.load(), 31);
    RecordEchoAnswer(e, 20);
    EXPECT_EQ(e.latency.load(), 25);  // (31 + 20) / 2 rounded down
    RecordEchoAnswer(e, 0);
    EXPECT_EQ(e.latency.load(), 12);
    EXPECT_EQ(e.answers.load(), 3);
}

TEST(ZonePinger, ListsAndLookups) {
    CZonePinger pinger;
    EXPECT_EQ(pinger.GetWorldLatency(7), kUnmeasuredLatency);
    EXPECT_EQ(pinger.FindWorld(7), nullptr);
    // Duplicate ids are added once; a count beyond the records present is clamped;
    // the host text is cut at its colon; a short block is refused.
    auto block = WorldBlock({{1, "127.0.0.1:5000"}, {1, "127.0.0.2"}, {-3, "127.0.0.3"}});
    block[0] = 200;
    ASSERT_EQ(pinger.TakeWorldList(block.data(), block.size()), 1);
    EXPECT_EQ(pinger.ActiveCount(), 2u);
    ASSERT_NE(pinger.FindWorld(-3), nullptr);  // the id byte is signed
    EXPECT_EQ(pinger.FindWorld(1)->addressNet, platform::LoopbackAddress());
    EXPECT_EQ(pinger.TakeWorldList(block.data(), 10), 0);
    char text[kSpeedTextSize] = "";
    EXPECT_EQ(pinger.WatchWorld(1, text, sizeof text), 1);
    EXPECT_STREQ(text, "网络速度：侦测中");
    EXPECT_EQ(pinger.WatchWorld(9, text, sizeof text), 1);
    EXPECT_STREQ(text, "网络速度：未知");
    // The watch writes what FindWorld has of the world: its measured answer.
    RecordEchoAnswer(const_cast<PingEntry&>(*pinger.FindWorld(-3)), 42);
    EXPECT_EQ(pinger.WatchWorld(-3, text, sizeof text), 1);
    EXPECT_STREQ(text, "网络速度：快(42ms)");
    EXPECT_EQ(pinger.GetWorldLatency(-3), 42);
    EXPECT_EQ(pinger.WatchWorld(1, nullptr, 0), 0);
}

// A list with the same worlds in another order leaves the workers alone; a
// different one stops them and waits until the next frame after the last ended.
// The first pass waits a long pause, so the workers are still in it when the
// list changes however loaded the machine is, and an early stop is told
// apart from a natural end by a wide margin.
TEST(ZonePinger, PendingListSwapsInAfterTheWorkersEnd) {
    REQUIRE_ICMP();
    CZonePinger pinger;
    CZonePinger::Timing t;
    t.pauseMs = 60000;
    t.replyMs = 300;
    pinger.SetTiming(t);
    const auto first = WorldBlock(LoopbackWorlds(3));
    ASSERT_EQ(pinger.TakeWorldList(first.data(), first.size()), 1);
    ASSERT_EQ(pinger.StartWorkers(), 1);
    EXPECT_EQ(pinger.ActiveWorkers(), 2);  // ranges of 1 and 2
    EXPECT_EQ(pinger.StartWorkers(), 0);  // still running
    auto reordered = LoopbackWorlds(3);
    std::swap(reordered[0], reordered[2]);
    const auto same = WorldBlock(reordered);
    EXPECT_EQ(pinger.TakeWorldList(same.data(), same.size()), 0);
    EXPECT_EQ(pinger.PendingCount(), 0u);
    char text[kSpeedTextSize];
    pinger.WatchWorld(2, text, sizeof text);
    const auto next = WorldBlock({{10, "127.0.0.10"}, {11, "127.0.0.11"}});
    EXPECT_EQ(pinger.TakeWorldList(next.data(), next.size()), 0);
    EXPECT_EQ(pinger.PendingCount(), 2u);
    const uint32_t start = platform::NowMs();
    while (pinger.ActiveWorkers() > 0 && platform::NowMs() - start < 50000) platform::SleepMs(5);
    EXPECT_EQ(pinger.ActiveWorkers(), 0);
    EXPECT_LT(platform::NowMs() - start, 30000u);  // stopped in the pause, not at its end
    pinger.Tick();
    EXPECT_EQ(pinger.PendingCount(), 0u);
    EXPECT_EQ(pinger.ActiveCount(), 2u);
    EXPECT_NE(pinger.FindWorld(10), nullptr);
    EXPECT_EQ(pinger.ActiveWorkers(), 2);
    // The watch was dropped with the old list.
    std::strcpy(text, "kept");
    pinger.Tick();
    EXPECT_STREQ(text, "kept");
    pinger.Stop();
    pinger.Join();
}

// 96 worlds on 127.0.0.1..96, one of them silent: every other world is
// measured in every pass, the silent one costs its range one unit a pass.
TEST(ZonePinger, NinetySixLoopbackWorlds) {
    REQUIRE_ICMP();
    CZonePinger pinger;
    const CZonePinger::Timing t = QuickPasses();
    pinger.SetTiming(t);
    const auto block = WorldBlock(LoopbackWorlds(96, 41));
    ASSERT_EQ(pinger.TakeWorldList(block.data(), block.size()), 1);
    char text[kSpeedTextSize];
    pinger.WatchWorld(5, text, sizeof text);
    // The silent world's range waits out its reply time in each pass (12 s).
    WaitOutPasses(pinger);
    ASSERT_FALSE(HasFatalFailure());
    for (int id = 1; id <= 96; ++id) {
        const PingEntry* e = pinger.FindWorld(id);
        ASSERT_NE(e, nullptr) << id;
        if (id == 42) {
            EXPECT_EQ(e->answers.load(), 0);
            EXPECT_EQ(pinger.GetWorldLatency(id), kUnmeasuredLatency);
        } else {
            EXPECT_EQ(e->answers.load(), 3) << id;
            // Loopback is fast, but how fast depends on the machine's load.
            EXPECT_GE(pinger.GetWorldLatency(id), 0) << id;
            EXPECT_LT(pinger.GetWorldLatency(id), static_cast<int>(t.replyMs)) << id;
        }
    }
    pinger.Tick();  // the speed text is written on the main thread
    char expected[kSpeedTextSize];
    FormatSpeedText(pinger.FindWorld(5), expected, sizeof expected);
    EXPECT_STREQ(text, expected);
    EXPECT_NE(std::string(text).find("网络速度"), std::string::npos);
}

// A raw socket is handed every ICMP datagram of the host. With the smallest
// queue the system allows and another program's echoes streaming past, every
// world still answers each pass: the queue keeps only the awaited reply.
TEST(ZonePinger, OtherEchoesDoNotCrowdOutTheAwaitedReply) {
    REQUIRE_ICMP();
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        platform::IcmpSocket s;
        if (!s.Open()) return;
        std::vector<uint8_t> echo(44, 0x5A);
        echo[0] = 8;
        echo[1] = 0;
        echo[4] = 0xEE;  // another identifier than the pinger's
        for (uint16_t n = 0; flooding.load(); ++n) {
            std::memcpy(&echo[6], &n, 2);
            s.Send(platform::LoopbackAddress(), echo.data(), echo.size());
            if (n % 32 == 0) platform::SleepMs(1);
        }
    });
    CZonePinger pinger;
    pinger.SetIcmpOpener([](platform::IcmpSocket& s) {
        if (!s.Open()) return false;
        const int smallest = 1;  // raised to the system's floor, a few datagrams
        setsockopt(s.Handle(), SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
        return true;
    });
    pinger.SetTiming(QuickPasses());
    const auto block = WorldBlock(LoopbackWorlds(20));
    if (pinger.TakeWorldList(block.data(), block.size()) == 1) WaitOutPasses(pinger);
    else ADD_FAILURE() << "the list was not taken";
    flooding = false;
    flood.join();
    ASSERT_FALSE(HasFatalFailure());
    for (int id = 1; id <= 20; ++id) {
        const PingEntry* e = pinger.FindWorld(id);
        ASSERT_NE(e, nullptr) << id;
        EXPECT_EQ(e->answers.load(), 3) << id;
    }
}

TEST(ZonePinger, MeasureUrlLatencyCachesByText) {
    REQUIRE_ICMP();
    // A reply on loopback is quick, but a loaded machine may take its time
    // to hand it over: the answering addresses get a long deadline.
    UrlLatencyMeter meter;
    meter.replyMs = 5000;
    EXPECT_EQ(meter.Measure(""), -1);
    EXPECT_EQ(meter.Measure(nullptr), -1);
    EXPECT_EQ(meter.Sent(), 0);
    const int first = meter.Measure("tcp://127.0.0.1:5000");
    EXPECT_GE(first, 0);
    EXPECT_LT(first, static_cast<int>(meter.replyMs));
    EXPECT_EQ(meter.Sent(), 1);
    EXPECT_EQ(meter.Measure("tcp://127.0.0.1:5000"), first);
    EXPECT_EQ(meter.Sent(), 1);  // cached: nothing sent
    EXPECT_GE(meter.Measure("127.0.0.7:80"), 0);
    // A silent address gives -1 after one deadline, and that is cached too.
    meter.replyMs = 300;
    const uint32_t start = platform::NowMs();
    EXPECT_EQ(meter.Measure("0.0.0.0"), -1);
    EXPECT_GE(platform::NowMs() - start, 290u);
    const uint16_t sent = meter.Sent();
    EXPECT_EQ(meter.Measure("0.0.0.0"), -1);
    EXPECT_EQ(meter.Sent(), sent);
    meter.Clear();
    meter.replyMs = 5000;
    EXPECT_GE(meter.Measure("tcp://127.0.0.1:5000"), 0);
    EXPECT_EQ(meter.Sent(), sent + 1);
}

// Without ICMP rights: -1 (not cached), unmeasured worlds, and the reason in the log.
TEST(ZonePinger, WithoutAnIcmpSocket) {
    static std::vector<std::string> lines;
    lines.clear();
    ClientLog::ResetErrorTexts();
    ClientLog::SetEcho([](const char* line) { lines.emplace_back(line); });
    auto refuse = [](platform::IcmpSocket&) { return false; };
    UrlLatencyMeter meter;
    meter.openIcmp = refuse;
    EXPECT_EQ(meter.Measure("127.0.0.1"), -1);
    EXPECT_EQ(meter.Sent(), 0);
    CZonePinger pinger;
    pinger.SetIcmpOpener(refuse);
    CZonePinger::Timing t;
    t.pauseMs = 0;
    pinger.SetTiming(t);
    const auto block = WorldBlock(LoopbackWorlds(7));
    ASSERT_EQ(pinger.TakeWorldList(block.data(), block.size()), 1);
    ASSERT_EQ(pinger.StartWorkers(), 1);
    pinger.Join();
    EXPECT_EQ(pinger.ActiveWorkers(), 0);
    for (int id = 1; id <= 7; ++id) EXPECT_EQ(pinger.GetWorldLatency(id), kUnmeasuredLatency);
    ClientLog::SetEcho(nullptr);
    int reasons = 0;
    for (const std::string& l : lines) reasons += l.find("no ICMP socket") != std::string::npos;
    EXPECT_GE(reasons, 2);
    // Not cached: with a socket the same text is measured.
    std::string why;
    if (IcmpAvailable(&why)) {
        meter.openIcmp = OpenSystemIcmp;
        EXPECT_GE(meter.Measure("127.0.0.1"), 0);
    }
}

// A name whose look-up hangs: a measure given up (the zone change stopped)
// returns at once with -1 and caches nothing; the look-up's late answer is
// dropped.
std::atomic<bool> g_lookupHeld{false};
bool HangingLookup(const std::string&, uint32_t* address) {
    while (g_lookupHeld.load()) platform::SleepMs(5);
    *address = platform::LoopbackAddress();
    return true;
}

TEST(ZonePinger, AMeasureStoppedDuringTheNameLookUpEndsAtOnce) {
    UrlLatencyMeter meter;
    // The socket is never used: the measure ends before any echo.
    meter.openIcmp = [](platform::IcmpSocket&) { return true; };
    g_lookupHeld = true;
    SetHostLookup(HangingLookup);
    std::stop_source stop;
    std::atomic<int> result{-100};
    std::atomic<uint32_t> ended{0};
    std::thread measure([&] {
        result = meter.Measure("tcp://zone.example:5000", stop.get_token());
        ended = platform::NowMs();
    });
    platform::SleepMs(200);
    const uint32_t asked = platform::NowMs();
    stop.request_stop();
    for (int i = 0; i < 400 && ended.load() == 0; ++i) platform::SleepMs(5);
    const uint32_t took = ended.load() == 0 ? 99999 : ended.load() - asked;
    g_lookupHeld = false;
    measure.join();
    SetHostLookup(nullptr);
    EXPECT_LT(took, 1000u) << "the measure waited for the look-up";
    EXPECT_EQ(result.load(), -1);
    int ms = 0;
    EXPECT_FALSE(meter.Known("tcp://zone.example:5000", &ms));
    EXPECT_EQ(meter.Sent(), 0);
}

}  // namespace
