#pragma once
// Painting a finished picture straight onto a window, for the moments before
// any display library draws there (the start-up loading screen).
//
// Threads: main-thread only.
#include <cstdint>

namespace platform {

class Window;

// Copies width x height pixels 0xAARRGGBB (top row first) to the window's
// client area at (0, 0) and shows them. False when the window has no
// software surface (not open, or made for OpenGL, whose context must own it).
bool PaintWindowPixels(Window& window, const uint32_t* pixels, int width, int height);

}  // namespace platform
