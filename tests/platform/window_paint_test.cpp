#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/window.h"
#include "platform/window_paint.h"

namespace {

// The loading screen paints before any display exists, and its first paint
// decides what backs the window surface: a plain software surface, never an
// OpenGL renderer the 2D client would pay for on every frame.
TEST(WindowPaint, PaintsThroughASoftwareSurface) {
    platform::Window window;
    ASSERT_TRUE(window.Create("paint", 0, 0, 64, 32, platform::kWindowHidden)) << window.Error();
    std::vector<uint32_t> pixels(64 * 32, 0xFF102030u);
    pixels[5 * 64 + 7] = 0xFFFF0000u;
    ASSERT_TRUE(platform::PaintWindowPixels(window, pixels.data(), 64, 32));
    const char* hint = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    ASSERT_NE(hint, nullptr);
    EXPECT_STREQ(hint, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(static_cast<SDL_Window*>(window.NativeHandle()));
    ASSERT_NE(surface, nullptr);
    uint32_t red = 0, grey = 0;
    SDL_LockSurface(surface);
    const uint8_t* row = static_cast<const uint8_t*>(surface->pixels) + 5 * surface->pitch;
    std::memcpy(&red, row + 7 * surface->format->BytesPerPixel, sizeof red);
    std::memcpy(&grey, row + 8 * surface->format->BytesPerPixel, sizeof grey);
    SDL_UnlockSurface(surface);
    uint8_t r, g, b;
    SDL_GetRGB(red, surface->format, &r, &g, &b);
    EXPECT_EQ(r, 0xFF);
    EXPECT_EQ(g, 0);
    SDL_GetRGB(grey, surface->format, &r, &g, &b);
    EXPECT_EQ(r, 0x10);
    EXPECT_EQ(b, 0x30);
}

}  // namespace
