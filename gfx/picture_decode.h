#pragma once
// Pictures of a format known only from their bytes (the log-in verification
// picture, the soft keyboard's key images): GIF and BMP through our own
// decoders, JPEG and PNG through stb_image. One decoder per format.
#include <cstdint>
#include <span>
#include <vector>

#include "gfx/bitmap.h"

enum class PictureFormat { kUnknown, kGif, kBmp, kJpeg, kPng };
PictureFormat SniffPictureFormat(std::span<const uint8_t> bytes);

// A decoded picture: 4 bytes per pixel, R G B A, rows top first.
struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};
// False (out empty, one logged error naming what) for an unknown format or a
// picture that does not decode. name is used in the log only.
bool DecodePictureBytes(std::span<const uint8_t> bytes, RgbaPicture* out, const char* name);

// The 32-bit display image of a picture with every pixel 0x80RRGGBB: the form
// the verification picture and the key images are drawn in. Null for an
// empty picture.
ImagePtr MakeHalfAlphaImage(const RgbaPicture& picture);
