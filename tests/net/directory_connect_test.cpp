// The directory connect tries the cluster's addresses in the directory's
// round-robin order from the one that answered last, and the zone page's
// retry (the script function ConnectDirServer) makes one round: the world
// list request when an address answers, box 102 and its log line when none
// does. Over the real directory, log-in workers and our test server; the
// refusing addresses are sockets bound and never listening.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/account_data.h"
#include "gameapi/game_api.h"
#include "net/proto/net_link.h"
#include "net/proto/socket_url.h"
#include "platform/net_socket.h"
#include "tests/net/net_fixture.h"
#include "ui/script/script_host.h"

namespace nettest {
namespace {

class DirectoryConnectTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        StartServer();
        for (auto& s : refusing_) {
            s = platform::OpenTcpSocket();
            ASSERT_TRUE(s >= 0 && platform::Bind(s, platform::LoopbackAddress(), 0));
        }
    }
    void TearDown() override {
        data.reset();
        for (auto s : refusing_) platform::CloseSocket(s);
        NetTest::TearDown();
    }
    // An address by its letter: D the directory, R and S two that refuse.
    std::string Url(char letter) const {
        const int port = letter == 'D' ? server->ports().dir : platform::LocalPort(refusing_[letter == 'R' ? 0 : 1]);
        return "tcp://127.0.0.1:" + std::to_string(port);
    }
    // A game whose only cluster has these addresses, in this order.
    void MakeGameWith(const std::string& letters) {
        data.reset();
        std::string text = "diraddr = { { name = 'c', addr = { ";
        for (char l : letters) text += "'" + Url(l) + "', ";
        yxtest::WriteFile(dir_ / "svaddr.txt", text + "} } }\n");
        MakeGame();
        ASSERT_EQ(GetServerDirectory()->GetDirAddressCount(), static_cast<int>(letters.size()));
        // No world list is kept: each directory read makes its round.
        data->accountData()->StoreServerList(std::vector<uint8_t>(kServerListSize, 0).data());
    }
    // The addresses tried since the log was that long, as letters.
    std::string TriedSince(size_t from) {
        std::string tried;
        const std::string log = Log();
        const std::string head = "Connect dirserver: ";
        for (size_t at = log.find(head, from); at != std::string::npos; at = log.find(head, at + 1)) {
            const std::string url = log.substr(at + head.size(), log.find('\n', at) - at - head.size());
            tried += url == Url('D') ? 'D' : url == Url('R') ? 'R' : url == Url('S') ? 'S' : '?';
        }
        return tried;
    }
    // A directory read as the zone page's refresh starts it, until the world
    // list's link is in (state 4); the addresses it tried.
    std::string Refresh() {
        const size_t from = Log().size();
        SetGameState(kStateLoginPage);
        StartDirServerThread(2);
        EXPECT_TRUE(RunUntilState(kStateZoneSelect)) << Log();
        return TriedSince(from);
    }
    int Count(const std::string& text) {
        const std::string log = Log();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    // The world list requests the directory received, as their stamps.
    std::vector<std::string> Requests() {
        std::vector<std::string> out;
        for (const std::string& line : server->Echo())
            if (line.rfind("[CltWorldListRequest]: ", 0) == 0) out.push_back(line);
        return out;
    }

    platform::SocketHandle refusing_[2] = {platform::kInvalidSocket, platform::kInvalidSocket};
};

TEST_F(DirectoryConnectTest, TheAddressThatAnsweredIsTriedFirstNextTime) {
    struct Case {
        const char* addresses;
        int cursor;  // where the directory's round starts
        const char* first;
        const char* next;
    };
    const Case cases[] = {
        {"RD", 0, "RD", "D"},    // the first refuses, the second answers
        {"RSD", 0, "RSD", "D"},  // the last answers: the next connect starts there
        {"DRS", 1, "RSD", "D"},  // a round from the cursor wraps to the start
        {"SDR", 2, "RSD", "D"},
        {"D", 0, "D", "D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addresses + std::string(" from ") + std::to_string(c.cursor));
        ASSERT_NO_FATAL_FAILURE(MakeGameWith(c.addresses));
        GetServerDirectory()->SetDirCursor(c.cursor);
        EXPECT_EQ(Refresh(), c.first);
        EXPECT_EQ(Refresh(), c.next);
        // Choosing the same cluster again keeps the address that answered.
        GetServerDirectory()->SetClusterIndex(0);
        EXPECT_EQ(Refresh(), c.next);
    }
}

// The script function of the zone page's cluster rows.
class DirectoryRetryTest : public DirectoryConnectTest {
protected:
    void SetUp() override {
        DirectoryConnectTest::SetUp();
        RegisterGameApiTable(host);
    }
    void KeepWorldList(uint32_t stamp) {
        std::vector<uint8_t> list(kServerListSize, 0);
        list[0] = 1;  // one world
        std::memcpy(list.data() + kServerListSize - 4, &stamp, 4);
        data->accountData()->StoreServerList(list.data());
    }
    ScriptHost host;
};

TEST_F(DirectoryRetryTest, OneRoundThenTheListOrBox102) {
    struct Case {
        const char* addresses;
        bool kept;
        bool answers;
    };
    const Case cases[] = {{"RS", false, false}, {"RS", true, false}, {"RD", true, true}, {"SD", false, true}};
    constexpr uint32_t kStamp = 4711;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addresses + std::string(c.kept ? ", a world list kept" : ", no world list kept"));
        ASSERT_NO_FATAL_FAILURE(MakeGameWith(c.addresses));
        if (c.kept) KeepWorldList(kStamp);
        SetGameState(kStateLoginPage);
        data->ForgetMessageBox();
        const size_t from = Log().size();
        const int lost = Count("connectlost: cmd get game zone");
        const size_t requests = Requests().size();
        ASSERT_EQ(host.DoString("ConnectDirServer()"), ScriptHost::kOk);
        if (c.answers) {
            ASSERT_TRUE(RunUntilState(kStateZoneSelect)) << Log();
            // The directory notes the request on its own thread.
            ASSERT_TRUE(RunUntil([&] { return Requests().size() > requests; })) << Log();
            const std::vector<std::string> got = Requests();
            ASSERT_EQ(got.size(), requests + 1);
            EXPECT_EQ(TriedSince(from), c.addresses);
            EXPECT_EQ(got.back(), "[CltWorldListRequest]: version=614  stamp=" + std::to_string(c.kept ? kStamp : 0) + " ");
            EXPECT_EQ(Count("connectlost: cmd get game zone"), lost);
            continue;
        }
        ASSERT_TRUE(RunUntil([&] { return data->messageBoxCode() == 102; })) << Log();
        EXPECT_EQ(Count("connectlost: cmd get game zone"), lost + 1);
        // Longer than a retry's wait: the round was the only one.
        RunUntil([] { return false; }, 3 * GetLoginTimings().retryMs);
        EXPECT_EQ(TriedSince(from), c.addresses);
        EXPECT_EQ(GetGameState(), kStateConnectionLost);
        EXPECT_EQ(Requests().size(), requests);
    }
}

// A second cluster chosen while the first one's directory has not answered
// yet: the new attempt lets the first connection go, so the first
// directory's late list never becomes the second cluster's. The first
// directory is a peer of the case's own that answers when told; the second
// cluster's name is looked up slowly, so the late list comes while its
// connect still waits.
std::atomic<bool> g_lookupHeld{false};
bool HeldLookup(const std::string&, uint32_t* address) {
    while (g_lookupHeld.load()) platform::SleepMs(5);
    *address = platform::LoopbackAddress();
    return true;
}

TEST_F(DirectoryRetryTest, AListThatAnswersAnEarlierClusterIsNotTheChosenOnes) {
    const platform::SocketHandle listener = vnet_listen("tcp://127.0.0.1:0?reuse=1", 1);
    ASSERT_GE(listener, 0);
    std::atomic<bool> asked{false}, answer{false}, answered{false};
    std::thread late([&] {
        NetLinkPtr link;
        if (vnet_accept(&link, listener, nullptr, 10000) < 0) return;
        std::vector<uint8_t> in(kReceiveAreaSize);
        for (int i = 0; i < 200 && !asked; ++i) {
            const int r = RecvClientMessagePlain(link.get(), in.data(), static_cast<int>(in.size()), 50, false);
            if (r < 0) return;
            if (r > 0 && MessageHeader::ReadHost(in.data()).id == 240) asked = true;
        }
        while (!answer) platform::SleepMs(5);
        // One world of its own name: "甲".
        std::vector<uint8_t> list(static_cast<size_t>(ServerMessageMeta(240).RecordSize()), 0);
        list[1] = 1;
        list[1 + 17] = 9;
        std::memcpy(list.data() + 1 + 17 + 1, "\xBC\xD7", 2);
        link->codecVersion = kClientProtocolVersion;
        // Sent or refused by a closed end: either way the list has left.
        SendServerMessagePlain(link.get(), 240, list.data(), static_cast<int>(list.size()), 2000, 0, 0);
        answered = true;
        platform::SleepMs(1500);
    });
    data.reset();
    const std::string early = "tcp://127.0.0.1:" + std::to_string(platform::LocalPort(listener));
    const std::string slow = "tcp://slow.directory:" + std::to_string(server->ports().dir);
    yxtest::WriteFile(dir_ / "svaddr.txt",
                      "diraddr = { { name = 'a', addr = { '" + early + "' } }, { name = 'b', addr = { '" + slow + "' } } }\n");
    MakeGame();
    data->accountData()->StoreServerList(std::vector<uint8_t>(kServerListSize, 0).data());
    SetGameState(kStateLoginPage);
    ASSERT_EQ(host.DoString("SelectCluster(0) ConnectDirServer()"), ScriptHost::kOk);
    ASSERT_TRUE(RunUntil([&] { return asked.load() && GetGameState() == kStateZoneSelect; })) << Log();

    g_lookupHeld = true;
    SetHostLookup(HeldLookup);
    ASSERT_EQ(host.DoString("SelectCluster(1) ConnectDirServer()"), ScriptHost::kOk);
    answer = true;
    ASSERT_TRUE(RunUntil([&] { return answered.load(); })) << Log();
    // Frames enough for the late list to arrive and be handled, were it read.
    RunUntil([] { return false; }, 1000);
    EXPECT_EQ(GetServerDirectory()->GetClusterIndex(), 1);
    EXPECT_EQ(GetServerDirectory()->GetWorldCount(), 0) << "the first cluster's list landed in the second";

    // The second cluster's own directory answers once its name is found.
    g_lookupHeld = false;
    ASSERT_TRUE(RunUntil([] { return GetServerDirectory()->GetWorldCount() > 0; })) << Log();
    EXPECT_NE(GetServerDirectory()->GetWorld(0).name(), std::string("\xBC\xD7"));
    SetHostLookup(nullptr);
    late.join();
    platform::CloseSocket(listener);
}

}  // namespace
}  // namespace nettest
