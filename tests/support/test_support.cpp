/*
 * Finds the folders and files the test suites work with. The folder getters read an environment
 * variable at each call, and the README lookup goes through the source folder and the whole-file
 * reader. Scratch folders get random names under one shared base and are deleted with their owner.
 */
#include "tests/support/test_support.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace yxtest {

// A variable set to the empty string counts as unset.
static fs::path EnvPath(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return fs::path(v && *v ? v : fallback);
}

fs::path SourceDir() { return EnvPath("YX_SOURCE_DIR", "."); }
fs::path BuildDir() { return EnvPath("YX_BUILD_DIR", "."); }
fs::path GameDir() { return EnvPath("YX_GAME_DIR", "game"); }

TempDir::TempDir() {
    std::random_device rd;
    fs::path base = fs::temp_directory_path() / "yxtest";
    fs::create_directories(base);
    for (int i = 0; i < 100; ++i) {
        fs::path p = base / ("t" + std::to_string(rd()));
        // create_directory returns false when the name already exists, so a clash draws a new
        // number and an existing folder is never adopted.
        if (fs::create_directory(p)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing out of the destructor.
    fs::remove_all(path_, ec);
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string ReadmeSection(const std::string& title) {
    const std::string readme = ReadFile(SourceDir() / "README.md");
    const std::string head = "\n## " + title + "\n";
    const size_t at = readme.find(head);
    if (at == std::string::npos) return std::string();
    const size_t end = readme.find("\n## ", at + head.size());
    return readme.substr(at + head.size(), end == std::string::npos ? std::string::npos : end - at - head.size());
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    // A bare file name has no parent folder to create.
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace yxtest
