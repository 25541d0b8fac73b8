#pragma once
// Test accounts: account numbers in configured ranges log in with a fixed game
// key and nickname from the optional script testuin.cfg instead of the normal
// log-in service. (The key of the current log-in lives in core/login_key.h.)
#include <cstddef>
#include <cstdint>

#include "core/login_key.h"

// Reads testuin.cfg on the first question.
bool IsTestUin(uint32_t uin);
const char* GetTestGameKey();
const char* GetTestNick();


// Reads a test-account file now (replacing what was read before). Without the
// file the built-in range 4000..8000 applies; a file that fails to run gives no
// range at all.
void LoadTestUinConfig(const char* path = "testuin.cfg");
// Forgets the file, so the next question reads it again.
void ResetTestAccounts();
