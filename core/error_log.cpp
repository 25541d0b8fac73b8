/*
 * Appends lines to error.txt behind a switch that starts off. One mutex guards the switch and the
 * folder, and the file is opened and closed for each line, so no handle outlives a call. The
 * formatted form builds its text first and then hands it to the plain form.
 */
#include "core/error_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "core/text_util.h"

namespace {
struct ErrorLogState {
    std::mutex lock;
    bool on = false;
    std::string folder;
};
ErrorLogState& State() {
    static ErrorLogState s;
    return s;
}
}  // namespace

void ErrorLogEnable(bool on, const char* folder) {
    ErrorLogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.on = on;
    if (folder) {
        s.folder = folder;
    } else {
        char dir[1024];
        s.folder = GetModuleDir(dir, sizeof dir) ? dir : "./";
    }
    if (!s.folder.empty() && s.folder.back() != '/') s.folder += '/';
}

void ErrorLogWrite(int flag, const char* text) {
    ErrorLogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.on || !flag || !text) return;
    std::FILE* f = std::fopen((s.folder + "error.txt").c_str(), "a+");
    if (!f) return;  // no second place to try on this platform
    std::fprintf(f, "%s\n", text);
    std::fclose(f);
}

void ErrorLogPrintf(int flag, const char* format, ...) {
    {
        // The lock ends with this block: ErrorLogWrite takes the same mutex, which is not
        // recursive, and tests the switch again.
        ErrorLogState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.on || !flag || !format) return;
    }
    char text[2048];
    va_list args;
    va_start(args, format);
    SafeVsnprintf(text, sizeof text, -1, format, args);
    va_end(args);
    ErrorLogWrite(flag, text);
}
