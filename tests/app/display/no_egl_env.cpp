// The offscreen video driver loads the system's EGL for every window and
// unloads it at exit, and the GL driver's start-up buffers then show up as
// leaks of an unknown module. The device tests need no GL: windows are made
// plain (the device falls back to a plain window when GL is missing).
#include <cstdlib>

namespace {
const bool g_noEgl = [] {
    setenv("SDL_VIDEO_EGL_DRIVER", "/nonexistent/libEGL.so.1", 0);
    setenv("SDL_VIDEO_GL_DRIVER", "/nonexistent/libGL.so.1", 0);
    return true;
}();
}  // namespace
