#pragma once
// The benchmarks that read the demo content run in the built game folder
// (YX_GAME_DIR, else the one this build assembles).
#include <cstdlib>
#include <filesystem>
#include <initializer_list>

namespace bench {

inline std::filesystem::path GameFolder() {
    const char* env = std::getenv("YX_GAME_DIR");
    return env && *env ? std::filesystem::path(env) : std::filesystem::path(YX_BENCH_GAME_DIR);
}

}  // namespace bench

// Enters the game folder; false when it is missing or lacks one of the files.
inline bool EnterBenchGameFolder(std::initializer_list<const char*> required) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::current_path(bench::GameFolder(), ec);
    if (ec) return false;
    for (const char* file : required)
        if (!fs::exists(file)) return false;
    return true;
}
