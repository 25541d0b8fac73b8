// The test server's password verifier as the sign-on component asks it: the
// name packet (command 130) out, the two blocks back: a verified account's
// key under D = MD5(password digest), refusals and the server list under
// the packet key.
#include <gtest/gtest.h>

#include <cstring>

#include "core/cipher.h"

#include "net/proto/login_packets.h"
#include "net/proto/proxy.h"
#include "net/proto/socket_url.h"
#include "net/proto/sso_component.h"
#include "tests/net/net_fixture.h"

namespace nettest {
namespace {

class VerifierTest : public NetTest {
protected:
    std::string Url() const { return "tcp://127.0.0.1:" + std::to_string(server->ports().verify); }
    // The status the verifier answers (-1 when it did not, -3 for a reply
    // refused as unsafe).
    int Ask(const char* account, const char* password, const std::string& code = "", std::vector<uint8_t>* keyOut = nullptr) {
        SsoComponent::Request r;
        r.account = account;
        Digest(password, r.digest);
        r.code = code;
        std::vector<uint8_t> block;
        const SsoAsked asked = AskSsoVerifier(Url().c_str(), r, &block, 3000);
        if (asked != SsoAsked::kAnswered) return asked == SsoAsked::kUnsafe ? -3 : -1;
        SsoBlock b;
        if (!ParseSsoBlock(block.data(), block.size(), &b)) return -2;
        if (keyOut) *keyOut = b.key;
        return b.status;
    }
};

TEST_F(VerifierTest, AnswersAccountsByScenario) {
    StartServer();
    std::vector<uint8_t> key;
    EXPECT_EQ(Ask("20001", "secret", "", &key), kSsoVerified);
    EXPECT_EQ(std::string(key.begin(), key.begin() + 15), "moravint8402961");
    EXPECT_EQ(Ask("9999", "any"), kSsoWrongPassword);  // not an account of the server
    server->SetScenario("verify-wrong");
    EXPECT_EQ(Ask("20001", "secret"), kSsoWrongPassword);
    server->SetScenario("verify-code");
    EXPECT_EQ(Ask("20001", "secret"), kSsoNeedsCode);
    EXPECT_EQ(Ask("20001", "secret", "7Q2X"), kSsoVerified);
    server->SetScenario("verify-frozen");
    EXPECT_EQ(Ask("20001", "secret"), 5);
    const auto echo = server->Echo();
    ASSERT_FALSE(echo.empty());
    EXPECT_EQ(echo.front(), "[Verify]: account=20001 name=20001 code=0 bytes");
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
    EXPECT_EQ(Ask("20001", "secret"), kSsoVerified);
}

// What an observer of the wire holds: the request (and so the packet key)
// and the reply. The verified block does not open under the packet key; it
// opens under D, which never left the client.
TEST_F(VerifierTest, TappedKeyBlockDoesNotOpenUnderThePacketKey) {
    StartServer();
    std::vector<uint8_t> packet(kLoginPacketNameBase + 5);
    int length = 0;
    uint8_t digest[16], keys[kLoginKeysSize];
    Digest("secret", digest);
    BuildLoginPacketWithName(packet.data(), &length, "20001", nullptr, 0, 20001, digest, keys);
    platform::SocketHandle s = ConnectUrl(Url().c_str(), 3000);
    ASSERT_GE(s, 0);
    ASSERT_TRUE(SendExact(s, packet.data(), static_cast<size_t>(length), 3000));
    uint8_t head[2];
    ASSERT_TRUE(RecvExact(s, head, 2, 3000));
    std::vector<uint8_t> sealed(static_cast<size_t>(head[0] << 8 | head[1]));
    ASSERT_TRUE(RecvExact(s, sealed.data(), sealed.size(), 3000));
    OsCloseSocket(s);
    // The packet key is in the request, in the clear.
    ASSERT_EQ(0, std::memcmp(packet.data() + 19 + 5 + 2, keys + 16, 16));
    uint8_t plain[2048];
    int n = sizeof plain;
    EXPECT_NE(1, TeaDecrypt(sealed.data(), static_cast<int>(sealed.size()), keys + 16, plain, &n));
    n = sizeof plain;
    ASSERT_EQ(1, TeaDecrypt(sealed.data(), static_cast<int>(sealed.size()), keys, plain, &n));
    SsoBlock block;
    ASSERT_TRUE(ParseSsoBlock(plain, static_cast<size_t>(n), &block));
    EXPECT_EQ(block.status, kSsoVerified);
    EXPECT_EQ(block.key.size(), kSsoKeySize);
}

// An account the verifier holds no password for gets its key under the
// packet key, as an open verifier would send it: the client refuses it.
TEST_F(VerifierTest, KeyUnderThePacketKeyIsRefused) {
    StartServer();
    EXPECT_EQ(Ask("4001", "any"), -3);
    EXPECT_NE(Log().find("sign-on: a key under the packet key refused"), std::string::npos) << Log();
    EXPECT_EQ(Ask("20001", "wrong"), kSsoWrongPassword);  // refusals still read under the packet key
}

}  // namespace
}  // namespace nettest
