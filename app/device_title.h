#pragma once
// The main window's title and the program's version number.
#include <cstdint>

// major x 10,000,000 + minor x 100,000 + build x 100 + revision from the
// version mark compiled into our programs; -1 for a file without one.
int32_t GetFileVersionNumber(const char* path);
// "YxStarwick<major>.<minor, two digits>" from the program file's version.
void BuildVersionTitle(char* out, int size, const char* path);
// The title: with a realver, the game name, realver and the four bytes of the
// version word; without, BuildVersionTitle of the program file.
void BuildDeviceTitle(char* out, int size, const char* realver, uint32_t version, const char* exePath);
