/*
 * Turns the bytes of an uncompressed BMP into top-down 32-bit pixels. LoadBmpFile bounds the file
 * length, reads the file whole and passes the bytes to DecodeBmp, which checks the header, the
 * palette and the pixel area against the byte count before it allocates the picture. Both reset
 * the output first, so a refused file leaves it empty.
 */
#include "app/bmp_picture.h"

#include <fstream>
#include <climits>


namespace {

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

bool DecodeBmp(const void* data, size_t size, BmpPicture* out) {
    *out = BmpPicture{};
    const auto* b = static_cast<const uint8_t*>(data);
    if (!b || size < 14 + 40 || b[0] != 'B' || b[1] != 'M') return false;
    const uint32_t pixelOffset = Le32(b + 10);
    const uint32_t headerSize = Le32(b + 14);
    if (headerSize < 40 || 14 + uint64_t(headerSize) > size) return false;
    const int32_t width = int32_t(Le32(b + 18));
    const int32_t rawHeight = int32_t(Le32(b + 22));
    const uint16_t planes = Le16(b + 26);
    const uint16_t bits = Le16(b + 28);
    const uint32_t compression = Le32(b + 30);
    uint32_t colours = Le32(b + 46);
    if (planes != 1 || (compression != 0 && !(compression == 3 && bits == 32))) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    // This value has no positive counterpart in 32 bits, so negating it below would overflow.
    if (rawHeight == INT32_MIN) return false;
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    if (width <= 0 || height <= 0 || width > kMaxBmpEdge || height > kMaxBmpEdge) return false;

    uint32_t palette[256] = {};
    const bool indexed = bits <= 8;
    if (indexed) {
        const uint32_t most = 1u << bits;
        // Zero stands for a full palette, 16 entries at 4 bits. The clamp also keeps the fill loop
        // inside the 256-entry array.
        if (colours == 0 || colours > most) colours = most;
        const uint64_t paletteAt = 14 + uint64_t(headerSize);
        if (paletteAt + uint64_t(colours) * 4 > size) return false;
        for (uint32_t i = 0; i < colours; ++i) palette[i] = 0xFF000000u | (Le32(b + paletteAt + i * 4) & 0xFFFFFF);
    }
    // Rows are padded to whole 4-byte words: 5 pixels at 24 bits are 120 bits, and (120 + 31) / 32
    // * 4 gives 16 bytes.
    const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
    // The offset is compared first because size - pixelOffset is unsigned and would wrap if the
    // offset were larger.
    if (pixelOffset > size || stride * uint64_t(height) > size - pixelOffset) return false;

    out->width = width;
    out->height = height;
    out->pixels.resize(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = b + pixelOffset + stride * uint64_t(topDown ? y : height - 1 - y);
        uint32_t* dst = &out->pixels[size_t(y) * width];
        for (int32_t x = 0; x < width; ++x) {
            if (indexed) {
                const uint32_t bit = uint32_t(x) * bits;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 gives bit 12, so
                // byte 1 is shifted by 8 - 4 - 4 = 0 and the mask 15 keeps its low half.
                const uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                dst[x] = palette[index];
            } else {
                const uint8_t* p = row + size_t(x) * (bits / 8);
                dst[x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
        }
    }
    return true;
}

bool LoadBmpFile(const std::string& path, BmpPicture* out) {
    *out = BmpPicture{};
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    // Bigger than any picture we accept: not worth reading.
    if (length <= 0 || length > int64_t(kMaxBmpEdge) * kMaxBmpEdge * 4 + 4096) return false;
    in.seekg(0);
    std::vector<char> bytes(static_cast<size_t>(length));
    if (!in.read(bytes.data(), length)) return false;
    return DecodeBmp(bytes.data(), bytes.size(), out);
}
