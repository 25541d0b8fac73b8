#pragma once
// The demo tile data set (content/tile) as the tile builder writes it, in a
// folder of its own: the game folder's tile files are the demo maps' ground.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace gfxtest {

// Built once per test program; empty when the builder failed.
inline std::filesystem::path DemoTileFolder() {
    static yxtest::TempDir dir;
    static const bool built = [] {
        const std::string cmd = "python3 '" + (yxtest::SourceDir() / "tools/content/build_pictures.py").string() +
                                "' tiles '" + (yxtest::SourceDir() / "content/tile").string() + "' '" + dir.str() +
                                "' '" + (dir.path() / "work").string() + "' '" +
                                (yxtest::BuildDir() / "tools/yxtile").string() + "' >/dev/null";
        return std::system(cmd.c_str()) == 0;
    }();
    return built ? dir.path() : std::filesystem::path();
}

}  // namespace gfxtest
