#pragma once
// A ring buffer of bytes holding length-prefixed records. One byte always
// stays free, so a ring of capacity n holds at most n - 1 bytes.
#include <cstdint>
#include <memory>

class ByteRing {
public:
    explicit ByteRing(int32_t capacity);
    ByteRing(const ByteRing&) = delete;
    ByteRing& operator=(const ByteRing&) = delete;

    void Reset() { read_ = write_ = 0; }
    int32_t Capacity() const { return capacity_; }
    int32_t Used() const;
    int32_t Free() const;
    bool HasRoom(int32_t n) const { return n >= 0 && Free() >= n; }

    // Raw copies at the write / read position, split at the end of the block.
    // A copy larger than the free / stored bytes is refused (false) instead of
    // overrunning the other position.
    bool Write(const void* bytes, int32_t n);
    bool Read(void* out, int32_t n);

    // Writes a 4-byte little-endian length, then the bytes; false when the
    // record does not fit (nothing written).
    bool PushRecord(const void* bytes, int32_t n);
    // Reads the next record into out and returns its length; -1 when empty.
    // A record longer than outCapacity is dropped and gives -2.
    int32_t PopRecord(void* out, int32_t outCapacity);

private:
    std::unique_ptr<uint8_t[]> data_;
    int32_t capacity_ = 0;
    int32_t read_ = 0;
    int32_t write_ = 0;
};
