/*
 * Writes the voice trace file: opening and closing put a framed banner in it, and lines and value
 * dumps go between them. One mutex guards the file handle, and a null handle means closed, in
 * which case Write and the dumps return 0. The mutex is not recursive, so Banner and LineLocked
 * rely on a caller that already holds it and has seen an open file. The dump methods differ only
 * in how they print one value and share the rest.
 */
#include "voice/voice_log.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"

namespace {

// '-' and '=' alternating, 73 characters, '-' at both ends.
const char* Separator() {
    // Filled on the first call and reused; the 74th byte stays 0 and ends the string.
    static char line[74] = {};
    if (!line[0]) {
        for (int i = 0; i < 73; ++i) line[i] = (i % 2) ? '=' : '-';
    }
    return line;
}

}  // namespace

VoiceLog::~VoiceLog() { Close(); }

void VoiceLog::Banner(const char* words) {
    const platform::LocalTime t = platform::GetLocalTime();
    std::fprintf(file_, "%s\n", Separator());
    std::fprintf(file_, "%04d-%02d-%02d  %02d:%02d:%02d.%03d  %s\n", t.year, t.month, t.day, t.hour, t.minute, t.second,
                 t.millisecond, words);
    std::fprintf(file_, "%s\n", Separator());
}

bool VoiceLog::Open(const char* path, bool append) {
    // Before the guard, because Close locks the same mutex. A null or empty path therefore still
    // closes the earlier file.
    Close();
    std::lock_guard<std::mutex> guard(lock_);
    if (!path || !*path) return false;
    file_ = std::fopen(path, append ? "a+" : "w+");
    if (!file_) return false;
    std::fputs("\n\n", file_);
    Banner("开始记录");
    std::fflush(file_);
    return true;
}

int VoiceLog::Close() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!file_) return 0;
    Banner("结束纪录");
    std::fputs("\n\n", file_);
    std::fclose(file_);
    // Makes a second Close, such as the destructor's, return 0 without another banner.
    file_ = nullptr;
    return 1;
}

bool VoiceLog::IsOpen() {
    std::lock_guard<std::mutex> guard(lock_);
    return file_ != nullptr;
}

void VoiceLog::LineLocked(const char* message) {
    const platform::LocalTime t = platform::GetLocalTime();
    char line[512];
    // The time and bar take 17 characters, so 494 of the message fit in front of the terminator.
    const int head = std::snprintf(line, sizeof line, "%02d:%02d:%02d.%03d  |  ", t.hour, t.minute, t.second, t.millisecond);
    std::snprintf(line + head, sizeof line - static_cast<size_t>(head), "%s", message);
    std::fprintf(file_, "%s\n", line);
    std::fflush(file_);
}

int VoiceLog::Write(const char* format, ...) {
    if (!enabled_) return 0;
    std::lock_guard<std::mutex> guard(lock_);
    if (!file_) return 0;
    char message[512];
    va_list args;
    va_start(args, format);
    // Cuts at 511 characters; LineLocked then cuts again to make room for the time.
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    LineLocked(message);
    return 1;
}

template <class F>
int VoiceLog::Dump(const char* caption, int count, F value) {
    if (!enabled_) return 0;
    std::lock_guard<std::mutex> guard(lock_);
    if (!file_) return 0;
    LineLocked(caption ? caption : "");
    for (int i = 0; i < count; ++i) {
        // Also true for i = 0, so an empty line follows the caption; 20 values give a row of 16
        // and a row of 4.
        if (i % 16 == 0) std::fputc('\n', file_);
        value(i);
    }
    std::fputc('\n', file_);
    std::fflush(file_);
    return 1;
}

int VoiceLog::DumpBytes(const char* caption, const void* bytes, int count) {
    // Signed, so a byte 0xFF prints as -1. With null bytes just the caption is written.
    const auto* b = static_cast<const int8_t*>(bytes);
    return Dump(caption, bytes ? count : 0, [&](int i) { std::fprintf(file_, "%-5d  ", b[i]); });
}

int VoiceLog::DumpShorts(const char* caption, const int16_t* values, int count) {
    return Dump(caption, values ? count : 0, [&](int i) { std::fprintf(file_, "%-5d  ", values[i]); });
}

int VoiceLog::DumpFloats(const char* caption, const float* values, int count) {
    return Dump(caption, values ? count : 0, [&](int i) { std::fprintf(file_, "%6f  ", static_cast<double>(values[i])); });
}

VoiceLog& TheVoiceLog() {
    static VoiceLog log;
    return log;
}

void OpenVoiceLogFromEnvironment() {
    const char* path = std::getenv(kVoiceLogEnv);
    if (path && *path && !TheVoiceLog().IsOpen()) TheVoiceLog().Open(path, true);
}

// Passed as an argument, not as the format, so a percent sign in the line is printed as it stands.
int VoiceComponentLine(const char* line) { return TheVoiceLog().Write("%s", line ? line : ""); }
