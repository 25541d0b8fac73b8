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
// What the reader takes: a larger file is refused whole, and only this many
// texts of a quiz type are read.
inline constexpr size_t kQuizHistoryMaxBytes = 4u << 20;
inline constexpr size_t kQuizHistoryMaxTexts = 100000;

struct QuizHistoryEntry {
    int32_t type = 0;
    std::vector<std::string> texts;
};

// The account's key: MD5 of "%d" of the account number, first eight bytes
// as sixteen characters, low nibble first, 0-9 then K-P.
std::string QuizAccountKey(uint32_t account);
// The file's bytes (CR LF lines). Texts are kept whole, NUL bytes too.
std::string FormatQuizHistory(const std::string& key, const std::vector<QuizHistoryEntry>& entries);
// What a text adds to the file, and the whole file's size (for an account
// key of 16 characters, as every key is).
size_t QuizHistoryTextBytes(const std::string& text);
size_t QuizHistoryFileBytes(const std::vector<QuizHistoryEntry>& entries);
// Keeps the history within what the reader takes, the file's size kept in
// bytes: when the file would grow past kQuizHistoryMaxBytes, or an entry
// past kQuizHistoryMaxTexts, the oldest texts go (those of quiz type
// `newest`, the one just added to, first), down to seven eighths of the
// limit so that a long contest does not trim at every answer. Logs what
// went; returns how many texts.
size_t FitQuizHistory(std::vector<QuizHistoryEntry>& entries, int32_t newest, size_t& bytes);
// The texts of QUIZ1 when the file's USERID is the key; false (texts empty)
// when the file does not run, belongs to another account or has no QUIZ1.
bool ParseQuizHistory(const char* data, size_t size, const std::string& key, std::vector<std::string>& quiz1);
// Saves through a working file renamed over the old one (nothing for an
// empty history); false when the save failed or the file would be larger
// than the reader takes (the old file stays).
bool SaveQuizHistoryFile(const std::string& path, const std::string& key, const std::vector<QuizHistoryEntry>& entries);
// Loads QUIZ1 of the key's file into entries (as the quiz type 1 entry).
bool LoadQuizHistoryFile(const std::string& path, const std::string& key, std::vector<QuizHistoryEntry>& entries);
