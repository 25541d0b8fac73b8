#pragma once
// Error reports of the display libraries. They cannot link the client's log,
// so they write to the sink the program installs through the library's
// SetDisplayLogSink export (stderr until then). Each distinct text is reported
// once per run, like the client's LogError.
#include <string>

namespace displaylog {

using Sink = void (*)(const char* text);
// Replaces the sink; null restores the default. Returns the previous one.
Sink SetSink(Sink sink);
// Formats and reports the text unless the same text was reported before.
void Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Forgets the texts already reported (tests start clean).
void Reset();

}  // namespace displaylog
