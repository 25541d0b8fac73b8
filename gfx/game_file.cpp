/*
 * Reads, probes and writes whole files. Reading and probing go through the file manager when there
 * is one and otherwise straight to the disk, while writing goes to the disk in either case. Every
 * disk path passes through DiskPath first.
 */
#include "gfx/game_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/disk_path.h"
#include "core/file_mgr.h"

namespace fs = std::filesystem;

std::string DiskPath(const std::string& path) { return ResolveDiskPath(path); }

bool ReadGameFileBytes(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    FileMgr* mgr = FileMgr::Instance();
    if (!mgr) {
        // No file manager (tools, tests): the disk alone.
        std::ifstream in(DiskPath(path), std::ios::binary | std::ios::ate);
        if (!in) return false;
        // The stream was opened at its end, so the position is the file size.
        const std::streamoff size = in.tellg();
        if (size < 0 || !in.seekg(0)) return false;
        out.resize(static_cast<size_t>(size));
        return size == 0 || static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size));
    }
    FileObject* file = mgr->Open(path.c_str(), kFileRead);
    if (!file) return false;
    bool ok = true;
    // An empty file is a success with an empty out, not a failure.
    if (file->size > 0) {
        out.resize(static_cast<size_t>(file->size));
        ok = file->Read(out.data(), file->size);
    }
    file->Close();
    if (!ok) out.clear();
    return ok;
}

bool GameFileExists(const std::string& path) {
    if (FileMgr* mgr = FileMgr::Instance())
        return mgr->Exists(path.c_str(), FileMgr::kExistsInPackage | FileMgr::kExistsOnDisk);
    std::error_code ec;
    return fs::is_regular_file(DiskPath(path), ec);
}

bool WriteDiskFile(const std::string& path, const void* bytes, size_t size, bool createDirs) {
    std::string p = DiskPath(path);
    if (createDirs) {
        fs::path parent = fs::path(p).parent_path();
        std::error_code ec;
        // A folder that cannot be made is not reported here; the fopen below then fails and gives
        // false.
        if (!parent.empty()) fs::create_directories(parent, ec);
    }
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(bytes, 1, size, f) == size;
    // fclose stands first so that the file is closed even after a short write, and its result
    // counts because it flushes the buffered bytes.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}
