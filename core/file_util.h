#pragma once
// Folder and file helpers, the session log and the program's version text.
// Paths are GBK texts of at most 259 bytes; '\' and '/' both separate.
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

int TrimWhitespace(char* text);  // in place; returns the new length
void MakeDirs(const char* folder);
// Creates the file's folders, clears a read-only mark, opens the stream.
void OpenOutFileWithDirs(std::ofstream& stream, const char* path, std::ios::openmode mode);
bool CopyFileWithDirs(const char* dest, const char* src);
bool ReplaceFileByMove(const char* dest, const char* src);
void ForceDeleteFile(const char* path);
long long GetFileLength(const char* path);  // 0 when it cannot be opened
bool CopyDirectoryTree(const char* dest, const char* src);
// 0 when the folder was removed, non-zero when not, -1 when it cannot be listed.
int DeleteDirectoryTree(const char* folder);

// The two version words (major << 16 | minor, build << 16 | revision) of the
// "YXFILEVERSION=a.b.c.d" mark a program file carries; false without one.
bool ReadFileVersionWords(const char* path, uint32_t* most, uint32_t* least);
// major x 100,000,000 + minor x 1,000,000 + build x 1,000 + revision of the
// file's mark; -1 without one.
int GetFileVersionCode(const char* path);
std::string FormatVersionNumber(int code);  // "1.02Beta50Build007"
std::string FormatVersionText(const char* path);
std::string BuildInfoText();

// A time-stamped log file of its own; a file over 10 MB is started anew.
class SessionLog {
public:
    static constexpr long long kMaxSize = 10485760;
    explicit SessionLog(const char* path);
    ~SessionLog();
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;
    void Write(const char* text);
    bool IsOpen() const { return stream_ != nullptr; }

private:
    std::unique_ptr<std::ofstream> stream_;
};
