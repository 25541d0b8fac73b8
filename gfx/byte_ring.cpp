/*
 * Stores bytes in a circular block and builds length-prefixed records on top of it. Write and Read
 * copy in at most two pieces and advance their own position modulo the capacity; PushRecord and
 * PopRecord use them for a 4-byte length and then the payload. Equal positions mean an empty ring,
 * which is why a full one must keep a byte unused.
 */
#include "gfx/byte_ring.h"

#include <algorithm>
#include <cstring>

#include "core/log.h"

// At least 1, so the modulo by capacity_ is defined; such a ring has no free bytes and accepts no
// record.
ByteRing::ByteRing(int32_t capacity) : capacity_(std::max(capacity, 1)) {
    data_ = std::make_unique<uint8_t[]>(static_cast<size_t>(capacity_));
}

int32_t ByteRing::Used() const {
    // With capacity 10, read_ 8 and write_ 3, this gives 3 + 10 - 8 = 5 stored bytes, and Free
    // gives 8 - 3 - 1 = 4.
    return write_ >= read_ ? write_ - read_ : write_ + capacity_ - read_;
}

int32_t ByteRing::Free() const {
    return write_ < read_ ? read_ - write_ - 1 : capacity_ + read_ - write_ - 1;
}

bool ByteRing::Write(const void* bytes, int32_t n) {
    if (n < 0 || n > Free()) return false;
    const uint8_t* src = static_cast<const uint8_t*>(bytes);
    // Capacity 10, write_ 8 and n 5 copy 2 bytes to the end and 3 to the start, leaving write_ at
    // 3.
    int32_t first = std::min(n, capacity_ - write_);
    if (first > 0) std::memcpy(data_.get() + write_, src, static_cast<size_t>(first));
    if (n > first) std::memcpy(data_.get(), src + first, static_cast<size_t>(n - first));
    write_ = (write_ + n) % capacity_;
    return true;
}

// A null out skips the bytes without copying; PopRecord drops oversized records this way.
bool ByteRing::Read(void* out, int32_t n) {
    if (n < 0 || n > Used()) return false;
    uint8_t* dst = static_cast<uint8_t*>(out);
    int32_t first = std::min(n, capacity_ - read_);
    if (first > 0 && dst) std::memcpy(dst, data_.get() + read_, static_cast<size_t>(first));
    if (n > first && dst) std::memcpy(dst + first, data_.get(), static_cast<size_t>(n - first));
    read_ = (read_ + n) % capacity_;
    return true;
}

bool ByteRing::PushRecord(const void* bytes, int32_t n) {
    // The limit keeps n + 4 from overflowing. Room for prefix and payload is checked together, so
    // neither Write below can fail halfway.
    if (n < 0 || n > INT32_MAX - 4 || !HasRoom(n + 4)) return false;
    uint8_t len[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                      static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)};
    Write(len, 4);
    Write(bytes, n);
    return true;
}

int32_t ByteRing::PopRecord(void* out, int32_t outCapacity) {
    if (read_ == write_) return -1;
    uint8_t len[4];
    // Fewer than four stored bytes cannot be a prefix, so the ring is emptied.
    if (!Read(len, 4)) {
        Reset();
        return -1;
    }
    int32_t n = static_cast<int32_t>(uint32_t{len[0]} | uint32_t{len[1]} << 8 |
                                     uint32_t{len[2]} << 16 | uint32_t{len[3]} << 24);
    if (n < 0 || n > Used()) {
        // Only our own writer fills the ring; a bad length means it is corrupt.
        LogError("ByteRing: record length %d exceeds the %d bytes stored", n, Used());
        Reset();
        return -1;
    }
    if (n > outCapacity || !out) {
        LogError("ByteRing: record of %d bytes does not fit a buffer of %d", n, outCapacity);
        Read(nullptr, n);
        return -2;
    }
    Read(out, n);
    return n;
}
