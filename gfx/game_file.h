#pragma once
// Whole-file access for the picture readers and writers.
#include <cstdint>
#include <string>
#include <vector>

// Reads a game file (package archives first, then the disk) into memory.
// False when it does not exist or cannot be read.
bool ReadGameFileBytes(const std::string& path, std::vector<uint8_t>& out);
// True when the game file exists.
bool GameFileExists(const std::string& path);
// Writes bytes to a disk file ("wb"), creating missing folders when asked.
// Paths may use '\' as the original scripts do.
bool WriteDiskFile(const std::string& path, const void* bytes, size_t size, bool createDirs = false);
// The path with '\' turned into '/'.
std::string DiskPath(const std::string& path);
