#pragma once
// Small helpers shared by the test suites.
#include <filesystem>
#include <string>

namespace yxtest {

// A fresh, empty folder under the build tree, removed when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
private:
    std::filesystem::path path_;
};

// Whole-file helpers for fixtures.
std::string ReadFile(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, const std::string& bytes);

// Folders handed to the tests through the environment (see YxBuild.cmake).
std::filesystem::path SourceDir();
std::filesystem::path BuildDir();
std::filesystem::path GameDir();

// The text of the README's section headed "## <title>" (up to the next such
// heading); empty when there is none.
std::string ReadmeSection(const std::string& title);

}  // namespace yxtest
