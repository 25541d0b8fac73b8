/*
 * Builds, reads, edits and writes 1-bit and 4-bit BMP pictures as one byte block that is the file
 * image itself. Create lays out header, palette and blank pixels, while LoadMemory checks a
 * foreign header and adopts its bytes; both set the size, row length and pixel offset that
 * PixelByte relies on. GetPixel and SetPixel reach the pixels through PixelByte, which also does
 * the bounds check. Save needs no encoding step, because the header is already part of the block.
 */
#include "display/kestrix/mono_bitmap.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "core/byte_reader.h"
#include "display/fonts/display_log.h"

namespace kestrix {

bool MonoBitmap::Create(int colours, int width, int height) {
    if ((colours != 2 && colours != 16) || width <= 0 || height <= 0 || width > 65536 || height > 65536) return false;
    const int bits = colours == 2 ? 1 : 4;
    // BMP rows must fill whole 4-byte units, and 32 pixels do so at either depth. A width of 33
    // becomes 64: 8 bytes a row at 1 bit, 32 at 4 bits.
    const int rounded = (width + 31) & ~31;
    // File header 14 bytes, info header 40, then 4 bytes per palette entry: 54 + 2 * 4 = 62 and 54
    // + 16 * 4 = 118.
    const size_t offset = colours == 2 ? 62 : 118;
    const size_t image = static_cast<size_t>(bits) * rounded * height / 8;
    // Zero filling also settles every header and palette byte not stored below.
    file_.assign(offset + image, 0);
    file_[0] = 'B';
    file_[1] = 'M';
    bytes::StoreLe32(file_.data() + 2, static_cast<uint32_t>(file_.size()));
    bytes::StoreLe32(file_.data() + 10, static_cast<uint32_t>(offset));
    bytes::StoreLe32(file_.data() + 14, 40);
    bytes::StoreLe32(file_.data() + 18, rounded);
    bytes::StoreLe32(file_.data() + 22, height);
    bytes::StoreLe16(file_.data() + 26, 1);
    bytes::StoreLe16(file_.data() + 28, static_cast<uint16_t>(bits));
    bytes::StoreLe32(file_.data() + 34, static_cast<uint32_t>(image));
    bytes::StoreLe32(file_.data() + 38, 3780);
    bytes::StoreLe32(file_.data() + 42, 3780);
    if (colours == 2) {
        bytes::StoreLe32(file_.data() + 58, 0x00FFFFFF);  // palette: black, white
    } else {
        for (int i = 0; i < 16; ++i) {
            // Greys climb in steps of 16, so entry 15 is 240, not 255.
            uint8_t g = static_cast<uint8_t>(16 * i);
            file_[54 + 4 * i] = g;
            file_[55 + 4 * i] = g;
            file_[56 + 4 * i] = g;
        }
    }
    colours_ = colours;
    width_ = rounded;
    height_ = height;
    rowBytes_ = rounded * bits / 8;
    pixelOffset_ = offset;
    return true;
}

bool MonoBitmap::LoadMemory(const std::vector<uint8_t>& bytes, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (bytes.size() < 54) return fail("header cut short");
    uint32_t offset = bytes::LoadLe32(bytes.data() + 10);
    int32_t w = static_cast<int32_t>(bytes::LoadLe32(bytes.data() + 18)), h = static_cast<int32_t>(bytes::LoadLe32(bytes.data() + 22));
    int bits = bytes::LoadLe16(bytes.data() + 28);
    if (bits != 1 && bits != 4) return fail("not a 1-bit or 4-bit picture");
    // Only positive heights pass, which means rows stored bottom up, as PixelByte expects.
    if (w <= 0 || h <= 0 || w > 65536 || h > 65536) return fail("bad picture size");
    size_t rowBytes = static_cast<size_t>(w) * bits / 8;
    // The offset is tested first; otherwise the unsigned subtraction could wrap around and let a
    // bad size through.
    if (offset > bytes.size() || rowBytes * h > bytes.size() - offset) return fail("pixels lie past the end of the file");
    // Members change only after every check has passed, so a refused file leaves the previous
    // picture intact.
    file_ = bytes;
    colours_ = 1 << bits;
    width_ = w;
    height_ = h;
    rowBytes_ = static_cast<int>(rowBytes);
    pixelOffset_ = offset;
    return true;
}

bool MonoBitmap::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        displaylog::Error("cannot open the picture %s", path.c_str());
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    if (!LoadMemory(bytes, &error)) {
        displaylog::Error("picture %s not read: %s", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

bool MonoBitmap::Save(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        displaylog::Error("cannot write the picture %s", path.c_str());
        return false;
    }
    bool ok = std::fwrite(file_.data(), 1, file_.size(), f) == file_.size();
    // fclose comes first in the expression so the file is closed even after a short write; a
    // failed final flush also counts as failure.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

uint8_t* MonoBitmap::PixelByte(int x, int y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return nullptr;
    size_t byte = colours_ == 2 ? x / 8 : x / 2;
    if (static_cast<int>(byte) >= rowBytes_) return nullptr;
    // The bottom row comes first in the file: with height 10, y = 0 lies in stored row 9.
    return file_.data() + pixelOffset_ + static_cast<size_t>(height_ - 1 - y) * rowBytes_ + byte;
}

int MonoBitmap::GetPixel(int x, int y) const {
    uint8_t* p = const_cast<MonoBitmap*>(this)->PixelByte(x, y);
    if (!p) return 0;
    // The leftmost pixel is the highest bit. For x = 10 that is byte 1, shifted right by 5.
    if (colours_ == 2) return (*p >> (7 - (x % 8))) & 1;
    return (x % 2 == 0) ? *p >> 4 : *p & 0x0F;
}

void MonoBitmap::SetPixel(int x, int y, int c) {
    // Colour 0 writes nothing, so a pixel already set keeps its value.
    if (c == 0) return;
    uint8_t* p = PixelByte(x, y);
    if (!p) return;
    if (colours_ == 2) {
        *p |= static_cast<uint8_t>(0x80 >> (x % 8));
    } else if (x % 2 == 0) {
        *p = static_cast<uint8_t>((*p & 0x0F) | ((c & 15) << 4));
    } else {
        *p = static_cast<uint8_t>((*p & 0xF0) | (c & 15));
    }
}

}  // namespace kestrix
