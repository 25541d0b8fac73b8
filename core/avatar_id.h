#pragma once
// The 32-bit resource key of icons, item pictures, avatar parts and bodies.
// Image and avatar loaders read the kind back from bits 16-23.
#include <cstdint>

// Kinds that store the number split into hundreds (bits 0-15) and units (top byte).
bool IsHundredsAvatarKind(int kind);

// The key for a resource kind and number. Pure: no state, no failure.
int MakeAvatarId(int kind, unsigned number);
