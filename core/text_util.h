#pragma once
// Text helpers the whole client shares. All text is GBK (code page 936) in
// caller-supplied fixed-size buffers; every function that writes a buffer
// leaves it terminated.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "core/log.h"  // YX_PRINTF

// C library error numbers the bounded copies report.
constexpr int kTextEinval = 22;
constexpr int kTextErange = 34;

// Formats into buffer (size >= 1). The buffer always ends with a terminator.
// Returns the length of the text when it is shorter than size, size when it is
// exactly size bytes long (its last byte lost to the terminator), -1 when it is
// longer (the buffer keeps its first size - 1 bytes), -1 on bad arguments.
int SafeSprintf(char* buffer, int size, const char* format, ...) YX_PRINTF(3, 4);
// Formats at most min(count, bufferSize - 1) bytes (count -1: bufferSize - 1),
// terminates right after them and returns as SafeSprintf does for that limit.
// -1 for a null buffer or format, bufferSize <= 0, or count < 1 but not -1.
int SafeVsnprintf(char* buffer, int bufferSize, int count, const char* format, va_list args);
// Appends the formatted text to the text in buffer (size >= 1), cut to fit and
// never through the middle of a double-byte character. The arguments may
// point into buffer: the text is formatted aside first. Returns the new
// length, or -1 when the text was cut or the arguments are bad. A buffer
// without a terminator keeps its first size - 1 bytes.
int SafeAppendf(char* buffer, int size, const char* format, ...) YX_PRINTF(3, 4);
// Writes value in decimal ("%lld") and a terminator; returns the length, or 0
// (an empty text) when the buffer is too small. The per-frame drawers' numbers
// go through it: a printf call is most of a small number's cost.
int FormatDecimal(char* buffer, int size, int64_t value);
// Writes it after the first length bytes of buffer's text and returns the new
// length; 0 when it does not fit (the text then ends at length).
int AppendDecimal(char* buffer, int size, int length, int64_t value);

// Bounded copies, results as the C library's checked functions: 0, 22 or 34.
// SafeStrCopy leaves the destination unchanged when the source does not fit
// (34) and empties it for a null source; SafeStrCopyCount empties it on any
// failure with a usable destination.
int SafeStrCopy(char* dest, int size, const char* src);
int SafeStrCopyCount(char* dest, int size, const char* src, int count);
// On failure the destination keeps its text (emptied when it had no terminator).
int SafeStrCat(char* dest, int size, const char* src);
int SafeStrCatCount(char* dest, int size, const char* src, int count);
// Lowers 'A'..'Z' in place, never touching the trail byte of a double-byte
// character. 34 when the text has no terminator within size bytes.
int SafeStrLower(char* text, int size);

// A name or caption into a fixed field: at most size - 1 bytes, cut before a
// double-byte character that would not fit, always terminated; null copies "".
void CopyBoundedText(char* dest, size_t size, const char* src);
template <size_t N>
void CopyBoundedText(char (&dest)[N], const char* src) {
    CopyBoundedText(dest, N, src);
}

template <size_t N>
int SafeStrCopy(char (&dest)[N], const char* src) {
    return SafeStrCopy(dest, static_cast<int>(N), src);
}
template <size_t N>
int SafeStrCat(char (&dest)[N], const char* src) {
    return SafeStrCat(dest, static_cast<int>(N), src);
}

// Character classes of one byte.
bool IsDigitChar(char c);
bool IsUpperChar(char c);
bool IsLowerChar(char c);
bool IsSymbolChar(char c);      // space and ASCII punctuation
bool IsPrintableAscii(char c);  // 32..126
bool IsPrintableChar(char c);   // high bit set, or 32 and above except 127

// GBK position of the byte at index (0 = first byte). Indexes before the text
// or at/after its terminator are never part of a double-byte character.
bool IsInDbcsChar(const char* text, int index);
bool IsDbcsLeadByte(const char* text, int index);
bool IsDbcsTrailByte(const char* text, int index);

// True when word occurs in text starting and ending on character
// boundaries of the GBK text, so half a double-byte character never
// matches. An empty word occurs in any text; a null argument in none.
bool ContainsGbkText(const char* text, const char* word);

// Character and role names: digits, 'A'..'z', '_' and GBK double-byte characters.
bool IsValidNameText(const char* text);

// Prepares text for pasting between quotes in Lua source: quotes, backslashes
// (GBK trail bytes included) and control characters are escaped, so any byte
// string reads back unchanged. Cut so the output keeps at most size - 3 bytes;
// a cut never leaves half a double-byte character.
void EscapeScriptString(char* out, int size, const char* text);

// The number from the first digit 1 to 9 on ("ab0012c" gives 12), at most
// INT32_MAX; 0 without one.
int ParseLeadingNumber(const char* text);

// 0..99,999 in Chinese numerals (a larger number uses its last five digits,
// a negative one gives "零"). 21 bytes always suffice.
void FormatChineseNumber(char* out, int size, int number);

// CRC-32, polynomial 0x04C11DB7, most significant bit first.
void InitCrc32Table();
uint32_t Crc32Msb(const void* data, int length);

// The program's folder with a trailing '/', cut to size and terminated.
// False (and an empty buffer) when it cannot be found. The folder of a
// loaded library: GetModuleDir in core/component.h.
bool GetModuleDir(char* out, int size);
