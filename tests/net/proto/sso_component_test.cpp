// Our sign-on component behind the sign-on layer: the verifier's statuses
// become the layer's log-in result or log-in events, a verification code
// goes back to the verifier, and unreadable replies are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "net/proto/sso_component.h"

namespace {

struct Verifier {
    std::vector<std::vector<uint8_t>> replies;  // one per request, in order
    std::vector<SsoComponent::Request> seen;
    bool reachable = true;
    bool Answer(const SsoComponent::Request& r, std::vector<uint8_t>* block) {
        seen.push_back(r);
        if (!reachable || replies.empty()) return false;
        *block = replies.front();
        replies.erase(replies.begin());
        return true;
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

}  // namespace
