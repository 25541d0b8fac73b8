/*
 * Shows a 565 back buffer in an SDL window. Attach stores the window and the buffer, and each
 * Present fetches the window surface, classifies its pixel format, clips the frame to it and
 * passes the rows one by one to ConvertRow. Neither pointer is owned, so both objects must outlive
 * the attachment, which Release ends. With a null window Attach succeeds and Present does nothing.
 */
#include "display/kestrix/presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/fonts/display_log.h"
#include "display/kestrix/blend.h"

namespace kestrix {

namespace {
// RGB888 in SDL is a 32-bit pixel with an unused top byte, not a packed 24-bit one, so it shares a
// converter with ARGB8888.
ScreenFormat Classify(uint32_t f) {
    switch (f) {
        case SDL_PIXELFORMAT_RGB565: return ScreenFormat::Rgb565;
        case SDL_PIXELFORMAT_RGB555:
        case SDL_PIXELFORMAT_ARGB1555: return ScreenFormat::Rgb555;
        case SDL_PIXELFORMAT_BGR24: return ScreenFormat::Bgr24;
        case SDL_PIXELFORMAT_RGB888:
        case SDL_PIXELFORMAT_ARGB8888: return ScreenFormat::Xrgb8888;
        default: return ScreenFormat::Other;
    }
}
}  // namespace

Presenter::~Presenter() { Release(); }

// A second call is refused while a window is held. If the surface cannot be had, window_ goes back
// to null, so Attach can be tried again.
int Presenter::Attach(void* window, RenderTarget* backBuffer) {
    if (window_) return kErrDirectDraw;
    if (!backBuffer) return kErrSurface;
    window_ = window;
    backBuffer_ = backBuffer;
    if (!window_) return 0;
    // The back buffer is copied into the window surface by our own converter;
    // left to itself SDL would put an OpenGL renderer behind that surface,
    // which costs a GL driver's start-up, memory and a share of a core per frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(static_cast<SDL_Window*>(window_));
    if (!surface) {
        displaylog::Error("the window has no drawable surface: %s", SDL_GetError());
        window_ = nullptr;
        return kErrSurface;
    }
    format_ = Classify(surface->format->format);
    return 0;
}

int Presenter::EnterFullscreen(int width, int height) {
    if (!window_) return kErrDirectDraw;
    auto* w = static_cast<SDL_Window*>(window_);
    SDL_SetWindowSize(w, width, height);
    SDL_DisplayMode mode{};
    mode.w = width;
    mode.h = height;
    SDL_DisplayMode closest{};
    int display = SDL_GetWindowDisplayIndex(w);
    // SDL picks a mode at least as large as the one asked for, or returns null. A failure here
    // leaves the window resized but fullscreen_ false.
    if (display < 0 || !SDL_GetClosestDisplayMode(display, &mode, &closest) ||
        SDL_SetWindowDisplayMode(w, &closest) != 0 || SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN) != 0)
        return kErrSurface;
    fullscreen_ = true;
    SDL_ShowWindow(w);
    SDL_RaiseWindow(w);
    return 0;
}

void Presenter::LeaveFullscreen() {
    if (window_ && fullscreen_) SDL_SetWindowFullscreen(static_cast<SDL_Window*>(window_), 0);
    fullscreen_ = false;
}

void Presenter::ConvertRow(ScreenFormat format, uint8_t* out, const uint16_t* in, int n, uint32_t sdlFormat) {
    const BlendKernels& k = ActiveKernels();
    switch (format) {
        case ScreenFormat::Rgb565: std::memcpy(out, in, static_cast<size_t>(n) * 2); break;
        case ScreenFormat::Rgb555: k.to555(reinterpret_cast<uint16_t*>(out), in, n); break;
        case ScreenFormat::Xrgb8888: k.to8888(reinterpret_cast<uint32_t*>(out), in, n); break;
        case ScreenFormat::Bgr24:
            for (int i = 0; i < n; ++i) {
                // Bytes go out as blue, green, red, with the low bits left zero: 0xFFFF becomes F8
                // FC F8.
                uint32_t p = in[i];
                out[3 * i] = static_cast<uint8_t>((p & 0x001F) << 3);
                out[3 * i + 1] = static_cast<uint8_t>((p & 0x07E0) >> 3);
                out[3 * i + 2] = static_cast<uint8_t>((p & 0xF800) >> 8);
            }
            break;
        case ScreenFormat::Other: {
            // Any other screen: through 32-bit pixels and SDL's converter.
            std::vector<uint32_t> row(n);
            k.to8888(row.data(), in, n);
            // A row of n * 4 bytes has room for target pixels of up to 4 bytes, the limit Present
            // checks before choosing this path.
            SDL_ConvertPixels(n, 1, SDL_PIXELFORMAT_RGB888, row.data(), n * 4, sdlFormat, out, n * 4);
            break;
        }
        case ScreenFormat::None: break;
    }
}

int Presenter::Present(int dx, int dy) {
    if (!window_ || !backBuffer_ || !backBuffer_->Record()) return 0;
    auto* w = static_cast<SDL_Window*>(window_);
    SDL_Surface* surface = SDL_GetWindowSurface(w);
    if (!surface) {
        ++lost_;  // fetched again next frame
        return 0;
    }
    // The surface may have been replaced since the last frame, so its format is read again.
    format_ = Classify(surface->format->format);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return 0;
    const PixelBuffer& b = *backBuffer_->Record();
    // Clips at the right and bottom edges: an 800-wide buffer at dx 100 on a 640-wide surface
    // copies 540 columns. Negative offsets are not clipped; the test below then copies nothing.
    const int cols = std::min(b.width, surface->w - dx), rows = std::min(b.height, surface->h - dy);
    const int bpp = surface->format->BytesPerPixel;
    if (cols > 0 && rows > 0 && dx >= 0 && dy >= 0 &&
        (format_ != ScreenFormat::Other || bpp <= 4)) {
        for (int r = 0; r < rows; ++r) {
            uint8_t* out = static_cast<uint8_t*>(surface->pixels) + static_cast<intptr_t>(r + dy) * surface->pitch + dx * bpp;
            ConvertRow(format_, out, b.Row(r), cols, surface->format->format);
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(w);
    return 0;
}

void Presenter::Release() {
    // Must run before window_ is cleared, since LeaveFullscreen needs it to restore the window.
    LeaveFullscreen();
    window_ = nullptr;
    backBuffer_ = nullptr;
}

}  // namespace kestrix
