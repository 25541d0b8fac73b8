#include "gfx/bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

size_t PixelBytes(const Image* image) {
    if (image->pitch <= 0 || image->height <= 0) return 0;
    return static_cast<size_t>(image->pitch) * static_cast<size_t>(image->height);
}

}  // namespace

Image* CreateBitmapBuffer(int width, int height, int format) {
    if (width <= 0 || height <= 0) return nullptr;
    const int64_t pitch = int64_t{width} * ImageBytesPerPixel(format);
    const int64_t bytes = pitch * height;
    if (bytes > std::numeric_limits<int32_t>::max() - kImageHeaderSize) return nullptr;
    // One block with the pixels right after the header, freed with free(), so
    // that a display library may take it as it is.
    Image* image = static_cast<Image*>(std::calloc(1, static_cast<size_t>(kImageHeaderSize + bytes)));
    if (!image) return nullptr;
    image->width = width;
    image->height = height;
    image->pitch = static_cast<int32_t>(pitch);
    image->format = format;
    image->reserved = 0;
    return image;
}

void FreeBitmapBuffer(Image** image) {
    if (!image || !*image) return;
    std::free(*image);
    *image = nullptr;
}

Image* CloneBitmapBuffer(const Image* image) {
    if (!image) return nullptr;
    Image* copy = CreateBitmapBuffer(image->width, image->height, image->format);
    if (copy) std::memcpy(ImagePixels(copy), ImagePixels(image), std::min(PixelBytes(image), PixelBytes(copy)));
    return copy;
}

void ClearBitmapBuffer(Image* image) {
    if (image) std::memset(ImagePixels(image), 0, PixelBytes(image));
}

void BlitImageClipped(Image* target, int x, int y, const Image* source) {
    if (!target || !source || target->format != source->format) return;
    const int bpp = ImageBytesPerPixel(target->format);
    const int64_t sx = std::max<int64_t>(-int64_t{x}, 0), sy = std::max<int64_t>(-int64_t{y}, 0);
    const int64_t tx = std::max<int64_t>(x, 0), ty = std::max<int64_t>(y, 0);
    const int64_t w = std::min<int64_t>(source->width - sx, target->width - tx);
    const int64_t h = std::min<int64_t>(source->height - sy, target->height - ty);
    if (w <= 0 || h <= 0) return;
    // Headers that lie about their rows are not trusted past their pitch.
    if ((sx + w) * bpp > source->pitch || (tx + w) * bpp > target->pitch) return;
    for (int64_t r = 0; r < h; ++r) {
        std::memcpy(ImagePixels(target) + static_cast<size_t>(ty + r) * target->pitch + tx * bpp,
                    ImagePixels(source) + static_cast<size_t>(sy + r) * source->pitch + sx * bpp,
                    static_cast<size_t>(w * bpp));
    }
}
