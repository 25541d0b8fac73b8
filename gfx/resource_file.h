#pragma once
// How the tile and terrain files are read and written whole. A file turned
// down is reported to the error trace, as the tools expect, and to the client
// log with the file named.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/error_log.h"
#include "core/file_mgr.h"
#include "core/log.h"
#include "core/random.h"
#include "core/text_util.h"

// kind names the file in the log line ("terrain", "tile image").
inline void RefuseResourceFile(const char* kind, const char* path, const char* message) {
    ErrorLogPrintf(1, "%s", message);
    LogError("%s file %s: %s", kind, path, message);
}

// Reads a game file whole; one that will not open is refused with
// "file <path> open error" and answers false.
inline bool ReadResourceFile(const char* kind, const char* path, std::vector<uint8_t>& file) {
    if (ReadGameFileBytes(path, file)) return true;
    char text[300];
    SafeSprintf(text, sizeof text, "file %s open error", path);
    RefuseResourceFile(kind, path, text);
    return false;
}

// Writes a disk file whole, making its folders; one that cannot be written is
// refused with "file <path> create error" and answers false.
inline bool WriteResourceFile(const char* kind, const char* path, const void* bytes, size_t size) {
    if (WriteDiskFile(path, bytes, size, true)) return true;
    char text[300];
    SafeSprintf(text, sizeof text, "file %s create error", path);
    RefuseResourceFile(kind, path, text);
    return false;
}

// The random word the file heads carry in their unused slots.
inline uint32_t ResourceFillerWord() { return static_cast<uint32_t>(((YxRand() & 0xFF) << 16) + (YxRand() & 0xFF)); }
