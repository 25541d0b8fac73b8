#pragma once
// Files written whole or not at all, and private scratch files.
//
// SafeFileWriter writes to a fresh mkstemp name beside its target and renames
// it into place only when every write, the flush and the close succeeded; any
// failure (or a writer dropped before Commit) deletes the partial file.
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

class SafeFileWriter {
public:
    SafeFileWriter() = default;
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Creates the target's folders and the working file; false on failure.
    bool Open(const std::string& target);
    // False once any write has failed (later writes do nothing).
    bool Write(const void* data, size_t size);
    // Flushes, closes and renames onto the target; false (and no file left)
    // on any failure.
    bool Commit();
    // Deletes the working file.
    void Abandon();
    bool ok() const { return fd_ >= 0 && ok_; }

    // Tests: fail the write that would pass this many bytes in total, or the
    // close (-1 / false: no fault).
    static void SetFaultsForTests(int64_t failAfterBytes, bool failClose);

private:
    bool Flush();
    int fd_ = -1;
    bool ok_ = false;
    std::string target_, working_;
    int64_t written_ = 0;
    char buffer_[1 << 16];
    size_t used_ = 0;
};

// A private (0600) scratch file in folder holding these bytes, opened for
// reading at its start and already unlinked, so nothing is left behind.
// Null on failure.
std::FILE* OpenPrivateCopy(const std::string& folder, const void* data, size_t size);

}  // namespace platform
