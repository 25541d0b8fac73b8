#pragma once
// Bounded texts of the buddy, mail and master records: cuts that never split
// a two-byte character, and the fixed-width fields of the wire records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace social {

// The text cut to at most max bytes, never inside a two-byte character.
inline std::string CutText(const std::string& text, size_t max) {
    if (text.size() <= max) return text;
    size_t at = 0;
    while (at < max) {
        const size_t step = static_cast<unsigned char>(text[at]) >= 0x81 && at + 1 < text.size() ? 2 : 1;
        if (at + step > max) break;
        at += step;
    }
    return text.substr(0, at);
}

// The terminated text of a fixed field (width bytes, unterminated at full width).
inline std::string FieldText(const uint8_t* field, size_t width) {
    const void* nul = std::memchr(field, 0, width);
    return std::string(reinterpret_cast<const char*>(field),
                       nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - field) : width);
}

// Writes text into a field of width bytes: cut to width - 1, terminated, rest zero.
inline void SetField(uint8_t* field, size_t width, const std::string& text) {
    std::memset(field, 0, width);
    const std::string cut = CutText(text, width - 1);
    std::memcpy(field, cut.data(), cut.size());
}

// ASCII letters folded, two-byte characters compared as they are.
inline bool SameNameFolded(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 0x81 && i + 1 < a.size()) {
            if (x != y || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
        if (fold(x) != fold(y)) return false;
    }
    return true;
}

}  // namespace social
