// What the library exports besides the image functions.
#include "display/include/exports.h"

#include <new>

#include "display/fonts/display_log.h"
#include "display/osprix/display_gl.h"

namespace {
// The object of the last create: one display per process.
IDisplay* g_current = nullptr;
}  // namespace

DISPLAY_EXPORT IDisplay* CreateOsprix() {
    g_current = new (std::nothrow) osprix::CDisplayGL(".");
    return g_current;
}

DISPLAY_EXPORT void DestroyOsprix(IDisplay* display) {
    if (!display) return;
    // Only objects of this library come here.
    delete static_cast<osprix::CDisplayGL*>(display);
    if (display == g_current) g_current = nullptr;
}

DISPLAY_EXPORT void SetDisplayLogSink(DisplayLogSink sink) { displaylog::SetSink(sink); }
