#pragma once
// Puts the back buffer on the screen: the window surface is fetched, locked,
// filled by the 565 converter for its pixel format and updated. A surface
// that cannot be fetched (after a resize) is fetched again next frame.
#include <cstdint>

#include "display/kestrix/pixel_buffer.h"

namespace kestrix {

enum class ScreenFormat { None, Rgb565, Rgb555, Bgr24, Xrgb8888, Other };

class Presenter {
public:
    Presenter() = default;
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // window is an SDL_Window* or null (frames are then drawn but not shown).
    int Attach(void* window, RenderTarget* backBuffer);
    int EnterFullscreen(int width, int height);
    void LeaveFullscreen();
    // Converts and shows the frame; a lost window surface is picked up again
    // at the next call.
    int Present(int dx, int dy);
    void Release();
    ScreenFormat Format() const { return format_; }

    // One row of 565 pixels into the screen format (also used by tests).
    static void ConvertRow(ScreenFormat format, uint8_t* out, const uint16_t* in, int n, uint32_t sdlFormat);

private:
    void* window_ = nullptr;
    RenderTarget* backBuffer_ = nullptr;
    ScreenFormat format_ = ScreenFormat::None;
    bool fullscreen_ = false;
    int lost_ = 0;
};

}  // namespace kestrix
