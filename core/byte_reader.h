/*
 * Converts between raw bytes and typed numbers, with the byte order spelled out in the code so
 * that the result does not depend on the host. The free functions do the assembling and check no
 * lengths; the reader and writer classes add position, bounds and growth around them. The reader's
 * failure latches, so a caller can run all the reads of a record and ask Ok once at the end. The
 * writer appends to a vector it owns and gives that vector away when asked.
 */
#pragma once
// The one bounds-checked reader and writer of file and wire records.
// Little-endian by default (files); the BE variants are big-endian (message
// headers). A read past the end fails, leaves the output untouched and marks
// the reader failed; nothing ever reads or writes outside the span.
// Header-only so the display libraries can use it too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace bytes {

// Assembled byte by byte, so the address needs no alignment. The caller must have checked that two
// bytes are there.
inline uint16_t LoadLe16(const void* at) {
    const uint8_t* b = static_cast<const uint8_t*>(at);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t LoadLe32(const void* at) {
    const uint8_t* b = static_cast<const uint8_t*>(at);
    // Each byte is widened to 32 bits before the shift; as a promoted int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}
inline uint64_t LoadLe64(const void* at) {
    const uint8_t* b = static_cast<const uint8_t*>(at);
    return uint64_t{LoadLe32(b)} | (uint64_t{LoadLe32(b + 4)} << 32);
}
inline uint16_t LoadBe16(const void* at) {
    const uint8_t* b = static_cast<const uint8_t*>(at);
    return static_cast<uint16_t>((b[0] << 8) | b[1]);
}
inline uint32_t LoadBe32(const void* at) {
    const uint8_t* b = static_cast<const uint8_t*>(at);
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}
inline uint64_t LoadBe64(const void* at) {
    const uint8_t* b = static_cast<const uint8_t*>(at);
    return (uint64_t{LoadBe32(b)} << 32) | uint64_t{LoadBe32(b + 4)};
}
inline void StoreLe16(void* at, uint16_t v) {
    uint8_t* b = static_cast<uint8_t*>(at);
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreLe32(void* at, uint32_t v) {
    uint8_t* b = static_cast<uint8_t*>(at);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreLe64(void* at, uint64_t v) {
    uint8_t* b = static_cast<uint8_t*>(at);
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreBe16(void* at, uint16_t v) {
    uint8_t* b = static_cast<uint8_t*>(at);
    b[0] = static_cast<uint8_t>(v >> 8);
    b[1] = static_cast<uint8_t>(v);
}
inline void StoreBe32(void* at, uint32_t v) {
    uint8_t* b = static_cast<uint8_t*>(at);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
inline void StoreBe64(void* at, uint64_t v) {
    uint8_t* b = static_cast<uint8_t*>(at);
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
}

inline int16_t LoadLeI16(const void* at) { return static_cast<int16_t>(LoadLe16(at)); }
inline int32_t LoadLeI32(const void* at) { return static_cast<int32_t>(LoadLe32(at)); }
// Appending to a text buffer that holds bytes.
inline void AppendLe16(std::string& out, uint16_t v) {
    char b[2];
    StoreLe16(b, v);
    out.append(b, 2);
}
inline void AppendLe32(std::string& out, uint32_t v) {
    char b[4];
    StoreLe32(b, v);
    out.append(b, 4);
}
// Appending to a byte buffer.
inline void AppendLe16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void AppendLe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace bytes

class ByteReader {
public:
    ByteReader() = default;
    // A null pointer counts as an empty buffer whatever size says, so later reads fail on the
    // length test. The bytes are borrowed and must outlive the reader.
    ByteReader(const void* data, size_t size)
        : p_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}
    explicit ByteReader(std::span<const uint8_t> s) : ByteReader(s.data(), s.size()) {}

    bool Ok() const { return ok_; }
    size_t Pos() const { return pos_; }
    size_t Size() const { return size_; }
    size_t Remaining() const { return size_ - pos_; }
    bool AtEnd() const { return pos_ >= size_; }
    const uint8_t* Data() const { return p_; }
    // The unread bytes.
    std::span<const uint8_t> Rest() const { return {p_ + pos_, size_ - pos_}; }

    // Moving to exactly size_ is allowed and leaves the reader at its end. After a failed read
    // this refuses too, so seeking back cannot revive the reader.
    bool Seek(size_t pos) {
        if (!ok_ || pos > size_) return Fail();
        pos_ = pos;
        return true;
    }
    bool Skip(size_t n) {
        if (!Need(n)) return false;
        pos_ += n;
        return true;
    }

    // Little-endian.
    bool U8(uint8_t& v) { return Get(v, 1, [](const uint8_t* b) { return b[0]; }); }
    bool I8(int8_t& v) { return Get(v, 1, [](const uint8_t* b) { return static_cast<int8_t>(b[0]); }); }
    bool U16(uint16_t& v) { return Get(v, 2, [](const uint8_t* b) { return bytes::LoadLe16(b); }); }
    bool I16(int16_t& v) { return Get(v, 2, [](const uint8_t* b) { return static_cast<int16_t>(bytes::LoadLe16(b)); }); }
    bool U32(uint32_t& v) { return Get(v, 4, [](const uint8_t* b) { return bytes::LoadLe32(b); }); }
    bool I32(int32_t& v) { return Get(v, 4, [](const uint8_t* b) { return static_cast<int32_t>(bytes::LoadLe32(b)); }); }
    bool U64(uint64_t& v) { return Get(v, 8, [](const uint8_t* b) { return bytes::LoadLe64(b); }); }
    bool I64(int64_t& v) { return Get(v, 8, [](const uint8_t* b) { return static_cast<int64_t>(bytes::LoadLe64(b)); }); }
    // Goes through the integer read so the byte order is settled first, then copies the bit
    // pattern; memcpy avoids reading an integer through a float pointer.
    bool F32(float& v) {
        uint32_t u;
        if (!U32(u)) return false;
        std::memcpy(&v, &u, 4);
        return true;
    }
    bool F64(double& v) {
        uint64_t u;
        if (!U64(u)) return false;
        std::memcpy(&v, &u, 8);
        return true;
    }

    // Big-endian (network order).
    bool U16BE(uint16_t& v) { return Get(v, 2, [](const uint8_t* b) { return bytes::LoadBe16(b); }); }
    bool I16BE(int16_t& v) { return Get(v, 2, [](const uint8_t* b) { return static_cast<int16_t>(bytes::LoadBe16(b)); }); }
    bool U32BE(uint32_t& v) { return Get(v, 4, [](const uint8_t* b) { return bytes::LoadBe32(b); }); }
    bool I32BE(int32_t& v) { return Get(v, 4, [](const uint8_t* b) { return static_cast<int32_t>(bytes::LoadBe32(b)); }); }
    bool U64BE(uint64_t& v) { return Get(v, 8, [](const uint8_t* b) { return bytes::LoadBe64(b); }); }

    // Copies n bytes out.
    bool Bytes(void* out, size_t n) {
        if (!Need(n)) return false;
        // A reader over nothing has a null p_, which memcpy may not be given even for zero bytes.
        if (n) std::memcpy(out, p_ + pos_, n);
        pos_ += n;
        return true;
    }
    // A view of the next n bytes, without copying.
    bool View(size_t n, const uint8_t*& out) {
        if (!Need(n)) return false;
        // The pointer leads into the caller's data, so it is valid only as long as that buffer is.
        out = p_ + pos_;
        pos_ += n;
        return true;
    }
    // A fixed-width text field: reads all n bytes, keeps them up to the first
    // NUL (a field without one keeps all n bytes).
    bool FixedText(size_t n, std::string& out) {
        const uint8_t* at;
        if (!View(n, at)) return false;
        size_t len = 0;
        while (len < n && at[len] != 0) ++len;
        // The position has already moved past all n bytes, so the next field starts in the right
        // place: "ab" in an 8-byte field gives length 2 and still consumes 8.
        out.assign(reinterpret_cast<const char*>(at), len);
        return true;
    }

private:
    // Common path of the fixed-size reads. v is assigned only after the test has passed, which
    // keeps it untouched on failure. n must match the width that load reads.
    template <typename T, typename F>
    bool Get(T& v, size_t n, F load) {
        if (!Need(n)) return false;
        v = static_cast<T>(load(p_ + pos_));
        pos_ += n;
        return true;
    }
    bool Need(size_t n) {
        // pos_ never exceeds size_, so the subtraction cannot wrap, whereas pos_ + n could for a
        // huge length taken from the data. With 10 bytes and pos_ at 7, n = 3 passes and n = 4
        // fails.
        if (!ok_ || n > size_ - pos_) return Fail();
        return true;
    }
    bool Fail() {
        ok_ = false;
        return false;
    }
    const uint8_t* p_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    // Cleared by the first failure; no method sets it back.
    bool ok_ = true;
};

// Appends records to a growing byte buffer; Put*At patches bytes already
// written (a length field filled in afterwards) and refuses places outside them.
class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(size_t reserve) { buf_.reserve(reserve); }

    const std::vector<uint8_t>& Buffer() const { return buf_; }
    // Moves the bytes out and leaves the writer empty, so offsets noted earlier no longer apply.
    std::vector<uint8_t> Take() { return std::move(buf_); }
    size_t Size() const { return buf_.size(); }
    const uint8_t* Data() const { return buf_.data(); }

    void U8(uint8_t v) { buf_.push_back(v); }
    void I8(int8_t v) { buf_.push_back(static_cast<uint8_t>(v)); }
    void U16(uint16_t v) { Put(v, 2, bytes::StoreLe16); }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void U32(uint32_t v) { Put(v, 4, bytes::StoreLe32); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U64(uint64_t v) { Put(v, 8, bytes::StoreLe64); }
    void I64(int64_t v) { U64(static_cast<uint64_t>(v)); }
    void F32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        U32(u);
    }
    void U16BE(uint16_t v) { Put(v, 2, bytes::StoreBe16); }
    void U32BE(uint32_t v) { Put(v, 4, bytes::StoreBe32); }
    void I32BE(int32_t v) { U32BE(static_cast<uint32_t>(v)); }
    void U64BE(uint64_t v) { Put(v, 8, bytes::StoreBe64); }
    void Bytes(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        // p must not point into this writer's own buffer, since insert may not take its range from
        // the vector it grows.
        if (n) buf_.insert(buf_.end(), b, b + n);
    }
    void Zeros(size_t n) { buf_.insert(buf_.end(), n, 0); }
    // A fixed-width text field: the text cut to n - 1 bytes, NUL-padded to n.
    void FixedText(const std::string& s, size_t n) {
        if (n == 0) return;
        // At least one NUL ends the field: "abcdef" with n = 4 becomes "abc" and one zero. The n
        // == 0 case must leave earlier, because n - 1 would wrap.
        size_t len = s.size() < n - 1 ? s.size() : n - 1;
        Bytes(s.data(), len);
        Zeros(n - len);
    }
    bool PutU32At(size_t at, uint32_t v) {
        // Testing at first keeps the subtraction from wrapping. In a buffer of 10 bytes, at = 6 is
        // the last place accepted; at = 7 leaves only 3.
        if (at > buf_.size() || buf_.size() - at < 4) return false;
        bytes::StoreLe32(buf_.data() + at, v);
        return true;
    }

private:
    template <typename T, typename F>
    void Put(T v, size_t n, F store) {
        // The address for store is taken after resize, which may move the buffer. n must equal the
        // width that store writes.
        size_t at = buf_.size();
        buf_.resize(at + n);
        store(buf_.data() + at, v);
    }
    std::vector<uint8_t> buf_;
};
