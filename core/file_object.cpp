/*
 * Implements the two kinds of file object the manager hands out: one works on an open disk stream,
 * the other on a memory buffer holding a whole unpacked package entry. Opening fills in the other
 * fields and stores flags last; Close cleans up before it clears them, so another thread never
 * picks a half-closed object. A package entry goes through Prepare, the filling of the buffer and
 * Opened before it can be read.
 */
#include "core/file_object.h"

#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include "core/disk_path.h"
#include "core/file_path.h"
#include "core/log.h"

std::string FileObject::GetFileName() const { return GetPathFileName(path); }
std::string FileObject::GetTitle() const { return GetPathTitle(path); }
std::string FileObject::GetDirectory() const { return GetPathDir(path); }

DiskFile::~DiskFile() {
    if (stream_) std::fclose(stream_);
}

bool DiskFile::OpenOnDisk(const std::string& callerPath, int openFlags) {
    std::string real = ResolveDiskPath(callerPath);
    std::error_code ec;
    if (std::filesystem::is_directory(real, ec)) return false;
    // The write flag wins over the read flag: flags 3 opens with 'w', which empties an existing
    // file and gives size 0.
    char mode[3] = {(openFlags & kFileWrite) ? 'w' : 'r', (openFlags & kFileText) ? 't' : 'b', 0};
    // There is no text mode on this platform; "t" reads the bytes as they are.
    if (mode[1] == 't') mode[1] = 0;
    std::FILE* f = std::fopen(real.c_str(), mode);
    if (!f) return false;
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (length < 0 || length > std::numeric_limits<int32_t>::max()) {
        LogError("file %s is too large", callerPath.c_str());
        std::fclose(f);
        return false;
    }
    stream_ = f;
    size = static_cast<int>(length);
    path = callerPath;
    flags.store(openFlags, std::memory_order_release);
    return true;
}

void DiskFile::Close() {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    FileObject::Close();
}

bool DiskFile::Read(void* buffer, int length) {
    if (!stream_ || !buffer || length <= 0) return false;
    // The length is read as one element, so a short read counts as a failure.
    return std::fread(buffer, static_cast<size_t>(length), 1, stream_) == 1;
}

bool DiskFile::Write(const void* data, int length) {
    if (!stream_ || !data || length <= 0) return false;
    bool ok = std::fwrite(data, static_cast<size_t>(length), 1, stream_) == 1;
    std::fflush(stream_);
    return ok;
}

int DiskFile::Seek(int offset, int origin) {
    if (!stream_) return -1;
    int whence = origin == kSeekBegin ? SEEK_SET : origin == kSeekCurrent ? SEEK_CUR : SEEK_END;
    std::fseek(stream_, offset, whence);
    return static_cast<int>(std::ftell(stream_));
}

uint8_t* PackEntryFile::Prepare(uint32_t bytes) {
    if (capacity_ < bytes) {
        // The old buffer goes before the new one is allocated, so the two are never held together,
        // and capacity_ stays true if the allocation throws. The new bytes are uninitialised; the
        // caller must fill them.
        buffer_.reset();
        capacity_ = 0;
        buffer_ = std::make_unique_for_overwrite<uint8_t[]>(bytes);
        capacity_ = bytes;
    }
    return buffer_.get();
}

void PackEntryFile::Opened(const std::string& key, int openFlags, int contentSize) {
    size = contentSize;
    position_ = 0;
    path = key;
    flags.store(openFlags, std::memory_order_release);
}

void PackEntryFile::Close() {
    // Buffers up to 1 MiB stay for the next open, larger ones are freed.
    if (capacity_ > kKeepCapacity) {
        buffer_.reset();
        capacity_ = 0;
    }
    FileObject::Close();
}

bool PackEntryFile::Read(void* buffer, int length) {
    // Comparing with size - position_ avoids an overflowing sum. With size 10 and position 8, a
    // length of 2 passes; 3 fails and leaves the position alone.
    if (length < 0 || position_ < 0 || position_ > size || length > size - position_) return false;
    if (length == 0) return true;
    if (!buffer) return false;
    std::memcpy(buffer, buffer_.get() + position_, static_cast<size_t>(length));
    position_ += length;
    return true;
}

bool PackEntryFile::Write(const void*, int) { return false; }

// From the end the offset counts backwards: size 100 and offset 10 give 90. DiskFile passes the
// offset to fseek, where -10 gives 90.
int PackEntryFile::Seek(int offset, int origin) {
    // Not clamped: a later Read outside the content fails.
    int64_t p = origin == kSeekBegin     ? offset
                : origin == kSeekCurrent ? static_cast<int64_t>(position_) + offset
                                         : static_cast<int64_t>(size) - offset;
    if (p < std::numeric_limits<int>::min()) p = std::numeric_limits<int>::min();
    if (p > std::numeric_limits<int>::max()) p = std::numeric_limits<int>::max();
    position_ = static_cast<int>(p);
    return position_;
}
