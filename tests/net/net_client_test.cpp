// The network client without the road: send routine, request buffer, keep-
// alive under an injected clock, the pump and its dispatch, the log-in
// result table and the log-in events. The game link is one end of a loopback
// connection whose other end the case reads and writes.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>

#include "net/proto/socket_url.h"
#include "net/requests/family_requests.h"
#include "net/requests/player_requests.h"
#include "net/requests/request_writer.h"
#include "net/secu_lock.h"
#include "ov_cs_layout.h"
#include "tests/net/net_fixture.h"
#include "tests/net/proto/loopback_servers.h"

namespace nettest {
namespace {

// Keeps the texts of the game message boxes (event 1125).
class BoxEvents : public worldtest::RecordingEvents {
public:
    using RecordingEvents::DispatchGameEvent;
    intptr_t DispatchGameEvent(uint32_t id, const GameEventArgs& g) override {
        if (id == 1125) boxes.push_back({g.b, g.text1 ? g.text1 : ""});
        return RecordingEvents::DispatchGameEvent(id, g);
    }
    std::vector<std::pair<int, std::string>> boxes;
};

class NetClientTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        SetGameEventSink(&boxEvents);
        MakeGame();
        ASSERT_TRUE(services.net->tablesLoaded());
        listener_ = ListenUrl("tcp://127.0.0.1:0?reuse=1", 4);
        ASSERT_GE(listener_, 0);
    }
    void TearDown() override {
        platform::SetClock(nullptr);
        vnet_close(&peer_);
        platform::CloseSocket(listener_);
        NetTest::TearDown();
    }
    // A fresh game link and its server end.
    void Connect() { LinkToPeer(*services.net, listener_, &peer_); }
    // Client messages the peer has received by now (ids).
    std::vector<int> Received() {
        std::vector<int> ids;
        std::vector<uint8_t> out(kReceiveAreaSize);
        for (int tries = 0; tries < 20; ++tries) {
            const int r = RecvClientMessage(peer_.get(), out.data(), static_cast<int>(out.size()), 20, false);
            if (r < 0) break;
            if (r == 0) continue;
            ids.push_back(MessageHeader::ReadHost(out.data()).id);
            tries = 0;
        }
        return ids;
    }
    void ServerSends(int id, std::vector<uint8_t> record) {
        if (record.empty()) record.assign(16, 0);
        ASSERT_GE(SendServerMessage(peer_.get(), id, record.data(), static_cast<int>(record.size()), 1000, 0, 0), 0);
    }
    // Pumps until nothing more arrives for a while.
    void Pump() {
        for (int i = 0; i < 10; ++i) {
            PumpNetMessages();
            platform::SleepMs(5);
        }
    }
    std::string LastBoxText() { return boxEvents.boxes.empty() ? "" : boxEvents.boxes.back().second; }

    BoxEvents boxEvents;
    platform::SocketHandle listener_ = platform::kInvalidSocket;
    NetLinkPtr peer_;
};

TEST_F(NetClientTest, RequestBufferStartsEachRequestClean) {
    std::memset(GetRequestBuffer(), 0xAA, kRequestBufferSize);
    uint8_t* rec = BeginRequest(20);
    for (int i = 0; i < kRequestBufferSize; ++i) ASSERT_EQ(rec[i], 0) << i;
}

TEST_F(NetClientTest, SafeCopyLineCases) {
    struct Case {
        const char* src;
        int len;
        const char* want;
    } cases[] = {{nullptr, 8, ""}, {"abc\n", 8, "abc"}, {"abc\n\n", 8, "abc\n"}, {"abcdefghij", 5, "abcd"}, {"", 4, ""}, {"\n", 4, ""}};
    for (const Case& c : cases) {
        char field[16];
        std::memset(field, 'x', sizeof field);
        char* last = SafeCopyLine(field, c.len, c.src);
        EXPECT_STREQ(field, c.want) << (c.src ? c.src : "(null)");
        EXPECT_EQ(last, *c.want ? field + std::strlen(c.want) - 1 : field);
        EXPECT_EQ(field[c.len], 'x');  // nothing past the field
    }
    char untouched[4] = {'q', 'q', 'q', 0};
    EXPECT_EQ(SafeCopyLine(untouched, 0, "abc"), untouched);
    EXPECT_STREQ(untouched, "qqq");
}

TEST_F(NetClientTest, ContainerCodes) {
    EXPECT_EQ(ContainerToPackType(5), 30);
    EXPECT_EQ(PackTypeToContainer(30), -1);
    EXPECT_EQ(PackTypeToContainer(4), 5);
    EXPECT_EQ(ContainerToPackType(101), 10);
    EXPECT_EQ(ContainerToPackType(7), -1);
}

TEST_F(NetClientTest, SendRequestGates) {
    // Without a link nothing happens.
    SetGameState(kStateInGame);
    SendRequest(20, 500);
    EXPECT_EQ(GetGameState(), kStateInGame);
    Connect();
    // Leaving after the log-out request: moves stay home, other requests go.
    SetGameState(kStateLeaving, kLeaveToLogin, kLogoutPending);
    SendRequest(5, 500);
    SendRequest(3, 500);
    SetGameState(kStateLeaving, kLeaveToLogin, 0);
    SendRequest(5, 500);
    SetGameState(kStateConnectionLost);
    SendRequest(3, 500);
    EXPECT_EQ(Received(), (std::vector<int>{3, 5}));
}

TEST_F(NetClientTest, FailedSendIsConnectionLost) {
    Connect();
    SetGameState(kStateInGame);
    vnet_close(&peer_);
    for (int i = 0; i < 50 && GetGameState() == kStateInGame; ++i) {
        SendRequest(20, 500);
        platform::SleepMs(5);
    }
    EXPECT_EQ(GetGameState(), kStateConnectionLost);
    EXPECT_EQ(data->messageBoxCode(), 102);
    EXPECT_EQ(CountInLog("connectlost: server kick"), 1);
}

TEST_F(NetClientTest, KeepAliveFollowsTheClock) {
    Connect();
    platform::ManualClock clock;
    clock.AdvanceMs(1000000);
    platform::SetClock(&clock);
    SetGameState(kStateZoneConnected);
    clock.AdvanceMs(100000);
    EXPECT_TRUE(KeepNetAlive());  // below state 8: timers only
    SetGameState(kStateLoginWait);
    clock.AdvanceMs(14999);
    EXPECT_TRUE(KeepNetAlive());
    EXPECT_TRUE(Received().empty());
    clock.AdvanceMs(1);
    KeepNetAlive();
    EXPECT_EQ(Received(), std::vector<int>{3});
    // A request postpones the next keep-alive by a full period...
    clock.AdvanceMs(14999);
    SendRequest(20, 500);
    clock.AdvanceMs(14999);
    KeepNetAlive();
    EXPECT_EQ(Received(), std::vector<int>{20});
    // ...but the minute period (counted from entering state 8) sends one
    // even between requests.
    for (int i = 0; i < 3; ++i) {
        clock.AdvanceMs(10000);
        SendRequest(20, 500);
        KeepNetAlive();
    }
    EXPECT_EQ(Received(), (std::vector<int>{20, 20, 3, 20}));
}

TEST_F(NetClientTest, PumpDropsWorldMessagesDuringAnExitCountdown) {
    Connect();
    SetGameState(kStateInGame);
    std::vector<uint8_t> exit(6, 0);
    exit[0] = 30;  // seconds
    exit[4] = 1;   // reason
    ServerSends(1, exit);
    ServerSends(21, {});
    Pump();
    EXPECT_EQ(GetGameState(), kStateLeaving);
    EXPECT_EQ(data->state().GetArg(1), 30000);
    EXPECT_EQ(CountInLog("Unknown cmd type_21"), 0);
    SetGameState(kStateInGame);
    ServerSends(21, {});
    Pump();
    EXPECT_EQ(CountInLog("Unknown cmd type_21"), 1);
}

TEST_F(NetClientTest, TrafficLogSkipsMessageSixAndUnknownIdsLogOnce) {
    Connect();
    SetGameState(kStateInGame);
    services.net->SetCsLogDump(true);
    ServerSends(6, std::vector<uint8_t>(256, 0));
    ServerSends(46, {});
    ServerSends(46, {});
    ServerSends(10, std::vector<uint8_t>(1025, 0));
    Pump();
    EXPECT_EQ(CountInLog("Unknown cmd type_46"), 1);
    const std::string cs = yxtest::ReadFile(dir_ / "cs.log");
    EXPECT_EQ(cs.find("SVRMSG 6]"), std::string::npos) << cs;
    EXPECT_NE(cs.find("SVRMSG 46]"), std::string::npos) << cs;
    EXPECT_NE(cs.find("[SvrText]"), std::string::npos) << cs;
}

// With dumping on, a request that carries a password, its digest or a code
// is named in cs.log by id and sub-command, and none of its fields show:
// whatever its id, a record that leaves through SendAndWipe is withheld (the
// foster and mountain-team passwords of message 90 among them).
TEST_F(NetClientTest, TrafficLogWithholdsPasswordsAndCodes) {
    Connect();
    SetGameState(kStateInGame);
    services.net->SetCsLogDump(true);
    const std::string pw = "abc123";
    struct Case {
        int id, sub;
        std::function<void()> send;
    };
    const Case cases[] = {
        {52, 10, [&] { CmdSecuResetCardData(1, pw); }},
        {52, 11, [&] { CmdSecuSendCardData(pw); }},
        {52, 12, [&] { CmdSecuActivateCard(pw); }},
        {52, 21, [&] { CmdSecuSetLock(pw, pw); }},
        {52, 22, [&] { CmdSecuResetLock(pw, "xyz789", "xyz789"); }},
        {52, 23, [&] { CmdSecuVerifyLock(pw); }},
        {52, 24, [&] { CmdSecuVerifyGate(pw); }},
        {52, 25, [&] { CmdSecuResetLevel(pw, 1); }},
        {90, 20, [&] { CmdSecuSetSafeLock(pw, pw); }},
        {45, 30, [&] { CmdSetGaragePwd(1, pw.c_str()); }},
        {45, 32, [&] { CmdModifyGaragePwd(pw.c_str(), "xyz789"); }},
        {45, 40, [&] { CmdFamStashVerify(pw.c_str()); }},
        {45, 42, [&] { CmdFamStashAuth("member", pw.c_str()); }},
        {61, -1, [&] { CmdVerifyPwd2nd(4001, 1, 1, pw.c_str()); }},
        {52, 26, [&] { CmdSecuWebResult(pw); }},
        {90, 12, [&] {
             RequestWriter w(90);
             w.U8(0, 12).U8(1, 2).I32(2, 77).Raw(6, 8, pw.c_str());
             w.SendAndWipe();
         }},
        {90, 14, [&] {
             RequestWriter w(90);
             w.U8(0, 14).U8(1, 2).I32(2, 501).Raw(6, 10, pw.c_str());
             w.SendAndWipe();
         }},
    };
    size_t seen = yxtest::ReadFile(dir_ / "cs.log").size();
    for (const Case& c : cases) {
        c.send();
        const std::string cs = yxtest::ReadFile(dir_ / "cs.log");
        const std::string added = cs.substr(seen);
        seen = cs.size();
        const std::string named = "[CLTMSG " + std::to_string(c.id) + "]: sub " + std::to_string(c.sub) + ", fields withheld";
        EXPECT_NE(added.find(named), std::string::npos) << c.id << "/" << c.sub << ": " << added;
        // One line, and nothing of the record: no field names, no values.
        EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
        EXPECT_EQ(added.find('='), std::string::npos) << added;
        EXPECT_EQ(added.find(pw), std::string::npos) << added;
    }
    // A request without secrets is still dumped with its fields, whatever
    // its id and sub-command: the mountain teams' list of message 90 sub 14.
    RequestSecuKeyMap();
    RequestWriter(90).U8(0, 14).U8(1, 1).U8(2, 1).Send();
    const std::string added = yxtest::ReadFile(dir_ / "cs.log").substr(seen);
    EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 2) << added;
    EXPECT_NE(added.find('='), std::string::npos) << added;
    EXPECT_EQ(added.find("withheld"), std::string::npos) << added;
}

// The seed of the session key (message 37) never reaches cs.log: with a
// capture of the traffic it would open the session. The message is named,
// its fields withheld; the messages around it are dumped as before.
TEST_F(NetClientTest, TrafficLogWithholdsTheSessionKeySeed) {
    Connect();
    SetGameState(kStateInGame);
    services.net->SetCsLogDump(true);
    ServerSends(10, std::vector<uint8_t>(1025, 0));
    Pump();
    const std::string before = yxtest::ReadFile(dir_ / "cs.log");
    EXPECT_NE(before.find("[SvrText]"), std::string::npos) << before;
    std::vector<uint8_t> rekey(24, 0);
    rekey[0] = 9;  // serial
    for (int i = 0; i < 16; ++i) rekey[8 + i] = static_cast<uint8_t>(0xC1 + i);
    ServerSends(37, rekey);
    Pump();
    const std::string added = yxtest::ReadFile(dir_ / "cs.log").substr(before.size());
    EXPECT_NE(added.find("[SVRMSG 37]: fields withheld (a key)\n"), std::string::npos) << added;
    // One line, and nothing of the record: no description name, no values.
    EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
    EXPECT_EQ(added.find("SvrSessionKey"), std::string::npos) << added;
    EXPECT_EQ(added.find('='), std::string::npos) << added;
}

// The gift codes of message 57 are redeemable by whoever reads them: cs.log
// names the message and keeps none of them.
TEST_F(NetClientTest, TrafficLogWithholdsTheGiftCodes) {
    Connect();
    SetGameState(kStateInGame);
    services.net->SetCsLogDump(true);
    const std::string before = yxtest::ReadFile(dir_ / "cs.log");
    std::vector<uint8_t> gifts(ov_cs::SvrGiftCodes::kSize, 0);
    gifts[ov_cs::SvrGiftCodes::codeCount] = 2;
    for (int i = 0; i < 2; ++i)
        std::memcpy(gifts.data() + ov_cs::SvrGiftCodes::codes + i * ov_cs::GiftCode::kSize + ov_cs::GiftCode::code,
                    i ? "Hq4Tz8Wm" : "Gk7Rp2Vx", 8);
    ServerSends(57, gifts);
    Pump();
    const std::string added = yxtest::ReadFile(dir_ / "cs.log").substr(before.size());
    EXPECT_NE(added.find("[SVRMSG 57]: fields withheld (gift codes)\n"), std::string::npos) << added;
    EXPECT_EQ(added.find("Gk7Rp2Vx"), std::string::npos) << added;
    EXPECT_EQ(added.find("Hq4Tz8Wm"), std::string::npos) << added;
}

TEST_F(NetClientTest, TimeSyncEchoesAndMeasures) {
    Connect();
    platform::ManualClock clock;
    clock.AdvanceMs(5000);
    platform::SetClock(&clock);
    SetGameState(kStateInGame);
    uint8_t sync[13] = {};
    services.net->Dispatch(11, sync, 13);  // kind 0: echo
    sync[0] = 1;
    services.net->Dispatch(11, sync, 13);  // 0 ms later: no answer
    EXPECT_EQ(GetLastRoundTrip(), 0);
    EXPECT_EQ(Received(), std::vector<int>{11});
    sync[0] = 0;
    services.net->Dispatch(11, sync, 13);
    clock.AdvanceMs(40);
    sync[0] = 1;
    services.net->Dispatch(11, sync, 13);
    EXPECT_EQ(GetLastRoundTrip(), 40);
    EXPECT_EQ(Received(), (std::vector<int>{11, 11}));
    EXPECT_EQ(GetRequestBuffer()[9], 40);
}

std::vector<uint8_t> LoginResult(int result, int32_t value = 0, const char* text = nullptr) {
    std::vector<uint8_t> b(2 + NetClient::kLoginReplySize, 0);
    b[0] = static_cast<uint8_t>(result);
    b[1] = 1;
    std::memcpy(b.data() + 2, &value, 4);
    if (text) std::memcpy(b.data() + 2, text, std::strlen(text) + 1);
    if (result == 0 && text) std::memcpy(b.data() + 8, text, std::strlen(text) + 1);
    return b;
}

TEST_F(NetClientTest, LoginResultTable) {
    struct Case {
        int result;
        int32_t value;
        const char* text;
        int box;
        const char* boxText;
        const char* logLine;
    } cases[] = {
        {0, 0, "nick", 109, "登录游戏/C16成功！/C00等待角色列表", "Login Succeeded: nick"},
        {1, 0x7F000001, nullptr, 102, "Redirect to 2130706433, 0", "connectlost: login 1"},
        {2, 0, nullptr, 102, "验证失败，请重新登录", "connectlost: login 2"},
        {4, 0, nullptr, 102, "\n 客户端版本与服务器端版本不匹配，不能登录服务器\n", "connectlost: login 4"},
        {5, 0, nullptr, 102, "你被永久封号，请联系客服", "connectlost: login 5"},
        {5, 59, nullptr, 102, "登录太频繁，请在0小时0分59秒后重试", "connectlost: login 5:2"},
        {5, 3661, nullptr, 102, "你登录过于频繁，请在1小时1分1秒后再尝试连接", "connectlost: login 5:2"},
        {5, 60, nullptr, 102, "你登录过于频繁，请在0小时1分0秒后再尝试连接", "connectlost: login 5:2"},
        {99, 0, "该帐号已登录游戏！", 102, "该帐号已登录游戏！", "connectlost: login 99"},
        {77, 0, nullptr, 102, "不知名错误: 77", "connectlost: login no"},
    };
    for (const Case& c : cases) {
        SetGameState(kStateZoneConnected);
        ClientLog::ResetErrorTexts();
        services.net->SetCsLogDump(false);
        const std::vector<uint8_t> body = LoginResult(c.result, c.value, c.text);
        services.net->Dispatch(0, body.data(), static_cast<int>(body.size()));
        ASSERT_FALSE(boxEvents.boxes.empty());
        EXPECT_EQ(boxEvents.boxes.back().first, c.box) << c.result << "/" << c.value;
        if (c.boxText) {
            EXPECT_EQ(LastBoxText(), c.boxText) << c.result << "/" << c.value;
        }
        EXPECT_GE(CountInLog(c.logLine), 1) << c.logLine;
        EXPECT_TRUE(services.net->csLogDump()) << "byte 1 switches the log on, refusals too";
        EXPECT_TRUE(IsZoneConnectCancellable());
    }
    EXPECT_EQ(LastBoxText(), "不知名错误: 77");
}

TEST_F(NetClientTest, BusyResultOutsideTheLoginIsLost) {
    SetGameState(kStateInGame);
    const std::vector<uint8_t> body = LoginResult(3);
    services.net->Dispatch(0, body.data(), static_cast<int>(body.size()));
    EXPECT_EQ(LastBoxText(), "服务器忙，请稍后再登录");
    EXPECT_EQ(CountInLog("connectlost: login 3"), 1);
    EXPECT_TRUE(GetLoginRetry().retryStopped);
}

TEST_F(NetClientTest, ShortBodiesReadAsZeros) {
    // A log-in result of two bytes: the rest reads as zeros, not as memory.
    const uint8_t two[2] = {5, 0};
    services.net->Dispatch(0, two, 2);
    EXPECT_EQ(LastBoxText(), "你被永久封号，请联系客服");
    const uint8_t charList[1] = {200};
    services.net->Dispatch(8, charList, 1);
    EXPECT_EQ(GetCharCount(), 0);
    EXPECT_EQ(CountInLog("character list: 200 entries announced, 0 read"), 1);
}

TEST_F(NetClientTest, LoginEventsOnePerFrame) {
    for (int code : {5, 7, 9, 5, 7}) PushLoginEvent(code);
    for (int frame = 0; frame < 5; ++frame) {
        const size_t before = boxEvents.boxes.size();
        ProcessLoginEvents();
        EXPECT_EQ(boxEvents.boxes.size(), before + 1) << frame;
    }
    // Page-only events are dropped away from the log-in page.
    PushLoginEvent(4);
    ProcessLoginEvents();
    EXPECT_EQ(boxEvents.boxes.size(), 5u);
    PushLoginEvent(21, "text of the service");
    SetGameState(kStateZoneSelect);
    ProcessLoginEvents();
    EXPECT_EQ(boxEvents.boxes.back().first, 5);
    EXPECT_EQ(LastBoxText(), "text of the service");
    EXPECT_EQ(GetGameState(), kStateLoginPage);
}

TEST_F(NetClientTest, StaleLinkIsClosedNotInstalled) {
    const std::string url = "tcp://127.0.0.1:" + std::to_string(platform::LocalPort(listener_));
    LoginEvent e;
    e.kind = LoginEvent::kInstallLink;
    ASSERT_EQ(vnet_connect(&e.link, url.c_str(), 2000), 0);
    e.code = kStateZoneConnected;
    e.generation = 1;  // long gone
    StopLoginThreads(1);
    GetLoginEventQueue().Push(std::move(e));
    ProcessLoginEvents();
    EXPECT_EQ(services.net->link(), nullptr);
    EXPECT_EQ(GetGameState(), kStateLoginPage);
}

TEST_F(NetClientTest, ServerTextsPassThroughFormats) {
    std::vector<uint8_t> body(257, 0);
    body[0] = 7;
    std::memcpy(body.data() + 1, "%s%n%d", 7);
    services.net->Dispatch(9, body.data(), static_cast<int>(body.size()));
    EXPECT_EQ(LastBoxText(), "%s%n%d");
    EXPECT_EQ(CountInLog("%s%n%d"), 1);
}

}  // namespace
}  // namespace nettest

namespace nettest {
namespace {

TEST_F(NetClientTest, ZoneChangeWaitIsClamped) {
    std::vector<uint8_t> body(100, 0);
    const int32_t huge = 1684859413, negative = -5;
    std::memcpy(body.data() + 1, &huge, 4);
    services.net->Dispatch(33, body.data(), static_cast<int>(body.size()));
    EXPECT_EQ(GetGameState(), kStateZoneChangeTimed);
    EXPECT_EQ(data->state().GetArg(0), INT32_MAX);
    std::memcpy(body.data() + 1, &negative, 4);
    services.net->Dispatch(33, body.data(), static_cast<int>(body.size()));
    EXPECT_EQ(data->state().GetArg(0), 0);
}

// The move to the new zone connects on a worker: the handler returns at once,
// the frames go on, and a zone that does not answer ends in the lost state
// with its box.
TEST_F(NetClientTest, ZoneChangeConnectsOffTheMainThread) {
    std::vector<uint8_t> body(100, 0);
    const int32_t wait = 60;
    std::memcpy(body.data() + 1, &wait, 4);
    services.net->Dispatch(33, body.data(), static_cast<int>(body.size()));
    ASSERT_EQ(GetGameState(), kStateZoneChangeTimed);
    std::vector<uint8_t> move(100, 0);
    move[0] = 1;
    const int16_t timeout = 2;
    std::memcpy(move.data() + 1, &timeout, 2);
    // A port of this machine nobody listens on.
    platform::SocketHandle s = platform::OpenTcpSocket();
    ASSERT_TRUE(platform::BindListen(s, platform::LoopbackAddress(), 0, 1));
    const int port = platform::LocalPort(s);
    platform::CloseSocket(s);
    std::snprintf(reinterpret_cast<char*>(move.data() + 35), 32, "127.0.0.1:%d", port);
    const uint32_t start = platform::NowMs();
    services.net->Dispatch(33, move.data(), static_cast<int>(move.size()));
    EXPECT_LT(platform::NowMs() - start, 100u);
    EXPECT_EQ(GetGameState(), kStateZoneChange);
    ASSERT_TRUE(RunUntilState(kStateConnectionLost, 5000));
    EXPECT_NE(Log().find("connectlost: change zone"), std::string::npos) << Log();
    EXPECT_EQ(data->messageBoxCode(), 102);
}

// The new zone takes the connect, then resets the link before the zone-change
// log-in leaves: the send fails, the link is dropped and the change ends as a
// failed connect, box 102 and state 15, instead of waiting in state 13 for an
// answer that cannot come.
TEST_F(NetClientTest, ZoneChangeToATargetThatResetsIsALostConnection) {
    std::atomic<bool> connected{false};
    prototest::LoopbackServer target([&](platform::SocketHandle c) {
        // Once the client holds the link, the server's close (linger 0)
        // resets it instead of ending it in order.
        for (int i = 0; i < 500 && !connected; ++i) platform::SleepMs(10);
        const linger hard{1, 0};
        setsockopt(c, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    });
    ASSERT_TRUE(target.ok());
    bool resetSeen = false;
    GetLoginTimings().zoneChangeConnected = [&](platform::SocketHandle s) {
        connected = true;
        // Hold the log-in until the reset has reached this end of the link.
        for (int i = 0; i < 500 && !resetSeen; ++i) {
            pollfd p{s, POLLIN, 0};
            resetSeen = poll(&p, 1, 10) == 1 && (p.revents & (POLLERR | POLLHUP)) != 0;
        }
    };
    DispatchBody(33, ZoneChangeWait(60));
    ASSERT_EQ(GetGameState(), kStateZoneChangeTimed);
    DispatchBody(33, ZoneChangeMove(2, "127.0.0.1:" + std::to_string(target.port())));
    EXPECT_EQ(GetGameState(), kStateZoneChange);
    ASSERT_TRUE(RunUntilState(kStateConnectionLost, 5000)) << GetGameState() << Log();
    EXPECT_TRUE(resetSeen);
    EXPECT_NE(Log().find("connectlost: change zone login"), std::string::npos) << Log();
    EXPECT_EQ(data->messageBoxCode(), 102);
    EXPECT_EQ(services.net->link(), nullptr);
    // Nothing more comes of the dropped link: the state stays lost.
    for (int i = 0; i < 5; ++i) data->Update();
    EXPECT_EQ(GetGameState(), kStateConnectionLost);
}

}  // namespace
}  // namespace nettest
