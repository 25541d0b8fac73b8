#pragma once
// The client log: one text file, time-stamped lines, flushed at once.
// Safe to call from any thread; a call never interleaves with another.
#include <string>
#include <vector>

#define YX_PRINTF(f, a) __attribute__((format(printf, f, a)))

// Appends "[Y-MM-DD hh:mm:ss.mmm]text" to the log. Texts are cut to 1,023 bytes.
void LogMessage(const char* format, ...) YX_PRINTF(1, 2);
// Like LogMessage, but each distinct formatted text is written once per run.
void LogError(const char* format, ...) YX_PRINTF(1, 2);
// Formats the text, shows it in a message box captioned "error" and ends the
// process with exit code 1. Not written to the log.
[[noreturn]] void FatalErrorBox(const char* format, ...) YX_PRINTF(1, 2);
// The same box without ending the process; returns the box's answer.
int ErrorBox(const char* format, ...) YX_PRINTF(1, 2);
// The name mailed error reports carry ("%d:%s", account and character).
void SetErrorReportName(const char* text);
const char* GetErrorReportName();

namespace ClientLog {
constexpr long kMaxStartSize = 1048576;  // bigger logs are deleted at start
// Opens the log file for appending: deletes it first when it is larger than
// kMaxStartSize, then writes two empty lines that separate runs. Reopening
// closes the previous file. Until a log is open the functions only format.
bool Open(const std::string& path);
void Close();
bool IsOpen();
// Forgets the texts LogError has written (tests start each case clean).
void ResetErrorTexts();
// Also hands every line written from now on (without time stamp) to echo,
// under the log's lock; null stops it. The tools show the readers' reasons
// on their error output this way.
using Echo = void (*)(const char* line);
void SetEcho(Echo echo);
}  // namespace ClientLog
