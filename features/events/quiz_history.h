#pragma once
// The quiz answer history kept per account in History.txt: a script text
// that the client writes itself. Every question text is written as an
// escaped quoted string, and the file is read back in a script state of its
// own with no library and a step limit, taking only strings: a server text
// can never become script, and a hostile file can only fail to load.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kQuizHistoryFile = "History.txt";

struct QuizHistoryEntry {
    int32_t type = 0;
    std::vector<std::string> texts;
};

// The account's key: MD5 of "%d" of the account number, first eight bytes
// as sixteen characters, low nibble first, 0-9 then K-P.
std::string QuizAccountKey(uint32_t account);
// The file's bytes (CR LF lines).
std::string FormatQuizHistory(const std::string& key, const std::vector<QuizHistoryEntry>& entries);
// The texts of QUIZ1 when the file's USERID is the key; false (texts empty)
// when the file does not run, belongs to another account or has no QUIZ1.
bool ParseQuizHistory(const char* data, size_t size, const std::string& key, std::vector<std::string>& quiz1);
// Saves through a working file renamed over the old one (nothing for an
// empty history); false when the save failed (the old file stays).
bool SaveQuizHistoryFile(const std::string& path, const std::string& key, const std::vector<QuizHistoryEntry>& entries);
// Loads QUIZ1 of the key's file into entries (as the quiz type 1 entry).
bool LoadQuizHistoryFile(const std::string& path, const std::string& key, std::vector<QuizHistoryEntry>& entries);
