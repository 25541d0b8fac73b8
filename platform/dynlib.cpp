/*
 * Wraps dlopen, dlsym and dlclose in an owning object and maps Windows library names to shared
 * objects on disk. The object holds at most one handle, which Open replaces and Close or the
 * destructor releases; failures leave their text in error_. Addresses from Symbol are valid only
 * while the library stays loaded.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>

#include <utility>

#include "platform/fs.h"
#include "platform/process.h"

namespace platform {

DynamicLibrary::~DynamicLibrary() { Close(); }

// Emptying the other handle keeps its destructor from closing the library this object now owns.
DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      path_(std::move(other.path_)),
      error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool DynamicLibrary::Open(const std::string& path) {
    Close();
    error_.clear();
    path_ = path;
    if (path.empty()) {
        error_ = "no library path";
        return false;
    }
    // A name without a folder would make dlopen search the system paths.
    std::string explicitPath = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call, and RTLD_LOCAL keeps
    // the library's symbols out of the lookup of libraries loaded afterwards.
    handle_ = dlopen(explicitPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* e = dlerror();
        error_ = e ? e : "cannot load " + path;
        return false;
    }
    return true;
}

void DynamicLibrary::Close() {
    if (handle_) {
        dlclose(handle_);
        handle_ = nullptr;
    }
}

void* DynamicLibrary::Symbol(const char* name) {
    if (!handle_) {
        error_ = "library not loaded";
        return nullptr;
    }
    if (!name || !*name) {
        error_ = "no symbol name";
        return nullptr;
    }
    // Clears any older error, so that the text read after dlsym belongs to this lookup. A symbol
    // may legally have a null address, which is why the error text is checked as well as the
    // pointer.
    dlerror();
    void* address = dlsym(handle_, name);
    const char* e = dlerror();
    if (e || !address) {
        error_ = e ? e : std::string("symbol ") + name + " is null";
        return nullptr;
    }
    return address;
}

std::string MapLibraryName(const std::string& windowsName, const std::string& folder) {
    std::string base = NormalizeSeparators(windowsName);
    size_t slash = base.rfind('/');
    if (slash != std::string::npos) base = base.substr(slash + 1);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos) {
        // Only .dll and .so are dropped, in any case; another ending stays part of the name, so
        // "Foo.v2" gives "Foo.v2.so".
        std::string ext = base.substr(dot);
        for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (ext == ".dll" || ext == ".so") base.resize(dot);
    }
    if (!base.empty() && base[0] >= 'a' && base[0] <= 'z') base[0] = char(base[0] - 'a' + 'A');
    std::string dir = folder.empty() ? ProgramFolder() : NormalizeSeparators(folder);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::string wanted = dir + "/" + base + ".so";
    std::string found;
    if (ResolvePath(wanted, &found)) return found;
    return wanted;
}

}  // namespace platform
