/*
 * Looks game files up in a map of package entries first and on the disk second, and hands them out
 * as objects from two fixed pools. Opening an archive fills the map, where each entry points at
 * the reader that can unpack it. One mutex covers the map and the choice of a free object; closing
 * needs no lock, because an atomic flag marks an object free. The functions at the end handle
 * whole files, and the reading ones go straight to the disk when no manager exists.
 */
#include "core/file_mgr.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/disk_path.h"
#include "core/file_path.h"
#include "core/log.h"
#include "core/text_util.h"
#include "platform/safe_file.h"

FileMgr* g_pFileMgr = nullptr;

FileMgr* FileMgr::Instance() { return g_pFileMgr; }

void FileMgr::MakePools() {
    for (auto& f : diskPool_) f = std::make_unique<DiskFile>();
    for (auto& f : packPool_) f = std::make_unique<PackEntryFile>();
}

FileMgr::FileMgr() {
    g_pFileMgr = this;
    std::FILE* cfg = std::fopen(ResolveDiskPath("data\\package.cfg").c_str(), "r");
    if (cfg) {
        char line[256];
        while (std::fgets(line, sizeof line, cfg)) {
            char word[256];
            // Only the first word of a line counts; a blank line gives no word and is skipped.
            if (std::sscanf(line, "%255s", word) != 1) continue;
            char path[256];
            SafeSprintf(path, sizeof path, "data\\%s", word);
            if (!DiskPathExists(path)) continue;
            if (!OpenPackage(path)) LogError("Open package error: %s", path);
        }
        std::fclose(cfg);
    }
    MakePools();
}

FileMgr::FileMgr(const std::vector<std::string>& packages) {
    g_pFileMgr = this;
    for (const std::string& p : packages)
        if (!OpenPackage(p.c_str())) LogError("Open package error: %s", p.c_str());
    MakePools();
}

FileMgr::~FileMgr() {
    // Destroying the pools closes disk files still open, so no object from Open may be used after
    // this.
    for (auto& f : diskPool_) f.reset();
    for (auto& f : packPool_) f.reset();
    for (Package& p : packages_) p.reader->Close();
    packages_.clear();
    // A manager created later may have taken the global over; it is cleared only when it still
    // points here.
    if (g_pFileMgr == this) g_pFileMgr = nullptr;
}

bool FileMgr::OpenPackage(const char* path) {
    if (!path) return false;
    auto reader = std::make_unique<PackageReader>();
    if (!reader->Open(path)) return false;
    // Read the whole directory first: a damaged one refuses the archive as a whole.
    std::vector<PackageEntry> found;
    PackageEntry e;
    // The directory is read before the lock is taken, so other threads can go on opening files
    // meanwhile.
    for (bool more = reader->FirstEntry(&e); more; more = reader->NextEntry(&e)) found.push_back(e);
    if (reader->Damaged()) {
        LogError("package %s: directory damaged after %zu entries", path, found.size());
        return false;
    }
    std::lock_guard<std::mutex> guard(lock_);
    for (const PackageEntry& x : found) {
        if (!reader->EntryFits(x)) {
            LogError("package %s: entry %s lies outside the archive or is too large", path,
                     x.name.c_str());
            continue;
        }
        // The same key from a later archive replaces the earlier entry. The raw reader pointer
        // stays good after the move below, since moving a unique_ptr leaves the reader where it
        // is.
        entries_.insert_or_assign(NormalizePackagePath(x.name),
                                  EntryRef{reader.get(), x.extra, x.offset, x.unpackedSize, x.storedSize});
    }
    Package p;
    p.path = std::string(path).substr(0, 255);
    p.reader = std::move(reader);
    packages_.push_back(std::move(p));
    return true;
}

FileObject* FileMgr::Open(const char* path, int flags) {
    if (!path) return nullptr;
    std::lock_guard<std::mutex> guard(lock_);
    // Writing skips the packages and goes to the disk. While a package holds the same key, a later
    // read still finds the packed entry. flags must not be 0, or the opened object would keep
    // counting as free.
    if (!(flags & kFileWrite)) {
        std::string key = NormalizePackagePath(path);
        auto it = entries_.find(key);
        if (it != entries_.end()) {
            PackEntryFile* f = nullptr;
            for (auto& p : packPool_)
                if (p->IsFree()) {
                    f = p.get();
                    break;
                }
            // Once a path is found in a package there is no falling back on the disk, neither for
            // a full pool nor for a damaged entry.
            if (!f) {
                LogError("FileMgr: no free package file for %s", path);
                return nullptr;
            }
            const EntryRef& r = it->second;
            // The whole entry is unpacked here, so later reads are plain memory copies. The object
            // counts as free until Opened sets its flags; the held lock keeps other threads from
            // picking it meanwhile.
            uint8_t* dest = f->Prepare(r.unpackedSize);
            if (!r.reader->ReadEntry(dest, r.unpackedSize, r.offset, r.storedSize)) {
                // Never hand out content that did not unpack to its full size.
                LogError("FileMgr: package entry %s is damaged", key.c_str());
                f->Close();
                return nullptr;
            }
            f->Opened(key, flags, static_cast<int>(r.unpackedSize));
            return f;
        }
    }
    DiskFile* f = nullptr;
    for (auto& p : diskPool_)
        if (p->IsFree()) {
            f = p.get();
            break;
        }
    if (!f) {
        LogError("FileMgr: no free disk file for %s", path);
        return nullptr;
    }
    return f->OpenOnDisk(path, flags) ? f : nullptr;
}

bool FileMgr::Exists(const char* path, int flags) {
    if (!path) return false;
    std::lock_guard<std::mutex> guard(lock_);
    if ((flags & kExistsInPackage) && entries_.count(NormalizePackagePath(path))) return true;
    if (flags & kExistsOnDisk) return DiskPathExists(path);
    return false;
}

void FileMgr::ForEachEntry(const std::function<void(const std::string&, uint32_t)>& fn) {
    std::lock_guard<std::mutex> guard(lock_);
    // fn runs with the lock held and must not call back into the manager: the mutex is not
    // recursive.
    for (auto& [key, ref] : entries_) fn(key, ref.unpackedSize);
}

size_t FileMgr::EntryCount() {
    std::lock_guard<std::mutex> guard(lock_);
    return entries_.size();
}

namespace {

// The one reader behind both whole-file helpers: grow(n) sizes the buffer and
// returns where the n bytes go. 0 read, 1 cannot open, 2 read failed.
template <typename Buffer>
int ReadWholeGameFile(const std::string& path, Buffer& out) {
    out.clear();
    FileMgr* mgr = FileMgr::Instance();
    if (!mgr) {
        // Opening with ate puts the position at the end, so tellg gives the size before seekg goes
        // back to the start.
        std::ifstream in(ResolveDiskPath(path), std::ios::binary | std::ios::ate);
        if (!in) return 1;
        const std::streamoff size = in.tellg();
        if (size < 0 || !in.seekg(0)) return 2;
        out.resize(static_cast<size_t>(size));
        if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) {
            out.clear();
            return 2;
        }
        return 0;
    }
    FileObject* file = mgr->Open(path.c_str(), kFileRead);
    if (!file) return 1;
    bool ok = true;
    // An empty file skips the read, because DiskFile::Read refuses a length of 0 and would turn it
    // into a read error.
    if (file->size > 0) {
        out.resize(static_cast<size_t>(file->size));
        ok = file->Read(out.data(), file->size);
    }
    file->Close();
    if (!ok) out.clear();
    return ok ? 0 : 2;
}

}  // namespace

bool ReadGameFileBytes(const std::string& path, std::vector<uint8_t>& out) { return ReadWholeGameFile(path, out) == 0; }

bool ReadGameFile(const char* path, std::string& out) {
    out.clear();
    if (!path) {
        LogError("(null) open error");
        return false;
    }
    const int r = ReadWholeGameFile(path, out);
    if (r == 1) LogError("%s open error", path);
    if (r == 2) LogError("%s read error", path);
    return r == 0;
}

bool GameFileExists(const std::string& path) {
    if (FileMgr* mgr = FileMgr::Instance())
        return mgr->Exists(path.c_str(), FileMgr::kExistsInPackage | FileMgr::kExistsOnDisk);
    std::error_code ec;
    return std::filesystem::is_regular_file(ResolveDiskPath(path), ec);
}

bool SaveDiskFile(const std::string& path, const void* bytes, size_t size) {
    platform::SafeFileWriter file;
    // The chain stops at the first failure, so Commit is reached only after a complete write.
    return file.Open(ResolveDiskPath(path)) && file.Write(bytes, size) && file.Commit();
}

bool WriteDiskFile(const std::string& path, const void* bytes, size_t size, bool createDirs) {
    const std::string p = ResolveDiskPath(path);
    if (createDirs) {
        std::filesystem::path parent = std::filesystem::path(p).parent_path();
        // The error is not looked at: if a folder is still missing, the fopen below fails and
        // reports it.
        std::error_code ec;
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    }
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(bytes, 1, size, f) == size;
    // fclose stands first so that it runs even after a failed write. Its result counts too, as
    // buffered bytes may reach the disk only here.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}
