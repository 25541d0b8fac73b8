/*
 * Checks how AtpAgent reads its config, how a floating-point result becomes a 32-bit one, and what
 * a connection attempt does with no network link. LoadConfig comes first in use: it returns the
 * mode and sets the address that Connect later needs. The config files lie in temporary folders,
 * so one left in the real working folder has no influence.
 */
#include "core/atp_agent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/core/core_test_util.h"

TEST(AtpAgent, ConfigFiles) {
    struct Case {
        const char* what;
        std::string text;  // empty: no file
        int mode;
        std::string address;
    };
    // The key and its equals sign use 5 of the 255 characters kept, so 250 of the 300 letters
    // reach the address.
    const std::string longHost(300, 'h');
    const Case cases[] = {
        {"no file", "", 0, ""},
        {"valid 1 without host", "valid=1\nport=7000\n", 0, ""},
        {"valid 2 alone", "valid=2\n", 2, ""},
        {"blanks around keys and values", " port = 7000 \r\n\thost = ctl\t\r\nvalid = 1\r\n", 1, "ctl:7000"},
        {"valid 3", "valid=3\nhost=10.0.0.1\nport=9\n", 3, "10.0.0.1:9"},
        {"port 0", "valid=1\nhost=ctl\nport=0\n", 0, ""},
        {"unknown mode", "valid=4\nhost=ctl\nport=1\n", 0, ""},
        {"lines without key, value or =", "valid=1\n=ctl\nhost=\nhost ctl\nport=5\nhost=a\n", 1, "a:5"},
        // A long line is cut at 255 characters; the lines after it still count.
        {"300-character line", "valid=1\nhost=" + longHost + "\nport=12\n", 1, std::string(250, 'h') + ":12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        yxtest::TempDir dir;
        std::string path = (dir / "atptest.cfg").string();
        // Empty text leaves the path without a file, which has to read as mode 0 and no address.
        if (!c.text.empty()) yxtest::WriteFile(path, c.text);
        AtpAgent agent;
        EXPECT_EQ(agent.LoadConfig(path.c_str()), c.mode);
        EXPECT_EQ(std::string(agent.Address()), c.address);
    }
}

TEST(AtpAgent, ResultsTruncateTowardZero) {
    struct Case {
        double value;
        int32_t result;
    };
    const Case cases[] = {
        {3.0, 3},
        {2.9, 2},
        {-2.9, -2},
        {0.0, 0},
        {4294967295.0, -1},  // the low 32 bits
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
        {-std::numeric_limits<double>::infinity(), 0},
        {1e300, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(AtpResultFromNumber(c.value), c.result) << c.value;
}

TEST(AtpAgent, WithoutNetworkLinkConnectFails) {
    yxtest::TempDir dir;
    coretest::InFolder in(dir.path());
    yxtest::WriteFile(dir / "atptest.cfg", "valid=1\nhost=127.0.0.1\nport=7000\n");
    AtpAgent agent;
    // Must succeed, or Connect would refuse for want of an address and the checks below would say
    // nothing about the link.
    ASSERT_EQ(agent.LoadConfig("atptest.cfg"), 1);
    EXPECT_FALSE(agent.Connect(kAtpConnectTimeoutMs));
    EXPECT_FALSE(agent.HasLink());
    agent.Poll();  // nothing to poll, nothing happens
    agent.SendResult(1);
    EXPECT_NE(in.Log().find("Test controller link: not available"), std::string::npos);
    // An agent without an address does not even try.
    AtpAgent off;
    EXPECT_FALSE(off.Connect(10));
}
