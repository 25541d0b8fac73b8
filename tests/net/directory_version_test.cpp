// The server directory and the version-server check.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "net/proto/socket_url.h"
#include "net/server_directory.h"
#include "net/version_check.h"
#include "platform/clock.h"
#include "tests/net/net_fixture.h"
#include "tests/net/proto/loopback_servers.h"

namespace nettest {
namespace {

// A world list in the wire layout: worlds {id, type, zone statuses}.
struct WorldEntry {
    int id;
    int type;
    // One status per zone, so its length is also the world's zone count. The directory averages
    // these into the world's load: {4, 4} gives averageStatus 4.
    std::vector<int> statuses;
};
// Builds the list from zeros, so whatever a test leaves out reads as 0. A count of -1 writes the
// real number of worlds. Any other count goes into the first byte as it is, which lets a test
// claim more worlds than it supplies.
std::vector<uint8_t> MakeList(const std::vector<WorldEntry>& worlds, int32_t sortFlag = 0, int count = -1) {
    std::vector<uint8_t> l(kWorldListSize, 0);
    l[0] = static_cast<uint8_t>(count < 0 ? worlds.size() : count);
    // The layout has room for 96 world records, so further entries are not written, though the
    // count byte would still include them.
    for (size_t i = 0; i < worlds.size() && i < 96; ++i) {
        uint8_t* w = l.data() + 17 + i * kWorldRecordSize;
        w[0] = static_cast<uint8_t>(worlds[i].id);
        std::snprintf(reinterpret_cast<char*>(w + 1), 16, "w%d", worlds[i].id);
        w[kWorldZoneCount] = static_cast<uint8_t>(worlds[i].statuses.size());
        for (size_t z = 0; z < worlds[i].statuses.size(); ++z) {
            uint8_t* zr = w + kWorldZones + z * kZoneRecordSize;
            // Zone ids start at 1 while the index z starts at 0: the zone at index 0 is the one
            // looked up as id 1. Its name is a single letter, 'a' for the first.
            zr[0] = static_cast<uint8_t>(z + 1);
            zr[1] = static_cast<uint8_t>('a' + z);
            zr[kZoneStatus] = static_cast<uint8_t>(worlds[i].statuses[z]);
        }
        w[kWorldNetType] = static_cast<uint8_t>(worlds[i].type);
    }
    // The sort flag lies behind all 96 record slots, used or not, so its offset does not depend on
    // how many worlds the list has. A nonzero flag is what the sorting test passes to have the
    // worlds ordered by load.
    std::memcpy(l.data() + 17 + 96 * kWorldRecordSize + 4, &sortFlag, 4);
    return l;
}

// One address entry in zone z of world w.
void SetAddress(std::vector<uint8_t>& l, int w, int z, int entry, uint32_t ip, uint16_t port, int netType, uint32_t extIp = 0,
                uint16_t extPort = 0, int extCount = 0) {
    // Here w and z are positions in the list, not ids. The zone record is edited in place, so the
    // list must come from MakeList and be changed before it is stored in a directory.
    uint8_t* zr = l.data() + 17 + w * kWorldRecordSize + kWorldZones + z * kZoneRecordSize;
    // The count only grows, so entries can be set in any order: entry 1 and then entry 0 still
    // leaves 2.
    zr[kZoneAddressCount] = static_cast<uint8_t>(std::max<int>(zr[kZoneAddressCount], entry + 1));
    uint8_t* a = zr + kZoneAddresses + entry * kAddressEntrySize;
    // The fields of an entry are packed without alignment (the further address starts at byte 11),
    // hence the copies instead of typed writes. The address is a plain number in the host's order:
    // 0x7F000001 comes back as 127.0.0.1.
    std::memcpy(a, &ip, 4);
    std::memcpy(a + 4, &port, 2);
    a[9] = static_cast<uint8_t>(netType);
    a[10] = static_cast<uint8_t>(extCount);
    std::memcpy(a + 11, &extIp, 4);
    std::memcpy(a + 15, &extPort, 2);
}

TEST(ServerDirectory, ClustersAndAddressRounds) {
    CServerDirectory d;
    ASSERT_TRUE(d.LoadFromText(
        "diraddr = { { name = 'one', addr = { 'a:1', 'b:2', 'c:3', 'd:4', 'e:5' } }, { name = 'empty', addr = {} } }"));
    ASSERT_EQ(d.GetClusterCount(), 2);
    EXPECT_EQ(d.GetDirAddressCount(), 4);  // a fifth address is ignored
    EXPECT_STREQ(d.NextDirAddress(), "a:1");
    EXPECT_STREQ(d.NextDirAddress(), "b:2");
    // Stepping back undoes one NextDirAddress, so the address just handed out, b:2, is handed out
    // again.
    d.StepBackDirAddress();
    EXPECT_STREQ(d.NextDirAddress(), "b:2");
    d.SetClusterIndex(1);
    EXPECT_EQ(d.NextDirAddress(), nullptr);  // no addresses, no division by zero
    // An index beyond the two clusters is ignored and the earlier choice stays, while a name asked
    // for out of range is an empty string.
    d.SetClusterIndex(7);
    EXPECT_EQ(d.GetClusterIndex(), 1);
    EXPECT_STREQ(d.GetClusterName(9), "");
}

TEST(ServerDirectory, ListsSortingAndNetworkTypes) {
    CServerDirectory d;
    ASSERT_TRUE(d.LoadFromText("diraddr = { { name = 'c', addr = { 'x:1' } } }"));
    // The averages are 4 for world 1, 1 for world 2 and between 2 and 3 for world 3, so with the
    // sort flag set the order becomes 2, 3, 1.
    const auto l = MakeList({{1, 2, {4, 4}}, {2, 1, {1}}, {3, 0, {2, 3}}}, 1);
    d.StoreWorldList(l.data(), l.size());
    ASSERT_EQ(d.GetWorldCount(), 3);
    EXPECT_EQ(d.GetWorld(0).id(), 2);  // least loaded first
    EXPECT_EQ(d.GetWorld(1).id(), 3);
    EXPECT_EQ(d.GetWorld(2).averageStatus(), 4);
    EXPECT_EQ(d.IdcCount(0), 2);  // type 2 counts with type 0
    EXPECT_EQ(d.IdcCount(1), 1);
    EXPECT_EQ(d.IdcCount(2), 0);
    EXPECT_EQ(d.IdcCount(5), 0);
    // An index out of range falls back to the first world, but an unknown id gives an invalid
    // record. Callers that look up by id have to check valid().
    EXPECT_EQ(d.GetWorld(99).id(), d.GetWorld(0).id());
    EXPECT_FALSE(d.FindWorldById(42).valid());
}

// The worlds by network type are the chosen cluster's: a cluster whose
// directory has not answered lists none (the zone page reads them by index),
// and choosing the first again lists its worlds again.
TEST(ServerDirectory, NetworkTypeListsAreTheChosenClustersOwn) {
    CServerDirectory d;
    ASSERT_TRUE(d.LoadFromText("diraddr = { { name = 'a', addr = { 'x:1' } }, { name = 'b', addr = { 'y:1' } } }"));
    const auto l = MakeList({{1, 1, {2}}, {2, 0, {1}}});
    // The list goes to the cluster chosen at this moment, here the first. The second one has none
    // until a list is stored while it is chosen.
    d.StoreWorldList(l.data(), l.size());
    ASSERT_EQ(d.IdcCount(0), 1);
    ASSERT_EQ(d.IdcCount(1), 1);
    d.SetClusterIndex(1);
    EXPECT_EQ(d.GetWorldCount(), 0);
    EXPECT_EQ(d.IdcCount(0), 0);
    EXPECT_EQ(d.IdcCount(1), 0);
    EXPECT_FALSE(d.IdcWorld(1, 0).valid());
    d.SetClusterIndex(0);
    EXPECT_EQ(d.IdcCount(0), 1);
    // The arguments are the network type and then the position within that type's list: world 1 is
    // the one world of type 1.
    EXPECT_EQ(d.IdcWorld(1, 0).id(), 1);
}

TEST(ServerDirectory, CountsClampedToCapacityAndBytes) {
    CServerDirectory d;
    // The count byte claims 200 worlds though one is written. The other slots are zeros and still
    // count, up to the capacity of 96.
    auto l = MakeList({{1, 0, {1, 2, 3, 4, 1, 2}}}, 0, 200);
    l[17 + kWorldZoneCount] = 50;  // more zones than a world holds
    d.StoreWorldList(l.data(), l.size());
    EXPECT_EQ(d.GetWorldCount(), 96);
    EXPECT_EQ(d.GetWorld(0).zoneCount(), 6);
    // A short list reads its missing bytes as zeros.
    d.StoreWorldList(l.data(), 20);
    EXPECT_EQ(d.GetWorldCount(), 96);
    EXPECT_EQ(d.GetWorld(0).zoneCount(), 0);
}

TEST(ServerDirectory, SuggestionKeepsTheFiveFastest) {
    CServerDirectory d;
    std::vector<WorldEntry> worlds;
    for (int i = 1; i <= 6; ++i) worlds.push_back({i, 0, {i == 6 ? 1 : 4}});
    const auto l = MakeList(worlds);
    d.StoreWorldList(l.data(), l.size());
    // The hook replaces a real measurement with a fixed latency per world id: 10 for world 1 up to
    // 60 for world 6.
    d.latency().worldLatency = [](int id) { return id * 10; };
    int w = -1, z = -1;
    ASSERT_TRUE(d.SuggestServer(&w, &z));
    // World 6 is idle but sixth by latency: world 1 (10 + 5 * 4) wins.
    EXPECT_EQ(d.GetWorld(w).id(), 1);
    // A suggestion also selects: the suggested world is the directory's current one afterwards.
    EXPECT_EQ(d.GetWorldIndex(), w);
}

TEST(ServerDirectory, ServerLineAndStatusWords) {
    CServerDirectory d;
    // Statuses 0 and 5 have no word of their own, so the line must end right at the label. Status
    // 2 sits between them to show that a known one does add its word.
    const auto l = MakeList({{1, 0, {0, 2, 5}}});
    d.StoreWorldList(l.data(), l.size());
    d.SelectWorld(0);
    d.SelectZone(0);
    const std::string line0 = d.FormatServerLine();
    EXPECT_EQ(line0.substr(line0.size() - std::strlen("状态：")), "状态：");
    d.SelectZone(1);
    EXPECT_NE(std::string(d.FormatServerLine()).find("状态：正常"), std::string::npos);
    d.SelectZone(2);
    const std::string line5 = d.FormatServerLine();
    EXPECT_EQ(line5.substr(line5.size() - std::strlen("状态：")), "状态：");
}

// The zone's pick resolved on the calling thread ("" without one).
std::string ResolvedZoneAddress(CServerDirectory& d, int worldId, int zoneId) {
    ZoneAddressPick pick;
    // The work is in two steps: the pick collects the candidates from the directory, and Resolve
    // does the measuring. Login code can therefore run the second step on a worker. An unknown
    // world or zone fails in the first step.
    return d.PickZoneAddress(worldId, zoneId, &pick) ? pick.Resolve() : std::string();
}

TEST(ServerDirectory, ZoneAddressFollowsTheNetworkChoice) {
    CServerDirectory d;
    auto l = MakeList({{1, 0, {1}}});
    SetAddress(l, 0, 0, 0, 0x7F000001, 7001, 1, 0x7F000002, 7002, 1);
    d.StoreWorldList(l.data(), l.size());
    d.SetNetChoice(1);
    EXPECT_EQ(ResolvedZoneAddress(d, 1, 1), "127.0.0.1:7001");
    d.SetNetChoice(2);
    EXPECT_EQ(ResolvedZoneAddress(d, 1, 1), "127.0.0.2:7002");
    // Without a choice the faster one, when the extension can be measured.
    d.SetNetChoice(0);
    // The meter receives the bare address without its port, and the lower figure wins: 5 against
    // 50 picks the further address. With no meter set the pick falls back to the entry's own
    // address.
    d.latency().measureUrl = [](const char* a, const std::stop_token&) { return std::strcmp(a, "127.0.0.2") == 0 ? 5 : 50; };
    EXPECT_EQ(ResolvedZoneAddress(d, 1, 1), "127.0.0.2:7002");
    d.latency().measureUrl = nullptr;
    EXPECT_EQ(ResolvedZoneAddress(d, 1, 1), "127.0.0.1:7001");
    EXPECT_EQ(ResolvedZoneAddress(d, 1, 9), "");
    EXPECT_EQ(ResolvedZoneAddress(d, 3, 1), "");
}

// The zone pick and the zone change measure on their workers: with a meter
// that holds each measure 2 s, the main thread's calls return at once, and
// the worker connects to the faster address (here the only one listening).
class ZonePickTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        MakeGame();
        ASSERT_NE(GetServerDirectory(), nullptr);
        // The meter runs on worker threads, so its counter is atomic. It sleeps in steps of 100 ms
        // and looks at the stop token between them, so a stopped worker does not sit out the full
        // 2 s.
        GetServerDirectory()->latency().measureUrl = [this](const char* address, const std::stop_token& st) {
            ++measured;
            for (int i = 0; i < 20 && !st.stop_requested(); ++i) platform::SleepMs(100);
            return std::string(address).rfind("127.0.0.1", 0) == 0 ? 5 : 50;
        };
    }
    // The workers go first because the meter captures this fixture: one still measuring would
    // touch the counter after the fixture is gone.
    void TearDown() override {
        StopLoginThreads(1);
        StopZoneChangeConnect();
        NetTest::TearDown();
    }
    std::atomic<int> measured{0};
};

TEST_F(ZonePickTest, ZoneConnectMeasuresOnItsWorker) {
    // Declared before the server whose callback increments it, so it is destroyed after that
    // server. The callback need not run on the test's thread, hence the atomic.
    std::atomic<int> reached{0};
    prototest::LoopbackServer fast([&](platform::SocketHandle) { ++reached; });
    ASSERT_TRUE(fast.ok());
    const uint16_t slow = prototest::FreePort();
    // The main address is the slow one (127.0.0.2), the further one fast.
    auto l = MakeList({{1, 0, {1}}});
    SetAddress(l, 0, 0, 0, 0x7F000002, slow, 1, 0x7F000001, fast.port(), 1);
    CServerDirectory* d = GetServerDirectory();
    d->StoreWorldList(l.data(), l.size());
    d->SelectWorldById(1);
    d->SelectZone(0);
    GetLoginRetry().directoryOpen = true;
    EXPECT_EQ(d->GetSuggestZoneConnection(), 1);  // nothing measured yet: its own type
    const uint32_t start = platform::NowMs();
    ConnectSelectedZone();
    // One measure alone takes 2 s, so returning within 500 ms shows that the call did not wait for
    // any.
    EXPECT_LT(platform::NowMs() - start, 500u);
    // The worker names its choice through the main thread's queue, which may
    // lag the connect itself on a loaded machine.
    const std::string want = "127.0.0.1:" + std::to_string(fast.port());
    ASSERT_TRUE(RunUntil([&] { return reached.load() > 0 && GetZoneAddress() == want; }, 10000))
        << GetZoneAddress() << "\n" << Log();
    // Each of the two addresses is measured once.
    EXPECT_EQ(measured.load(), 2);
}

TEST_F(ZonePickTest, ZoneChangeMeasuresOnItsWorker) {
    std::atomic<int> reached{0};
    prototest::LoopbackServer fast([&](platform::SocketHandle) { ++reached; });
    ASSERT_TRUE(fast.ok());
    // The change takes two messages: the wait puts the game into the timed state, and the move
    // that follows names the addresses and starts the connect.
    DispatchBody(33, ZoneChangeWait(60));
    ASSERT_EQ(GetGameState(), kStateZoneChangeTimed);
    const uint32_t start = platform::NowMs();
    // Nothing listens at the first address, so the server's counter can rise only if the worker
    // chose the second.
    DispatchBody(33, ZoneChangeMove(5, "127.0.0.2:" + std::to_string(prototest::FreePort()),
                                    "127.0.0.1:" + std::to_string(fast.port())));
    EXPECT_LT(platform::NowMs() - start, 500u);
    EXPECT_EQ(GetGameState(), kStateZoneChange);
    ASSERT_TRUE(RunUntil([&] { return reached.load() > 0; }, 10000)) << Log();
    EXPECT_EQ(measured.load(), 2);
}

class VersionCheckTest : public worldtest::WorldTest {};

TEST_F(VersionCheckTest, ConfigAddressKeysAndVersion) {
    // The keys run from addr0 to addr199. addr200 is past the end and addrx has no number, so both
    // are left out.
    Put("update.cfg", "ver=1.2.3.4\naddr0=h0\naddr5=h5\naddr199=h199\naddr200=h200\naddrx=hx\nport=81\n");
    VersionConfig cfg;
    RandomGenerator rng;
    ASSERT_EQ(ReadVersionConfig("update.cfg", &cfg, rng), 1);
    EXPECT_EQ(cfg.version, 16909060u);
    EXPECT_EQ(cfg.port, 81);
    std::vector<std::string> got = cfg.addresses;
    // The generator decides the order of the addresses, so they are sorted before comparing. The
    // sort is by text, which puts h199 before h5.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"h0", "h199", "h5"}));
    EXPECT_EQ(ParseDottedVersion("1.2"), 0x01020000u);
    // A version without any address is as useless as a missing file: both give -1.
    Put("update.cfg", "ver=1\n");
    EXPECT_EQ(ReadVersionConfig("update.cfg", &cfg, rng), -1);
    EXPECT_EQ(ReadVersionConfig("missing.cfg", &cfg, rng), -1);
}

// Closed loopback ports: every attempt fails, so every pass walks them all.
TEST_F(VersionCheckTest, OrderStaysTheSameAcrossPasses) {
    std::string cfg = "ver=1.0.0.1\n";
    for (int i = 0; i < 3; ++i) {
        // Listening on port 0 obtains a port that is free, and closing the socket leaves it
        // refusing connects.
        platform::SocketHandle s = ListenUrl("tcp://127.0.0.1:0", 1);
        cfg += "addr" + std::to_string(i) + "=127.0.0.1:" + std::to_string(platform::LocalPort(s)) + "\n";
        platform::CloseSocket(s);
    }
    Put("update.cfg", cfg);
    VersionCheckHooks hooks;
    std::vector<std::string> tried;
    std::vector<int> boxes;
    hooks.attempt = [&](const std::string& a) { tried.push_back(a); };
    hooks.box = [&](int code, const char*, int) { boxes.push_back(code); };
    VersionReply reply;
    EXPECT_EQ(VersionServerCheck(4001, 1, hooks, &reply), -1);
    // Three addresses in five passes make 15 attempts. The order is drawn once: attempts 3, 6, 9
    // and 12 repeat attempt 0.
    ASSERT_EQ(tried.size(), 15u);
    for (size_t i = 3; i < tried.size(); ++i) EXPECT_EQ(tried[i], tried[i % 3]);
    EXPECT_EQ(boxes.back(), 0);
    // user.dat: 100, account, world, 0.
    const std::string dat = yxtest::ReadFile(dir_ / "user.dat");
    ASSERT_EQ(dat.size(), 16u);
    EXPECT_EQ(static_cast<uint8_t>(dat[0]), 100);
    EXPECT_EQ(static_cast<uint8_t>(dat[4]) | static_cast<uint8_t>(dat[5]) << 8, 4001);
}

// A version server that never answers the connect (its accept queue is
// full, so the handshake's SYN goes unanswered): the worker's stop request
// ends the check at once instead of after the 10 s connect limit.
TEST_F(VersionCheckTest, SilentServerGivesWayToTheStopRequest) {
    platform::SocketHandle listener = platform::OpenTcpSocket();
    ASSERT_TRUE(platform::BindListen(listener, platform::LoopbackAddress(), 0, 0));
    const int port = platform::LocalPort(listener);
    // With a backlog of 0 this one connection, which is never accepted, fills the queue. It has to
    // stay open until the worker has ended, or the next connect could get through.
    platform::SocketHandle filler = platform::OpenTcpSocket();
    ASSERT_TRUE(platform::ConnectWithTimeout(filler, platform::LoopbackAddress(), static_cast<uint16_t>(port), 2000));
    Put("update.cfg", "ver=1.0.0.1\naddr0=127.0.0.1:" + std::to_string(port) + "\n");
    std::atomic<bool> asked{false};
    std::jthread worker([&](std::stop_token st) {
        VersionCheckHooks hooks;
        hooks.stop = st;
        hooks.stopped = [&st] { return st.stop_requested(); };
        hooks.attempt = [&](const std::string&) { asked = true; };
        VersionReply reply;
        VersionServerCheck(4001, 1, hooks, &reply);
    });
    while (!asked) platform::SleepMs(5);
    // The attempt hook fires before the connect itself, so this pause lets the worker get into the
    // wait that the stop has to break.
    platform::SleepMs(300);
    const uint32_t start = platform::NowMs();
    worker.request_stop();
    worker.join();
    EXPECT_LT(platform::NowMs() - start, 2000u);
    platform::CloseSocket(filler);
    platform::CloseSocket(listener);
}

// A host name whose look-up hangs (here 5 s): the stop request leaves the
// look-up to finish alone and the check ends within a second.
std::atomic<int> g_slowLookups{0};
bool SlowLookup(const std::string&, uint32_t*) {
    // Counted before the sleep, so the test can tell that a look-up is under way. The look-up may
    // outlive the test that started it, which is why the counter is not a local there.
    ++g_slowLookups;
    platform::SleepMs(5000);
    return false;
}

TEST_F(VersionCheckTest, AHangingHostLookUpGivesWayToTheStopRequest) {
    Put("update.cfg", "ver=1.0.0.1\naddr0=version.yx.invalid:8000\n");
    SetHostLookup(&SlowLookup);
    g_slowLookups = 0;
    std::jthread worker([&](std::stop_token st) {
        VersionCheckHooks hooks;
        hooks.stop = st;
        hooks.stopped = [&st] { return st.stop_requested(); };
        VersionReply reply;
        VersionServerCheck(4001, 1, hooks, &reply);
    });
    while (g_slowLookups == 0) platform::SleepMs(5);
    platform::SleepMs(100);
    const uint32_t start = platform::NowMs();
    worker.request_stop();
    worker.join();
    // The look-up still has almost 5 s to run at this point, so a check that waited for it would
    // miss the limit. The count of 1 also shows that no second look-up was started after the stop.
    EXPECT_LT(platform::NowMs() - start, 1000u);
    EXPECT_EQ(g_slowLookups, 1);
    SetHostLookup(nullptr);
}

TEST_F(VersionCheckTest, ReplyArrivingByteByByte) {
    platform::SocketHandle listener = ListenUrl("tcp://127.0.0.1:0?reuse=1", 1);
    // The address has no port of its own, so the one from the port key applies.
    Put("update.cfg", "ver=1.2.3.4\naddr0=127.0.0.1\nport=" + std::to_string(platform::LocalPort(listener)) + "\n");
    std::vector<uint8_t> request;
    std::thread server([&] {
        platform::SocketHandle s = ::AcceptWithTimeout(listener, nullptr, 3000);
        if (s < 0) return;
        uint8_t req[20];
        // The request is kept only when all 20 bytes came; otherwise it stays empty and the size
        // check at the end fails. The test reads it after joining this thread, so it needs no
        // lock.
        if (::RecvAll(s, req, 20, 2000) == 20) request.assign(req, req + 20);
        uint8_t reply[212] = {};
        // Numbers in the reply are four bytes, high byte first: byte 3 alone makes the code 101,
        // and byte 12 alone makes the version 0x02000000.
        reply[3] = 101;
        reply[12] = 2;  // required version 2.0.0.0
        reply[23] = 200;  // notice longer than its field: cut at 80
        std::memset(reply + 24, 'n', 80);
        // The second text has length 3 but more letters behind it: the length decides, so "abcdef"
        // is read as "abc".
        reply[107] = 3;
        std::memcpy(reply + 108, "abcdef", 6);
        std::vector<uint8_t> all(reply, reply + 212);
        // This is the size in bytes, not the number of entries: 16 bytes are two entries of a type
        // and a value, here 7 with 9 and 8 with 256.
        const uint8_t count[4] = {0, 0, 0, 16};
        all.insert(all.end(), count, count + 4);
        const uint8_t entries[16] = {0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0, 8, 0, 0, 1, 0};
        all.insert(all.end(), entries, entries + 16);
        for (uint8_t b : all) {
            ::SendAll(s, &b, 1, 1000);
            // Pauses after each of the first 8 bytes make it likely that the client sees a partial
            // reply and has to go on reading.
            if (&b - all.data() < 8) platform::SleepMs(2);
        }
        platform::SleepMs(50);
        ::OsCloseSocket(s);
    });
    VersionCheckHooks hooks;
    VersionReply reply;
    const int rc = VersionServerCheck(4001, 3, hooks, &reply);
    server.join();
    platform::CloseSocket(listener);
    ASSERT_EQ(rc, 1);
    ASSERT_EQ(request.size(), 20u);
    EXPECT_EQ(request[0] << 24 | request[1] << 16 | request[2] << 8 | request[3], 16909060);
    EXPECT_EQ(request[7], 3);
    EXPECT_EQ(reply.code, 101);
    EXPECT_EQ(reply.requiredVersion, 0x02000000u);
    EXPECT_EQ(std::strlen(reply.notice), 80u);
    EXPECT_STREQ(reply.second, "abc");
    ASSERT_EQ(reply.entryCount, 2);
    EXPECT_EQ(reply.entryType[0], 7u);
    EXPECT_EQ(reply.entryValue[1], 256u);
}

}  // namespace
}  // namespace nettest
