#pragma once
// Folders for the display suites: the test environment's values when set,
// else the ones of the build that made the suite.
#include <cstdlib>
#include <filesystem>

namespace displaytest {

inline std::filesystem::path FromEnv(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::filesystem::path(v) : std::filesystem::path(fallback);
}
inline std::filesystem::path GameDir() { return FromEnv("YX_GAME_DIR", YX_TEST_GAME_DIR); }
inline std::filesystem::path SourceDir() { return FromEnv("YX_SOURCE_DIR", YX_TEST_SOURCE_DIR); }
inline std::filesystem::path BuildDir() { return FromEnv("YX_BUILD_DIR", YX_TEST_BUILD_DIR); }

}  // namespace displaytest
