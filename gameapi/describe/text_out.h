#pragma once
// A bounded text under construction: a caller's fixed buffer that every
// writer of the tooltip texts appends to. What does not fit is cut (never
// through a double-byte character), nothing is added after a cut, and the
// buffer stays terminated.
#include <string>

#include "core/log.h"  // YX_PRINTF

class TextOut {
public:
    // Starts the text empty (a null buffer or a size below 1 writes nothing).
    TextOut(char* buffer, int size);
    // Appends to what the buffer already holds.
    static TextOut Append(char* buffer, int size);

    void Add(const char* text);
    void Add(const std::string& text) { Add(text.c_str()); }
    void Addf(const char* format, ...) YX_PRINTF(2, 3);
    // count spaces (none for count <= 0).
    void Spaces(int count);

    const char* c_str() const { return buffer_ ? buffer_ : ""; }
    int Length() const;
    char* Buffer() const { return buffer_; }
    int Size() const { return size_; }

private:
    TextOut(char* buffer, int size, bool keep);
    char* buffer_;
    int size_;
    bool full_ = false;  // a piece was cut: later ones would only fill the gap
};
