/*
 * Maps named POSIX shared memory objects into this process and unmaps them again. Open converts
 * the name, creates or attaches to the object, sizes it and maps it; the descriptor is then
 * closed, since the mapping alone keeps the memory in use. Each instance owns one mapping at most,
 * which moves hand over and Close releases. Unmapping leaves the name in place; Remove deletes it,
 * using the same name conversion as Open.
 */
#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

std::string SharedMemory::PosixName(const std::string& name) {
    std::string out = "/";
    // Both separators become the same character, so a/b and a\b name one block.
    for (char c : name) out.push_back(c == '/' || c == '\\' ? '_' : c);
    if (out.size() > 255) out.resize(255);  // NAME_MAX
    return out;
}

SharedMemory::~SharedMemory() { Close(); }

// The source is left with a null data_, so its destructor does not unmap the view that moved here.
SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      created_(other.created_),
      name_(std::move(other.name_)),
      error_(std::move(other.error_)) {}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
    if (this != &other) {
        Close();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        created_ = other.created_;
        name_ = std::move(other.name_);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool SharedMemory::Open(const std::string& name, size_t size, Mode mode) {
    Close();
    error_.clear();
    created_ = false;
    name_ = name;
    if (name.empty() || size == 0) {
        error_ = "shared memory needs a name and a size";
        return false;
    }
    std::string posix = PosixName(name);
    int fd = -1;
    if (mode != Mode::OpenExisting) {
        // O_EXCL tells making a block apart from finding one; EEXIST falls through to the plain
        // open below, except for CreateNew.
        fd = shm_open(posix.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) created_ = true;
        if (fd < 0 && (errno != EEXIST || mode == Mode::CreateNew)) {
            error_ = "shm_open " + posix + ": " + std::strerror(errno);
            return false;
        }
    }
    if (fd < 0) {
        fd = shm_open(posix.c_str(), O_RDWR, 0600);
        if (fd < 0) {
            error_ = "shm_open " + posix + ": " + std::strerror(errno);
            return false;
        }
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        error_ = std::string("fstat: ") + std::strerror(errno);
        close(fd);
        return false;
    }
    // A block smaller than asked for is grown: a view past its end would fault.
    if (static_cast<uint64_t>(st.st_size) < size && ftruncate(fd, off_t(size)) != 0) {
        error_ = std::string("ftruncate: ") + std::strerror(errno);
        close(fd);
        if (created_) shm_unlink(posix.c_str());
        return false;
    }
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) {
        error_ = std::string("mmap: ") + std::strerror(errno);
        if (created_) shm_unlink(posix.c_str());
        return false;
    }
    data_ = p;
    // Holds the requested size, not the block's: attaching with 4096 to a block of 8192 shows its
    // first 4096 bytes, and munmap later needs this same length.
    size_ = size;
    return true;
}

void SharedMemory::Close() {
    if (data_) {
        munmap(data_, size_);
        data_ = nullptr;
        size_ = 0;
    }
}

bool SharedMemory::Remove(const std::string& name) { return shm_unlink(PosixName(name).c_str()) == 0; }

}  // namespace platform
