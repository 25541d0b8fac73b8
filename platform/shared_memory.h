#pragma once
// Named shared memory blocks (POSIX shm) standing in for named file mappings.
// A Windows-style name such as "Local\\Block" is turned into "/Local_Block".
//
// Threads: any thread; what the block holds is the users' agreement.
#include <cstddef>
#include <string>

namespace platform {

class SharedMemory {
public:
    enum class Mode { OpenOrCreate, OpenExisting, CreateNew };

    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(SharedMemory&& other) noexcept;
    SharedMemory& operator=(SharedMemory&& other) noexcept;
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Maps at least `size` bytes of the named block read-write. A new block is
    // zero-filled; an existing smaller one is grown so the whole view is valid.
    bool Open(const std::string& name, size_t size, Mode mode = Mode::OpenOrCreate);
    // Unmaps. The block itself lives on until Remove (as the other side may hold it).
    void Close();
    bool IsOpen() const { return data_ != nullptr; }
    void* data() const { return data_; }
    size_t size() const { return size_; }
    bool created() const { return created_; }  // this Open made the block
    const std::string& name() const { return name_; }
    const std::string& Error() const { return error_; }

    // Deletes the named block (mappings still open stay valid).
    static bool Remove(const std::string& name);
    // The POSIX object name used for a block name.
    static std::string PosixName(const std::string& name);

private:
    void* data_ = nullptr;
    size_t size_ = 0;
    bool created_ = false;
    std::string name_;
    std::string error_;
};

}  // namespace platform
