/*
 * Builds a file's contents under a temporary name and renames it over the target once they are
 * complete. Bytes pass from Write through a 64 KiB buffer to Flush, and Commit does the last
 * flush, sync, close and rename. The first failed write clears ok_, after which Write and Commit
 * fail until the next Open. OpenPrivateCopy shares only the write loop.
 */
#include "platform/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/fs.h"

namespace platform {
namespace {

int64_t g_failAfter = -1;
bool g_failClose = false;

bool WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

void SafeFileWriter::SetFaultsForTests(int64_t failAfterBytes, bool failClose) {
    g_failAfter = failAfterBytes;
    g_failClose = failClose;
}

SafeFileWriter::~SafeFileWriter() { Abandon(); }

bool SafeFileWriter::Open(const std::string& target) {
    Abandon();
    target_ = NormalizeSeparators(target);
    const std::string folder = FolderOf(target_);
    if (!MakeDirs(folder)) return false;
    working_ = target_ + ".XXXXXX";
    fd_ = ::mkstemp(working_.data());
    if (fd_ < 0) {
        working_.clear();
        return false;
    }
    ::fchmod(fd_, 0644);
    ok_ = true;
    written_ = 0;
    used_ = 0;
    return true;
}

bool SafeFileWriter::Flush() {
    if (!ok()) return false;
    if (used_ == 0) return true;
    size_t n = used_;
    bool fault = false;
    if (g_failAfter >= 0 && written_ + int64_t(n) > g_failAfter) {
        // With a limit of 70000 and 65536 bytes written, a flush of 10000 writes 4464 and then
        // fails, leaving a partial file behind for the cleanup to handle.
        n = size_t(g_failAfter > written_ ? g_failAfter - written_ : 0);
        fault = true;
    }
    if (!WriteAll(fd_, reinterpret_cast<const uint8_t*>(buffer_), n) || fault) {
        ok_ = false;
        return false;
    }
    written_ += int64_t(n);
    used_ = 0;
    return true;
}

bool SafeFileWriter::Write(const void* data, size_t size) {
    if (!ok()) return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        // Flushes only when more bytes arrive, so exactly 65536 bytes stay in memory. True here
        // means accepted, not on disk: a write error may first show in Commit.
        if (used_ == sizeof buffer_ && !Flush()) return false;
        const size_t n = std::min(size, sizeof buffer_ - used_);
        std::memcpy(buffer_ + used_, p, n);
        used_ += n;
        p += n;
        size -= n;
    }
    return true;
}

bool SafeFileWriter::Commit() {
    if (!Flush()) {
        Abandon();
        return false;
    }
    bool good = ::fsync(fd_) == 0;
    // close stands first in the expression so the descriptor is released even when fsync failed.
    good = ::close(fd_) == 0 && good && !g_failClose;
    fd_ = -1;
    if (!good || ::rename(working_.c_str(), target_.c_str()) != 0) {
        ::unlink(working_.c_str());
        working_.clear();
        ok_ = false;
        return false;
    }
    // The working name is gone after the rename, so Abandon must find nothing left to unlink.
    working_.clear();
    ok_ = false;
    return true;
}

void SafeFileWriter::Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!working_.empty()) ::unlink(working_.c_str());
    working_.clear();
    ok_ = false;
}

std::FILE* OpenPrivateCopy(const std::string& folder, const void* data, size_t size) {
    std::string name = NormalizeSeparators(folder.empty() ? std::string(".") : folder);
    if (name.back() != '/') name += '/';
    name += "wqreccps.XXXXXX";
    const int fd = ::mkstemp(name.data());  // 0600
    if (fd < 0) return nullptr;
    const bool written = WriteAll(fd, static_cast<const uint8_t*>(data), size);
    // Opening by name gives the stream its own offset at byte 0, while fd stands at the end. It
    // has to precede the unlink; the data then lives until the stream is closed.
    std::FILE* f = written ? std::fopen(name.c_str(), "rb") : nullptr;
    ::unlink(name.c_str());
    ::close(fd);
    return f;
}

}  // namespace platform
