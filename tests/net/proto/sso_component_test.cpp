// Our sign-on component behind the sign-on layer: the verifier's statuses
// become the layer's log-in result or log-in events, a verification code
// goes back to the verifier, and unreadable replies are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/byte_reader.h"
#include "core/cipher.h"
#include "core/log.h"
#include "core/md5.h"
#include "net/proto/sso_component.h"
#include "tests/net/proto/loopback_servers.h"

namespace {

struct Verifier {
    std::vector<std::vector<uint8_t>> replies;  // one per request, in order
    std::vector<SsoComponent::Request> seen;
    bool reachable = true;
    bool unsafe = false;  // the key comes in the open
    SsoAsked Answer(const SsoComponent::Request& r, std::vector<uint8_t>* block) {
        seen.push_back(r);
        if (unsafe) return SsoAsked::kUnsafe;
        if (!reachable || replies.empty()) return SsoAsked::kUnreachable;
        *block = replies.front();
        replies.erase(replies.begin());
        return SsoAsked::kAnswered;
    }
};

SsoComponent* g_component = nullptr;
std::unique_ptr<ISsoSdk> g_made;
std::unique_ptr<ISsoSdk> Factory(const std::string&) { return std::move(g_made); }

class SsoComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto c = std::make_unique<SsoComponent>(
            [this](const SsoComponent::Request& r, std::vector<uint8_t>* b) { return verifier.Answer(r, b); },
            [this](uint32_t kind, std::vector<uint8_t> data) { session.HandleNotice(kind, data.data(), data.size()); },
            [this](int event, const char* text) { events.emplace_back(event, text ? text : ""); });
        g_component = c.get();
        g_made = std::move(c);
        SetSsoSdkFactory(&Factory);
        session.pushLoginEvent = [this](int event, const char* text) { events.emplace_back(event, text ? text : ""); };
        session.LoadSdk({"/opt/yx"});
        ASSERT_TRUE(session.HasSdk());
        session.Init();
        session.SetClientUin("4002");
    }
    void TearDown() override {
        session.Shutdown();
        SetSsoSdkFactory(nullptr);
    }
    static std::vector<uint8_t> Block(int status, std::vector<uint8_t> payload = {}) {
        SsoBlock b;
        b.status = status;
        if (status == kSsoVerified) b.key = payload;
        if (status == kSsoNeedsCode) b.image = payload;
        return WriteSsoBlock(b);
    }

    Verifier verifier;
    SsoSession session;
    std::vector<std::pair<int, std::string>> events;
    const uint8_t digest[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
};

TEST_F(SsoComponentTest, VerifiedAccountGetsItsKey) {
    const std::vector<uint8_t> key = {0xA0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xAF};
    verifier.replies.push_back(Block(kSsoVerified, key));
    EXPECT_EQ(g_component->Login("4002", digest), kSsoVerified);
    EXPECT_EQ(session.loggedIn, kSsoLoggedIn);
    EXPECT_EQ(session.gtKey, key);
    EXPECT_EQ(session.serviceTicket, key);
    EXPECT_EQ(session.accountUin, 4002);
    EXPECT_TRUE(events.empty());
    ASSERT_EQ(verifier.seen.size(), 1u);
    EXPECT_EQ(verifier.seen[0].account, "4002");
    EXPECT_EQ(std::memcmp(verifier.seen[0].digest, digest, 16), 0);
    EXPECT_EQ(session.clientVersion, kSsoClientVersion);
}

TEST_F(SsoComponentTest, RefusalsBecomeLogInEvents) {
    struct Case {
        int status, event;
    } cases[] = {{1, 4}, {3, 15}, {4, 16}, {5, 17}, {6, 18}, {7, 19}, {8, 20}};
    for (const Case& c : cases) {
        events.clear();
        verifier.replies.push_back(Block(c.status));
        EXPECT_EQ(g_component->Login("4002", digest), c.status);
        ASSERT_EQ(events.size(), 1u) << c.status;
        EXPECT_EQ(events[0].first, c.event);
        EXPECT_NE(session.loggedIn, kSsoLoggedIn);
    }
    // A verifier out of reach posts nothing and says so.
    events.clear();
    verifier.reachable = false;
    EXPECT_EQ(g_component->Login("4002", digest), -1);
    EXPECT_TRUE(events.empty());
}

// A verifier that sends the key in the open while a code is awaited ends
// that log-in: the kept digest and picture go, a code typed later asks nobody.
TEST_F(SsoComponentTest, AnUnsafeReplyToACodeEndsTheWait) {
    verifier.replies.push_back(Block(kSsoNeedsCode, {'G', 'I', 'F'}));
    ASSERT_EQ(g_component->Login("4002", digest), kSsoNeedsCode);
    verifier.unsafe = true;
    EXPECT_EQ(g_component->SubmitCode("X7Q2"), kSsoUnsafeReply);
    EXPECT_TRUE(g_component->VerificationImage().empty());
    verifier.unsafe = false;
    verifier.replies.push_back(Block(kSsoVerified, std::vector<uint8_t>(16, 7)));
    EXPECT_EQ(g_component->SubmitCode("X7Q2"), -1);
    EXPECT_EQ(verifier.seen.size(), 2u);
    EXPECT_NE(session.loggedIn, kSsoLoggedIn);
}

// Status 2: the image is kept and event 10 raised; the typed code goes back
// with the same account and digest and the verified key arrives.
TEST_F(SsoComponentTest, VerificationCodeGoesBackToTheVerifier) {
    const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
    verifier.replies.push_back(Block(kSsoNeedsCode, gif));
    EXPECT_EQ(g_component->Login("4002", digest), kSsoNeedsCode);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, 10);
    EXPECT_EQ(g_component->VerificationImage(), gif);
    verifier.replies.push_back(Block(kSsoVerified, std::vector<uint8_t>(16, 7)));
    session.HandleVerifyResult("{\"ticket\":\"X7Q2\",\"randstr\":\"r\"}");
    ASSERT_EQ(verifier.seen.size(), 2u);
    EXPECT_EQ(verifier.seen[1].code, "X7Q2");
    EXPECT_EQ(std::memcmp(verifier.seen[1].digest, digest, 16), 0);
    EXPECT_EQ(session.loggedIn, kSsoLoggedIn);
    // Without a pending code nothing is sent.
    session.HandleVerifyResult("{\"ticket\":\"again\"}");
    EXPECT_EQ(verifier.seen.size(), 2u);
}

TEST_F(SsoComponentTest, UnreadableRepliesAreRefused) {
    const std::vector<std::vector<uint8_t>> bad = {
        {},                             // empty
        {0, 1, 2, 3},                   // key cut short
        {2, 0x10, 0x00, 'G', 'I', 'F'}, // image longer than what came
        {2, 0xFF, 0xFF},                // image above the cap
    };
    for (const auto& b : bad) {
        events.clear();
        verifier.replies.push_back(b);
        EXPECT_EQ(g_component->Login("4002", digest), -1) << b.size();
        EXPECT_TRUE(events.empty());
        EXPECT_NE(session.loggedIn, kSsoLoggedIn);
    }
    // A notice that is not ours is dropped by the layer.
    const uint8_t junk[] = {1, 2, 3};
    session.HandleNotice(kSsoNoticeLoginResult, junk, sizeof junk);
    EXPECT_NE(session.loggedIn, kSsoLoggedIn);
}

// A password verifier on 127.0.0.1: it checks the proof of account 4002's
// password from the name packet, asks once for a typed code, and answers
// under the packet key.
class VerifierServer {
public:
    explicit VerifierServer(const uint8_t digest[16]) : server_([this](platform::SocketHandle c) { Serve(c); }) {
        std::memcpy(digest_, digest, 16);
    }
    std::string Url() const { return "tcp://127.0.0.1:" + std::to_string(server_.port()); }
    std::vector<std::string> codes;  // the data field of each request
    const std::vector<uint8_t> key = std::vector<uint8_t>(16, 0x5C);
    const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};

private:
    void Serve(platform::SocketHandle c) {
        uint8_t head[2];
        if (platform::RecvAll(c, head, 2, 3000) != 2) return;
        const int total = bytes::LoadBe16(head);
        std::vector<uint8_t> p(static_cast<size_t>(std::max(total, 2)));
        if (total < 71 || platform::RecvAll(c, p.data() + 2, p.size() - 2, 3000) != total - 2) return;
        EXPECT_EQ(bytes::LoadBe16(p.data() + 5), 130);
        EXPECT_EQ(bytes::LoadBe32(p.data() + 9), 4002u);
        const int l1 = bytes::LoadBe16(p.data() + 17);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(p.data() + 19), size_t(l1)), "4002");
        const int l2 = bytes::LoadBe16(p.data() + 19 + l1);
        const std::string code(reinterpret_cast<char*>(p.data() + 21 + l1), size_t(l2));
        codes.push_back(code);
        const uint8_t* packetKey = p.data() + 21 + l1 + l2;
        // The proof: E2 under the packet key holds {18, E1}; E1 under Md5(digest) holds nothing.
        uint8_t plain[64], empty[16], d[16];
        int room = sizeof plain, none = sizeof empty;
        Md5Buffer(d, digest_, 16);
        const bool right = TeaDecrypt(packetKey + 16, 32, packetKey, plain, &room) == 1 && room == 17 && plain[0] == 18 &&
                           TeaDecrypt(plain + 1, 16, d, empty, &none) == 1 && none == 0;
        SsoBlock b;
        if (!right) b.status = kSsoWrongPassword;
        else if (code.empty()) b.status = kSsoNeedsCode, b.image = gif;
        else if (code != "X7Q2") b.status = kSsoWrongPassword;
        else b.status = kSsoVerified, b.key = key;
        const std::vector<uint8_t> block1 = WriteSsoBlock(b);
        const uint8_t list[2] = {0, 0};
        std::vector<uint8_t> reply;
        // A verified block carries the session key: it goes under D, which
        // only the password's holder has; the rest under the packet key.
        const uint8_t* firstKey = b.status == kSsoVerified ? d : packetKey;
        for (const auto& [data, n, under] : {std::tuple<const uint8_t*, int, const uint8_t*>{block1.data(), int(block1.size()), firstKey},
                                             {list, 2, packetKey}}) {
            uint8_t out[2100];
            int len = 0;
            TeaEncrypt(data, n, under, out, &len);
            reply.push_back(uint8_t(len >> 8));
            reply.push_back(uint8_t(len));
            reply.insert(reply.end(), out, out + len);
        }
        platform::SendAll(c, reply.data(), reply.size(), 3000);
    }
    uint8_t digest_[16];
    prototest::LoopbackServer server_;
};

TEST_F(SsoComponentTest, ThroughAVerifierOnLoopback) {
    VerifierServer verifierServer(digest);
    const std::string url = verifierServer.Url();
    SsoComponent::Transport toServer = [&](const SsoComponent::Request& r, std::vector<uint8_t>* b) {
        return AskSsoVerifier(url.c_str(), r, b, 3000);
    };
    // Swap the fake for the real transport: the same component, through the network.
    session.Shutdown();
    auto c = std::make_unique<SsoComponent>(
        toServer, [this](uint32_t kind, std::vector<uint8_t> data) { session.HandleNotice(kind, data.data(), data.size()); },
        [this](int event, const char* text) { events.emplace_back(event, text ? text : ""); });
    SsoComponent* component = c.get();
    g_made = std::move(c);
    session.LoadSdk({"/opt/yx"});
    session.Init();
    // A wrong password: event 4.
    uint8_t wrong[16] = {9};
    EXPECT_EQ(component->Login("4002", wrong), kSsoWrongPassword);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, 4);
    // The right one: the verifier wants a code first.
    events.clear();
    EXPECT_EQ(component->Login("4002", digest), kSsoNeedsCode);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, 10);
    EXPECT_EQ(component->VerificationImage(), verifierServer.gif);
    session.HandleVerifyResult("{\"ticket\":\"X7Q2\"}");
    EXPECT_EQ(session.loggedIn, kSsoLoggedIn);
    EXPECT_EQ(session.gtKey, verifierServer.key);
    EXPECT_EQ(verifierServer.codes, (std::vector<std::string>{"", "", "X7Q2"}));
    // No verifier: nothing posted.
    std::vector<uint8_t> block;
    SsoComponent::Request r;
    r.account = "4002";
    EXPECT_EQ(AskSsoVerifier(("tcp://127.0.0.1:" + std::to_string(prototest::FreePort())).c_str(), r, &block, 500),
              SsoAsked::kUnreachable);
}

}  // namespace
