#include "platform/window_paint.h"

#include <SDL.h>

#include "platform/window.h"

namespace platform {

bool PaintWindowPixels(Window& window, const uint32_t* pixels, int width, int height) {
    if (!window.IsOpen() || !pixels || width <= 0 || height <= 0) return false;
    if (window.Flags() & kWindowOpenGL) return false;
    auto* sdlWindow = static_cast<SDL_Window*>(window.NativeHandle());
    // A plain software surface: the first call decides what backs the window
    // surface for good, and an OpenGL renderer would make every 2D frame pay
    // for a GL driver.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* target = SDL_GetWindowSurface(sdlWindow);
    if (!target) return false;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                                             width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!source) return false;
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    const bool ok = SDL_BlitSurface(source, nullptr, target, nullptr) == 0 && SDL_UpdateWindowSurface(sdlWindow) == 0;
    SDL_FreeSurface(source);
    return ok;
}

}  // namespace platform
