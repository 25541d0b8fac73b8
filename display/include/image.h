#pragma once
// The pixel block pictures travel in between the program and a display
// library: a 20-byte header followed by height rows of pitch bytes, top row
// first, no padding, little-endian pixels. One malloc block, freed with free.
//
// format 0: 16-bit, bit 15 opaque, red 10-14, green 5-9, blue 0-4
// format 1: 16-bit, alpha 12-15, red 8-11, green 4-7, blue 0-3
// format 2: 32-bit, bytes blue, green, red, alpha
// Any format other than 2 counts as 2 bytes per pixel.
#include <cstddef>
#include <cstdint>

// Each library exports these; a visibility-hidden build must still show them.
#define DISPLAY_EXPORT extern "C" __attribute__((visibility("default")))

enum : int32_t { kImage1555 = 0, kImage4444 = 1, kImage8888 = 2 };

struct Image {
    int32_t width;     // pixels per row
    int32_t height;    // rows
    int32_t pitch;     // bytes per row = width * bytes per pixel
    int32_t format;    // kImage1555, kImage4444 or kImage8888
    int32_t reserved;  // 0
    // height * pitch pixel bytes follow
};
static_assert(sizeof(Image) == 20, "the header is part of the binary contract");

constexpr int kImageHeaderSize = 20;

inline int ImageBytesPerPixel(int32_t format) { return format == kImage8888 ? 4 : 2; }
inline uint8_t* ImagePixels(Image* image) { return reinterpret_cast<uint8_t*>(image) + kImageHeaderSize; }
inline const uint8_t* ImagePixels(const Image* image) {
    return reinterpret_cast<const uint8_t*>(image) + kImageHeaderSize;
}

// Null when width or height is not positive, when width * height * bytes per
// pixel does not fit a 32-bit size, or when memory runs out. Pixels all 0.
DISPLAY_EXPORT Image* CreateImage(int width, int height, int format);
// Frees *image when not null and sets it to null; image itself must not be null.
DISPLAY_EXPORT void DestroyImage(Image** image);
// A copy with the same size and format; null for null or on failure.
DISPLAY_EXPORT Image* DuplicateImage(const Image* image);
// Sets every pixel byte to 0; nothing for null.
DISPLAY_EXPORT void ClearImage(Image* image);
// Copies source into target at (x, y). Nothing when either is null or the
// formats differ; the part outside the target is cut off, never written.
DISPLAY_EXPORT void BltImage(Image* target, int x, int y, const Image* source);
