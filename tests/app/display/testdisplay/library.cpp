// A stand-in display library for the loader and device tests. Built under the
// names of the real ones; TEST_DISPLAY_INIT sets what its Init answers.
#include "display/include/exports.h"
#include "tests/app/display/testdisplay/recording_display.h"

#ifndef TEST_DISPLAY_INIT
#define TEST_DISPLAY_INIT 0
#endif

namespace {
[[maybe_unused]] IDisplay* Create() { return new RecordingDisplay(TEST_DISPLAY_INIT); }
[[maybe_unused]] void Destroy(IDisplay* display) { delete static_cast<RecordingDisplay*>(display); }
}  // namespace

#ifdef TEST_DISPLAY_CREATE
DISPLAY_EXPORT IDisplay* TEST_DISPLAY_CREATE() { return Create(); }
DISPLAY_EXPORT void TEST_DISPLAY_DESTROY(IDisplay* display) { Destroy(display); }
#endif
