/*
 * Holds one process-wide 16-byte key, which SetLoginKey replaces whole and GetLoginKey exposes as
 * a writable buffer.
 */
#include "core/login_key.h"

#include <algorithm>
#include <cstring>

namespace {
unsigned char g_loginKey[kLoginKeySize] = {};
}  // namespace

unsigned char* GetLoginKey() { return g_loginKey; }

void SetLoginKey(const void* key, size_t length) {
    std::memset(g_loginKey, 0, kLoginKeySize);
    if (key) std::memcpy(g_loginKey, key, std::min(length, kLoginKeySize));
}
