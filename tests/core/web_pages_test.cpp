#include "core/web_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/diagnostics.h"
#include "tests/core/core_test_util.h"

namespace {
std::vector<std::string> g_platformLines;
void Collect(const char* text) { g_platformLines.emplace_back(text); }
}  // namespace

TEST(WebPages, PayPageOpensInTheSystemBrowser) {
    yxtest::TempDir dir;
    coretest::InFolder in(dir.path());
    const uint8_t ticket[] = {0xAB, 0x01, 0xFF};
    const std::string want = std::string(kPortalJumpAddress) + "?clientuin=10001&clientkey=AB01FF&keyindex=18&u1=" +
                             kPayPageAddress;
    EXPECT_EQ(BuildPayPageAddress("10001", ticket, 3), want);
    g_platformLines.clear();
    platform::SetDiagnosticSink(Collect);
    WebPages pages;
    pages.OpenWebPage("10001", ticket, 3);
    pages.OpenWebPage2("https://aq.yxstarwick.example/cn2/index");
    pages.OpenWebPage3();
    platform::SetDiagnosticSink(nullptr);
    // Tests are headless: the address is logged, no browser starts.
    ASSERT_EQ(g_platformLines.size(), 1u);
    EXPECT_EQ(g_platformLines[0], "OpenUrl (headless, not opened): " + want);
    for (int p = 1; p <= 3; ++p) EXPECT_FALSE(pages.IsOpen(p)) << p;
    EXPECT_NE(in.Log().find("Web page 2 (account security): no embedded browser available"), std::string::npos);
    EXPECT_NE(in.Log().find("Web page 3 (verification): no embedded browser available"), std::string::npos);
    // A long account text cannot overrun the 1023-character address.
    EXPECT_EQ(BuildPayPageAddress(std::string(5000, '9'), ticket, 3).size(), 1023u);
}

TEST(WebPages, PlacesAndCursorAreas) {
    const struct {
        int page;
        PageRect place, area;
    } cases[] = {
        {1, {(1024 - 691) / 2 + 2, (768 - 590) / 2 + 21, 687, 560}, {(1030 - 691) / 2, (800 - 590) / 2, 691, 590}},
        {2, {(1024 - 380) / 2, (768 - 310) / 2 + 3, 380, 320}, {(1030 - 388) / 2, (800 - 347) / 2, 386, 345}},
        {3, {(1024 - 330) / 2 + 34, (768 - 250) / 2 + 48, 330, 250}, {(1030 - 537) / 2, (800 - 409) / 2, 537, 409}},
    };
    for (const auto& c : cases) {
        PageRect p = PagePlacement(c.page, 1024, 768);
        PageRect a = PageCursorArea(c.page, 1030, 800);
        EXPECT_EQ(std::vector<int>({p.x, p.y, p.width, p.height}),
                  std::vector<int>({c.place.x, c.place.y, c.place.width, c.place.height}));
        EXPECT_EQ(std::vector<int>({a.x, a.y, a.width, a.height}),
                  std::vector<int>({c.area.x, c.area.y, c.area.width, c.area.height}));
        // Half-open: the first row and column are in, the one past the end is out.
        EXPECT_TRUE(InPageCursorArea(c.page, 1030, 800, a.x, a.y));
        EXPECT_FALSE(InPageCursorArea(c.page, 1030, 800, a.x + a.width, a.y));
        EXPECT_FALSE(InPageCursorArea(c.page, 1030, 800, a.x, a.y - 1));
    }
    EXPECT_EQ(ExternalDispatchId("NotifyStartEditContent"), 2000);
    EXPECT_EQ(ExternalDispatchId("notifystarteditcontent"), -1);
    EXPECT_EQ(ExternalDispatchId(nullptr), -1);
}

TEST(WebPages, SecurityPageResults) {
    yxtest::TempDir dir;
    coretest::InFolder in(dir.path());
    std::vector<std::string> sent, scripts, navigated;
    int done = 0;
    SecurityPageWatcher w;
    w.sendResult = [&](const char* k) { sent.push_back(k); };
    w.setDone = [&] { ++done; };
    w.runScript = [&](const char* s) { scripts.push_back(s); };
    w.navigate = [&](const char* a) { navigated.push_back(a); };
    w.currentScreen = [] { return "gameui"; };
    const std::string base = "https://aq.yxstarwick.example/cn2/done?dna_result_key=";
    w.OnDocumentComplete(base, true);  // nothing after the key: no log line, nothing sent
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(in.Log().find("dna_result_key"), std::string::npos);
    w.OnDocumentComplete(base + "K1", true);
    w.OnDocumentComplete(base + "K1", true);  // the same address again: sent once
    w.OnDocumentComplete(base + "K2", true);
    EXPECT_EQ(sent, (std::vector<std::string>{"K1", "K2"}));
    EXPECT_EQ(done, 2);
    w.OnDocumentComplete(kSecurityIndexAddress, true);
    EXPECT_EQ(scripts, (std::vector<std::string>{"UI.children.gameui.OnCloseSensitiveDlg()"}));
    EXPECT_NE(in.Log().find(kSecurityIndexAddress), std::string::npos);
    w.OnDocumentComplete(kSecurityIndexAddress, false);  // page closed: no script
    EXPECT_EQ(scripts.size(), 1u);
    w.OnDocumentComplete(kSecurityRootAddress, true);
    EXPECT_EQ(navigated, (std::vector<std::string>{kSecurityPopupAddress}));
}
