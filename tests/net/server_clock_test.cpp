// The server's time on the client, over a real link and the receive pump:
// the character list hands its closing value to the game's clock of server
// seconds, and the clock that stamps requests starts on the device tick,
// which a test clock sets apart from the real one.
#include <gtest/gtest.h>

#include <vector>

#include "core/byte_reader.h"
#include "net/login_records.h"
#include "net/map_enter.h"
#include "net/proto/socket_url.h"
#include "tests/net/net_fixture.h"

namespace nettest {
namespace {

// The device tick stands where the case puts it.
class TickServices : public NetServices {
public:
    uint32_t GetTick() override { return tick; }
    uint32_t tick = 0;
};

class ServerClockTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        data = std::make_unique<GameData>(clockServices);
        ASSERT_TRUE(clockServices.net->tablesLoaded());
        listener_ = ListenUrl("tcp://127.0.0.1:0?reuse=1", 4);
        ASSERT_GE(listener_, 0);
        ASSERT_NO_FATAL_FAILURE(LinkToPeer(*clockServices.net, listener_, &peer_));
        // The keep-alive timers start now, so no keep-alive comes between
        // the requests the cases look at.
        SetGameState(kStateZoneSelect);
        PumpNetMessages();
        SetGameState(kStateActorSelect);
    }
    void TearDown() override {
        data.reset();
        vnet_close(&peer_);
        platform::CloseSocket(listener_);
        NetTest::TearDown();
    }
    // A server message through the link and the pump.
    void ServerSends(int id, const std::vector<uint8_t>& record) {
        ASSERT_GE(SendServerMessage(peer_.get(), id, record.data(), static_cast<int>(record.size()), 1000, 0, 0), 0);
        const size_t before = handled_;
        for (int i = 0; i < 200 && handled_ == before; ++i) {
            PumpNetMessages();
            platform::SleepMs(2);
        }
        ASSERT_GT(handled_, before) << "message " << id << " was not handled";
    }
    static std::vector<uint8_t> Record(int id) { return std::vector<uint8_t>(static_cast<size_t>(ServerMessageMeta(id).RecordSize()), 0); }
    // One character, and the list's closing value.
    std::vector<uint8_t> CharList(int32_t value) {
        std::vector<uint8_t> rec = Record(8);
        rec[0] = 1;
        std::memcpy(rec.data() + 1, "a", 2);
        bytes::StoreLe32(rec.data() + 1 + kMaxCharacters * kCharEntrySize + 1, static_cast<uint32_t>(value));
        return rec;
    }
    // The header seconds of the next request of this id that reaches the server.
    uint32_t RequestSeconds(int id) {
        std::vector<uint8_t> area(kReceiveAreaSize);
        for (int i = 0; i < 200; ++i) {
            const int r = RecvClientMessage(peer_.get(), area.data(), kReceiveAreaSize, 20, false);
            if (r < 0) break;
            if (r > 0 && MessageHeader::ReadHost(area.data()).id == id) return MessageHeader::ReadHost(area.data()).seconds;
        }
        ADD_FAILURE() << "no request " << id;
        return 0;
    }
    // Counts the messages the pump hands on; the map entry goes to its
    // real handler.
    void Watch() {
        hooks.mapEnter = nullptr;
        hooks.dispatched = [this](int, const uint8_t*, int) { ++handled_; };
        SetNetClientHooks(hooks);
    }

    TickServices clockServices;
    platform::SocketHandle listener_ = platform::kInvalidSocket;
    NetLinkPtr peer_;
    size_t handled_ = 0;
};

TEST_F(ServerClockTest, TheCharacterListSetsTheServerSecondsThatRunOnTheDeviceTick) {
    Watch();
    clockServices.tick = 50000;
    constexpr int32_t kServerTime = 1765540800;
    ServerSends(8, CharList(kServerTime));
    EXPECT_EQ(data->GetServerSeconds(), kServerTime);
    clockServices.tick += 2000;
    EXPECT_EQ(data->GetServerSeconds(), kServerTime + 2);
}

TEST_F(ServerClockTest, RequestsAreStampedFromTheDeviceTickTheClockStartedOn) {
    Watch();
    // A test clock's device tick (100,000 at its start), far from the real
    // clock's milliseconds.
    const uint32_t deviceTick = platform::NowMs() > 200000 ? 100000 : platform::NowMs() + 3600000;
    clockServices.tick = deviceTick;
    ServerSends(8, CharList(0));
    CmdSelectChar(0);
    RequestSeconds(10);  // the enter request itself
    // The map entry comes 5 s of device time later with the server's time.
    clockServices.tick += 5000;
    constexpr int32_t kServerTime = 1765540800;
    std::vector<uint8_t> entry = Record(2);
    entry[map_enter::kHasTime] = 1;
    bytes::StoreLe32(entry.data() + map_enter::kSeconds, kServerTime);
    entry[map_enter::kMapChangeOnly] = 1;  // no character to build: the clock is the point
    ServerSends(2, entry);
    clockServices.tick += 3000;
    SendRequest(29, 500);
    // The server's time stood at the clock's start: 8 device seconds since.
    EXPECT_EQ(RequestSeconds(29), static_cast<uint32_t>(kServerTime + 8));
}

}  // namespace
}  // namespace nettest
