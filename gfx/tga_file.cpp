/*
 * Turns the bytes of a TGA picture into an RGB array and a separate alpha array, both with the top
 * row first. The header is checked before the pixel arrays are sized, then pixels are placed in
 * stored order by one lambda, whether they come plain or in run-length packets. Two optional
 * passes at the end mirror the result as the descriptor asks. Reading from a path fetches the
 * bytes, decodes them and logs a failure.
 */
#include "gfx/tga_file.h"

#include <algorithm>

#include "core/log.h"
#include "core/file_mgr.h"
#include "core/byte_reader.h"

namespace {

bool ReadPixel(ByteReader& in, int depth, uint8_t px[4]) {
    if (depth == 15 || depth == 16) {
        uint16_t p;
        if (!in.U16(p)) return false;
        // Five bits each of red, green and blue, red highest. Each lands in the top bits of its
        // byte, so 0x7C00 gives red 0xF8, not 0xFF. Bit 15 is ignored and alpha is 255.
        px[0] = static_cast<uint8_t>((p >> 7) & 0xF8);
        px[1] = static_cast<uint8_t>((p >> 2) & 0xF8);
        px[2] = static_cast<uint8_t>((p << 3) & 0xFF);
        px[3] = 255;
        return true;
    }
    uint8_t b, g, r, a = 255;
    if (!in.U8(b) || !in.U8(g) || !in.U8(r)) return false;
    if (depth == 32 && !in.U8(a)) return false;
    px[0] = r;
    px[1] = g;
    px[2] = b;
    px[3] = a;
    return true;
}

}  // namespace

int DecodeTga(std::span<const uint8_t> bytes, int& width, int& height, std::vector<uint8_t>& rgb,
              std::vector<uint8_t>& alpha) {
    ByteReader in(bytes);
    uint8_t idLength, mapType, type, mapEntrySize, depth, descriptor;
    uint16_t mapFirst, mapLength, xOrigin, yOrigin, w, h;
    if (!in.U8(idLength) || !in.U8(mapType) || !in.U8(type) || !in.U16(mapFirst) || !in.U16(mapLength) ||
        !in.U8(mapEntrySize) || !in.U16(xOrigin) || !in.U16(yOrigin) || !in.U16(w) || !in.U16(h) ||
        !in.U8(depth) || !in.U8(descriptor))
        return -4;
    if (type != 2 && type != 10) return -3;
    if (depth != 15 && depth != 16 && depth != 24 && depth != 32) return -3;
    // The product is taken in 64 bits because two 16-bit sizes can pass the int range: 65535 x
    // 65535 is 4,294,836,225.
    if (w == 0 || h == 0 || int64_t{w} * h > kPictureMaxPixels) return -4;
    if (!in.Skip(idLength) || !in.Skip(static_cast<size_t>(mapLength) * mapEntrySize / 8)) return -4;

    const size_t count = static_cast<size_t>(w) * h;
    rgb.assign(count * 3, 0);
    alpha.assign(count, 255);
    // The first pixel stored is the bottom-left one; rows go upward.
    auto place = [&](size_t k, const uint8_t px[4]) {
        // With w = 4 and h = 3, k = 0 goes to row 2, index 8, and k = 11 to row 0, index 3.
        size_t row = h - 1 - k / w, col = k % w;
        size_t i = row * w + col;
        rgb[i * 3] = px[0];
        rgb[i * 3 + 1] = px[1];
        rgb[i * 3 + 2] = px[2];
        alpha[i] = px[3];
    };
    uint8_t px[4];
    if (type == 2) {
        for (size_t k = 0; k < count; ++k) {
            if (!ReadPixel(in, depth, px)) return -4;
            place(k, px);
        }
    } else {
        size_t k = 0;
        while (k < count) {
            uint8_t header;
            if (!in.U8(header)) return -4;
            // The low seven bits hold the length less one: 0x83 is one pixel repeated four times,
            // 0x03 is four pixels that follow. Packets may cross row ends, because k counts
            // through the whole picture.
            size_t run = (header & 0x7Fu) + 1;
            if (header & 0x80) {
                if (!ReadPixel(in, depth, px)) return -4;
                for (size_t j = 0; j < run && k < count; ++j) place(k++, px);
            } else {
                for (size_t j = 0; j < run; ++j) {
                    if (!ReadPixel(in, depth, px)) return -4;
                    if (k < count) place(k++, px);
                }
            }
        }
    }
    if (descriptor & 0x20) {  // stored top row first
        for (size_t y = 0; y < h / 2u; ++y) {
            std::swap_ranges(rgb.begin() + static_cast<long>(y * w * 3), rgb.begin() + static_cast<long>((y + 1) * w * 3),
                             rgb.begin() + static_cast<long>((h - 1 - y) * w * 3));
            std::swap_ranges(alpha.begin() + static_cast<long>(y * w), alpha.begin() + static_cast<long>((y + 1) * w),
                             alpha.begin() + static_cast<long>((h - 1 - y) * w));
        }
    }
    if (descriptor & 0x10) {  // stored right to left
        for (size_t y = 0; y < h; ++y) {
            for (size_t x = 0; x < w / 2u; ++x) {
                size_t a = y * w + x, b = y * w + (w - 1 - x);
                std::swap_ranges(&rgb[a * 3], &rgb[a * 3] + 3, &rgb[b * 3]);
                std::swap(alpha[a], alpha[b]);
            }
        }
    }
    // The sizes are set on success only; after a -4 from the pixel loops rgb and alpha are already
    // resized.
    width = w;
    height = h;
    return 0;
}

int ReadTgaFile(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb,
                std::vector<uint8_t>& alpha) {
    std::vector<uint8_t> bytes;
    if (!ReadGameFileBytes(path, bytes)) {
        LogError("TGA %s: cannot open the file", path.c_str());
        return -1;
    }
    int r = DecodeTga(bytes, width, height, rgb, alpha);
    if (r != 0) LogError("TGA %s: cannot be read (%d)", path.c_str(), r);
    return r;
}
