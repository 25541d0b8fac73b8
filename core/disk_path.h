#pragma once
// Turns a game path as scripts and tables write it ("resbin\ov_tip.bin",
// "RESBIN/OV_TIP.BIN") into the path of the file on this disk.
#include <string>

// '\' -> '/', except a GBK trail byte 0x5C, which is part of a character.
std::string ToSlashPath(const std::string& path);
// ToSlashPath, then the on-disk spelling found case-insensitively. A path
// that does not exist keeps its resolved prefix and the rest as given, so a
// file about to be created lands in the existing folder of any case.
std::string ResolveDiskPath(const std::string& path);
