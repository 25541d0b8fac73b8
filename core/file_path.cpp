/*
 * Splits paths into folder, name and extension, builds package keys, hashes paths, and checks or
 * creates them on the disk. The folder and name helpers rest on one scan for the last separator
 * that steps over two-byte GBK characters whole. The buffer forms deliver their text through one
 * copy routine that cuts it to fit and terminates it. The disk helpers resolve the path first, so
 * any letter case finds the file.
 */
#include "core/file_path.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/disk_path.h"
#include "core/text_util.h"

namespace fs = std::filesystem;

namespace {

bool IsLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// Index of the last separator, -1 when none.
long LastSeparator(const char* p, size_t n) {
    long last = -1;
    // The scan has to run forward: whether a 0x5C is a separator or a trail byte shows only when
    // the characters before it have been stepped through.
    for (size_t i = 0; i < n; ++i) {
        unsigned char b = static_cast<unsigned char>(p[i]);
        if (IsLead(b) && i + 1 < n) {
            ++i;
        } else if (b == '/' || b == '\\') {
            last = static_cast<long>(i);
        }
    }
    return last;
}

long LastDot(const std::string& s) {
    // '.' is 0x2E and GBK trail bytes start at 0x40, so a plain search cannot hit half a
    // character.
    size_t dot = s.rfind('.');
    return dot == std::string::npos ? -1 : static_cast<long>(dot);
}

void CopyOut(char* out, int size, const std::string& text) {
    if (!out || size <= 0) return;
    // One byte is kept for the terminator: size 5 turns "abcdef" into "abcd". The cut counts bytes
    // and may split a GBK character.
    size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

}  // namespace

int PathNameOffset(const char* path) {
    if (!path) return 0;
    return static_cast<int>(LastSeparator(path, std::strlen(path)) + 1);
}

std::string GetPathFileName(const std::string& path) {
    // With no separator the -1 becomes 0 and the whole path is the name.
    return path.substr(static_cast<size_t>(LastSeparator(path.data(), path.size()) + 1));
}

std::string GetPathTitle(const std::string& path) {
    std::string name = GetPathFileName(path);
    long dot = LastDot(name);
    return dot < 0 ? name : name.substr(0, static_cast<size_t>(dot));
}

std::string GetPathDir(const std::string& path) {
    return path.substr(0, static_cast<size_t>(LastSeparator(path.data(), path.size()) + 1));
}

std::string GetPathDirOrDot(const std::string& path) {
    std::string dir = GetPathDir(path);
    return dir.empty() ? std::string(".\\") : dir;
}

std::string GetPathExt(const std::string& path) {
    long dot = LastDot(path);
    return dot < 0 ? std::string() : path.substr(static_cast<size_t>(dot));
}

void GetPathFileName(char* out, int size, const char* path) {
    CopyOut(out, size, path ? GetPathFileName(std::string(path)) : std::string());
}

void GetPathTitle(char* out, int size, const char* path) {
    // Ends at the last '.' of the whole text; empty when that lies before the name.
    std::string p = path ? path : "";
    // For "a.b\c" the name starts at 4 and the dot is at 1, so the result is empty, while the
    // string form gives "c".
    long start = LastSeparator(p.data(), p.size()) + 1;
    long dot = LastDot(p);
    long end = dot < 0 ? static_cast<long>(p.size()) : dot;
    CopyOut(out, size, end <= start ? std::string() : p.substr(static_cast<size_t>(start),
                                                                static_cast<size_t>(end - start)));
}

void GetPathDir(char* out, int size, const char* path) {
    CopyOut(out, size, path ? GetPathDir(std::string(path)) : std::string());
}

void GetPathExt(char* out, int size, const char* path) {
    std::string p = path ? path : "";
    long dot = LastDot(p);
    CopyOut(out, size, dot < 0 ? std::string() : p.substr(static_cast<size_t>(dot) + 1));
}

uint32_t PathHashNoCase(const char* path) {
    if (!path) return 0;
    uint32_t sum = 0;
    int shift = 0;
    for (const char* p = path; *p; ++p) {
        char c = *p;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        // The bytes are added at shifts 0, 8, 16, 24 and round again: "AB" gives 0x61 + 0x6200 =
        // 0x6261. The cast through signed char extends the sign of bytes from 0x80 up, whether or
        // not plain char is signed on the platform.
        sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c))) << shift;
        shift = (shift + 8) % 32;
    }
    return sum;
}

std::string NormalizePackagePath(const std::string& path) {
    // Archive names and requested paths both pass through here, which is what lets them meet in
    // the map: "UI/Main.TGA" becomes "ui\main.tga". Paths that differ only after 1023 bytes share
    // a key.
    std::string key = path.substr(0, 1023);
    for (size_t i = 0; i < key.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(key[i]);
        if (IsLead(b) && i + 1 < key.size()) {
            ++i;
        } else if (b == '/') {
            key[i] = '\\';
        } else if (b >= 'A' && b <= 'Z') {
            key[i] = static_cast<char>(b + 32);
        }
    }
    return key;
}

bool DiskPathExists(const char* path) {
    if (!path || !*path) return false;
    std::error_code ec;
    // Folders count as existing too.
    return fs::exists(ResolveDiskPath(path), ec);
}

void CreatePathDirs(const char* path) {
    if (!path) return;
    std::string p = ToSlashPath(path);
    for (size_t i = 0; i < p.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(p[i]);
        if (IsLead(b) && i + 1 < p.size()) {
            ++i;
            continue;
        }
        // A leading '/' has no folder name before it. Text after the last separator is not
        // created: "a/b/c.txt" makes "a" and "a/b".
        if (b != '/' || i == 0) continue;
        std::string prefix = p.substr(0, i < 255 ? i : 255);
        if (!DiskPathExists(prefix.c_str())) {
            std::error_code ec;
            fs::create_directory(ResolveDiskPath(prefix), ec);
        }
    }
    if (DiskPathExists(path)) {
        std::error_code ec;
        fs::permissions(ResolveDiskPath(path), fs::perms::owner_write, fs::perm_options::add, ec);
    }
}
