#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/process.h"

namespace {

std::vector<std::string> g_lines;
void Collect(const char* text) { g_lines.emplace_back(text); }

}  // namespace

// Tests run headless: a web page is logged, never handed to a browser; only
// http and https addresses are accepted at all.
TEST(OpenUrl, HeadlessLogsAndOnlyWebAddressesOpen) {
    g_lines.clear();
    platform::SetDiagnosticSink(Collect);
    const struct {
        const char* url;
        bool opens;
    } cases[] = {{"http://127.0.0.1/pay?x=1", true}, {"HTTPS://127.0.0.1/", true}, {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},      {"http://", false},          {"/usr/bin/xterm", false},
                 {"", false}};
    for (const auto& c : cases) EXPECT_EQ(platform::OpenUrl(c.url), c.opens) << c.url;
    platform::SetDiagnosticSink(nullptr);
    ASSERT_EQ(g_lines.size(), 6u);
    EXPECT_EQ(g_lines[0], "OpenUrl (headless, not opened): http://127.0.0.1/pay?x=1");
    EXPECT_EQ(g_lines[2], "OpenUrl refused file:///etc/passwd: only http and https pages are opened");
}
