#pragma once
// GBK (code page 936) <-> UTF-8 at the edges: window title, text input,
// clipboard, message boxes, file names shown to the user. Invalid bytes
// become '?' rather than failing the whole text.
//
// Threads: any thread (the converter is locked).
#include <string>

namespace platform {

std::string GbkToUtf8(const std::string& gbk);
std::string Utf8ToGbk(const std::string& utf8);
// UTF-16 code units of a GBK text (FreeType's character codes); each invalid
// or cut-off byte becomes one '?'.
std::u16string GbkToUtf16(const std::string& gbk);
// UTF-32 code point of one GBK character (one or two bytes); 0 when invalid.
char32_t GbkCharToUnicode(unsigned char lead, unsigned char trail);

}  // namespace platform
