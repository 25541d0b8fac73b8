#pragma once
// The start-up loading screen: a picture and a growing progress bar painted
// straight onto the main window while the device and the game data are built,
// before any display draws there. Each paint grows the bar by 15 pixels.
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/bmp_file.h"

namespace platform {
class Window;
}

class LoadingScreen {
public:
    static constexpr int kBarStart = 157;
    static constexpr int kBarStep = 15;

    // Pictures are read from "resbin/" under this folder (default: working folder).
    void SetFolder(const std::string& folder) { folder_ = folder; }
    bool IsActive() const { return active_; }
    int PaintCount() const { return paints_; }

    // One paint into a client-sized frame of 0xAARRGGBB pixels (black where no
    // picture lies). False, frame untouched, once the screen has ended.
    bool Compose(int clientWidth, int clientHeight, int screenType, std::vector<uint32_t>* frame);
    // Frees the pictures; the screen never paints again.
    void End();

    // The background file for a screen type, relative to the program folder.
    static const char* BackgroundFile(int screenType);

private:
    struct Bar {
        bool tried = false;
        BmpPicture picture;
    };
    void LoadBar(Bar* bar, const char* file, const char* maskFile, int x, int y, int frameWidth, int frameHeight,
                 const std::vector<uint32_t>& frame);
    std::string Path(const char* relative) const;

    bool active_ = true;
    int paints_ = 0;
    std::string folder_;
    bool backgroundTried_ = false;
    BmpPicture background_;
    Bar empty_, filled_;
};

// Mixes a bar with the background behind it by a grey mask (255 shows the
// bar, 0 the background): the bar then carries the background in its
// transparent parts and later paints are plain copies. The background is the
// frame (frameWidth wide) and the bar lies at (x, y) in it.
void BlendWithMask(BmpPicture* bar, const std::vector<uint32_t>& frame, int frameWidth, int frameHeight, int x, int y,
                   const BmpPicture& mask);

// The process's loading screen, active from start until the device ends it.
LoadingScreen& GetLoadingScreen();
// Paints the process's loading screen onto the window; nothing once ended.
void DrawLoadingScreen(platform::Window& window, int clientWidth, int clientHeight, int screenType);
