#pragma once
// NPC dialogue (request 22) and the called NPC's close (108 sub 4).
#include <cstdint>

// The options, their '#' flags and the pending called NPC are read from the
// dialogue record the handler of message 22 fills (StoredNpcDialog).
inline constexpr int kDialogTextField = 4096;
inline constexpr int kDialogEndAt = 4100;

void CmdDialog(int32_t npcId, const char* text);
void CmdCalledNpcClose(int32_t npcId);
