#pragma once
// A case of the network suite: the world fixture's folder with the demo
// message tables, a game data whose services own a network client, and our
// test server on 127.0.0.1 with the client files pointing at it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "core/md5.h"
#include "net/login_flow.h"
#include "net/login_records.h"
#include "net/net_client.h"
#include "net/proto/codec.h"
#include "platform/clock.h"
#include "tests/world/support/world_fixture.h"
#include "tools/testserver/test_server.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "net/version_check.h"

namespace nettest {

// A game link to a server end of the case's own on 127.0.0.1, through the
// case's listener: the client's end goes into the network client, the server's
// end into *peer, both at the client's protocol version.
inline void LinkToPeer(NetClient& net, platform::SocketHandle listener, NetLinkPtr* peer) {
    NetLinkPtr link;
    const std::string url = "tcp://127.0.0.1:" + std::to_string(platform::LocalPort(listener));
    ASSERT_EQ(vnet_connect(&link, url.c_str(), 2000), 0);
    ASSERT_GE(vnet_accept(peer, listener, nullptr, 2000), 0);
    link->codecVersion = kClientProtocolVersion;
    (*peer)->codecVersion = kClientProtocolVersion;
    net.InstallLink(std::move(link));
}

class NetServices : public GameServices {
public:
    bool NetClientInit() override {
        net = std::make_unique<NetClient>();
        return net->Init(options);
    }
    void NetClientRelease() override {
        if (net) net->Release();
        net.reset();
    }
    void NetFrame() override { NetClientFrame(); }
    void SendLogout(int kind) override { CmdLogout(kind); }
    void DropGameLink() override { ::DropGameLink(); }
    void RestartSignOn() override { ::RestartSignOn(); }
    void StartDirServerThread(int reason) override { ::StartDirServerThread(reason); }
    bool LauncherLogin() override { return launcherHandOff; }
    bool StartZoneUpdate(const char* handOff, const uint8_t* record) override {
        zoneUpdates.push_back({handOff, std::vector<uint8_t>(record, record + kVersionReplyArea)});
        return updaterPresent;
    }

    struct ZoneUpdate {
        std::string text;
        std::vector<uint8_t> record;
    };
    std::vector<ZoneUpdate> zoneUpdates;
    bool updaterPresent = true;
    bool launcherHandOff = false;  // the launcher's block names this client
    NetClient::Options options;
    std::unique_ptr<NetClient> net;
};

class NetTest : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        UseGameFiles({"resbin/ov_cs.bin"});
        ClientInfos().AddText("connectfail", "连接服务器失败");
        ClientInfos().AddText("connectlost", "与服务器的连接断开");
        ClientInfos().AddText("notyx", "帐号错误");
        ClientInfos().AddText("recoversuccess", "恢复成功");
        LoginTimings& t = GetLoginTimings();
        t.retryMs = 300;
        t.pauseMs = 10;
        t.connectTimeoutMs = 2000;
        GetLoginRetry() = LoginRetryState();
        // A zone connect an earlier case left mid-way must not make this
        // case's zone page uncancellable.
        SetZoneConnectCancellable(true);
        hooks.mapEnter = [this](const uint8_t* body, int length) {
            mapEntries.emplace_back(reinterpret_cast<const char*>(body + 74), strnlen(reinterpret_cast<const char*>(body + 74), 32));
            (void)length;
        };
        hooks.testKey = [] { return std::string("moravint8402961"); };
        hooks.testNick = [] { return std::string("tester"); };
        SetNetClientHooks(hooks);
    }
    void TearDown() override {
        data.reset();
        server.reset();
        CodecRelease();
        SetNetClientHooks(NetClientHooks());
        GetLoginTimings() = LoginTimings();
        ClientInfos().Clear();
        WorldTest::TearDown();
    }

    // Loads the tables, starts the server and writes the client's files.
    void StartServer() {
        ASSERT_EQ(CodecLoad("resbin/ov_cs.bin"), 0);
        TestServerConfig cfg;
        std::string why;
        ASSERT_TRUE(LoadTestServerConfig((yxtest::SourceDir() / "content/testserver/testserver.cfg").string(), &cfg, &why)) << why;
        if (!scenarioDir.empty()) cfg.scenarioDir = scenarioDir;
        server = std::make_unique<TestServer>(cfg);
        ASSERT_TRUE(server->Start(TestServer::Ports(), &why)) << why;
        ASSERT_TRUE(server->WriteClientFiles(dir_.str()));
    }
    void MakeGame() { data = std::make_unique<GameData>(services); }

    // Runs frames until pred holds (true) or ms of real time passed (false).
    bool RunUntil(const std::function<bool()>& pred, uint32_t ms = 8000) {
        const uint32_t start = platform::NowMs();
        while (!pred()) {
            if (platform::NowMs() - start > ms) return false;
            data->Update();
            platform::SleepMs(2);
        }
        return true;
    }
    bool RunUntilState(int32_t state, uint32_t ms = 8000) {
        return RunUntil([&] { return GetGameState() == state; }, ms);
    }
    static void Digest(const char* password, uint8_t out[16]) { Md5Buffer(out, password, std::strlen(password)); }
    // Message 33: wait (operation 0) for the given seconds, then the move
    // (operation 1) to an address with its time-out and an optional further
    // address; the returned bodies are dispatched by the case.
    static std::vector<uint8_t> ZoneChangeWait(int32_t seconds) {
        std::vector<uint8_t> body(100, 0);
        std::memcpy(body.data() + 1, &seconds, 4);
        return body;
    }
    static std::vector<uint8_t> ZoneChangeMove(int16_t timeoutSeconds, const std::string& address, const std::string& further = "") {
        std::vector<uint8_t> move(100, 0);
        move[0] = 1;
        std::memcpy(move.data() + 1, &timeoutSeconds, 2);
        std::snprintf(reinterpret_cast<char*>(move.data() + 35), 32, "%s", address.c_str());
        if (!further.empty()) {
            move[67] = 1;
            std::snprintf(reinterpret_cast<char*>(move.data() + 68), 32, "%s", further.c_str());
        }
        return move;
    }
    void DispatchBody(int id, const std::vector<uint8_t>& body) { services.net->Dispatch(id, body.data(), static_cast<int>(body.size())); }
    // Logs the account in with the test password and connects world 1's first
    // zone, up to the character list.
    void LogInToCharacterList(const char* account = "4001") {
        uint8_t digest[16];
        Digest("secret", digest);
        ASSERT_TRUE(StartLoginThread(account, digest, 0));
        ASSERT_TRUE(RunUntil([] { return GetServerDirectory()->GetWorldCount() > 0; })) << Log();
        CServerDirectory* d = GetServerDirectory();
        d->SelectWorldById(1);
        d->SelectZone(0);
        ConnectSelectedZone();
        ASSERT_TRUE(RunUntilState(kStateActorSelect)) << GetGameState() << Log();
    }

    NetServices services;
    std::unique_ptr<GameData> data;
    std::unique_ptr<TestServer> server;
    std::string scenarioDir;  // the server's scenario files, when not the content's
    NetClientHooks hooks;
    std::vector<std::string> mapEntries;
};

}  // namespace nettest
