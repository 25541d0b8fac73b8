#pragma once
// Helpers of the OpenGL display tests: a GL-capable window (SDL's offscreen
// driver or Xvfb), a display on it, and the drawn picture read back at
// 8 bits per channel.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "display/osprix/display_gl.h"
#include "display/osprix/gl_api.h"
#include "tests/display/display_test_paths.h"
#include "tests/support/test_support.h"

namespace osprix::test {

// A program folder for a display: the built font sheets and TrueType font
// linked in; with a font list only when asked.
struct DisplayFolder {
    yxtest::TempDir dir;
    explicit DisplayFolder(bool fontList = false, const std::string& fontListText = std::string()) {
        namespace fs = std::filesystem;
        fs::create_directories(dir.path() / "resbin");
        const fs::path game = displaytest::GameDir() / "resbin";
        for (const char* f : {"GBK12.bmp", "GBK12Y.bmp", "GBK16.bmp", "GBK16Y.bmp", "GBK24.bmp",
                              "wqy-microhei-mono.ttf"}) {
            EXPECT_TRUE(fs::exists(game / f)) << (game / f);
            fs::create_symlink(game / f, dir.path() / "resbin" / f);
        }
        if (fontList) {
            const std::string text = fontListText.empty() ? yxtest::ReadFile(game / "fontlist.cfg") : fontListText;
            yxtest::WriteFile(dir.path() / "resbin" / "fontlist.cfg", text);
        }
    }
    std::string str() const { return dir.str(); }
};

// One GL-capable window for the whole test program: the 2D fall-back and
// every display of a test reuse it, as the client's window is reused.
inline SDL_Window* TestWindow() {
    static SDL_Window* window = [] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) ADD_FAILURE() << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        SDL_Window* w = SDL_CreateWindow("osprix", 0, 0, 1024, 768, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!w) ADD_FAILURE() << SDL_GetError();
        return w;
    }();
    return window;
}

// Whether displays made while it lives may draw with the blend program
// (without it they draw with GL's own blending, as on drivers that lack it).
struct BlendProgramAllowed {
    explicit BlendProgramAllowed(bool allowed) { ScreenProgram::Allow(allowed); }
    ~BlendProgramAllowed() { ScreenProgram::Allow(true); }
    BlendProgramAllowed(const BlendProgramAllowed&) = delete;
    BlendProgramAllowed& operator=(const BlendProgramAllowed&) = delete;
};

struct TestDisplay {
    DisplayFolder folder;
    std::unique_ptr<CDisplayGL> display;
    explicit TestDisplay(bool fontList = false, int resolution = 1) : folder(fontList) {
        display = std::make_unique<CDisplayGL>(folder.str());
        EXPECT_EQ(display->InitWindowed(TestWindow(), resolution), 0);
        display->SetTextureTileSize(1024);
    }
    CDisplayGL* operator->() { return display.get(); }
};

// The top-left width x height of the back buffer, 0xRRGGBB per pixel, row 0
// at the top.
inline std::vector<uint32_t> ReadBack(int width, int height) {
    int winW = 0, winH = 0;
    SDL_GL_GetDrawableSize(TestWindow(), &winW, &winH);
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    FlushCurrentDraws();
    Gl().Finish();
    Gl().ReadPixels(0, winH - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<uint32_t> out(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4];
            out[static_cast<size_t>(y) * width + x] = (p[0] << 16) | (p[1] << 8) | p[2];
        }
    return out;
}

// An opaque colour (0xRRGGBB) as ReadBack finds it: with the blend program
// the screen is 5-6-5 (each channel cut as the 2D display cuts it, read back
// widened by repeating its top bits).
inline uint32_t Shown(uint32_t rgb, bool exact) {
    if (!exact) return rgb;
    const uint32_t r = rgb >> 19 & 31, g = rgb >> 10 & 63, b = rgb >> 3 & 31;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// The window made shorter and narrower after the display started on it
// (ReadBack reads the top-left of whatever size it has): the next frame's
// fill shows at the top-left. The window gets its size back at the end.
inline void ExpectTopLeftAfterResize(IDisplay& d) {
    int w = 0, h = 0;
    SDL_GetWindowSize(TestWindow(), &w, &h);
    struct Restore {
        int w, h;
        ~Restore() { SDL_SetWindowSize(TestWindow(), w, h); }
    } restore{w, h};
    SDL_SetWindowSize(TestWindow(), w - 100, h - 50);
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(TestWindow(), &dw, &dh);
    ASSERT_EQ(dh, h - 50) << "the window did not change size";
    d.Clear(0);
    d.FillRect(0, 0, 4, 3, 0xFFFFFFFF);
    d.FillRect(10, 20, 2, 2, 0xFF00FF00);
    const auto px = ReadBack(16, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint32_t want = x < 4 && y < 3 ? 0xFFFFFFu : x >= 10 && x < 12 && y >= 20 && y < 22 ? 0x00FF00u : 0u;
            EXPECT_EQ(px[static_cast<size_t>(y) * 16 + x], want) << x << "," << y;
        }
    d.Present();
}

// An Image block owned by the test.
struct ImageHolder {
    Image* image;
    ImageHolder(int w, int h, int format) : image(CreateImage(w, h, format)) {}
    ~ImageHolder() { DestroyImage(&image); }
    void Set16(int x, int y, uint16_t v) {
        uint8_t* p = ImagePixels(image) + y * image->pitch + x * 2;
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
    void Set32(int x, int y, uint32_t bgra) {
        uint8_t* p = ImagePixels(image) + y * image->pitch + x * 4;
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(bgra >> (8 * i));
    }
};

}  // namespace osprix::test
