// Gives every test program the test environment before main() runs: no real
// display or sound card needed, boxes never block, fixed time zone, and the
// folders of the build. Values already set by the caller win.
#include <cstdlib>
#include <string>

#include "yx_test_env.h"

namespace {

void Apply(const char* list) {
    std::string all(list);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('|', start);
        if (end == std::string::npos) end = all.size();
        std::string kv = all.substr(start, end - start);
        size_t eq = kv.find('=');
        if (eq != std::string::npos) setenv(kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), 0);
        start = end + 1;
    }
}

struct TestEnvironment {
    TestEnvironment() {
#ifdef YX_EXTRA_TEST_ENV
        Apply(YX_EXTRA_TEST_ENV);
#endif
        Apply(YX_TEST_ENV);
    }
} g_testEnvironment;

}  // namespace

// Leak reports from system libraries we do not own are not ours to fix.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libSDL2\nleak:libX11\nleak:libxcb\nleak:libGL\nleak:libGLX\nleak:libEGL\nleak:_dri.so\n"
           "leak:libdbus\nleak:libfontconfig\nleak:libasound\nleak:libpulse\nleak:libLLVM\n"
           // GStreamer keeps its registry, type system and thread pools for the whole run.
           "leak:libglib-2.0\nleak:libgobject-2.0\nleak:libgstreamer-1.0\nleak:libgst\n";
}
