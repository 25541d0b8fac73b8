#pragma once
// Anonymous memory for one buffer that grows to many megabytes (a
// recording's events). It grows by remapping its pages, never by copying
// them, and asks for huge pages, so filling it costs a page fault per 2 MiB
// instead of one per 4 KiB. New room reads as zero.
#include <cstddef>
#include <cstdint>

namespace platform {

class GrowableMemory {
public:
    GrowableMemory() = default;
    ~GrowableMemory();
    GrowableMemory(const GrowableMemory&) = delete;
    GrowableMemory& operator=(const GrowableMemory&) = delete;

    // At least bytes of room, the contents kept (data() may move); false,
    // with nothing changed, when the system has no memory to give.
    bool Reserve(size_t bytes);
    // Gives all the memory back.
    void Release();
    uint8_t* data() const { return data_; }
    size_t capacity() const { return capacity_; }

private:
    uint8_t* data_ = nullptr;
    size_t capacity_ = 0;
};

}  // namespace platform
