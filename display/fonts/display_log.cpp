/*
 * Formats each error, drops a text already reported and passes a new one to the installed sink.
 */
#include "display/fonts/display_log.h"

#include <cstdarg>
#include <cstdio>
#include <set>

namespace displaylog {
namespace {

void StderrSink(const char* text) { std::fprintf(stderr, "display: %s\n", text); }

Sink& CurrentSink() {
    static Sink sink = StderrSink;
    return sink;
}

std::set<std::string>& Seen() {
    static std::set<std::string> seen;
    return seen;
}

}  // namespace

Sink SetSink(Sink sink) {
    Sink old = CurrentSink();
    CurrentSink() = sink ? sink : StderrSink;
    return old;
}

void Error(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Recorded before the sink runs, so a sink that reports the same text again ends here; texts
    // alike in their first 1023 characters count as one.
    if (!Seen().insert(text).second) return;
    CurrentSink()(text);
}

void Reset() { Seen().clear(); }

}  // namespace displaylog
