/*
 * Formats, appends, copies, compares and scans GBK text in buffers of a given size, turns numbers
 * into text and back, computes a checksum and finds the program's folder. Two small helpers carry
 * the bounded work: one finds the text's end without reading past the buffer, the other decides
 * how many bytes fit under a limit without splitting a character. Code that has to tell characters
 * apart walks from a known character start, because the role of a GBK byte depends on the bytes
 * before it. Nothing is kept between calls except the checksum table, which is built once and then
 * only read.
 */
#include "core/text_util.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/process.h"

namespace {

// Trail bytes overlap both this range and ASCII, so the answer has a meaning only for a byte known
// to start a character.
bool IsGbkLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// Length of text within size bytes; size when there is no terminator there.
int BoundedLength(const char* text, int size) {
    const void* end = std::memchr(text, 0, static_cast<size_t>(size));
    return end ? static_cast<int>(static_cast<const char*>(end) - text) : size;
}

// Bytes of src to copy when at most count may be taken, never ending on the
// lead byte of a double-byte character that the limit would cut in two.
int MultibyteSpan(const char* src, int count) {
    int i = 0;
    while (i < count && src[i]) {
        // A lead byte right before the terminator counts as one byte, so the step of two cannot
        // jump over the terminator.
        if (IsGbkLead(static_cast<unsigned char>(src[i])) && src[i + 1]) {
            // With 'a' 0xB0 0xA1, a count of 3 takes all three bytes; a count of 2 stops here with
            // 1, since 1 + 2 exceeds it.
            if (i + 2 > count) break;
            i += 2;
        } else {
            ++i;
        }
    }
    return i;
}

// Formatter result for a limit of 'limit' bytes: the length when it fits,
// -1 when the text was longer.
int FormatLimited(char* buffer, int limit, const char* format, va_list args) {
    // vsnprintf counts the terminator in its size, hence limit + 1. The result is the length of
    // the whole text, so it can exceed limit; SafeVsnprintf tests for that.
    int n = std::vsnprintf(buffer, static_cast<size_t>(limit) + 1, format, args);
    if (n < 0) {
        buffer[0] = 0;
        return -1;
    }
    return n;
}

// 0 single byte, 1 lead, 2 trail, for the byte at index.
int DbcsState(const char* text, int index) {
    if (!text || index < 0) return 0;
    // The state is carried from the first byte, because the value alone cannot tell lead from
    // trail: in 0xB0 0xB0 the first byte gives 1 and the second 2. The cost therefore grows with
    // index.
    int state = 0;
    for (int i = 0; i <= index; ++i) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b == 0) return 0;
        // After a trail byte a new character starts, as at the start of the
        // text: 0x80 and 0xFF are single bytes there too.
        state = state == 1 ? 2 : (IsGbkLead(b) ? 1 : 0);
    }
    return state;
}

}  // namespace

int SafeSprintf(char* buffer, int size, const char* format, ...) {
    if (!buffer || size < 1 || !format) return -1;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, static_cast<size_t>(size), format, args);
    va_end(args);
    buffer[size - 1] = 0;
    if (n < 0) {
        buffer[0] = 0;
        return -1;
    }
    if (n < size) return n;
    // With size 4, "abc" returns 3, "abcd" returns 4 and "abcde" returns -1; the last two both
    // leave "abc" in the buffer.
    return n == size ? size : -1;
}

int SafeVsnprintf(char* buffer, int bufferSize, int count, const char* format, va_list args) {
    if (!buffer || !format || bufferSize <= 0) return -1;
    if (count < 1 && count != -1) return -1;
    int limit = bufferSize - 1;
    // limit counts text bytes without the terminator: a bufferSize of 10 gives 9, or 4 when count
    // is 4. "abcd" then returns 4, while "abcde" leaves "abcd" and returns -1.
    if (count != -1 && count < limit) limit = count;
    va_list copy;
    // Formatting uses up a va_list, so it works on a copy and the caller's args stay usable.
    va_copy(copy, args);
    int n = FormatLimited(buffer, limit, format, copy);
    va_end(copy);
    buffer[n < 0 || n > limit ? limit : n] = 0;
    return n > limit ? -1 : n;
}

int SafeAppendf(char* buffer, int size, const char* format, ...) {
    if (!buffer || size < 1 || !format) return -1;
    int at = BoundedLength(buffer, size);
    // No terminator within size: the last byte is given up for one, which leaves no room, so any
    // text to append is reported as cut.
    if (at == size) buffer[--at] = 0;
    va_list args;
    va_start(args, format);
    va_list copy;
    // The text is formatted twice, once to measure and once to write, and each pass needs its own
    // argument list.
    va_copy(copy, args);
    const int need = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string piece;
    if (need >= 0) {
        piece.resize(static_cast<size_t>(need));
        std::vsnprintf(piece.data(), piece.size() + 1, format, args);
    }
    va_end(args);
    if (need < 0) return -1;
    const int room = size - 1 - at;
    // Size 8 holding "abc" leaves room for 4: appending "defgh" (5 bytes) stores "abcdefg" and
    // returns -1.
    const int take = need <= room ? need : MultibyteSpan(piece.c_str(), room);
    std::memcpy(buffer + at, piece.data(), static_cast<size_t>(take));
    buffer[at + take] = 0;
    return need <= room ? at + take : -1;
}

int SafeStrCopy(char* dest, int size, const char* src) {
    // A size of 0 gives 34 whatever dest is; a negative size, or a null dest with another size,
    // gives 22.
    if (!dest || size <= 0) return size == 0 ? kTextErange : kTextEinval;
    if (!src) {
        dest[0] = 0;
        return kTextEinval;
    }
    size_t len = std::strlen(src);
    // A source that does not fit leaves the destination as it was.
    if (len > static_cast<size_t>(size - 1)) return kTextErange;
    // memmove lets src overlap dest; len + 1 takes the terminator along.
    std::memmove(dest, src, len + 1);
    return 0;
}

int SafeStrCopyCount(char* dest, int size, const char* src, int count) {
    if (!dest || size <= 0) return kTextEinval;
    // count itself is held against the buffer, not the length of src: size 8 with count 8 fails
    // even for "ab".
    if (!src || count <= 0 || count > size - 1) {
        dest[0] = 0;
        return kTextEinval;
    }
    int n = MultibyteSpan(src, count);
    std::memmove(dest, src, static_cast<size_t>(n));
    dest[n] = 0;
    return 0;
}

void CopyBoundedText(char* dest, size_t size, const char* src) {
    if (!dest || size == 0) return;
    const char* text = src ? src : "";
    // The size is clamped before it becomes an int, so a huge size_t cannot turn negative.
    const int n = MultibyteSpan(text, int(std::min<size_t>(size - 1, INT32_MAX)));
    std::memmove(dest, text, static_cast<size_t>(n));
    dest[n] = 0;
}

int SafeStrCat(char* dest, int size, const char* src) {
    if (!dest || size <= 0) return size == 0 ? kTextErange : kTextEinval;
    int have = BoundedLength(dest, size);
    // This check comes before the one for a null src, so an unterminated dest is emptied in either
    // case.
    if (have == size) {
        dest[0] = 0;
        return kTextEinval;
    }
    if (!src) return kTextEinval;
    size_t len = std::strlen(src);
    if (static_cast<size_t>(size) < have + len + 1) return kTextErange;
    std::memmove(dest + have, src, len + 1);
    return 0;
}

int SafeStrCatCount(char* dest, int size, const char* src, int count) {
    if (!dest || size <= 0 || count < 1) return size == 0 ? kTextErange : kTextEinval;
    int have = BoundedLength(dest, size);
    if (have == size) {
        dest[0] = 0;
        return kTextEinval;
    }
    if (!src) return kTextEinval;
    // Room is demanded for the full count even when src is shorter: 3 bytes present, count 5 and
    // size 8 give 34, as 9 bytes would be needed. The sum is done in long long so that a large
    // count cannot overflow.
    if (static_cast<long long>(size) < static_cast<long long>(have) + count + 1) return kTextErange;
    int n = MultibyteSpan(src, count);
    std::memmove(dest + have, src, static_cast<size_t>(n));
    dest[have + n] = 0;
    return 0;
}

int SafeStrLower(char* text, int size) {
    if (!text || size <= 0) return size == 0 ? kTextErange : kTextEinval;
    int len = BoundedLength(text, size);
    // Rejected before the loop, so a failing call changes no byte.
    if (len == size) return kTextErange;
    for (int i = 0; i < len; ++i) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        // A lead byte that ends the text has no trail byte to skip; it is outside 'A'..'Z' and
        // stays as it is.
        if (IsGbkLead(b) && i + 1 < len) {
            ++i;  // the trail byte may look like 'A'..'Z'; it is not a letter
        } else if (b >= 'A' && b <= 'Z') {
            text[i] = static_cast<char>(b + ('a' - 'A'));
        }
    }
    return 0;
}

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
bool IsUpperChar(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLowerChar(char c) { return c >= 'a' && c <= 'z'; }
bool IsSymbolChar(char c) {
    return (c >= 32 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
           (c >= 123 && c <= 126);
}
bool IsPrintableAscii(char c) { return c >= 32 && c <= 126; }
// Where char is signed, c < 0 means the high bit is set, so both halves of most double-byte
// characters pass.
bool IsPrintableChar(char c) { return c < 0 || (c >= 32 && c != 127); }

bool IsInDbcsChar(const char* text, int index) { return DbcsState(text, index) != 0; }
bool IsDbcsLeadByte(const char* text, int index) { return DbcsState(text, index) == 1; }
bool IsDbcsTrailByte(const char* text, int index) { return DbcsState(text, index) == 2; }

bool ContainsGbkText(const char* text, const char* word) {
    if (!text || !word) return false;
    const size_t n = std::strlen(text), m = std::strlen(word);
    // Steps over a double-byte character whole (a lead byte at the end of
    // the text stands alone).
    auto next = [&](size_t at) { return IsGbkLead(static_cast<unsigned char>(text[at])) && at + 1 < n ? at + 2 : at + 1; };
    // Stepping by whole characters keeps a match from starting on a trail byte: searching 0xB0
    // 0x41 for "A" goes from 0 to 2 and finds nothing.
    for (size_t at = 0; at + m <= n; at = next(at)) {
        if (std::memcmp(text + at, word, m) != 0) continue;
        // The end must fall on a boundary too. A word of 0xB0 alone matches the first byte of 0xB0
        // 0xA1, but the walk lands on 2 instead of 1 and the match is refused.
        size_t end = at;
        while (end < at + m) end = next(end);
        if (end == at + m) return true;
    }
    return false;
}

bool IsValidNameText(const char* text) {
    if (!text) return false;
    bool inside = false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        unsigned char b = *p;
        if (inside) {
            // A trail byte may be 0x40 to 0xFE except 0x7F, so a lead byte followed by a digit or
            // a space fails the name.
            if (!((b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE))) return false;
            inside = false;
        } else if (IsGbkLead(b)) {
            inside = true;
        } else if (!((b >= '0' && b <= '9') || (b >= 0x41 && b <= 0x7A) || b == '_')) {
            return false;
        }
    }
    return true;
}

void EscapeScriptString(char* out, int size, const char* text) {
    if (!out || size <= 0) return;
    out[0] = 0;
    if (!text || !*text) return;
    // At most size - 3 bytes of output; a small buffer still never overflows.
    const int room = size - 3 > 0 ? size - 3 : 0;
    int o = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned char b = *p;
        // The trail byte goes through the same switch as a single byte, since it can equal a
        // backslash (0x5C) and would otherwise escape whatever follows it.
        int charLen = (IsGbkLead(b) && p[1]) ? 2 : 1;
        char piece[4];
        int pieceLen = 0;
        for (int k = 0; k < charLen; ++k) {
            unsigned char c = p[k];
            switch (c) {
                case '\'': case '\\': case '"': case 7: case 8: case 12: case 10: case 9: case 11:
                    piece[pieceLen++] = '\\';
                    piece[pieceLen++] = static_cast<char>(c);
                    break;
                case 13:
                    // A backslash before a raw carriage return reads back as a
                    // line feed in Lua, so this one takes its letter escape.
                    piece[pieceLen++] = '\\';
                    piece[pieceLen++] = 'r';
                    break;
                default:
                    piece[pieceLen++] = static_cast<char>(c);
                    break;
            }
        }
        if (o + pieceLen > room) break;
        std::memcpy(out + o, piece, static_cast<size_t>(pieceLen));
        o += pieceLen;
        p += charLen;
    }
    out[o] = 0;
}

int ParseLeadingNumber(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p && !(*p >= '1' && *p <= '9')) ++p;
    long long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        // Checked after each digit, so n stays far below the range of long long however many
        // digits follow.
        if (n > 0x7FFFFFFF) return 0x7FFFFFFF;
    }
    return static_cast<int>(n);
}

// Each nonzero digit is written with its place word. Examples: 12 gives "十二", 105 gives "一百零五",
// 10005 gives "一万零五".
void FormatChineseNumber(char* out, int size, int number) {
    if (!out || size <= 0) return;
    static const char* const kDigits[10] = {"零", "一", "二", "三", "四",
                                            "五", "六", "七", "八", "九"};
    static const char* const kPlaces[5] = {"万", "千", "百", "十", ""};
    int digits[5] = {0, 0, 0, 0, 0};
    if (number > 0) {
        // Only five places exist: 123456 is written as 23456, and 100000 leaves all digits zero
        // and ends as "零".
        int n = number % 100000;
        for (int i = 4; i >= 0; --i) {
            digits[i] = n % 10;
            n /= 10;
        }
    }
    std::string text;
    bool pendingZero = false;
    for (int i = 0; i < 5; ++i) {
        int d = digits[i];
        if (d == 0) {
            // A zero is only noted here and written when a nonzero digit follows, so a run of
            // zeros gives one "零" and trailing zeros give none.
            if (!text.empty()) pendingZero = true;
            continue;
        }
        if (pendingZero) {
            text += kDigits[0];
            pendingZero = false;
        }
        // A leading one before the tens word is dropped, so 10 is "十"; after a higher place it
        // stays, so 110 is "一百一十".
        if (!(i == 3 && d == 1 && text.empty())) text += kDigits[d];
        if (i == 4)
            text.append(2, '\0');  // the units place word is two zero bytes
        else
            text += kPlaces[i];
    }
    if (text.empty()) text = kDigits[0];
    // Cut to the buffer on a whole character.
    size_t len = text.size();
    if (len > static_cast<size_t>(size - 1)) {
        // Each numeral takes two bytes in GBK, so an odd length is rounded down: size 4 keeps 2
        // bytes.
        len = static_cast<size_t>(size - 1) & ~static_cast<size_t>(1);
    }
    std::memcpy(out, text.data(), len);
    out[len] = 0;
}

namespace {
struct Crc32Table {
    uint32_t entry[256];
    Crc32Table() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            // Runs the eight bits of one byte through the polynomial ahead of time. entry[1] shows
            // it: seven shifts bring the bit to the top, and the eighth leaves 0x04C11DB7.
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
            entry[i] = r;
        }
    }
};
const Crc32Table& Crc32() {
    // A local static is built by the first call, once even when threads race for it.
    static const Crc32Table table;
    return table;
}
}  // namespace

// Builds the table ahead of the first checksum; optional, and harmless to repeat.
void InitCrc32Table() { (void)Crc32(); }

uint32_t Crc32Msb(const void* data, int length) {
    if (!data || length <= 0) return 0;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t r = 0;
    int head = length < 4 ? length : 4;
    // The first four bytes fill the register from the top, and missing ones count as zero. Up to
    // four bytes come back unmixed, as the two inversions cancel: 0x12 0x34 gives 0x12340000.
    for (int i = 0; i < head; ++i) r |= static_cast<uint32_t>(p[i]) << (24 - 8 * i);
    r = ~r;
    const Crc32Table& t = Crc32();
    // New bytes enter at the low end and the table is indexed by the byte leaving the top. No zero
    // bytes are pushed through afterwards, so the results differ from the common CRC-32 forms and
    // both sides of a comparison must use this one.
    for (int i = head; i < length; ++i) r = t.entry[r >> 24] ^ ((r << 8) | p[i]);
    return ~r;
}

bool GetModuleDir(char* out, int size) {
    if (!out || size <= 0) return false;
    out[0] = 0;
    std::string exe = platform::ProgramPath();
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return false;
    // The slash is kept: "/opt/app/run" gives "/opt/app/".
    std::string dir = exe.substr(0, slash + 1);
    std::string cut = dir.substr(0, static_cast<size_t>(size - 1));
    std::memcpy(out, cut.data(), cut.size());
    out[cut.size()] = 0;
    // False here means the folder was cut: the buffer then holds its first size - 1 bytes, not an
    // empty text.
    return cut.size() == dir.size();
}

int FormatDecimal(char* buffer, int size, int64_t value) { return AppendDecimal(buffer, size, 0, value); }

int AppendDecimal(char* buffer, int size, int length, int64_t value) {
    if (!buffer || size <= 0 || length < 0 || length >= size) return 0;
    // The range stops one byte early to leave space for the terminator: with size 4 and length 0,
    // 999 fits and 1000 does not.
    const auto [end, error] = std::to_chars(buffer + length, buffer + size - 1, value);
    if (error != std::errc()) {
        // A failed conversion may leave stray bytes in the range, so the old end of the text is
        // restored.
        buffer[length] = '\0';
        return 0;
    }
    *end = '\0';
    return static_cast<int>(end - buffer);
}
