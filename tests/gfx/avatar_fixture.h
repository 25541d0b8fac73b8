#pragma once
// Avatar pictures made in memory and written with the client's own writer,
// and a scope that runs a test inside a fresh game folder.
#include <cstring>
#include <filesystem>
#include <memory>

#include "gfx/avatar_image.h"
#include "gfx/bitmap.h"
#include "gfx/pixel.h"
#include "tests/support/test_support.h"

namespace gfxtest {

// Makes the current folder a fresh temporary one for the scope.
class InGameDir {
public:
    InGameDir() : old_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
    ~InGameDir() { std::filesystem::current_path(old_); }
    const yxtest::TempDir& dir() const { return dir_; }
private:
    yxtest::TempDir dir_;
    std::filesystem::path old_;
};

// A picture of frames x directions frames, each a w x h 4-4-4-4 piece filled
// with a colour that tells the frame.
inline std::unique_ptr<AvatarImage> MakeAvatar(uint32_t id, int directions, int framesPerDirection, int w, int h,
                                               int format = kImage4444) {
    auto a = std::make_unique<AvatarImage>(id);
    a->directionCount = directions;
    a->framesPerDirection = framesPerDirection;
    a->frameCount = directions * framesPerDirection;
    a->info.width = w;
    a->info.height = h;
    a->info.anchorX = w / 2;
    a->info.anchorY = h - 1;
    a->info.lineStep = 16;
    a->info.linePointCount = 1;
    a->info.lineY = {h};
    a->m_FrameInfo.resize(static_cast<size_t>(a->frameCount));
    for (int i = 0; i < a->frameCount; ++i) {
        FrameInfo& f = a->m_FrameInfo[static_cast<size_t>(i)];
        f.nLeft = i;
        f.nTop = -i;
        f.piece = MakeImage(w, h, format);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (format == kImage8888) Pixel32(f.piece.get(), x, y) = 0xFF000000u | uint32_t(i * 7 + x + y * 1000);
                else Pixel16(f.piece.get(), x, y) = static_cast<uint16_t>(0xF000 | ((i * 37 + x + y * 64) & 0xFFF));
            }
        f.anchorX = 3;
        f.anchorY = 4 + i;
    }
    a->directions.assign(static_cast<size_t>(directions), AvatarDirectionInfo{framesPerDirection, 0, 0});
    return a;
}

inline bool SameImage(const Image* a, const Image* b) {
    if (!a || !b) return a == b;
    if (a->width != b->width || a->height != b->height || a->format != b->format) return false;
    for (int y = 0; y < a->height; ++y)
        if (std::memcmp(ImagePixels(a) + size_t(y) * a->pitch, ImagePixels(b) + size_t(y) * b->pitch,
                        size_t(a->width) * ImageBytesPerPixel(a->format)) != 0)
            return false;
    return true;
}

}  // namespace gfxtest
