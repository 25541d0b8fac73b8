// What the library exports besides the image functions.
#include "display/include/exports.h"
#include "display/include/shadowed_text.h"

#include <new>

#include "display/fonts/display_log.h"
#include "display/kestrix/display_ddraw.h"

// A failed allocation gives null instead of an exception. The object has to go back through
// DestroyKestrix, which deletes it by its concrete type.
DISPLAY_EXPORT IDisplay* CreateKestrix() { return new (std::nothrow) kestrix::CDisplayDDraw("."); }

// A null display is accepted, since deleting null does nothing.
DISPLAY_EXPORT void DestroyKestrix(IDisplay* display) {
    // Only objects of this library come here.
    delete static_cast<kestrix::CDisplayDDraw*>(display);
}

DISPLAY_EXPORT void SetDisplayLogSink(DisplayLogSink sink) { displaylog::SetSink(sink); }

DISPLAY_EXPORT int DrawShadowedTextBox(IDisplay* display, int x, int y, int width, int height, const char* text,
                                       int size, int lineSpacing, unsigned colour, unsigned shadowColour,
                                       unsigned flags) {
    // The cast below is unchecked, so any display that is not null must come from CreateKestrix.
    if (!display) return 0;
    return static_cast<kestrix::CDisplayDDraw*>(display)->DrawShadowedTextBox(x, y, width, height, text, size,
                                                                               lineSpacing, colour, shadowColour, flags);
}
