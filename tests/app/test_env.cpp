// The suite's environment, also when the runner passes it only in part:
// no sound card, no window system, no blocking boxes.
#include <cstdlib>

namespace {
const bool g_env = [] {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("YX_HEADLESS", "1", 0);
    setenv("TZ", "UTC", 0);
    return true;
}();
}  // namespace
