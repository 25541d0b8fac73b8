#pragma once
// How the log-in binding hands the account over to the network side. The
// network client installs its starter; until it does, the stand-in below
// logs the account (never the key) and tells the player in box 101.
#include <cstdint>

using LoginStarter = void (*)(const char* account, const uint8_t key[16], int hide);
// null restores the stand-in.
void SetLoginStarter(LoginStarter starter);
void StandInLogin(const char* account, const uint8_t key[16], int hide);

// The text of box 101 while log-in is not available.
extern const char* const kLoginNotAvailableText;
