/*
 * Creates, copies, moves and deletes files and folders on the disk, reads the version number
 * embedded in a program, and keeps a time-stamped session log. The helpers that open or copy to a
 * target make its folder first and then add owner write permission to an existing target. Version
 * text travels from a mark in the binary through two 32-bit words and one decimal number to the
 * displayed string. Paths are resolved for letter case just before the file system is asked.
 */
#include "core/file_util.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>
#include <filesystem>
#include <system_error>

#include "core/disk_path.h"
#include "core/file_path.h"
#include "core/text_util.h"
#include "platform/clock.h"
#include "platform/process.h"

#ifndef YX_VERSION_MAJOR
#define YX_VERSION_MAJOR 0
#define YX_VERSION_MINOR 0
#define YX_VERSION_PATCH 0
#define YX_VERSION_TWEAK 0
#endif

namespace fs = std::filesystem;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Real(const char* path) { return ResolveDiskPath(path ? path : ""); }

void ClearReadOnly(const std::string& real) {
    std::error_code ec;
    fs::permissions(real, fs::perms::owner_write, fs::perm_options::add, ec);
}

// The folder part of a file path: up to its last '\', else its last '/'.
std::string FolderOf(const char* path) {
    // path must not be null; the callers test it first. Only the first 259 bytes are looked at.
    std::string p = std::string(path).substr(0, 259);
    return GetPathDir(p);
}

}  // namespace

int TrimWhitespace(char* text) {
    if (!text) return 0;
    size_t len = std::strlen(text);
    size_t start = 0;
    while (start < len && IsBlank(text[start])) ++start;
    size_t end = len;
    while (end > start && IsBlank(text[end - 1])) --end;
    // The two ranges overlap when blanks are cut in front, hence memmove. "  ab " has start 2 and
    // end 4, so "ab" moves to the front and 2 is returned.
    std::memmove(text, text + start, end - start);
    text[end - start] = 0;
    return static_cast<int>(end - start);
}

void MakeDirs(const char* folder) {
    if (!folder) return;
    std::string copy(folder, strnlen(folder, 259));
    // TrimWhitespace works in place on a terminated text; the resize then drops this NUL together
    // with the trimmed blanks.
    copy.push_back(0);
    copy.resize(static_cast<size_t>(TrimWhitespace(copy.data())));
    std::string p = ToSlashPath(copy);
    if (p.empty()) return;
    // The loop creates a folder at each '/', so the closing one is needed for the last folder:
    // "a/b/" makes "a" and then "a/b".
    if (p.back() != '/') p += '/';
    for (size_t i = 0; i < p.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(p[i]);
        if (b >= 0x81 && b <= 0xFE && i + 1 < p.size()) {
            ++i;
            continue;
        }
        if (b != '/' || i == 0) continue;
        std::error_code ec;
        // Each prefix is resolved anew, so an existing folder in another letter case is entered
        // instead of a second one being made beside it.
        std::string real = ResolveDiskPath(p.substr(0, i));
        if (!fs::exists(real, ec)) fs::create_directory(real, ec);
    }
}

void OpenOutFileWithDirs(std::ofstream& stream, const char* path, std::ios::openmode mode) {
    if (!path) return;
    std::string folder = FolderOf(path);
    if (!folder.empty()) MakeDirs(folder.c_str());
    // Resolved after MakeDirs, so that the folders just made are found. The function reports
    // nothing; the caller has to test the stream.
    std::string real = Real(path);
    if (DiskPathExists(path)) ClearReadOnly(real);
    stream.open(real, mode);
}

bool CopyFileWithDirs(const char* dest, const char* src) {
    if (!dest || !src) return false;
    std::string folder = FolderOf(dest);
    if (!folder.empty()) MakeDirs(folder.c_str());
    std::string to = Real(dest);
    if (DiskPathExists(dest)) ClearReadOnly(to);
    std::error_code ec;
    fs::copy_file(Real(src), to, fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    // copy_file carries the source's permissions over, so a copy of a read-only file would be
    // read-only itself.
    ClearReadOnly(to);
    return true;
}

bool ReplaceFileByMove(const char* dest, const char* src) {
    if (!dest || !src) return false;
    std::error_code ec;
    std::string to = Real(dest);
    if (DiskPathExists(dest)) {
        ClearReadOnly(to);
        fs::remove(to, ec);
    }
    // This call sets ec afresh, so the rename alone decides the result, not the removal before it.
    // A rename cannot cross file systems; both paths must lie on the same one.
    fs::rename(Real(src), to, ec);
    return !ec;
}

void ForceDeleteFile(const char* path) {
    if (!path) return;
    std::string real = Real(path);
    ClearReadOnly(real);
    std::error_code ec;
    fs::remove(real, ec);
}

long long GetFileLength(const char* path) {
    if (!path) return 0;
    std::error_code ec;
    uintmax_t n = fs::file_size(Real(path), ec);
    // A missing file gives 0 just as an empty one does.
    return ec ? 0 : static_cast<long long>(n);
}

bool CopyDirectoryTree(const char* dest, const char* src) {
    if (!dest || !src) return false;
    std::error_code ec;
    fs::directory_iterator it(Real(src), ec);
    if (ec) return false;
    for (const fs::directory_entry& e : it) {
        std::string name = e.path().filename().string();
        // Files and folders whose names start with '.' are left out.
        if (!name.empty() && name[0] == '.') continue;
        std::string from = std::string(src) + "\\" + name;
        std::string to = std::string(dest) + "\\" + name;
        // Results of the single copies are not collected: true means that the source folder could
        // be listed. Target folders arise only through the files copied into them, so an empty
        // folder is not carried over.
        if (e.is_directory(ec))
            CopyDirectoryTree(to.c_str(), from.c_str());
        else
            CopyFileWithDirs(to.c_str(), from.c_str());
    }
    return true;
}

int DeleteDirectoryTree(const char* folder) {
    if (!folder) return -1;
    std::error_code ec;
    std::string real = Real(folder);
    fs::directory_iterator it(real, ec);
    if (ec) return -1;
    for (const fs::directory_entry& e : it) {
        std::string sub = std::string(folder) + "\\" + e.path().filename().string();
        // A link to a folder is removed as a link; following it would empty a folder outside this
        // tree.
        if (e.is_directory(ec) && !e.is_symlink(ec))
            DeleteDirectoryTree(sub.c_str());
        else
            ForceDeleteFile(sub.c_str());
    }
    // remove takes only an empty folder, so anything left inside also ends in -1, and the results
    // above need no check.
    return fs::remove(real, ec) ? 0 : -1;
}

namespace {

constexpr char kVersionMarkKey[] = "YXFILEVERSION=";
constexpr size_t kVersionMarkKeyLength = sizeof kVersionMarkKey - 1;
// "65535.65535.65535.65535" and its terminator.
constexpr size_t kVersionTextMax = 24;

// The text after a mark: four numbers of at most 65535 joined by '.', then a
// NUL or the end of the file. Anything else (the bare search key the reader
// itself carries, a damaged mark) is not a version.
bool ParseVersionText(const char* p, size_t n, uint32_t parts[4]) {
    size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= n || p[i] != '.') return false;
            ++i;
        }
        uint32_t value = 0;
        size_t digits = 0;
        // Six digits cannot overflow the value, and the sixth lets a number such as 655360 be read
        // and then refused by the range test. A seventh digit fails as a missing '.' or end.
        while (i < n && p[i] >= '0' && p[i] <= '9' && digits < 6) {
            value = value * 10 + static_cast<uint32_t>(p[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || value > 0xFFFF) return false;
        parts[part] = value;
    }
    return i == n || p[i] == '\0';
}

}  // namespace

// Every program of this tree carries its version where the reader below
// finds it (the original read a version resource).
__attribute__((used)) extern const char kProgramVersionMark[] = "YXFILEVERSION=" YX_FILE_VERSION;

bool ReadFileVersionWords(const char* path, uint32_t* most, uint32_t* least) {
    if (!path || !*path) return false;
    std::ifstream in(Real(path), std::ios::binary);
    if (!in) return false;
    // Blocks overlap by a mark and its text, so one that straddles two is
    // found whole.
    std::string window;
    std::vector<char> block(1 << 16);
    bool end = false;
    while (!end) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const size_t got = static_cast<size_t>(in.gcount());
        // A short read means that no further block will come.
        end = got < block.size();
        window.append(block.data(), got);
        for (size_t at = window.find(kVersionMarkKey, 0, kVersionMarkKeyLength); at != std::string::npos;
             at = window.find(kVersionMarkKey, at + 1, kVersionMarkKeyLength)) {
            const size_t textAt = at + kVersionMarkKeyLength;
            const size_t available = window.size() - textAt;
            if (!end && available < kVersionTextMax) break;  // the next block completes it
            uint32_t parts[4];
            if (ParseVersionText(window.data() + textAt, std::min(available, kVersionTextMax), parts)) {
                if (most) *most = parts[0] << 16 | parts[1];
                if (least) *least = parts[2] << 16 | parts[3];
                return true;
            }
        }
        // 14 bytes of key and 24 of text: a mark put off by the break above has fewer than 38
        // bytes from its start, so it stays in the window whole, as does a key cut by the block
        // end.
        const size_t keep = kVersionMarkKeyLength + kVersionTextMax;
        if (window.size() > keep) window.erase(0, window.size() - keep);
    }
    return false;
}

int GetFileVersionCode(const char* path) {
    uint32_t most = 0, least = 0;
    if (!ReadFileVersionWords(path, &most, &least)) return -1;
    const int64_t code = int64_t{most >> 16} * 100000000 + int64_t{most & 0xFFFF} * 1000000 +
                         int64_t{least >> 16} * 1000 + int64_t{least & 0xFFFF};
    // Parts too large for one decimal number are no version this client can compare.
    return code > INT32_MAX ? -1 : static_cast<int>(code);
}

std::string FormatVersionNumber(int n) {
    // Negative stands for no version, as GetFileVersionCode returns it, and gives an empty text.
    if (n < 0) return std::string();
    // Takes the decimal number apart again: 102300004 gives 1, 2, 300 and 4, and the text
    // "1.02Version300Build004".
    int major = n / 100000000;
    int minor = (n % 100000000) / 1000000;
    int build = (n % 1000000) / 1000;
    int revision = n % 1000;
    char text[128];
    int len = SafeSprintf(text, sizeof text, "%d.%s%d", major, minor < 10 ? "0" : "", minor);
    std::string out(text, static_cast<size_t>(len > 0 ? len : 0));
    // The first match wins, so the order matters: 300 and up is Version with the full number, 200
    // alone is the plain release, 201 to 299 counts from 200 (250 is Release50), 100 to 199 from
    // 100, and the rest is Alpha.
    if (build > 299)
        SafeSprintf(text, sizeof text, "Version%d", build);
    else if (build == 200)
        SafeSprintf(text, sizeof text, "正式版");
    else if (build > 200)
        SafeSprintf(text, sizeof text, "Release%d", build - 200);
    else if (build >= 100)
        SafeSprintf(text, sizeof text, "Beta%d", build - 100);
    else
        SafeSprintf(text, sizeof text, "Alpha%d", build);
    out += text;
    if (revision != 0) {
        // Pads to three digits: 7 gives Build007 and 42 gives Build042. A revision of 0 is left
        // out.
        SafeSprintf(text, sizeof text, revision < 10 ? "Build00%d" : revision < 100 ? "Build0%d" : "Build%d",
                    revision);
        out += text;
    }
    return out;
}

std::string FormatVersionText(const char* path) { return FormatVersionNumber(GetFileVersionCode(path)); }

std::string BuildInfoText() {
    std::string self = platform::ProgramPath();
    // __TIME__ and __DATE__ tell when this source file was last compiled, which may be earlier
    // than the rest of the program.
    return platform::ProgramFileName() + " 版本号: " + FormatVersionText(self.c_str()) +
           "\n作者: 客户端开发组\n构建时间: " + __TIME__ + " " + __DATE__;
}

SessionLog::SessionLog(const char* path) {
    if (!path) return;
    // The size is checked only here, so a running session may grow past the limit; the next one
    // then starts a new file.
    if (GetFileLength(path) > kMaxSize) ForceDeleteFile(path);
    stream_ = std::make_unique<std::ofstream>(Real(path), std::ios::app | std::ios::binary);
    if (!stream_->is_open()) {
        // A null stream_ means no log; Write and the destructor test for it and do nothing.
        stream_.reset();
        return;
    }
    *stream_ << "\n\n\n";
    Write("开始记录本次LOG!");
}

SessionLog::~SessionLog() {
    if (!stream_) return;
    Write("结束记录本次LOG!");
    stream_->close();
}

void SessionLog::Write(const char* text) {
    if (!stream_ || !text) return;
    platform::LocalTime t = platform::GetLocalTime();
    char stamp[1024];
    SafeSprintf(stamp, sizeof stamp, "[%d-%.2d-%.2d %.2d:%.2d:%.2d.%.3d]", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.millisecond);
    *stream_ << stamp << text << "\n";
    // Flushed line by line, so the lines written so far are kept if the program ends without
    // reaching the destructor.
    stream_->flush();
}
