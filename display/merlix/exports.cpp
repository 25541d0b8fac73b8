// What the library exports besides the image functions.
#include "display/include/exports.h"

#include <new>

#include "display/fonts/display_log.h"
#include "display/merlix/display_dx8.h"

namespace {
// The object of the last create: one display per process.
merlix::CDisplayDX8* g_current = nullptr;
}  // namespace

DISPLAY_EXPORT IDisplay* CreateMerlix() {
    g_current = new (std::nothrow) merlix::CDisplayDX8(".");
    return g_current;
}

DISPLAY_EXPORT void DestroyMerlix(IDisplay* display) {
    if (!display) return;
    // Only objects of this library come here.
    auto* own = static_cast<merlix::CDisplayDX8*>(display);
    delete own;
    if (own == g_current) g_current = nullptr;
}

DISPLAY_EXPORT void SetDisplayLogSink(DisplayLogSink sink) { displaylog::SetSink(sink); }
