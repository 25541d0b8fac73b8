#pragma once
// The avatar resource ids that exist as files ("resbin\ov_avatarres.bin",
// read from the disk), so optional part images that are absent are skipped
// instead of failing a file lookup.
#include <cstdint>

// Whether the id is listed; loads the list first while it is not loaded.
bool IsAvatarResListed(int32_t id);
// Reads the file; true when a complete list was read. A missing or short
// file keeps the set as it was and leaves it unloaded, so the next query
// tries again.
bool LoadAvatarResList();
// Empties the set and marks it unloaded (program exit and tests).
void ClearAvatarResList();
