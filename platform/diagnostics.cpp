/*
 * Formats platform error texts and passes them to one process-wide sink, or to stderr while none
 * is set; a text is cut at 1023 bytes.
 */
#include "platform/diagnostics.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace platform {

namespace {
std::atomic<DiagnosticSink> g_sink{nullptr};
}

void SetDiagnosticSink(DiagnosticSink sink) { g_sink.store(sink); }

void ReportError(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // Loaded once, so the test and the call use the same pointer.
    DiagnosticSink sink = g_sink.load();
    if (sink) {
        sink(text);
    } else {
        std::fprintf(stderr, "%s\n", text);
    }
}

}  // namespace platform
