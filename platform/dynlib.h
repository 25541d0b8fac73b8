#pragma once
// Run-time loaded libraries (the display back ends and the like).
//
// Threads: any thread; one DynamicLibrary object belongs to one owner.
#include <string>

namespace platform {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    explicit DynamicLibrary(const std::string& path) { Open(path); }
    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads the library at exactly this path (never a search); closes any
    // library held before. False with Error() on failure.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }
    const std::string& Path() const { return path_; }

    // Address of an exported symbol, nullptr with Error() when missing.
    void* Symbol(const char* name);
    template <class F>
    F Function(const char* name) {
        return reinterpret_cast<F>(Symbol(name));
    }
    const std::string& Error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string path_;
    std::string error_;
};

// Maps a Windows library name to the shared object in a folder: "kestrix.dll"
// -> "<folder>/Kestrix.so". The file is looked up case-insensitively, so any
// spelling on disk is found; when none exists the result names "<Base>.so"
// with a capital first letter. An empty folder means the program folder.
std::string MapLibraryName(const std::string& windowsName, const std::string& folder = std::string());

}  // namespace platform
