/*
 * Checks which pages reach the desktop browser, where embedded pages and their cursor areas lie on
 * the screen, and how the security page's finished addresses turn into results, scripts and
 * navigation. A test that could open something first puts RecordOpen in place of the real opener,
 * so each address lands in g_opened instead of a browser. Tests that read the log run inside a
 * temporary folder and look at it through in.Log(). Product page addresses are built from
 * g_UpdateConfig.web, which is global, so it has to be set before the open and emptied afterwards.
 */
#include "core/web_pages.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include "core/update_config.h"
#include "tests/core/core_test_util.h"

namespace {

std::vector<std::string> g_opened;
// Reports success, so a false result from OpenWebPage in these tests was decided before the opener
// was reached.
bool RecordOpen(const std::string& url) {
    g_opened.push_back(url);
    return true;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Declare one per test, before anything can open a page. The constructor drops addresses left by
// an earlier test, and the destructor undoes both globals even when an ASSERT leaves the test
// early.
struct RecordedOpens {
    RecordedOpens() {
        g_opened.clear();
        SetUrlOpener(RecordOpen);
    }
    ~RecordedOpens() {
        SetUrlOpener(nullptr);
        g_UpdateConfig.web[0] = 0;
    }
};

}  // namespace

TEST(WebPages, EmbeddedPagesStayClosedAndThePayPageNeverLeaves) {
    yxtest::TempDir dir;
    coretest::InFolder in(dir.path());
    RecordedOpens opens;
    // A usable address is set on purpose: with an empty one, g_opened would stay empty for the
    // wrong reason.
    std::snprintf(g_UpdateConfig.web, sizeof g_UpdateConfig.web, "%s", "http://127.0.0.1:1/yx");
    WebPages& pages = GetWebPages();
    // Page 1's address would carry the session ticket on a browser's command
    // line: nothing reaches the desktop, and the refusal is logged once.
    pages.OpenWebPage();
    pages.OpenWebPage();
    pages.OpenWebPage2("https://aq.yxstarwick.example/cn2/index");
    pages.OpenWebPage3();
    EXPECT_TRUE(g_opened.empty());
    for (int p = 1; p <= 3; ++p) EXPECT_FALSE(pages.IsOpen(p)) << p;
    EXPECT_EQ(Count(in.Log(), "Web page 1 (pay): not available"), 1u);
    EXPECT_NE(in.Log().find("Web page 2 (account security): no embedded browser available"), std::string::npos);
    EXPECT_NE(in.Log().find("Web page 3 (verification): no embedded browser available"), std::string::npos);
}

TEST(WebPages, ProductPagesOpenUnderTheDeploymentsWebAddress) {
    yxtest::TempDir dir;
    coretest::InFolder in(dir.path());
    RecordedOpens opens;
    const struct {
        WebPage page;
        const char* path;
    } cases[] = {
        {WebPage::kHome, ""},         {WebPage::kDownload, "download/"}, {WebPage::kAccountPay, "pay/"},
        {WebPage::kPay3, "pay/card/"}, {WebPage::kPay4, "pay/bank/"},    {WebPage::kPay5, "pay/phone/"},
        {WebPage::kPay7, "pay/agent/"}, {WebPage::kRegister, "register/"}, {WebPage::kSafety, "safety/"},
        {WebPage::kSecurityCard, "safety/card/"}, {WebPage::kMembership, "member/"},
    };
    // With and without the closing slash, the base must give the same address: exactly one slash
    // stands before the path.
    for (const char* web : {"http://127.0.0.1:1/yx", "http://127.0.0.1:1/yx/"}) {
        std::snprintf(g_UpdateConfig.web, sizeof g_UpdateConfig.web, "%s", web);
        for (const auto& c : cases) {
            // Cleared for each page, so the comparison below also proves that one call opens one
            // address and no more.
            g_opened.clear();
            EXPECT_TRUE(OpenWebPage(c.page)) << c.path;
            EXPECT_EQ(g_opened, std::vector<std::string>{std::string("http://127.0.0.1:1/yx/") + c.path}) << web;
        }
    }
    // Without a web address nothing opens, and the player's build says why.
    g_UpdateConfig.web[0] = 0;
    g_opened.clear();
    EXPECT_FALSE(OpenWebPage(WebPage::kDownload));
    EXPECT_TRUE(g_opened.empty());
    EXPECT_NE(in.Log().find("no web address in update.cfg"), std::string::npos);
}

TEST(WebPages, PlacesAndCursorAreas) {
    // Divisions are whole-number ones and drop the half. Page 1 is placed at x = 333 / 2 + 2 = 168
    // and y = 178 / 2 + 21 = 110, while its cursor area starts at 339 / 2 = 169 and 210 / 2 = 105.
    // The size used for centring is not always the size returned: page 2 centres its area as 388 x
    // 347 but reports 386 x 345.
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
        // Compared as lists of numbers, so a mismatch prints all four values at once.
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
    // Names are matched by exact case, and null answers like an unknown name.
    EXPECT_EQ(ExternalDispatchId("notifystarteditcontent"), -1);
    EXPECT_EQ(ExternalDispatchId(nullptr), -1);
}

TEST(WebPages, SecurityPageResults) {
    yxtest::TempDir dir;
    coretest::InFolder in(dir.path());
    std::vector<std::string> sent, scripts, navigated;
    int done = 0;
    // Declared after the locals its callbacks capture by reference, so it is destroyed before
    // them.
    SecurityPageWatcher w;
    w.sendResult = [&](const char* k) { sent.push_back(k); };
    w.setDone = [&] { ++done; };
    w.runScript = [&](const char* s) { scripts.push_back(s); };
    w.navigate = [&](const char* a) { navigated.push_back(a); };
    // The screen name becomes part of the script path: "gameui" gives UI.children.gameui below.
    w.currentScreen = [] { return "gameui"; };
    const std::string base = "https://aq.yxstarwick.example/cn2/done?dna_result_key=";
    w.OnDocumentComplete(base, true);  // nothing after the key: no log line, nothing sent
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(in.Log().find("dna_result_key"), std::string::npos);
    w.OnDocumentComplete(base + "K1", true);
    w.OnDocumentComplete(base + "K1", true);  // the same address again: sent once
    w.OnDocumentComplete(base + "K2", true);
    EXPECT_EQ(sent, (std::vector<std::string>{"K1", "K2"}));
    // One call for K1 and one for K2; neither the empty key nor the repeated address adds to it.
    EXPECT_EQ(done, 2);
    w.OnDocumentComplete(kSecurityIndexAddress, true);
    EXPECT_EQ(scripts, (std::vector<std::string>{"UI.children.gameui.OnCloseSensitiveDlg()"}));
    EXPECT_NE(in.Log().find(kSecurityIndexAddress), std::string::npos);
    w.OnDocumentComplete(kSecurityIndexAddress, false);  // page closed: no script
    EXPECT_EQ(scripts.size(), 1u);
    // The root address leads on to the popup address by navigation, where the index address ran a
    // script.
    w.OnDocumentComplete(kSecurityRootAddress, true);
    EXPECT_EQ(navigated, (std::vector<std::string>{kSecurityPopupAddress}));
}
