#pragma once
// The log-in password's digest (MD5 of the typed text), kept while the
// account is logged in so that a dialog can ask for the password again.
// Written by the log-in worker, read by the main thread; locked.
#include <cstdint>

// A digest of zero bytes (a test account's, or a sign-on without a password)
// keeps nothing: no text matches it.
void KeepLoginDigest(const uint8_t digest[16]);
// Log-out and a new log-in forget it.
void WipeLoginDigest();
// Whether the digest equals the kept one, compared in constant time.
bool LoginDigestMatches(const uint8_t digest[16]);
