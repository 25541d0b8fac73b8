#pragma once
// Test accounts: account numbers in configured ranges log in with a fixed game
// key and nickname from the optional script testuin.cfg instead of the normal
// log-in service. Also the 16-byte key of the current log-in.
#include <cstddef>
#include <cstdint>

constexpr size_t kLoginKeySize = 16;

// Reads testuin.cfg on the first question.
bool IsTestUin(uint32_t uin);
const char* GetTestGameKey();
const char* GetTestNick();

// The key of the current log-in, filled by the log-in code.
unsigned char* GetLoginKey();
// Copies at most 16 bytes of the key and clears the rest of the buffer.
void SetLoginKey(const void* key, size_t length);

// Reads a test-account file now (replacing what was read before). Without the
// file the built-in range 4000..8000 applies; a file that fails to run gives no
// range at all.
void LoadTestUinConfig(const char* path = "testuin.cfg");
// Forgets the file, so the next question reads it again.
void ResetTestAccounts();
