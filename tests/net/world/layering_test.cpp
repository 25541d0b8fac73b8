// The network and game-API layers sit below the feature modules: they reach
// them only through the seams, never by including their headers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {
std::vector<std::string> FeatureIncludes(const fs::path& root) {
    static const std::regex include(R"re(^\s*#\s*include\s*["<]\s*features/)re");
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        const std::string ext = e.path().extension().string();
        if (ext != ".h" && ext != ".cpp" && ext != ".hpp" && ext != ".inc") continue;
        std::ifstream in(e.path());
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            ++n;
            if (std::regex_search(line, include)) found.push_back(e.path().string() + ":" + std::to_string(n));
        }
    }
    return found;
}
}  // namespace

TEST(Layering, NetAndGameApiIncludeNoFeatureHeader) {
    for (const char* folder : {"net", "gameapi"}) {
        const fs::path root = yxtest::SourceDir() / folder;
        ASSERT_TRUE(fs::is_directory(root)) << root;
        const auto found = FeatureIncludes(root);
        EXPECT_TRUE(found.empty()) << folder << " includes features/: " << ::testing::PrintToString(found);
    }
}

TEST(Layering, TheCheckSeesAFeatureInclude) {
    const fs::path dir = fs::path(::testing::TempDir()) / "layering_probe";
    fs::create_directories(dir / "sub");
    yxtest::WriteFile(dir / "sub" / "x.cpp", "#include \"core/log.h\"\n  #  include \"features/social/mail_mgr.h\"\n");
    const auto found = FeatureIncludes(dir);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].find("x.cpp:2"), std::string::npos);
    fs::remove_all(dir);
}
