/*
 * Appends text to a caller's fixed buffer and stops for good at the first piece that does not fit.
 * Add is the single point where bytes enter the buffer; Addf and Spaces format first and pass
 * through it.
 */
#include "gameapi/describe/text_out.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/text_util.h"

TextOut::TextOut(char* buffer, int size) : TextOut(buffer, size, false) {}

TextOut::TextOut(char* buffer, int size, bool keep) : buffer_(size >= 1 ? buffer : nullptr), size_(size) {
    // When the old text is kept, the buffer must already hold a terminated string.
    if (buffer_ && !keep) buffer_[0] = 0;
}

TextOut TextOut::Append(char* buffer, int size) { return TextOut(buffer, size, true); }

void TextOut::Add(const char* text) {
    // The text goes in as an argument of "%s", so percent signs inside it are not read as formats.
    if (buffer_ && !full_ && text && *text && SafeAppendf(buffer_, size_, "%s", text) < 0) full_ = true;
}

void TextOut::Addf(const char* format, ...) {
    if (!buffer_ || full_) return;
    char piece[1024];
    va_list args;
    va_start(args, format);
    const int need = std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    if (need < 0) return;
    if (need < static_cast<int>(sizeof piece)) {
        Add(piece);
        return;
    }
    // A longer piece (a long name or text inside) is formatted again whole.
    std::string whole(static_cast<size_t>(need), '\0');
    // The first formatting used up the argument list, so it has to be started again.
    va_start(args, format);
    std::vsnprintf(whole.data(), whole.size() + 1, format, args);
    va_end(args);
    Add(whole.c_str());
}

void TextOut::Spaces(int count) {
    if (count > 0) Addf("%*s", count, "");
}

int TextOut::Length() const { return buffer_ ? static_cast<int>(strnlen(buffer_, static_cast<size_t>(size_))) : 0; }
