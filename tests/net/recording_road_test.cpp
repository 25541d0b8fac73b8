// Recording on the client's own road: the enter-world request starts a
// recording (with the recording option on) that keeps the link's key, and
// every frame the pump receives is recorded as it arrived.
#include <gtest/gtest.h>

#include "core/account_data.h"
#include "net/game_recorder.h"
#include "net/proto/socket_url.h"
#include "tests/net/net_fixture.h"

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
        NetLinkPtr link;
        const std::string url = "tcp://127.0.0.1:" + std::to_string(platform::LocalPort(listener_));
        ASSERT_EQ(vnet_connect(&link, url.c_str(), 2000), 0);
        ASSERT_GE(vnet_accept(&peer_, listener_, nullptr, 2000), 0);
        link->codecVersion = kClientProtocolVersion;
        peer_->codecVersion = kClientProtocolVersion;
        uint8_t key[16];
        for (int i = 0; i < 16; ++i) key[i] = uint8_t(0xA0 + i);
        vnet_set_key(link.get(), key);
        vnet_set_key(peer_.get(), key);
        services.net->InstallLink(std::move(link));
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
    ServerSends(6, 0);
    Pump();
    const auto& ev = GameRecorder().events();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0]->type, ReplayEvent::kNetFrame);
    EXPECT_EQ(ev[0]->headerLength, kMessageHeaderSize);
    EXPECT_EQ(ev[0]->frameBytes.size(), size_t(ev[0]->headerLength + ev[0]->bodyLength));
    EXPECT_EQ(ev[0]->codecVersion, kClientProtocolVersion);
    // The header is kept in network order: its id reads big-endian.
    EXPECT_EQ(MessageHeader::ReadNet(ev[0]->frameBytes.data()).id, 46);
    EXPECT_EQ(MessageHeader::ReadNet(ev[1]->frameBytes.data()).id, 6);
}

}  // namespace
}  // namespace nettest
