/*
 * Moves pixels between separate 8-bit channels and the packed words an Image holds. The Pack and
 * Unpack functions define the bit layouts, and the converter, the pixel reader and the crops go
 * through them. The two crops share one template and differ only in the test a pixel must pass.
 * The dithers work in place and pass rounding error to neighbours not yet visited, so their loops
 * must run left to right and top down.
 */
#include "gfx/pixel.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gfx/bitmap.h"

// Alpha shrinks to its top bit, so 127 becomes transparent and 128 opaque; colours lose their low
// three bits. For a=255, r=255, g=128, b=8 the fields are 0x8000, 0x7C00, 0x0200 and 0x0001,
// together 0xFE01.
uint16_t PackPixel1555(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint16_t>((a & 0x80) << 8 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

uint16_t PackPixel4444(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint16_t>((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
}

uint32_t PackPixel8888(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t{a} << 24 | uint32_t{r} << 16 | uint32_t{g} << 8 | b;
}

void UnpackArgb1555(uint16_t pixel, uint8_t* a, uint8_t* r, uint8_t* g, uint8_t* b) {
    *a = (pixel & 0x8000) ? 255 : 0;
    *r = static_cast<uint8_t>((pixel >> 7) & 0xF8);
    *g = static_cast<uint8_t>((pixel >> 2) & 0xF8);
    *b = static_cast<uint8_t>((pixel << 3) & 0xFF);
}

void UnpackArgb4444(uint16_t pixel, uint8_t* a, uint8_t* r, uint8_t* g, uint8_t* b) {
    *a = static_cast<uint8_t>((pixel >> 8) & 0xF0);
    *r = static_cast<uint8_t>((pixel >> 4) & 0xF0);
    *g = static_cast<uint8_t>(pixel & 0xF0);
    *b = static_cast<uint8_t>((pixel << 4) & 0xFF);
}

void UnpackArgb8888(uint32_t pixel, uint8_t* a, uint8_t* r, uint8_t* g, uint8_t* b) {
    *a = static_cast<uint8_t>(pixel >> 24);
    *r = static_cast<uint8_t>(pixel >> 16);
    *g = static_cast<uint8_t>(pixel >> 8);
    *b = static_cast<uint8_t>(pixel);
}

void ReadImagePixel(const Image* image, int x, int y, uint8_t* a, uint8_t* r, uint8_t* g, uint8_t* b) {
    if (image->format == kImage8888)
        UnpackArgb8888(Pixel32(image, x, y), a, r, g, b);
    else if (image->format == kImage4444)
        UnpackArgb4444(Pixel16(image, x, y), a, r, g, b);
    else
        UnpackArgb1555(Pixel16(image, x, y), a, r, g, b);
}

void ConvertRgbToImage(Image* target, int srcWidth, int srcHeight, const uint8_t* rgb, int srcX, int srcY,
                       const uint8_t* alpha) {
    if (!target || !rgb) return;
    // x0 and y0 are where reading starts in the source, dx and dy where writing starts in the
    // target. With srcX -3, a target 10 wide and a source 5 wide, x0 is 0, dx is 3 and cols is 5,
    // so target columns 3 to 7 are filled. The sums are in 64 bits so that extreme offsets do not
    // overflow.
    const int64_t x0 = std::max(srcX, 0), y0 = std::max(srcY, 0);
    const int64_t dx = std::max<int64_t>(-int64_t{srcX}, 0), dy = std::max<int64_t>(-int64_t{srcY}, 0);
    const int64_t rows = std::min<int64_t>(int64_t{srcY} + target->height, srcHeight) - y0;
    const int64_t cols = std::min<int64_t>(int64_t{srcX} + target->width, srcWidth) - x0;
    if (rows <= 0 || cols <= 0) return;
    for (int64_t i = 0; i < rows; ++i) {
        for (int64_t j = 0; j < cols; ++j) {
            const size_t s = static_cast<size_t>((y0 + i) * srcWidth + x0 + j);
            const uint8_t r = rgb[s * 3], g = rgb[s * 3 + 1], b = rgb[s * 3 + 2];
            const uint8_t a = alpha ? alpha[s] : 255;
            const int tx = static_cast<int>(dx + j), ty = static_cast<int>(dy + i);
            switch (target->format) {
                case kImage8888: Pixel32(target, tx, ty) = PackPixel8888(a, r, g, b); break;
                case kImage4444: Pixel16(target, tx, ty) = PackPixel4444(a, r, g, b); break;
                default: Pixel16(target, tx, ty) = PackPixel1555(a, r, g, b); break;
            }
        }
    }
}

namespace {

// Finds the bounding box of the pixels that keep accepts and copies it whole, rejected pixels
// inside it included. x and y are overwritten only on success; the new image passes to the caller.
template <class Test>
Image* CropTo(const Image* image, int* x, int* y, int right, int bottom, Test keep) {
    if (!image || !x || !y || (image->format != kImage1555 && image->format != kImage4444)) return nullptr;
    right = std::min(right, image->width);
    bottom = std::min(bottom, image->height);
    const int left = std::max(*x, 0), top = std::max(*y, 0);
    int minX = right, minY = bottom, maxX = -1, maxY = -1;
    for (int py = top; py < bottom; ++py) {
        for (int px = left; px < right; ++px) {
            uint8_t a, r, g, b;
            uint16_t p = Pixel16(image, px, py);
            if (image->format == kImage1555)
                UnpackArgb1555(p, &a, &r, &g, &b);
            else
                UnpackArgb4444(p, &a, &r, &g, &b);
            if (!keep(a, r, g, b)) continue;
            minX = std::min(minX, px);
            maxX = std::max(maxX, px);
            minY = std::min(minY, py);
            maxY = std::max(maxY, py);
        }
    }
    if (maxY < minY || maxX < minX) return nullptr;
    Image* out = CreateBitmapBuffer(maxX - minX + 1, maxY - minY + 1, image->format);
    if (!out) return nullptr;
    // Rows are copied one at a time because the two images can differ in pitch; both accepted
    // formats take 2 bytes a pixel.
    for (int row = 0; row < out->height; ++row)
        std::memcpy(ImagePixels(out) + static_cast<size_t>(row) * out->pitch,
                    ImagePixels(image) + static_cast<size_t>(minY + row) * image->pitch + minX * 2,
                    static_cast<size_t>(out->width) * 2);
    *x = minX;
    *y = minY;
    return out;
}

}  // namespace

Image* CropToOpaque(const Image* image, int* x, int* y, int right, int bottom) {
    return CropTo(image, x, y, right, bottom, [](uint8_t a, uint8_t, uint8_t, uint8_t) { return a != 0; });
}

// Alpha is ignored, so a transparent pixel that still has colour is kept.
Image* CropToNonBlack(const Image* image, int* x, int* y, int right, int bottom) {
    return CropTo(image, x, y, right, bottom,
                  [](uint8_t, uint8_t r, uint8_t g, uint8_t b) { return r + g + b != 0; });
}

int DitherTo4Bits(uint8_t* bytes, int width, int height, int channels) {
    if (!bytes) return -2;
    if (width <= 0 || height <= 0 || channels <= 0) return 0;
    auto add = [&](int x, int y, int k, int v) {
        uint8_t& c = bytes[(static_cast<size_t>(y) * width + x) * channels + k];
        // A share that would pass 255 is dropped whole rather than clamped, so the byte cannot
        // wrap.
        if (c + v <= 255) c = static_cast<uint8_t>(c + v);
    };
    // Stopping one short keeps x + 1 and y + 1 inside the buffer; the last row and column still
    // receive error.
    for (int y = 0; y + 1 < height; ++y) {
        for (int x = 0; x + 1 < width; ++x) {
            for (int k = 0; k < channels; ++k) {
                uint8_t& v = bytes[(static_cast<size_t>(y) * width + x) * channels + k];
                // For a low part of 13 the right and lower neighbours get 4 each and the diagonal
                // one 3; integer division loses the other 2.
                const int e = v & 15;
                v = static_cast<uint8_t>(v & 0xF0);
                add(x + 1, y, k, 3 * e / 8);
                add(x, y + 1, k, 3 * e / 8);
                add(x + 1, y + 1, k, e / 4);
            }
        }
    }
    return 0;
}

void DitherTo555(Image* image) {
    if (!image || image->format != kImage8888 || image->width <= 0 || image->height <= 0) return;
    const int w = image->width;
    std::vector<int> acc(static_cast<size_t>(w + 2) * 3, 0);
    for (int y = 0; y < image->height; ++y) {
        int carry[3] = {0, 0, 0};
        acc[0] = acc[1] = acc[2] = 0;
        for (int j = 0; j < w; ++j) {
            uint32_t& p = Pixel32(image, j, y);
            int level[3];
            for (int c = 0; c < 3; ++c) {  // 0 blue, 1 green, 2 red
                const int v = static_cast<int>((p >> (8 * c)) & 0xFF);
                // carry and acc[j] both hold the left pixel's error share, so it counts three
                // times. acc[j + 1] still holds the shares from the row above, of the pixels above
                // and above right, and must be read before it is overwritten below.
                const int s = v + 2 * carry[c] + acc[static_cast<size_t>(j) * 3 + c] +
                              acc[static_cast<size_t>(j + 1) * 3 + c];
                const int l = s <= 0 ? 0 : s >= 248 ? 31 : s >> 3;
                // The level is scaled back to 0..255 (31 gives 255) and a quarter of the
                // difference becomes the share: a sum of 135 gives level 16, which stands for 131,
                // so e is 1.
                const int e = (s - static_cast<int>((int64_t{l} * 539087) >> 16)) >> 2;
                acc[static_cast<size_t>(j) * 3 + c] += e;
                acc[static_cast<size_t>(j + 1) * 3 + c] = e;
                carry[c] = e;
                level[c] = l;
            }
            // Levels go into the top five bits of each byte, so PackPixel1555 would keep them
            // exactly; alpha is untouched.
            p = (p & 0xFF000000u) | static_cast<uint32_t>(level[2]) << 19 | static_cast<uint32_t>(level[1]) << 11 |
                static_cast<uint32_t>(level[0]) << 3;
        }
    }
}
