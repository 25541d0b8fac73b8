#pragma once
// How the platform layer reports problems it meets on its own (a damaged
// settings file, a folder that cannot be listed). The layers above install
// their log here; until then the texts go to stderr.
//
// Threads: any thread; the sink is swapped atomically.
namespace platform {

using DiagnosticSink = void (*)(const char* text);

// Installs the receiver of platform error texts (nullptr: back to stderr).
void SetDiagnosticSink(DiagnosticSink sink);
// Formats one error text and hands it to the sink.
void ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
