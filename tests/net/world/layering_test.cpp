// The network and game-API layers sit below the feature modules: they reach
// them only through the seams, never by including their headers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {
// "#include "features/..." with any blanks around '#' and "include".
bool IncludesFeature(const std::string& line) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return false;
    i = line.find_first_not_of(" \t", i + 1);
    // The npos test has to come first: string::compare throws out_of_range for a start past the
    // end, which a line holding only '#' would otherwise cause.
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return false;
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || (line[i] != '"' && line[i] != '<')) return false;
    i = line.find_first_not_of(" \t", i + 1);
    return i != std::string::npos && line.compare(i, 9, "features/") == 0;
}

// Walks root recursively and returns one "path:line" entry per match, lines counted from 1. The
// iterator throws if root can't be opened, so callers make sure the directory exists.
std::vector<std::string> FeatureIncludes(const fs::path& root) {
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
            if (IncludesFeature(line)) found.push_back(e.path().string() + ":" + std::to_string(n));
        }
    }
    return found;
}
}  // namespace

TEST(Layering, NetAndGameApiIncludeNoFeatureHeader) {
    for (const char* folder : {"net", "gameapi"}) {
        const fs::path root = yxtest::SourceDir() / folder;
        // Stops the test with the path in the message before the directory walk can throw on a
        // missing folder.
        ASSERT_TRUE(fs::is_directory(root)) << root;
        const auto found = FeatureIncludes(root);
        EXPECT_TRUE(found.empty()) << folder << " includes features/: " << ::testing::PrintToString(found);
    }
}

// Shows that an empty result above means no such include, not a scan that finds nothing.
TEST(Layering, TheCheckSeesAFeatureInclude) {
    const fs::path dir = fs::path(::testing::TempDir()) / "layering_probe";
    fs::create_directories(dir / "sub");
    // The file sits one level down to exercise the recursion. Its first include must be passed
    // over; the second, with blanks around '#', must match, giving one entry ending in "x.cpp:2".
    yxtest::WriteFile(dir / "sub" / "x.cpp", "#include \"core/log.h\"\n  #  include \"features/social/mail_mgr.h\"\n");
    const auto found = FeatureIncludes(dir);
    // Fatal on a mismatch, because found[0] is read next.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].find("x.cpp:2"), std::string::npos);
    fs::remove_all(dir);
}
