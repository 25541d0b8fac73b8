/*
 * Formats and writes the client log and shows error boxes. One LogState, built on first use, holds
 * the stream, the echo hook, the format buffer and the error texts already seen. LogMessage and
 * LogError both run through Log, which formats, drops repeated errors and passes the line to
 * WriteLine. The boxes use a buffer of their own and bypass the log.
 */
#include "core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/error_site.h"
#include "platform/clock.h"
#include "platform/msgbox.h"

namespace {

constexpr size_t kMessageSize = 1024;

struct LogState {
    std::mutex lock;
    FILE* stream = nullptr;
    std::vector<std::string> errorTexts;
    char message[kMessageSize] = {};
    char reportName[256] = "...";
    ClientLog::Echo echo = nullptr;
    ~LogState() {
        if (stream) std::fclose(stream);
    }
};

// Bumped by ResetErrorTexts, so every ErrorSiteMark logs again after it.
std::atomic<uint32_t> g_errorGeneration{1};

LogState& State() {
    static LogState state;
    return state;
}

void FormatInto(char* buffer, const char* format, va_list args) {
    std::vsnprintf(buffer, kMessageSize, format, args);
    buffer[kMessageSize - 1] = 0;
}

// The caller holds the lock. Echo comes before the stream check, so it receives lines even with no
// log open; it must not log itself, as the mutex is not recursive.
void WriteLine(LogState& s, const char* text) {
    if (s.echo) s.echo(text);
    if (!s.stream) return;
    platform::LocalTime t = platform::GetLocalTime();
    std::fprintf(s.stream, "[%d-%.2d-%.2d %.2d:%.2d:%.2d.%.3d]%s\n", t.year, t.month, t.day, t.hour,
                 t.minute, t.second, t.millisecond, text);
    // Flushing each line keeps it in the file even if the process crashes right after.
    std::fflush(s.stream);
}

// One whole call under the lock: formatting into the shared buffer, the
// once-only check and the write never interleave with another thread's.
void Log(bool once, const char* format, va_list args) {
    LogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    FormatInto(s.message, format, args);
    // Compares the formatted, already cut text, so "x 1" and "x 2" are both written. A text is
    // remembered even while no log is open, and is then not written after a later Open.
    if (once) {
        for (const std::string& t : s.errorTexts)
            if (t == s.message) return;
        s.errorTexts.emplace_back(s.message);
    }
    WriteLine(s, s.message);
}

}  // namespace

void LogMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Log(false, format, args);
    va_end(args);
}

// True once per mark and generation. The plain load is the cheap path for repeats; the exchange
// lets just one of several racing threads win. A mark holding 1 gives true once after the
// generation becomes 2.
bool ErrorSiteMark::ShouldLog() {
    const uint32_t now = g_errorGeneration.load(std::memory_order_relaxed);
    return seen_.load(std::memory_order_relaxed) != now && seen_.exchange(now, std::memory_order_relaxed) != now;
}

void LogError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Log(true, format, args);
    va_end(args);
}

// Formats into a local buffer without taking the lock, so other threads can log while the box is
// up.
static int ShowErrorBox(const char* format, va_list args) {
    char text[kMessageSize];
    FormatInto(text, format, args);
    // No mail client exists on this platform; the report is the box itself.
    return platform::ShowMessageBox(text, "error", platform::kMbOk);
}

void FatalErrorBox(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ShowErrorBox(format, args);
    va_end(args);
    // Close also nulls the stream, so the LogState destructor that runs during exit does not close
    // it twice.
    ClientLog::Close();
    std::exit(1);
}

int ErrorBox(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int r = ShowErrorBox(format, args);
    va_end(args);
    return r;
}

void SetErrorReportName(const char* text) {
    LogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    std::snprintf(s.reportName, sizeof s.reportName, "%s", text ? text : "");
}

const char* GetErrorReportName() { return State().reportName; }

namespace ClientLog {

void SetEcho(Echo echo) {
    LogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.echo = echo;
}

bool Open(const std::string& path) {
    LogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.stream) {
        std::fclose(s.stream);
        s.stream = nullptr;
    }
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        long size = std::ftell(f);
        std::fclose(f);
        // A log of exactly 1,048,576 bytes is kept. The probing handle and any earlier stream are
        // closed before the removal.
        if (size > kMaxStartSize) std::remove(path.c_str());
    }
    s.stream = std::fopen(path.c_str(), "a");
    if (!s.stream) return false;
    std::fputs("\n\n", s.stream);
    std::fflush(s.stream);
    return true;
}

void Close() {
    LogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.stream) std::fclose(s.stream);
    s.stream = nullptr;
}

bool IsOpen() {
    LogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.stream != nullptr;
}

// Both steps are needed: clearing the texts alone would leave each ErrorSiteMark silent.
void ResetErrorTexts() {
    LogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.errorTexts.clear();
    g_errorGeneration.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace ClientLog
