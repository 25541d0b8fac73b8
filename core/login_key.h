#pragma once
// The 16-byte key of the current log-in. The log-in code fills it; the
// password fields of the UI encipher their text under it.
#include <cstddef>

constexpr size_t kLoginKeySize = 16;

// The buffer always exists and holds what the last log-in put there.
unsigned char* GetLoginKey();
// Copies at most 16 bytes of the key and clears the rest of the buffer.
void SetLoginKey(const void* key, size_t length);
