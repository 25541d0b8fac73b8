// Accounts that are not test accounts sign on through our component and the
// test server's password verifier: the right password reaches the character
// list, a wrong one posts event 4, and an account that must type a code
// gets the verifier's picture (event 10) and goes on with the typed code.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <functional>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "gameapi/client/client_api.h"
#include "gameapi/game_api.h"
#include "core/login_key.h"
#include "core/web_pages.h"
#include "net/proto/sso_component.h"
#include "net/sign_on.h"
#include "tests/gfx/fake_display.h"
#include "tests/net/net_fixture.h"
#include "tests/net/proto/loopback_servers.h"
#include "tests/support/recorded_urls.h"
#include "ui/script/script_host.h"

namespace nettest {
namespace {

// GetSigInfo().haspwd2nd as the script reads it.
int SigInfoSecondPassword() {
    ScriptHost host;
    lua_State* L = host.GetLuaState();
    LuaGetSigInfo(L);
    lua_getfield(L, -1, "haspwd2nd");
    const int value = static_cast<int>(lua_tonumber(L, -1));
    lua_pop(L, 2);
    return value;
}

class DisplayServices : public NetServices {
public:
    IDisplay* Display() override { return &display; }
    gfxtest::FakeDisplay display;
};

class SignOnRoadTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        StartServer();
        ASSERT_TRUE(server->LoadKeyImages((yxtest::GameDir() / "secukeys").string()))
            << "key images missing: build target game_secu_keys";
        display.options.signOnUrl = "tcp://127.0.0.1:" + std::to_string(server->ports().verify);
        data = std::make_unique<GameData>(display);
        ASSERT_NE(display.net->signOn(), nullptr);
    }
    void TearDown() override {
        data.reset();
        NetTest::TearDown();
    }
    // Takes the log-in events off the queue as they come (a refused sign-on
    // needs no frame) and keeps the numbered ones.
    bool Collect(const std::function<bool()>& pred, uint32_t ms = 8000) {
        const uint32_t start = platform::NowMs();
        while (!pred()) {
            if (platform::NowMs() - start > ms) return false;
            LoginEvent e;
            while (GetLoginEventQueue().Pop(&e))
                if (e.kind == LoginEvent::kNumbered) numbered.push_back(e.code);
            platform::SleepMs(2);
        }
        return true;
    }
    bool Seen(int code) const { return std::find(numbered.begin(), numbered.end(), code) != numbered.end(); }
    // A server whose configuration has these lines more, and a game data
    // that signs on with its verifier.
    void RestartServer(const std::string& moreConfig) {
        data.reset();
        server.reset();
        TestServerConfig cfg;
        std::string why;
        const std::string text = yxtest::ReadFile(yxtest::SourceDir() / "content/testserver/testserver.cfg");
        ASSERT_TRUE(ParseTestServerConfig(text + moreConfig, &cfg, &why)) << why;
        server = std::make_unique<TestServer>(cfg);
        ASSERT_TRUE(server->Start(TestServer::Ports(), &why)) << why;
        ASSERT_TRUE(server->WriteClientFiles(dir_.str()));
        display.options.signOnUrl = "tcp://127.0.0.1:" + std::to_string(server->ports().verify);
        data = std::make_unique<GameData>(display);
    }
    void ToCharacterList() {
        ASSERT_TRUE(RunUntil([] { return GetServerDirectory()->GetWorldCount() > 0; })) << Log();
        CServerDirectory* d = GetServerDirectory();
        d->SelectWorldById(1);
        d->SelectZone(0);
        ConnectSelectedZone();
        ASSERT_TRUE(RunUntilState(kStateActorSelect)) << GetGameState() << Log();
    }

    DisplayServices display;
    std::vector<int> numbered;
};

TEST_F(SignOnRoadTest, RightPasswordReachesTheCharacterList) {
    uint8_t digest[16];
    Digest("secret", digest);
    ASSERT_TRUE(StartLoginThread("20001", digest, 0));
    ToCharacterList();
    ASSERT_EQ(GetCharCount(), 1);
    EXPECT_STREQ(GetCharListEntry(0)->name, "远客");
    EXPECT_NE(Log().find("Load SSODLL succeeded"), std::string::npos);
    // The zone log-in carried the sign-on's ticket (the server refuses one
    // without it), and the log-in's end handed the account back to the
    // sign-on layer.
    EXPECT_TRUE(server->Failures().empty()) << ::testing::PrintToString(server->Failures());
    EXPECT_TRUE(RunUntil([&] { return Log().find("sign-on: account 20001 handed back") != std::string::npos; })) << Log();
    EXPECT_EQ(display.net->signOn()->session().GetClientUin(), "20001");
    // The second-password flag comes from the component's account object,
    // whose verifier names none; a flag the session holds is what the
    // script sees.
    SsoSession& session = display.net->signOn()->session();
    EXPECT_EQ(session.uinFlag, 0);
    EXPECT_EQ(SigInfoSecondPassword(), 0);
    session.uinFlag = 1;
    EXPECT_EQ(SigInfoSecondPassword(), 1);
    session.uinFlag = 0;
}

// A "verification needed" notice opens the game device's third page while
// the account is not signed on; this client has no embedded browser, so the
// page says so, stays closed, and no address reaches the desktop.
TEST_F(SignOnRoadTest, AVerificationNoticeOpensTheThirdPage) {
    yxtest::RecordedUrls opened;
    SsoSession& session = display.net->signOn()->session();
    const std::vector<uint8_t> notice = MakeSsoLoginNotice("20001", std::vector<uint8_t>(16, 7));
    session.HandleNotice(kSsoNoticeVerify, notice.data(), notice.size());
    EXPECT_NE(Log().find("Web page 3 (verification): no embedded browser available"), std::string::npos) << Log();
    EXPECT_FALSE(GetWebPages().IsOpen(3));
    EXPECT_TRUE(opened.urls().empty());
}

// Back at the log-in page the session starts again (the account handed
// back, the component initialised anew) and signs on as before.
TEST_F(SignOnRoadTest, ARestartedSessionSignsOnAgain) {
    RestartSignOn();
    const std::string log = Log();
    const size_t first = log.find("Init Passkeep SDK Succeed...");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("Init Passkeep SDK Succeed...", first + 1), std::string::npos) << log;
    uint8_t digest[16];
    Digest("secret", digest);
    ASSERT_TRUE(StartLoginThread("20001", digest, 0));
    ToCharacterList();
    EXPECT_EQ(GetCharCount(), 1);
}

TEST_F(SignOnRoadTest, WrongPasswordPostsEventFour) {
    uint8_t digest[16];
    Digest("guess", digest);
    ASSERT_TRUE(StartLoginThread("20001", digest, 0));
    ASSERT_TRUE(Collect([&] { return Seen(4); })) << Log();
    EXPECT_TRUE(Seen(1));
    EXPECT_EQ(GetGameState(), kStateLoginPage);
}

// A verifier that sends the session key under the packet key, where anyone
// on the wire could read it (here for an account it holds no password for),
// is refused, and the log-in stops there: the box and the log say why, and
// the verifier is not asked again.
TEST_F(SignOnRoadTest, AKeySentInTheOpenEndsTheLogIn) {
    ASSERT_NO_FATAL_FAILURE(RestartServer("account 20003 moravint8402961 open\n"));
    GetLoginTimings().retryMs = 50;  // a retry would come at once
    uint8_t digest[16];
    Digest("anything", digest);
    ASSERT_TRUE(StartLoginThread("20003", digest, 0));
    ASSERT_TRUE(Collect([&] { return Seen(22); })) << Log();
    EXPECT_FALSE(Seen(3)) << "no \"asking again in 15 s\" box";
    EXPECT_NE(Log().find("sign-on: the log-in stops: the password verifier sent the session key in the open"), std::string::npos)
        << Log();
    StopLoginThreads(1);
    int asked = 0;
    for (const std::string& line : server->Echo()) asked += line.rfind("[Verify]: account=20003", 0) == 0 ? 1 : 0;
    EXPECT_EQ(asked, 1);
}

// The verifier's key of a verified account becomes the key the password
// fields encipher under.
TEST_F(SignOnRoadTest, AVerifiedSignOnFillsTheLoginKey) {
    ASSERT_NO_FATAL_FAILURE(RestartServer("account 20004 Kq7verifierKey16 钥匙玩家\nsignon 20004 secret\n"));
    SetLoginKey(nullptr, 0);
    uint8_t digest[16];
    Digest("secret", digest);
    ASSERT_TRUE(StartLoginThread("20004", digest, 0));
    ASSERT_TRUE(RunUntil([] { return GetServerDirectory()->GetWorldCount() > 0; })) << Log();
    EXPECT_EQ(std::memcmp(GetLoginKey(), "Kq7verifierKey16", kLoginKeySize), 0);
}

TEST_F(SignOnRoadTest, TypedCodeGoesOnToTheCharacterList) {
    uint8_t digest[16];
    Digest("secret", digest);
    ASSERT_TRUE(StartLoginThread("20002", digest, 0));
    // Event 10: the picture becomes a surface of the log-in page.
    ASSERT_TRUE(RunUntil([] { return GetVerifyImage().surface != 0; })) << Log();
    EXPECT_EQ(GetVerifyImage().width, 80);
    EXPECT_EQ(GetVerifyImage().height, 28);
    const int surface = GetVerifyImage().surface;
    EXPECT_EQ(display.display.surfaces.count(surface), 1u);
    ReleaseVerifyImage();
    EXPECT_EQ(display.display.surfaces.count(surface), 0u);
    SubmitSignOnCode("X7Q2");
    ToCharacterList();
    EXPECT_STREQ(GetCharListEntry(0)->name, "来宾");
}

// The log-in page's YxAuthReturn continues the waiting log-in through the
// component with the session's application value and access key.
TEST_F(SignOnRoadTest, TypedCodeContinuesThroughTheLogInPage) {
    uint8_t digest[16];
    Digest("secret", digest);
    ASSERT_TRUE(StartLoginThread("20002", digest, 0));
    ASSERT_TRUE(RunUntil([] { return GetVerifyImage().surface != 0; })) << Log();
    // Values of another session continue nothing.
    EXPECT_FALSE(display.net->signOn()->ContinueVerification(77, u"another", "X7Q2"));
    EXPECT_NE(Log().find("sign-on: the code continues no log-in of this session"), std::string::npos);
    ScriptHost host;
    RegisterGameApiTable(host);
    ASSERT_EQ(ScriptHost::kOk, host.DoString("YxAuthReturn('X7Q2')"));
    EXPECT_EQ(GetVerifyImage().surface, 0);  // the picture has served
    ToCharacterList();
    EXPECT_STREQ(GetCharListEntry(0)->name, "来宾");
}

// LoginAddr names the log-in server the sign-on asks from then on: with an
// address that does not parse the log-in goes to update.cfg's verifier and
// the refusal is logged; with the second verifier's address that verifier
// gets the ask, update.cfg's none, and the log-in goes on to the characters.
TEST_F(SignOnRoadTest, LoginAddrNamesTheVerifierTheSignOnAsks) {
    ScriptHost host;
    RegisterGameApiTable(host);
    auto asked = [&](const std::string& verifier) {
        int n = 0;
        for (const std::string& line : server->Echo()) n += line.rfind(verifier + ": account=20001", 0) == 0 ? 1 : 0;
        return n;
    };
    ASSERT_EQ(ScriptHost::kOk, host.DoString("LoginAddr('127.0.0.1:port', '20001', 'guess')"));
    ASSERT_TRUE(Collect([&] { return Seen(4); })) << Log();
    EXPECT_EQ(asked("[Verify]"), 1);
    EXPECT_NE(Log().find("log-in server address \"127.0.0.1:port\" refused"), std::string::npos) << Log();
    StopLoginThreads(1);

    // The key argument is the password's digest, as the log-in page's Login makes it.
    uint8_t digest[16];
    Digest("secret", digest);
    std::string key = "string.char(";
    for (int i = 0; i < 16; ++i) key += std::to_string(digest[i]) + (i < 15 ? "," : ")");
    const std::string call = "LoginAddr('127.0.0.1:" + std::to_string(server->ports().verify2) + "', '20001', " + key + ")";
    ASSERT_EQ(ScriptHost::kOk, host.DoString(call.c_str()));
    ToCharacterList();
    EXPECT_STREQ(GetCharListEntry(0)->name, "远客");
    EXPECT_EQ(asked("[Verify2]"), 1);
    EXPECT_EQ(asked("[Verify]"), 1) << "update.cfg's verifier was asked again";
}

// The log-in server address is "host:port" (at most 255 bytes are kept, and
// the connect takes 127 characters); anything else is refused and the
// address in use stays.
TEST_F(SignOnRoadTest, OnlyAHostAndPortBecomeTheLogInServerAddress) {
    struct Case {
        std::string address;
        bool taken;
    };
    const std::string inUse = display.net->signOn()->VerifierUrl();
    const Case cases[] = {
        {"verifier.example:8601", true},
        {"127.0.0.1:65535", true},
        {std::string(122, 'a') + ":8601", true},  // 127 characters
        {std::string(123, 'a') + ":8601", false},
        {std::string(251, 'a') + ":8601", false},  // longer than the 255 kept
        {"127.0.0.1", false},
        {":8601", false},
        {"127.0.0.1:0", false},
        {"127.0.0.1:65536", false},
        {"127.0.0.1:86x1", false},
        {"a b:8601", false},
        {"tcp://127.0.0.1:8601", false},
        {"127.0.0.1:8601:1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.substr(0, 40));
        ASSERT_TRUE(display.net->SetLoginServerAddress(inUse.substr(6)));  // back to the one in use
        EXPECT_EQ(display.net->SetLoginServerAddress(c.address), c.taken);
        EXPECT_EQ(display.net->signOn()->VerifierUrl(), c.taken ? "tcp://" + c.address : inUse);
    }
}

// Stopping the log-in threads while the sign-on waits: on a verifier that
// holds the connection without a word, and on a verified log-in whose result
// the main thread never drains (it is the thread that stops and joins). Each
// join returns while the wait would still go on.
class SignOnStopTest : public NetTest {
protected:
    void TearDown() override {
        data.reset();
        NetTest::TearDown();
    }
    void MakeWithVerifier(const std::string& url) {
        display.options.signOnUrl = url;
        data = std::make_unique<GameData>(display);
        ASSERT_NE(display.net->signOn(), nullptr);
    }
    // Starts the log-in and waits until the verifier has answered it (no
    // frame runs, so nothing drains the verified notice).
    void LogInUntilAnswered() {
        uint8_t digest[16];
        Digest("secret", digest);
        ASSERT_TRUE(StartLoginThread("20001", digest, 0));
        const uint32_t start = platform::NowMs();
        while (server->Echo().empty() && platform::NowMs() - start < 8000) platform::SleepMs(5);
        ASSERT_FALSE(server->Echo().empty()) << Log();
        platform::SleepMs(300);
    }
    uint32_t TimedStop() {
        const uint32_t start = platform::NowMs();
        StopLoginThreads(1);
        return platform::NowMs() - start;
    }
    DisplayServices display;
};

TEST_F(SignOnStopTest, SilentVerifier) {
    std::atomic<bool> held{false}, done{false};
    prototest::LoopbackServer silent([&](platform::SocketHandle c) {
        held = true;
        while (!done) {
            char b[256];
            if (platform::RecvOnce(c, b, sizeof b, 50) < 0) break;
        }
    });
    ASSERT_TRUE(silent.ok());
    MakeWithVerifier("tcp://127.0.0.1:" + std::to_string(silent.port()));
    uint8_t digest[16];
    Digest("secret", digest);
    ASSERT_TRUE(StartLoginThread("20001", digest, 0));
    while (!held) platform::SleepMs(5);
    platform::SleepMs(200);
    EXPECT_LT(TimedStop(), 2000u) << Log();
    done = true;
}

TEST_F(SignOnStopTest, UndrainedResult) {
    StartServer();
    MakeWithVerifier("tcp://127.0.0.1:" + std::to_string(server->ports().verify));
    ASSERT_NO_FATAL_FAILURE(LogInUntilAnswered());
    EXPECT_LT(TimedStop(), 2000u) << Log();
    EXPECT_NE(Log().find("sign-on: stopped while the verified log-in waited"), std::string::npos) << Log();
}

// The wait for the drained result is measured on the platform clock, in
// short slices: moving the clock past its limit ends it within a slice.
TEST_F(SignOnStopTest, ResultWaitEndsOnTheInjectableClock) {
    StartServer();
    MakeWithVerifier("tcp://127.0.0.1:" + std::to_string(server->ports().verify));
    ASSERT_NO_FATAL_FAILURE(LogInUntilAnswered());
    // A clock that stands ahead of the real one by the whole limit.
    class AheadClock : public platform::Clock {
    public:
        uint64_t NowUs() override { return real_ + uint64_t(kSignOnWaitMs + 1000) * 1000; }
        void SleepMs(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
        uint64_t real_ = 0;
    };
    const uint64_t now = platform::NowUs();
    AheadClock ahead;
    ahead.real_ = now;
    platform::SetClock(&ahead);
    bool timedOut = false;
    for (int i = 0; i < 40 && !timedOut; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        timedOut = Log().find("sign-on: the verified log-in was not taken within") != std::string::npos;
    }
    platform::SetClock(nullptr);
    EXPECT_TRUE(timedOut) << Log();
    StopLoginThreads(1);
}

}  // namespace
}  // namespace nettest
