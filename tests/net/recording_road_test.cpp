// Recording on the client's own road: the enter-world request starts a
// recording (with the recording option on) that keeps the link's key, and
// every frame the pump receives is recorded as it arrived.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "core/account_data.h"
#include "net/game_recorder.h"
#include "net/requests/chat_requests.h"
#include "net/proto/socket_url.h"
#include "tests/net/net_fixture.h"
#include "tools/testserver/scenario_script.h"

namespace nettest {
namespace {

class RecordingRoadTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        MakeGame();
        ASSERT_TRUE(services.net->tablesLoaded());
        listener_ = ListenUrl("tcp://127.0.0.1:0?reuse=1", 4);
        ASSERT_GE(listener_, 0);
        ASSERT_NO_FATAL_FAILURE(LinkToPeer(*services.net, listener_, &peer_));
        uint8_t key[16];
        for (int i = 0; i < 16; ++i) key[i] = uint8_t(0xA0 + i);
        vnet_set_key(services.net->link(), key);
        vnet_set_key(peer_.get(), key);
    }
    void TearDown() override {
        GameRecorder().SetMode(CGameRecorder::kOff);
        GameRecorder().Clear();
        vnet_close(&peer_);
        platform::CloseSocket(listener_);
        NetTest::TearDown();
    }
    void ServerSends(int id, size_t size) {
        std::vector<uint8_t> record(size, 7);
        ASSERT_GE(SendServerMessage(peer_.get(), id, record.data(), int(record.size()), 1000, 0, 0), 0);
    }
    void Pump() {
        for (int i = 0; i < 10; ++i) {
            PumpNetMessages();
            platform::SleepMs(5);
        }
    }

    platform::SocketHandle listener_ = platform::kInvalidSocket;
    NetLinkPtr peer_;
};

TEST_F(RecordingRoadTest, EnterWorldStartsARecordingOnlyWithTheOption) {
    SetGameState(kStateActorSelect);
    ASSERT_NE(data->accountData(), nullptr);
    data->accountData()->record = 0;
    SendRequest(10, 500);
    EXPECT_EQ(GameRecorder().GetMode(), CGameRecorder::kOff);

    data->accountData()->record = 1;
    SendRequest(10, 500);
    EXPECT_TRUE(GameRecorder().IsRecording());
    uint8_t key[16] = {};
    GameRecorder().CopyKeyTo(key, 16);
    EXPECT_EQ(key[0], 0xA0);
    EXPECT_EQ(key[15], 0xAF);
    EXPECT_GT(GameRecorder().accountSize(), 0u);

    // Frames are recorded as they arrived, before their dispatch.
    SetGameState(kStateInGame);
    ServerSends(46, 40);
    ServerSends(6, 256);
    Pump();
    const ReplayEvents ev = GameRecorder().events();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].type, ReplayEvent::kNetFrame);
    EXPECT_EQ(ev[0].headerLength, kMessageHeaderSize);
    EXPECT_EQ(ev[0].frameBytes.size(), size_t(ev[0].headerLength + ev[0].bodyLength));
    EXPECT_EQ(ev[0].codecVersion, kClientProtocolVersion);
    // The header is kept in network order: its id reads big-endian.
    EXPECT_EQ(MessageHeader::ReadNet(ev[0].frameBytes.data()).id, 46);
    EXPECT_EQ(MessageHeader::ReadNet(ev[1].frameBytes.data()).id, 6);
}

// Ends of playback are counted instead of leaving the game.
class PlaybackHost : public RecorderHost {
public:
    int ends = 0;
    void EndSession() override { ++ends; }
};

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(RecordingRoadTest, PlaybackFeedsTheRecordedFramesThroughTheSameReceive) {
    SetGameState(kStateActorSelect);
    data->accountData()->record = 1;
    services.net->SetCsLogDump(true);
    SendRequest(10, 500);
    SetGameState(kStateInGame);
    ServerSends(46, 40);
    // A new session key halfway: later frames decipher only with it.
    std::vector<uint8_t> rekey(24, 0);
    for (int i = 0; i < 16; ++i) rekey[8 + i] = uint8_t(0x30 + i);
    ASSERT_GE(SendServerMessage(peer_.get(), 37, rekey.data(), int(rekey.size()), 1000, 0, 0), 0);
    uint8_t key[16];
    DeriveSessionKey(rekey.data() + 8, key);
    vnet_set_key(peer_.get(), key);
    ServerSends(46, 50);
    Pump();
    ASSERT_EQ(GameRecorder().events().size(), 3u);
    EXPECT_EQ(Count(yxtest::ReadFile(dir_ / "cs.log"), "SVRMSG 46]"), 2);
    const std::vector<uint8_t> replay = GameRecorder().Serialize();

    // Played back: nothing is sent, the frames arrive through the re-use
    // receive of a substitute link that holds the recorded key.
    DropGameLink();
    PlaybackHost host;
    CGameRecorder& rec = GameRecorder();
    rec.SetHost(&host);
    ASSERT_TRUE(rec.ReadBytes(replay.data(), replay.size()));
    rec.SetMode(CGameRecorder::kPlayback);
    rec.BeginPlayback();
    EXPECT_EQ(GetGameState(), kStateLoginWait);
    SetGameState(kStateInGame);
    int frames = 0;
    while (rec.IsPlaying() && frames < 1000) {
        rec.Tick(29);
        PumpNetMessages();
        ++frames;
    }
    rec.SetHost(nullptr);
    EXPECT_EQ(host.ends, 1);
    // The last frame lies a little after 3000 ms: due after about 104 frames.
    EXPECT_GE(frames, 103);
    EXPECT_LE(frames, 106);
    EXPECT_EQ(Count(yxtest::ReadFile(dir_ / "cs.log"), "SVRMSG 46]"), 4);
    EXPECT_EQ(Log().find("does not decipher"), std::string::npos);
    EXPECT_EQ(GetGameState(), kStateInGame);
}

// A live session with our test server: log-in, the zone, the first character
// into the demo town (recording from the enter request), then world messages
// in the game. Played back through the same receive pump, the dispatched
// messages (each id with the CRC of its decoded record) come in the same order.
class ReplayRoadTest : public NetTest {
protected:
    // The server's scenario: a new session key when the test lets it go, then
    // a request the client sends under it.
    void WriteRekeyScenario() {
        const auto folder = dir_.path() / "scenarios";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(yxtest::SourceDir() / "content/testserver/scenarios/demo-world.txt", folder / "demo-world.txt",
                                   std::filesystem::copy_options::overwrite_existing);
        std::ofstream(folder / "rekey.scn") << "hold rekey\nrekey\nmark rekeyed\n"
                                               "expect 12 kind=9 data.mask.mask=1111 within 8000\n"
                                               "expect 12 kind=9 data.mask.mask=1234 within 8000\nmark heard\n";
        scenarioDir = folder.string();
    }
    void TearDown() override {
        GameRecorder().SetHost(nullptr);
        GameRecorder().SetMode(CGameRecorder::kOff);
        GameRecorder().Clear();
        NetTest::TearDown();
    }
    // Every message the pump hands to its handler, as (id, CRC of the record).
    void Watch() {
        hooks.dispatched = [this](int id, const uint8_t* record, int length) {
            const auto crc = static_cast<uint32_t>(crc32(0, record, uInt(length)));
            if (watching) seen.emplace_back(id, crc);
        };
        SetNetClientHooks(hooks);
    }
    bool watching = false;
    std::vector<std::pair<int, uint32_t>> seen;
};

TEST_F(ReplayRoadTest, APlaybackDispatchesWhatTheLiveSessionDispatched) {
    WriteRekeyScenario();
    StartServer();
    std::string why;
    ASSERT_TRUE(server->SetScenario("rekey", &why)) << why;
    MakeGame();
    ASSERT_NE(data->accountData(), nullptr);
    data->accountData()->record = 1;
    Watch();
    ASSERT_NO_FATAL_FAILURE(LogInToCharacterList());

    watching = true;
    CmdSelectChar(0);
    ASSERT_TRUE(GameRecorder().IsRecording());
    ASSERT_TRUE(RunUntil([&] { return !mapEntries.empty(); })) << Log();
    SetGameState(kStateInGame);
    auto serverSends = [&](int id) {
        const size_t before = GameRecorder().events().size();
        ASSERT_TRUE(server->SendToClient(id, {}, &why)) << why;
        ASSERT_TRUE(RunUntil([&] { return GameRecorder().events().size() > before; })) << Log();
    };
    serverSends(46);
    // A new session key halfway: the frames after it decipher only with it,
    // live and played back. A request the client sends before it reads the
    // key still goes under the old one; the next goes under the new one.
    const size_t beforeRekey = GameRecorder().events().size();
    server->Release("rekey");
    ASSERT_TRUE(server->WaitMark("rekeyed", 8000)) << server->ScriptState();
    CmdSetChannelFilter(1111);
    ASSERT_TRUE(RunUntil([&] { return GameRecorder().events().size() > beforeRekey; })) << Log();
    CmdSetChannelFilter(1234);
    ASSERT_TRUE(server->WaitMark("heard", 8000)) << server->ScriptState();
    EXPECT_EQ(server->Failures(), std::vector<std::string>());
    serverSends(6);
    serverSends(46);
    RunUntil([] { return false; }, 300);  // whatever else the server had to say
    GameRecorder().EndRecording();
    const std::vector<uint8_t> replay = GameRecorder().Serialize();
    const auto live = seen;
    // The map entry, the three messages sent in the world and the new key
    // between the first two, at least.
    ASSERT_GE(live.size(), 5u);
    EXPECT_EQ(live.size(), GameRecorder().events().size());
    EXPECT_EQ(live.front().first, 2);
    std::vector<int> ids;
    for (const auto& m : live)
        if (m.first == 46 || m.first == 6 || m.first == 37) ids.push_back(m.first);
    EXPECT_EQ(ids, (std::vector<int>{46, 37, 6, 46}));

    // Played back: no server, the recorded frames through the pump.
    DropGameLink();
    server.reset();
    PlaybackHost host;
    CGameRecorder& rec = GameRecorder();
    rec.SetHost(&host);
    ASSERT_TRUE(rec.ReadBytes(replay.data(), replay.size()));
    rec.SetMode(CGameRecorder::kPlayback);
    seen.clear();
    const size_t entriesBefore = mapEntries.size();
    rec.BeginPlayback();
    SetGameState(kStateEnteringWorld);
    int frames = 0;
    while (rec.IsPlaying() && frames < 5000) {
        rec.Tick(29);
        data->Update();
        ++frames;
    }
    rec.SetHost(nullptr);
    EXPECT_EQ(host.ends, 1);
    EXPECT_EQ(mapEntries.size(), entriesBefore + 1);
    EXPECT_EQ(seen, live);
    EXPECT_EQ(Log().find("does not decipher"), std::string::npos);
}

// The rekey step takes nothing, or exactly 16 key bytes.
TEST(RekeyStepTest, TakesNothingOrSixteenKeyBytes) {
    const Scenario sc = ParseScenario("rekey", "rekey\nrekey hex:000102030405060708090a0b0c0d0e0f\n"
                                               "rekey hex:0011\nrekey 5\nrekey hex:00 01\n");
    ASSERT_EQ(sc.steps.size(), 2u);
    EXPECT_EQ(sc.steps[0].kind, ScenarioStep::Kind::kRekey);
    EXPECT_TRUE(sc.steps[0].bytes.empty());
    ASSERT_EQ(sc.steps[1].bytes.size(), 16u);
    EXPECT_EQ(sc.steps[1].bytes[15], 0x0F);
    EXPECT_EQ(sc.errors.size(), 3u);
}

}  // namespace
}  // namespace nettest
