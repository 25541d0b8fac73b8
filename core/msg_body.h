#pragma once
// A decoded server-message body read at fixed offsets. Every read is
// bounds-checked: a field past the body's end reads as zero (an empty
// text), so a short body acts like the zero-filled record the codec makes.
// Counts taken from a body are clamped to the entries it holds and the
// capacity of what they fill; a negative count reads as 0.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/byte_reader.h"

class MsgBody {
public:
    MsgBody(const uint8_t* data, int length) : data_(data), length_(data && length > 0 ? length : 0) {}

    int length() const { return length_; }
    int size() const { return length_; }
    const uint8_t* data() const { return data_; }
    // A sub-body from offset on (empty past the end).
    MsgBody From(int offset) const {
        if (offset < 0 || offset >= length_) return MsgBody(nullptr, 0);
        return MsgBody(data_ + offset, length_ - offset);
    }
    bool Has(int offset, int size) const { return offset >= 0 && size >= 0 && offset <= length_ - size; }

    uint8_t U8(int at) const { return Has(at, 1) ? data_[at] : 0; }
    int8_t I8(int at) const { return static_cast<int8_t>(U8(at)); }
    uint16_t U16(int at) const { return Has(at, 2) ? bytes::LoadLe16(data_ + at) : 0; }
    int16_t I16(int at) const { return static_cast<int16_t>(U16(at)); }
    uint32_t U32(int at) const { return Has(at, 4) ? bytes::LoadLe32(data_ + at) : 0; }
    int32_t I32(int at) const { return static_cast<int32_t>(U32(at)); }
    int64_t I64(int at) const { return Has(at, 8) ? static_cast<int64_t>(bytes::LoadLe64(data_ + at)) : 0; }

    // The text of a field of `width` bytes: up to its first zero byte, the
    // field's end or the body's end.
    std::string Text(int at, int width) const {
        if (at < 0 || at >= length_ || width <= 0) return std::string();
        const int n = std::min(width, length_ - at);
        const void* nul = std::memchr(data_ + at, 0, static_cast<size_t>(n));
        const int len = nul ? static_cast<int>(static_cast<const uint8_t*>(nul) - (data_ + at)) : n;
        return std::string(reinterpret_cast<const char*>(data_ + at), static_cast<size_t>(len));
    }

    // Copies `size` bytes from `at` into out, zero-filling what the body lacks.
    void Copy(int at, void* out, int size) const {
        if (size <= 0) return;
        std::memset(out, 0, static_cast<size_t>(size));
        if (at < 0 || at >= length_) return;
        std::memcpy(out, data_ + at, static_cast<size_t>(std::min(size, length_ - at)));
    }
    // A pointer to `size` bytes at `at`, or null when the body is shorter.
    const uint8_t* Span(int at, int size) const { return Has(at, size) ? data_ + at : nullptr; }
    const uint8_t* At(int at, int n = 1) const { return Span(at, n); }
    // How many whole entries of entrySize fit from at on (never negative).
    int EntriesFrom(int at, int entrySize) const {
        if (entrySize <= 0 || at < 0 || at >= length_) return 0;
        return (length_ - at) / entrySize;
    }

    // How many of `announced` entries of entrySize bytes from `at` to use:
    // negative as 0, at most capacity, at most what the body holds.
    int Entries(int announced, int at, int entrySize, int capacity) const {
        if (announced <= 0 || entrySize <= 0 || at < 0) return 0;
        const int present = at >= length_ ? 0 : (length_ - at) / entrySize;
        return std::min({announced, capacity, present});
    }

    // The text of a field of `width` bytes held in full at p (a record
    // already padded to its size).
    static std::string FieldText(const void* p, int width) {
        return MsgBody(static_cast<const uint8_t*>(p), width).Text(0, width);
    }

private:
    const uint8_t* data_;
    int length_;
};
