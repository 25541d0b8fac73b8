#pragma once
// How the tile and terrain loaders turn a file down: the message goes to the
// error trace, as the tools expect, and to the client log with the file named.
#include <cstdint>
#include <vector>

#include "core/error_log.h"
#include "core/file_mgr.h"
#include "core/log.h"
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
