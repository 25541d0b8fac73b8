// The image block functions every display library exports.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "display/include/image.h"

namespace {

// Pixel bytes of a block, 0 when the header does not describe a sane block.
size_t PixelBytes(const Image* image) {
    if (image->pitch <= 0 || image->height <= 0) return 0;
    return size_t(image->pitch) * size_t(image->height);
}

}  // namespace

Image* CreateImage(int width, int height, int format) {
    if (width <= 0 || height <= 0) return nullptr;
    const int64_t pitch = int64_t(width) * ImageBytesPerPixel(format);
    const int64_t bytes = pitch * height;
    // Callers compute pitch * height in 32 bits: refuse anything larger.
    if (bytes > std::numeric_limits<int32_t>::max() - kImageHeaderSize) return nullptr;
    void* block = std::calloc(1, size_t(kImageHeaderSize + bytes));
    if (!block) return nullptr;
    Image* image = static_cast<Image*>(block);
    image->width = width;
    image->height = height;
    image->pitch = int32_t(pitch);
    image->format = format;
    image->reserved = 0;
    return image;
}

void DestroyImage(Image** image) {
    if (!image || !*image) return;
    std::free(*image);
    *image = nullptr;
}

Image* DuplicateImage(const Image* image) {
    if (!image) return nullptr;
    Image* copy = CreateImage(image->width, image->height, image->format);
    if (!copy) return nullptr;
    std::memcpy(ImagePixels(copy), ImagePixels(image), std::min(PixelBytes(image), PixelBytes(copy)));
    return copy;
}

void ClearImage(Image* image) {
    if (!image) return;
    std::memset(ImagePixels(image), 0, PixelBytes(image));
}

void BltImage(Image* target, int x, int y, const Image* source) {
    if (!target || !source || target->format != source->format) return;
    const int64_t bpp = ImageBytesPerPixel(target->format);
    // The source is cut to the part that lies inside the target: callers
    // place pictures partly off an edge (tiles split from a large frame).
    const int64_t sx = std::max<int64_t>(-int64_t{x}, 0), sy = std::max<int64_t>(-int64_t{y}, 0);
    const int64_t tx = std::max<int64_t>(x, 0), ty = std::max<int64_t>(y, 0);
    const int64_t w = std::min<int64_t>(source->width - sx, target->width - tx);
    const int64_t h = std::min<int64_t>(source->height - sy, target->height - ty);
    if (w <= 0 || h <= 0) return;
    // Headers that lie about their rows are not trusted past their pitch.
    if ((sx + w) * bpp > source->pitch || (tx + w) * bpp > target->pitch) return;
    const uint8_t* src = ImagePixels(source);
    uint8_t* dst = ImagePixels(target);
    for (int64_t r = 0; r < h; ++r)
        std::memcpy(dst + size_t(ty + r) * target->pitch + size_t(tx * bpp),
                    src + size_t(sy + r) * source->pitch + size_t(sx * bpp), size_t(w * bpp));
}
