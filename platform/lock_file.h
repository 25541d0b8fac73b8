#pragma once
// Single-instance lock: an exclusive flock on a file, held while the object
// lives. The lock goes with the process, so a crashed instance never blocks.
//
// Threads: any thread; one object belongs to one owner.
#include <string>

namespace platform {

class LockFile {
public:
    LockFile() = default;
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Creates the file when missing and takes the lock without waiting.
    // False when another holder has it (or the file cannot be opened).
    bool Acquire(const std::string& path);
    void Release();
    bool IsHeld() const { return fd_ >= 0; }
    const std::string& Error() const { return error_; }

private:
    int fd_ = -1;
    std::string error_;
};

}  // namespace platform
