#include "gfx/game_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

std::string DiskPath(const std::string& path) {
    std::string p = path;
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

bool ReadGameFileBytes(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    std::ifstream in(DiskPath(path), std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

bool GameFileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(DiskPath(path), ec);
}

bool WriteDiskFile(const std::string& path, const void* bytes, size_t size, bool createDirs) {
    std::string p = DiskPath(path);
    if (createDirs) {
        fs::path parent = fs::path(p).parent_path();
        std::error_code ec;
        if (!parent.empty()) fs::create_directories(parent, ec);
    }
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(bytes, 1, size, f) == size;
    ok = std::fclose(f) == 0 && ok;
    return ok;
}
