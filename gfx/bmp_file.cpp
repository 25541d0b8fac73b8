#include "gfx/bmp_file.h"

#include <cstring>

#include "core/log.h"
#include "gfx/game_file.h"
#include "gfx/le_bytes.h"
#include "gfx/tga_file.h"

int DecodeBmp(std::span<const uint8_t> bytes, int& width, int& height, std::vector<uint8_t>& rgb) {
    LeReader in(bytes);
    const uint8_t* magic;
    uint32_t dataOffset, infoSize;
    int32_t w, h;
    uint16_t planes, bits;
    if (!in.Bytes(2, magic) || !in.Skip(8) || !in.U32(dataOffset) || !in.U32(infoSize) || !in.I32(w) ||
        !in.I32(h) || !in.U16(planes) || !in.U16(bits))
        return bytes.size() >= 2 && std::memcmp(bytes.data(), "BM", 2) != 0 ? -2 : -4;
    if (std::memcmp(magic, "BM", 2) != 0 || (bits != 8 && bits != 24)) return -2;
    // Only plain bottom-up files with the full information header are read.
    if (infoSize < 40 || h < 0) return -2;
    uint32_t compression, colours;
    if (!in.U32(compression) || !in.Skip(12) || !in.U32(colours)) return -4;
    if (compression != 0 || colours > 256) return -2;
    if (w <= 0 || h == 0 || int64_t{w} * h > kPictureMaxPixels) return -4;

    uint8_t palette[256][4] = {};
    size_t rowBytes;
    size_t pixelsAt = dataOffset;
    if (bits == 8) {
        if (!in.Seek(14) || !in.Skip(infoSize)) return -4;
        uint32_t entries = colours ? colours : 256;
        if (!in.Copy(palette, static_cast<size_t>(entries) * 4)) return -4;
        // The pixel rows normally follow the palette; trust the file's offset
        // only when it points past the palette.
        if (pixelsAt < in.Pos()) pixelsAt = in.Pos();
        rowBytes = (static_cast<size_t>(w) + 3) & ~size_t{3};
    } else {
        rowBytes = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    }
    if (!in.Seek(pixelsAt) || in.Remaining() / rowBytes < static_cast<size_t>(h)) return -4;

    rgb.assign(static_cast<size_t>(w) * h * 3, 0);
    for (int32_t fileRow = 0; fileRow < h; ++fileRow) {
        const uint8_t* row = nullptr;
        if (!in.Bytes(rowBytes, row)) return -4;  // cannot happen: checked above
        uint8_t* out = &rgb[static_cast<size_t>(h - 1 - fileRow) * w * 3];
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* bgr = bits == 8 ? palette[row[x]] : row + x * 3;
            out[x * 3] = bgr[2];
            out[x * 3 + 1] = bgr[1];
            out[x * 3 + 2] = bgr[0];
        }
    }
    width = w;
    height = h;
    return 0;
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
    const uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t fileSize = 54 + row * static_cast<uint32_t>(height);
    out.reserve(fileSize);
    out.push_back('B');
    out.push_back('M');
    PutU32(out, fileSize);
    PutU16(out, 0);
    PutU16(out, 0);
    PutU32(out, 54);
    PutU32(out, 40);
    PutI32(out, width);
    PutI32(out, height);
    PutU16(out, 1);
    PutU16(out, 24);
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, 72);
    PutU32(out, 72);
    PutU32(out, 0);
    PutU32(out, 0);
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* src = rgb + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            out.push_back(src[x * 3 + 2]);
            out.push_back(src[x * 3 + 1]);
            out.push_back(src[x * 3]);
        }
        for (uint32_t pad = static_cast<uint32_t>(width) * 3; pad < row; ++pad) out.push_back(0);
    }
    return true;
}

int WriteBmp24(const std::string& path, int width, int height, const uint8_t* rgb) {
    if (!rgb) return -1;
    std::vector<uint8_t> bytes;
    if (!EncodeBmp24(width, height, rgb, bytes)) return -1;
    if (!WriteDiskFile(path, bytes.data(), bytes.size())) return -2;
    return 0;
}
