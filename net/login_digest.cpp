/*
 * Keeps one digest under a mutex; a flag bars matches while none is held.
 */
#include "net/login_digest.h"

#include <mutex>

namespace {

std::mutex g_mutex;
uint8_t g_digest[16] = {};
bool g_kept = false;

void Wipe(uint8_t* p, size_t size) {
    // Volatile writes keep the compiler from dropping the clearing as dead stores.
    volatile uint8_t* v = p;
    for (size_t i = 0; i < size; ++i) v[i] = 0;
}

}  // namespace

void KeepLoginDigest(const uint8_t digest[16]) {
    std::lock_guard<std::mutex> lock(g_mutex);
    uint8_t any = 0;
    for (int i = 0; i < 16; ++i) {
        // A null digest is stored as zeros, so it counts as not kept.
        g_digest[i] = digest ? digest[i] : 0;
        any |= g_digest[i];
    }
    g_kept = any != 0;
}

void WipeLoginDigest() {
    std::lock_guard<std::mutex> lock(g_mutex);
    Wipe(g_digest, sizeof g_digest);
    g_kept = false;
}

bool LoginDigestMatches(const uint8_t digest[16]) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Without the flag, sixteen zero bytes would match a wiped digest.
    if (!g_kept || !digest) return false;
    // Every byte is looked at whatever the first difference.
    uint8_t diff = 0;
    for (int i = 0; i < 16; ++i) diff |= static_cast<uint8_t>(g_digest[i] ^ digest[i]);
    return diff == 0;
}
