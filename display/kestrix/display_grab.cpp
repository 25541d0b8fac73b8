// Screen grabs and the avatar image file written from a surface.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "display/fonts/display_log.h"
#include "display/kestrix/display_ddraw.h"
#include "display/kestrix/surface_file.h"

namespace kestrix {

// Returns 0 only when no surface could be created. With no readable target the new handle still
// comes back, holding whatever CreateSurface left in it.
int CDisplayDDraw::GrabScreenSurface(int x, int y, int width, int height) {
    int handle = CreateSurface(width, height, kImage4444);
    if (!handle) return 0;
    SurfaceRecord* rec = surfaces_.Get(handle);
    if (!rec || !rec->HasPicture() || !current_ || !current_->Record() || !current_->Record()->pixels) return handle;
    PixelBuffer& s = *rec->base->Record();
    const PixelBuffer& t = *current_->Record();
    // Only the part of the rectangle inside the current target is copied; the
    // rest of the surface stays transparent.
    for (int i = 0; i < height; ++i) {
        // Widened to 64 bits so that y + i cannot overflow for a rectangle placed far outside the
        // target.
        int64_t sy = static_cast<int64_t>(y) + i;
        if (sy < 0 || sy >= t.height) continue;
        // Columns are clipped once per row instead of per pixel. With x = -10, width 50 and a
        // target 30 wide, from is 10 and to is 40, so columns 10 to 39 take target columns 0 to
        // 29.
        int64_t from = std::max<int64_t>(0, -static_cast<int64_t>(x));
        int64_t to = std::min<int64_t>(width, static_cast<int64_t>(t.width) - x);
        for (int64_t j = from; j < to; ++j) {
            s.Row(i)[j] = t.Row(static_cast<int>(sy))[x + j];
            // 32 is full coverage on this alpha scale, not 255.
            s.AlphaRow(i)[j] = 32;
        }
    }
    // A grab wholly inside the target covers every pixel.
    s.opaque = x >= 0 && y >= 0 && static_cast<int64_t>(x) + width <= t.width && static_cast<int64_t>(y) + height <= t.height;
    return handle;
}

Image* CDisplayDDraw::GrabScreenImage(int x, int y, int width, int height) {
    Image* image = CreateImage(width, height, kImage1555);
    if (!image) return nullptr;
    // The image is returned even without a readable target; only a failed CreateImage gives null.
    if (!current_ || !current_->Record() || !current_->Record()->pixels) return image;
    const PixelBuffer& t = *current_->Record();
    uint8_t* out = ImagePixels(image);
    for (int i = 0; i < height; ++i) {
        int64_t sy = static_cast<int64_t>(y) + i;
        for (int j = 0; j < width; ++j) {
            int64_t sx = static_cast<int64_t>(x) + j;
            uint16_t v = 0;
            // Pixels outside the target keep v at 0, so their top bit, the 1555 alpha bit, stays
            // clear.
            if (sy >= 0 && sy < t.height && sx >= 0 && sx < t.width) {
                uint16_t p = t.Row(static_cast<int>(sy))[sx];
                // Turns 565 into 1555: the shift moves red and green down and the mask drops the
                // lowest green bit, while blue is taken unshifted. Pure green 0x07E0 becomes
                // 0x83E0.
                v = static_cast<uint16_t>(((p >> 1) & ~0x1Fu) | (p & 0x1F) | 0x8000);
            }
            uint8_t* o = out + (static_cast<size_t>(i) * width + j) * 2;
            // Written byte by byte, low byte first, so the layout does not depend on the host's
            // byte order.
            o[0] = static_cast<uint8_t>(v);
            o[1] = static_cast<uint8_t>(v >> 8);
        }
    }
    return image;
}

bool CDisplayDDraw::SaveSurface(int surface, const char* path) {
    SurfaceRecord* rec = surfaces_.Get(surface);
    if (!rec || !path) return false;
    // Encoded before the file is opened, because "wb" empties an existing file at once.
    std::vector<uint8_t> bytes = EncodeSurfaceFile(*rec);
    FILE* f = std::fopen(path, "wb");
    if (!f) {
        displaylog::Error("cannot create the surface file %s", path);
        return false;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return true;
}

}  // namespace kestrix
