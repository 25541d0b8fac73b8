/*
 * Turns the bytes of a GIF, BMP, JPEG or PNG into one common RGBA layout. DecodePictureBytes picks
 * the decoder from the leading bytes alone, so a misleading file name has no effect; each decoder
 * fills the same RgbaPicture and reports failure as false. The picture is cleared on entry and
 * again on failure, so callers do not see a half-filled one. MakeHalfAlphaImage is a separate
 * second step that makes a display image of the result.
 */
#include "gfx/picture_decode.h"

#include <cstring>
#include <string>

#include "core/log.h"
#include "gfx/bmp_file.h"
#include "gfx/gif_image.h"

// stb_image decodes only the formats we have no decoder of.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// stb_image refuses a JPEG or PNG wider or taller than this, which holds the RGBA buffer to 4096 x
// 4096 x 4 bytes, 64 MiB.
#define STBI_MAX_DIMENSIONS 4096
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

PictureFormat SniffPictureFormat(std::span<const uint8_t> b) {
    // Only four bytes are compared, so GIF87a and GIF89a both match; the length test asks for the
    // full six-byte signature.
    if (b.size() >= 6 && std::memcmp(b.data(), "GIF8", 4) == 0) return PictureFormat::kGif;
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return PictureFormat::kBmp;
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return PictureFormat::kJpeg;
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (b.size() >= 8 && std::memcmp(b.data(), kPng, 8) == 0) return PictureFormat::kPng;
    return PictureFormat::kUnknown;
}

namespace {

bool FromGif(std::span<const uint8_t> bytes, RgbaPicture* out, const char* name) {
    GifImagePtr gif = DecodeGifBytes(bytes, name);
    if (!gif) return false;
    std::vector<uint8_t> rgb, alpha;
    int w = 0, h = 0;
    if (GifFrameToRgb(gif.get(), 0, w, h, rgb, alpha) != 0 || w <= 0 || h <= 0) return false;
    out->width = w;
    out->height = h;
    out->rgba.resize(size_t(w) * h * 4);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        std::memcpy(&out->rgba[i * 4], &rgb[i * 3], 3);
        // Pixels beyond the end of the alpha mask count as opaque, so an empty mask gives a fully
        // opaque picture.
        out->rgba[i * 4 + 3] = i < alpha.size() ? alpha[i] : 255;
    }
    return true;
}

bool FromBmp(std::span<const uint8_t> bytes, RgbaPicture* out) {
    BmpPicture p;
    if (DecodeBmpPicture(bytes, kAnyBmp, p) != 0 || p.empty()) return false;
    out->width = p.width;
    out->height = p.height;
    out->rgba.resize(p.pixels.size() * 4);
    for (size_t i = 0; i < p.pixels.size(); ++i) {
        const uint32_t v = p.pixels[i];
        // Pixels arrive as 0xAARRGGBB words and leave as bytes R, G, B, A: 0x80112233 becomes 11
        // 22 33 80.
        out->rgba[i * 4] = uint8_t(v >> 16);
        out->rgba[i * 4 + 1] = uint8_t(v >> 8);
        out->rgba[i * 4 + 2] = uint8_t(v);
        out->rgba[i * 4 + 3] = uint8_t(v >> 24);
    }
    return true;
}

bool FromStb(std::span<const uint8_t> bytes, RgbaPicture* out) {
    // stb_image takes the length as an int, which a larger size would not fit.
    if (bytes.size() > size_t(INT32_MAX)) return false;
    int w = 0, h = 0, n = 0;
    // The final 4 asks for RGBA whatever the file holds; n receives the file's own channel count
    // and is not used.
    stbi_uc* px = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
    if (!px) return false;
    out->width = w;
    out->height = h;
    out->rgba.assign(px, px + size_t(w) * h * 4);
    stbi_image_free(px);
    return true;
}

}  // namespace

bool DecodePictureBytes(std::span<const uint8_t> bytes, RgbaPicture* out, const char* name) {
    *out = RgbaPicture{};
    const PictureFormat f = SniffPictureFormat(bytes);
    bool ok = false;
    switch (f) {
    case PictureFormat::kGif: ok = FromGif(bytes, out, name); break;
    case PictureFormat::kBmp: ok = FromBmp(bytes, out); break;
    case PictureFormat::kJpeg:
    case PictureFormat::kPng: ok = FromStb(bytes, out); break;
    case PictureFormat::kUnknown:
        LogError("%s: %zu bytes of no known picture format", name, bytes.size());
        return false;
    }
    if (!ok || out->width <= 0 || out->height <= 0) {
        LogError("%s: the picture does not decode", name);
        *out = RgbaPicture{};
        return false;
    }
    return true;
}

ImagePtr MakeHalfAlphaImage(const RgbaPicture& p) {
    if (p.width <= 0 || p.height <= 0 || p.rgba.size() < size_t(p.width) * p.height * 4) return nullptr;
    ImagePtr img = MakeImage(p.width, p.height, 2);
    if (!img) return nullptr;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* s = &p.rgba[(size_t(y) * p.width + x) * 4];
            // The picture's own alpha, s[3], is dropped: bytes 11 22 33 FF become 0x80112233.
            Pixel32(img.get(), x, y) = 0x80000000u | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2];
        }
    return img;
}
