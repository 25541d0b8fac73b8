#pragma once
// Whole game files for the script host and the UI: opened for reading through
// the file manager (package archives first, then the disk).
#include <string>

// Reads the whole file into out (replacing its content, keeping its capacity).
// False, with "%s open error" logged once, when the file cannot be opened.
bool ReadGameFile(const char* path, std::string& out);
