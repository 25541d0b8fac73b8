#pragma once
// A component library's trace lines: to the voice log through the writer
// the module hands over (VoiceComponentTrace), to stderr until it does (the
// component tests, a tool without a session). One writer per library.
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "voice/voice_components.h"

namespace component_trace {

inline std::atomic<VoiceTraceWriter> g_writer{nullptr};

// The one VoiceComponentTrace answer of a library's component classes.
inline HResult SetWriter(VoiceTraceWriter writer) {
    g_writer.store(writer);
    return kSOk;
}

}  // namespace component_trace

// One line, printf-style, without its newline.
inline void ComponentTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void ComponentTrace(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (VoiceTraceWriter w = component_trace::g_writer.load()) w(line);
    else std::fprintf(stderr, "%s\n", line);
}
