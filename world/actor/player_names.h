#pragma once
// Player name colours, stall times and head texts.
#include <cstdint>

class PlayerActor;

// The first rule that applies: arena side, land war, camp battle (maps from
// 10100 on), PK zone 98, battlefield fight, then the PK value's colour.
uint32_t PlayerNameColor(PlayerActor& player);
// "mm:ss", or "hh:mm:ss" from one hour on.
void FormatStallTime(char* buffer, int size, int32_t ms);
// Appends as much of text as fits and always terminates.
void StrCatBounded(char* buffer, int size, const char* text);
// The same for a buffer whose text is known to be `used` bytes long (less
// than size): no search for its end. Returns the new length.
int StrAppendBounded(char* buffer, int size, int used, const char* text);
// The player lines of the head texts: gathering, stall name, name, riders and
// subtitle, with the player overlay hung on the first line that needs it.
void QueuePlayerHeadTexts(PlayerActor& player, const char* name, const char* subtitle);
