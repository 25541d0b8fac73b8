// A stand-in display library for the loader and device tests. Built under the
// names of the real ones; TEST_DISPLAY_INIT sets what its Init answers.
#include "display/include/exports.h"
#include "tests/app/display/testdisplay/recording_display.h"

#ifndef TEST_DISPLAY_INIT
#define TEST_DISPLAY_INIT 0
#endif

namespace {
DisplayLogSink g_sink = nullptr;

void Log(const char* line) {
    if (g_sink) g_sink(line);
}

[[maybe_unused]] IDisplay* Create() {
    Log("test display created");
    auto* display = new RecordingDisplay(TEST_DISPLAY_INIT);
    // A library that cannot set up its window says why, as the real ones do.
    if (TEST_DISPLAY_INIT != 0) display->SetInitFailureLog(Log, "test display refuses to set up the window");
    return display;
}
[[maybe_unused]] void Destroy(IDisplay* display) { delete static_cast<RecordingDisplay*>(display); }
}  // namespace

#ifdef TEST_DISPLAY_CREATE
DISPLAY_EXPORT IDisplay* TEST_DISPLAY_CREATE() { return Create(); }
DISPLAY_EXPORT void TEST_DISPLAY_DESTROY(IDisplay* display) { Destroy(display); }
#endif

DISPLAY_EXPORT void SetDisplayLogSink(DisplayLogSink sink) { g_sink = sink; }
