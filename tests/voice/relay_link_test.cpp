// The relay and the network component over it, in this process: log-in with
// a good and a wrong key, channels with ids of each end's own, data whole,
// nothing after a close, the same through a SOCKS5 proxy, Init's failure
// codes, and links that send what the relay does not accept.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "platform/clock.h"
#include "tests/net/proto/loopback_servers.h"
#include "tests/support/test_support.h"
#include "voice/components/proxilon/proxilon.h"
#include "voice/relay/relay_frame.h"
#include "voice/relay/relay_server.h"
#include "voice/voice_blocks.h"
#include "voice/voice_components.h"
#include "tests/voice/relay_support.h"

namespace {

using voicetest::Block;
using voicetest::NetEvent;
using voicetest::RecordingCallback;

// Fixture that gives each test its own relay on a port the relay reports back, and components
// loaded from Proxilon.so as the game would load them. Tests wait on two channels of evidence:
// events recorded by cbA_ and cbB_, and lines the relay logs. Wait removes the event it returns,
// so a second Wait for the same kind needs a new event.
class RelayLink : public ::testing::Test {
protected:
    // Port 0 asks for whichever port is free; every block is then built from relay_.Port(), so the
    // tests don't depend on a fixed number.
    void SetUp() override {
        ASSERT_TRUE(relay_.Start(0, &why_)) << why_;
    }
    // The order matters: Uninit ends the links and Release drops the objects while their code is
    // still loaded; only then may FreeComDll unload the libraries. All of it happens before the
    // fixture's members are destroyed, so the callbacks and the relay still exist while the
    // components shut down.
    void TearDown() override {
        for (VoiceNetComponent* c : made_) {
            c->Uninit();
            c->Release();
        }
        made_.clear();
        for (ComModule& m : modules_) FreeComDll(&m);
    }
    VoiceNetComponent* Make() {
        // One module entry per component. The address of back() serves this one call only, because
        // a later emplace_back may move the elements.
        modules_.emplace_back();
        void* object = nullptr;
        const HResult r = CreateComObjectFromFullPath(&modules_.back(), (yxtest::GameDir() / "Proxilon.so").c_str(),
                                                      nullptr, kClsidVoiceNet, kIidVoiceNetComponent, &object);
        // EXPECT and not ASSERT, since ASSERT returns without a value and this method must return
        // a pointer. Callers therefore check for null themselves.
        EXPECT_EQ(r, kSOk) << "Proxilon.so is built into the game folder";
        if (!object) return nullptr;
        // made_ holds the reference the creation returned; TearDown releases it, so tests must not
        // release the component pointer themselves.
        made_.push_back(static_cast<VoiceNetComponent*>(object));
        return made_.back();
    }
    // A component logged in as uin; its INIT_OK seen.
    VoiceNetComponent* LoggedIn(int32_t uin, const std::string& key, RecordingCallback* cb) {
        VoiceNetComponent* c = Make();
        if (!c) return nullptr;
        const auto block = Block(uin, key, relay_.Port());
        // kSOk means only that the relay was reached and the log-in sent. Whether the key was
        // accepted arrives later as an event, hence the wait on the next line.
        EXPECT_EQ(c->Init(block.data(), static_cast<int32_t>(block.size()), cb), kSOk);
        EXPECT_TRUE(cb->Wait(INIT_OK)) << uin;
        return c;
    }
    // A and B with a team channel A opened; the ids of both ends.
    void Pair(VoiceNetComponent** a, VoiceNetComponent** b, int32_t* idA, int32_t* idB) {
        *a = LoggedIn(5001, "k1", &cbA_);
        *b = LoggedIn(5002, "k2", &cbB_);
        ASSERT_TRUE(*a && *b);
        // CreateChannel gives A its id at once, before B knows of the channel. B learns its own id
        // from CHANNEL_CONNECT, and the two numbers need not be equal.
        ASSERT_EQ((*a)->CreateChannel(5002, idA, 18, kNetKindTeam), kSOk);
        NetEvent ok, connect;
        ASSERT_TRUE(cbA_.Wait(CHANNEL_CREATEOK, &ok));
        EXPECT_EQ(ok.channel, *idA) << "the id CreateChannel wrote names the channel's events";
        EXPECT_EQ(ok.w, 5002);
        EXPECT_EQ(ok.l, kNetKindTeam);
        ASSERT_TRUE(cbB_.Wait(CHANNEL_CONNECT, &connect));
        EXPECT_EQ(connect.w, 5001);
        EXPECT_EQ(connect.l, kNetKindTeam) << "the l of every event is the opener's kind";
        EXPECT_NE(connect.channel, 0);
        *idB = connect.channel;
    }

    std::string why_;
    // 5003 has a key, but no component logs in as it: it serves as the absent player, as the name
    // the raw links use and as the uin of the local peers.
    relay::RelayServer relay_{{{5001, "k1"}, {5002, "k2"}, {5003, "k3"}}};
    std::vector<ComModule> modules_;
    std::vector<VoiceNetComponent*> made_;
    // Each recorder is both the network callback and a media sink, so one object shows by event
    // number which way the bytes came: -1 for data, -2 for media.
    RecordingCallback cbA_, cbB_;
};

TEST_F(RelayLink, GoodKeyLogsInAndWrongKeyIsRefused) {
    ASSERT_TRUE(LoggedIn(5001, "k1", &cbA_));
    EXPECT_TRUE(relay_.WaitLine("HELLO 5001: INIT_OK", 5000));
    // Made by hand because LoggedIn expects INIT_OK, which must not come here.
    VoiceNetComponent* wrong = Make();
    ASSERT_TRUE(wrong);
    const auto block = Block(5002, "not-k2", relay_.Port());
    EXPECT_EQ(wrong->Init(block.data(), static_cast<int32_t>(block.size()), &cbB_), kSOk)
        << "the relay's answer comes later";
    EXPECT_TRUE(cbB_.Wait(INIT_FAIL));
    // That an event does not come can only be shown by waiting. A passing run spends the whole 300
    // ms, so these waits are kept shorter than the 5 s for events that must come.
    EXPECT_FALSE(cbB_.Wait(INIT_OK, nullptr, 300));
    EXPECT_TRUE(relay_.WaitLine("HELLO 5002 refused (wrong key)", 5000));
    int32_t channel = 0;
    EXPECT_NE(wrong->CreateChannel(5001, &channel, 18, kNetKindWhisper), kSOk) << "no channels without a log-in";
}

TEST_F(RelayLink, ChannelsCarryDataWholeAndNothingAfterClose) {
    VoiceNetComponent *a, *b;
    int32_t idA = 0, idB = 0;
    Pair(&a, &b, &idA, &idB);
    // One user message of the largest size arrives in one call, both ways.
    std::vector<uint8_t> big(relay::kRelayPayloadMax);
    // Neighbouring bytes differ and the values wrap at 256 (i = 37 gives 259, stored as 3), so a
    // lost, doubled or swapped byte would show in the comparison.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    ASSERT_EQ(a->SendData(idA, big.data(), static_cast<int32_t>(big.size())), kSOk);
    NetEvent got;
    ASSERT_TRUE(cbB_.Wait(-1, &got));
    EXPECT_EQ(got.channel, idB) << "each end names the channel by its own id";
    EXPECT_EQ(got.data, big);
    const std::vector<uint8_t> small = {1, 2, 3};
    ASSERT_EQ(b->SendData(idB, small.data(), 3), kSOk);
    ASSERT_TRUE(cbA_.Wait(-1, &got));
    EXPECT_EQ(got.channel, idA);
    EXPECT_EQ(got.data, small);
    // One byte over the limit is refused by SendData itself, in the return value, and is not split
    // into two frames.
    EXPECT_NE(a->SendData(idA, big.data(), static_cast<int32_t>(big.size() + 1)), kSOk) << "more than a frame holds";

    // Media goes to the talker's sink, never to OnRecvData.
    auto* media = static_cast<VoiceMediaLink*>(nullptr);
    // QueryInterface hands out a further reference to the component; it is given back at the end
    // of the test, before TearDown unloads the library.
    ASSERT_EQ(b->QueryInterface(kIidVoiceMediaLink, reinterpret_cast<void**>(&media)), kSOk);
    // The sink is registered under B's own id, idB, since ids have no meaning at the other end.
    ASSERT_EQ(media->SetMediaSink(idB, &cbB_), kSOk);
    VoiceMediaLink* mediaA = nullptr;
    ASSERT_EQ(a->QueryInterface(kIidVoiceMediaLink, reinterpret_cast<void**>(&mediaA)), kSOk);
    ASSERT_EQ(mediaA->SendMedia(idA, small.data(), 3), kSOk);
    ASSERT_TRUE(cbB_.Wait(-2, &got));
    EXPECT_EQ(got.data, small);
    // The media bytes must not turn up a second time as ordinary data. The earlier -1 event was
    // already taken out by its Wait, so one found here would be new.
    EXPECT_FALSE(cbB_.Wait(-1, nullptr, 200));
    // idA + 1000 names no channel of A, and SendMedia has a result of its own for that.
    EXPECT_EQ(mediaA->SendMedia(idA + 1000, small.data(), 3), kVoiceMediaNoChannel);

    // B closes: A hears CHANNEL_CLOSE; what A still sends is not delivered to B.
    ASSERT_EQ(b->CloseNetChannel(idB), kSOk);
    NetEvent closed;
    ASSERT_TRUE(cbA_.Wait(CHANNEL_CLOSE, &closed));
    EXPECT_EQ(closed.channel, idA);
    EXPECT_EQ(closed.w, 5002);
    EXPECT_EQ(closed.l, kNetKindTeam);
    // A has dropped the channel by the time its callback has reported the close, so the send fails
    // locally.
    EXPECT_NE(a->SendData(idA, small.data(), 3), kSOk) << "the channel is gone at A too";
    EXPECT_FALSE(cbB_.Wait(-1, nullptr, 300));
    EXPECT_FALSE(cbB_.Wait(CHANNEL_CLOSE, nullptr, 100)) << "the closing end hears no close of its own";
    media->Release();
    mediaA->Release();
}

TEST_F(RelayLink, OpeningToAnAbsentPlayerFailsAndTheLinkLossClosesChannels) {
    VoiceNetComponent *a, *b;
    int32_t idA = 0, idB = 0;
    Pair(&a, &b, &idA, &idB);
    int32_t absent = 0;
    // Succeeds although 5003 is offline: only the relay knows who is there, and its answer comes
    // back as CHANNEL_CREATEFAIL under the id written here.
    ASSERT_EQ(a->CreateChannel(5003, &absent, 18, kNetKindWhisper), kSOk);
    NetEvent fail;
    ASSERT_TRUE(cbA_.Wait(CHANNEL_CREATEFAIL, &fail));
    EXPECT_EQ(fail.channel, absent);
    EXPECT_EQ(fail.w, 5003);
    EXPECT_EQ(fail.l, kNetKindWhisper);

    VoiceMediaLink* media = nullptr;
    ASSERT_EQ(a->QueryInterface(kIidVoiceMediaLink, reinterpret_cast<void**>(&media)), kSOk);
    // With a sink set on the channel, the loss of the link is reported twice: as CHANNEL_CLOSE to
    // the callback and as OnMediaLost to the sink.
    ASSERT_EQ(media->SetMediaSink(idA, &cbA_), kSOk);
    relay_.Stop();  // every link drops
    NetEvent closed;
    ASSERT_TRUE(cbA_.Wait(CHANNEL_CLOSE, &closed));
    // Wait returns the oldest match, so this also shows that the channel that failed to open
    // produced no close before idA's.
    EXPECT_EQ(closed.channel, idA);
    EXPECT_TRUE(cbA_.Wait(-3)) << "the talker hears the link is lost";
    media->Release();
}

TEST_F(RelayLink, DetachAndUninitEndTheCallbacks) {
    VoiceNetComponent *a, *b;
    int32_t idA = 0, idB = 0;
    Pair(&a, &b, &idA, &idB);
    ASSERT_EQ(b->DetachCallback(&cbB_, 0), kSOk);
    // Taken after the detach, so it covers whatever B had recorded up to then; from here on the
    // count must stand still.
    const size_t before = cbB_.Count();
    const std::vector<uint8_t> bytes = {9, 9};
    ASSERT_EQ(a->SendData(idA, bytes.data(), 2), kSOk);
    // The relay's line shows that the data was passed on towards B. Without it, an unchanged count
    // could merely mean that nothing had been sent yet.
    EXPECT_TRUE(relay_.WaitLine("DATA 5001 -> 5002", 5000));
    platform::SleepMs(100);
    EXPECT_EQ(cbB_.Count(), before);
    // TearDown calls Uninit on b once more, so a repeated call has to be harmless.
    EXPECT_EQ(b->Uninit(), kSOk);
    EXPECT_TRUE(cbA_.Wait(CHANNEL_CLOSE)) << "B's channels close at A when B's link ends";
}

TEST_F(RelayLink, InitTellsNoRelayRefusedAndProxyRefusedApart) {
    struct Case {
        const char* what;
        std::string relay;
        uint16_t port;
        bool proxy;
        HResult result;
    };
    // A port with no listener, used both as the relay's port and as the proxy's.
    const uint16_t closed = prototest::FreePort();
    const Case cases[] = {
        {"no relay address", "", relay_.Port(), false, kProxilonNoRelay},
        {"a relay name that is no address", "relay.example", relay_.Port(), false, kProxilonNoRelay},
        {"nobody listens", "127.0.0.1", closed, false, kProxilonConnectRefused},
        {"the proxy does not answer", "127.0.0.1", relay_.Port(), true, kProxilonProxyRefused},
    };
    // These failures come back from Init itself and not as events. In the proxy case the relay's
    // port is live, so the refusal can only stem from the proxy.
    for (const Case& c : cases) {
        VoiceNetComponent* n = Make();
        ASSERT_TRUE(n);
        ProxyConfig proxy{};
        proxy.type = kProxySocks5;
        proxy.socks5.server = platform::LoopbackAddress();
        proxy.socks5.port = closed;
        const auto block = Block(5001, "k1", c.port, c.relay, c.proxy ? &proxy : nullptr);
        EXPECT_EQ(n->Init(block.data(), static_cast<int32_t>(block.size()), &cbA_), c.result) << c.what;
    }
    VoiceNetComponent* n = Make();
    ASSERT_TRUE(n);
    const auto block = Block(5001, "k1", relay_.Port());
    // The block is a good one; only the length passed, 100, is wrong, which is enough for Init to
    // refuse it.
    EXPECT_EQ(n->Init(block.data(), 100, &cbA_), kProxilonBadBlock);
}

TEST_F(RelayLink, ThroughMicrosocks) {
    const uint16_t port = prototest::FreePort();
    prototest::ChildProgram socks;
    ASSERT_TRUE(socks.Start({"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port), "-u", "player", "-P", "pw-0427"},
                            port))
        << "microsocks (scripts/bootstrap.sh installs it)";
    ProxyConfig proxy{};
    proxy.type = kProxySocks5;
    proxy.socks5.server = platform::LoopbackAddress();
    proxy.socks5.port = port;
    // The name and password must match those given to microsocks above, or the proxy turns the
    // link away.
    std::snprintf(proxy.socks5.username, sizeof proxy.socks5.username, "player");
    std::snprintf(proxy.socks5.password, sizeof proxy.socks5.password, "pw-0427");
    VoiceNetComponent* a = Make();
    ASSERT_TRUE(a);
    const auto block = Block(5001, "k1", relay_.Port(), "127.0.0.1", &proxy);
    ASSERT_EQ(a->Init(block.data(), static_cast<int32_t>(block.size()), &cbA_), kSOk);
    ASSERT_TRUE(cbA_.Wait(INIT_OK));
    // B connects directly, so only A's link runs through the proxy. The data sent below from B to
    // A therefore crosses it on the way in.
    VoiceNetComponent* b = LoggedIn(5002, "k2", &cbB_);
    ASSERT_TRUE(b);
    int32_t idA = 0;
    ASSERT_EQ(a->CreateChannel(5002, &idA, 18, kNetKindWhisper), kSOk);
    ASSERT_TRUE(cbA_.Wait(CHANNEL_CREATEOK));
    NetEvent connect;
    ASSERT_TRUE(cbB_.Wait(CHANNEL_CONNECT, &connect));
    const std::vector<uint8_t> bytes(1000, 0x42);
    ASSERT_EQ(b->SendData(connect.channel, bytes.data(), 1000), kSOk);
    NetEvent got;
    ASSERT_TRUE(cbA_.Wait(-1, &got));
    EXPECT_EQ(got.channel, idA);
    EXPECT_EQ(got.data, bytes);
}

// A raw link to the relay: what it sends, and whether the relay hung up.
class RawLink {
public:
    // A constructor can't return a failure, so ok_ carries it; each test asserts ok_ before
    // sending.
    explicit RawLink(uint16_t port) {
        s_ = platform::OpenTcpSocket();
        ok_ = platform::ConnectWithTimeout(s_, platform::LoopbackAddress(), port, 2000);
    }
    ~RawLink() { platform::CloseSocket(s_); }
    void Send(const std::vector<uint8_t>& b) { platform::SendAll(s_, b.data(), b.size(), 2000); }
    void Close() {
        platform::CloseSocket(s_);
        // Marks the handle as gone, so the destructor doesn't close the same socket number again.
        s_ = platform::kInvalidSocket;
    }
    // True when the relay closed the link within 5 s (frames before are read away).
    bool Closed() {
        uint8_t buffer[256];
        // 50 rounds of 100 ms at most. A round that returns early with data still counts as 100,
        // so 5 s is the upper bound.
        for (int waited = 0; waited < 5000; waited += 100)
            if (platform::RecvOnce(s_, buffer, sizeof buffer, 100) < 0) return true;
        return false;
    }
    bool ok_ = false;

private:
    platform::SocketHandle s_ = platform::kInvalidSocket;
};

TEST_F(RelayLink, TheRelayClosesLinksThatBreakTheFraming) {
    // A valid log-in, so that what follows it is judged as a frame and not turned down for lack of
    // a HELLO.
    auto hello = [] {
        relay::Hello h;
        h.uin = 5003;
        h.key = {'k', '3'};
        return relay::EncodeHello(h);
    };
    // Just a frame's head: four length bytes, low byte first, then the type. 4097 is 0x1001 and is
    // stored as 01 10 00 00. No payload follows, so the relay has to decide on the length alone.
    std::vector<uint8_t> tooLong(5, 0);
    bytes::StoreLe32(tooLong.data(), 4097);
    tooLong[4] = relay::kData;
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> frames;
        const char* line;
    };
    const Case cases[] = {
        {"DATA before HELLO", {relay::EncodePayload(relay::kData, 1, nullptr, 0)}, "DATA before HELLO; link closed"},
        {"an unknown type", {hello(), relay::EncodeFrame(42, nullptr, 0)}, "unknown frame type 42"},
        {"a 4097-byte length", {hello(), tooLong}, "frame length 4097 outside"},
        {"a server's frame", {hello(), relay::EncodeFrame(relay::kInitOk, nullptr, 0)}, "is not a client's frame"},
    };
    for (const Case& c : cases) {
        // A new link each round, because the relay has hung up on the previous one.
        RawLink link(relay_.Port());
        ASSERT_TRUE(link.ok_);
        for (const auto& f : c.frames) link.Send(f);
        EXPECT_TRUE(link.Closed()) << c.what;
        EXPECT_TRUE(relay_.WaitLine(c.line, 5000)) << c.what;
    }
    RawLink cut(relay_.Port());
    ASSERT_TRUE(cut.ok_);
    cut.Send(hello());
    auto part = relay::EncodePayload(relay::kData, 1, std::vector<uint8_t>(100).data(), 100);
    // The head still announces 100 payload bytes, but only 40 bytes of the frame are sent, so the
    // relay is left waiting for the rest when the link closes.
    part.resize(40);
    cut.Send(part);
    ASSERT_TRUE(relay_.WaitLine("HELLO 5003: INIT_OK", 5000));
    cut.Close();
    EXPECT_TRUE(relay_.WaitLine("5003 ended inside a frame (cut short)", 5000));
}

}  // namespace

namespace {

// Counts the frames it is given and answers none. Channels to it still come up, so the relay opens
// them without the peer's help.
class SilentPeer final : public relay::RelayServer::LocalPeer {
public:
    void OnFrame(const relay::Frame&) override { ++frames; }
    std::atomic<int> frames{0};
};

// A local peer replaced by another of its uin and then detached leaves
// nothing behind; a component that had a channel to it hears the close.
TEST_F(RelayLink, LocalPeersComeAndGo) {
    // Both peers live on this test's stack and die before the relay does, so neither may still be
    // attached when the test returns.
    SilentPeer first, second;
    relay_.AttachLocal(5003, &first);
    VoiceNetComponent* a = LoggedIn(5001, "k1", &cbA_);
    ASSERT_TRUE(a);
    int32_t id = 0;
    ASSERT_EQ(a->CreateChannel(5003, &id, 18, kNetKindTeam), kSOk);
    ASSERT_TRUE(cbA_.Wait(CHANNEL_CREATEOK));
    relay_.AttachLocal(5003, &second);  // the first one's channel ends, its deliveries done
    EXPECT_TRUE(cbA_.Wait(CHANNEL_CLOSE));
    // Detaching goes by uin and removes whichever peer holds it now, here the second; the first
    // was already displaced.
    relay_.DetachLocal(5003);
    EXPECT_FALSE(relay_.IsOnline(5003));
    relay_.DetachLocal(5003);  // twice is harmless
}

}  // namespace
