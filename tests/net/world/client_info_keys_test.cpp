// Every client-info name the world-message handlers look up is in the demo
// content's clientinfo.txt (a missing one would show "Unknown Client Info").
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {
std::set<std::string> LookedUp(const fs::path& folder) {
    static const std::regex call(R"re(GetCLInfo(?:Text|Int|Value)\s*\(\s*"([^"]+)")re");
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().extension() != ".cpp") continue;
        const std::string text = yxtest::ReadFile(e.path());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it)
            names.insert((*it)[1].str());
    }
    return names;
}

std::set<std::string> Defined(const std::string& clientInfo) {
    static const std::regex entry(R"re(^\s*([A-Za-z0-9_]+)\s*=)re", std::regex::multiline);
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(clientInfo.begin(), clientInfo.end(), entry); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1].str());
    return names;
}
}  // namespace

TEST(WorldClientInfo, EveryNameTheHandlersLookUpExists) {
    const fs::path file = yxtest::SourceDir() / "content/package/res/clientinfo.txt";
    ASSERT_TRUE(fs::exists(file)) << file;
    const std::set<std::string> defined = Defined(yxtest::ReadFile(file));
    const std::set<std::string> used = LookedUp(yxtest::SourceDir() / "net/world");
    ASSERT_FALSE(used.empty()) << "no look-ups found: the scan is broken";
    for (const std::string& name : used) EXPECT_TRUE(defined.count(name)) << name << " is not in clientinfo.txt";
}

TEST(WorldClientInfo, TheScanFindsLookUps) {
    yxtest::TempDir dir;
    yxtest::WriteFile(dir / "a.cpp", "x = GetCLInfoText(\"alpha\"); y = GetCLInfoInt( \"beta\" );\n");
    EXPECT_EQ(LookedUp(dir.path()), (std::set<std::string>{"alpha", "beta"}));
    EXPECT_EQ(Defined("error = {\r\n    alpha = \"a\",\r\n}\r\nvalue = {\r\n beta = 3,\r\n}\r\n"),
              (std::set<std::string>{"error", "alpha", "value", "beta"}));
}
