#include "platform/display_modes.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/window.h"

namespace platform {

namespace {

// The video subsystem for a query. The first query that starts it keeps it
// started for the rest of the process: start-up asks for the modes and the
// desktop size several times before the window exists, and every fresh start
// is a new connection to the X server with its extension set-up (tens to
// hundreds of milliseconds each).
class VideoScope {
public:
    VideoScope() : ok_(Keep()) {}
    bool ok() const { return ok_; }

private:
    static bool Keep() {
        static bool kept = false;
        if (kept && SDL_WasInit(SDL_INIT_VIDEO)) return true;
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // quit signals are ours (quit_signals.h)
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        if (!kept) {
            kept = true;
            std::atexit([] { SDL_QuitSubSystem(SDL_INIT_VIDEO); });
        }
        return true;
    }
    bool ok_;
};

DisplayMode FromSdl(const SDL_DisplayMode& m) {
    return DisplayMode{m.w, m.h, int(SDL_BITSPERPIXEL(m.format)), m.refresh_rate};
}

bool Usable(const SDL_DisplayMode& m) { return m.w > 0 && m.h > 0; }

// The headless drivers have no monitor and report empty modes; a fixed
// desktop keeps start-up (which lists the modes) working the same way there.
bool HeadlessDriver() {
    const char* d = SDL_GetCurrentVideoDriver();
    return d && (std::strcmp(d, "offscreen") == 0 || std::strcmp(d, "dummy") == 0);
}
constexpr DisplayMode kHeadlessMode{1024, 768, 32, 60};

}  // namespace

std::vector<DisplayMode> ListDisplayModes(int display) {
    std::vector<DisplayMode> out;
    VideoScope video;
    if (!video.ok()) return out;
    int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m{};
        if (SDL_GetDisplayMode(display, i, &m) == 0 && Usable(m)) out.push_back(FromSdl(m));
    }
    if (out.empty() && HeadlessDriver() && display == 0) out.push_back(kHeadlessMode);
    return out;
}

bool GetDesktopMode(DisplayMode* out, int display) {
    VideoScope video;
    if (!video.ok()) return false;
    SDL_DisplayMode m{};
    if (SDL_GetDesktopDisplayMode(display, &m) != 0 || !Usable(m)) {
        if (!HeadlessDriver() || display != 0) return false;
        if (out) *out = kHeadlessMode;
        return true;
    }
    if (out) *out = FromSdl(m);
    return true;
}

bool GetDesktopSize(int* width, int* height) {
    DisplayMode m;
    if (!GetDesktopMode(&m, 0)) return false;
    if (width) *width = m.width;
    if (height) *height = m.height;
    return true;
}

bool EnterFullscreen(Window& window, const DisplayMode& mode) {
    SDL_Window* w = static_cast<SDL_Window*>(window.NativeHandle());
    if (!w) return false;
    int display = SDL_GetWindowDisplayIndex(w);
    if (display < 0) display = 0;
    int best = -1, bestScore = -1;
    SDL_DisplayMode chosen{};
    int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m{};
        if (SDL_GetDisplayMode(display, i, &m) != 0 || m.w != mode.width || m.h != mode.height) continue;
        int score = 1;
        if (mode.bits == 0 || int(SDL_BITSPERPIXEL(m.format)) == mode.bits) score += 2;
        if (mode.refresh == 0 || m.refresh_rate == mode.refresh) score += 1;
        if (score > bestScore) {
            best = i;
            bestScore = score;
            chosen = m;
        }
    }
    if (best < 0) return false;
    if (SDL_SetWindowDisplayMode(w, &chosen) != 0) return false;
    return SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN) == 0;
}

bool LeaveFullscreen(Window& window) {
    SDL_Window* w = static_cast<SDL_Window*>(window.NativeHandle());
    if (!w) return false;
    return SDL_SetWindowFullscreen(w, 0) == 0;
}

}  // namespace platform
