/*
 * Composes the start-up picture in memory and paints it on the window. Compose starts from black
 * and lays the background, the empty bar and a slice of the filled bar on top; the slice grows
 * with the number of composed frames, not with measured progress. Pictures are read on first use
 * and tried once, and a file that fails to load leaves its part out. End releases the pictures and
 * makes Compose return false.
 */
#include "app/loading_screen.h"

#include <algorithm>

#include "platform/fs.h"
#include "platform/window.h"
#include "platform/window_paint.h"

namespace {

void CopyPicture(const BmpPicture& pic, int x, int y, int width, int height, int frameWidth, int frameHeight,
                 std::vector<uint32_t>* frame) {
    width = std::min(width, pic.width);
    // Clips to the picture and the frame. With x = -10, a width of 50 and a frame 800 wide, left
    // is 10 and right is 50, so 40 pixels land from frame column 0 on.
    height = std::min(height, pic.height);
    // Whole rows at a time: the background is a full screen of pixels.
    const int left = std::max(0, -x), right = std::min(width, frameWidth - x);
    // Nothing of the picture is visible sideways; going on would give the copy a negative length.
    if (left >= right) return;
    for (int py = 0; py < height; ++py) {
        const int fy = y + py;
        if (fy < 0 || fy >= frameHeight) continue;
        const uint32_t* src = &pic.pixels[size_t(py) * pic.width + left];
        std::copy(src, src + (right - left), frame->begin() + ptrdiff_t(size_t(fy) * frameWidth + x + left));
    }
}

}  // namespace

// Bakes the frame's pixels into the bar: mask 255 keeps the bar, 0 shows what lies behind. The
// result is opaque and fits only the place x, y it was blended for.
void BlendWithMask(BmpPicture* bar, const std::vector<uint32_t>& frame, int frameWidth, int frameHeight, int x, int y,
                   const BmpPicture& mask) {
    // A mask larger than its bar would write past the bar: only the common part counts.
    const int w = std::min(bar->width, mask.width);
    const int h = std::min(bar->height, mask.height);
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            const uint32_t a = mask.At(px, py) & 0xFF;  // grey: any channel
            const int fx = x + px, fy = y + py;
            const uint32_t b = (fx >= 0 && fy >= 0 && fx < frameWidth && fy < frameHeight)
                                   ? frame[size_t(fy) * frameWidth + fx]
                                   : 0;
            const uint32_t c = bar->At(px, py);
            uint32_t result = 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                const uint32_t bc = (b >> shift) & 0xFF, cc = (c >> shift) & 0xFF;
                // With 100 behind, 200 in the bar and mask 128 this gives 49 + 100 = 149. The
                // weights add up to 255, so a channel cannot overflow into the next one.
                result |= (bc * (255 - a) / 255 + cc * a / 255) << shift;
            }
            bar->pixels[size_t(py) * bar->width + px] = result;
        }
    }
}

const char* LoadingScreen::BackgroundFile(int screenType) {
    switch (screenType) {
        case 0: return "resbin\\freepreview.bmp";
        case 2: return "resbin\\freenewpreview.bmp";
        case 3: return "resbin\\freebigpreview.bmp";
        default: return "resbin\\freeexpreview.bmp";
    }
}

std::string LoadingScreen::Path(const char* relative) const {
    return platform::ResolvePath(folder_ + platform::NormalizeSeparators(relative));
}

void LoadingScreen::LoadBar(Bar* bar, const char* file, const char* maskFile, int x, int y, int frameWidth,
                            int frameHeight, const std::vector<uint32_t>& frame) {
    if (bar->tried) return;
    // Set before loading, so a missing file is not looked for again at every paint. Without its
    // mask the picture stays unblended.
    bar->tried = true;
    if (!LoadBmpFile(Path(file), &bar->picture)) return;
    BmpPicture mask;
    if (LoadBmpFile(Path(maskFile), &mask)) BlendWithMask(&bar->picture, frame, frameWidth, frameHeight, x, y, mask);
}

bool LoadingScreen::Compose(int clientWidth, int clientHeight, int screenType, std::vector<uint32_t>* frame) {
    if (!active_ || clientWidth <= 0 || clientHeight <= 0) return false;
    frame->assign(size_t(clientWidth) * clientHeight, 0xFF000000u);
    if (!backgroundTried_) {
        backgroundTried_ = true;
        LoadBmpFile(Path(BackgroundFile(screenType)), &background_);
    }
    if (!background_.empty())
        CopyPicture(background_, 0, 0, background_.width, background_.height, clientWidth, clientHeight, frame);

    // The bar's place follows from the empty bar's width, so read it first.
    const bool firstEmpty = !empty_.tried;
    if (firstEmpty) {
        empty_.tried = true;
        LoadBmpFile(Path("resbin\\loadbar.bmp"), &empty_.picture);
    }
    const int y = clientHeight - 150;
    // Centred: a bar 400 wide in an 800 wide client starts at 200. A bar that failed to load has
    // no pixels to place and is skipped below.
    const int x = (clientWidth - empty_.picture.width) / 2;
    if (firstEmpty && !empty_.picture.empty()) {
        BmpPicture mask;
        if (LoadBmpFile(Path("resbin\\loadbar_gray.bmp"), &mask))
            BlendWithMask(&empty_.picture, *frame, clientWidth, clientHeight, x, y, mask);
    }
    if (!empty_.picture.empty())
        CopyPicture(empty_.picture, x, y, empty_.picture.width, empty_.picture.height, clientWidth, clientHeight,
                    frame);
    // Blended after the empty bar was drawn into the frame, so that bar shows through where the
    // filled one's mask is dark.
    LoadBar(&filled_, "resbin\\loading.bmp", "resbin\\loading_gray.bmp", x, y, clientWidth, clientHeight, *frame);
    if (!empty_.picture.empty() && !filled_.picture.empty()) {
        // Computed in 64 bits so that many paints cannot overflow, then capped at the empty bar's
        // width.
        const int64_t grown = int64_t(paints_) * kBarStep + kBarStart;
        const int width = int(std::min<int64_t>(grown, empty_.picture.width));
        CopyPicture(filled_.picture, x, y, width, filled_.picture.height, clientWidth, clientHeight, frame);
    }
    // Counted only for a composed frame, so the first one shows the bar at kBarStart.
    ++paints_;
    return true;
}

// Assigning fresh objects frees the pixels, which are not needed once the game draws itself.
void LoadingScreen::End() {
    active_ = false;
    background_ = BmpPicture{};
    empty_ = Bar{};
    filled_ = Bar{};
}

LoadingScreen& GetLoadingScreen() {
    static LoadingScreen screen;
    return screen;
}

void DrawLoadingScreen(platform::Window& window, int clientWidth, int clientHeight, int screenType) {
    // Nothing is painted when Compose refuses, so a late call after End leaves the window's
    // contents alone.
    std::vector<uint32_t> frame;
    if (!GetLoadingScreen().Compose(clientWidth, clientHeight, screenType, &frame)) return;
    platform::PaintWindowPixels(window, frame.data(), clientWidth, clientHeight);
}
