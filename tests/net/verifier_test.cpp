// The test server's password verifier as the sign-on component asks it: the
// name packet (command 130) out, the two blocks back under the packet key.
#include <gtest/gtest.h>

#include "net/proto/login_packets.h"
#include "net/proto/socket_url.h"
#include "net/proto/sso_component.h"
#include "tests/net/net_fixture.h"

namespace nettest {
namespace {

class VerifierTest : public NetTest {
protected:
    std::string Url() const { return "tcp://127.0.0.1:" + std::to_string(server->ports().verify); }
    // The status the verifier answers (-1 when it did not).
    int Ask(const char* account, const char* password, const std::string& code = "", std::vector<uint8_t>* keyOut = nullptr) {
        SsoComponent::Request r;
        r.account = account;
        Digest(password, r.digest);
        r.code = code;
        std::vector<uint8_t> block;
        if (!AskSsoVerifier(Url().c_str(), r, &block, 3000)) return -1;
        SsoBlock b;
        if (!ParseSsoBlock(block.data(), block.size(), &b)) return -2;
        if (keyOut) *keyOut = b.key;
        return b.status;
    }
};

TEST_F(VerifierTest, AnswersAccountsByScenario) {
    StartServer();
    std::vector<uint8_t> key;
    EXPECT_EQ(Ask("4001", "any", "", &key), kSsoVerified);
    EXPECT_EQ(std::string(key.begin(), key.begin() + 15), "moravint8402961");
    EXPECT_EQ(Ask("9999", "any"), kSsoWrongPassword);  // not an account of the server
    server->SetScenario("verify-wrong");
    EXPECT_EQ(Ask("4001", "any"), kSsoWrongPassword);
    server->SetScenario("verify-code");
    EXPECT_EQ(Ask("4001", "any"), kSsoNeedsCode);
    EXPECT_EQ(Ask("4001", "any", "7Q2X"), kSsoVerified);
    server->SetScenario("verify-frozen");
    EXPECT_EQ(Ask("4001", "any"), 5);
    const auto echo = server->Echo();
    ASSERT_FALSE(echo.empty());
    EXPECT_EQ(echo.front(), "[Verify]: account=4001 name=4001 code=0 bytes");
}

TEST_F(VerifierTest, PasswordsAreCheckedThroughTheProof) {
    ASSERT_EQ(CodecLoad("resbin/ov_cs.bin"), 0);
    TestServerConfig cfg;
    std::string why;
    ASSERT_TRUE(ParseTestServerConfig("account 4005 abcdefgh12345678 nick secret\n", &cfg, &why)) << why;
    server = std::make_unique<TestServer>(cfg);
    ASSERT_TRUE(server->Start(TestServer::Ports(), &why)) << why;
    EXPECT_EQ(Ask("4005", "secret"), kSsoVerified);
    EXPECT_EQ(Ask("4005", "Secret"), kSsoWrongPassword);
}

// Bytes that are no name packet close only that connection; the next
// player is answered.
TEST_F(VerifierTest, BadBytesCloseOnlyTheirConnection) {
    StartServer();
    for (const std::string& bytes : {std::string("\x00\x05\x02\x0b\x00", 5), std::string("\xff\xff", 2), std::string(80, '\x03')}) {
        platform::SocketHandle s = ConnectUrl(Url().c_str(), 2000);
        ASSERT_GE(s, 0);
        ::SendAll(s, bytes.data(), bytes.size(), 2000);
        uint8_t reply[8];
        EXPECT_LT(::RecvOnce(s, reply, sizeof reply, 3000), 1);
        OsCloseSocket(s);
    }
    EXPECT_EQ(Ask("4001", "pw"), kSsoVerified);
}

}  // namespace
}  // namespace nettest
