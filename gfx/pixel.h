#pragma once
// Packing and unpacking of the three Image pixel formats, the conversion of
// RGB bytes with an alpha mask into an Image, cropping and dithering.
#include <cstdint>

#include "display/include/image.h"

uint16_t PackPixel1555(uint8_t a, uint8_t r, uint8_t g, uint8_t b);
uint16_t PackPixel4444(uint8_t a, uint8_t r, uint8_t g, uint8_t b);
uint32_t PackPixel8888(uint8_t a, uint8_t r, uint8_t g, uint8_t b);
// The low bits of each channel come back 0 (no bit replication).
void UnpackArgb1555(uint16_t pixel, uint8_t* a, uint8_t* r, uint8_t* g, uint8_t* b);
void UnpackArgb4444(uint16_t pixel, uint8_t* a, uint8_t* r, uint8_t* g, uint8_t* b);
void UnpackArgb8888(uint32_t pixel, uint8_t* a, uint8_t* r, uint8_t* g, uint8_t* b);
// Any format: the pixel at (x, y) as a, r, g, b (no range check).
void ReadImagePixel(const Image* image, int x, int y, uint8_t* a, uint8_t* r, uint8_t* g, uint8_t* b);

// Fills the target from the source region whose top-left is (srcX, srcY):
// RGB bytes (3 per pixel, rows of srcWidth) and an optional alpha mask (255
// without). Pixels outside the source keep their values.
void ConvertRgbToImage(Image* target, int srcWidth, int srcHeight, const uint8_t* rgb, int srcX, int srcY,
                       const uint8_t* alpha);

// The smallest part of [x, right) x [y, bottom) holding every pixel with
// alpha not 0 (CropToOpaque) or with any colour (CropToNonBlack), as a new
// image; its left and top go back into x and y. Null when there is none, for
// a null image and for 32-bit images.
Image* CropToOpaque(const Image* image, int* x, int* y, int right, int bottom);
Image* CropToNonBlack(const Image* image, int* x, int* y, int right, int bottom);

// Error diffusion of interleaved 8-bit channels down to 4 bits, in place; -2
// for a null pointer, else 0. The last row and column keep their 8 bits.
int DitherTo4Bits(uint8_t* bytes, int width, int height, int channels);
// Error diffusion of a 32-bit image to 5 bits per colour channel, in place.
void DitherTo555(Image* image);
