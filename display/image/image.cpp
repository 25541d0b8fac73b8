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
    if (target->width <= 0 || target->height <= 0 || source->width <= 0 || source->height <= 0) return;
    const int bpp = target->pitch / target->width;
    if (bpp <= 0) return;
    // Cut the source to the part that lies inside the target.
    const int64_t left = std::max<int64_t>(0, -int64_t(x));
    const int64_t top = std::max<int64_t>(0, -int64_t(y));
    const int64_t right = std::min<int64_t>(source->width, int64_t(target->width) - x);
    const int64_t bottom = std::min<int64_t>(source->height, int64_t(target->height) - y);
    if (left >= right || top >= bottom) return;
    const size_t rowBytes = size_t(right - left) * bpp;
    if (int64_t(right) * bpp > source->pitch) return;  // a source header that lies about its rows
    const uint8_t* src = ImagePixels(source);
    uint8_t* dst = ImagePixels(target);
    for (int64_t r = bottom - 1; r >= top; --r) {
        std::memcpy(dst + size_t(y + r) * target->pitch + size_t(x + left) * bpp,
                    src + size_t(r) * source->pitch + size_t(left) * bpp, rowBytes);
    }
}
