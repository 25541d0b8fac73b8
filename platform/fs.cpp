/*
 * File access for paths that may carry Windows separators and the wrong letter case. Most
 * operations first turn their path into the spelling found on disk through Existing and
 * ResolvePath, then make the system call. ResolvePath tries the exact spelling first and otherwise
 * walks the path part by part, asking FindInFolder, whose folder listings are cached for the
 * process under g_cacheLock. Paths are treated as GBK bytes, so the second byte of a character is
 * not mistaken for a letter or a backslash.
 */
#include "platform/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "platform/diagnostics.h"

namespace platform {

namespace {

namespace stdfs = std::filesystem;

// ASCII case folding that leaves the trail byte of a GBK character alone:
// trail bytes 0x40..0x7E look like letters but are not.
std::string FoldName(const std::string& name) {
    std::string out = name;
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        // A lead byte makes the loop step over its trail byte too: 0x81 0x41 stays as it is,
        // although 0x41 alone is 'A'. A lead byte at the very end has no partner and is kept.
        if (c >= 0x81 && c <= 0xFE && i + 1 < out.size()) {
            ++i;
            continue;
        }
        if (c >= 'A' && c <= 'Z') out[i] = char(c - 'A' + 'a');
    }
    return out;
}

struct FolderListing {
    // The folder's modification time when it was read; -1 marks a listing not filled yet.
    int64_t mtimeNs = -1;
    std::unordered_map<std::string, std::string> byFolded;  // folded name -> real name
};

// Guards g_cache and the listings in it. FindInFolder keeps a reference into the map, so it holds
// the lock until it has copied the name out.
std::mutex g_cacheLock;
std::unordered_map<std::string, FolderListing> g_cache;

int64_t MtimeNs(const struct stat& st) { return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec; }

// The real name of `name` inside `folder`, looked up without regard to case.
bool FindInFolder(const std::string& folder, const std::string& name, std::string* real) {
    struct stat st {};
    if (stat(folder.empty() ? "." : folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    std::lock_guard<std::mutex> guard(g_cacheLock);
    FolderListing& listing = g_cache[folder];
    // Adding, removing or renaming an entry changes the folder's mtime, which makes the listing
    // stale. The time stored was taken before the scan, so a change during the scan that moves the
    // mtime causes another read at the next lookup.
    if (listing.mtimeNs != MtimeNs(st)) {
        listing.byFolded.clear();
        listing.mtimeNs = MtimeNs(st);
        DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
        if (!dir) return false;
        while (dirent* e = readdir(dir)) {
            std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            std::string folded = FoldName(n);
            auto it = listing.byFolded.find(folded);
            // Two spellings of one name: the smaller one wins, so the choice is stable.
            if (it == listing.byFolded.end() || n < it->second) listing.byFolded[folded] = n;
        }
        closedir(dir);
    }
    auto it = listing.byFolded.find(FoldName(name));
    if (it == listing.byFolded.end()) return false;
    *real = it->second;
    return true;
}

bool StatPath(const std::string& path, struct stat* st) { return stat(path.c_str(), st) == 0; }

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// The path to use for an existing file: resolved when it exists in another case.
std::string Existing(const std::string& path) {
    std::string out;
    ResolvePath(path, &out);
    return out;
}

}  // namespace

std::string NormalizeSeparators(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    bool trail = false;  // the next byte ends a GBK character: never a separator
    bool lastWasSeparator = false;
    for (char c : path) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (trail || (u >= 0x81 && u <= 0xFE)) {
            out.push_back(c);
            // Flips on at a lead byte and off at the trail byte after it. In 0x81 0x5C the second
            // byte equals '\\' but belongs to the character and is copied unchanged.
            trail = !trail;
            lastWasSeparator = false;
            continue;
        }
        char d = c == '\\' ? '/' : c;
        // A run of separators becomes one, also when mixed: a\\/b gives a/b.
        if (d == '/' && lastWasSeparator) continue;
        lastWasSeparator = d == '/';
        out.push_back(d);
    }
    return out;
}

// With "DATA/new/a.txt" and only a folder "data" on disk, the first part becomes "data", "new" is
// not found, and the rest is appended as given: the result is "data/new/a.txt" and false. The
// output is set on failure too, which callers that create files rely on.
bool ResolvePath(const std::string& path, std::string* out) {
    std::string norm = NormalizeSeparators(path);
    struct stat st {};
    if (norm.empty()) {
        if (out) *out = norm;
        return false;
    }
    if (StatPath(norm, &st)) {  // exact spelling: the common, cheap case
        if (out) *out = norm;
        return true;
    }
    std::string result = norm[0] == '/' ? "/" : "";
    size_t pos = norm[0] == '/' ? 1 : 0;
    bool found = true;
    while (pos <= norm.size()) {
        size_t next = norm.find('/', pos);
        if (next == std::string::npos) next = norm.size();
        std::string part = norm.substr(pos, next - pos);
        bool last = next >= norm.size();
        pos = next + 1;
        if (part.empty()) {
            if (last) break;
            continue;
        }
        // After the first missing part there is nothing left to look up. "." and ".." are kept as
        // they are, since FindInFolder leaves them out of its listings.
        if (!found || part == "." || part == "..") {
            result = Join(result, part);
        } else {
            std::string candidate = Join(result, part);
            std::string real;
            // The given spelling wins over a case-insensitive match, so two names that differ only
            // in case both stay reachable.
            if (StatPath(candidate, &st)) {
                result = candidate;
            } else if (FindInFolder(result, part, &real)) {
                result = Join(result, real);
            } else {
                result = candidate;
                found = false;
            }
        }
        if (last) break;
    }
    // The walk drops a trailing separator; it is put back so that the path keeps its form.
    if (!norm.empty() && norm.back() == '/' && (result.empty() || result.back() != '/')) result.push_back('/');
    // The whole path is checked once more, because "." and ".." were not looked up and a trailing
    // '/' is valid only after a folder.
    if (found) found = StatPath(result, &st);
    if (out) *out = result;
    return found;
}

std::string ResolvePath(const std::string& path) {
    std::string out;
    ResolvePath(path, &out);
    return out;
}

bool PathExists(const std::string& path) { return ResolvePath(path, nullptr); }

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return StatPath(Existing(path), &st) && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return StatPath(Existing(path), &st) && S_ISREG(st.st_mode);
}

int64_t FileSize(const std::string& path) {
    struct stat st {};
    if (!StatPath(Existing(path), &st)) return -1;
    return int64_t(st.st_size);
}

bool SetNormalAttributes(const std::string& path) {
    std::string p = Existing(path);
    struct stat st {};
    if (!StatPath(p, &st)) return false;
    // Adds read and write permission for the owner and keeps the other mode bits.
    return chmod(p.c_str(), st.st_mode | S_IWUSR | S_IRUSR) == 0;
}

bool DeleteFile(const std::string& path) {
    std::string p = Existing(path);
    struct stat st {};
    // Folders are refused here, as is a link that leads to one; RemoveTree handles folders.
    if (!StatPath(p, &st) || S_ISDIR(st.st_mode)) return false;
    return unlink(p.c_str()) == 0;
}

bool MoveFile(const std::string& from, const std::string& to) {
    std::string src = Existing(from);
    std::string dst = Existing(to);
    if (rename(src.c_str(), dst.c_str()) == 0) return true;
    // rename cannot cross file systems. Only that error falls back to copying and then deleting
    // the source; if the deletion fails the result is false and both files exist.
    if (errno != EXDEV) return false;
    if (!CopyFile(src, dst, true)) return false;
    return unlink(src.c_str()) == 0;
}

bool CopyFile(const std::string& from, const std::string& to, bool overwrite) {
    std::error_code ec;
    std::string dst = Existing(to);
    // A read-only target could not be opened for overwriting, so it is made writable first. The
    // result is ignored because the target may not exist yet.
    if (overwrite) SetNormalAttributes(dst);
    auto opts = overwrite ? stdfs::copy_options::overwrite_existing : stdfs::copy_options::none;
    return stdfs::copy_file(Existing(from), dst, opts, ec) && !ec;
}

bool MakeDirs(const std::string& path) {
    std::string norm = Existing(path);
    if (norm.empty()) return false;
    std::error_code ec;
    stdfs::create_directories(norm, ec);
    // Judged by the outcome and not by the call's result, since create_directories returns false
    // when the folder is already there.
    return IsDirectory(norm);
}

bool RemoveTree(const std::string& path) {
    std::string p = Existing(path);
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link still counts as existing;
    // remove_all then removes a link itself and not what it points to.
    if (!stdfs::exists(stdfs::symlink_status(p, ec))) return false;
    stdfs::remove_all(p, ec);
    return !ec;
}

std::vector<DirEntry> ListDir(const std::string& path, bool* ok) {
    std::vector<DirEntry> out;
    std::string folder = Existing(path);
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) {
        if (ok) *ok = false;
        return out;
    }
    while (dirent* e = readdir(dir)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        DirEntry entry;
        entry.name = n;
        struct stat st {};
        // An entry that cannot be examined, such as a dangling link, stays in the list with the
        // default values of DirEntry.
        if (StatPath(Join(folder, n), &st)) {
            entry.isDir = S_ISDIR(st.st_mode);
            entry.size = entry.isDir ? 0 : uint64_t(st.st_size);
            entry.mtime = int64_t(st.st_mtim.tv_sec);
        }
        out.push_back(std::move(entry));
    }
    closedir(dir);
    // readdir gives no fixed order; sorting by bytes makes the result repeatable.
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    if (ok) *ok = true;
    return out;
}

std::string TempFolder() {
    const char* t = std::getenv("TMPDIR");
    std::string dir = t && *t ? t : "/tmp";
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// Picks a name without creating the file. Process id and counter keep names apart between
// processes and calls: prefix "wq" in process 412 first gives "wq412-0".
std::string MakeTempPath(const std::string& prefix) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof(name), "%d-%u", int(getpid()), counter.fetch_add(1));
        std::string path = TempFolder() + "/" + (prefix.empty() ? "tmp" : prefix) + name;
        struct stat st {};
        if (!StatPath(path, &st)) return path;
    }
    return TempFolder() + "/" + prefix;
}

bool ReadWholeFile(const std::string& path, std::string* bytes) {
    std::string p = Existing(path);
    int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string data;
    // Read straight into a string of the file's size; a file that grows
    // meanwhile is read on to its end.
    struct stat st {};
    size_t used = 0;
    if (fstat(fd, &st) == 0 && st.st_size > 0) data.resize(size_t(st.st_size));
    for (;;) {
        // There must be room left before each read, as a read of zero bytes also returns 0 and
        // would look like the end. A file of 100 bytes is read in full, the buffer grows to 65636,
        // the next read returns 0 and the string is cut back to 100. This also covers files that
        // report size 0 but have contents.
        if (used == data.size()) data.resize(used + 65536);
        ssize_t n = read(fd, data.data() + used, data.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return false;
        }
        if (n == 0) break;
        used += size_t(n);
    }
    close(fd);
    data.resize(used);
    *bytes = std::move(data);
    return true;
}

MappedFile::~MappedFile() {
    if (data_) munmap(data_, size_);
}

// The earlier mapping is released first, so even a failed Open leaves the object empty and
// pointers into the old data invalid.
bool MappedFile::Open(const std::string& path) {
    if (data_) munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
    const std::string p = Existing(path);
    const int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // mmap rejects a length of zero, so an empty file succeeds with a null data_ and size 0.
    if (ok && st.st_size > 0) {
        void* m = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (m == MAP_FAILED) {
            ok = false;
        } else {
            data_ = static_cast<uint8_t*>(m);
            size_ = size_t(st.st_size);
        }
    }
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    return ok;
}

// Writes a temporary file beside the target and renames it over the target, so a reader sees
// either the old contents or the new. Being in the same folder keeps the rename within one file
// system; process id and counter keep concurrent writers off each other's temporary file.
bool WriteFileAtomic(const std::string& path, const std::string& bytes) {
    std::string target = Existing(path);
    static std::atomic<unsigned> counter{0};
    std::string tmp = target + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        ReportError("cannot write %s", tmp.c_str());
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, so the loop goes on from where it stopped.
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            unlink(tmp.c_str());
            ReportError("cannot write %s", tmp.c_str());
            return false;
        }
        done += size_t(n);
    }
    // The data is forced to disk before the rename, so that a system crash does not leave the new
    // name on incomplete contents. close comes first in the next expression so that it runs even
    // when fsync failed.
    bool ok = fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(tmp.c_str(), target.c_str()) != 0) {
        unlink(tmp.c_str());
        ReportError("cannot replace %s", target.c_str());
        return false;
    }
    return true;
}

}  // namespace platform
