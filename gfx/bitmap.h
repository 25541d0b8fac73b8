#pragma once
// The client's own functions on Image blocks (display/include/image.h):
// create, free, clone, clear and clipped copy.
#include <memory>

#include "display/include/image.h"

// A new image with all pixels 0; null when width or height is not positive,
// the size is too large or memory runs out. 4 bytes per pixel for format 2,
// else 2.
Image* CreateBitmapBuffer(int width, int height, int format);
// Frees *image when not null and sets it to null.
void FreeBitmapBuffer(Image** image);
Image* CloneBitmapBuffer(const Image* image);
void ClearBitmapBuffer(Image* image);
// Copies source into target with its top-left at (x, y), clipped to both;
// nothing when either is null or their formats differ.
void BlitImageClipped(Image* target, int x, int y, const Image* source);

// Owning holder of an Image block.
struct ImageDeleter {
    void operator()(Image* image) const { FreeBitmapBuffer(&image); }
};
using ImagePtr = std::unique_ptr<Image, ImageDeleter>;
inline ImagePtr MakeImage(int width, int height, int format) {
    return ImagePtr(CreateBitmapBuffer(width, height, format));
}

// Pixel value at (x, y) of a 16-bit image (no range check) and of a 32-bit one.
inline uint16_t& Pixel16(Image* image, int x, int y) {
    return *reinterpret_cast<uint16_t*>(ImagePixels(image) + static_cast<size_t>(y) * image->pitch + x * 2);
}
inline uint32_t& Pixel32(Image* image, int x, int y) {
    return *reinterpret_cast<uint32_t*>(ImagePixels(image) + static_cast<size_t>(y) * image->pitch + x * 4);
}
inline uint16_t Pixel16(const Image* image, int x, int y) {
    return *reinterpret_cast<const uint16_t*>(ImagePixels(image) + static_cast<size_t>(y) * image->pitch + x * 2);
}
inline uint32_t Pixel32(const Image* image, int x, int y) {
    return *reinterpret_cast<const uint32_t*>(ImagePixels(image) + static_cast<size_t>(y) * image->pitch + x * 4);
}
