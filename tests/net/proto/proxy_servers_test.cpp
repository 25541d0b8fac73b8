// The handshakes against real proxy programs, each started by its test on
// 127.0.0.1 with a configuration written into the test's folder, and ended
// by its pid. The tunnel carries an echo exchange with our own server.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "net/proto/proxy.h"
#include "platform/clock.h"
#include "tests/net/proto/loopback_servers.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using prototest::ChildProgram;
using prototest::Loopback;
using prototest::LoopbackServer;

// Looks for the program file in four fixed folders instead of along PATH, since daemons often live
// in sbin folders that an ordinary user's PATH lacks. The first hit ends the search, and mere
// existence counts.
bool Installed(const char* program) {
    for (const char* dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"})
        if (fs::exists(std::string(dir) + program)) return true;
    return false;
}

// One builder for the three proxy types: the same server and port go into each section, and `type`
// decides which section is used. User and password go to the SOCKS5 and HTTPS sections, as the
// SOCKS4 one gets none here. The strings are copied without a length check, so callers must keep
// them shorter than the fields.
ProxyConfig Config(ProxyType type, uint16_t port, const char* user = "", const char* password = "") {
    ProxyConfig c;
    // Zeroing comes first so that fields not set below, such as the NTLM domain, read as empty
    // strings.
    std::memset(&c, 0, sizeof c);
    c.type = type;
    const uint32_t lo = platform::LoopbackAddress();
    c.socks5.server = c.socks4.server = c.https.server = lo;
    c.socks5.port = c.socks4.port = c.https.port = port;
    std::strcpy(c.socks5.username, user);
    std::strcpy(c.socks5.password, password);
    std::strcpy(c.https.username, user);
    std::strcpy(c.https.password, password);
    return c;
}

// Connects through the proxy and runs the echo exchange, all within 5 s.
void ExpectTunnel(const ProxyConfig& config, uint16_t targetPort) {
    // Taken before the connect, so the limit covers the handshake and the echo together.
    const uint32_t start = platform::NowMs();
    platform::SocketHandle s = -1;
    ASSERT_EQ(ConnectViaProxy(&s, Loopback(targetPort), config), kProxyOk);
    prototest::ExpectEchoThrough(s);
    platform::CloseSocket(s);
    // Unsigned subtraction stays right when the 32-bit millisecond counter wraps: from 0xFFFFFFF0
    // to 0x10 gives 32.
    EXPECT_LT(platform::NowMs() - start, 5000u);
}

// Googletest builds a new fixture object for each test, so each one gets its own folder and its
// own echo server. The ChildProgram is a local of the test body and is destroyed before these
// members, so the folder and the target outlast the proxy that uses them.
class RealProxy : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a target.
    void SetUp() override { ASSERT_TRUE(target_.ok()); }
    yxtest::TempDir dir_;
    LoopbackServer target_{prototest::Echo};
};

// One danted process answers both protocol versions on the same port, so the two tunnels differ
// just in the type given to Config.
TEST_F(RealProxy, DanteSocks5AndSocks4) {
    ASSERT_TRUE(Installed("danted")) << "danted is missing (scripts/bootstrap.sh installs dante-server)";
    // Picked before the configuration is written, because the file and Start must name the same
    // port.
    const uint16_t port = prototest::FreePort();
    // The client rule decides who may connect and the socks rule where a tunnel may lead, here
    // loopback in both cases. The log goes into the test's folder so that a failed start can print
    // it.
    yxtest::WriteFile(dir_ / "danted.conf",
                      "logoutput: " + (dir_ / "danted.log").string() +
                          "\n"
                          "internal: 127.0.0.1 port = " + std::to_string(port) +
                          "\n"
                          "external: 127.0.0.1\n"
                          "socksmethod: none\n"
                          "clientmethod: none\n"
                          "user.privileged: root\n"
                          "user.unprivileged: nobody\n"
                          "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                          "socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 }\n");
    ChildProgram dante;
    ASSERT_TRUE(dante.Start({"danted", "-f", (dir_ / "danted.conf").string(), "-p", (dir_ / "danted.pid").string()}, port))
        << yxtest::ReadFile(dir_ / "danted.log");
    ExpectTunnel(Config(kProxySocks5, port), target_.port());
    ExpectTunnel(Config(kProxySocks4, port), target_.port());
}

// The same running server is asked twice. The second time just the password differs, so
// kSocks5AuthRefused can be put down to the credentials and not to the port or the target.
TEST_F(RealProxy, MicrosocksPasswordAndWrongPassword) {
    ASSERT_TRUE(Installed("microsocks")) << "microsocks is missing (scripts/bootstrap.sh installs it)";
    const uint16_t port = prototest::FreePort();
    ChildProgram socks;
    ASSERT_TRUE(socks.Start({"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port), "-u", "player", "-P", "pw-0427"}, port));
    ExpectTunnel(Config(kProxySocks5, port, "player", "pw-0427"), target_.port());
    platform::SocketHandle s = -1;
    EXPECT_EQ(ConnectViaProxy(&s, Loopback(target_.port()), Config(kProxySocks5, port, "player", "wrong")), kSocks5AuthRefused);
    platform::CloseSocket(s);
}

// Builds the part both tinyproxy tests share and appends `extra` at the end. `extra` must be whole
// lines with their newline, such as "ConnectPort 443\n".
std::string TinyproxyConf(const fs::path& dir, uint16_t port, const std::string& extra) {
    return "Port " + std::to_string(port) +
           "\n"
           "Listen 127.0.0.1\n"
           "User nobody\n"
           "Group nogroup\n"
           "Timeout 30\n"
           "MaxClients 8\n"
           "Allow 127.0.0.1\n"
           "LogLevel Warning\n"
           "PidFile \"" + (dir / "tinyproxy.pid").string() + "\"\n" + extra;
}

TEST_F(RealProxy, TinyproxyBasic) {
    ASSERT_TRUE(Installed("tinyproxy")) << "tinyproxy is missing (scripts/bootstrap.sh installs tinyproxy-bin)";
    const uint16_t port = prototest::FreePort();
    yxtest::WriteFile(dir_ / "tinyproxy.conf", TinyproxyConf(dir_.path(), port, "BasicAuth player pw-0427\n"));
    ChildProgram proxy;
    // With -d tinyproxy stays in the foreground, so the process started here is the proxy itself
    // and ending its pid ends the proxy.
    ASSERT_TRUE(proxy.Start({"tinyproxy", "-d", "-c", (dir_ / "tinyproxy.conf").string()}, port));
    ExpectTunnel(Config(kProxyHttps, port, "player", "pw-0427"), target_.port());
    platform::SocketHandle s = -1;
    // The HTTP path has no separate code for a wrong password: it goes through its attempts and
    // reports that none worked.
    EXPECT_EQ(ConnectViaProxy(&s, Loopback(target_.port()), Config(kProxyHttps, port, "player", "wrong")), kHttpGaveUp);
    platform::CloseSocket(s);
}

// A proxy that lets CONNECT reach port 443 only: the second attempt asks
// for the target's 443, where our server answers.
TEST_F(RealProxy, TinyproxyFallsBackTo443) {
    ASSERT_TRUE(Installed("tinyproxy")) << "tinyproxy is missing (scripts/bootstrap.sh installs tinyproxy-bin)";
    LoopbackServer on443(prototest::Echo, 443);
    ASSERT_TRUE(on443.ok()) << "127.0.0.1:443 is taken (the test binds it as root)";
    const uint16_t port = prototest::FreePort();
    yxtest::WriteFile(dir_ / "tinyproxy.conf", TinyproxyConf(dir_.path(), port, "ConnectPort 443\n"));
    ChildProgram proxy;
    ASSERT_TRUE(proxy.Start({"tinyproxy", "-d", "-c", (dir_ / "tinyproxy.conf").string()}, port));
    // The proxy refuses a CONNECT to the port of target_, so success means that the tunnel ended
    // at on443, although the caller asked for target_.
    ExpectTunnel(Config(kProxyHttps, port), target_.port());
}

// One squid serves the suite: it takes seconds to start and to stop.
class Squid : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. An early return leaves started_ false, and
    // SetUp turns that into a failure of the test.
    static void SetUpTestSuite() {
        if (!Installed("squid") || !fs::exists("/usr/lib/squid/ntlm_fake_auth")) return;
        folder_ = new yxtest::TempDir;
        // As root squid runs as the user proxy, which must write here.
        fs::permissions(folder_->path(), fs::perms::all);
        port_ = prototest::FreePort();
        const fs::path& f = folder_->path();
        // NTLM is the one scheme offered and whatever is not authenticated is denied, so a tunnel
        // needs the full NTLM exchange. The zero shutdown lifetime keeps squid from waiting for
        // open clients when it is ended.
        yxtest::WriteFile(f / "squid.conf",
                          "http_port 127.0.0.1:" + std::to_string(port_) +
                              "\n"
                              "auth_param ntlm program /usr/lib/squid/ntlm_fake_auth\n"
                              "auth_param ntlm children 2\n"
                              "acl authed proxy_auth REQUIRED\n"
                              "http_access allow authed\n"
                              "http_access deny all\n"
                              "pinger_enable off\n"
                              "access_log none\n"
                              "cache deny all\n"
                              "shutdown_lifetime 0 seconds\n"
                              "pid_filename " + (f / "squid.pid").string() +
                              "\n"
                              "cache_log " + (f / "cache.log").string() +
                              "\n"
                              "coredump_dir " + f.string() + "\n");
        squid_ = new ChildProgram;
        started_ = squid_->Start({"squid", "-N", "-f", (f / "squid.conf").string()}, port_, 15000);
    }
    static void TearDownTestSuite() {
        // Squid goes before its folder, because its configuration, pid file and log are in there.
        // The pointers are cleared so that nothing refers to deleted objects if the suite is set
        // up again.
        delete squid_;
        squid_ = nullptr;
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(Installed("squid")) << "squid is missing (scripts/bootstrap.sh installs it)";
        // folder_ is null when the suite setup returned early, so it is tested before the log is
        // read.
        ASSERT_TRUE(started_) << "squid did not start: " << (folder_ ? yxtest::ReadFile(folder_->path() / "cache.log") : "");
    }
    // Static because googletest creates a new fixture object per test, while the squid process
    // must live across them.
    static yxtest::TempDir* folder_;
    static ChildProgram* squid_;
    static uint16_t port_;
    static bool started_;
};
yxtest::TempDir* Squid::folder_ = nullptr;
ChildProgram* Squid::squid_ = nullptr;
uint16_t Squid::port_ = 0;
bool Squid::started_ = false;

// ntlm_fake_auth goes through the NTLM messages without checking the password, so this covers the
// exchange itself and has no wrong-password half.
TEST_F(Squid, Ntlm) {
    LoopbackServer target(prototest::Echo);
    ProxyConfig c = Config(kProxyHttps, port_, "player", "pw-0427");
    // Config takes no domain and leaves it empty, so it is filled in afterwards.
    std::strcpy(c.https.domain, "WORKGROUP");
    ExpectTunnel(c, target.port());
}

}  // namespace
