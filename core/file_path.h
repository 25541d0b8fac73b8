#pragma once
// Path helpers shared across the client. Both '/' and '\' separate folders;
// a GBK trail byte 0x5C inside a character is never taken for a separator.
#include <cstdint>
#include <string>

int PathNameOffset(const char* path);  // just after the last separator, 0 when none
std::string GetPathFileName(const std::string& path);
std::string GetPathTitle(const std::string& path);  // file name without extension
std::string GetPathDir(const std::string& path);    // up to and including the last separator
std::string GetPathDirOrDot(const std::string& path);  // ".\" when there is no separator
std::string GetPathExt(const std::string& path);       // from the last '.', empty when none
// Text forms: copy into out (size bytes), always terminated.
void GetPathFileName(char* out, int size, const char* path);
void GetPathTitle(char* out, int size, const char* path);
void GetPathDir(char* out, int size, const char* path);
void GetPathExt(char* out, int size, const char* path);  // the part after the last '.'
uint32_t PathHashNoCase(const char* path);

// Package key: '/' -> '\', 'A'..'Z' lowered (trail bytes of GBK characters
// are kept as they are, so two different characters never share a key).
std::string NormalizePackagePath(const std::string& path);

bool DiskPathExists(const char* path);
// Creates each folder named in a file path; clears a read-only mark on the file.
void CreatePathDirs(const char* path);
