// The feature layer sits above the world, the network and the game API:
// none of those includes a feature header, and the social modules never
// include the item modules (they reach them through features/base).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Offenders(const std::string& folder, const std::vector<std::string>& forbidden) {
    std::vector<std::string> found;
    const fs::path root = fs::path(YX_SOURCE_ROOT) / folder;
    if (!fs::exists(root)) return {"missing folder " + folder};
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("#include", 0) != 0) continue;
            for (const std::string& f : forbidden)
                if (line.find("\"" + f) != std::string::npos) found.push_back(entry.path().string() + ": " + line);
        }
    }
    return found;
}

TEST(FeatureLayering, LowerLayersNeverIncludeFeatures) {
    for (const char* folder : {"platform", "core", "gfx", "ui", "world", "net", "gameapi"})
        EXPECT_EQ(Offenders(folder, {"features/"}), std::vector<std::string>{}) << folder;
}

// Each layer of the chain world <- net <- gameapi <- features <- app reaches
// up only through seams installed from above.
TEST(FeatureLayering, EachLayerIncludesOnlyThoseBelowIt) {
    EXPECT_EQ(Offenders("world", {"net/", "gameapi/", "app/"}), std::vector<std::string>{});
    EXPECT_EQ(Offenders("net", {"gameapi/", "app/"}), std::vector<std::string>{});
    EXPECT_EQ(Offenders("gameapi", {"app/"}), std::vector<std::string>{});
    EXPECT_EQ(Offenders("features", {"app/"}), std::vector<std::string>{});
}

TEST(FeatureLayering, SocialNeverIncludesItemsAndBaseNeitherOfThem) {
    EXPECT_EQ(Offenders("features/social", {"features/items/"}), std::vector<std::string>{});
    EXPECT_EQ(Offenders("features/base", {"features/items/", "features/social/"}), std::vector<std::string>{});
}

}  // namespace
