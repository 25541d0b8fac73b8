/*
 * Turns uncompressed BMP bytes into top-first 0xAARRGGBB pixels and builds 24-bit BMP files from
 * RGB bytes. DecodeBmpPicture does the parsing for both readers: LoadBmpFile hands it a disk file
 * with the wide options, while ReadBmpFile goes through DecodeBmp, which uses the strict options
 * and repacks the pixels as RGB bytes. Writing runs from WriteBmp24 through EncodeBmp24, which
 * completes the file in memory before the disk is touched.
 */
#include "gfx/bmp_file.h"

#include <climits>
#include <cstring>
#include <fstream>

#include "core/log.h"
#include "core/file_mgr.h"
#include "core/byte_reader.h"
#include "gfx/tga_file.h"

int DecodeBmpPicture(std::span<const uint8_t> bytes, const BmpOptions& options, BmpPicture& pic) {
    // Cleared first and filled only after the last check, so each early return leaves an empty
    // picture.
    pic = BmpPicture{};
    ByteReader in(bytes);
    const uint8_t* magic;
    uint32_t dataOffset, infoSize;
    int32_t w, h;
    uint16_t planes, bits;
    // A file too short for these fields still gets the right code: ten bytes starting with "BM"
    // give -4, while ten bytes starting otherwise give -2.
    if (!in.View(2, magic) || !in.Skip(8) || !in.U32(dataOffset) || !in.U32(infoSize) || !in.I32(w) ||
        !in.I32(h) || !in.U16(planes) || !in.U16(bits))
        return bytes.size() >= 2 && std::memcmp(bytes.data(), "BM", 2) != 0 ? -2 : -4;
    if (std::memcmp(magic, "BM", 2) != 0) return -2;
    const bool gameDepth = bits == 8 || bits == 24;
    const bool otherDepth = bits == 1 || bits == 4 || bits == 32;
    if (!gameDepth && !(options.anyDepth && otherDepth)) return -2;
    // The older 12-byte info header stores 16-bit sizes, so w and h as read above hold only for
    // headers of 40 bytes or more.
    if (infoSize < 40 || (h < 0 && !options.topDown)) return -2;
    uint32_t compression, colours;
    if (!in.U32(compression) || !in.Skip(12) || !in.U32(colours)) return -4;
    // 32-bit bit fields are the usual masks of paint programs; they are read as BGRX.
    if ((compression != 0 && !(options.anyDepth && compression == 3 && bits == 32)) || colours > 256) return -2;
    // INT32_MIN has no positive counterpart, so it must be refused before h is negated below.
    if (h == INT32_MIN) return -4;
    const bool topDown = h < 0;
    if (topDown) h = -h;
    // The product is taken in 64 bits so that it cannot wrap, and it bounds the allocation made
    // further down.
    if (w <= 0 || h == 0 || int64_t{w} * h > kPictureMaxPixels) return -4;

    // Holds an entry for each value 8 bits can express, so no pixel index can reach outside it.
    // Entries the file does not declare stay 0.
    uint32_t palette[256] = {};
    const bool indexed = bits <= 8;
    size_t pixelsAt = dataOffset;
    if (indexed) {
        // The palette starts after the 14-byte file header and the info header, whose length
        // varies, so the position is computed anew instead of continuing from the last field read.
        if (!in.Seek(14) || !in.Skip(infoSize)) return -4;
        // A colour count of 0 means the full palette of the depth, for example 16 entries at 4
        // bits.
        const uint32_t declared = colours ? colours : 1u << bits;
        for (uint32_t i = 0; i < declared; ++i) {
            uint32_t bgrx;
            if (!in.U32(bgrx)) return -4;
            if (i < 256) palette[i] = 0xFF000000u | (bgrx & 0xFFFFFF);
        }
        // The pixel rows normally follow the palette; trust the file's offset
        // only when it points past the palette.
        if (pixelsAt < in.Pos()) pixelsAt = in.Pos();
    }
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes.
    const size_t rowBytes = (static_cast<size_t>(w) * bits + 31) / 32 * 4;
    // Dividing the remaining bytes avoids a product that could overflow. rowBytes is at least 4
    // here because w is positive.
    if (!in.Seek(pixelsAt) || in.Remaining() / rowBytes < static_cast<size_t>(h)) return -4;

    pic.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    pic.width = w;
    pic.height = h;
    const uint32_t indexMask = (1u << (indexed ? bits : 1)) - 1;
    for (int32_t fileRow = 0; fileRow < h; ++fileRow) {
        const uint8_t* row = nullptr;
        in.View(rowBytes, row);  // checked above
        // Bottom-up files store the last row first: with h = 3, file row 0 lands in picture row 2.
        uint32_t* out = &pic.pixels[static_cast<size_t>(topDown ? fileRow : h - 1 - fileRow) * w];
        if (indexed) {
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t bit = static_cast<uint32_t>(x) * bits;
                // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 3 gives
                // bit 12, so byte 1 is shifted by 8 - 4 - 4 = 0 and the mask keeps its low half.
                out[x] = palette[(row[bit / 8] >> (8 - bits - bit % 8)) & indexMask];
            }
        } else {
            // 3 or 4 bytes per pixel; the fourth byte of a 32-bit pixel is ignored and alpha is
            // set to 0xFF.
            const size_t step = bits / 8;
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t* bgr = row + x * step;
                out[x] = 0xFF000000u | uint32_t{bgr[2]} << 16 | uint32_t{bgr[1]} << 8 | bgr[0];
            }
        }
    }
    return 0;
}

// On failure width, height and rgb keep what the caller had in them.
int DecodeBmp(std::span<const uint8_t> bytes, int& width, int& height, std::vector<uint8_t>& rgb) {
    BmpPicture pic;
    const int r = DecodeBmpPicture(bytes, kGameBmp, pic);
    if (r != 0) return r;
    rgb.resize(pic.pixels.size() * 3);
    uint8_t* out = rgb.data();
    for (uint32_t c : pic.pixels) {
        *out++ = static_cast<uint8_t>(c >> 16);
        *out++ = static_cast<uint8_t>(c >> 8);
        *out++ = static_cast<uint8_t>(c);
    }
    width = pic.width;
    height = pic.height;
    return 0;
}

bool LoadBmpFile(const std::string& path, BmpPicture* out) {
    *out = BmpPicture{};
    // Opened at its end so that tellg gives the length; the seekg below returns to the start
    // before reading.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff length = in.tellg();
    // Bigger than any picture we accept: not worth reading.
    if (length <= 0 || length > kPictureMaxPixels * 4 + 65536 || !in.seekg(0)) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), length)) return false;
    // Only a decoding failure is logged; a file that is missing, empty, too long or unreadable
    // just returns false.
    const int r = DecodeBmpPicture(bytes, kAnyBmp, *out);
    if (r != 0) LogError("BMP %s: cannot be read (%d)", path.c_str(), r);
    return r == 0;
}

int ReadBmpFile(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> bytes;
    if (!ReadGameFileBytes(path, bytes)) {
        LogError("BMP %s: cannot open the file", path.c_str());
        return -1;
    }
    int r = DecodeBmp(bytes, width, height, rgb);
    if (r != 0) LogError("BMP %s: cannot be read (%d)", path.c_str(), r);
    return r;
}

bool EncodeBmp24(int width, int height, const uint8_t* rgb, std::vector<uint8_t>& out) {
    out.clear();
    if (!rgb || width <= 0 || height <= 0 || int64_t{width} * height > kPictureMaxPixels) return false;
    // Rounds up to a multiple of 4: a width of 5 gives 15 + 3 = 18, and clearing the low two bits
    // leaves 16.
    const uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t fileSize = 54 + row * static_cast<uint32_t>(height);
    out.reserve(fileSize);
    out.push_back('B');
    out.push_back('M');
    bytes::AppendLe32(out, fileSize);
    bytes::AppendLe16(out, 0);
    bytes::AppendLe16(out, 0);
    // The pixels start right after the two headers, 14 + 40 = 54 bytes.
    bytes::AppendLe32(out, 54);
    bytes::AppendLe32(out, 40);
    bytes::AppendLe32(out, width);
    bytes::AppendLe32(out, height);
    bytes::AppendLe16(out, 1);
    bytes::AppendLe16(out, 24);
    // No compression, and an image size of 0, which the format permits for uncompressed pixels.
    bytes::AppendLe32(out, 0);
    bytes::AppendLe32(out, 0);
    bytes::AppendLe32(out, 72);
    bytes::AppendLe32(out, 72);
    bytes::AppendLe32(out, 0);
    bytes::AppendLe32(out, 0);
    // The positive height written above means bottom-up rows, so the last row of rgb goes first.
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* src = rgb + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            out.push_back(src[x * 3 + 2]);
            out.push_back(src[x * 3 + 1]);
            out.push_back(src[x * 3]);
        }
        // Fills the row up to its padded length; a width of 5 needs one zero byte after its 15.
        for (uint32_t pad = static_cast<uint32_t>(width) * 3; pad < row; ++pad) out.push_back(0);
    }
    return true;
}

int WriteBmp24(const std::string& path, int width, int height, const uint8_t* rgb) {
    if (!rgb) return -1;
    std::vector<uint8_t> bytes;
    // Bad sizes share the -1 of a null picture, and no file is created for them.
    if (!EncodeBmp24(width, height, rgb, bytes)) return -1;
    if (!WriteDiskFile(path, bytes.data(), bytes.size())) return -2;
    return 0;
}
