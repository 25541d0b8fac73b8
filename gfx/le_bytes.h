/*
 * Converts between integers and bytes stored low byte first, whatever the byte order of the
 * machine. LeReader walks a span it does not own, so the bytes must outlive both the reader and
 * the pointers Bytes hands out. A failed call leaves the position where it was; the Put functions
 * append to a vector and have no failure result.
 */
#pragma once
// Bounds-checked little-endian reading and writing of file bytes. A read past
// the end fails and leaves the output untouched; nothing ever reads beyond
// the span.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

class LeReader {
public:
    explicit LeReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    size_t Pos() const { return pos_; }
    size_t Size() const { return bytes_.size(); }
    // pos_ never passes the size, so this cannot wrap. Callers compare n with it instead of
    // testing pos_ + n, which could overflow for a huge n.
    size_t Remaining() const { return bytes_.size() - pos_; }
    bool AtEnd() const { return pos_ >= bytes_.size(); }
    bool Seek(size_t pos) {
        // A position equal to the size is allowed and means the end.
        if (pos > bytes_.size()) return false;
        pos_ = pos;
        return true;
    }
    bool Skip(size_t n) {
        if (n > Remaining()) return false;
        pos_ += n;
        return true;
    }
    bool U8(uint8_t& v) {
        if (Remaining() < 1) return false;
        v = bytes_[pos_++];
        return true;
    }
    bool U16(uint16_t& v) {
        if (Remaining() < 2) return false;
        v = static_cast<uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8);
        pos_ += 2;
        return true;
    }
    bool U32(uint32_t& v) {
        if (Remaining() < 4) return false;
        // Each byte is widened before shifting; as a plain int, a top byte of 0x80 or more would
        // be shifted into the sign bit.
        v = uint32_t{bytes_[pos_]} | uint32_t{bytes_[pos_ + 1]} << 8 |
            uint32_t{bytes_[pos_ + 2]} << 16 | uint32_t{bytes_[pos_ + 3]} << 24;
        pos_ += 4;
        return true;
    }
    bool I32(int32_t& v) {
        uint32_t u;
        if (!U32(u)) return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    // A view of the next n bytes.
    bool Bytes(size_t n, const uint8_t*& out) {
        if (n > Remaining()) return false;
        out = bytes_.data() + pos_;
        pos_ += n;
        return true;
    }
    bool Copy(void* out, size_t n) {
        const uint8_t* p;
        if (!Bytes(n, p)) return false;
        // An empty span may have a null data pointer, which memcpy must not be given even for zero
        // bytes.
        if (n) std::memcpy(out, p, n);
        return true;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

inline void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    // Low byte first: 0x01020304 is appended as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutI32(std::vector<uint8_t>& out, int32_t v) { PutU32(out, static_cast<uint32_t>(v)); }
