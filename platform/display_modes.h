#pragma once
// Display modes of the desktop and the full-screen switch of a window.
//
// Threads: main-thread only.
#include <vector>

namespace platform {

class Window;

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bits = 0;     // bits per pixel
    int refresh = 0;  // Hz, 0 when unknown
};

// Every mode of the display, in the system's order (mode 0 first). Empty when
// there is no video device. The headless video drivers (offscreen, dummy)
// have no monitor: they report one mode, 1024x768, 32 bits, 60 Hz.
std::vector<DisplayMode> ListDisplayModes(int display = 0);
// The desktop's current mode. False when there is no video device.
bool GetDesktopMode(DisplayMode* out, int display = 0);
bool GetDesktopSize(int* width, int* height);

// Switches the window to full screen in the listed mode closest to the
// request (same size required; bits and refresh preferred). False when no mode
// of that size exists or the switch fails.
bool EnterFullscreen(Window& window, const DisplayMode& mode);
// Back to a window on the desktop's own mode.
bool LeaveFullscreen(Window& window);

}  // namespace platform
