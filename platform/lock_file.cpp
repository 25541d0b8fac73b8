/*
 * Holds an exclusive flock on an open descriptor. Acquire first drops any lock the object has,
 * then keeps the new descriptor only when the lock was granted; Release or destruction gives it up
 * and leaves the file on disk.
 */
#include "platform/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

LockFile::~LockFile() { Release(); }

bool LockFile::Acquire(const std::string& path) {
    Release();
    error_.clear();
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error_ = "open " + path + ": " + std::strerror(errno);
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error_ = errno == EWOULDBLOCK ? "held by another instance" : std::string(std::strerror(errno));
        close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void LockFile::Release() {
    if (fd_ >= 0) {
        flock(fd_, LOCK_UN);
        close(fd_);
        fd_ = -1;
    }
}

}  // namespace platform
